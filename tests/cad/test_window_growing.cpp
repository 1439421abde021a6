// A figure given point by point stays in view as it grows: the pieces given
// are drawn while the next point is asked, and go with the command when it
// is cancelled.
#include "cad/cad.h"
#include "window_person.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::bright;
using kelvor::test::Host;
using kelvor::test::litAlong;

TEST(CadWindowGrowing, PlinesPiecesAreDrawnBeforeEnter)
{
    const struct {
        const char* name;
        Qt::Key last;
        int count; // polylines after it
    } cases[] = {
        {"Enter ends it", Qt::Key_Return, 1},
        {"Esc cancels it", Qt::Key_Escape, 0},
    };
    for (const auto& c : cases) {
        Host h;
        h.showing({0, 0}, {100, 100});
        const auto whiteAtMiddle = [&] {
            return litAlong(h.win.view()->grab().toImage(), h.win.view()->toScreen({10, 10, 0}),
                            h.win.view()->toScreen({90, 10, 0}), bright);
        };
        bool drawnWhileAsked = false;
        h.person.type(QStringLiteral("10,10"))
            .type(QStringLiteral("90,10"))
            .then([&] {
                drawnWhileAsked = whiteAtMiddle();
                QTest::keyClick(h.win.commandInput(), c.last);
            });
        h.win.commandInput()->setText(QStringLiteral("PLINE"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        EXPECT_TRUE(drawnWhileAsked) << c.name << ": the first piece, before the end";
        EXPECT_EQ(h.ms().Count(), c.count) << c.name;
        EXPECT_EQ(whiteAtMiddle(), c.count == 1) << c.name << ": drawn after it only when made";
    }
}
