// Lines, points, circles and arcs: their rows and their own members.
#include "cad/model/entity_kinds.h"

#include "cad/model/document.h"
#include "cad/model/entity_access.h"
#include "cad/model/entity_draw.h"
#include "cad/model/entity_shape.h"
#include "cad/model/geom_curve.h"
#include "cad/model/geom_snap.h"

#include <cmath>

namespace kelvor::cad {

namespace {

Shape lineShape(const Entity& e)
{
    const Entity::Data& d = e.data();
    return {Chain{{p2(d.v[0]), p2(d.v[1])}, false}};
}

Box lineBox(const Entity& e)
{
    const Entity::Data& d = e.data();
    Box b;
    b.add(d.v[0].x, d.v[0].y);
    b.add(d.v[1].x, d.v[1].y);
    return b;
}

void lineDraw(const Entity& e, DrawSink& s)
{
    const Entity::Data& d = e.data();
    s.path({p2(d.v[0]), p2(d.v[1])}, false);
}

Shape pointShape(const Entity& e)
{
    return {Chain{{p2(e.data().v[0])}, false}};
}

Box pointBox(const Entity& e)
{
    Box b;
    b.add(e.data().v[0].x, e.data().v[0].y);
    return b;
}

Shape circleShape(const Entity& e)
{
    const Entity::Data& d = e.data();
    // The chain is marked closed, so the last point of the full turn is dropped.
    Chain c{arcPoints(p2(d.v[0]), d.placed().radius, 0, 2 * M_PI), true};
    c.pts.pop_back();
    return {std::move(c)};
}

Box circleBox(const Entity& e)
{
    const Entity::Data& d = e.data();
    Box b;
    // The last point is skipped, as circleShape drops it from its closed chain.
    forArcPoints(p2(d.v[0]), d.placed().radius, 0, 2 * M_PI, [&b](const Pt2& p, bool last) {
        if (!last)
            b.add(p.x, p.y);
    });
    return b;
}

void pointDraw(const Entity& e, DrawSink& s)
{
    s.mark(p2(e.data().v[0]), e.data().placed().rotation);
}

void pointSnaps(const Entity& e, const geom::Curve*, int osmode, SnapSink& out)
{
    const Vertex& v = e.data().v[0];
    // Only bit 8 of osmode applies to a point, and the point reports itself under that code with
    // its own z.
    if (osmode & 8)
        out.see(8, p2(v), v.z);
}

void circleDraw(const Entity& e, DrawSink& s)
{
    const Entity::Data& d = e.data();
    std::vector<Pt2> pts = arcPoints(p2(d.v[0]), d.placed().radius, 0, 2 * M_PI);
    pts.pop_back();
    s.path(pts, true);
}

// Its two halves' centre; a circle has no end and no midpoint.
void circleSnaps(const Entity&, const geom::Curve* c, int osmode, SnapSink& out)
{
    // The curve from circleCurve has two arc halves with the same centre, so that centre is
    // reported once per half.
    if (osmode & 4)
        for (const geom::Seg& seg : c->segs)
            if (geom::isArc(seg))
                out.see(4, geom::arcOf(seg).c, seg.za);
}

bool lineCurve(const Entity& e, geom::Curve& c)
{
    const Entity::Data& d = e.data();
    // The third field is the bulge, the tangent of a quarter of the included angle: 0 for this
    // straight segment, 1 for a half circle, as circleCurve uses.
    c.segs.push_back(geom::Seg{p2(d.v[0]), p2(d.v[1]), 0, d.v[0].z, d.v[1].z, 0});
    return true;
}

// Two halves, so that each keeps a clear chord.
bool circleCurve(const Entity& e, geom::Curve& c)
{
    const Entity::Data& d = e.data();
    const Pt2 cc = p2(d.v[0]);
    const double z = d.v[0].z;
    // For centre (0,0) and radius 2 the halves run from (2,0) to (-2,0) and back, each with bulge
    // 1, which is a half circle.
    const Pt2 e0{cc.x + d.placed().radius, cc.y}, e1{cc.x - d.placed().radius, cc.y};
    c.segs.push_back(geom::Seg{e0, e1, 1, z, z, 0});
    c.segs.push_back(geom::Seg{e1, e0, 1, z, z, 0});
    c.closed = true;
    return true;
}

bool arcCurve(const Entity& e, geom::Curve& c)
{
    const Entity::Data& d = e.data();
    const EntityPlaced& a = d.placed();
    const Pt2 cc = p2(d.v[0]);
    const double z = d.v[0].z;
    // This brings the sweep into [0, 2π). For example, start 350° and end 10° give fmod(-340°) =
    // -340°, and adding a full turn gives 20°.
    double sweep = std::fmod(a.endAngle - a.startAngle, 2 * M_PI);
    if (sweep < 0)
        sweep += 2 * M_PI;
    // Equal start and end angles mean a full turn, not an empty arc.
    if (sweep < 1e-12)
        sweep = 2 * M_PI;
    const double mid = a.startAngle + sweep / 2;
    const Pt2 s{cc.x + a.radius * std::cos(a.startAngle), cc.y + a.radius * std::sin(a.startAngle)};
    const Pt2 m{cc.x + a.radius * std::cos(mid), cc.y + a.radius * std::sin(mid)};
    const Pt2 t{cc.x + a.radius * std::cos(a.endAngle), cc.y + a.radius * std::sin(a.endAngle)};
    // two halves, so that even a nearly full arc keeps a clear chord
    c.segs.push_back(geom::Seg{s, m, std::tan(sweep / 8), z, z, 0});
    c.segs.push_back(geom::Seg{m, t, std::tan(sweep / 8), z, z, 0});
    return true;
}

// Towards the side point's ring, or through it.
Entity* roundOffset(const Entity& e, const geom::Curve& c, const Pt2& p, double dist, bool through)
{
    const Point centre = e.Center();
    const double toP = std::hypot(p.x - centre.x, p.y - centre.y);
    // For an arc, a side point lying on the arc itself gives no side, so no copy is made.
    if (e.kind() == EntityKind::Arc && !(geom::nearest(c, p).dist > 1e-12))
        return nullptr;
    const double r = e.Radius();
    // With r = 5 and dist = 1, a point 7 away gives 6 and a point 3 away gives 4. With through
    // set, the new radius passes through the point.
    const double nr = through ? toP : (toP > r ? r + dist : r - dist);
    // No copy is made when the new radius would not be positive, or when the point lies on the
    // ring.
    if (!(nr > 1e-12) || std::abs(toP - r) < 1e-12)
        return nullptr;
    Entity* copy = e.owner()->copyOf(e);
    copy->setRadius(nr);
    return copy;
}

// A line offsets against its whole length, beyond its ends too.
Entity* lineOffset(const Entity& e, const geom::Curve& c, const Pt2& p, double dist, bool through)
{
    const Pt2 t = c.tangent(0);
    const Pt2 a = c.segs[0].a;
    // The sign of cross tells which side of the line's direction p lies on: positive to the left.
    const double cross = t.x * (p.y - a.y) - t.y * (p.x - a.x);
    if ((t.x == 0 && t.y == 0) || std::abs(cross) < 1e-12)
        return nullptr;
    // The copy moves along the left normal (-t.y, t.x): by ±dist towards p, or by cross itself
    // when through.
    const double d = through ? cross : (cross > 0 ? dist : -dist);
    Entity* copy = e.owner()->copyOf(e);
    std::vector<Vertex> v = copy->vertices();
    for (Vertex& x : v) {
        x.x += -t.y * d;
        x.y += t.x * d;
    }
    copy->setVertices(std::move(v));
    return copy;
}

Entity* lineReshape(Entity& e, bool first, const std::vector<geom::Seg>& segs, const std::vector<Vertex>&)
{
    // The first piece reuses the entity, and each later piece is a copy of it.
    Entity* target = first ? &e : e.owner()->copyOf(e);
    // Only the outer ends of the segment run are kept. A line is straight, so the inner segments
    // add nothing.
    target->setVertices({Vertex{segs.front().a.x, segs.front().a.y, segs.front().za},
                         Vertex{segs.back().b.x, segs.back().b.y, segs.back().zb}});
    return target;
}

// An arc keeps itself for the first piece; a circle becomes arcs.
Entity* roundReshape(Entity& e, bool first, const std::vector<geom::Seg>& segs, const std::vector<Vertex>&)
{
    const Point c = e.Center();
    const double r = e.Radius();
    Entity* target = nullptr;
    if (e.kind() == EntityKind::Arc) {
        target = first ? &e : e.owner()->copyOf(e);
    } else {
        // A circle is never edited in place: every piece, including the first, is a new arc with
        // the circle's settings.
        target = EntityAccess().sibling(e, EntityKind::Arc, *e.owner());
    }
    target->setCenter(c);
    target->setRadius(r);
    // The angles are measured from the centre to the start of the first segment and to the end of
    // the last one.
    target->setAngles(std::atan2(segs.front().a.y - c.y, segs.front().a.x - c.x),
                      std::atan2(segs.back().b.y - c.y, segs.back().b.x - c.x));
    return target;
}

// An uneven scale makes an ellipse of it, which is another kind.
bool roundTakes(const Entity::Data&, const Affine& t)
{
    return t.even();
}

void circleTransform(EntityKind, Entity::Data& d, const Affine& t)
{
    // An even scale only multiplies the radius by the length factor.
    d.placedMut().radius *= t.lengthScale();
}

Shape arcShape(const Entity& e)
{
    const Entity::Data& d = e.data();
    return {Chain{arcPoints(p2(d.v[0]), d.placed().radius, d.placed().startAngle, d.placed().endAngle), false}};
}

Box arcBox(const Entity& e)
{
    const Entity::Data& d = e.data();
    Box b;
    forArcPoints(p2(d.v[0]), d.placed().radius, d.placed().startAngle, d.placed().endAngle,
                 [&b](const Pt2& p, bool) { b.add(p.x, p.y); });
    return b;
}

void arcDraw(const Entity& e, DrawSink& s)
{
    const Entity::Data& d = e.data();
    const EntityPlaced& a = d.placed();
    s.path(arcPoints(p2(d.v[0]), a.radius, a.startAngle, a.endAngle), false);
}

// Its curve is two halves of the arc: their outer ends, where they meet,
// and their centre.
void arcSnaps(const Entity&, const geom::Curve* c, int osmode, SnapSink& out)
{
    // The ends are the outer ends of the two halves, and the midpoint is where the first half
    // ends.
    if (osmode & 1) {
        out.see(1, c->segs.front().a, c->segs.front().za);
        out.see(1, c->segs.back().b, c->segs.back().zb);
    }
    if (osmode & 2)
        out.see(2, c->segs[0].b, c->segs[0].zb);
    if (osmode & 4)
        for (const geom::Seg& seg : c->segs)
            if (geom::isArc(seg))
                out.see(4, geom::arcOf(seg).c, seg.za);
}

// Under an uneven scale a circle or an arc is an ellipse: its axes those
// of the mapped circle, its ends the mapped ends' parameters, run
// counter-clockwise again after a reflection.
std::vector<Entity*> roundBecomes(const Entity& e, Block& into, const Affine& t, int& dropped)
{
    const Entity::Data& d = e.data();
    const EntityPlaced& x = d.placed();
    const double r = x.radius;
    // A zero, negative or NaN radius yields no ellipse and is counted in dropped.
    if (!(r > 0)) {
        ++dropped;
        return {};
    }
    // The mapped images of the two radius vectors along x and y give the ellipse's axes.
    const EllipseAxes axes = ellipseAxes(t.linear(r, 0), t.linear(0, r));
    const Pt2 centre = t.apply(p2(d.v[0]));
    auto param = [&](double ang) { return axes.param(t.linear(r * std::cos(ang), r * std::sin(ang))); };
    double t0 = 0, t1 = 2 * M_PI;
    if (e.kind() == EntityKind::Arc) {
        // A reflection reverses the direction of travel, so the ends swap to keep the arc
        // counter-clockwise.
        t0 = param(t.reflects() ? x.endAngle : x.startAngle);
        t1 = param(t.reflects() ? x.startAngle : x.endAngle);
    }
    auto group = [](int code, double v) { return KeptGroup{code, groupReal(v)}; };
    // The ellipse is built as a Foreign entity, with the ellipse row's record name set through
    // setKeptType.
    Entity* el = EntityAccess().sibling(e, EntityKind::Foreign, into);
    EntityRare& rare = el->data().rareMut();
    EntityAccess().setKeptType(el, kEllipseRow.dxfName);
    // The body uses the DXF ellipse group codes: 10/20/30 for the centre, 11/21/31 for the major
    // axis, 210/220/230 for the extrusion (0,0,1), 40 for the axis ratio, and 41/42 for the
    // parameters.
    rare.foreignBody = {KeptGroup{100, "AcDbEllipse"},
                        group(10, centre.x), group(20, centre.y), group(30, t.height(d.v[0].z)),
                        group(11, axes.major.x), group(21, axes.major.y), group(31, 0),
                        group(210, 0), group(220, 0), group(230, 1),
                        group(40, axes.ratio), group(41, t0), group(42, t1)};
    // The document is told of the change only after the body is filled in.
    into.document().entityChanged(el);
    return {el};
}

// A reflection runs the arc the other way round: its ends swap.
void arcTransform(EntityKind, Entity::Data& d, const Affine& t)
{
    EntityPlaced& a = d.placedMut();
    a.radius *= t.lengthScale();
    const double start = turnedAngle(t, a.startAngle), end = turnedAngle(t, a.endAngle);
    // Without a reflection, the turned angles are stored as they come, with no wrap into [0, 2π).
    if (!t.reflects()) {
        a.startAngle = start;
        a.endAngle = end;
        return;
    }
    // With a reflection, the ends swap and are wrapped back into [0, 2π).
    a.startAngle = std::fmod(end, 2 * M_PI);
    a.endAngle = std::fmod(start, 2 * M_PI);
    for (double* x : {&a.startAngle, &a.endAngle})
        if (*x < 0)
            *x += 2 * M_PI;
}

double lineLength(const Entity& e)
{
    const auto& v = e.data().v;
    // The length includes the change in z, so it is the 3D distance between the ends.
    return std::sqrt(std::pow(v[1].x - v[0].x, 2) + std::pow(v[1].y - v[0].y, 2) + std::pow(v[1].z - v[0].z, 2));
}

double circleArea(const Entity& e)
{
    const double r = e.data().placed().radius;
    return M_PI * r * r;
}

// The segment between the arc and its chord.
double arcArea(const Entity& e)
{
    const EntityPlaced& a = e.data().placed();
    // The sweep is brought into (0, 2π], so equal angles mean a full turn. That gives r²/2·2π =
    // πr², since sin 2π is 0.
    double sweep = a.endAngle - a.startAngle;
    while (sweep <= 0)
        sweep += 2 * M_PI;
    // For example, a sweep of π gives r²π/2, a half disc, because its chord passes through the
    // centre.
    return a.radius * a.radius / 2 * (sweep - std::sin(sweep));
}

} // namespace

// The has flags are what the accessors below check through need. For example, Center and Radius
// need HasCentre, which among these rows only the circle and arc rows set.
const KindRow kLineRow{.kind = EntityKind::Line, .dxfName = "LINE", .objectName = "AcDbLine", .automation = 19,
                       .has = HasThickness | HasPlacement | HasEnds | HasLength, .points = 2, .shape = lineShape, .box = lineBox,
                       .draw = lineDraw, .curve = lineCurve, .snaps = chainSnaps, .offset = lineOffset, .reshape = lineReshape, .length = lineLength};
const KindRow kPointRow{.kind = EntityKind::Point, .dxfName = "POINT", .objectName = "AcDbPoint", .automation = 22,
                        .has = HasThickness | HasPlacement | HasPosition | HasCoordinates, .points = 1, .stride = 3,
                        .shape = pointShape,
                        .box = pointBox, .draw = pointDraw, .snaps = pointSnaps};
const KindRow kCircleRow{.kind = EntityKind::Circle, .dxfName = "CIRCLE", .objectName = "AcDbCircle", .automation = 8,
                         .has = HasThickness | HasPlacement | HasCentre | HasArea, .points = 1, .shape = circleShape,
                         .box = circleBox, .draw = circleDraw, .curve = circleCurve, .snaps = circleSnaps, .takes = roundTakes,
                         .transform = circleTransform, .offset = roundOffset, .reshape = roundReshape, .becomes = roundBecomes,
                         .area = circleArea};
const KindRow kArcRow{.kind = EntityKind::Arc, .dxfName = "ARC", .objectName = "AcDbArc", .automation = 4,
                      .has = HasThickness | HasPlacement | HasCentre | HasAngles | HasArea, .points = 1,
                      .shape = arcShape,
                      .box = arcBox, .draw = arcDraw, .curve = arcCurve, .snaps = arcSnaps, .takes = roundTakes, .transform = arcTransform,
                      .offset = roundOffset, .reshape = roundReshape, .becomes = roundBecomes, .area = arcArea};

void addCurveRows(KindRows& rows)
{
    rows.add(kLineRow);
    rows.add(kPointRow);
    rows.add(kCircleRow);
    rows.add(kArcRow);
}

// --- line

namespace {
Point pointOf(const Vertex& v) { return {v.x, v.y, v.z}; }
// Moves a vertex, keeping its bulge and widths.
void place(VertexList& v, size_t i, const Point& p)
{
    v.coordinate(i, 0) = p.x;
    v.coordinate(i, 1) = p.y;
    v.coordinate(i, 2) = p.z;
}
} // namespace

Point Entity::StartPoint() const
{
    need(kindHas(kind_, HasEnds), "StartPoint");
    return pointOf(dat()->v[0]);
}

void Entity::setStartPoint(const Point& p)
{
    // This is called only for its kind check, and its result is discarded. Every setter checks in
    // the same order: kind, finite input, writable, then writes and calls changed.
    StartPoint();
    needFinite(p);
    writable();
    place(dat()->v, 0, p);
    changed();
}

Point Entity::EndPoint() const
{
    need(kindHas(kind_, HasEnds), "EndPoint");
    return pointOf(dat()->v[1]);
}

void Entity::setEndPoint(const Point& p)
{
    EndPoint();
    needFinite(p);
    writable();
    place(dat()->v, 1, p);
    changed();
}

// --- point

Point Entity::Coordinate3() const
{
    need(kindHas(kind_, HasPosition), "Coordinates");
    return pointOf(dat()->v[0]);
}

void Entity::setCoordinate3(const Point& p)
{
    Coordinate3();
    needFinite(p);
    writable();
    place(dat()->v, 0, p);
    changed();
}

// --- circle and arc

Point Entity::Center() const
{
    need(kindHas(kind_, HasCentre), "Center");
    return pointOf(dat()->v[0]);
}

void Entity::setCenter(const Point& p)
{
    Center();
    needFinite(p);
    writable();
    // Unlike place, this replaces the whole vertex, not only its coordinates.
    dat()->v.set(0, Vertex{p.x, p.y, p.z});
    changed();
}

double Entity::Radius() const
{
    need(kindHas(kind_, HasCentre), "Radius");
    return dat()->placed().radius;
}

void Entity::setRadius(double r)
{
    Radius();
    needFinite({r});
    writable();
    // This test also refuses NaN, since the comparison is false for it.
    if (!(r > 0))
        fault(fail::Failed, QStringLiteral("the radius must be positive"));
    dat()->placedMut().radius = r;
    changed();
}

double Entity::StartAngle() const
{
    need(kindHas(kind_, HasAngles), "StartAngle");
    return dat()->placed().startAngle;
}

double Entity::EndAngle() const
{
    need(kindHas(kind_, HasAngles), "EndAngle");
    return dat()->placed().endAngle;
}

void Entity::setAngles(double start, double end)
{
    need(kindHas(kind_, HasAngles), "setAngles");
    needFinite({start, end});
    writable();
    // Each angle is wrapped into [0, 2π). For example, -π/2 becomes 3π/2 and 5π becomes π.
    auto turn = [](double a) {
        a = std::fmod(a, 2 * M_PI);
        return a < 0 ? a + 2 * M_PI : a;
    };
    dat()->placedMut().startAngle = turn(start);
    dat()->placedMut().endAngle = turn(end);
    changed();
}

} // namespace kelvor::cad
