// Object snaps at the drawing window: the running snaps follow OSMODE, typed
// or toggled by F3; a typed override finds its point on the object the
// pointer is over, shows its marker there before the click, and never takes
// the raw point.
#include "cad/cad.h"
#include "cad/model/geom_snap.h"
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
        const QRect marker = test::litArea(shown, kMarker);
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

TEST(CadWindow, ObjectSnapFollowsOsmode)
{
    struct Case {
        int osmode;
        double offsetPx; // click this far right of and above the line's end
        bool endpoint;   // the answer is exactly the end point
        bool onLine;     // the answer lies on the line
    } cases[] = {
        {0, 4, false, false},
        {1, 4, true, true},
        {1, 30, false, false},   // beyond the aperture
        {512, 4, false, true},   // nearest: dropped onto the line
        {513, 4, false, true},   // both: the nearer candidate, the line here
        {513, -4, true, true},   // beyond the end both land on it: the end point
        {16385, 4, false, false}, // snaps switched off
    };
    for (const Case& c : cases) {
        Host h;
        h.ms().AddLine({10, 10, 0}, {60, 10, 0});
        h.showing({0, 0}, {100, 100});
        h.doc().SetVariable(QStringLiteral("OSMODE"), c.osmode);
        // a point near the line's start, inside the line's span for the nearest snap
        const QPointF end = h.win.view()->toScreen({10, 10, 0});
        const QPointF at = QPointF((end + QPointF(c.offsetPx, -c.offsetPx)).toPoint()); // a click lands on a pixel
        h.person.click(at);
        const Point got = utilityOf(h.doc()).GetPoint();
        EXPECT_EQ(got.x == 10 && got.y == 10, c.endpoint) << "osmode " << c.osmode << " at " << c.offsetPx;
        EXPECT_EQ(std::abs(got.y - 10) < 1e-9, c.onLine) << "osmode " << c.osmode << " at " << c.offsetPx;
        // the window hands the raw click over: the model snaps it as it snaps a scripted pick
        const double reach = 10 / h.win.view()->view().scale;
        EXPECT_EQ(got, findSnap(h.doc(), h.win.view()->toDrawing(at), c.osmode, reach).p) << "osmode " << c.osmode;
    }
}

// OSMODE typed takes the running snaps' bits, asks again for what it cannot
// take and keeps them at Enter; F3 turns them off and on, wherever typed.
TEST(CadWindow, OsmodeTypedAndF3SetTheRunningSnaps)
{
    const struct {
        const char* what;
        QStringList typed;
        int osmode;
        bool refused; // and asked again
    } cases[] = {
        {"a sum of bits", {QStringLiteral("513")}, 513, false},
        {"past the bits, then one", {QStringLiteral("40000"), QStringLiteral("1")}, 1, true},
        {"no number, then one", {QStringLiteral("abc"), QStringLiteral("675")}, 675, true},
        {"Enter keeps it", {QString()}, 4, false},
    };
    for (const auto& c : cases) {
        Host h;
        h.doc().SetVariable(QStringLiteral("OSMODE"), 4);
        h.showing({0, 0}, {100, 100});
        for (const QString& t : c.typed)
            h.person.type(t);
        h.win.commandInput()->setText(QStringLiteral("osmode"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        EXPECT_EQ(h.doc().GetVariable(QStringLiteral("OSMODE")).toInt(), c.osmode) << c.what;
        EXPECT_EQ(h.win.commandHistory()->toPlainText().contains(QStringLiteral("需要 0 到 32767 之间的整数。")), c.refused)
            << c.what;
    }
    Host h;
    h.ms().AddLine({0, 0, 0}, {100, 0, 0});
    h.doc().SetVariable(QStringLiteral("OSMODE"), 1);
    h.showing({-10, -50}, {110, 50});
    QTest::keyClick(h.win.commandInput(), Qt::Key_F3);
    EXPECT_EQ(h.doc().GetVariable(QStringLiteral("OSMODE")).toInt(), 16385);
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("<对象捕捉 关>")));
    // off: a click 2 px from the corner stays where it is
    const QPointF near = h.win.view()->toScreen({100, 0, 0}) + QPointF(2, -1);
    h.person.click(near);
    Point off = utilityOf(h.doc()).GetPoint(QStringLiteral("pick:"));
    EXPECT_GT(std::hypot(off.x - 100, off.y), h.pixel());
    QTest::keyClick(h.win.view(), Qt::Key_F3);
    EXPECT_EQ(h.doc().GetVariable(QStringLiteral("OSMODE")).toInt(), 1);
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("<对象捕捉 开>")));
    h.person.click(near);
    const Point on = utilityOf(h.doc()).GetPoint(QStringLiteral("pick:"));
    EXPECT_EQ(on.x, 100);
    EXPECT_EQ(on.y, 0);
}

// The history starts four lines tall and takes what its splitter gives it.
// An object snap typed at a point question takes the next click alone where
// it says, whatever the running mode; PER from the answer's base point.
TEST(CadWindow, SnapOverridesTypedBeforeAClick)
{
    const struct {
        const char* typed;
        Point click; // a couple of pixels off, as a hand puts it
        Point lands;
    } cases[] = {
        {"end", {1000, 0, 0}, {1000, 0, 0}},  {"MID", {500, 0, 0}, {500, 0, 0}},
        {"int", {200, 0, 0}, {200, 0, 0}},    {"nea", {700, 0, 0}, {700, 0, 0}},
        {"per", {300, 0, 0}, {300, 0, 0}},    {"non", {1000, 0, 0}, {1000, 0, 0}},
    };
    for (const auto& c : cases) {
        Host h;
        h.ms().AddLine({0, 0, 0}, {1000, 0, 0});
        h.ms().AddLine({200, -100, 0}, {200, 100, 0});
        h.doc().SetVariable(QStringLiteral("OSMODE"), QString::fromLatin1(c.typed) == QLatin1String("non") ? 1 : 0);
        h.showing({-100, -500}, {1100, 500});
        const QPointF off(2, -2);
        // PLINE from 300,400: the second point is asked from it as its base
        h.person.type(QStringLiteral("300,400")).then([&] {
            h.win.commandInput()->insert(QString::fromLatin1(c.typed));
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, (h.win.view()->toScreen(c.click) + off).toPoint());
        }).key(Qt::Key_Return);
        h.win.commandInput()->setText(QStringLiteral("PLINE"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        ASSERT_EQ(h.ms().Count(), 3) << c.typed;
        const std::vector<double> xy = h.ms().Item(2)->Coordinates();
        ASSERT_EQ(xy.size(), 4u) << c.typed;
        const bool snapped = QString::fromLatin1(c.typed) != QLatin1String("non");
        if (snapped) {
            // the nearest point lies on the line, as far along it as the click
            const double along = QString::fromLatin1(c.typed) == QLatin1String("nea") ? 3 * h.pixel() : 1e-9;
            EXPECT_NEAR(xy[2], c.lands.x, along) << c.typed;
            EXPECT_NEAR(xy[3], c.lands.y, 1e-9) << c.typed;
        } else {
            EXPECT_GT(std::hypot(xy[2] - c.lands.x, xy[3] - c.lands.y), h.pixel()) << "NON takes the click as it is";
        }
    }
}
