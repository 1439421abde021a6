// Boundaries traced from any lines, arcs, circles and polylines, and
// spline-fit polylines made, undone and measured by their fit.
#include "cad/cad.h"
#include "cad/model/geom_boundary.h"
#include "cad/model/geom_curve.h"
#include "cad_host.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>

using namespace kelvor;
using namespace kelvor::cad;
using test::lw;

namespace {

struct Host : test::CadHost {
    void send(const QStringList& items) { CommandLineScript(doc(), items); }
};

} // namespace

// Each case draws into a fresh model space, picks one point with -BOUNDARY and then expects one of
// two results. Either a single new closed polyline appears with the listed area, vertex count and
// largest bulge, or, when area is 0, nothing is added and the transcript carries the no-boundary
// message.
TEST(CadBoundary, TracedFromAnyCurvesCutWhereTheyMeet)
{
    const struct {
        const char* what;
        std::function<void(Block&)> draw;
        QString point;
        double area;     // 0: nothing added
        size_t vertices; // of the new outline
        double bulge;    // largest |bulge| of the outline
    } cases[] = {
        {"four separate lines",
         [](Block& ms) {
             ms.AddLine({0, 0, 0}, {10, 0, 0});
             ms.AddLine({10, 0, 0}, {10, 10, 0});
             ms.AddLine({10, 10, 0}, {0, 10, 0});
             ms.AddLine({0, 10, 0}, {0, 0, 0});
         },
         QStringLiteral("5,5"), 100, 4, 0},
        {"four open polylines crossing at the corners",
         [](Block& ms) {
             // Each polyline overshoots by 5 at both ends, so the four cross at (0,0), (10,0),
             // (10,10) and (0,10). The outline must be cut at those crossings, giving the 10 by 10
             // square of area 100 around the pick (3,7).
             lw(ms, {-5, 0, 15, 0});
             lw(ms, {10, -5, 10, 15});
             lw(ms, {15, 10, -5, 10});
             lw(ms, {0, 15, 0, -5});
         },
         QStringLiteral("3,7"), 100, 4, 0},
        {"a line and a half circle polyline",
         [](Block& ms) {
             ms.AddLine({-5, 0, 0}, {5, 0, 0});
             // A bulge of 1 from (5,0) to (-5,0) is a half circle of radius 5 through (0,5). With
             // the line it closes a half disc of area 25π/2 around (0,2), traced as 2 vertices
             // with one arc of |bulge| 1.
             lw(ms, {5, 0, -5, 0}, false, {1});
         },
         QStringLiteral("0,2"), M_PI * 25 / 2, 2, 1},
        {"a circle cut by a line through its centre",
         [](Block& ms) {
             // The line runs past the circle to ±8 and must be cut where it meets the circle at
             // (±5,0). The pick (1,-1) lies in the lower half disc.
             ms.AddCircle({0, 0, 0}, 5);
             ms.AddLine({-8, 0, 0}, {8, 0, 0});
         },
         QStringLiteral("1,-1"), M_PI * 25 / 2, 2, 1},
        {"an arc closed by a line",
         [](Block& ms) {
             // The arc from 0 to π is the upper half circle, and the line closes it along its
             // chord.
             ms.AddArc({0, 0, 0}, 5, 0, M_PI);
             ms.AddLine({-5, 0, 0}, {5, 0, 0});
         },
         QStringLiteral("0,1"), M_PI * 25 / 2, 2, 1},
        {"the smaller of two cells",
         [](Block& ms) {
             // The line x=5 crosses the 20 by 10 rectangle and splits it into cells of 50 and 150.
             // The pick (2,5) lies in the left cell, so only that smaller area may come back.
             lw(ms, {0, 0, 20, 0, 20, 10, 0, 10}, true);
             ms.AddLine({5, -2, 0}, {5, 12, 0});
         },
         QStringLiteral("2,5"), 50, 4, 0},
        // Each fence is a group of its own holding no face, and the one at
        // the top right is the first the ray from the pick meets: the search
        // goes on past it to the building.
        {"a building ringed by four fence lines",
         [](Block& ms) {
             lw(ms, {0, 0, 10, 0, 10, 10, 0, 10}, true);
             // This fence lies on x+y=22, while the square's corner (10,10) has x+y=20, so it
             // touches nothing else; the other three sit the same way at their corners.
             ms.AddLine({6, 16, 0}, {16, 6, 0});
             ms.AddLine({-6, 6, 0}, {4, 16, 0});
             ms.AddLine({-6, 4, 0}, {4, -6, 0});
             ms.AddLine({6, -6, 0}, {16, 4, 0});
         },
         QStringLiteral("8,8"), 100, 4, 0},
        {"outside every region",
         [](Block& ms) {
             // These are the same four crossing polylines as above, but (20,5) lies right of them
             // all, outside the only enclosed square.
             lw(ms, {-5, 0, 15, 0});
             lw(ms, {10, -5, 10, 15});
             lw(ms, {15, 10, -5, 10});
             lw(ms, {0, 15, 0, -5});
         },
         QStringLiteral("20,5"), 0, 0, 0},
        {"a point on a curve",
         [](Block& ms) { lw(ms, {0, 0, 10, 0, 10, 10, 0, 10}, true); }, QStringLiteral("10,5"), 0, 0, 0},
        {"an open area",
         [](Block& ms) {
             // The two lines make an L that encloses no area on either side.
             ms.AddLine({0, 0, 0}, {10, 0, 0});
             ms.AddLine({10, 0, 0}, {10, 10, 0});
         },
         QStringLiteral("5,5"), 0, 0, 0},
    };
    for (const auto& c : cases) {
        Host h;
        // The layer B is made current so that the check below can show the outline lands on the
        // current layer.
        h.doc().Layers().Add(QStringLiteral("B"));
        h.doc().setActiveLayer(QStringLiteral("B"));
        c.draw(h.ms());
        // The model-space count from before the command tells added entities apart from drawn
        // ones.
        const int before = h.ms().Count();
        h.send({QStringLiteral("_-Boundary"), c.point, QString()});
        // A failed pick must leave the drawing untouched and say so in the transcript.
        if (c.area == 0) {
            EXPECT_EQ(h.ms().Count(), before) << c.what;
            EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("未找到有效的图案填充边界"))) << c.what;
            continue;
        }
        ASSERT_EQ(h.ms().Count(), before + 1) << c.what;
        // The new outline is the last entity added to model space.
        Entity* b = LastModelSpaceEntity(h.doc());
        EXPECT_EQ(b->ObjectName(), QStringLiteral("AcDbPolyline")) << c.what;
        EXPECT_TRUE(b->Closed()) << c.what;
        EXPECT_EQ(b->Layer(), QStringLiteral("B")) << c.what;
        EXPECT_NEAR(b->Area(), c.area, 1e-9) << c.what;
        EXPECT_EQ(size_t(b->vertexCount()), c.vertices) << c.what;
        // This is the largest absolute bulge over all vertices: 0 for straight outlines, 1 when
        // one arc is a half circle.
        double bulge = 0;
        for (int i = 0; i < b->vertexCount(); ++i)
            bulge = std::max(bulge, std::abs(b->GetBulge(i)));
        EXPECT_NEAR(bulge, c.bulge, 1e-9) << c.what;
    }
}

// The big square is 1000 on a side, so its area is 1e6. The small squares all lie inside it, yet
// the expected area is the big square's alone.
TEST(CadBoundary, FarCurvesDoNotHideTheNearRegion)
{
    // a search near the point first must still see a region that only far
    // curves close
    Host h;
    lw(h.ms(), {0, 0, 1000, 0, 1000, 1000, 0, 1000}, true);
    // The i-th square spans x from 900+4i to 902+4i and y from 900 to 902; for i=19 that is 976 to
    // 978. All twenty sit near the far corner (1000,1000), away from the pick (1,1).
    for (int i = 0; i < 20; ++i) // small squares far off the point
        lw(h.ms(), {900.0 + i * 4, 900, 902.0 + i * 4, 900, 902.0 + i * 4, 902, 900.0 + i * 4, 902}, true);
    h.send({QStringLiteral("_-Boundary"), QStringLiteral("1,1"), QString()});
    EXPECT_NEAR(LastModelSpaceEntity(h.doc())->Area(), 1e6, 1e-6);
}

TEST(CadSpline, PeditSplineFitsAndDecurveRestoresTheFrame)
{
    // fitPoints counts the points over the frame's 3 spans with shared ends. The cubic default
    // gives 8 per span, 3·8+1 = 25, and SPLINESEGS 4 gives 3·4+1 = 13. A 0 leaves the variable
    // unset.
    const struct {
        const char* what;
        int splinetype, splinesegs;
        size_t fitPoints;
    } cases[] = {
        {"cubic, default segments", 0, 0, 3 * 8 + 1},
        {"quadratic, 4 per span", 5, 4, 3 * 4 + 1},
    };
    // These are flat x,y pairs for (0,0), (10,0), (10,10), (20,10). The legs sum to 30, the
    // decurved length. The straight chord between the ends is hypot(20,10) ≈ 22.36, a floor for
    // any curve between them.
    const std::vector<double> frame{0, 0, 10, 0, 10, 10, 20, 10};
    for (const auto& c : cases) {
        Host h;
        if (c.splinetype)
            h.doc().SetVariable(QStringLiteral("SPLINETYPE"), c.splinetype);
        if (c.splinesegs)
            h.doc().SetVariable(QStringLiteral("SPLINESEGS"), c.splinesegs);
        Entity* pl = lw(h.ms(), frame);
        // PEDIT Spline turns the polyline into an AcDb2dPolyline, so the result is looked up again
        // by the same handle.
        const QString handle = pl->Handle();
        h.send({QStringLiteral("_PEDIT"), axEnt2lspEnt(*pl), QStringLiteral("s"), QString()});
        Entity* s = h.doc().HandleToObject(handle);
        EXPECT_EQ(s->ObjectName(), QStringLiteral("AcDb2dPolyline")) << c.what;
        const Entity::Data& d = s->data();
        // Bit 4 of polyFlags marks the polyline as spline-fit; it is cleared again by Decurve
        // below.
        EXPECT_EQ(d.polyFlags & 4, 4) << c.what;
        ASSERT_EQ(d.rare().parts().fit.size(), c.fitPoints) << c.what;
        // 12 values are the frame's four vertices with three coordinates each. The fit points are
        // held beside them, not in their place.
        EXPECT_EQ(s->Coordinates().size(), 12u) << c.what << ": the frame stays the polyline's vertices";
        // the fit starts and ends at the frame's ends and stays inside its hull
        EXPECT_DOUBLE_EQ(d.rare().parts().fit.front().x, 0) << c.what;
        EXPECT_DOUBLE_EQ(d.rare().parts().fit.back().x, 20) << c.what;
        EXPECT_DOUBLE_EQ(d.rare().parts().fit.back().y, 10) << c.what;
        for (const Vertex& v : d.rare().parts().fit)
            EXPECT_TRUE(v.y >= -1e-12 && v.y <= 10 + 1e-12 && v.x >= 0 && v.x <= 20) << c.what;
        // measured, snapped and shown by the fit: shorter than the frame
        EXPECT_LT(s->Length(), 30) << c.what;
        EXPECT_GT(s->Length(), std::hypot(20, 10)) << c.what;
        // The curve built from the polyline follows the fit, so it has one segment between each
        // pair of neighbouring fit points: 24 for the cubic case, 12 for the quadratic.
        const std::optional<geom::Curve> curve = geom::curveOf(*s);
        ASSERT_TRUE(curve) << c.what;
        EXPECT_EQ(curve->segs.size(), c.fitPoints - 1) << c.what;
        EXPECT_EQ(s->shape().front().pts.size(), c.fitPoints) << c.what;

        // Decurve must drop the fit points and the flag and leave the frame, whose length is back
        // to exactly 30.
        h.send({QStringLiteral("_PEDIT"), axEnt2lspEnt(*s), QStringLiteral("d"), QString()});
        EXPECT_TRUE(s->data().rare().parts().fit.empty()) << c.what;
        EXPECT_EQ(s->data().polyFlags & 4, 0) << c.what;
        EXPECT_EQ(s->Coordinates().size(), 12u) << c.what;
        EXPECT_DOUBLE_EQ(s->Length(), 30) << c.what;
    }
}
