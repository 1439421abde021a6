/*
 * Clips line segments and polygons to an axis-aligned rectangle: segments by narrowing a parameter
 * range along them, polygons by cutting against one rectangle edge at a time.
 */
#include "cad/ui/scene_clip.h"

#include <algorithm>

namespace kelvor::scene {

// Liang-Barsky: clips the segment to the rectangle; false when nothing is left.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, double xmin, double ymin, double xmax, double ymax)
{
    // The kept part is x0 + t*dx for t in [t0, t1]; p and q pair each edge's direction with its
    // distance from the start.
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: wholly outside when the start lies beyond it, otherwise no limit.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        // Entering the edge raises t0, leaving lowers t1; for example, from x -1 to 1 against xmin
        // 0, r = -1 / -2 = 0.5, so t0 becomes 0.5 and the start moves to x 0.
        if (p[i] < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
    }
    // The new start is kept aside, because the end is computed from the old x0 and y0.
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    return true;
}

// Sutherland-Hodgman against an axis-aligned rectangle.
QPolygonF clipPolygon(const QPolygonF& in, double xmin, double ymin, double xmax, double ymax)
{
    QPolygonF poly = in;
    // Stops once a pass leaves nothing.
    for (int edge = 0; edge < 4 && !poly.isEmpty(); ++edge) {
        auto inside = [&](const QPointF& p) {
            switch (edge) {
            case 0: return p.x() >= xmin;
            case 1: return p.x() <= xmax;
            case 2: return p.y() >= ymin;
            default: return p.y() <= ymax;
            }
        };
        auto cross = [&](const QPointF& a, const QPointF& b) {
            double t;
            switch (edge) {
            // Called only when the two points lie on opposite sides, so the divisor is never zero.
            case 0: t = (xmin - a.x()) / (b.x() - a.x()); break;
            case 1: t = (xmax - a.x()) / (b.x() - a.x()); break;
            case 2: t = (ymin - a.y()) / (b.y() - a.y()); break;
            default: t = (ymax - a.y()) / (b.y() - a.y()); break;
            }
            return a + (b - a) * t;
        };
        QPolygonF out;
        for (qsizetype i = 0; i < poly.size(); ++i) {
            const QPointF& cur = poly[i];
            // For the first vertex the previous one is the last, closing the loop.
            const QPointF& prev = poly[(i + poly.size() - 1) % poly.size()];
            if (inside(cur)) {
                if (!inside(prev))
                    out << cross(prev, cur);
                out << cur;
            } else if (inside(prev)) {
                out << cross(prev, cur);
            }
        }
        poly = out;
    }
    return poly;
}

} // namespace kelvor::scene
