// Lightweight, old-style 2D and 3D polylines: their rows and their own
// members.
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

// The points a polyline's outline runs through, in order; true when it is
// closed.
template <class V, class F>
bool forPoints(EntityKind kind, const Entity::Data& d, const V& v, F&& f)
{
    if (v.empty())
        return false;
    f(p2(v[0]));
    // Flat means any kind other than Polyline3d. A 3D polyline's segments are passed with bulge 0,
    // so they stay straight even if their vertices hold a bulge.
    const bool flat = kind != EntityKind::Polyline3d;
    // Writing `i + 1 < size` rather than `i < size - 1` keeps the bound from wrapping when the
    // list is empty. With one vertex the loop does not run, and only the first point is emitted.
    for (size_t i = 0; i + 1 < v.size(); ++i)
        forBulgeArcPoints(p2(v[i]), p2(v[i + 1]), flat ? v[i].bulge : 0, f);
    // Bit 1 of polyFlags is the closed flag. A closed list of one vertex still returns false,
    // because no closing segment can be formed.
    if ((d.polyFlags & 1) && v.size() > 1) {
        if (flat && std::abs(v.back().bulge) > 1e-12) {
            // the closing arc less its end, which is the first point
            bool held = false;
            Pt2 last;
            // Each point is passed on only when the next one arrives, so the arc's final point is
            // never emitted. For example, arc points p0, p1, p2 give f(p0) and f(p1). The first
            // vertex is not repeated.
            forBulgeArcPoints(p2(v.back()), p2(v.front()), v.back().bulge, [&](const Pt2& p) {
                if (held)
                    f(last);
                last = p;
                held = true;
            });
        }
        // A straight closing segment adds no points here. Returning true lets the caller join the
        // last point back to the first.
        return true;
    }
    return false;
}

template <class F>
bool forPathPoints(EntityKind kind, const Entity::Data& d, F&& f)
{
    // The generic lambda lets forPoints run on whatever vertex list type withPathVertices hands
    // it. forPoints' closed result is passed straight through.
    return withPathVertices(d, [&](const auto& v) { return forPoints(kind, d, v, f); });
}

Shape polylineShape(const Entity& e)
{
    // An empty vertex list gives an empty Shape, not a chain with no points.
    if (withPathVertices(e.data(), [](const auto& v) { return v.empty(); }))
        return {};
    Chain c;
    c.closed = forPathPoints(e.kind(), e.data(), [&c](const Pt2& p) { c.pts.push_back(p); });
    return {std::move(c)};
}

Box polylineBox(const Entity& e)
{
    Box b;
    // The box takes every emitted point, so a bulged segment's arc widens it as far as its points
    // reach.
    forPathPoints(e.kind(), e.data(), [&b](const Pt2& p) { b.add(p.x, p.y); });
    return b;
}

void polylineDraw(const Entity& e, DrawSink& s)
{
    const Entity::Data& d = e.data();
    // When fit vertices are present they are drawn instead of the entity's own vertices.
    const std::vector<Vertex>& fit = d.rare().parts().fit;
    // the sink takes whole vertices: the entity's own are copied into one
    // list kept for the next polyline
    static thread_local std::vector<Vertex> own;
    if (fit.empty())
        d.v.copyTo(own);
    const std::vector<Vertex>& v = fit.empty() ? own : fit;
    if (!v.empty())
        s.polyline(v, (d.polyFlags & 1) && v.size() > 1, e.kind() != EntityKind::Polyline3d, d.polyFlags & 128);
}

// An uneven scale would bend its arcs into ellipses.
bool flatPolylineTakes(const Entity::Data& d, const Affine& t)
{
    // An even transform is always taken. Otherwise it is taken only when neither the vertices nor
    // the fit points have a bulge. When it is refused, placedCopies falls back to the row's
    // becomes.
    return t.even() || (!hasBulges(d.v) && !hasBulges(d.rare().parts().fit));
}

void flatPolylineTransform(EntityKind, Entity::Data& d, const Affine& t)
{
    // Only the constant width and the elevation are adjusted by this function; the vertices are
    // not touched by it.
    d.constWidth *= t.lengthScale();
    d.elevation = t.height(d.elevation);
}

template <class V>
double lengthAlong(const Entity& e, const V& v)
{
    const bool flat = e.kind() != EntityKind::Polyline3d;
    double len = 0;
    const size_t n = v.size();
    // A closed polyline has n segments, the last wrapping to vertex 0. An open one has n − 1, and
    // an empty list has 0, which keeps n − 1 from wrapping.
    const size_t segs = (e.data().polyFlags & 1) ? n : (n ? n - 1 : 0);
    for (size_t i = 0; i < segs; ++i) {
        const Vertex& a = v[i];
        const Vertex& b = v[(i + 1) % n];
        // A 3D chord includes the z difference; a flat chord ignores z.
        double chord = !flat ? std::sqrt(std::pow(b.x - a.x, 2) + std::pow(b.y - a.y, 2) + std::pow(b.z - a.z, 2))
                             : std::hypot(b.x - a.x, b.y - a.y);
        if (flat && std::abs(a.bulge) > 1e-12 && chord > 0) {
            // The bulge is the tangent of a quarter of the arc's angle, and arc length is r·θ. For
            // example, bulge 1 with chord 2 gives θ = π and r = 2/(2·sin(π/2)) = 1, so the length
            // is π.
            const double theta = 4 * std::atan(std::abs(a.bulge));
            const double r = chord / (2 * std::sin(theta / 2));
            chord = r * theta;
        }
        len += chord;
    }
    return len;
}

double polylineLength(const Entity& e)
{
    return withPathVertices(e.data(), [&](const auto& v) { return lengthAlong(e, v); });
}

// As if closed, arcs of bulged segments included.
template <class V>
double areaWithin(const Entity& e, const V& v)
{
    const bool flat = e.kind() != EntityKind::Polyline3d, closed = e.data().polyFlags & 1;
    const size_t n = v.size();
    // Fewer than two vertices enclose nothing, so the area is 0.
    if (n < 2)
        return 0;
    const double ox = v[0].x, oy = v[0].y; // shift for precision with large coordinates
    double s = 0;
    // The shoelace sum always includes the edge from the last vertex back to the first, whether or
    // not the polyline is closed.
    for (size_t i = 0; i < n; ++i) {
        const Vertex& a = v[i];
        const Vertex& b = v[(i + 1) % n];
        const double ax = a.x - ox, ay = a.y - oy, bx = b.x - ox, by = b.y - oy;
        s += ax * by - bx * ay;
        // The last vertex's bulge belongs to the closing segment. It counts only when the polyline
        // is closed; an open one takes that edge as a straight chord.
        if (flat && std::abs(a.bulge) > 1e-12 && (i + 1 < n || closed)) {
            const double chord = std::hypot(bx - ax, by - ay);
            const double theta = 4 * std::atan(a.bulge);
            const double r = chord / (2 * std::sin(std::abs(theta) / 2));
            // The circular segment's area is r²/2·(θ − sin θ). Positive bulges add it and negative
            // ones subtract it, doubled to match s, which is twice the signed area. For bulge 1 on
            // chord 2: θ = π, r = 1, segment = π/2, so s gains π.
            const double seg = r * r / 2 * (std::abs(theta) - std::sin(std::abs(theta)));
            s += 2 * seg * (a.bulge > 0 ? 1 : -1);
        }
    }
    // Taking the absolute value makes the result the same for either winding; halving turns the
    // doubled sum into the area.
    return std::abs(s) / 2;
}

double polylineArea(const Entity& e)
{
    return withPathVertices(e.data(), [&](const auto& v) { return areaWithin(e, v); });
}

// Flat polylines lie at their elevation; a 3D polyline's vertices carry
// their own heights.
template <class V>
bool curveThrough(const Entity& e, const V& v, geom::Curve& c)
{
    const Entity::Data& d = e.data();
    // With fewer than two vertices there is no segment; c is left unchanged and false is returned.
    if (v.size() < 2)
        return false;
    const bool flat = e.kind() != EntityKind::Polyline3d;
    auto zOf = [&](const Vertex& x) { return flat ? d.elevation : x.z; };
    c.closed = (d.polyFlags & 1) != 0;
    const size_t n = v.size();
    // A closed polyline adds the wrapping segment from the last vertex back to the first.
    const size_t segs = c.closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const Vertex& a = v[i];
        const Vertex& b = v[(i + 1) % n];
        // The last field records the index of the vertex the segment starts at. polylineReshape
        // uses it to look up widths in the original vertex list.
        c.segs.push_back(geom::Seg{p2(a), p2(b), flat ? a.bulge : 0, zOf(a), zOf(b), int(i)});
    }
    return true;
}

bool polylineCurve(const Entity& e, geom::Curve& c)
{
    return withPathVertices(e.data(), [&](const auto& v) { return curveThrough(e, v, c); });
}

Entity* polylineOffset(const Entity& e, const geom::Curve& c, const Pt2& p, double dist, bool through)
{
    // When geom::sideDistance gives no distance for p, no offset is made.
    const std::optional<double> d = geom::sideDistance(c, p, dist, through);
    if (!d)
        return nullptr;
    // The offset is computed from the entity's own vertices and closed flag, not from c's
    // segments.
    const std::vector<geom::OffsetVertex> nv = geom::offsetPolyline(e.vertices(), e.Closed(), *d);
    if (nv.empty())
        return nullptr;
    // The copy is made in e's own block.
    Entity* copy = e.owner()->copyOf(e);
    std::vector<Vertex> v = copy->vertices();
    // Only x, y and bulge come from the offset. z, widths and other vertex fields keep the copied
    // values.
    for (size_t i = 0; i < v.size(); ++i) {
        v[i].x = nv[i].x;
        v[i].y = nv[i].y;
        v[i].bulge = nv[i].bulge;
    }
    copy->setVertices(std::move(v));
    return copy;
}

// A flat vertex list from the piece; the widths of the vertex each of its
// segments started at. The piece is open.
Entity* polylineReshape(Entity& e, bool first, const std::vector<geom::Seg>& segs, const std::vector<Vertex>& original)
{
    // The first piece reshapes e itself; each later piece becomes a new copy in e's block.
    Entity* target = first ? &e : e.owner()->copyOf(e);
    const bool is3d = e.kind() == EntityKind::Polyline3d;
    // Only a Polyline2d takes its elevation as vertex z; an LwPolyline's vertices get z 0.
    const double elevation = e.kind() == EntityKind::Polyline2d ? e.Elevation() : 0;
    // Widths are copied only for a vertex index inside `original`; any other index leaves the
    // defaults. For the end vertex, the start width takes the original's end width, so the width
    // carries on unbroken.
    auto widths = [&](int vertex, Vertex& x, bool end) {
        if (vertex >= 0 && vertex < int(original.size())) {
            x.startWidth = end ? original[size_t(vertex)].endWidth : original[size_t(vertex)].startWidth;
            x.endWidth = original[size_t(vertex)].endWidth;
        }
    };
    std::vector<Vertex> v;
    for (const geom::Seg& s : segs) {
        // A 3D vertex gets its segment's own z and no bulge.
        Vertex x{s.a.x, s.a.y, is3d ? s.za : elevation, is3d ? 0 : s.bulge};
        widths(s.vertex, x, false);
        v.push_back(x);
    }
    // segs must hold at least one segment: the end vertex is taken from the last one.
    const geom::Seg& last = segs.back();
    Vertex end{last.b.x, last.b.y, is3d ? last.zb : elevation};
    widths(last.vertex, end, true);
    v.push_back(end);
    target->setVertices(std::move(v));
    // Bit 1 is cleared because the piece is open.
    target->setPolylineFlags(target->polylineFlags() & ~1);
    return target;
}

// Its pieces as lines and arcs with its properties, made in `into`.
std::vector<Entity*> polylinePieces(const Entity& e, Block& into)
{
    // When e has no curve, the loop runs over an empty list and no pieces are made.
    const std::optional<geom::Curve> c = geom::curveOf(e);
    std::vector<Entity*> out;
    EntityAccess access;
    for (const geom::Seg& s : c ? c->segs : std::vector<geom::Seg>{}) {
        Entity* part = nullptr;
        if (geom::isArc(s)) {
            const geom::ArcInfo a = geom::arcOf(s);
            // The arc is stored counterclockwise. With a positive bulge it starts at a0; otherwise
            // it starts at a0 + sweep. The start is then normalised into [0, 2π). For example, a0
            // = 0.5 and sweep = −1 give from = −0.5 + 2π ≈ 5.78, and the end is fmod(5.78 + 1, 2π)
            // ≈ 0.5.
            double from = std::fmod(s.bulge > 0 ? a.a0 : a.a0 + a.sweep, 2 * M_PI);
            if (from < 0)
                from += 2 * M_PI;
            part = access.sibling(e, EntityKind::Arc, into);
            // An arc's single vertex holds its centre, at the segment's start z.
            part->data().v.set(0, Vertex{a.c.x, a.c.y, s.za});
            EntityPlaced& p = part->data().placedMut();
            p.radius = a.r;
            p.startAngle = from;
            p.endAngle = std::fmod(from + std::abs(a.sweep), 2 * M_PI);
        } else {
            part = access.sibling(e, EntityKind::Line, into);
            part->data().v = {Vertex{s.a.x, s.a.y, s.za}, Vertex{s.b.x, s.b.y, s.zb}};
        }
        // The document is told of each part as it is made.
        into.document().entityChanged(part);
        out.push_back(part);
    }
    return out;
}

std::vector<Entity*> polylineExplode(const Entity& e, int&)
{
    // Exploding places the pieces in e's own block. The dropped count is not used here.
    return polylinePieces(e, *e.owner());
}

// Under an uneven scale its arcs become ellipses: its pieces, placed.
std::vector<Entity*> polylineBecomes(const Entity& e, Block& into, const Affine& t, int& dropped)
{
    std::vector<Entity*> out;
    EntityAccess access;
    for (Entity* piece : polylinePieces(e, into)) {
        // Each piece is placed under t; only the placed copies are returned, and the unplaced
        // piece is discarded.
        for (Entity* placed : piece->placedCopies(into, t, dropped))
            out.push_back(placed);
        access.discard(piece);
    }
    return out;
}

constexpr uint32_t kPolyline = HasPlacement | HasLength | HasArea | HasCoordinates | HasVertices;

} // namespace

// A stride of 2 makes Coordinates give x and y per vertex. The POLYLINE rows use a stride of 3,
// adding z.
const KindRow kLwPolylineRow{.kind = EntityKind::LwPolyline, .dxfName = "LWPOLYLINE", .objectName = "AcDbPolyline",
                             .automation = 24, .has = kPolyline | HasThickness | HasWidths | HasAddVertex, .stride = 2,
                             .shape = polylineShape, .box = polylineBox, .draw = polylineDraw, .curve = polylineCurve, .snaps = chainSnaps,
                             .takes = flatPolylineTakes, .transform = flatPolylineTransform,
                             .offset = polylineOffset, .reshape = polylineReshape, .becomes = polylineBecomes, .explode = polylineExplode, .length = polylineLength,
                             .area = polylineArea};
const KindRow kPolyline2dRow{.kind = EntityKind::Polyline2d, .dxfName = "POLYLINE", .objectName = "AcDb2dPolyline",
                             .automation = 23,
                             .has = kPolyline | HasThickness | HasWidths | HasSplineFit | HasFitCurve, .stride = 3,
                             .shape = polylineShape, .box = polylineBox, .draw = polylineDraw, .curve = polylineCurve, .snaps = chainSnaps,
                             .takes = flatPolylineTakes, .transform = flatPolylineTransform,
                             .offset = polylineOffset, .reshape = polylineReshape, .becomes = polylineBecomes, .explode = polylineExplode, .length = polylineLength,
                             .area = polylineArea};
// A 3D polyline has no takes, transform, offset or becomes, and no widths or thickness.
const KindRow kPolyline3dRow{.kind = EntityKind::Polyline3d, .dxfName = "POLYLINE", .objectName = "AcDb3dPolyline",
                             .automation = 2, .has = kPolyline | HasSplineFit, .stride = 3, .shape = polylineShape,
                             .box = polylineBox, .draw = polylineDraw, .curve = polylineCurve, .snaps = chainSnaps,
                             .reshape = polylineReshape, .explode = polylineExplode, .length = polylineLength,
                             .area = polylineArea};

void addPolylineRows(KindRows& rows)
{
    rows.add(kLwPolylineRow);
    rows.add(kPolyline2dRow);
    rows.add(kPolyline3dRow);
}

std::vector<double> Entity::Coordinates() const
{
    need(kindHas(kind_, HasCoordinates), "Coordinates");
    std::vector<double> out;
    for (const Vertex& v : dat()->v) {
        out.push_back(v.x);
        out.push_back(v.y);
        if (kindRow(kind_).stride == 3)
            out.push_back(v.z);
    }
    return out;
}

void Entity::setCoordinates(const std::vector<double>& flat)
{
    need(kindHas(kind_, HasCoordinates), "Coordinates");
    needFinite(flat);
    writable();
    // setCoordinates reads 2 values per vertex only for an LwPolyline and 3 for every other kind,
    // whatever the row's stride. For example, 9 values for a 3D polyline make 3 vertices.
    const size_t per = kind_ == EntityKind::LwPolyline ? 2 : 3;
    const size_t minimum = kind_ == EntityKind::Point ? 1 : 2;
    // The count must divide evenly into vertices and give at least two, one for a Point. A Point
    // must get exactly 3 values.
    if (flat.size() % per != 0 || flat.size() / per < minimum || (kind_ == EntityKind::Point && flat.size() != 3))
        fault(fail::Failed, QStringLiteral("wrong number of coordinates"));
    auto& v = dat()->v;
    v.resize(flat.size() / per);
    for (size_t i = 0; i < v.size(); ++i) {
        v.coordinate(i, 0) = flat[i * per];
        v.coordinate(i, 1) = flat[i * per + 1];
        if (per == 3)
            v.coordinate(i, 2) = flat[i * per + 2];
    }
    changed();
}

Point Entity::Coordinate(int index) const
{
    need(kindHas(kind_, HasVertices), "Coordinate");
    if (index < 0 || index >= int(dat()->v.size()))
        fault(fail::Failed, QStringLiteral("vertex %1 does not exist").arg(index));
    const VertexList& v = dat()->v;
    // An LwPolyline reports z as 0.
    return {v.x(size_t(index)), v.y(size_t(index)), kind_ == EntityKind::LwPolyline ? 0.0 : v.z(size_t(index))};
}

void Entity::setCoordinate(int index, const Point& p)
{
    // The call checks the kind and the index range before anything is written.
    Coordinate(index);
    needFinite(p);
    writable();
    VertexList& v = dat()->v;
    v.coordinate(size_t(index), 0) = p.x;
    v.coordinate(size_t(index), 1) = p.y;
    if (kind_ != EntityKind::LwPolyline)
        v.coordinate(size_t(index), 2) = p.z;
    changed();
}

int Entity::vertexCount() const
{
    need(kindHas(kind_, HasVertices), "Coordinates");
    return int(dat()->v.size());
}

std::vector<Vertex> Entity::vertices() const
{
    alive();
    return dat()->v.toVector();
}

void Entity::setVertices(std::vector<Vertex> vertices)
{
    need(kindHas(kind_, HasVertices) || (kindHas(kind_, HasEnds) && vertices.size() == 2), "setVertices");
    needFinite(vertices);
    writable();
    if (kind_ == EntityKind::Polyline2d || kind_ == EntityKind::Polyline3d) {
        // every vertex takes the first one's flags; the parts get new handles
        // and lose what they kept as read
        const bool is3d = kind_ == EntityKind::Polyline3d;
        // Every vertex gets the first existing vertex flag. With no flags it gets 32 on a 3D
        // polyline. A 2D polyline without flags keeps none.
        const int vf = dat()->rare().parts().vertexFlags.empty() ? (is3d ? 32 : 0) : dat()->rare().parts().vertexFlags.front();
        if (!dat()->rare().parts().vertexFlags.empty() || is3d)
            dat()->rareMut().partsMut().vertexFlags.assign(vertices.size(), vf);
        dat()->rareMut().partsMut().subHandles.clear();
        dat()->rareMut().partsMut().foreignParts.clear();
        dat()->rareMut().partsMut().bareWidths.clear();
    }
    dat()->v = std::move(vertices);
    changed();
}

int Entity::polylineFlags() const
{
    need(kindHas(kind_, HasVertices), "polylineFlags");
    return dat()->polyFlags;
}

void Entity::setPolylineFlags(int flags)
{
    need(kindHas(kind_, HasVertices), "setPolylineFlags");
    writable();
    dat()->polyFlags = flags;
    changed();
}

void Entity::setSplineFit(std::vector<Vertex> fit, int splineType)
{
    need(kindHas(kind_, HasSplineFit), "setSplineFit");
    writable();
    Data& d = *dat();
    // Setting a spline fit zeroes every bulge. It also marks each vertex 16, plus 32 on a 3D
    // polyline.
    d.v.update([](Vertex& x) { x.bulge = 0; });
    d.rareMut().partsMut().fit = std::move(fit);
    d.rareMut().partsMut().splineType = splineType;
    d.rareMut().partsMut().vertexFlags.assign(d.v.size(), kind_ == EntityKind::Polyline3d ? 32 | 16 : 16);
    // Bit 4 is set and bit 2, the one FitCurve reads, is cleared.
    d.polyFlags = (d.polyFlags | 4) & ~2;
    changed();
}

void Entity::Decurve()
{
    need(kindHas(kind_, HasVertices), "Decurve");
    writable();
    Data& d = *dat();
    d.v.update([](Vertex& x) { x.bulge = 0; });
    // Vertex flags are reset only when fit points existed.
    if (!d.rare().parts().fit.empty()) {
        d.rareMut().partsMut().fit.clear();
        d.rareMut().partsMut().vertexFlags.assign(d.v.size(), kind_ == EntityKind::Polyline3d ? 32 : 0);
    }
    d.rareMut().partsMut().splineType = 0;
    // Clearing bits 2 and 4 turns off both the fit-curve and spline flags set above.
    d.polyFlags &= ~(2 | 4);
    changed();
}

bool Entity::Closed() const
{
    need(kindHas(kind_, HasVertices), "Closed");
    return dat()->polyFlags & 1;
}

void Entity::setClosed(bool on)
{
    // The call checks the kind before writing.
    Closed();
    writable();
    dat()->polyFlags = on ? (dat()->polyFlags | 1) : (dat()->polyFlags & ~1);
    changed();
}

double Entity::ConstantWidth() const
{
    need(kindHas(kind_, HasWidths), "ConstantWidth");
    return dat()->constWidth;
}

void Entity::setConstantWidth(double w)
{
    ConstantWidth();
    needFinite({w});
    writable();
    if (w < 0)
        fault(fail::Failed, QStringLiteral("the width must not be negative"));
    dat()->constWidth = w;
    // A new constant width overwrites every vertex's start and end widths.
    dat()->v.update([w](Vertex& v) { v.startWidth = v.endWidth = w; });
    changed();
}

double Entity::Elevation() const
{
    need(kindHas(kind_, HasWidths), "Elevation");
    return dat()->elevation;
}

void Entity::setElevation(double e)
{
    Elevation();
    needFinite({e});
    writable();
    dat()->elevation = e;
    // Only a Polyline2d keeps its vertex z in step with its elevation.
    if (kind_ == EntityKind::Polyline2d)
        for (size_t i = 0; i < dat()->v.size(); ++i)
            dat()->v.coordinate(i, 2) = e;
    changed();
}

bool Entity::LinetypeGeneration() const
{
    need(kindHas(kind_, HasWidths), "LinetypeGeneration");
    return dat()->polyFlags & 128;
}

void Entity::setLinetypeGeneration(bool on)
{
    LinetypeGeneration();
    writable();
    dat()->polyFlags = on ? (dat()->polyFlags | 128) : (dat()->polyFlags & ~128);
    changed();
}

bool Entity::FitCurve() const
{
    // Bit 2 of polyFlags is the fit-curve flag.
    need(kindHas(kind_, HasFitCurve), "Type");
    return dat()->polyFlags & 2;
}

double Entity::GetBulge(int index) const
{
    need(kindHas(kind_, HasWidths), "GetBulge");
    if (index < 0 || index >= int(dat()->v.size()))
        fault(fail::Failed, QStringLiteral("vertex %1 does not exist").arg(index));
    return dat()->v[index].bulge;
}

void Entity::SetBulge(int index, double bulge)
{
    // The call checks the kind and the index range before writing.
    GetBulge(index);
    needFinite({bulge});
    writable();
    // The vertex is copied, changed and stored back through set, not edited in place.
    Vertex v = dat()->v[size_t(index)];
    v.bulge = bulge;
    dat()->v.set(size_t(index), v);
    changed();
}

void Entity::GetWidth(int index, double& startWidth, double& endWidth) const
{
    need(kindHas(kind_, HasWidths), "GetWidth");
    if (index < 0 || index >= int(dat()->v.size()))
        fault(fail::Failed, QStringLiteral("vertex %1 does not exist").arg(index));
    startWidth = dat()->v[index].startWidth;
    endWidth = dat()->v[index].endWidth;
}

void Entity::SetWidth(int index, double startWidth, double endWidth)
{
    double s, e;
    // The widths read here are discarded; the call only checks the kind and the index range.
    GetWidth(index, s, e);
    needFinite({startWidth, endWidth});
    writable();
    if (startWidth < 0 || endWidth < 0)
        fault(fail::Failed, QStringLiteral("the width must not be negative"));
    Vertex v = dat()->v[size_t(index)];
    v.startWidth = startWidth;
    v.endWidth = endWidth;
    dat()->v.set(size_t(index), v);
    changed();
}

void Entity::AddVertex(int index, const Point& p)
{
    need(kindHas(kind_, HasAddVertex), "AddVertex");
    needFinite(p);
    writable();
    // An index equal to the vertex count appends the vertex at the end.
    if (index < 0 || index > int(dat()->v.size()))
        fault(fail::Failed, QStringLiteral("vertex %1 cannot be added").arg(index));
    // The new vertex gets z 0, and both its widths take the constant width.
    Vertex v{p.x, p.y, 0};
    v.startWidth = v.endWidth = dat()->constWidth;
    dat()->v.insert(size_t(index), v);
    changed();
}

} // namespace kelvor::cad
