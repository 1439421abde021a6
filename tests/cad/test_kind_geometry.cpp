// The curves and pattern lines kinds kept as read are drawn with, checked
// against what is known of them without the code: a rational quadratic's
// quarter circle, an interpolating spline's fit points, a pattern's angle,
// spacing and holes.
#include "cad/model/geom_hatch.h"
#include "cad/model/geom_spline.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

using namespace kelvor::cad;
using namespace kelvor::cad::geom;

namespace {

double distanceToPath(const Pt2& p, const std::vector<Pt2>& path)
{
    double best = HUGE_VAL;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Pt2 &a = path[i], &b = path[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(a.x + dx * t - p.x, a.y + dy * t - p.y));
    }
    return best;
}

Shape square(double x0, double y0, double x1, double y1)
{
    return {Chain{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true}};
}

} // namespace

TEST(KindGeometry, RationalQuadraticIsAQuarterCircle)
{
    const double w = std::sqrt(0.5);
    const std::vector<Pt2> pts = nurbsPoints(2, {0, 0, 0, 1, 1, 1}, {{1, 0}, {1, 1}, {0, 1}}, {1, w, 1}, 32);
    ASSERT_EQ(pts.size(), 33u);
    for (const Pt2& p : pts)
        EXPECT_NEAR(std::hypot(p.x, p.y), 1, 1e-12) << p.x << ", " << p.y;
    EXPECT_NEAR(pts.front().x, 1, 1e-15);
    EXPECT_NEAR(pts.back().y, 1, 1e-15);
}

TEST(KindGeometry, NurbsRefusesWhatDoesNotFit)
{
    const std::vector<Pt2> c{{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    const struct {
        const char* what;
        int degree;
        std::vector<double> knots, weights;
    } cases[] = {
        {"a knot too few", 3, {0, 0, 0, 0, 1, 1, 1}, {}},
        {"knots running back", 3, {0, 0, 0, 0, 1, 1, 0.5, 1}, {}},
        {"a weight of zero", 3, {0, 0, 0, 0, 1, 1, 1, 1}, {1, 0, 1, 1}},
        {"weights short of the points", 3, {0, 0, 0, 0, 1, 1, 1, 1}, {1, 1}},
        {"a degree as high as the points", 4, {0, 0, 0, 0, 0, 1, 1, 1, 1}, {}},
    };
    for (const auto& k : cases)
        EXPECT_TRUE(nurbsPoints(k.degree, k.knots, c, k.weights, 8).empty()) << k.what;
    EXPECT_FALSE(nurbsPoints(3, {0, 0, 0, 0, 1, 1, 1, 1}, c, {}, 8).empty());
}

TEST(KindGeometry, SplineThroughPassesEveryFitPoint)
{
    const struct {
        const char* what;
        std::vector<Pt2> fit;
        Pt2 start, end;
    } cases[] = {
        {"a wave, tangents estimated", {{10, 50}, {30, 85}, {50, 50}, {70, 15}, {90, 50}}, {0, 0}, {0, 0}},
        {"three points", {{0, 0}, {5, 5}, {10, 0}}, {0, 0}, {0, 0}},
        {"uneven spacing, tangents given", {{0, 0}, {1, 0.2}, {10, 3}, {11, 0}, {30, -5}}, {1, 0}, {0, -1}},
    };
    for (const auto& k : cases) {
        const std::vector<Pt2> pts = splineThrough(k.fit, k.start, k.end, 16);
        ASSERT_GT(pts.size(), k.fit.size()) << k.what;
        for (const Pt2& f : k.fit)
            EXPECT_LT(distanceToPath(f, pts), 1e-9) << k.what << ": (" << f.x << ", " << f.y << ")";
        EXPECT_NEAR(pts.front().x, k.fit.front().x, 1e-12) << k.what;
        EXPECT_NEAR(pts.back().y, k.fit.back().y, 1e-12) << k.what;
    }
    // a given start tangent is the curve's direction there
    const std::vector<Pt2> pts = splineThrough({{0, 0}, {10, 10}, {20, 0}}, {0, 1}, {0, -1}, 64);
    EXPECT_NEAR(std::atan2(pts[1].y - pts[0].y, pts[1].x - pts[0].x), M_PI / 2, 0.05);
}

TEST(KindGeometry, PatternLinesStayInsideAtTheirAngleAndSpacing)
{
    // ANSI31 at scale 2 over a 60 square with a 20 square hole
    Shape loops = square(0, 0, 60, 60);
    loops.push_back(square(20, 20, 40, 40).front());
    const std::vector<PatternLine> ansi31 = commonPattern(QStringLiteral("ansi31"), 2, 0, true);
    ASSERT_EQ(ansi31.size(), 1u);
    std::vector<Pt2> ends, dots;
    ASSERT_TRUE(patternStrokes(loops, ansi31, 100000, ends, dots));
    ASSERT_FALSE(ends.empty());
    EXPECT_TRUE(dots.empty());
    const double spacing = 3.175 * 2;
    for (size_t i = 0; i + 1 < ends.size(); i += 2) {
        const Pt2 &a = ends[i], &b = ends[i + 1];
        EXPECT_NEAR(std::abs(b.y - a.y), std::abs(b.x - a.x), 1e-9) << "at 45 degrees";
        // on a line x - y = k * spacing * √2 through the pattern's origin
        const double k = (a.x - a.y) / (spacing * std::sqrt(2.0));
        EXPECT_NEAR(k, std::round(k), 1e-9);
        const Pt2 mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        EXPECT_TRUE(mid.x > 0 && mid.x < 60 && mid.y > 0 && mid.y < 60) << "inside the outline";
        EXPECT_FALSE(mid.x > 20 && mid.x < 40 && mid.y > 20 && mid.y < 40) << "not in the hole";
    }
}

TEST(KindGeometry, CommonPatternsByNameUnitsAndTurn)
{
    EXPECT_TRUE(commonPattern(QStringLiteral("KVUNKNOWN"), 1, 0, true).empty());
    const std::vector<PatternLine> mm = commonPattern(QStringLiteral("NET"), 1, 0, true);
    const std::vector<PatternLine> inch = commonPattern(QStringLiteral("NET"), 1, 30, false);
    ASSERT_EQ(mm.size(), 2u);
    ASSERT_EQ(inch.size(), 2u);
    for (size_t i = 0; i < mm.size(); ++i) {
        EXPECT_NEAR(inch[i].angle, mm[i].angle + 30, 1e-12);
        EXPECT_NEAR(std::hypot(inch[i].offset.x, inch[i].offset.y) * 25.4, std::hypot(mm[i].offset.x, mm[i].offset.y),
                    1e-9);
    }
    // the dots of DOTS are dots
    std::vector<Pt2> ends, dots;
    ASSERT_TRUE(patternStrokes(square(0, 0, 10, 10), commonPattern(QStringLiteral("DOTS"), 1, 0, true), 100000, ends, dots));
    EXPECT_TRUE(ends.empty());
    EXPECT_GT(dots.size(), 20u);
    // too fine to draw: refused, nothing made
    ends.clear();
    dots.clear();
    EXPECT_FALSE(patternStrokes(square(0, 0, 1000, 1000), commonPattern(QStringLiteral("ANSI31"), 0.01, 0, true), 1000,
                                ends, dots));
    EXPECT_TRUE(ends.empty() && dots.empty());
}

namespace {

// A cubic of n control points zigzagging up and down as the contour lines
// of a survey sheet do, clamped and uniform.
Nurbs zigzag(int n)
{
    Nurbs c;
    c.knots.assign(3, 0.0);
    for (int k = 0; k <= n - 3; ++k)
        c.knots.push_back(k);
    c.knots.insert(c.knots.end(), 3, double(n - 3));
    for (int k = 0; k < n; ++k)
        c.controls.push_back({double(k), (k * 7919 % 13) / 4.0});
    return c;
}

} // namespace

// A curve flattened to a tolerance keeps within it of the curve, and the
// curve within it of the points, from its first point to its last, whatever
// its weights, knots and degree; a straight run is its two ends whatever its
// knots, and outside the sharp box a curve keeps few points. Its box is its
// own extremes', inside its control points'.
TEST(KindGeometry, FlattenedCurveKeepsWithinItsTolerance)
{
    const double w = std::sqrt(0.5);
    Nurbs unclamped = zigzag(12);
    unclamped.knots.clear();
    for (int k = 0; k < 16; ++k)
        unclamped.knots.push_back(k);
    const struct {
        const char* what;
        Nurbs curve;
        double tol;
    } cases[] = {
        {"a rational quarter circle", {2, {0, 0, 0, 1, 1, 1}, {{1, 0}, {1, 1}, {0, 1}}, {1, w, 1}}, 1e-4},
        {"a zigzag, finely", zigzag(40), 0.005},
        {"a zigzag, coarsely", zigzag(40), 0.4},
        {"a zigzag far from the origin", [] {
             Nurbs c = zigzag(30);
             for (Pt2& p : c.controls)
                 p = {p.x + 534000, p.y + 2551000};
             return c;
         }(), 0.01},
        {"a corner at a double knot", {2, {0, 0, 0, 1, 1, 2, 2, 2}, {{0, 0}, {1, 2}, {2, 0}, {3, 2}, {4, 0}}, {}}, 0.01},
        {"unclamped uniform knots", unclamped, 0.02},
        {"weights pulling unevenly", {3, {0, 0, 0, 0, 1, 2, 2, 2, 2}, {{0, 0}, {1, 3}, {2, -3}, {3, 3}, {4, 0}}, {1, 5, 0.2, 3, 1}}, 0.01},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(k.curve.valid());
        std::vector<Pt2> flat;
        Box box;
        flatten(k.curve, k.tol, Box{}, flat, &box);
        const std::vector<Pt2> dense = nurbsPoints(k.curve, 512);
        ASSERT_GE(flat.size(), 2u);
        EXPECT_LT(flat.size(), dense.size() / 4) << "far fewer points than a dense sampling";
        EXPECT_NEAR(flat.front().x, dense.front().x, 1e-9);
        EXPECT_NEAR(flat.front().y, dense.front().y, 1e-9);
        EXPECT_NEAR(flat.back().x, dense.back().x, 1e-9);
        EXPECT_NEAR(flat.back().y, dense.back().y, 1e-9);
        double far = 0, back = 0;
        for (const Pt2& p : dense)
            far = std::max(far, distanceToPath(p, flat));
        for (const Pt2& p : flat)
            back = std::max(back, distanceToPath(p, dense));
        EXPECT_LE(far, k.tol * 1.001) << "the curve strays from its points";
        EXPECT_LE(back, k.tol * 1.001) << "a point strays from the curve";
        Box sampled, hull;
        for (const Pt2& p : dense)
            sampled.add(p.x, p.y);
        for (const Pt2& p : k.curve.controls)
            hull.add(p.x, p.y);
        const double slack = 1e-6 * (1 + std::abs(sampled.maxX) + std::abs(sampled.maxY));
        EXPECT_NEAR(box.minX, sampled.minX, slack);
        EXPECT_NEAR(box.minY, sampled.minY, slack);
        EXPECT_NEAR(box.maxX, sampled.maxX, slack);
        EXPECT_NEAR(box.maxY, sampled.maxY, slack);
        EXPECT_TRUE(box.inside(hull));
        const Box alone = curveBox(k.curve);
        EXPECT_TRUE(alone.minX == box.minX && alone.maxX == box.maxX && alone.minY == box.minY && alone.maxY == box.maxY);
    }

    // a straight run of a thousand knot spans
    Nurbs line = zigzag(1000);
    for (Pt2& p : line.controls)
        p.y = 2 * p.x + 1;
    std::vector<Pt2> flat;
    flatten(line, 1e-6, Box{}, flat);
    EXPECT_EQ(flat.size(), 2u);

    // seen in part: fine there, the rest a few chords
    const Nurbs c = zigzag(1000);
    const Box sharp{100, -10, 110, 10};
    std::vector<Pt2> part;
    flatten(c, 0.01, sharp, part);
    EXPECT_LE(std::count_if(part.begin(), part.end(), [](const Pt2& p) { return p.x < 99 || p.x > 111; }), 4)
        << "outside the sharp box the curve is a few chords";
    const std::vector<Pt2> dense = nurbsPoints(c, 256);
    for (const Pt2& p : dense)
        if (p.x > 100 && p.x < 110) {
            EXPECT_LE(distanceToPath(p, part), 0.01 * 1.001) << p.x << ", " << p.y;
        }
}
