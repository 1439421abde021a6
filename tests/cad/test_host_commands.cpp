// The host's command line carrying out the command texts drawing commands
// send: offset, trim, break, polyline edit, boundary, layer and change,
// image clipping, and the mapping add-on's commands and scripts.
#include "cad/cad.h"
#include "cad/host/cmd_commands.h"
#include "cad/model/entity_kinds.h"
#include "cad_host.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <cmath>
#include <functional>
#include <map>

using namespace kelvor;
using namespace kelvor::cad;
using test::lw;

namespace {

// send runs a whole list through CommandLineScript: the first item is the command, the rest answer
// its prompts in order, with empty items where Enter ends a selection or the command.
struct Host : test::CadHost {
    void send(const QStringList& items) { CommandLineScript(doc(), items); }
};

// Builds an old-style polyline from x, y pairs at z 0; a lone trailing value is ignored because
// the loop needs both of a pair.
Entity* old(Block& b, const std::vector<double>& xy, bool closed = false)
{
    std::vector<double> xyz;
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
        xyz.insert(xyz.end(), {xy[i], xy[i + 1], 0});
    Entity* e = b.AddPolyline(xyz);
    e->setClosed(closed);
    return e;
}

// x, y of every vertex, whatever the kind.
std::vector<double> planVertices(const Entity& e)
{
    std::vector<double> out;
    for (const Vertex& v : e.vertices())
        out.insert(out.end(), {v.x, v.y});
    return out;
}

// Sizes are checked first; as an ASSERT in a void helper, a mismatch returns from this helper only
// and the calling test goes on.
void expectNear(const std::vector<double>& got, const std::vector<double>& want, const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << what << " at " << i;
}

// A plan point in the text form the command line takes, with z 0.
QString pt(double x, double y)
{
    return axPoint2lspPoint(Point{x, y, 0});
}

// Extended data under application SOUTH (group 1001) with one string (group 1000); sources get it
// and copies and parts are expected to keep it unchanged.
const XData kCode{xstr(1001, QStringLiteral("SOUTH")), xstr(1000, QStringLiteral("141101"))};

} // namespace

TEST(CadCommands, OffsetThroughAPointOrAtADistance)
{
    const double s = 1; // the distance that puts the copy through the point
    // Keyword case and length vary (tHrough, t, Through, THROUGH), so the option must match
    // regardless of case and by its start. Through (5,-2) the open L moves 2 outward: its corner
    // (10,0) goes to (12,-2) while its ends keep their x or y. At 1.5 toward (5,3) the corner goes
    // to (8.5,1.5); at 2 inward the 10-by-5 rectangle shrinks to 6 by 1.
    const struct {
        const char* what;
        bool oldStyle, closed;
        std::vector<double> xy;
        QString option, point;
        std::vector<double> expected;
    } cases[] = {
        {"open polyline through a point", false, false, {0, 0, 10, 0, 10, 10}, QStringLiteral("tHrough"), pt(5, -2),
         {0, -2, 12, -2, 12, 10}},
        {"same through the inner side", false, false, {0, 0, 10, 0, 10, 10}, QStringLiteral("t"), pt(5, 2),
         {0, 2, 8, 2, 8, 10}},
        {"closed rectangle outwards", false, true, {0, 0, 10, 0, 10, 5, 0, 5}, QStringLiteral("Through"), pt(5, -s),
         {-1, -1, 11, -1, 11, 6, -1, 6}},
        {"old-style rectangle outwards", true, true, {0, 0, 10, 0, 10, 5, 0, 5}, QStringLiteral("THROUGH"), pt(5, -s),
         {-1, -1, 11, -1, 11, 6, -1, 6}},
        {"old-style open, at a distance", true, false, {0, 0, 10, 0, 10, 10}, QStringLiteral("1.5"), pt(5, 3),
         {0, 1.5, 8.5, 1.5, 8.5, 10}},
        {"rectangle inwards at a distance", false, true, {0, 0, 10, 0, 10, 5, 0, 5}, QStringLiteral("2"), pt(5, 1),
         {2, 2, 8, 2, 8, 3, 2, 3}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh host, so the copy is the second entity and the last one added.
        Host h;
        Entity* e = c.oldStyle ? old(h.ms(), c.xy, c.closed) : lw(h.ms(), c.xy, c.closed);
        e->setLayer(QStringLiteral("0"));
        e->SetXData(kCode);
        // Items: command, option, the entity, the through or side point, then Enter to end the
        // command.
        h.send({QStringLiteral("_offset"), c.option, axEnt2lspEnt(*e), c.point, QString()});
        ASSERT_EQ(h.ms().Count(), 2) << c.what;
        Entity* copy = LastModelSpaceEntity(h.doc());
        EXPECT_EQ(copy->kind(), e->kind()) << c.what;
        EXPECT_EQ(copy->Closed(), c.closed) << c.what;
        expectNear(planVertices(*copy), c.expected, c.what);
        EXPECT_EQ(copy->GetXData(QString()), kCode) << c.what;
        // No 未知命令 in the transcript: every item was taken by the command, none left over to be
        // read as a command.
        EXPECT_FALSE(h.app.transcript().contains(QStringLiteral("未知命令"))) << c.what;
    }
}

TEST(CadCommands, OffsetOfALineAndWhatItCannotUse)
{
    {
        Host h;
        Entity* line = h.ms().AddLine({0, 0, 0}, {10, 0, 0});
        // Through (20,-3), beyond the line's end at x 10, still sets distance 3; the copy spans
        // the same x, 0 to 10, at y -3.
        h.send({QStringLiteral("_offset"), QStringLiteral("t"), axEnt2lspEnt(*line), pt(20, -3), QString()});
        ASSERT_EQ(h.ms().Count(), 2);
        Entity* c = LastModelSpaceEntity(h.doc());
        EXPECT_EQ(c->StartPoint(), (Point{0, -3, 0})) << "a point beyond the end still sets the distance";
        EXPECT_EQ(c->EndPoint(), (Point{10, -3, 0}));
    }
    // Inward distance 3 on a rectangle only 5 high leaves 5 − 6 < 0, turning it inside out; a
    // through point on the outline means distance 0. Each refusal must add nothing and leave the
    // rectangle the last entity.
    const struct {
        const char* what;
        QString option, point;
    } unusable[] = {
        {"a distance that turns the rectangle inside out", QStringLiteral("3"), pt(5, 1)},
        {"a through point on the outline", QStringLiteral("t"), pt(5, 0)},
        {"a distance of 0", QStringLiteral("0"), pt(5, 1)},
        {"a distance that is no number", QStringLiteral("wide"), pt(5, 1)},
        {"no point", QStringLiteral("t"), QString()},
    };
    for (const auto& c : unusable) {
        Host h;
        Entity* rect = lw(h.ms(), {0, 0, 10, 0, 10, 5, 0, 5}, true);
        h.send({QStringLiteral("_offset"), c.option, axEnt2lspEnt(*rect), c.point, QString()});
        EXPECT_EQ(h.ms().Count(), 1) << c.what;
        EXPECT_EQ(LastModelSpaceEntity(h.doc()), rect) << c.what;
    }
    Host h;
    Entity* text = h.ms().AddText(QStringLiteral("x"), {0, 0, 0}, 1);
    h.send({QStringLiteral("_offset"), QStringLiteral("t"), axEnt2lspEnt(*text), pt(1, 1), QString()});
    EXPECT_EQ(h.ms().Count(), 1) << "a text cannot be offset";
}

TEST(CadCommands, FenceTrimAgainstOneEdgeRemovesTheOuterParts)
{
    Host h;
    // The 10-by-10 square is the one cutting edge; three vertical lines from y -5 to 15 cross it
    // at x 2, 5 and 8.
    Entity* rect = lw(h.ms(), {0, 0, 10, 0, 10, 10, 0, 10}, true);
    std::vector<Entity*> lines;
    for (double x : {2.0, 5.0, 8.0}) {
        lines.push_back(h.ms().AddLine({x, -5, 0}, {x, 15, 0}));
        lines.back()->SetXData(kCode);
    }
    Entity* away = h.ms().AddLine({20, 11, 0}, {20, 14, 0}); // crossed by no fence
    Entity* far = h.ms().AddLine({-3, 12, 0}, {-3, 20, 0});  // crossed, but meets no edge
    // above the rectangle, then below it: as the free sheet trim sends it
    for (double y : {12.0, -2.0})
        h.send({QStringLiteral("_trim"), axEnt2lspEnt(*rect), QString(), QStringLiteral("f"), pt(-4, y), pt(14, y),
                QString(), QString()});
    // Square, three lines and the two lines aside make 6: trimmed lines are shortened in place, as
    // the kept pointers below show.
    EXPECT_EQ(h.ms().Count(), 6) << "nothing added, nothing lost";
    // The fence at y 12 removes each line's part above the edge y 10 and the one at y -2 the part
    // below y 0, leaving x, 0 to x, 10 with its data.
    for (size_t i = 0; i < lines.size(); ++i) {
        const double x = 2.0 + 3.0 * i;
        EXPECT_EQ(lines[i]->StartPoint(), (Point{x, 0, 0}));
        EXPECT_EQ(lines[i]->EndPoint(), (Point{x, 10, 0}));
        EXPECT_EQ(lines[i]->GetXData(QString()), kCode);
    }
    expectNear(planVertices(*rect), {0, 0, 10, 0, 10, 10, 0, 10}, "the edge");
    EXPECT_TRUE(rect->Closed());
    EXPECT_EQ(away->EndPoint(), (Point{20, 14, 0}));
    // The line at x -3 is reached by the fence at y 12 but meets no edge, so nothing is cut; the
    // one at x 20 lies past the fence's end at x 14.
    EXPECT_EQ(far->EndPoint(), (Point{-3, 20, 0}));
}

TEST(CadCommands, FenceTrimAgainstAllObjects)
{
    Host h;
    // boundary lines meeting at a boundary point inside its circle
    Entity* circle = h.ms().AddCircle({100, 200, 0}, 1);
    Entity* west = h.ms().AddLine({90, 200, 0}, {100, 200, 0});
    Entity* north = h.ms().AddLine({100, 200, 0}, {100, 210, 0});
    Entity* through = lw(h.ms(), {95, 195, 105, 205}); // a polyline right through it
    // The leading empty item gives no edges, so every object serves as one. The fence is a diamond
    // of radius 0.9 round (100,200), inside the unit circle, closed by repeating its first point.
    const QStringList script{QStringLiteral("_trim"), QString(), QStringLiteral("f"), QStringLiteral("100,199.1"),
                             QStringLiteral("100.9,200"), QStringLiteral("100,200.9"), QStringLiteral("99.1,200"),
                             QStringLiteral("100,199.1"), QString(), QString()};
    h.send(script);
    h.send(script); // the second pass finds nothing left to cut
    // r = √0.5: the diagonal polyline meets the unit circle at (100 ± r, 200 ± r). West and north,
    // ending at the centre, are cut back to the circle at x 99 and y 201.
    const double r = std::sqrt(0.5);
    EXPECT_NEAR(west->EndPoint().x, 99, 1e-9);
    EXPECT_NEAR(north->StartPoint().y, 201, 1e-9);
    EXPECT_EQ(circle->Radius(), 1) << "the circle itself is not crossed";
    // Circle, west, north and two polyline parts make 5; the polyline's part inside the circle is
    // gone.
    ASSERT_EQ(h.ms().Count(), 5) << "the polyline parted in two";
    Entity* second = LastModelSpaceEntity(h.doc());
    expectNear(planVertices(*through), {95, 195, 100 - r, 200 - r}, "first part");
    expectNear(planVertices(*second), {100 + r, 200 + r, 105, 205}, "second part");
}

TEST(CadCommands, TrimOfClosedCurvesAndArcs)
{
    Host h;
    Entity* cutter = h.ms().AddLine({5, -5, 0}, {5, 15, 0});
    Entity* square = lw(h.ms(), {0, 0, 10, 0, 10, 10, 0, 10}, true);
    Entity* circle = h.ms().AddCircle({5, 20, 0}, 2);
    Entity* cutter2 = h.ms().AddLine({5, 17, 0}, {5, 23, 0});
    // fence right of the cutters: the right halves go
    h.send({QStringLiteral("_trim"), axEnt2lspEnt(*cutter), axEnt2lspEnt(*cutter2), QString(), QStringLiteral("F"),
            pt(6.5, -1), pt(6.5, 30), QString(), QString()});
    // The fence at x 6.5 crosses the circle right of cutter2, which meets it at (5,18) and (5,22):
    // the right half goes, the circle is erased and what remains, 90° to 270°, is a new arc.
    EXPECT_TRUE(circle->isErased()) << "a trimmed circle becomes an arc";
    Entity* arc = LastModelSpaceEntity(h.doc());
    ASSERT_EQ(arc->ObjectName(), QStringLiteral("AcDbArc"));
    EXPECT_NEAR(arc->StartAngle(), M_PI / 2, 1e-9);
    EXPECT_NEAR(arc->EndAngle(), 3 * M_PI / 2, 1e-9);
    // The square, cut at x 5 top and bottom, loses its right side and opens; its vertices run from
    // (5,10) round the left side to (5,0).
    EXPECT_FALSE(square->Closed());
    expectNear(planVertices(*square), {5, 10, 0, 10, 0, 0, 5, 0}, "the left half of the square, opened");
    // an arc picked directly loses the part at the pick, between its start
    // and the line that now cuts it
    h.ms().AddLine({0, 20, 0}, {5, 20, 0});
    // With no edges picked all objects cut. The pick is on the arc at 135°, between its start at
    // 90° and the new line, which meets it at 180° at (3,20); that stretch goes, leaving 180° to
    // 270°.
    h.send({QStringLiteral("_trim"), QString(),
            GetDoubleEntTable(*arc, {5 - 2 * std::cos(M_PI / 4), 20 + 2 * std::sin(M_PI / 4), 0}), QString()});
    EXPECT_NEAR(arc->StartAngle(), M_PI, 1e-9);
    EXPECT_NEAR(arc->EndAngle(), 3 * M_PI / 2, 1e-9);
}

TEST(CadCommands, BreakPartsAnEntityWithoutAGap)
{
    Host h;
    h.doc().Layers().Add(QStringLiteral("JMD"));
    Entity* pl = lw(h.ms(), {0, 0, 10, 0, 10, 5});
    pl->setLayer(QStringLiteral("JMD"));
    pl->setColor(3);
    pl->SetXData(kCode);
    // The second point repeats the first, (5,0), so the polyline parts there with no gap: the
    // first part keeps the entity, the rest is added.
    h.send({QStringLiteral("_break"), GetDoubleEntTable(*pl, {5, 0, 0}), axPoint2lspPoint(Point{5, 0, 0})});
    ASSERT_EQ(h.ms().Count(), 2);
    Entity* rest = LastModelSpaceEntity(h.doc());
    expectNear(planVertices(*pl), {0, 0, 5, 0}, "first part");
    expectNear(planVertices(*rest), {5, 0, 10, 0, 10, 5}, "second part");
    // Both parts keep the layer, the colour and the extended data.
    for (Entity* part : {pl, rest}) {
        EXPECT_EQ(part->Layer(), QStringLiteral("JMD"));
        EXPECT_EQ(part->Color(), 3);
        EXPECT_EQ(part->GetXData(QString()), kCode);
    }

    // a bulged piece parted in its middle keeps the arc: two quarter arcs
    Entity* arcPl = lw(h.ms(), {20, 0, 22, 0});
    // Bulge 1 makes a half circle of radius 1 round (21,0), turning counterclockwise from (20,0)
    // to (22,0) through (21,-1), where it is parted; each quarter arc spans π/2, hence bulge
    // tan(π/8), and their lengths add to π.
    arcPl->SetBulge(0, 1);
    h.send({QStringLiteral("_break"), GetDoubleEntTable(*arcPl, {21, -1, 0}), QStringLiteral("21,-1,0")});
    Entity* arcRest = LastModelSpaceEntity(h.doc());
    EXPECT_NEAR(arcPl->GetBulge(0), std::tan(M_PI / 8), 1e-12);
    EXPECT_NEAR(arcRest->GetBulge(0), std::tan(M_PI / 8), 1e-12);
    EXPECT_NEAR(arcPl->Length() + arcRest->Length(), M_PI, 1e-12);

    // The line added next makes before + 1, and a break at its end (0,10) must add nothing more.
    const int before = h.ms().Count();
    Entity* line = h.ms().AddLine({0, 10, 0}, {10, 10, 0});
    h.send({QStringLiteral("_break"), GetDoubleEntTable(*line, {0, 10, 0}), QStringLiteral("0,10,0")});
    EXPECT_EQ(h.ms().Count(), before + 1) << "at an end there is nothing to part";
    // Parted at (4,10): the line now ends there and the added part starts there.
    h.send({QStringLiteral("_break"), GetDoubleEntTable(*line, {4, 10, 0}), QStringLiteral("4,10,0")});
    EXPECT_EQ(line->EndPoint(), (Point{4, 10, 0}));
    EXPECT_EQ(LastModelSpaceEntity(h.doc())->StartPoint(), (Point{4, 10, 0}));
}

TEST(CadCommands, PolylineEditFitDecurveAndSpline)
{
    Host h;
    // four points of the circle (100, 200) r 5, clockwise from the top
    Entity* pl = lw(h.ms(), {100, 205, 105, 200, 100, 195, 95, 200}, true);
    const QString handle = pl->Handle();
    // Fit puts an arc on every piece; each spans 90° clockwise, so bulge −tan(π/8) ≈
    // −0.41421356237, and the four arcs close into the circle of area 25π, edited in place.
    h.send({QStringLiteral("_PEDIT"), axEnt2lspEnt(*pl), QStringLiteral("f"), QString()});
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(pl->GetBulge(i), -0.41421356237, 1e-10) << i;
    EXPECT_NEAR(pl->Area(), M_PI * 25, 1e-9) << "the fitted outline is the circle";
    EXPECT_EQ(h.ms().Count(), 1);

    // Decurve sets every bulge back to 0.
    h.send({QStringLiteral("_PEDIT"), axEnt2lspEnt(*pl), QStringLiteral("d"), QString()});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pl->GetBulge(i), 0);

    Entity* heavy = old(h.ms(), {0, 0, 10, 0, 10, 10});
    // On an old-style polyline Fit sets the fit-curve flag and Decurve clears it.
    h.send({QStringLiteral("_PEDIT"), axEnt2lspEnt(*heavy), QStringLiteral("F"), QString()});
    EXPECT_TRUE(heavy->FitCurve());
    h.send({QStringLiteral("_PEDIT"), axEnt2lspEnt(*heavy), QStringLiteral("d"), QString()});
    EXPECT_FALSE(heavy->FitCurve());

    // Spline turns the lightweight polyline into an old-style one under the same handle, with
    // spline-fit flag 4, closed, frame vertices unchanged; count 2 is it and the old-style L.
    h.send({QStringLiteral("_PEDIT"), axEnt2lspEnt(*pl), QStringLiteral("s"), QString()});
    Entity* spline = h.doc().HandleToObject(handle);
    EXPECT_EQ(spline->ObjectName(), QStringLiteral("AcDb2dPolyline")) << "same handle, old-style now";
    EXPECT_EQ(spline->data().polyFlags & 4, 4);
    EXPECT_TRUE(spline->Closed());
    expectNear(planVertices(*spline), {100, 205, 105, 200, 100, 195, 95, 200}, "spline frame");
    EXPECT_EQ(h.ms().Count(), 2);
}

// What PEDIT changes follows what the kind holds: widths, bulges and
// linetype generation a 3D polyline has not, the fit-curve flag only an
// old-style polyline, and a spline needs an old-style or 3D one.
TEST(CadCommands, PolylineEditChangesWhatEachKindHolds)
{
    const std::vector<double> frame{0, 0, 10, 0, 10, 10, 20, 10};
    const struct {
        const char* kind;
        std::function<Entity*(Block&)> make;
        bool flat;      // takes a width, a fit and linetype generation
        bool fitCurve;  // Fit sets the fit-curve flag
        const char* splined; // the object a spline leaves
        double splineZ;
    } cases[] = {
        {"lightweight", [&](Block& b) { return lw(b, frame); }, true, false, "AcDb2dPolyline", 7},
        {"old-style", [&](Block& b) { return old(b, frame); }, true, true, "AcDb2dPolyline", 7},
        {"3D", [](Block& b) { return b.Add3DPoly({0, 0, 3, 10, 0, 3, 10, 10, 3, 20, 10, 3}); }, false, false,
         "AcDb3dPolyline", 0},
    };
    for (const auto& c : cases) {
        Host h;
        Entity* e = c.make(h.ms());
        if (c.flat)
            e->setElevation(7);
        const QString handle = e->Handle();
        // One PEDIT sets width 0.5, turns linetype generation ON and fits, then Enter ends it.
        h.send({QStringLiteral("_PEDIT"), axEnt2lspEnt(*e), QStringLiteral("W"), QStringLiteral("0.5"),
                QStringLiteral("L"), QStringLiteral("ON"), QStringLiteral("F"), QString()});
        // A 3D polyline takes neither the width, nor linetype generation (flag 128), nor bulges
        // from Fit; the fit-curve flag 2 appears only on the old-style one.
        EXPECT_EQ(e->data().constWidth, c.flat ? 0.5 : 0) << c.kind;
        EXPECT_EQ(e->data().polyFlags & 128, c.flat ? 128 : 0) << c.kind;
        EXPECT_EQ(e->data().polyFlags & 2, c.fitCurve ? 2 : 0) << c.kind;
        EXPECT_EQ(hasBulges(e->vertices()), c.flat) << c.kind;

        // Spline runs on the same entity, which is found again by its handle as its kind may
        // change.
        h.send({QStringLiteral("_PEDIT"), axEnt2lspEnt(*e), QStringLiteral("S"), QString()});
        Entity* s = h.doc().HandleToObject(handle);
        ASSERT_NE(s, nullptr) << c.kind;
        EXPECT_EQ(s->ObjectName(), QLatin1String(c.splined)) << c.kind;
        ASSERT_FALSE(s->data().rare().parts().fit.empty()) << c.kind;
        // For the flat kinds splineZ is their elevation 7, so their fit points take their height
        // from it.
        for (const Vertex& v : s->data().rare().parts().fit)
            EXPECT_EQ(v.z, c.splineZ) << c.kind;
    }

    // anything else is refused before it is touched
    Host h;
    Entity* line = h.ms().AddLine({0, 0, 0}, {10, 0, 0});
    // Close offered to a line is refused: no entity added, its end and flags untouched.
    h.send({QStringLiteral("_PEDIT"), axEnt2lspEnt(*line), QStringLiteral("C"), QString()});
    EXPECT_EQ(h.ms().Count(), 1);
    EXPECT_EQ(line->EndPoint(), (Point{10, 0, 0}));
    EXPECT_EQ(line->data().polyFlags, 0);
}

TEST(CadCommands, BoundaryCopiesTheSmallestOutlineAroundAPoint)
{
    Host h;
    h.doc().Layers().Add(QStringLiteral("BOUND"));
    // This outer 40-by-40 square also surrounds (5,5); the result must be the inner square, the
    // smallest outline round the point.
    lw(h.ms(), {-10, -10, 30, -10, 30, 30, -10, 30}, true);
    Entity* square = old(h.ms(), {0, 0, 10, 0, 10, 10, 0, 10}, true);
    square->setColor(1);
    h.ms().AddCircle({50, 50, 0}, 2);
    h.doc().setActiveLayer(QStringLiteral("BOUND"));
    // -Boundary takes the inside point, then Enter; it adds one closed lightweight polyline on the
    // active layer BOUND with ByLayer colour, not the source's colour 1.
    h.send({QStringLiteral("_-Boundary"), QStringLiteral("5,5"), QString()});
    ASSERT_EQ(h.ms().Count(), 4);
    Entity* b = LastModelSpaceEntity(h.doc());
    EXPECT_EQ(b->ObjectName(), QStringLiteral("AcDbPolyline"));
    EXPECT_TRUE(b->Closed());
    EXPECT_EQ(b->Layer(), QStringLiteral("BOUND"));
    EXPECT_EQ(b->Color(), ColorByLayer) << "the current properties, not the source's";
    expectNear(planVertices(*b), {0, 0, 10, 0, 10, 10, 0, 10}, "the square");
    EXPECT_DOUBLE_EQ(b->Area(), 100);

    h.send({QStringLiteral("_-Boundary"), QStringLiteral("50.5,50"), QString()});
    // (50.5,50) lies inside the radius-2 circle; the outline made round it has area 4π.
    EXPECT_NEAR(LastModelSpaceEntity(h.doc())->Area(), M_PI * 4, 1e-9) << "a circle becomes two arcs";

    h.send({QStringLiteral("_-Boundary"), QStringLiteral("100,100"), QString()});
    // The circle's outline raised the count to 5; (100,100) adds nothing.
    EXPECT_EQ(h.ms().Count(), 5) << "nothing surrounds that point";
}

TEST(CadCommands, LayerSetAndChangeColourByLayer)
{
    Host h;
    h.doc().Layers().Add(QStringLiteral("A"));
    h.doc().Layers().Add(QStringLiteral("LOCKED")).Lock = true;
    h.doc().setActiveLayer(QStringLiteral("A"));
    Entity* red = h.ms().AddLine({0, 0, 0}, {1, 0, 0});
    red->setColor(1);
    Entity* blue = h.ms().AddCircle({0, 0, 0}, 1);
    blue->setColor(5);
    Entity* locked = h.ms().AddPoint({0, 0, 0});
    locked->setColor(2);
    locked->setLayer(QStringLiteral("LOCKED"));
    // -layer s 0 makes layer 0 current; change all, Enter, p, color bylayer then sets every
    // selected colour to ByLayer.
    h.send({QStringLiteral("-layer"), QStringLiteral("s"), QStringLiteral("0"), QString()});
    h.send({QStringLiteral("change"), QStringLiteral("all"), QString(), QStringLiteral("p"),
            QStringLiteral("color"), QStringLiteral("bylayer"), QString()});
    EXPECT_EQ(h.doc().ActiveLayer(), QStringLiteral("0"));
    EXPECT_EQ(red->Color(), ColorByLayer);
    EXPECT_EQ(blue->Color(), ColorByLayer);
    EXPECT_EQ(locked->Color(), 2) << "a locked layer keeps its entities as they are";
    EXPECT_FALSE(h.app.transcript().contains(QStringLiteral("未知命令")));
    // abbreviated keywords in any case
    h.send({QStringLiteral("CHANGE"), axEnt2lspEnt(*red), QString(), QStringLiteral("P"), QStringLiteral("LA"),
            QStringLiteral("a"), QStringLiteral("C"), QStringLiteral("4"), QString()});
    // The keywords P, LA and C are abbreviated and upper case, and the lowercase a still names
    // layer A.
    EXPECT_EQ(red->Layer(), QStringLiteral("A"));
    EXPECT_EQ(red->Color(), 4);
}

TEST(CadCommands, ImageClipFrameAndTransparency)
{
    Host h;
    Entity* image = h.ms().AddRaster(QStringLiteral("d:\\img\\a.tif"), {0, 0, 0}, 1, 0);
    // The image is given a pixel size of 100 by 50 before clipping.
    image->data().rareMut().imageMut().pixelsW = 100;
    image->data().rareMut().imageMut().pixelsH = 50;
    Entity* boundary = lw(h.ms(), {0, 0, 10, 0, 10, 5, 0, 5});
    // NEW then P asks for a polygon; the open 10-by-5 polyline's four corners follow, then (0,0)
    // again and Enter.
    QStringList items{QStringLiteral("_imageclip"), axEnt2lspEnt(*image), QStringLiteral("NEW"), QStringLiteral("P")};
    for (int i = 0; i < 4; ++i)
        items << pt(boundary->Coordinates()[2 * i], boundary->Coordinates()[2 * i + 1]);
    items << pt(0, 0) << QString();
    h.send(items);
    EXPECT_TRUE(image->ClippingEnabled());
    EXPECT_EQ(image->ClipBoundary().size(), 4u) << "the repeated first corner is no new corner";
    // clipType 2 is the polygonal clip of a DXF image.
    EXPECT_EQ(image->data().rare().image().clipType, 2);
    h.send({QStringLiteral("_imageclip"), axEnt2lspEnt(*image), QStringLiteral("off")});
    EXPECT_FALSE(image->ClippingEnabled());

    const int before = h.ms().Count();
    // the menus send the names alone: the person at the screen answers the rest
    h.home.answer(QStringLiteral("enter"));
    h.doc().SendCommand(QStringLiteral("_imageframe\r"));
    ScriptedAnswer pick;
    pick.kind = AnswerKind::Select;
    pick.list = QStringList{image->Handle()};
    h.home.answers.push(pick);
    h.home.answer(QStringLiteral("keyword"), QStringLiteral("ON"));
    h.doc().SendCommand(QStringLiteral(" _transparency\r"));
    EXPECT_TRUE(h.home.answers.empty());
    // Bit 8 of imageDisplay is transparency on; no entity is added and the journal records just
    // the two command texts as sent.
    EXPECT_EQ(image->data().rare().image().imageDisplay & 8, 8);
    EXPECT_EQ(h.ms().Count(), before);
    EXPECT_TRUE(h.app.journal().endsWith(QStringLiteral("_imageframe\r _transparency\r")));
    EXPECT_FALSE(h.app.transcript().contains(QStringLiteral("未知命令")));
}

namespace {

// An answer of the kind named by kind, with optional text.
ScriptedAnswer said(const char* kind, const QString& text = QString())
{
    ScriptedAnswer a;
    a.kind = answerKindNamed(QLatin1String(kind)).value();
    a.text = text;
    return a;
}

// A point answer at (x, y).
ScriptedAnswer at(double x, double y)
{
    ScriptedAnswer a = said("point");
    a.x = x;
    a.y = y;
    return a;
}

// The test's line ("ENT" stands for its handle), picked or selected.
ScriptedAnswer pickedLine(double x, double y)
{
    ScriptedAnswer a = at(x, y);
    a.kind = AnswerKind::Entity;
    a.handle = QStringLiteral("ENT");
    return a;
}

// A selection answer listing the test's line by its placeholder.
ScriptedAnswer selectedLine()
{
    ScriptedAnswer a = said("select");
    a.list = QStringList{QStringLiteral("ENT")};
    return a;
}

} // namespace

TEST(CadCommands, AnswersBeyondTheTextComeFromThePersonAtTheScreen)
{
    // Offsetting the line (0,0)-(10,0) by 2 toward (5,3) puts the copy's start at (0,2). Esc
    // leaves one entity and *取消* in the transcript; change with p, c, 1 gives colour 1, while
    // Enter right after the selection changes nothing.
    const struct {
        const char* what;
        QStringList text;
        std::vector<ScriptedAnswer> answers;
        int entities; // in model space after it
        int colour;   // of the line
        bool cancelled;
    } cases[] = {
        {"an offset completed on screen", {QStringLiteral("_offset"), QStringLiteral("2")},
         {pickedLine(5, 0), at(5, 3), said("enter")}, 2, ColorByLayer, false},
        {"the distance typed there too", {QStringLiteral("_offset")},
         {said("keyword", QStringLiteral("2")), pickedLine(5, 0), at(5, 3), said("enter")}, 2, ColorByLayer, false},
        {"Esc cancels it", {QStringLiteral("_offset"), QStringLiteral("2")}, {said("esc")}, 1, ColorByLayer, true},
        {"a selection made on screen", {QStringLiteral("change")},
         {selectedLine(), said("keyword", QStringLiteral("p")), said("keyword", QStringLiteral("c")),
          said("keyword", QStringLiteral("1")), said("enter")},
         1, 1, false},
        {"Enter after the selection ends it", {QStringLiteral("change")}, {selectedLine(), said("enter")}, 1,
         ColorByLayer, false},
    };
    for (const auto& c : cases) {
        Host h;
        Entity* line = h.ms().AddLine({0, 0, 0}, {10, 0, 0});
        // Each answer is copied, so the placeholder ENT can become this host's line handle without
        // touching the const table.
        for (ScriptedAnswer a : c.answers) {
            if (a.handle == QLatin1String("ENT"))
                a.handle = line->Handle();
            if (a.list == QStringList{QStringLiteral("ENT")})
                a.list = QStringList{line->Handle()};
            h.home.answers.push(a);
        }
        CommandLineScript(h.doc(), c.text);
        // Every queued answer must be used, none left for a later prompt.
        EXPECT_TRUE(h.home.answers.empty()) << c.what;
        EXPECT_EQ(h.ms().Count(), c.entities) << c.what;
        EXPECT_EQ(line->Color(), c.colour) << c.what;
        EXPECT_EQ(h.app.transcript().contains(QStringLiteral("*取消*")), c.cancelled) << c.what;
        if (c.entities == 2) {
            EXPECT_EQ(LastModelSpaceEntity(h.doc())->StartPoint(), (Point{0, 2, 0})) << c.what;
        }
    }
}

TEST(CadCommands, LandClassTableOfThePreviousSelection)
{
    Host h;
    // A closed parcel with extended data under SOUTH: 310000, then its class code.
    auto parcel = [&](std::vector<double> xy, const QString& code) {
        Entity* e = lw(h.ms(), xy, true);
        e->SetXData({xstr(1001, QStringLiteral("SOUTH")), xstr(1000, QStringLiteral("310000")), xstr(1000, code)});
        return e;
    };
    // Areas: a 100 and b 20·5 = 100, both code 011, so 200.00; c 5·4 = 20 for code 203; the 999
    // parcel stays out of the selection.
    Entity* a = parcel({0, 0, 10, 0, 10, 10, 0, 10}, QStringLiteral("011"));
    Entity* b = parcel({20, 0, 40, 0, 40, 5, 20, 5}, QStringLiteral("011"));
    Entity* c = parcel({50, 0, 55, 0, 55, 4, 50, 4}, QStringLiteral("203"));
    parcel({60, 0, 70, 0, 70, 10, 60, 10}, QStringLiteral("999")); // not selected
    // The selection is made on screen into the scratch set, filtered to LWPOLYLINE by group 0, so
    // the command's p answer can take it as the previous selection.
    SelectionSet& set = ScratchSelectionSet(h.doc(), QStringLiteral("text"));
    ScriptedAnswer pick;
    pick.kind = AnswerKind::Select;
    pick.list = QStringList{a->Handle(), b->Handle(), c->Handle()};
    h.home.answers.push(pick);
    selectOnScreen(set, BuildFilter({0, "LWPOLYLINE"}));
    // Answers in one text: the point (100,200,0), 1, p for the previous selection, then two
    // Enters.
    h.doc().SendCommand(QStringLiteral("_statdlj\r100,200,0\r1\rp\r\r"));
    EXPECT_FALSE(h.app.transcript().contains(QStringLiteral("未知命令")));

    // read it back as the Excel window does: per picked vertical line, the
    // texts inside the code cell and the area cell
    const double h6 = landClassRowHeight(h.doc());
    std::map<QString, QString> table;
    for (Entity* e : h.ms().entities()) {
        if (e->ObjectName() != QLatin1String("AcDbLine"))
            continue;
        Point lo, hi;
        e->GetBoundingBox(lo, hi);
        if (hi.x != lo.x || std::abs(e->Length() - h6) > 1e-9 || lo.x != 100)
            continue; // the left border of a code cell only
        // The code cell is 3.333333 row heights wide and the area cell beside it 5.833333; each
        // window must hold exactly one text.
        const double hh = e->Length(), w1 = hh * 3.333333, w2 = hh * 5.833333;
        const double x = lo.x, y = lo.y, x2 = x + w1;
        SelectionSet& s1 = ScratchSelectionSet(h.doc(), QStringLiteral("text1"));
        SelectionSet& s2 = ScratchSelectionSet(h.doc(), QStringLiteral("text2"));
        s1.SelectByPolygon(SelectWindowPolygon, {x, y, 0, x + w1, y, 0, x + w1, y + hh, 0, x, y + hh, 0});
        s2.SelectByPolygon(SelectWindowPolygon, {x2, y, 0, x2 + w2, y, 0, x2 + w2, y + hh, 0, x2, y + hh, 0});
        ASSERT_EQ(s1.Count(), 1);
        ASSERT_EQ(s2.Count(), 1);
        table[s1.Item(0)->TextString()] = s2.Item(0)->TextString();
    }
    EXPECT_EQ(table, (std::map<QString, QString>{{QStringLiteral("011"), QStringLiteral("200.00")},
                                                 {QStringLiteral("203"), QStringLiteral("20.00")}}));
}

TEST(CadCommands, AddOnCommandsAndScriptsTakeTheirAnswers)
{
    Host h;
    h.ms().AddLine({0, 0, 0}, {1, 0, 0});
    const int before = h.ms().Count();
    // Each text ends with a space, which acts as Enter; these commands add nothing, since the
    // count later rises by the script's 8 alone.
    for (const char* text : {"GBBLC1 ", "BMSB ", "linewidth jmd 1 0 "})
        h.doc().SendCommand(QString::fromLatin1(text));
    QDir().mkpath(h.home.path(QStringLiteral("prog")));
    const QString script = h.home.path(QStringLiteral("prog/zd.scr"));
    // The script is written in GBK with CRLF lines: two control points, each given as DD, 131300,
    // a position, a number and a name.
    test::writeGbk(script, QStringLiteral("DD\r\n131300\r\n534500.5,2551200.25\r\n12.3\r\nGP01\r\n"
                                          "DD\r\n131300\r\n534510,2551210\r\n13\r\nGP02\r\n"));
    runScript(h.doc(), script);
    EXPECT_EQ(h.ms().Count(), before + 8) << "each control point: its symbol, two texts and a note line";
    // The name text GP01 is the second entity added for the first point.
    EXPECT_EQ(h.ms().Item(before + 1)->TextString(), QStringLiteral("GP01"));
    EXPECT_FALSE(h.app.transcript().contains(QStringLiteral("未知命令"))) << h.app.transcript().toStdString();
    EXPECT_TRUE(h.app.journal().contains(QStringLiteral("GP02\r")));
    // A missing script file is refused with RunError.
    EXPECT_THROW(runScript(h.doc(), h.home.path(QStringLiteral("prog/none.scr"))), RunError);
    // the same script run from the command line
    test::writeGbk(script, QStringLiteral("-layer\r\nm\r\nGP\r\n\r\n"));
    // Run through _script instead, the script's -layer m GP makes GP the current layer.
    h.doc().SendCommand(QStringLiteral("_script\r") + script + QStringLiteral("\r"));
    EXPECT_EQ(h.doc().ActiveLayer(), QStringLiteral("GP"));
    // an unknown word is still reported, as the command line does
    h.doc().SendCommand(QStringLiteral("NOSUCH\r"));
    EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("NOSUCH")));
}

// A command run with answers given as values does what the same answers
// typed do, and the command line and the journal read alike.
TEST(CadCommands, AnswersGivenAsValuesActAsTheSameAnswersTyped)
{
    using namespace given;
    const auto drawing = [](Block& ms) {
        lw(ms, {100, 205, 105, 200, 100, 195, 95, 200}, true);
        ms.AddLine({0, 10, 0}, {10, 10, 0});
    };
    const struct {
        // Answers are built from a given block, so the same list can be made against each host's
        // own entities.
        const char* what;
        const char* command;
        std::function<std::vector<Given>(Block&)> answers;
    } cases[] = {
        {"PEDIT fit", "_PEDIT", [](Block& ms) { return std::vector<Given>{entity(*ms.Item(0)), keyword("f"), enter()}; }},
        {"BREAK at a pick", "_break",
         [](Block& ms) { return std::vector<Given>{entity(*ms.Item(1), {4, 10, 0}), point(Point{4, 10, 0})}; }},
        {"OFFSET through a point", "_offset",
         [](Block& ms) { return std::vector<Given>{typed("t"), entity(*ms.Item(1)), point(5, 12.5), enter()}; }},
        {"TRIM by a fence", "_trim",
         [](Block& ms) {
             return std::vector<Given>{entity(*ms.Item(0)), enter(), keyword("f"), point(5, 0), point(5, 20), enter(),
                                       enter()};
         }},
    };
    for (const auto& c : cases) {
        Host typedHost, givenHost;
        drawing(typedHost.ms());
        drawing(givenHost.ms());
        QStringList typedItems{QString::fromUtf8(c.command)};
        // The typed run sends each answer's text as a command-line item; the other passes the
        // values themselves to run.
        for (const Given& g : c.answers(typedHost.ms()))
            typedItems << g.text;
        typedHost.send(typedItems);
        run(givenHost.doc(), QString::fromUtf8(c.command), c.answers(givenHost.ms()));
        // Journal, transcript, entity count and every entity's vertices must agree.
        EXPECT_EQ(givenHost.app.journal(), typedHost.app.journal()) << c.what;
        EXPECT_EQ(givenHost.app.transcript(), typedHost.app.transcript()) << c.what;
        ASSERT_EQ(givenHost.ms().Count(), typedHost.ms().Count()) << c.what;
        for (int i = 0; i < givenHost.ms().Count(); ++i)
            expectNear(planVertices(*givenHost.ms().Item(i)), planVertices(*typedHost.ms().Item(i)),
                       std::string(c.what) + " entity " + std::to_string(i));
    }
}
