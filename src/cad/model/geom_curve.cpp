/*
 * Gives exact plane geometry for straight and circular pieces that carry a bulge, and for chains
 * of them. arcOf turns a piece's bulge into a centre, radius, start angle and signed sweep, and
 * the evaluators (point, tangent, height, length) work from that at a local fraction in [0, 1]. A
 * Curve's parameter t uses its integer part to pick the piece and its remainder as the fraction.
 * Crossings, nearest points, cut pieces and boxes are worked out piece by piece and then carried
 * back to curve parameters by adding the piece index. offsetPolyline moves each vertex along a
 * mitred normal and refuses outlines in which a piece would reverse or an arc would lose its
 * radius.
 */
#include "cad/model/geom_curve.h"

#include "cad/model/entity_kinds.h"

#include <algorithm>
#include <cmath>

namespace kelvor::cad::geom {

namespace {

// Below this size a length or a bulge counts as zero, so the piece is treated as straight or as
// having no length.
constexpr double kTiny = 1e-12;
constexpr double kFrac = 1e-9; // tolerance on fractions

// Maps an angle into [0, 2π); fmod keeps the sign of a, so a negative rest is shifted up, e.g.
// -π/2 becomes 3π/2.
double wrap2pi(double a)
{
    a = std::fmod(a, 2 * M_PI);
    return a < 0 ? a + 2 * M_PI : a;
}

// Fraction of the arc at angle phi; outside [0, 1] when phi is off the arc.
double arcFraction(const ArcInfo& arc, double phi)
{
    // The angle is measured in the arc's running direction, so it is non-negative for either sign
    // of sweep.
    double delta = arc.sweep >= 0 ? wrap2pi(phi - arc.a0) : wrap2pi(arc.a0 - phi);
    const double span = std::abs(arc.sweep);
    // A point a hair before the start wraps to almost a full turn; taking it as a small negative
    // lets within() accept it, e.g. a sweep of π/2 and phi = a0 - 1e-11 give a fraction of about
    // -6e-12.
    if (delta > span + 1e-10 && delta > 2 * M_PI - 1e-10)
        delta -= 2 * M_PI; // just before the start
    // A zero sweep has no fraction to give, so the start is returned.
    return span > 0 ? delta / span : 0;
}

bool within(double f)
{
    // The kFrac slack lets crossings and snaps that land exactly on an end count despite
    // round-off.
    return f >= -kFrac && f <= 1 + kFrac;
}

double clamp01(double f)
{
    return std::clamp(f, 0.0, 1.0);
}

Pt2 lerp(const Pt2& a, const Pt2& b, double f)
{
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

// Points where the line through a, b meets the circle, as line fractions.
std::vector<double> lineCircle(const Pt2& a, const Pt2& b, const Pt2& c, double r)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double fx = a.x - c.x, fy = a.y - c.y;
    // Putting a + f·(b - a) into the circle's equation gives A·f² + B·f + C = 0; the roots are
    // line fractions and are not limited to [0, 1].
    const double A = dx * dx + dy * dy;
    if (A < kTiny)
        return {};
    const double B = 2 * (fx * dx + fy * dy);
    const double C = fx * fx + fy * fy - r * r;
    double disc = B * B - 4 * A * C;
    const double scale = std::max(B * B, std::abs(4 * A * C));
    // A discriminant that is negative only by round-off, relative to the size of its terms, is
    // snapped to zero so that a tangent line still yields its one touching point.
    if (disc < 0 && disc > -1e-12 * scale)
        disc = 0;
    if (disc < 0)
        return {};
    const double s = std::sqrt(disc);
    if (s == 0)
        return {-B / (2 * A)};
    return {(-B - s) / (2 * A), (-B + s) / (2 * A)};
}

std::vector<Pt2> circleCircle(const Pt2& c1, double r1, const Pt2& c2, double r2)
{
    const double d = distance(c1, c2);
    // No points for concentric circles, circles too far apart, or one circle inside the other,
    // each with a slack relative to the radii.
    if (d < kTiny || d > r1 + r2 + 1e-12 * (r1 + r2) || d < std::abs(r1 - r2) - 1e-12 * (r1 + r2))
        return {};
    // a is the distance from c1 to the chord's midpoint m along the line of centres, and h is half
    // the chord. For c1 (0,0) r1 5 and c2 (8,0) r2 5: a = 4, h = 3, giving the points (4,3) and
    // (4,-3).
    const double a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
    const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
    const Pt2 m{c1.x + a * (c2.x - c1.x) / d, c1.y + a * (c2.y - c1.y) / d};
    if (h == 0)
        return {m};
    const double ox = -(c2.y - c1.y) / d * h, oy = (c2.x - c1.x) / d * h;
    return {{m.x + ox, m.y + oy}, {m.x - ox, m.y - oy}};
}

} // namespace

double distance(const Pt2& a, const Pt2& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

bool isArc(const Seg& s)
{
    // A piece with a near-zero bulge or no chord is straight, and every function here then takes
    // its straight branch.
    return std::abs(s.bulge) > kTiny && distance(s.a, s.b) > kTiny;
}

ArcInfo arcOf(const Seg& s)
{
    ArcInfo arc;
    const double chord = distance(s.a, s.b);
    // Because bulge = tan(sweep/4), the radius comes from the chord and the half sweep, and the
    // centre sits on the chord's perpendicular bisector at r·cos(|sweep|/2). Example: a (0,0), b
    // (2,0), bulge tan(π/8) gives a sweep of π/2, r = √2, centre (1,1) and a0 = -3π/4.
    arc.sweep = 4 * std::atan(s.bulge);
    arc.r = chord / (2 * std::sin(std::abs(arc.sweep) / 2));
    const double mx = (s.a.x + s.b.x) / 2, my = (s.a.y + s.b.y) / 2;
    const double nx = -(s.b.y - s.a.y) / chord, ny = (s.b.x - s.a.x) / chord;
    // Past half a turn the cosine goes negative and the centre moves to the other side of the
    // chord, which is how the sign stays correct for large sweeps.
    const double dist = arc.r * std::cos(std::abs(arc.sweep) / 2) * (s.bulge > 0 ? 1 : -1);
    arc.c = {mx + nx * dist, my + ny * dist};
    arc.a0 = std::atan2(s.a.y - arc.c.y, s.a.x - arc.c.x);
    return arc;
}

Pt2 pointAt(const Seg& s, double f)
{
    // Fractions at or beyond an end return that end exactly rather than a recomputed point that
    // would carry round-off.
    if (f <= 0)
        return s.a;
    if (f >= 1)
        return s.b;
    if (!isArc(s))
        return lerp(s.a, s.b, f);
    const ArcInfo arc = arcOf(s);
    const double ang = arc.a0 + arc.sweep * f;
    return {arc.c.x + arc.r * std::cos(ang), arc.c.y + arc.r * std::sin(ang)};
}

double zAt(const Seg& s, double f)
{
    // The height runs linearly with the fraction, which on an arc means linearly with the angle.
    return s.za + (s.zb - s.za) * clamp01(f);
}

Pt2 tangentAt(const Seg& s, double f)
{
    if (!isArc(s)) {
        const double len = distance(s.a, s.b);
        if (len < kTiny)
            return {0, 0};
        return {(s.b.x - s.a.x) / len, (s.b.y - s.a.y) / len};
    }
    const ArcInfo arc = arcOf(s);
    const double ang = arc.a0 + arc.sweep * clamp01(f);
    // The tangent is the radius turned a quarter; sg reverses it for clockwise arcs so it always
    // points the way the piece runs.
    const double sg = arc.sweep > 0 ? 1 : -1;
    return {-std::sin(ang) * sg, std::cos(ang) * sg};
}

double segLength(const Seg& s)
{
    if (!isArc(s))
        return distance(s.a, s.b);
    const ArcInfo arc = arcOf(s);
    return arc.r * std::abs(arc.sweep);
}

Seg subSeg(const Seg& s, double f0, double f1)
{
    Seg out = s;
    out.a = pointAt(s, f0);
    out.b = pointAt(s, f1);
    out.za = zAt(s, f0);
    out.zb = zAt(s, f1);
    // The cut piece keeps the share (f1 - f0) of the sweep. For example, half of a semicircle
    // (bulge 1) gets tan(π/8), about 0.414.
    out.bulge = isArc(s) ? std::tan(4 * std::atan(s.bulge) * (f1 - f0) / 4) : 0;
    return out;
}

Pt2 Curve::at(double t) const
{
    if (segs.empty())
        return {};
    const int n = int(segs.size());
    int i = int(std::floor(t));
    double f = t - i;
    // A closed curve wraps its index: with 3 pieces, t = 3.25 gives piece 0 at 0.25, and t = -0.25
    // gives piece 2 at 0.75.
    if (closed)
        i = ((i % n) + n) % n; // round and round
    // On an open curve the index is clamped and f is measured from the clamped piece, so t = 3.5
    // on 3 pieces gives f = 1.5, and pointAt returns the end of the last piece.
    if (i < 0 || i >= n) {
        i = std::clamp(i, 0, n - 1);
        f = t - i;
    }
    return pointAt(segs[i], f);
}

double Curve::zAt(double t) const
{
    if (segs.empty())
        return 0;
    const int n = int(segs.size());
    // The index is clamped, not wrapped, even for a closed curve.
    int i = std::clamp(int(std::floor(t)), 0, n - 1);
    return geom::zAt(segs[i], t - i);
}

Pt2 Curve::tangent(double t) const
{
    if (segs.empty())
        return {};
    const int n = int(segs.size());
    int i = std::clamp(int(std::floor(t)), 0, n - 1);
    return tangentAt(segs[i], t - i);
}

std::optional<Curve> curveOf(const Entity& e)
{
    Curve c;
    // The curve is built by a per-kind function from the kind table; there is no result when the
    // kind has none or when that function returns false.
    const auto of = kindRow(e.kind()).curve;
    if (!of || !of(e, c))
        return std::nullopt;
    return c;
}

std::vector<std::pair<double, double>> intersect(const Seg& s, const Seg& t)
{
    std::vector<std::pair<double, double>> out;
    const bool as = isArc(s), at = isArc(t);
    if (!as && !at) {
        // Straight against straight: f and g come from cross products. For (0,0)-(2,0) against
        // (1,-1)-(1,1), den = 4 and f = g = 0.5. Overlapping collinear pieces give nothing.
        const double rx = s.b.x - s.a.x, ry = s.b.y - s.a.y;
        const double qx = t.b.x - t.a.x, qy = t.b.y - t.a.y;
        const double den = rx * qy - ry * qx;
        const double scale = std::hypot(rx, ry) * std::hypot(qx, qy);
        if (scale < kTiny || std::abs(den) < 1e-12 * scale)
            return out; // parallel or degenerate: no single crossing
        const double wx = t.a.x - s.a.x, wy = t.a.y - s.a.y;
        const double f = (wx * qy - wy * qx) / den;
        const double g = (wx * ry - wy * rx) / den;
        if (within(f) && within(g))
            out.push_back({clamp01(f), clamp01(g)});
        return out;
    }
    if (as && at) {
        const ArcInfo p = arcOf(s), q = arcOf(t);
        for (const Pt2& x : circleCircle(p.c, p.r, q.c, q.r)) {
            // Each circle crossing is kept only if it lies within both arcs' angle ranges.
            const double f = arcFraction(p, std::atan2(x.y - p.c.y, x.x - p.c.x));
            const double g = arcFraction(q, std::atan2(x.y - q.c.y, x.x - q.c.x));
            if (within(f) && within(g))
                out.push_back({clamp01(f), clamp01(g)});
        }
        return out;
    }
    const Seg& line = as ? t : s;
    const ArcInfo arc = arcOf(as ? s : t);
    for (double f : lineCircle(line.a, line.b, arc.c, arc.r)) {
        if (!within(f))
            continue;
        const Pt2 x = lerp(line.a, line.b, f);
        const double g = arcFraction(arc, std::atan2(x.y - arc.c.y, x.x - arc.c.x));
        if (!within(g))
            continue;
        // The pair is swapped so that its first fraction always belongs to s, whichever of the two
        // is the arc.
        out.push_back(as ? std::pair{clamp01(g), clamp01(f)} : std::pair{clamp01(f), clamp01(g)});
    }
    return out;
}

std::vector<std::pair<double, double>> intersect(const Curve& a, const Curve& b)
{
    std::vector<std::pair<double, double>> out;
    // Every piece of a is tested against every piece of b. A crossing at a shared vertex can show
    // up twice, once as the end of one piece and once as the start of the next.
    for (size_t i = 0; i < a.segs.size(); ++i)
        for (size_t j = 0; j < b.segs.size(); ++j)
            for (auto [f, g] : intersect(a.segs[i], b.segs[j]))
                out.push_back({double(i) + f, double(j) + g});
    return out;
}

Nearest nearest(const Seg& s, const Pt2& p)
{
    Nearest n;
    if (!isArc(s)) {
        const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
        const double len2 = dx * dx + dy * dy;
        // The projection of p onto the line is clamped to the piece; a piece of no length snaps to
        // its start.
        n.t = len2 < kTiny ? 0 : clamp01(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2);
    } else {
        const ArcInfo arc = arcOf(s);
        const double f = arcFraction(arc, std::atan2(p.y - arc.c.y, p.x - arc.c.x));
        if (within(f))
            n.t = clamp01(f);
        else
            n.t = distance(p, s.a) <= distance(p, s.b) ? 0 : 1;
    }
    n.p = pointAt(s, n.t);
    n.z = zAt(s, n.t);
    n.dist = distance(p, n.p);
    return n;
}

Nearest nearest(const Curve& c, const Pt2& p)
{
    Nearest best;
    best.dist = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < c.segs.size(); ++i) {
        Nearest n = nearest(c.segs[i], p);
        // The strict comparison keeps the first piece on ties; an empty curve gives an infinite
        // distance.
        if (n.dist < best.dist) {
            best = n;
            best.t += double(i);
        }
    }
    return best;
}

std::vector<Seg> piece(const Curve& c, double t0, double t1)
{
    std::vector<Seg> out;
    const int n = int(c.segs.size());
    if (n == 0 || !(t1 > t0))
        return out;
    // Steps through the whole pieces touched by [t0, t1), clipping the fractions to each one.
    // Closed, 4 pieces, from 3.5 to 4.5: piece 3 from 0.5 to 1, then piece 0 from 0 to 0.5.
    for (int k = int(std::floor(t0)); k < t1; ++k) {
        const double f0 = std::max(t0 - k, 0.0), f1 = std::min(t1 - k, 1.0);
        // Skips slivers, such as the empty piece left when t1 is a whole number.
        if (f1 - f0 < 1e-12)
            continue;
        const int i = c.closed ? ((k % n) + n) % n : std::clamp(k, 0, n - 1);
        out.push_back(subSeg(c.segs[i], f0, f1));
    }
    return out;
}

Box curveBox(const Curve& c)
{
    Box b;
    for (const Seg& s : c.segs) {
        b.add(s.a.x, s.a.y);
        b.add(s.b.x, s.b.y);
        if (!isArc(s))
            continue;
        const ArcInfo arc = arcOf(s);
        // Besides its ends, an arc reaches an extreme in x or y only at the quarter angles, so
        // those lying strictly inside the sweep are added.
        for (int q = 0; q < 4; ++q) {
            const double phi = q * M_PI / 2;
            const double f = arcFraction(arc, phi);
            if (f > 0 && f < 1)
                b.add(arc.c.x + arc.r * std::cos(phi), arc.c.y + arc.r * std::sin(phi));
        }
    }
    return b;
}

Box exactBox(const Entity& e)
{
    if (const std::optional<Curve> c = curveOf(e)) {
        // A circle's box is the square of half-width placed().radius about d.v[0].
        if (e.kind() == EntityKind::Circle) {
            const Entity::Data& d = e.data();
            Box b;
            b.add(d.v[0].x - d.placed().radius, d.v[0].y - d.placed().radius);
            b.add(d.v[0].x + d.placed().radius, d.v[0].y + d.placed().radius);
            return b;
        }
        return curveBox(*c);
    }
    return e.box();
}

std::optional<double> sideDistance(const Curve& c, const Pt2& p, double dist, bool through)
{
    const Nearest n = nearest(c, p);
    if (!(n.dist > 1e-12))
        return std::nullopt;
    const Pt2 t = c.tangent(n.t);
    // The cross product of the tangent and the vector from the foot to p is positive when p lies
    // to the left of the running direction.
    const double cross = t.x * (p.y - n.p.y) - t.y * (p.x - n.p.x);
    // A p in line with the tangent, for example straight on beyond an open end, has no side.
    if (std::abs(cross) < 1e-12 * n.dist)
        return std::nullopt;
    const double side = cross > 0 ? 1 : -1;
    return side * (through ? n.dist : dist);
}

std::vector<OffsetVertex> offsetPolyline(const std::vector<Vertex>& v, bool closed, double d)
{
    const size_t n = v.size();
    // Fewer than two vertices, or a zero or NaN distance, give no outline.
    if (n < 2 || !(std::abs(d) > 0))
        return {};
    const size_t segCount = closed ? n : n - 1;
    std::vector<Seg> segs;
    for (size_t i = 0; i < segCount; ++i) {
        const Vertex& a = v[i];
        const Vertex& b = v[(i + 1) % n];
        segs.push_back(Seg{{a.x, a.y}, {b.x, b.y}, a.bulge, 0, 0, int(i)});
    }
    // left normals at both ends of every piece; a piece of no length takes
    // those of its neighbour so that its two vertices move together
    std::vector<Pt2> ns(segCount), ne(segCount);
    std::vector<bool> ok(segCount);
    for (size_t i = 0; i < segCount; ++i) {
        ok[i] = distance(segs[i].a, segs[i].b) > kTiny;
        if (ok[i]) {
            // Left normals are the tangent turned a quarter counter-clockwise; an arc's start and
            // end normals differ.
            const Pt2 t0 = tangentAt(segs[i], 0), t1 = tangentAt(segs[i], 1);
            ns[i] = {-t0.y, t0.x};
            ne[i] = {-t1.y, t1.x};
        }
    }
    if (std::none_of(ok.begin(), ok.end(), [](bool b) { return b; }))
        return {};
    // Two passes let a normal spread across runs of pieces with no length. The previous piece is
    // preferred, and an open polyline never borrows across its ends.
    for (size_t pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < segCount; ++i)
            if (!ok[i]) {
                const size_t prev = (i + segCount - 1) % segCount;
                const size_t next = (i + 1) % segCount;
                const size_t from = (ok[prev] && (closed || i > 0)) ? prev : ((ok[next] && (closed || i + 1 < segCount)) ? next : segCount);
                if (from == segCount)
                    continue;
                ns[i] = from == prev ? ne[prev] : ns[next];
                ne[i] = ns[i];
                ok[i] = true;
            }
    // A piece still without a normal after both passes makes the whole offset fail.
    if (std::find(ok.begin(), ok.end(), false) != ok.end())
        return {};
    std::vector<OffsetVertex> out(n);
    for (size_t i = 0; i < n; ++i) {
        Pt2 m;
        const bool hasPrev = closed || i > 0;
        const bool hasNext = closed || i + 1 < n;
        if (hasPrev && hasNext) {
            const Pt2 n1 = ne[(i + segCount - 1) % segCount], n2 = ns[i % segCount];
            const double dot = 1 + n1.x * n2.x + n1.y * n2.y;
            if (dot < 1e-9)
                return {}; // the outline turns right back here
            // m = (n1 + n2)/(1 + n1·n2) projects to 1 on both normals, so the vertex ends up at d
            // from both neighbours' lines. For a right-angle corner, n1 (0,1) and n2 (-1,0) give m
            // = (-1,1).
            m = {(n1.x + n2.x) / dot, (n1.y + n2.y) / dot};
        } else if (hasNext) {
            m = ns[i];
        } else {
            m = ne[i - 1];
        }
        // The bulge is carried over unchanged, because a concentric offset arc keeps its sweep.
        out[i] = {v[i].x + d * m.x, v[i].y + d * m.y, v[i].bulge};
    }
    // every piece keeps its direction; arcs keep a positive radius
    for (size_t i = 0; i < segCount; ++i) {
        const OffsetVertex& a = out[i];
        const OffsetVertex& b = out[(i + 1) % n];
        const Seg& s = segs[i];
        const double ox = s.b.x - s.a.x, oy = s.b.y - s.a.y;
        const double nx = b.x - a.x, ny = b.y - a.y;
        if (std::hypot(ox, oy) < kTiny)
            continue;
        // The new chord must still point the same way as the old one; otherwise the piece has
        // turned round.
        if (ox * nx + oy * ny <= 1e-12 * (ox * ox + oy * oy))
            return {};
        if (isArc(s)) {
            const ArcInfo arc = arcOf(s);
            // For a counter-clockwise arc, left points toward the centre, so the radius shrinks by
            // d; for a clockwise arc it grows.
            const double r = arc.r - d * (s.bulge > 0 ? 1 : -1);
            if (!(r > 1e-9))
                return {};
        }
    }
    if (!closed)
        out.back().bulge = 0;
    return out;
}

} // namespace kelvor::cad::geom
