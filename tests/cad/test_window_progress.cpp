// Long work at the drawing window, whoever gave it: a toolbox command shows
// its progress as the person's commands do and the drawing is painted anew
// when it ends; Esc stops a long change that can stop cleanly, leaving the
// drawing as it was.
#include "cad/cad.h"
#include "platform/commands.h"
#include "window_person.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::Host;
using kelvor::test::litAlong;
using kelvor::test::WorkWatch;

namespace {

// 20,000 short lines in rows of 200, the view around them.
struct Rows : Host {
    static constexpr int kLines = 20000;
    Rows()
    {
        addAll(ms());
        showing({0, 0}, {200, 100});
        win.setProgressDelay(0);
        win.setProgressEvery(0);
    }
    static void addLine(Block& ms, int i) { ms.AddLine({double(i % 200), double(i / 200), 0}, {i % 200 + 0.5, double(i / 200), 0}); }
    static void addAll(Block& ms)
    {
        for (int i = 0; i < kLines; ++i)
            addLine(ms, i);
    }
    // The lines no longer where addLine put them, or gone, or added.
    int changed()
    {
        const int count = ms().Count();
        int n = std::abs(count - kLines);
        for (int i = 0; i < std::min(count, kLines); ++i) {
            const Entity* e = ms().Item(i);
            const Entity::Data& d = e->data();
            n += e->isErased() || d.v[0].x != i % 200 || d.v[0].y != i / 200 || d.v[1].x != i % 200 + 0.5;
        }
        return n;
    }
    QString history() const { return win.commandHistory()->toPlainText(); }
};

} // namespace

TEST(CadWindowProgress, ALongToolboxCommandShowsItsProgressAndTheDrawingWhenDone)
{
    Host h;
    h.showing({0, 0}, {200, 100});
    h.win.setProgressDelay(0);
    h.win.setProgressEvery(0); // shown at each line, however fast the build
    const QPointF farFrom = h.win.view()->toScreen({150, 80, 0}), farTo = h.win.view()->toScreen({150.5, 80, 0});
    const auto drawnFar = [&](const QImage& img) {
        return litAlong(img, farFrom, farTo, [](QRgb p) { return (p & 0xffffff) != 0; });
    };
    const QImage before = h.win.view()->grab().toImage();
    CommandRegistry toolbox;
    toolbox.add(QStringLiteral("Command37"), [](Context& ctx) { Rows::addAll(ctx.cad()->ActiveDocument().ModelSpace()); });
    WorkWatch watch(h.win);
    ASSERT_TRUE(toolbox.run(QStringLiteral("Command37"), h.context));
    watch.timer.stop();

    EXPECT_GE(watch.shown.size(), 2) << watch.shown.join(QLatin1Char('|')).toStdString();
    for (const QString& label : watch.shown)
        EXPECT_EQ(label, QStringLiteral("正在执行 Command37 ……"));
    EXPECT_GT(watch.paintedWhileWorking, 0);
    EXPECT_EQ(h.win.view()->progressPanel(), nullptr) << "gone when the command ended";
    // the frame held while it worked is let go: the lines drawn show
    EXPECT_FALSE(drawnFar(before));
    EXPECT_TRUE(drawnFar(h.win.view()->grab().toImage()));
}

// A long check changes nothing the window is told of: where it lets
// events through (DoEvents), its progress shows all the same.
TEST(CadWindowProgress, ALongCommandThatChangesNothingShowsItsProgress)
{
    Host h;
    h.showing({0, 0}, {200, 100});
    h.win.setProgressDelay(0);
    h.ms().AddLine({0, 0, 0}, {100, 50, 0});
    CommandRegistry toolbox;
    toolbox.add(QStringLiteral("Command37"), [](Context&) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 600)
            QCoreApplication::processEvents(); // QtUi's DoEvents
    });
    WorkWatch watch(h.win);
    watch.whileShown = [&] { h.win.view()->update(); }; // as when another window uncovers it
    ASSERT_TRUE(toolbox.run(QStringLiteral("Command37"), h.context));
    watch.timer.stop();

    EXPECT_GE(watch.shown.size(), 2) << watch.shown.join(QLatin1Char('|')).toStdString();
    for (const QString& label : watch.shown)
        EXPECT_EQ(label, QStringLiteral("正在执行 Command37 ……"));
    EXPECT_GT(watch.paintedWhileWorking, 0) << "painted when asked";
    EXPECT_EQ(h.win.view()->progressPanel(), nullptr) << "gone when the command ended";
    EXPECT_EQ(h.ms().Count(), 1);
}

// A toolbox command is named by its caption, in its busy box and in U's
// report, and its box shows over the window it was given in.
TEST(CadWindowProgress, AToolboxCommandIsShownByItsCaptionWhereItWasGiven)
{
    QMainWindow toolboxWindow;
    toolboxWindow.resize(500, 300);
    const struct {
        const char* name;
        QWidget* givenIn; // the drawing window when none
    } cases[] = {
        {"from the toolbox", &toolboxWindow},
        {"from the drawing window", nullptr},
    };
    for (const auto& c : cases) {
        Host h;
        h.showing({0, 0}, {200, 100});
        h.win.setProgressDelay(0);
        h.win.setProgressEvery(0);
        QWidget* givenIn = c.givenIn ? c.givenIn : static_cast<QWidget*>(&h.win);
        givenIn->show();
        givenIn->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(givenIn)) << c.name;
        CommandRegistry toolbox;
        toolbox.setCaption(QStringLiteral("zhuobiaozhuji"), QStringLiteral("坐标标注 [引线式]"));
        toolbox.add(QStringLiteral("zhuobiaozhuji"), [](Context& ctx) { Rows::addAll(ctx.cad()->ActiveDocument().ModelSpace()); });
        WorkWatch watch(h.win);
        ASSERT_TRUE(toolbox.run(QStringLiteral("zhuobiaozhuji"), h.context));
        watch.timer.stop();

        watch.shown.removeDuplicates();
        EXPECT_EQ(watch.shown, QStringList{QStringLiteral("正在执行 坐标标注 [引线式] ……")}) << c.name;
        EXPECT_EQ(watch.over, givenIn) << c.name;
        EXPECT_EQ(h.win.busyBox(), nullptr) << c.name << ": gone when the command ended";
        h.win.commandInput()->setText(QStringLiteral("U"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        EXPECT_EQ(h.ms().Count(), 0) << c.name;
        const QString history = h.win.commandHistory()->toPlainText();
        EXPECT_TRUE(history.contains(QStringLiteral("已放弃：坐标标注 [引线式]"))) << c.name << "\n"
                                                                               << history.toStdString();
        toolboxWindow.hide();
    }
}

TEST(CadWindowProgress, AToolboxCommandWhileTheWindowIsHiddenShowsNothing)
{
    Host h;
    h.win.setProgressDelay(0);
    CommandRegistry toolbox;
    toolbox.add(QStringLiteral("Command37"), [](Context& ctx) {
        Block& ms = ctx.cad()->ActiveDocument().ModelSpace();
        for (int i = 0; i < 2000; ++i)
            ms.AddLine({double(i), 0, 0}, {i + 0.5, 0, 0});
    });
    WorkWatch watch(h.win);
    ASSERT_TRUE(toolbox.run(QStringLiteral("Command37"), h.context));
    EXPECT_TRUE(watch.shown.isEmpty()) << watch.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(h.ms().Count(), 2000);
}

// Esc while the change runs: what was done is taken back and the command
// says it was cancelled, each of the commands that change a large selection.
TEST(CadWindowProgress, EscStopsALongChangeAndLeavesTheDrawingAsItWas)
{
    const struct {
        const char* command;
        QStringList after; // answers after the selection
    } cases[] = {
        {"MOVE", {QStringLiteral("0,0"), QStringLiteral("10,0")}},
        {"COPY", {QStringLiteral("0,0"), QStringLiteral("10,0")}},
        {"ROTATE", {QStringLiteral("0,0"), QStringLiteral("30")}},
        {"SCALE", {QStringLiteral("0,0"), QStringLiteral("2")}},
        {"ERASE", {}},
    };
    for (const auto& c : cases) {
        Rows h;
        h.person.then([&] {
            h.win.commandInput()->insert(QStringLiteral("ALL"));
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        });
        for (const QString& a : c.after)
            h.person.type(a);
        WorkWatch watch(h.win);
        // Esc once the change is well under way: what it did so far is taken back
        constexpr int kEscAt = 100;
        int shows = 0;
        int changedAtEsc = -1;
        watch.whileShown = [&] {
            if (++shows != kEscAt)
                return;
            changedAtEsc = h.changed();
            QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
        };
        h.win.commandInput()->setText(QString::fromLatin1(c.command));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        watch.timer.stop();

        EXPECT_GT(changedAtEsc, 0) << c.command << ": Esc came after " << shows << " of " << kEscAt << " steps shown";
        EXPECT_EQ(h.ms().Count(), Rows::kLines) << c.command;
        EXPECT_EQ(h.changed(), 0) << c.command;
        EXPECT_TRUE(h.history().contains(QStringLiteral("*取消*"))) << c.command << "\n" << h.history().toStdString();
        EXPECT_EQ(h.win.view()->progressPanel(), nullptr) << c.command;
    }
}

// U and REDO of a large MOVE, told to the view as one motion at their end,
// show their progress while they work.
TEST(CadWindowProgress, UAndRedoOfALargeMoveShowTheirProgress)
{
    Rows h;
    h.person.then([&] {
        h.win.commandInput()->insert(QStringLiteral("ALL"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    });
    h.person.type(QStringLiteral("0,0")).type(QStringLiteral("10,0"));
    h.win.commandInput()->setText(QStringLiteral("MOVE"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    ASSERT_EQ(h.changed(), Rows::kLines);
    const struct {
        const char* command;
        int changed; // lines away from where they were drawn, after it
    } cases[] = {{"U", 0}, {"REDO", Rows::kLines}};
    for (const auto& c : cases) {
        WorkWatch watch(h.win);
        h.win.commandInput()->setText(QString::fromLatin1(c.command));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        watch.timer.stop();
        EXPECT_EQ(h.changed(), c.changed) << c.command;
        EXPECT_TRUE(watch.shown.contains(QStringLiteral("正在执行 %1 ……").arg(QString::fromLatin1(c.command))))
            << c.command << ": " << watch.shown.join(QLatin1Char('|')).toStdString();
    }
}

// A selection of many entities is seen being made: its highlight takes the
// longest paint there is, and the busy box says so over the drawing first,
// whether the set is made at a command's question or before any command.
TEST(CadWindowProgress, ALargeSelectionSaysItIsSelectingWhileItIsShown)
{
    const auto drag = [](Rows& h, Point from, Point to) {
        const QPoint a = h.win.view()->toScreen(from).toPoint(), b = h.win.view()->toScreen(to).toPoint();
        QTest::mousePress(h.win.view(), Qt::LeftButton, {}, a);
        QTest::mouseMove(h.win.view(), (a + b) / 2);
        QTest::mouseMove(h.win.view(), b);
        QTest::mouseRelease(h.win.view(), Qt::LeftButton, {}, b);
    };
    const Point low{-5, -5, 0}, high{205, 105, 0};
    const auto typed = [](const char* text) {
        return [text](Rows& h) {
            h.win.commandInput()->insert(QString::fromLatin1(text));
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        };
    };
    constexpr int kUsualDelay = 500;
    const struct {
        const char* what;
        const char* command; // at whose question it selects; none: before any
        std::function<void(Rows&)> select;
        int delay;  // the progress delay, milliseconds
        size_t lit; // entities highlighted
        bool said;  // "正在选择…" shown
    } cases[] = {
        {"ALL at MOVE's question", "MOVE", typed("ALL"), 0, Rows::kLines, true},
        {"a window at ERASE's question", "ERASE", [&](Rows& h) { drag(h, low, high); }, 0, Rows::kLines, true},
        {"a crossing before any command", nullptr, [&](Rows& h) { drag(h, high, low); }, 0, Rows::kLines, true},
        {"one line picked, at the usual delay", "MOVE", typed("0.25,0"), kUsualDelay, 1, false},
    };
    for (const auto& c : cases) {
        Rows h;
        h.win.setProgressDelay(c.delay);
        h.app.ZoomWindow({-10, -10, 0}, {210, 110, 0});
        QApplication::processEvents();
        WorkWatch watch(h.win);
        size_t lit = 0;
        const auto select = [&] {
            c.select(h);
            lit = h.win.view()->highlighted().size();
            QTest::keyClick(h.win.commandInput(), Qt::Key_Escape); // seen, then given up
        };
        if (c.command) {
            h.person.then(select);
            h.win.commandInput()->setText(QString::fromLatin1(c.command));
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        } else {
            select();
        }
        watch.timer.stop();

        EXPECT_EQ(lit, c.lit) << c.what;
        EXPECT_EQ(watch.painted.contains(QStringLiteral("正在选择…")), c.said)
            << c.what << ": " << watch.painted.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(h.win.busyBox(), nullptr) << c.what << ": gone once it is shown";
        EXPECT_EQ(h.changed(), 0) << c.what;
    }
}

// A question that follows one leaving the drawing as it was shows the frame
// already painted, not a fresh paint of every entity (on a large drawing,
// with its selection highlighted, a second or more each time).
TEST(CadWindowProgress, AQuestionAfterOneThatChangedNothingPaintsNothingAnew)
{
    const struct {
        const char* command;
        std::vector<QStringList> questions; // the lines typed at each before the one watched
    } cases[] = {
        {"MOVE", {{QStringLiteral("ALL"), QString()}}},
        {"ROTATE", {{QStringLiteral("ALL"), QString()}, {QStringLiteral("0,0")}}},
        {"COPY", {{QStringLiteral("W"), QStringLiteral("-5,-5"), QStringLiteral("205,105"), QString()}}},
    };
    for (const auto& c : cases) {
        Rows h;
        int rendered = -1, renderedAfter = -1;
        for (const QStringList& lines : c.questions)
            h.person.then([&h, &rendered, lines] {
                for (const QString& line : lines) {
                    h.win.commandInput()->insert(line);
                    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
                    QApplication::processEvents(); // the answer shown
                }
                rendered = h.win.view()->framesRendered();
            });
        h.person.then([&] {
            QApplication::processEvents();
            renderedAfter = h.win.view()->framesRendered();
            QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
        });
        h.win.commandInput()->setText(QString::fromLatin1(c.command));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);

        ASSERT_GE(rendered, 0) << c.command << ": the question watched was not asked";
        EXPECT_EQ(renderedAfter, rendered) << c.command;
        EXPECT_EQ(h.changed(), 0) << c.command;
    }
}
