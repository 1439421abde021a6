// The point-symbol block, the zd.scr layouts, the CASS short-code file, the
// field-code note and the South-format point list.
#include "coords/cass_files.h"
#include "coords/point_scripts.h"

#include "cad/cad.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "cad_host.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::coords;
using kelvor::cad::Entity;
using kelvor::cad::EntityKind;
using kelvor::test::CadHost;
using kelvor::test::TempHome;
using kelvor::test::u;

namespace {

// Returns the "text" field of the newest message the test home recorded, which is the field most
// cases compare.
QString lastText(const TempHome& home)
{
    return test::lastMessage(home).value("text").toString();
}

// Reads zd.scr back from the same path the script writers use, so each check sees exactly what the
// command left there.
QStringList zdScr()
{
    return readTextLines(zdScrPath());
}

} // namespace

// The click runs twice, yet the block still holds five entities, so a second click adds nothing.
// Each click still shows its own success message, which is why two messages are expected.
TEST(PointSymbol, FourLinesClockwiseAndAPointOnce)
{
    CadHost h;
    jlblock_Click(h.home.context);
    jlblock_Click(h.home.context);

    cad::Block* b = h.doc().findBlock(kPointSymbol);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Count(), 5);
    const double corners[5][2] = {{-2.5, 2.5}, {2.5, 2.5}, {2.5, -2.5}, {-2.5, -2.5}, {-2.5, 2.5}};
    for (int i = 0; i < 4; ++i) {
        Entity* l = b->Item(i);
        ASSERT_EQ(l->kind(), EntityKind::Line) << i;
        EXPECT_EQ(l->StartPoint().x, corners[i][0]) << i;
        EXPECT_EQ(l->StartPoint().y, corners[i][1]) << i;
        EXPECT_EQ(l->EndPoint().x, corners[i + 1][0]) << i;
        EXPECT_EQ(l->EndPoint().y, corners[i + 1][1]) << i;
    }
    EXPECT_EQ(b->Item(4)->kind(), EntityKind::Point);
    // The command also leaves osmode at this value; the test pins the value as the command sets
    // it.
    EXPECT_EQ(h.doc().GetVariable(u("osmode")).toInt(), 675);
    // Model space stays empty: the command defines the block but inserts nothing into the drawing.
    EXPECT_EQ(h.ms().Count(), 0);
    const QJsonArray m = h.home.ui.messages();
    ASSERT_EQ(m.size(), 2);
    for (const auto& v : m) {
        EXPECT_EQ(v.toObject().value("text").toString(), u("已成功在CAD系统中创建了名为“点位符号”的内部块。"));
        EXPECT_EQ(v.toObject().value("icon").toString(), u("information"));
    }
}

TEST(PointSymbol, NoHostSaysSo)
{
    CadHost h;
    // With the host marked as not running, the click reports a critical message instead of
    // building anything.
    h.app.setRunning(false);
    jlblock_Click(h.home.context);
    EXPECT_EQ(lastText(h.home), u("AutoCAD 系统未启动或其它的错误！"));
    EXPECT_EQ(test::lastMessage(h.home).value("icon").toString(), u("critical"));
}

TEST(PointScripts, Layouts)
{
    // The output point is the third field, a comma, then the second field, so 251.2 and 384.5 swap
    // places. The text and insert answers share that point, and three empty answers close the
    // insert.
    EXPECT_EQ(pointSymbolScript(u("P1 251.2 384.5 12.3")),
              (QStringList{u("text"), u("384.5,251.2"), u("10"), u("0"), u("P1"), u("insert"), u("点位符号"),
                           u("384.5,251.2"), u(""), u(""), u("")}));
    // An empty line does not fail: missing fields become empty strings, so the point collapses to
    // "," and the name is empty.
    EXPECT_EQ(pointSymbolScript(u("")),
              (QStringList{u("text"), u(","), u("10"), u("0"), u(""), u("insert"), u("点位符号"), u(","), u(""),
                           u(""), u("")}));
    // Leading, trailing and repeated blanks are dropped before splitting. The fourth field becomes
    // the elevation line, and controlPointCode turns the index into the code line.
    EXPECT_EQ(controlPointScript(u("  P1   251.2  384.5 12.3 "), controlPointCode(1)),
              (QStringList{u("DD"), u("131800"), u("384.5,251.2"), u("12.3"), u("P1")}));
    // Without a fourth field, the elevation line is written empty rather than left out, so every
    // point still takes five lines.
    EXPECT_EQ(controlPointScript(u("P1 251.2 384.5"), controlPointCode(0)),
              (QStringList{u("DD"), u("131500"), u("384.5,251.2"), u(""), u("P1")}));
    EXPECT_EQ(controlPointCode(2), u("131700"));
    // a tab belongs to its field
    EXPECT_EQ(controlPointScript(u("P1\t1 2 3"), u("c"))[2], u("3,2"));
}

TEST(PointScripts, PrefixSelection)
{
    // The exact answer "所有" selects every name, and so does an empty or blank answer. Any other
    // answer is trimmed and matched as a case-insensitive prefix. So "所有 " stops being the
    // select-all word and only matches names that start with "所有", and "K01" cannot select the
    // shorter name "K".
    const struct {
        const char* name;
        const char* answer;
        bool selected;
    } cases[] = {
        {"K01", "k", true},   {"k02", "k", true},     {"JK1", "k", false},   {"JK1", "所有", true},
        {"JK1", "所有 ", false}, {"所有x", "所有 ", true}, {"JK1", "", true},    {"JK1", "  ", true},
        {"K", "K01", false},  {"k01", " K0 ", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(prefixSelects(u(c.name), u(c.answer)), c.selected) << c.name << " / '" << c.answer << "'";
}

// Fields are copied as typed, so one too large for a number would reach the
// drawing: such a list is refused.
TEST(PointScripts, FieldsTooLargeForANumber)
{
    // Only the second to fourth fields are checked. A huge first or fifth field passes, text such
    // as "abc" passes, and "1d400" counts as an overflowing number. The leading "P0 1 2 3" line is
    // always fine, so a single bad line refuses the whole list.
    const struct {
        const char* line;
        bool finite;
    } cases[] = {
        {"P1 251.2 384.5 12.3", true}, {"P1 abc", true},          {"1e400 1 2 3", true},
        {"P1 1e400 2 3", false},        {"P1 1 -1E999 3", false},  {"P1 1 2 1d400", false},
        {"P1 1 2 3 1e400", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(holdsFiniteFields({u("P0 1 2 3"), u(c.line)}), c.finite) << c.line;
}

TEST(PointScripts, OutfilezbWritesElevenLinesPerLineAndOffersTheBlock)
{
    // Each answer runs in a fresh host, so the block exists afterwards only when the final
    // question was answered Yes.
    for (const char* button : {"No", "Yes"}) {
        CadHost h;
        test::writeGbkLines(h.home.path(u("d:\\p.txt")), {u("P1 251.2 384.5 12.3"), u(""), u("P2 1 2")});
        h.home.answerOpen({h.home.path(u("d:\\p.txt"))});
        h.home.answer("button", button);
        outfilezb_Click(h.home.context);

        const QStringList lines = zdScr();
        ASSERT_EQ(lines.size(), 33) << button;
        EXPECT_EQ(lines.mid(0, 11), pointSymbolScript(u("P1 251.2 384.5 12.3"))) << button;
        EXPECT_EQ(lines[12], u(",")) << button;
        EXPECT_EQ(lines[26], u("P2")) << button;
        const QJsonArray m = h.home.ui.messages();
        // The yes/no question is the first message. Its default value of 2 and its trailing
        // question text are part of the layout checked here.
        const QJsonObject q = m.first().toObject();
        EXPECT_EQ(q.value("title").toString(), u("成果"));
        EXPECT_EQ(q.value("buttons").toString(), u("YesNo"));
        EXPECT_EQ(q.value("default").toInt(), 2);
        EXPECT_TRUE(q.value("text").toString().endsWith(u("\r是否需要创建符号块？")));
        EXPECT_EQ(h.doc().findBlock(kPointSymbol) != nullptr, QString(button) == u("Yes")) << button;
    }
}

TEST(PointScripts, ScriptWritersOnEmptyAndMissingFiles)
{
    // Both writers must report the problem and leave an earlier zd.scr untouched. A missing file
    // gives a different message in each command. A prefix answer is queued only for the control
    // writer when the file exists.
    const struct {
        const char* name;
        bool control;
        bool exists;
        const char* message;
    } cases[] = {
        {"outfilezb empty", false, true, "文件为空或格式不对！"},
        {"outfilezb missing", false, false, "未知的错误。"},
        {"djdaoxiao empty", true, true, "文件为空或格式不对！"},
        {"djdaoxiao missing", true, false, "Err: 53"},
    };
    for (const auto& c : cases) {
        TempHome home;
        writeTextLines(zdScrPath(), {u("old")});
        if (c.exists)
            test::writeBytes(home.path(u("d:\\p.txt")), QByteArray());
        home.answerOpen({home.path(u("d:\\p.txt"))});
        if (c.control && c.exists)
            home.answer("input", "");
        if (c.control)
            djdaoxiao_Click(home.context, 0);
        else
            outfilezb_Click(home.context);
        EXPECT_EQ(lastText(home), u(c.message)) << c.name;
        EXPECT_EQ(zdScr(), QStringList{u("old")}) << c.name;
    }
}

TEST(PointScripts, DjdaoxiaoWritesTheSelectedPoints)
{
    TempHome home;
    // The prefix "k" picks K01 and k02 but not JK1. Code index 1 gives 131800, and k02 has no
    // elevation, so its elevation line is empty.
    test::writeGbkLines(home.path(u("d:\\p.txt")), {u("K01 1 2 3"), u("k02 4 5"), u("JK1 7 8 9")});
    home.answerOpen({home.path(u("d:\\p.txt"))});
    home.answer("input", "k");
    djdaoxiao_Click(home.context, 1);

    EXPECT_EQ(zdScr(), (QStringList{u("DD"), u("131800"), u("2,1"), u("3"), u("K01"), u("DD"), u("131800"), u("5,4"),
                                   u(""), u("k02")}));
    const QJsonObject m = test::lastMessage(home);
    EXPECT_EQ(m.value("text").toString(), u("已经生成在本程序目录下的[Zd.scr]展点文件！\r"
                                             "请在CASS系统下命令行下用Script命令调用该文件。\r同时需预先设定绘图比例尺。"));
    EXPECT_EQ(m.value("title").toString(), u("CASS功能"));
    // The open dialog's title and filter are read from the context state the command filled in.
    const FileDialogRequest& d = home.context.state().commonDialog;
    EXPECT_EQ(d.title, u("打开坐标数据文件"));
    EXPECT_EQ(d.filter, u("坐标文件(*.*)|*.*"));
}

TEST(CassFiles, JcodeDefAndNote)
{
    // The table has 23 rows and ends with "End". The row "M1,204202" appears twice, at rows 9 and
    // 21, so the rows are not unique.
    const QStringList rows = jcodeDefLines();
    ASSERT_EQ(rows.size(), 23);
    EXPECT_EQ(rows.first(), u("W1,144302"));
    EXPECT_EQ(rows[9], u("M1,204202"));
    EXPECT_EQ(rows[21], u("M1,204202"));
    EXPECT_EQ(rows.last(), u("End"));
    EXPECT_EQ(rows.join(u(";")),
              u("W1,144302;A1,140001;C1,131800;D1,204201;E1,154811;F1,162120;G1,171300;H1,202101;I1,155221;"
                "M1,204202;K1,211110;L1,144500;N1,164400;R1,163210;S1,181101;T1,152702;U1,155210;V1,216100;"
                "X1,174200;Z1,143912;O1,174800;M1,204202;End"));

    TempHome home;
    dmyd_Click(home.context);
    const QJsonObject m = test::lastMessage(home);
    EXPECT_EQ(m.value("title").toString(), u("外业记录代码约定"));
    EXPECT_EQ(m.value("icon").toString(), u("information"));
    const QString note = m.value("text").toString();
    // The note separates most lines with \r and uses a single \r\n once, before the last sentence;
    // the counts pin that exact mix.
    EXPECT_EQ(note.count(u("\r")), 6);
    EXPECT_EQ(note.count(u("\n")), 1);
    EXPECT_TRUE(note.contains(u("E 台阶(看台符号) \rT 田埂")));
    EXPECT_TRUE(note.contains(u("Z 柱、墩  \r\r其中：C、H 已设定为控制点和高程点，不要使用。\r\n用户必须")));
    EXPECT_TRUE(note.startsWith(u("F 砼房   Y 阳台    W 围墙    L、B篱笆    O 污水蓖子(石油检修符号)\r")));
    EXPECT_TRUE(note.endsWith(u("否则地物无属性。")));
}

TEST(CassFiles, UpdatejmWritesIntoTheSystemFolder)
{
    // One trailing backslash in the answer is dropped before "\\system\\jcode.def" is appended.
    // Trailing blanks are kept, so "C:\\CASS  " names a folder that does not exist and the write
    // fails. The written bytes must equal the GBK encoding of jcodeDefLines.
    const struct {
        const char* name;
        const char* answer;
        const char* folder; // made before the run
        const char* file;   // expected written, "" for none
        const char* message;
    } cases[] = {
        {"default folder", "C:\\Program Files\\CASS60", "c:\\Program Files\\CASS60\\system",
         "c:\\Program Files\\CASS60\\system\\jcode.def", "已成功更新文件！"},
        {"trailing backslash", "C:\\CASS\\", "c:\\CASS\\system", "c:\\CASS\\system\\jcode.def", "已成功更新文件！"},
        {"no system folder", "C:\\CASS", "c:\\CASS", "",
         "不能建立C:\\CASS\\system\\jcode.def文件，请确定输入Cass安装的目录是否正确。"},
        {"trailing blanks kept", "C:\\CASS  ", "c:\\CASS\\system", "",
         "不能建立C:\\CASS  \\system\\jcode.def文件，请确定输入Cass安装的目录是否正确。"},
    };
    for (const auto& c : cases) {
        TempHome home;
        QDir().mkpath(home.path(u(c.folder)));
        home.answer("input", u(c.answer));
        updatejm_Click(home.context);
        EXPECT_EQ(lastText(home), u(c.message)) << c.name;
        if (*c.file)
            EXPECT_EQ(test::readBytes(home.path(u(c.file))), test::gbkLines(jcodeDefLines())) << c.name;
        else
            EXPECT_FALSE(QFile::exists(home.path(u("c:\\CASS\\system\\jcode.def")))) << c.name;
    }
}

TEST(CassFiles, UpdatejmCancelledAndUnwritable)
{
    TempHome home;
    // Cancelling the input ends the command with no message at all.
    home.answer("button", "Cancel");
    updatejm_Click(home.context);
    EXPECT_TRUE(home.ui.messages().isEmpty());

    // jcode.def is a folder: it cannot be written
    QDir().mkpath(home.path(u("c:\\CASS\\system\\jcode.def")));
    home.answer("input", "C:\\CASS");
    updatejm_Click(home.context);
    // An unwritable target surfaces as an "Err: " message, not as the wrong-folder text.
    EXPECT_TRUE(lastText(home).startsWith(u("Err: ")));
}

TEST(CassFiles, SouthFormat)
{
    // The name comes first, then the fixed code 131100, then the second, third and fourth fields
    // in the order given. Extra fields are dropped, and a missing elevation leaves a trailing
    // comma. As in the script layouts, a tab stays inside its field.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"P1   3381234.567  519256.789   12.3", "P1,131100,3381234.567,519256.789,12.3"},
        {"P2 1 2", "P2,131100,1,2,"},
        {"  P3 1 2 3 4  ", "P3,131100,1,2,3"},
        {"P4\t1 2 3", "P4\t1,131100,2,3,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(southLine(u(c.in)), u(c.out)) << c.in;
}

TEST(CassFiles, SouthFormatCommandStopsAtAnEmptyLine)
{
    TempHome home;
    // The blank-only line counts as empty and ends the list, so P3 after it is never written.
    test::writeGbkLines(home.path(u("d:\\p.txt")), {u("P1 1 2 3"), u("P2 1 2"), u("  "), u("P3 1 2 3")});
    home.answerOpen({home.path(u("d:\\p.txt"))});
    zhuobiaozhuanhuan_Click(home.context);
    // The result goes to watch.txt in the scratch folder, and that file is the only one opened in
    // the text window.
    const QString watch = paths::scratch(u("watch.txt"));
    EXPECT_EQ(test::readBytes(watch), test::gbkLines({u("P1,131100,1,2,3"), u("P2,131100,1,2,")}));
    EXPECT_EQ(home.ui.textWindowFiles(), QStringList{watch});
    const FileDialogRequest& d = home.context.state().commonDialog;
    EXPECT_EQ(d.title, u("打开坐标文件"));
    EXPECT_EQ(d.filter, u("文件(*.txt)|*.txt"));
}

TEST(PointScripts, ControlPointScriptRunsThroughTheHostsScriptCommand)
{
    CadHost h;
    test::writeGbkLines(h.home.path(u("d:\\p.txt")), {u("K01 1 2 3"), u("K02 4 5")});
    h.home.answerOpen({h.home.path(u("d:\\p.txt"))});
    h.home.answer("input", "");
    // Code index 2 writes 131700. The script is then fed to the host's SCRIPT command, and each
    // answer must arrive separated by \r with no unknown-command reply.
    djdaoxiao_Click(h.home.context, 2);
    h.doc().SendCommand(u("SCRIPT\r") + zdScrPath() + u("\r"));
    EXPECT_FALSE(h.app.transcript().contains(u("未知命令"))) << h.app.transcript().toStdString();
    EXPECT_TRUE(h.app.journal().contains(u("DD\r131700\r2,1\r3\rK01\rDD\r131700\r5,4\r\rK02\r")));
}
