// Selecting at the drawing window: picked and boxed before a command, which
// then takes them; points typed where a question wants objects.
#include "cad/cad.h"
#include "window_person.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::Host;

namespace {

// Three short lines side by side, the view around them.
struct ThreeLines : Host {
    Entity* a = ms().AddLine({10, 10, 0}, {20, 10, 0});
    Entity* b = ms().AddLine({10, 20, 0}, {20, 20, 0});
    Entity* c = ms().AddLine({10, 30, 0}, {20, 30, 0});
    ThreeLines() { showing({0, 0}, {40, 40}); }
    QPoint screen(double x, double y) const { return win.view()->toScreen({x, y, 0}).toPoint(); }
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(win.view(), button, {}, from);
        QTest::mouseMove(win.view(), (from + to) / 2);
        QTest::mouseMove(win.view(), to);
        QTest::mouseRelease(win.view(), button, {}, to);
    }
    void typeCommand(const QString& text)
    {
        win.commandInput()->setText(text);
        QTest::keyClick(win.commandInput(), Qt::Key_Return);
    }
    QString history() const { return win.commandHistory()->toPlainText(); }
};

double x(const Entity* line)
{
    return line->data().v[0].x;
}

} // namespace

// A drag with no command running boxes, its direction deciding: to the right
// a window takes what lies inside, to the left a crossing what it touches.
TEST(CadWindowSelect, ABoxBeforeACommandThenDelete)
{
    const struct {
        const char* what;
        Point from, to;
        bool a, b, c; // erased
    } cases[] = {
        {"a window round the lower two", {5, 5, 0}, {25, 25, 0}, true, true, false},
        {"a window catching none whole", {5, 5, 0}, {15, 35, 0}, false, false, false},
        {"a crossing touching all three", {15, 35, 0}, {5, 5, 0}, true, true, true},
        {"a crossing over the top one", {25, 32, 0}, {15, 27, 0}, false, false, true},
    };
    for (const auto& c : cases) {
        ThreeLines h;
        const QImage plain = h.image();
        const ViewTransform view = h.win.view()->view();
        h.drag(h.screen(c.from.x, c.from.y), h.screen(c.to.x, c.to.y));
        EXPECT_EQ(h.win.view()->view(), view) << c.what << ": the left button does not pan";
        if (c.a || c.b || c.c) {
            EXPECT_NE(h.image(), plain) << c.what << ": the selection shows";
        }
        QTest::keyClick(h.win.view(), Qt::Key_Delete);
        EXPECT_EQ(h.a->isErased(), c.a) << c.what;
        EXPECT_EQ(h.b->isErased(), c.b) << c.what;
        EXPECT_EQ(h.c->isErased(), c.c) << c.what;
    }
}

TEST(CadWindowSelect, EscForgetsThePickAndTheMiddleButtonPans)
{
    ThreeLines h;
    const QImage plain = h.image();
    QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, h.screen(15, 10));
    EXPECT_NE(h.image(), plain);
    QTest::keyClick(h.win.view(), Qt::Key_Escape);
    EXPECT_EQ(h.image(), plain) << "no longer shown picked";
    QTest::keyClick(h.win.view(), Qt::Key_Delete);
    EXPECT_FALSE(h.a->isErased());
    const ViewTransform before = h.win.view()->view();
    h.drag(h.screen(15, 15), h.screen(25, 15), Qt::MiddleButton);
    EXPECT_NEAR(h.win.view()->view().cx, before.cx - 10, 2 * h.pixel());
    EXPECT_NEAR(h.win.view()->view().cy, before.cy, 1e-9);
}

// The editing commands take the pick whole, say how many, and ask on from
// their next question; the toolbox's own questions are not answered so.
TEST(CadWindowSelect, CommandsTakeWhatWasPickedBeforeThem)
{
    const struct {
        const char* typed;
        std::vector<std::function<void(Host&)>> answers;
        std::function<bool(ThreeLines&)> done;
    } cases[] = {
        {"MOVE",
         {[](Host& h) { h.person.type(QStringLiteral("0,0")); }, [](Host& h) { h.person.type(QStringLiteral("100,0")); }},
         [](ThreeLines& h) { return x(h.a) == 110 && x(h.b) == 110 && x(h.c) == 10; }},
        {"ERASE", {}, [](ThreeLines& h) { return h.a->isErased() && h.b->isErased() && !h.c->isErased(); }},
        {"COPY",
         {[](Host& h) { h.person.type(QStringLiteral("0,0")); }, [](Host& h) { h.person.type(QStringLiteral("50,0")); },
          [](Host& h) { h.person.key(Qt::Key_Return); }},
         [](ThreeLines& h) { return h.ms().Count() == 5; }},
    };
    for (const auto& c : cases) {
        ThreeLines h;
        h.drag(h.screen(5, 5), h.screen(25, 25));
        for (const auto& a : c.answers)
            a(h);
        h.typeCommand(QString::fromLatin1(c.typed));
        EXPECT_TRUE(c.done(h)) << c.typed << "\n" << h.history().toStdString();
        EXPECT_TRUE(h.history().contains(QStringLiteral("找到 2 个"))) << c.typed;
        EXPECT_EQ(std::count(h.person.asked.begin(), h.person.asked.end(), Asking::Select), 0) << c.typed;
    }
    // a question from elsewhere clears the pick: nothing answers it unasked
    ThreeLines h;
    QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, h.screen(15, 10));
    h.person.key(Qt::Key_Return);
    SelectionSet& set = ScratchSelectionSet(h.doc(), QStringLiteral("text"));
    set.SelectOnScreen();
    EXPECT_EQ(h.person.asked, std::vector<Asking>{Asking::Select});
    EXPECT_EQ(set.Count(), 0);
}

// A typed point at 选择对象 picks what lies there, with the pick box a click
// has; where nothing does it is a box's first corner.
TEST(CadWindowSelect, TypedPointsPickAsClicksDo)
{
    ThreeLines h;
    QString cornerPrompt;
    h.person.then([&] {
        h.win.commandInput()->insert(QStringLiteral("15,10.1")); // a tenth off the line: within the pick box
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        h.win.commandInput()->insert(QStringLiteral("25,15"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        cornerPrompt = h.win.promptLabel()->text();
        h.win.commandInput()->insert(QStringLiteral("5,35"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return); // a crossing over the top two
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    });
    SelectionSet& set = ScratchSelectionSet(h.doc(), QStringLiteral("text"));
    set.SelectOnScreen();
    EXPECT_EQ(set.Count(), 3) << h.history().toStdString();
    EXPECT_TRUE(cornerPrompt.contains(QStringLiteral("指定对角点"))) << cornerPrompt.toStdString();
}

// DDEDIT: a point typed inside a text's box picks the text.
TEST(CadWindowSelect, ATypedPointInsideATextsBoxPicksIt)
{
    Host h;
    Entity* t = h.ms().AddText(QStringLiteral("T3"), {36, 400, 0}, 2.5);
    h.showing({30, 395}, {45, 405});
    h.person.type(QStringLiteral("36.8,401")).type(QStringLiteral("T4")).key(Qt::Key_Return);
    h.win.commandInput()->setText(QStringLiteral("DDEDIT"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    EXPECT_EQ(t->TextString(), QStringLiteral("T4")) << h.win.commandHistory()->toPlainText().toStdString();
    EXPECT_FALSE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("未选择对象")));
}
