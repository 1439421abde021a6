// Long work at the drawing window: a command the person gave that runs past
// the progress delay shows its progress in the drawing's view and keeps the
// window painting; the panel goes when it ends.
#include "cad/cad.h"
#include "window_person.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::Host;
using kelvor::test::WorkWatch;

TEST(CadWindowWork, ALongMoveShowsItsProgressAndKeepsPainting)
{
    Host h;
    for (int i = 0; i < 20000; ++i)
        h.ms().AddLine({double(i % 200), double(i / 200), 0}, {i % 200 + 0.5, double(i / 200), 0});
    h.showing({0, 0}, {200, 100});
    h.win.setProgressDelay(0);
    h.win.setProgressEvery(0); // shown at each step, however fast the build
    h.person
        .then([&] {
            h.win.commandInput()->insert(QStringLiteral("ALL"));
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        })
        .type(QStringLiteral("0,0"))
        .type(QStringLiteral("10,0"));
    WorkWatch watch(h.win);
    h.win.commandInput()->setText(QStringLiteral("MOVE"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    watch.timer.stop();
    EXPECT_EQ(h.ms().Item(19999)->data().v[0].x, 209);
    // the selection's own walk aside, the moving took many steps of the progress clock
    EXPECT_GE(watch.shown.size(), 2) << watch.shown.join(QLatin1Char('|')).toStdString();
    for (const QString& label : watch.shown)
        EXPECT_EQ(label, QStringLiteral("正在执行 MOVE ……"));
    EXPECT_GT(watch.paintedWhileWorking, 0);
    EXPECT_EQ(h.win.view()->progressPanel(), nullptr) << "gone when the command ended";

    // a command shorter than the delay shows nothing
    h.win.setProgressDelay(60000);
    WorkWatch quiet(h.win);
    h.person.then([&] {
        h.win.commandInput()->insert(QStringLiteral("ALL"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    });
    h.win.commandInput()->setText(QStringLiteral("ERASE"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    EXPECT_EQ(h.ms().Count(), 0);
    EXPECT_TRUE(quiet.shown.isEmpty()) << quiet.shown.join(QLatin1Char('|')).toStdString();
}
