/*
 * Samples elliptic arcs into points that include their extremes, and reduces a bulged segment to
 * such samples through its circular arc, and an extrusion to its plane's axes seen from above.
 */
#include "cad/model/entity_kept.h"

#include "cad/model/geom_curve.h"

#include <algorithm>
#include <cmath>

namespace kelvor::cad::kept {

std::vector<Pt2> ellipsePoints(const Pt2& c, const Pt2& major, double ratio, double t0, double t1)
{
    // It takes 64 steps per full turn, and at least 8, so a quarter turn from 0 to π/2 gives 16.
    const int n = std::max(8, int(std::ceil(64 * (t1 - t0) / (2 * M_PI))));
    std::vector<double> params;
    for (int i = 0; i <= n; ++i)
        params.push_back(t0 + (t1 - t0) * i / n);
    // Each far parameter repeats every π. Stepping from its last value at or below t0 adds the
    // ones inside (t0, t1].
    for (double far : {std::atan2(-ratio * major.y, major.x), std::atan2(ratio * major.x, major.y)})
        for (double t = far - 2 * M_PI * std::ceil((far - t0) / (2 * M_PI)); t <= t1; t += M_PI)
            if (t > t0)
                params.push_back(t);
    std::sort(params.begin(), params.end());
    std::vector<Pt2> out;
    for (double t : params) {
        const double cs = std::cos(t), sn = std::sin(t) * ratio;
        out.push_back({c.x + major.x * cs - major.y * sn, c.y + major.y * cs + major.x * sn});
    }
    return out;
}

void appendBulge(std::vector<Pt2>& out, const Pt2& a, const Pt2& b, double bulge)
{
    if (std::abs(bulge) < 1e-12 || (a.x == b.x && a.y == b.y)) {
        out.push_back(b);
        return;
    }
    const geom::ArcInfo arc = geom::arcOf(geom::Seg{a, b, bulge});
    const double from = std::min(arc.a0, arc.a0 + arc.sweep);
    std::vector<Pt2> pts = ellipsePoints(arc.c, {arc.r, 0}, 1, from, from + std::abs(arc.sweep));
    if (arc.sweep < 0)
        std::reverse(pts.begin(), pts.end());
    // b is set exactly, and a, which the caller already holds, is skipped.
    pts.back() = b;
    out.insert(out.end(), pts.begin() + 1, pts.end());
}

Ocs ocsOfNormal(double n[3])
{
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A zero or non-number length yields the plain plane.
    if (!(len > 0))
        return {};
    for (int k = 0; k < 3; ++k)
        n[k] /= len;
    if (n[0] == 0 && n[1] == 0)
        return n[2] > 0 ? Ocs{} : Ocs{{-1, 0}, {0, 1}};
    const Axes a = axesOf({n[0], n[1], n[2]});
    return {{a.x.x, a.x.y}, {a.y.x, a.y.y}};
}

} // namespace kelvor::cad::kept
