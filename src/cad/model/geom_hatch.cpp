// The common patterns are those of the CAD program's metric pattern file, in
// its own form: each family's angle (degrees), a point a line runs through,
// the step to the next line along and across it, and the dashes, all in
// millimetres (the inch patterns are these over 25.4).
#include "geom_hatch.h"

#include <algorithm>
#include <cmath>

namespace kelvor::cad::geom {

namespace {

// One row of the table: the angle in degrees, a point, the step along and across the line's own
// direction, and the dashes, all in millimetres.
struct Family {
    double angle, x, y, along, across;
    std::vector<double> dashes;
};
struct Pattern {
    const char* name;
    std::vector<Family> families;
};

// The table is a function-local static, built once on the first call and shared afterwards.
const std::vector<Pattern>& patterns()
{
    static const std::vector<Pattern> table = {
        {"ANSI31", {{45, 0, 0, 0, 3.175, {}}}},
        {"ANSI32", {{45, 0, 0, 0, 9.525, {}}, {45, 4.490128053, 0, 0, 9.525, {}}}},
        {"ANSI33", {{45, 0, 0, 0, 6.35, {}}, {45, 4.490128053, 0, 0, 6.35, {3.175, -1.5875}}}},
        {"ANSI34",
         {{45, 0, 0, 0, 19.05, {}},
          {45, 4.490128053, 0, 0, 19.05, {}},
          {45, 8.980256131, 0, 0, 19.05, {}},
          {45, 13.47038418, 0, 0, 19.05, {}}}},
        {"ANSI35", {{45, 0, 0, 0, 6.35, {}}, {45, 4.490128053, 0, 0, 6.35, {7.9375, -1.5875, 0, -1.5875}}}},
        {"ANSI36", {{45, 0, 0, 5.55625, 3.175, {7.9375, -1.5875, 0, -1.5875}}}},
        {"ANSI37", {{45, 0, 0, 0, 3.175, {}}, {135, 0, 0, 0, 3.175, {}}}},
        {"ANSI38", {{45, 0, 0, 0, 3.175, {}}, {135, 0, 0, 6.35, 3.175, {7.9375, -4.7625}}}},
        {"NET", {{0, 0, 0, 0, 3.175, {}}, {90, 0, 0, 0, 3.175, {}}}},
        {"NET3", {{0, 0, 0, 0, 3.175, {}}, {60, 0, 0, 0, 3.175, {}}, {120, 0, 0, 0, 3.175, {}}}},
        {"DOTS", {{0, 0, 0, 0.79375, 1.5875, {0, -1.5875}}}},
        {"LINE", {{0, 0, 0, 0, 3.175, {}}}},
        {"SQUARE", {{0, 0, 0, 0, 3.175, {3.175, -3.175}}, {90, 0, 0, 0, 3.175, {3.175, -3.175}}}},
        {"BRICK", {{0, 0, 0, 0, 6.35, {}}, {90, 0, 0, 0, 12.7, {6.35, -6.35}}, {90, 6.35, 0, 0, 12.7, {-6.35, 6.35}}}},
        {"CROSS", {{0, 0, 0, 6.35, 6.35, {3.175, -9.525}}, {90, 1.5875, -1.5875, 6.35, 6.35, {3.175, -9.525}}}},
        {"ANGLE", {{0, 0, 0, 0, 13.97, {10.16, -3.81}}, {90, 0, 0, 0, 13.97, {10.16, -3.81}}}},
        {"EARTH",
         {{0, 0, 0, 6.35, 6.35, {6.35, -6.35}},
          {0, 0, 2.38125, 6.35, 6.35, {6.35, -6.35}},
          {0, 0, 4.7625, 6.35, 6.35, {6.35, -6.35}},
          {90, 0.79375, 5.55625, 6.35, 6.35, {6.35, -6.35}},
          {90, 3.175, 5.55625, 6.35, 6.35, {6.35, -6.35}},
          {90, 5.55625, 5.55625, 6.35, 6.35, {6.35, -6.35}}}},
        {"HONEY",
         {{0, 0, 0, 4.7625, 2.74963064, {3.175, -6.35}},
          {120, 0, 0, 4.7625, 2.74963065, {3.175, -6.35}},
          {60, 0, 0, 4.7625, 2.74963064, {-6.35, 3.175}}}},
        {"AR-CONC",
         {{50, 0, 0, 104.896, -149.807, {19.05, -209.55}},
          {355, 0, 0, -51.76101082, 187.2581497, {15.24, -167.6405842}},
          {100.4514447, 15.182007, -1.3282535, 145.5569059, -176.270089, {16.1900088, -178.0902446}},
          {46.1842, 0, 50.8, 157.343, -224.71, {28.575, -314.325}},
          {96.63555761, 22.5899, 47.2965, 218.3357721, -264.4048044, {24.28502314, -267.1356082}},
          {351.1841512, 0, 50.8, 196.6791206, 280.8874036, {22.85996707, -251.4597319}},
          {21, 25.4, 38.1, 104.8956587, -149.8065259, {19.05, -209.55}},
          {326, 25.4, 38.1, -51.7604, 187.258, {15.24, -167.64}},
          {71.451445, 38.0345326, 29.5779001, 145.5567546, -176.2700748, {16.1900088, -178.0899376}},
          {37.5, 0, 0, 53.9242, 65.2018, {0, -165.608, 0, -170.18, 0, -168.275}},
          {7.5, 0, 0, 79.3242, 90.6018, {0, -97.028, 0, -161.798, 0, -64.135}},
          {-32.5, -56.642, 0, 117.434, 68.0212, {0, -63.5, 0, -198.12, 0, -262.89}},
          {-42.5, -82.042, 0, 92.0344, 118.821, {0, -82.55, 0, -131.572, 0, -186.69}}}},
        {"AR-SAND",
         {{37.5, 0, 0, 28.5242, 39.8018, {0, -38.608, 0, -43.18, 0, -41.275}},
          {7.5, 0, 0, 53.9242, 65.2018, {0, -20.828, 0, -34.798, 0, -13.335}},
          {-32.5, -31.242, 0, 66.6344, 42.6212, {0, -12.7, 0, -45.72, 0, -59.69}},
          {-42.5, -31.242, 0, 41.2344, 68.0212, {0, -6.35, 0, -29.972, 0, -34.29}}}},
        {"AR-B816", {{0, 0, 0, 0, 203.2, {}}, {90, 0, 0, 203.2, 203.2, {203.2, -203.2}}}},
        {"STEEL",
         {{45, 0, 0, 0, 7.62, {}},
          {45, 4.318, 0, 0, 7.62, {}},
          {45, 4.572, 0, 0, 7.62, {}},
          {45, 4.826, 0, 0, 7.62, {}},
          {45, 5.08, 0, 0, 7.62, {}},
          {45, 5.334, 0, 0, 7.62, {}},
          {45, 5.588, 0, 0, 7.62, {}},
          {45, 5.842, 0, 0, 7.62, {}}}},
    };
    return table;
}

constexpr double kDeg = M_PI / 180.0;

// Rotates (x, y) counter-clockwise by the given degrees, e.g. (1, 0) by 90 gives about (0, 1).
Pt2 turned(double x, double y, double degrees)
{
    const double c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
    return {x * c - y * s, x * s + y * c};
}

// One line's crossings with the loops' sides, as distances along it from o
// (u along it, n across), in order.
void crossings(const Shape& loops, const Pt2& o, const Pt2& u, const Pt2& n, std::vector<double>& out)
{
    // out is cleared first, so the caller can reuse one buffer for every line.
    out.clear();
    for (const Chain& c : loops) {
        const size_t m = c.pts.size();
        for (size_t i = 0; i < m; ++i) {
            const Pt2& a = c.pts[i];
            const Pt2& b = c.pts[(i + 1) % m];
            const double ha = (a.x - o.x) * n.x + (a.y - o.y) * n.y, hb = (b.x - o.x) * n.x + (b.y - o.y) * n.y;
            // An edge counts only when its ends lie on different sides, with a vertex exactly on
            // the line taken as below. A vertex shared by two edges is then counted once when the
            // line passes through it.
            if ((ha > 0) == (hb > 0))
                continue;
            const double ta = (a.x - o.x) * u.x + (a.y - o.y) * u.y, tb = (b.x - o.x) * u.x + (b.y - o.y) * u.y;
            out.push_back(ta + (tb - ta) * ha / (ha - hb));
        }
    }
    // Sorted, consecutive pairs of crossings enter and leave the area under the even-odd rule.
    std::sort(out.begin(), out.end());
}

} // namespace

std::vector<PatternLine> commonPattern(const QString& name, double scale, double angle, bool metric)
{
    // k converts millimetres to inches when the drawing is not metric, then applies the scale.
    const double k = (metric ? 1.0 : 1.0 / 25.4) * scale;
    for (const Pattern& p : patterns()) {
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) != 0)
            continue;
        std::vector<PatternLine> out;
        for (const Family& f : p.families) {
            PatternLine l;
            l.angle = f.angle + angle;
            // The base point turns by the hatch angle only, while the step is given in the line's
            // own frame and turns by the full line angle. For ANSI31 at angle 0, scale 1, metric,
            // that gives an offset of about (-2.245, 2.245).
            l.base = turned(f.x * k, f.y * k, angle);
            l.offset = turned(f.along * k, f.across * k, l.angle);
            for (double d : f.dashes)
                l.dashes.push_back(d * k);
            out.push_back(std::move(l));
        }
        return out;
    }
    // A name not found in the table gives no families.
    return {};
}

bool patternStrokes(const Shape& loops, const std::vector<PatternLine>& pattern, size_t budget,
                    std::vector<Pt2>& ends, std::vector<Pt2>& dots)
{
    Box box;
    for (const Chain& c : loops)
        for (const Pt2& p : c.pts)
            box.add(p.x, p.y);
    // Loops with no points have nothing to hatch, and that counts as success.
    if (!box.valid())
        return true;
    const Pt2 corners[4] = {{box.minX, box.minY}, {box.maxX, box.minY}, {box.maxX, box.maxY}, {box.minX, box.maxY}};
    // first count the lines, so that a pattern too fine is refused at once
    struct Run {
        const PatternLine* line;
        Pt2 u, n;
        double step;
        long long k0, k1;
    };
    std::vector<Run> runs;
    double lines = 0;
    for (const PatternLine& l : pattern) {
        const Pt2 u{std::cos(l.angle * kDeg), std::sin(l.angle * kDeg)}, n{-u.y, u.x};
        // The spacing between lines is the offset's part across them; a zero or non-finite spacing
        // would stack every line on one, so that family is skipped.
        const double step = l.offset.x * n.x + l.offset.y * n.y;
        if (!(std::abs(step) > 1e-12) || !std::isfinite(step))
            continue;
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (const Pt2& q : corners) {
            // h is the fractional line index passing through a corner; lo and hi bound the lines
            // that can meet the box.
            const double h = ((q.x - l.base.x) * n.x + (q.y - l.base.y) * n.y) / step;
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
        // The line count is checked before any stroke is made, so an over-fine pattern fails fast.
        lines += hi - lo + 1;
        if (lines > double(budget))
            return false;
        runs.push_back({&l, u, n, step, (long long)std::ceil(lo), (long long)std::floor(hi)});
    }
    std::vector<double> t;
    // Only what this call adds is rolled back when the budget runs out.
    const size_t before = ends.size(), dotsBefore = dots.size();
    for (const Run& r : runs) {
        const PatternLine& l = *r.line;
        double period = 0;
        for (double d : l.dashes)
            period += std::abs(d);
        for (long long k = r.k0; k <= r.k1; ++k) {
            // Line k starts at base + k·offset; the offset's part along the line shifts each
            // line's dashes.
            const Pt2 o{l.base.x + l.offset.x * double(k), l.base.y + l.offset.y * double(k)};
            crossings(loops, o, r.u, r.n, t);
            auto at = [&](double s) { return Pt2{o.x + r.u.x * s, o.y + r.u.y * s}; };
            // Each pair of crossings is one inside stretch; an odd last crossing is left without a
            // partner.
            for (size_t i = 0; i + 1 < t.size(); i += 2) {
                const double t0 = t[i], t1 = t[i + 1];
                // a period lost in the coordinates' precision: whole
                if (l.dashes.empty() || !(period > 1e-9 * (std::abs(t0) + std::abs(t1)))) {
                    ends.push_back(at(t0));
                    ends.push_back(at(t1));
                    continue;
                }
                // the dashes start at the line's own point
                for (double pos = std::floor(t0 / period) * period; pos < t1;) {
                    for (double d : l.dashes) {
                        const double len = std::abs(d);
                        // A zero entry makes a dot, kept only within the stretch. Positive dashes
                        // are clipped to the stretch, and negative gaps only advance pos.
                        if (d == 0 && pos >= t0 && pos <= t1)
                            dots.push_back(at(pos));
                        else if (d > 0 && pos + len > t0 && pos < t1) {
                            ends.push_back(at(std::max(pos, t0)));
                            ends.push_back(at(std::min(pos + len, t1)));
                        }
                        pos += len;
                    }
                    // The budget is checked after each period, counting stroke pairs plus dots
                    // added here. Going over empties what was added and returns false.
                    if ((ends.size() - before) / 2 + (dots.size() - dotsBefore) > budget) {
                        ends.resize(before);
                        dots.resize(dotsBefore);
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

} // namespace kelvor::cad::geom
