// Every question a host command asks the person shows its prompt, with its
// keywords and default: the command line never waits on a bare cursor.
#include "cad/cad.h"
#include "cad/cmdline/input_source.h"
#include "cad_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

// Notes each question the person is asked and answers it with Esc.
class FirstQuestion : public InputSource {
public:
    Input next(Asking asking, const QString& prompt) override
    {
        if (!asked)
            asked = std::pair{asking, prompt};
        return Input::of(Input::Kind::Esc);
    }
    std::optional<std::pair<Asking, QString>> asked;
};

} // namespace

// Each command of the table, typed bare: its first question has a prompt.
// A selection's "选择对象:" is the host's own, shown wherever it is asked.
TEST(HostPrompts, EachCommandsFirstQuestionShowsItsPrompt)
{
    test::CadHost h;
    h.ms().AddLine({0, 0, 0}, {10, 0, 0});
    for (const auto& [names, description] : h.app.commandList()) {
        auto* source = new FirstQuestion;
        h.app.setInputSource(std::unique_ptr<InputSource>(source));
        try {
            h.doc().SendCommand(names.first() + QStringLiteral("\r"));
        } catch (...) {
            // failing after its first question is no matter here
        }
        if (!source->asked)
            continue; // asks nothing
        const auto& [asking, prompt] = *source->asked;
        EXPECT_TRUE(asking == Asking::Select || !prompt.trimmed().isEmpty())
            << names.first().toStdString() << " asks with no prompt";
    }
}

// CHANGE's questions, each with its keywords or the value Enter keeps,
// echoed with the answers a script gives.
TEST(HostPrompts, ChangeShowsEachQuestion)
{
    test::CadHost h;
    Entity* line = h.ms().AddLine({0, 0, 0}, {10, 0, 0});
    line->setColor(1);
    h.doc().SendCommand(QStringLiteral("CHANGE\rALL\r\rP\rC\rBYLAYER\rLA\r\rT\r2\r\r"));
    EXPECT_EQ(line->Color(), ColorByLayer);
    EXPECT_EQ(line->Layer(), QStringLiteral("0"));
    const QString t = h.app.transcript();
    for (const char* said : {"指定修改点或 [特性(P)]:P\r\n",
                             "输入要更改的特性 [颜色(C)/标高(E)/图层(LA)/线型(LT)/线型比例(S)/线宽(LW)/厚度(T)]:C\r\n",
                             "输入新颜色 <1>:BYLAYER\r\n", "输入新图层名 <0>:\r\n", "指定新厚度 <0>:2\r\n"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(said))) << said << "\n" << t.toStdString();
}
