// Object snaps at the drawing window: a typed override finds its point on
// the object the pointer is over, shows its marker there before the click,
// and never takes the raw point.
#include "cad/cad.h"
#include "window_person.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::Host;

namespace {

const QRgb kMarker = qRgb(255, 200, 0);

// Lines, a circle, a node and a text, seen whole; PLINE's second point is
// asked from (60, 90).
struct SnapSheet : Host {
    SnapSheet()
    {
        ms().AddLine({0, 0, 0}, {100, 0, 0});     // A
        ms().AddLine({0, 100, 0}, {80, 100, 0});  // B, its middle (40, 100)
        ms().AddLine({150, -50, 0}, {150, 120, 0}); // C, the foot from the base (150, 90)
        ms().AddLine({30, -30, 0}, {30, 30, 0});  // crosses A at (30, 0)
        ms().AddCircle({60, 50, 0}, 20);
        ms().AddPoint({200, 50, 0});
        ms().AddText(QStringLiteral("T3"), {200, 0, 0}, 10);
        doc().SetVariable(QStringLiteral("OSMODE"), 0);
        showing({-20, -60}, {240, 140});
    }
    QPoint screen(const Point& p, QPointF offPx = {}) const
    {
        return (win.view()->toScreen(p) + offPx).toPoint();
    }
    void moveTo(const QPoint& at)
    {
        QMouseEvent move(QEvent::MouseMove, at, win.view()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(win.view(), &move);
    }
    int count() { return ms().Count(); }
};

Point onCircle(double degrees)
{
    const double a = degrees * M_PI / 180;
    return {60 + 20 * std::cos(a), 50 + 20 * std::sin(a), 0};
}

} // namespace

TEST(CadWindowSnaps, EachOverrideFindsItsPointOnTheObjectUnderThePointer)
{
    const struct {
        const char* typed;
        Point on;    // where on the object the pointer is, well away from the snap
        QPointF off; // pixels from there
        Point lands;
        double along; // how far off the line the answer may lie (nearest: a pixel's worth along it)
    } cases[] = {
        {"END: the nearer end of the line", {80, 0, 0}, {0, -4}, {100, 0, 0}, 0},
        {"MID: the line's middle", {62, 100, 0}, {0, 3}, {40, 100, 0}, 0},
        {"CEN: the centre of the circle whose edge is picked", onCircle(-60), {3, 0}, {60, 50, 0}, 0},
        {"QUA: the nearer quadrant", onCircle(60), {0, 0}, {60, 70, 0}, 0},
        {"NOD: the point", {200, 50, 0}, {5, -5}, {200, 50, 0}, 0},
        {"INT: the crossing near the pointer", {30, 0, 0}, {6, -6}, {30, 0, 0}, 0},
        {"INS: the text's insertion, picked inside its box", {208, 5, 0}, {0, 0}, {200, 0, 0}, 0},
        {"PER: the foot from the last point", {150, 20, 0}, {3, 0}, {150, 90, 0}, 0},
        {"TAN: the nearer touching point from the last point", onCircle(0), {0, 0}, {60 + 10 * std::sqrt(3.0), 60, 0}, 0},
        {"NEA: the line under the pointer", {20, 100, 0}, {0, 4}, {20, 100, 0}, 1},
    };
    for (const auto& c : cases) {
        SnapSheet h;
        const QString typed = QString::fromLatin1(c.typed).section(QLatin1Char(':'), 0, 0);
        const QPoint at = h.screen(c.on, c.off);
        QImage shown;
        h.person.type(QStringLiteral("60,90")).then([&] {
            h.win.commandInput()->insert(typed);
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            h.moveTo(at);
            shown = h.win.view()->grab().toImage();
            QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, at);
        }).key(Qt::Key_Return);
        const int before = h.count();
        h.win.commandInput()->setText(QStringLiteral("PLINE"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        ASSERT_EQ(h.count(), before + 1) << c.typed << "\n" << h.win.commandHistory()->toPlainText().toStdString();
        const std::vector<double> xy = h.ms().Item(before)->Coordinates();
        ASSERT_EQ(xy.size(), 4u) << c.typed;
        const double along = c.along * h.pixel() + 1e-9;
        EXPECT_NEAR(xy[2], c.lands.x, along) << c.typed;
        EXPECT_NEAR(xy[3], c.lands.y, 1e-9) << c.typed;
        // the marker showed where the vertex went, before the click
        const QRect marker = [&] {
            QRect r;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if ((shown.pixel(x, y) & 0xffffff) == (kMarker & 0xffffff))
                        r |= QRect(x, y, 1, 1);
            return r;
        }();
        ASSERT_FALSE(marker.isEmpty()) << c.typed;
        const QPointF centre = QRectF(marker).center(), expected = h.win.view()->toScreen(c.lands);
        EXPECT_LT(std::hypot(centre.x() - expected.x(), centre.y() - expected.y()), 3) << c.typed;
    }
}

// With nothing in the aperture the override says so and asks again: no
// vertex goes where the click was, and the override holds for the next one.
TEST(CadWindowSnaps, AnOverrideWithNothingUnderThePointerAsksAgain)
{
    SnapSheet h;
    h.person.type(QStringLiteral("60,90")).then([&] {
        h.win.commandInput()->insert(QStringLiteral("END"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, h.screen({220, 120, 0}));
        EXPECT_TRUE(h.win.asking()) << "still asked";
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, h.screen({80, 0, 0}, {0, -3}));
    }).key(Qt::Key_Return);
    const int before = h.count();
    h.win.commandInput()->setText(QStringLiteral("PLINE"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    const QString said = h.win.commandHistory()->toPlainText();
    EXPECT_EQ(said.count(QStringLiteral("未找到捕捉点")), 1) << said.toStdString();
    ASSERT_EQ(h.count(), before + 1) << said.toStdString();
    const std::vector<double> xy = h.ms().Item(before)->Coordinates();
    EXPECT_EQ(xy, (std::vector<double>{60, 90, 100, 0})) << "the second click's end, not the empty click";

    // Esc after a miss draws nothing
    SnapSheet g;
    g.person.type(QStringLiteral("60,90")).then([&] {
        g.win.commandInput()->insert(QStringLiteral("cen"));
        QTest::keyClick(g.win.commandInput(), Qt::Key_Return);
        QTest::mouseClick(g.win.view(), Qt::LeftButton, {}, g.screen({220, 120, 0}));
        QTest::keyClick(g.win.commandInput(), Qt::Key_Escape);
    });
    const int had = g.count();
    g.win.commandInput()->setText(QStringLiteral("PLINE"));
    QTest::keyClick(g.win.commandInput(), Qt::Key_Return);
    EXPECT_EQ(g.count(), had);
}
