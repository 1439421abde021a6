#include "geom_spline.h"

#include <algorithm>
#include <cmath>

namespace kelvor::cad::geom {

namespace {

// de Boor's evaluation at u of the spline of degree p with knots t over
// control points c; k is the knot span holding u (t[k] <= u < t[k + 1]).
Pt2 deBoor(const std::vector<Pt2>& c, const std::vector<double>& t, int p, int k, double u)
{
    std::vector<Pt2> d(c.begin() + (k - p), c.begin() + (k + 1));
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            const double den = t[j + 1 + k - r] - t[j + k - p];
            const double a = den > 0 ? (u - t[j + k - p]) / den : 0;
            d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y};
        }
    return d[p];
}

} // namespace

std::vector<Pt2> splineFit(const std::vector<Pt2>& frame, bool closed, int degree, int segsPerSpan)
{
    const int n = int(frame.size());
    if (n < 3)
        return frame;
    const int p = std::clamp(degree, 1, closed ? n - 1 : n - 1);
    const int per = std::max(1, segsPerSpan);
    std::vector<Pt2> c = frame;
    std::vector<double> t;
    double u0 = 0, u1 = 0;
    if (closed) {
        // periodic: the first p control points repeat at the end
        c.insert(c.end(), frame.begin(), frame.begin() + p);
        for (int i = 0; i < int(c.size()) + p + 1; ++i)
            t.push_back(i);
        u0 = p;
        u1 = n + p;
    } else {
        t.assign(p + 1, 0.0);
        for (int i = 1; i < n - p; ++i)
            t.push_back(i);
        t.insert(t.end(), p + 1, double(n - p));
        u1 = n - p;
    }
    const int pieces = per * (closed ? n : n - 1);
    std::vector<Pt2> out;
    for (int s = 0; s <= pieces; ++s) {
        if (closed && s == pieces)
            break; // closing back to the first point
        const double u = u0 + (u1 - u0) * s / pieces;
        int k = int(std::upper_bound(t.begin(), t.end(), u) - t.begin()) - 1;
        k = std::clamp(k, p, int(c.size()) - 1);
        out.push_back(deBoor(c, t, p, k, u));
    }
    if (!closed) { // exactly the frame's ends
        out.front() = frame.front();
        out.back() = frame.back();
    }
    return out;
}

} // namespace kelvor::cad::geom

namespace kelvor::cad::geom {

namespace {

struct Homogeneous {
    double x, y, w;
};

// d holds p + 1 places for the work (no allocation for each point).
Pt2 deBoorRational(const std::vector<Homogeneous>& c, const std::vector<double>& t, int p, int k, double u,
                   Homogeneous* d)
{
    std::copy(c.begin() + (k - p), c.begin() + (k + 1), d);
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            const double den = t[j + 1 + k - r] - t[j + k - p];
            const double a = den > 0 ? (u - t[j + k - p]) / den : 0;
            d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y,
                    (1 - a) * d[j - 1].w + a * d[j].w};
        }
    return {d[p].x / d[p].w, d[p].y / d[p].w};
}

double dist(const Pt2& a, const Pt2& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Bessel's end tangent at the first of three points at parameters u0 < u1 < u2.
Pt2 besselEnd(const Pt2& q0, const Pt2& q1, const Pt2& q2, double u0, double u1, double u2)
{
    const double d1 = u1 - u0, d2 = u2 - u1;
    if (d1 <= 0 || d2 <= 0)
        return {q1.x - q0.x, q1.y - q0.y};
    const Pt2 s1{(q1.x - q0.x) / d1, (q1.y - q0.y) / d1}, s2{(q2.x - q1.x) / d2, (q2.y - q1.y) / d2};
    const double a = d1 / (d1 + d2);
    const Pt2 mid{(1 - a) * s1.x + a * s2.x, (1 - a) * s1.y + a * s2.y};
    return {2 * s1.x - mid.x, 2 * s1.y - mid.y};
}

Pt2 scaledTo(const Pt2& v, double length)
{
    const double n = std::hypot(v.x, v.y);
    return n > 0 ? Pt2{v.x / n * length, v.y / n * length} : Pt2{0, 0};
}

} // namespace

bool Nurbs::valid() const
{
    const int n = int(controls.size()), p = degree;
    if (p < 1 || n <= p || int(knots.size()) != n + p + 1 || (!weights.empty() && int(weights.size()) != n))
        return false;
    for (size_t i = 0; i + 1 < knots.size(); ++i)
        if (knots[i + 1] < knots[i])
            return false;
    return knots[size_t(p)] < knots[size_t(n)]
        && std::all_of(weights.begin(), weights.end(), [](double w) { return w > 0; });
}

std::vector<Pt2> nurbsPoints(const Nurbs& c, int segsPerSpan)
{
    return nurbsPoints(c.degree, c.knots, c.controls, c.weights, segsPerSpan);
}

std::vector<Pt2> nurbsPoints(int degree, const std::vector<double>& knots, const std::vector<Pt2>& controls,
                             const std::vector<double>& weights, int segsPerSpan)
{
    const int n = int(controls.size()), p = degree;
    if (p < 1 || n <= p || int(knots.size()) != n + p + 1 || (!weights.empty() && int(weights.size()) != n))
        return {};
    std::vector<Homogeneous> c;
    c.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double w = weights.empty() ? 1 : weights[i];
        if (!(w > 0))
            return {};
        c.push_back({controls[i].x * w, controls[i].y * w, w});
    }
    for (int i = 0; i + 1 < int(knots.size()); ++i)
        if (knots[i + 1] < knots[i])
            return {};
    const int per = std::max(1, segsPerSpan);
    // the usual degrees work on the stack
    Homogeneous small[8];
    std::vector<Homogeneous> large(p + 1 > 8 ? size_t(p) + 1 : 0);
    Homogeneous* work = p + 1 > 8 ? large.data() : small;
    std::vector<Pt2> out;
    out.reserve(size_t(n - p) * per + 1);
    for (int k = p; k < n; ++k) {
        const double a = knots[k], b = knots[k + 1];
        if (b <= a)
            continue;
        for (int s = out.empty() ? 0 : 1; s <= per; ++s) {
            const double u = a + (b - a) * s / per;
            // the span's own end is its next span's start: evaluate in this one
            out.push_back(deBoorRational(c, knots, p, k, u, work));
        }
    }
    return out;
}

std::vector<Pt2> splineThrough(const std::vector<Pt2>& fit, const Pt2& startTangent, const Pt2& endTangent,
                               int segsPerSpan)
{
    const std::optional<Nurbs> c = curveThrough(fit, startTangent, endTangent);
    return c ? nurbsPoints(*c, segsPerSpan) : fit;
}

std::optional<Nurbs> curveThrough(const std::vector<Pt2>& fit, const Pt2& startTangent, const Pt2& endTangent)
{
    const int n = int(fit.size()) - 1; // the last point's index
    if (n < 2)
        return std::nullopt;
    std::vector<double> u(n + 1, 0.0);
    double total = 0;
    for (int k = 1; k <= n; ++k)
        total += dist(fit[k - 1], fit[k]);
    if (!(total > 0))
        return std::nullopt;
    for (int k = 1; k <= n; ++k)
        u[k] = u[k - 1] + dist(fit[k - 1], fit[k]) / total;
    u[n] = 1;
    const Pt2 d0 = scaledTo(std::hypot(startTangent.x, startTangent.y) > 0
                                ? startTangent
                                : besselEnd(fit[0], fit[1], fit[2], u[0], u[1], u[2]),
                            total);
    Pt2 dn = endTangent;
    if (!(std::hypot(dn.x, dn.y) > 0)) {
        const Pt2 back = besselEnd(fit[n], fit[n - 1], fit[n - 2], -u[n], -u[n - 1], -u[n - 2]);
        dn = {-back.x, -back.y};
    }
    dn = scaledTo(dn, total);
    // n + 3 control points; knots: four zeros, the inner parameters, four ones
    constexpr int p = 3;
    const int m = n + 3;
    std::vector<double> t(4, 0.0);
    for (int k = 1; k < n; ++k)
        t.push_back(u[k]);
    t.insert(t.end(), 4, 1.0);
    // a band of three each side of the diagonal
    constexpr int H = 3, W = 2 * H + 1;
    std::vector<double> a(size_t(m) * W, 0.0);
    auto at = [&](int i, int j) -> double& { return a[size_t(i) * W + (j - i + H)]; };
    std::vector<Pt2> rhs(m);
    at(0, 0) = 1;
    rhs[0] = fit[0];
    at(1, 0) = -1;
    at(1, 1) = 1;
    rhs[1] = {d0.x * t[4] / p, d0.y * t[4] / p};
    for (int k = 1; k < n; ++k) {
        const int row = k + 1, span = k + 3;
        // the cubic basis functions at u[k] (its span's start): three are not zero
        double N[p + 1] = {1, 0, 0, 0}, left[p + 1], right[p + 1];
        for (int j = 1; j <= p; ++j) {
            left[j] = u[k] - t[span + 1 - j];
            right[j] = t[span + j] - u[k];
            double saved = 0;
            for (int r = 0; r < j; ++r) {
                const double den = right[r + 1] + left[j - r];
                const double tmp = den != 0 ? N[r] / den : 0;
                N[r] = saved + right[r + 1] * tmp;
                saved = left[j - r] * tmp;
            }
            N[j] = saved;
        }
        for (int j = 0; j <= p; ++j)
            if (N[j] != 0) {
                const int col = span - p + j;
                if (std::abs(col - row) > H)
                    return std::nullopt;
                at(row, col) = N[j];
            }
        rhs[row] = fit[k];
    }
    at(m - 2, m - 2) = -1;
    at(m - 2, m - 1) = 1;
    rhs[m - 2] = {dn.x * (1 - t[m - 1]) / p, dn.y * (1 - t[m - 1]) / p};
    at(m - 1, m - 1) = 1;
    rhs[m - 1] = fit[n];
    // elimination without exchanges: the collocation matrix is totally positive
    for (int k = 0; k < m; ++k) {
        const double pivot = at(k, k);
        if (std::abs(pivot) < 1e-14)
            return std::nullopt;
        for (int i = k + 1; i <= std::min(m - 1, k + H); ++i) {
            const double f = at(i, k) / pivot;
            if (f == 0)
                continue;
            for (int j = k; j <= std::min(m - 1, k + H); ++j)
                at(i, j) -= f * at(k, j);
            rhs[i] = {rhs[i].x - f * rhs[k].x, rhs[i].y - f * rhs[k].y};
        }
    }
    std::vector<Pt2> c(m);
    for (int k = m - 1; k >= 0; --k) {
        Pt2 s = rhs[k];
        for (int j = k + 1; j <= std::min(m - 1, k + H); ++j)
            s = {s.x - at(k, j) * c[j].x, s.y - at(k, j) * c[j].y};
        c[k] = {s.x / at(k, k), s.y / at(k, k)};
    }
    return Nurbs{p, std::move(t), std::move(c), {}};
}

} // namespace kelvor::cad::geom

namespace kelvor::cad::geom {

namespace {

// Degrees up to this are cut into Bezier pieces on the stack; a higher one
// (which no program writes) is flattened from its points as nurbsPoints
// gives them.
constexpr int kPieceDegree = 7;
// Halvings of a piece at most: past them it is its chord.
constexpr int kHalvings = 24;

Homogeneous lerp(const Homogeneous& a, const Homogeneous& b, double t)
{
    return {(1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y, (1 - t) * a.w + t * b.w};
}

// A polynomial curve's weights stay 1 (mostly): no division, the same point.
Pt2 seen(const Homogeneous& h)
{
    return h.w == 1 ? Pt2{h.x, h.y} : Pt2{h.x / h.w, h.y / h.w};
}

// The control points of knot span k as a Bezier piece: each its blossom at
// the span's ends taken so many times, by de Boor's triangle with a
// parameter of its own at each level (the triangle's divisors shared).
void bezierOf(const Nurbs& c, int k, Homogeneous* b)
{
    const int p = c.degree;
    const std::vector<double>& t = c.knots;
    double inverse[kPieceDegree + 1][kPieceDegree + 1];
    for (int r = 1; r <= p; ++r)
        for (int j = r; j <= p; ++j) {
            const int i = k - p + j;
            const double den = t[i + p + 1 - r] - t[i];
            inverse[r][j] = den > 0 ? 1 / den : 0;
        }
    Homogeneous first[kPieceDegree + 1];
    for (int j = 0; j <= p; ++j) {
        const Pt2& q = c.controls[k - p + j];
        const double w = c.weights.empty() ? 1 : c.weights[k - p + j];
        first[j] = {q.x * w, q.y * w, w};
    }
    const double ends[2] = {t[k], t[k + 1]};
    for (int m = 0; m <= p; ++m) {
        Homogeneous d[kPieceDegree + 1];
        std::copy(first, first + p + 1, d);
        for (int r = 1; r <= p; ++r) {
            const double u = ends[r > p - m];
            for (int j = p; j >= r; --j)
                d[j] = lerp(d[j - 1], d[j], (u - t[k - p + j]) * inverse[r][j]);
        }
        b[m] = d[p];
    }
}

// A piece halved at its middle (de Casteljau): its first half into left,
// its second into right.
void halve(const Homogeneous* b, int p, Homogeneous* left, Homogeneous* right)
{
    Homogeneous d[kPieceDegree + 1];
    std::copy(b, b + p + 1, d);
    left[0] = d[0];
    right[p] = d[p];
    for (int r = 1; r <= p; ++r) {
        for (int j = 0; j + r <= p; ++j)
            d[j] = lerp(d[j], d[j + 1], 0.5);
        left[r] = d[0];
        right[p - r] = d[p - r];
    }
}

Box hullBox(const Pt2* q, int n)
{
    Box b;
    for (int i = 0; i < n; ++i)
        b.add(q[i].x, q[i].y);
    return b;
}

// Chords along a curve's pieces. A run of pieces from its anchor (the last
// point out) goes on while one line from the anchor passes within tol of
// every control point since: its direction lies within each point's wedge,
// asin(tol / r) either side of the point's own direction at distance r (the
// line's distance from the point is r times the sine of the angle between,
// less than tol), and no point lies beyond the run's end. A run outside
// `sharp` goes on while the box of its points stays out of it. Each piece
// is tried at most twice, so the work is the curve's length in pieces.
class Chords {
public:
    Chords(double tol, const Box& sharp, std::vector<Pt2>& out)
        : tol_(tol)
        , tol2_(tol * tol)
        , sharp_(sharp)
        , out_(out)
    {
    }
    void start(const Pt2& p)
    {
        out_.push_back(p);
        anchor(p);
    }
    // The piece from the last point on, of degree p. Its points are seen
    // where they are needed: an array of them for the highest degree, set
    // to zeros at each piece, cost more than the rest of the work.
    void piece(const Homogeneous* b, int p, int halvings = 0)
    {
        Box hull;
        if (sharp_.valid())
            for (int i = 0; i <= p; ++i) {
                const Pt2 q = seen(b[i]);
                hull.add(q.x, q.y);
            }
        const bool off = sharp_.valid() && !hull.intersects(sharp_);
        if (off ? away(hull, seen(b[p])) : near(b + 1, p))
            return;
        if (run_ != Run::None) {
            settle();
            if (off ? away(hull, seen(b[p])) : near(b + 1, p))
                return;
        }
        if (off || halvings >= kHalvings) {
            chord(seen(b[p]));
            return;
        }
        Homogeneous left[kPieceDegree + 1], right[kPieceDegree + 1];
        halve(b, p, left, right);
        piece(left, p, halvings + 1);
        piece(right, p, halvings + 1);
    }
    // Straight to the point, from wherever the curve stands.
    void chord(const Pt2& e)
    {
        if (run_ != Run::None)
            settle();
        out_.push_back(e);
        anchor(e);
    }
    void finish()
    {
        if (run_ != Run::None)
            settle();
    }
    const Pt2& last() const { return run_ != Run::None ? end_ : anchor_; }

private:
    enum class Run { None, Near, Away };
    struct Wedge {
        double lo = -HUGE_VAL, hi = HUGE_VAL; // tangents of the angles from ref
        double reach = 0;                     // of the furthest point that narrows it, squared
        Pt2 ref;                              // the first such point's direction
        bool referred = false;
    };

    void anchor(const Pt2& a)
    {
        anchor_ = a;
        run_ = Run::None;
        wedge_ = Wedge{};
        away_ = Box{};
        away_.add(a.x, a.y);
    }
    void settle()
    {
        out_.push_back(end_);
        anchor(end_);
    }
    // The run taken on over points b[0 .. n - 1], the last its new end.
    bool near(const Homogeneous* b, int n)
    {
        if (run_ == Run::Away)
            return false;
        Wedge w = wedge_;
        double endSlope = 0, endReach = 0; // the reach squared
        Pt2 q;
        for (int i = 0; i < n; ++i) {
            q = seen(b[i]);
            const double cx = q.x - anchor_.x, cy = q.y - anchor_.y;
            const double r2 = cx * cx + cy * cy;
            if (i == n - 1)
                endReach = r2;
            if (!(r2 > tol2_))
                continue;
            if (!w.referred) {
                w.ref = {cx, cy};
                w.referred = true;
            }
            // As tangents of the angles from ref, kept within a quarter turn
            // of it: the point's own, c / a, and those of it turned by
            // asin(tol / r) either way, whose tangent is tol / s.
            const double a = w.ref.x * cx + w.ref.y * cy, c = w.ref.x * cy - w.ref.y * cx;
            const double s = std::sqrt(r2 - tol2_);
            if (!(a * s - std::abs(c) * tol_ > 0))
                return false;
            w.lo = std::max(w.lo, (c * s - tol_ * a) / (a * s + tol_ * c));
            w.hi = std::min(w.hi, (c * s + tol_ * a) / (a * s - tol_ * c));
            w.reach = std::max(w.reach, r2);
            if (!(w.lo <= w.hi))
                return false;
            if (i == n - 1)
                endSlope = c / a;
        }
        if (endReach < w.reach || (endReach > tol_ && (endSlope < w.lo || endSlope > w.hi)))
            return false;
        wedge_ = w;
        end_ = q;
        run_ = Run::Near;
        return true;
    }
    // The run outside `sharp` taken on over a piece of that hull.
    bool away(const Box& hull, const Pt2& end)
    {
        if (run_ == Run::Near)
            return false;
        Box b = away_;
        b.add(hull);
        if (b.intersects(sharp_))
            return false;
        away_ = b;
        end_ = end;
        run_ = Run::Away;
        return true;
    }

    const double tol_, tol2_;
    const Box& sharp_;
    std::vector<Pt2>& out_;
    Pt2 anchor_, end_;
    Run run_ = Run::None;
    Wedge wedge_;
    Box away_; // of the run outside `sharp`, its anchor included
};

// The piece's extremes added to the box: halved where its control points
// reach past what its ends and its halves' ends show by more than the
// rounding of its coordinates (a straight piece along the box's edge, which
// every half would overreach by a bit, would have it halved without end).
void extremes(Box& box, const Homogeneous* b, int p, int halvings = 0)
{
    Pt2 q[kPieceDegree + 1];
    for (int i = 0; i <= p; ++i)
        q[i] = seen(b[i]);
    const Box hull = hullBox(q, p + 1);
    if (hull.inside(box))
        return;
    box.add(q[0].x, q[0].y);
    box.add(q[p].x, q[p].y);
    if (!hull.finite() || halvings >= 48)
        return;
    const double rounding = 1e-12
        * (std::max({std::abs(hull.minX), std::abs(hull.maxX), std::abs(hull.minY), std::abs(hull.maxY)})
           + std::max(hull.maxX - hull.minX, hull.maxY - hull.minY));
    if (hull.minX >= box.minX - rounding && hull.maxX <= box.maxX + rounding && hull.minY >= box.minY - rounding
        && hull.maxY <= box.maxY + rounding)
        return;
    Homogeneous left[kPieceDegree + 1], right[kPieceDegree + 1];
    halve(b, p, left, right);
    extremes(box, left, p, halvings + 1);
    extremes(box, right, p, halvings + 1);
}

// A piece's extremes added to the box where it is a polynomial of degree
// three at most: its ends and where its derivative's x or y is zero. Of
// its degree p as a constant, so that its loops over the points unroll.
template <int p>
void polynomialExtremes(Box& box, const Homogeneous* b)
{
    static_assert(p >= 1 && p <= 3);
    Pt2 q[4];
    for (int i = 0; i <= p; ++i)
        q[i] = {b[i].x, b[i].y};
    if (hullBox(q, p + 1).inside(box))
        return;
    box.add(q[0].x, q[0].y);
    box.add(q[p].x, q[p].y);
    [[maybe_unused]] const auto along = [&](double Pt2::*axis, double t) {
        if (!(t > 0 && t < 1))
            return;
        const double s = 1 - t;
        double v = 0;
        if constexpr (p == 2)
            v = s * s * (q[0].*axis) + 2 * s * t * (q[1].*axis) + t * t * (q[2].*axis);
        else
            v = s * s * s * (q[0].*axis) + 3 * s * t * (s * (q[1].*axis) + t * (q[2].*axis)) + t * t * t * (q[3].*axis);
        Pt2 at = q[0];
        at.*axis = v;
        box.add(at.x, at.y);
    };
    const double lo[2] = {box.minX, box.minY}, hi[2] = {box.maxX, box.maxY};
    for (int k = 0; k < 2; ++k) {
        double Pt2::*axis = k == 0 ? &Pt2::x : &Pt2::y;
        // within the box along this axis, or running one way: its ends are its extremes there
        bool within = true, rising = true, falling = true;
        for (int i = 0; i <= p; ++i) {
            within = within && q[i].*axis >= lo[k] && q[i].*axis <= hi[k];
            if (i > 0) {
                rising = rising && q[i].*axis >= q[i - 1].*axis;
                falling = falling && q[i].*axis <= q[i - 1].*axis;
            }
        }
        if (within || rising || falling)
            continue;
        if constexpr (p == 2) {
            const double d = q[0].*axis - 2 * (q[1].*axis) + q[2].*axis;
            if (d != 0)
                along(axis, (q[0].*axis - q[1].*axis) / d);
        } else if constexpr (p == 3) {
            // the derivative over three: a t^2 + b t + c
            const double d0 = q[1].*axis - q[0].*axis, d1 = q[2].*axis - q[1].*axis, d2 = q[3].*axis - q[2].*axis;
            const double a = d0 - 2 * d1 + d2, b = 2 * (d1 - d0), c = d0;
            if (a == 0) {
                if (b != 0)
                    along(axis, -c / b);
                continue;
            }
            const double disc = b * b - 4 * a * c;
            if (disc < 0)
                continue;
            // the root of the larger size first, then the other by their product
            const double big = -(b + std::copysign(std::sqrt(disc), b)) / 2;
            if (big != 0) {
                along(axis, big / a);
                along(axis, c / big);
            } else {
                along(axis, 0);
            }
        }
    }
}

// Each non-empty knot span's Bezier piece, in order. Knots clamped at both
// ends and none inside repeated more than the degree (as a drawing's
// splines are) are inserted one after another until each span stands
// alone (Piegl and Tiller's decomposition), each piece made from the last;
// others take each span's piece by its blossoms.
template <class F>
void eachPiece(const Nurbs& c, F&& f)
{
    const int p = c.degree, n = int(c.controls.size()) - 1, m = n + p + 1;
    const std::vector<double>& u = c.knots;
    bool sequential = u[0] == u[p] && u[m - p] == u[m] && u[p] < u[p + 1] && u[m - p - 1] < u[m - p];
    for (int i = p + 1, run = 1; sequential && i < m - p; ++i) {
        run = u[i] == u[i - 1] ? run + 1 : 1;
        sequential = run <= p;
    }
    Homogeneous b[kPieceDegree + 1];
    if (!sequential) {
        for (int k = p; k <= n; ++k)
            if (u[k] < u[k + 1]) {
                bezierOf(c, k, b);
                f(static_cast<const Homogeneous*>(b));
            }
        return;
    }
    const auto control = [&](int i) {
        const Pt2& q = c.controls[size_t(i)];
        const double w = c.weights.empty() ? 1 : c.weights[size_t(i)];
        return Homogeneous{q.x * w, q.y * w, w};
    };
    Homogeneous next[kPieceDegree + 1];
    double alphas[kPieceDegree];
    for (int i = 0; i <= p; ++i)
        b[i] = control(i);
    int a = p, e = p + 1;
    while (e < m) {
        const int first = e;
        while (e < m && u[e + 1] == u[e])
            ++e;
        const int mult = e - first + 1;
        if (mult < p) {
            const double numer = u[e] - u[a];
            for (int j = p; j > mult; --j)
                alphas[j - mult - 1] = numer / (u[a + j] - u[a]);
            const int r = p - mult;
            for (int j = 1; j <= r; ++j) {
                const int s = mult + j;
                for (int k = p; k >= s; --k)
                    b[k] = lerp(b[k - 1], b[k], alphas[k - s]);
                next[r - j] = b[p];
            }
        }
        f(static_cast<const Homogeneous*>(b));
        if (e < m) {
            for (int i = 0; i < p - mult && mult < p; ++i)
                b[i] = next[i];
            for (int i = std::max(p - mult, 0); i <= p; ++i)
                b[i] = control(e - p + i);
            a = e;
            ++e;
        }
    }
}

// The piece's extremes added to the box, in closed form where it is a
// polynomial of degree three at most.
void pieceExtremes(Box& box, const Homogeneous* b, int p, bool polynomial)
{
    if (polynomial && p == 3) // the usual degree first
        polynomialExtremes<3>(box, b);
    else if (polynomial && p == 2)
        polynomialExtremes<2>(box, b);
    else if (polynomial && p == 1)
        polynomialExtremes<1>(box, b);
    else
        extremes(box, b, p);
}

} // namespace

void flatten(const Nurbs& c, double tol, const Box& sharp, std::vector<Pt2>& out, Box* box)
{
    if (!c.valid() || !(tol > 0))
        return;
    // Control points all within `sharp` hold every piece and every half of
    // one there (of positive weights, their points are blends of them):
    // none need its hull weighed against it.
    Box controls;
    for (const Pt2& q : c.controls)
        controls.add(q.x, q.y);
    const Box everywhere;
    Chords chords(tol, controls.inside(sharp) ? everywhere : sharp, out);
    if (c.degree > kPieceDegree) {
        const std::vector<Pt2> pts = nurbsPoints(c, 16);
        if (pts.empty())
            return;
        chords.start(pts.front());
        for (size_t i = 1; i < pts.size(); ++i) {
            const Homogeneous line[2] = {{pts[i - 1].x, pts[i - 1].y, 1}, {pts[i].x, pts[i].y, 1}};
            chords.piece(line, 1);
        }
        chords.finish();
        if (box)
            for (const Pt2& q : pts)
                box->add(q.x, q.y);
        return;
    }
    bool started = false;
    eachPiece(c, [&](const Homogeneous* b) {
        if (box)
            pieceExtremes(*box, b, c.degree, c.weights.empty());
        const Pt2 from = seen(b[0]);
        if (!started) {
            chords.start(from);
            started = true;
        } else if (const Pt2& at = chords.last();
                   (from.x != at.x || from.y != at.y) && std::hypot(from.x - at.x, from.y - at.y) > tol) {
            chords.chord(from); // a knot the curve breaks at
        }
        chords.piece(b, c.degree);
    });
    chords.finish();
}

std::optional<std::pair<Pt2, Pt2>> curveEnds(const Nurbs& c)
{
    if (!c.valid() || c.degree > kPieceDegree) {
        const std::vector<Pt2> pts = nurbsPoints(c, 1);
        return pts.empty() ? std::nullopt : std::optional(std::pair(pts.front(), pts.back()));
    }
    int first = c.degree, last = int(c.controls.size()) - 1;
    while (!(c.knots[first] < c.knots[first + 1]))
        ++first;
    while (!(c.knots[last] < c.knots[last + 1]))
        --last;
    Homogeneous b[kPieceDegree + 1];
    bezierOf(c, first, b);
    const Pt2 start = seen(b[0]);
    bezierOf(c, last, b);
    return std::pair(start, seen(b[c.degree]));
}

Box curveBox(const Nurbs& c)
{
    Box box;
    if (!c.valid())
        return box;
    if (c.degree > kPieceDegree) {
        for (const Pt2& q : nurbsPoints(c, 16))
            box.add(q.x, q.y);
        return box;
    }
    eachPiece(c, [&](const Homogeneous* b) { pieceExtremes(box, b, c.degree, c.weights.empty()); });
    return box;
}

} // namespace kelvor::cad::geom
