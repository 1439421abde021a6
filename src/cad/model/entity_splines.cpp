// Splines and ellipses kept as read: a spline drawn as the curve of its
// control points and knots (fit points only: the curve through them), an
// ellipse as its arc. A spline is bounded by its control and fit points
// and by what holds the curve drawn (the convex hull of the control points
// of a curve of positive weights), an ellipse by its whole turn.
#include "cad/model/entity_kept.h"

#include "cad/model/entity_draw.h"
#include "cad/model/geom_snap.h"
#include "cad/model/geom_spline.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelvor::cad {

namespace {

using namespace kept;

// A spline as its groups define it: the curve of its control points,
// knots and weights, or (fit points only) the curve through its fit
// points; else (not valid) its control points, drawn joined. Made in c,
// whose room is kept from its last use.
void splineCurve(const PackedGroups& g, geom::Nurbs& c)
{
    c.degree = int(first(g, 71, 3));
    c.knots.clear();
    c.controls.clear();
    c.weights.clear();
    c.knots.reserve(std::min(g.size(), size_t(std::max(0.0, first(g, 72, 0)))));
    c.controls.reserve(std::min(g.size(), size_t(std::max(0.0, first(g, 73, 0)))));
    std::vector<Pt2> fit;
    std::optional<double> flags;
    // one walk over the groups: a point is its x (10, 11) with its y (20, 21) right after
    double x = 0;
    int xCode = 0; // of the group before when it held a number, else 0
    g.walk([&](const PackedGroups::Held& k) {
        const int code = k.code;
        if (code == 10 || code == 11) {
            const std::optional<double> v = keptNumber(k);
            x = v.value_or(0);
            xCode = v ? code : 0;
            return;
        }
        if ((code == 20 || code == 21) && code == xCode + 10) {
            if (const auto y = keptNumber(k))
                (code == 20 ? c.controls : fit).push_back({x, *y});
        } else if (code == 40 || code == 41) {
            if (const auto v = keptNumber(k))
                (code == 40 ? c.knots : c.weights).push_back(*v);
        } else if (code == 70 && !flags) { // the first that holds a number, as first() reads them
            flags = keptNumber(k);
        }
        xCode = 0;
    });
    if (!(int(flags.value_or(0)) & 4))
        c.weights.clear();
    if (c.valid() || fit.size() <= 1)
        return;
    const std::vector<Pt2> start = points(g, 12), end = points(g, 13);
    if (std::optional<geom::Nurbs> through =
            geom::curveThrough(fit, start.empty() ? Pt2{0, 0} : start[0], end.empty() ? Pt2{0, 0} : end[0])) {
        c = std::move(*through);
        return;
    }
    c.knots.clear(); // two fit points, or fit points no cubic passes: their line
    c.controls = fit;
}

// Its points, segsPerSpan to each knot span.
std::vector<Pt2> splinePoints(const PackedGroups& g, int segsPerSpan)
{
    geom::Nurbs c;
    splineCurve(g, c);
    std::vector<Pt2> pts = geom::nurbsPoints(c, segsPerSpan);
    return pts.empty() ? std::move(c.controls) : pts;
}

// Control points from which a spline is left to be read when first shown:
// a shorter one costs less to read at once than to come back to.
constexpr double kReadLater = 32;

void drawSpline(const Entity& e, DrawSink& s)
{
    const PackedGroups& g = e.data().rare().foreignBody;
    // its box holds what is drawn: a sheet of them is bounded before a view without reading them
    if (first(g, 73, 0) >= kReadLater && s.curveLater(e.box()))
        return;
    // a sheet of splines is drawn in the room of its largest, not in an allocation for each
    thread_local geom::Nurbs c;
    splineCurve(g, c);
    if (c.valid())
        s.curve(c);
    else if (!c.controls.empty())
        s.path(c.controls, false);
}

// Its control and fit points, read as points() reads them but in one walk
// (a sheet's first paint bounds every spline so); a curve drawn through its
// fit points, which may swing out past them, by its own control points too.
Box splineBox(const Entity& e)
{
    const PackedGroups& g = e.data().rare().foreignBody;
    Box b;
    size_t fit = 0;
    std::optional<double> x;
    int xCode = 0;
    g.walk([&](const PackedGroups::Held& k) {
        if (x && k.code == xCode + 10)
            if (const auto y = keptNumber(k)) {
                b.add(*x, *y);
                fit += xCode == 11;
            }
        xCode = k.code;
        x = k.code == 10 || k.code == 11 ? keptNumber(k) : std::nullopt;
    });
    if (fit > 1) {
        geom::Nurbs c;
        splineCurve(g, c);
        for (const Pt2& p : c.controls)
            b.add(p.x, p.y);
    }
    return b;
}

// An ellipse as the drawing shows it: its centre, its major axis and its
// minor one (the ratio of the major turned a quarter about its extrusion,
// seen from above, so that one in a tilted plane is drawn flattened), and
// its parameters' span.
struct EllipseSeen {
    Pt2 c, major, minor;
    double z = 0, t0 = 0, t1 = 2 * M_PI;
    Pt2 at(double t) const
    {
        const double cs = std::cos(t), sn = std::sin(t);
        return {c.x + major.x * cs + minor.x * sn, c.y + major.y * cs + minor.y * sn};
    }
    bool whole() const { return t1 - t0 >= 2 * M_PI - 1e-9; }
};
std::optional<EllipseSeen> ellipseSeen(const PackedGroups& g)
{
    const std::vector<Pt2> centre = points(g, 10), axis = points(g, 11);
    if (centre.empty() || axis.empty())
        return std::nullopt;
    EllipseSeen e;
    e.c = centre[0];
    e.major = axis[0];
    e.z = first(g, 30, 0);
    e.t0 = first(g, 41, 0);
    e.t1 = first(g, 42, 2 * M_PI);
    while (e.t1 <= e.t0)
        e.t1 += 2 * M_PI;
    const double ratio = first(g, 40, 1), mz = first(g, 31, 0);
    const double n[3] = {first(g, 210, 0), first(g, 220, 0), first(g, 230, 1)};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // its extrusion across the major axis, of which the drawing's plane keeps x and y
    const double k = len > 0 ? ratio / len : ratio;
    e.minor = len > 0 ? Pt2{k * (n[1] * mz - n[2] * e.major.y), k * (n[2] * e.major.x - n[0] * mz)}
                      : Pt2{-ratio * e.major.y, ratio * e.major.x};
    return e;
}

void drawEllipse(const Entity& e, DrawSink& s)
{
    const std::optional<EllipseSeen> el = ellipseSeen(e.data().rare().foreignBody);
    if (!el)
        return;
    const bool whole = el->whole();
    const double ratio = std::hypot(el->minor.x, el->minor.y) / std::hypot(el->major.x, el->major.y);
    const bool square = std::abs(el->major.x * el->minor.x + el->major.y * el->minor.y)
        <= 1e-12 * (el->major.x * el->major.x + el->major.y * el->major.y);
    std::vector<Pt2> pts;
    if (square && std::isfinite(ratio)) {
        // in the drawing's plane, from above or below: its own extremes are among the points
        const bool below = el->major.x * el->minor.y - el->major.y * el->minor.x < 0;
        pts = ellipsePoints(el->c, el->major, below ? -ratio : ratio, el->t0, el->t1);
    } else {
        // a unit circle's points (cos t, sin t) taken onto its axes
        pts = ellipsePoints({0, 0}, {1, 0}, 1, el->t0, el->t1);
        for (Pt2& p : pts)
            p = {el->c.x + el->major.x * p.x + el->minor.x * p.y, el->c.y + el->major.y * p.x + el->minor.y * p.y};
    }
    if (whole)
        pts.pop_back();
    s.path(pts, whole);
}

// Its centre and the end of its major axis (relative to it): a circle of
// that radius holds it.
Box ellipseBox(const Entity& e)
{
    const PackedGroups& g = e.data().rare().foreignBody;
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
    const std::vector<Pt2> pts = splinePoints(e.data().rare().foreignBody, 1);
    if (pts.empty())
        return;
    out.see(1, pts.front(), 0);
    out.see(1, pts.back(), 0);
}

// Its centre, the ends of its axes that lie on its arc, and an arc's ends.
void ellipseSnaps(const Entity& e, const geom::Curve*, int osmode, SnapSink& out)
{
    const std::optional<EllipseSeen> el = ellipseSeen(e.data().rare().foreignBody);
    if (!el)
        return;
    const bool whole = el->whole();
    if (osmode & 4)
        out.see(4, el->c, el->z);
    if (osmode & 16)
        for (int k = 0; k < 4; ++k) {
            double t = k * M_PI / 2;
            while (t < el->t0)
                t += 2 * M_PI;
            if (whole || t <= el->t1 + 1e-12)
                out.see(16, el->at(t), el->z);
        }
    if ((osmode & 1) && !whole) {
        out.see(1, el->at(el->t0), el->z);
        out.see(1, el->at(el->t1), el->z);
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
