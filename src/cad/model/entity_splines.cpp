// Splines and ellipses kept as read: a spline drawn as the curve of its
// control points and knots (fit points only: the curve through them), an
// ellipse as its arc. A spline is bounded by its control and fit points
// (its curve stays within them), an ellipse by its whole turn.
#include "cad/model/entity_kept.h"

#include "cad/model/entity_draw.h"
#include "cad/model/geom_snap.h"
#include "cad/model/geom_spline.h"

#include <algorithm>
#include <cmath>

namespace kelvor::cad {

namespace {

using namespace kept;

// A spline as its groups define it: the curve of its control points,
// knots and weights, or (fit points only) the curve through its fit points.
std::vector<Pt2> splinePoints(const KeptGroups& g)
{
    std::vector<double> knots, weights;
    knots.reserve(std::min(g.size(), size_t(std::max(0.0, first(g, 72, 0)))));
    for (const KeptGroup& k : g)
        if (k.code == 40 || k.code == 41)
            if (const auto v = keptNumber(k))
                (k.code == 40 ? knots : weights).push_back(*v);
    const std::vector<Pt2> controls = points(g, 10), fit = points(g, 11);
    if (!(int(first(g, 70, 0)) & 4))
        weights.clear();
    std::vector<Pt2> pts = geom::nurbsPoints(int(first(g, 71, 3)), knots, controls, weights, 16);
    if (pts.empty() && fit.size() > 1) {
        const std::vector<Pt2> start = points(g, 12), end = points(g, 13);
        pts = geom::splineThrough(fit, start.empty() ? Pt2{0, 0} : start[0], end.empty() ? Pt2{0, 0} : end[0], 16);
    }
    return pts.empty() ? controls : pts;
}

void drawSpline(const Entity& e, DrawSink& s)
{
    std::vector<Pt2> pts = splinePoints(e.data().rare().foreignBody);
    if (!pts.empty())
        s.path(pts, false);
}

Box splineBox(const Entity& e)
{
    const KeptGroups& g = e.data().rare().foreignBody;
    Box b;
    for (int code : {10, 11})
        for (const Pt2& p : points(g, code))
            b.add(p.x, p.y);
    return b;
}

void drawEllipse(const Entity& e, DrawSink& s)
{
    const KeptGroups& g = e.data().rare().foreignBody;
    Shape out;
    [&] {
        const std::vector<Pt2> centre = points(g, 10), axis = points(g, 11);
        if (centre.empty() || axis.empty())
            return;
        const double t0 = first(g, 41, 0);
        double t1 = first(g, 42, 2 * M_PI);
        while (t1 <= t0)
            t1 += 2 * M_PI;
        // seen from below (extrusion -z) the minor axis turns the other way
        const double ratio = first(g, 40, 1) * (first(g, 230, 1) < 0 ? -1 : 1);
        const bool whole = t1 - t0 >= 2 * M_PI - 1e-9;
        std::vector<Pt2> pts = ellipsePoints(centre[0], axis[0], ratio, t0, t1);
        if (whole)
            pts.pop_back();
        out.push_back(Chain{std::move(pts), whole});
    }();
    s.chains(out);
}

// Its centre and the end of its major axis (relative to it): a circle of
// that radius holds it.
Box ellipseBox(const Entity& e)
{
    const KeptGroups& g = e.data().rare().foreignBody;
    const std::vector<Pt2> c = points(g, 10), axis = points(g, 11);
    Box b;
    if (c.empty() || axis.empty())
        return b;
    const double r = std::hypot(axis[0].x, axis[0].y);
    b.add(c[0].x - r, c[0].y - r);
    b.add(c[0].x + r, c[0].y + r);
    return b;
}

// Its curve's two ends.
void splineSnaps(const Entity& e, const geom::Curve*, int osmode, SnapSink& out)
{
    if (!(osmode & 1))
        return;
    const std::vector<Pt2> pts = splinePoints(e.data().rare().foreignBody);
    if (pts.empty())
        return;
    out.see(1, pts.front(), 0);
    out.see(1, pts.back(), 0);
}

// Its centre, the ends of its axes that lie on its arc, and an arc's ends.
void ellipseSnaps(const Entity& e, const geom::Curve*, int osmode, SnapSink& out)
{
    const KeptGroups& g = e.data().rare().foreignBody;
    const std::vector<Pt2> centre = points(g, 10), axis = points(g, 11);
    if (centre.empty() || axis.empty())
        return;
    const Pt2 c = centre[0], m = axis[0];
    const double z = first(g, 30, 0), t0 = first(g, 41, 0);
    double t1 = first(g, 42, 2 * M_PI);
    while (t1 <= t0)
        t1 += 2 * M_PI;
    const double ratio = first(g, 40, 1) * (first(g, 230, 1) < 0 ? -1 : 1);
    auto at = [&](double t) {
        const double cs = std::cos(t), sn = std::sin(t) * ratio;
        return Pt2{c.x + m.x * cs - m.y * sn, c.y + m.y * cs + m.x * sn};
    };
    const bool whole = t1 - t0 >= 2 * M_PI - 1e-9;
    if (osmode & 4)
        out.see(4, c, z);
    if (osmode & 16)
        for (int k = 0; k < 4; ++k) {
            double t = k * M_PI / 2;
            while (t < t0)
                t += 2 * M_PI;
            if (whole || t <= t1 + 1e-12)
                out.see(16, at(t), z);
        }
    if ((osmode & 1) && !whole) {
        out.see(1, at(t0), z);
        out.see(1, at(t1), z);
    }
}

// Its control and fit points move, its end tangents turn.
const PlainForm kSplineForm{{10, 11}, {12, 13}, {}, true};

} // namespace

const KindRow kSplineRow{.kind = EntityKind::Foreign, .dxfName = "SPLINE", .objectName = "AcDbSpline",
                         .automation = 31, .has = 0, .box = splineBox, .draw = drawSpline,
                         .snaps = splineSnaps,
                         .takes = [](const Entity::Data& d, const Affine& t) { return plainTakes(kSplineForm, d, t); },
                         .transform = [](EntityKind, Entity::Data& d, const Affine& t) {
                             transformPlain(kSplineForm, d.rareMut().foreignBody, t);
                         }};
const KindRow kEllipseRow{.kind = EntityKind::Foreign, .dxfName = "ELLIPSE", .objectName = "AcDbEllipse",
                          .automation = 16, .has = 0, .box = ellipseBox, .draw = drawEllipse,
                          .snaps = ellipseSnaps,
                          .takes = [](const Entity::Data& d, const Affine& t) {
                              return plainTakes(PlainForm{}, d, t) && (t.even() || !tiltedEllipse(d));
                          },
                          .transform = ellipseTransform};

void addSplineRows(KindRows& rows)
{
    rows.add(kSplineRow);
    rows.add(kEllipseRow);
}

} // namespace kelvor::cad
