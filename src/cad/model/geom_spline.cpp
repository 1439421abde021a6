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
    const int n = int(fit.size()) - 1; // the last point's index
    if (n < 2)
        return fit;
    std::vector<double> u(n + 1, 0.0);
    double total = 0;
    for (int k = 1; k <= n; ++k)
        total += dist(fit[k - 1], fit[k]);
    if (!(total > 0))
        return fit;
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
                    return fit;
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
            return fit;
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
    return nurbsPoints(p, t, c, {}, segsPerSpan);
}

} // namespace kelvor::cad::geom
