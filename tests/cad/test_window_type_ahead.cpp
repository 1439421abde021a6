// Keys typed at the drawing window without waiting for its prompts: each
// line goes to the next question in order, whether it came while a question
// waited, between questions or while the command worked; Esc stops at once.
#include "cad/cad.h"
#include "window_person.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::Host;
using kelvor::test::postKeys;
using kelvor::test::waitFor;
using kelvor::test::WorkWatch;

namespace {

// A few thousand short lines; progress shown at each step of the work, so
// that the keys arrive while it runs however fast the build. The keys alone
// answer: no scripted person cancels what they have not reached yet.
struct Lines : Host {
    static constexpr int kLines = 3000;
    Lines()
    {
        QObject::disconnect(&win, &CadHostWindow::questionAsked, &person, nullptr);
        for (int i = 0; i < kLines; ++i)
            ms().AddLine(start(i), {start(i).x + 0.5, start(i).y, 0});
        showing({0, 0}, {100, 30});
        win.setProgressDelay(0);
        win.setProgressEvery(0);
    }
    static Point start(int i) { return {double(i % 100), double(i / 100), 0}; }
    // The first kLines entities, each moved by (dx, dy) exactly.
    int movedBy(double dx, double dy)
    {
        int n = 0;
        for (int i = 0; i < kLines && i < ms().Count(); ++i) {
            const auto& p = ms().Item(i)->data().v[0];
            n += p.x == start(i).x + dx && p.y == start(i).y + dy;
        }
        return n;
    }
    QString history() const { return win.commandHistory()->toPlainText(); }
};

} // namespace

TEST(CadWindowTypeAhead, AMoveTypedInOneBurstMovesEveryEntityExactly)
{
    const struct {
        const char* name;
        QString burst;       // typed before the window answers
        QString whileMoving; // typed while the entities move
        double dx, dy;
        int count; // entities after it all
        const char* said;
    } cases[] = {
        {"the whole command at once", QStringLiteral("MOVE\rALL\r\r0,0\r-300,-300\r"), {}, -300, -300, Lines::kLines,
         "指定第二个点"},
        {"the next command while it moves", QStringLiteral("MOVE\rALL\r\r0,0\r-300,-300\r"),
         QStringLiteral("PLINE\r1,1\r2,2\r\r"), -300, -300, Lines::kLines + 1, "指定下一个点"},
        {"Esc while it moves", QStringLiteral("MOVE\rALL\r\r0,0\r-300,-300\r"), QStringLiteral("\x1bPLINE\r1,1\r2,2\r\r"), 0, 0,
         Lines::kLines + 1, "*取消*"},
    };
    for (const auto& c : cases) {
        Lines h;
        WorkWatch watch(h.win);
        bool typed = false;
        watch.whileShown = [&] {
            if (!std::exchange(typed, true))
                postKeys(h.win.commandInput(), c.whileMoving);
        };
        h.win.commandInput()->setFocus();
        postKeys(h.win.commandInput(), c.burst);
        if (!waitFor([&] { return typed && h.ms().Count() == c.count && h.win.commandInput()->text().isEmpty()
                             && !h.win.asking() && h.history().endsWith(QStringLiteral("命令: ")); },
                c.name))
            ADD_FAILURE() << h.history().toStdString();
        EXPECT_EQ(h.movedBy(c.dx, c.dy), Lines::kLines) << c.name << "\n" << h.history().toStdString();
        EXPECT_TRUE(h.history().contains(QString::fromUtf8(c.said))) << c.name;
        EXPECT_EQ(h.ms().Count(), c.count) << c.name << "\n" << h.history().toStdString();
    }
}

// Closing the drawing and opening another leaves the keys going to the
// command line, though the file dialog gave the activation back to another
// window of the program.
TEST(CadWindowTypeAhead, TypingReachesTheCommandLineAfterADrawingClosesAndOpens)
{
    Host h;
    QObject::disconnect(&h.win, &CadHostWindow::questionAsked, &h.person, nullptr); // the keys alone answer
    h.ms().AddLine({0, 0, 0}, {10, 0, 0});
    h.showing({-1, -5}, {11, 5});
    h.doc().SaveAs(QStringLiteral("D:\\a.dxf"));
    QLineEdit toolbox; // the window the dialog went back to
    toolbox.show();
    const auto elsewhere = [&] {
        toolbox.activateWindow();
        toolbox.setFocus();
        waitFor([&] { return QApplication::focusWidget() == &toolbox; }, "the other window's focus", 10000);
    };
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"closed", [&] { ASSERT_TRUE(h.win.closeDrawing()); }},
        {"opened", [&] {
             h.home.answerOpen({QStringLiteral("D:\\a.dxf")});
             h.win.openDrawing();
             ASSERT_EQ(h.ms().Count(), 1);
         }},
    };
    for (const auto& c : cases) {
        elsewhere();
        c.act();
        waitFor([&] { return QApplication::focusWidget() == h.win.commandInput(); }, c.name, 10000);
    }
    postKeys(QApplication::focusWidget(), QStringLiteral("PLINE\r1,1\r2,2\r\r"));
    if (!waitFor([&] { return h.ms().Count() == 2; }, "the polyline typed after the drawing opened", 10000))
        ADD_FAILURE() << h.win.commandHistory()->toPlainText().toStdString();
}

// Keys typed while the drawing works show on the command line as typed: the
// line being typed where it is typed, the lines ended before it beside the
// prompt, until each runs.
TEST(CadWindowTypeAhead, KeysTypedWhileItWorksShowOnTheCommandLine)
{
    Lines h;
    WorkWatch watch(h.win);
    constexpr int kLookAt = 20; // steps shown: the keys were read long before
    int steps = 0;
    QString ahead, typing;
    watch.whileShown = [&] {
        if (++steps == 1)
            postKeys(h.win.commandInput(), QStringLiteral("PLINE\r1,1\r2"));
        if (steps == kLookAt) {
            ahead = h.win.typedAhead()->text();
            typing = h.win.commandInput()->text();
        }
    };
    // PLINE's next point, once the lines before it ran: "2" still being typed
    QString typingThen, aheadThen;
    QObject::connect(&h.win, &CadHostWindow::questionAsked, &h.win, [&] {
        if (!h.win.promptLabel()->text().startsWith(QStringLiteral("指定下一个点")))
            return;
        typingThen = h.win.commandInput()->text();
        aheadThen = h.win.typedAhead()->text();
        postKeys(h.win.commandInput(), QStringLiteral("\x1b"));
    });
    h.win.commandInput()->setFocus();
    postKeys(h.win.commandInput(), QStringLiteral("MOVE\rALL\r\r0,0\r-300,-300\r"));
    if (!waitFor([&] { return !typingThen.isNull() && !h.win.asking() && h.history().endsWith(QStringLiteral("命令: ")); },
                 "PLINE's next point"))
        ADD_FAILURE() << h.history().toStdString();
    EXPECT_GE(steps, kLookAt);
    EXPECT_EQ(ahead, QStringLiteral("PLINE 1,1"));
    EXPECT_EQ(typing, QStringLiteral("2"));
    EXPECT_EQ(typingThen, QStringLiteral("2"));
    EXPECT_EQ(aheadThen, QString()) << "each line gone from there as it ran";
    EXPECT_EQ(h.movedBy(-300, -300), Lines::kLines);
}

// A Ctrl+S typed while MOVE works is kept in order with the keys: the
// drawing is saved once it has moved, as with a pause before it.
TEST(CadWindowTypeAhead, ACtrlSTypedWhileItWorksSavesInItsTurn)
{
    Lines h;
    h.doc().SaveAs(QStringLiteral("D:\\a.dxf"));
    WorkWatch watch(h.win);
    bool typed = false;
    watch.whileShown = [&] {
        if (!std::exchange(typed, true))
            QTest::keyClick(h.win.commandInput(), Qt::Key_S, Qt::ControlModifier);
    };
    h.win.commandInput()->setFocus();
    postKeys(h.win.commandInput(), QStringLiteral("MOVE\rALL\r\r0,0\r-300,-300\r"));
    waitFor([&] { return typed && !h.win.asking() && h.movedBy(-300, -300) == Lines::kLines && h.doc().Saved(); },
            "the moved drawing saved", 10000);
    EXPECT_EQ(h.movedBy(-300, -300), Lines::kLines);
    EXPECT_TRUE(h.doc().Saved());
    EXPECT_TRUE(h.history().contains(QStringLiteral("已保存"))) << h.history().toStdString();
}
