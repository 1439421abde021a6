#include "cad/model/entity_kinds.h"

#include "cad/model/kept_plane.h"
#include "cad/model/text_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace kelvor::cad {

// The families, each adding the rows of its own file: the one list.
void addCurveRows(KindRows&), addTextRows(KindRows&), addPolylineRows(KindRows&), addReferenceRows(KindRows&),
    addRegionRows(KindRows&), addImageRows(KindRows&), addHatchRows(KindRows&), addSplineRows(KindRows&),
    addFaceRows(KindRows&), addRayRows(KindRows&), addLeaderRows(KindRows&), addForeignRows(KindRows&);

KindRows::KindRows()
    : rows_(size_t(EntityKind::Foreign) + 1)
{
    for (void (*family)(KindRows&) :
         {addCurveRows, addTextRows, addPolylineRows, addReferenceRows, addRegionRows, addImageRows, addHatchRows,
          addSplineRows, addFaceRows, addRayRows, addLeaderRows, addForeignRows})
        family(*this);
    for (const KindRow* r : rows_)
        if (!r)
            qFatal("a modelled kind has no row");
}

void KindRows::add(const KindRow& row)
{
    const bool kept = row.kind == EntityKind::Foreign && *row.dxfName;
    for (const KindRow* r : rows_)
        if (r && kept && r->kind == EntityKind::Foreign && QByteArrayView(r->dxfName) == row.dxfName)
            qFatal("a second kept kind row for %s", row.dxfName);
    if (kept) {
        if (rows_.size() > 255)
            qFatal("more kind rows than an entity's place holds");
        rows_.push_back(&row);
    } else if (rows_[size_t(row.kind)]) {
        qFatal("a second row for kind %d", int(row.kind));
    } else {
        rows_[size_t(row.kind)] = &row;
    }
}

quint8 KindRows::keptNamed(QByteArrayView type) const
{
    for (size_t i = size_t(EntityKind::Foreign) + 1; i < rows_.size(); ++i)
        if (type == rows_[i]->dxfName)
            return quint8(i);
    return quint8(EntityKind::Foreign);
}

std::optional<EntityKind> KindRows::modelledNamed(QByteArrayView type) const
{
    for (size_t i = 0; i < size_t(EntityKind::Foreign); ++i) // the 2D polyline's row comes before the 3D one's
        if (type == rows_[i]->dxfName)
            return rows_[i]->kind;
    return std::nullopt;
}

namespace {

void transformOne(Vertex& v, const Affine& t, double widths, bool reflects)
{
    const Point p = t.apply({v.x, v.y, v.z});
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.startWidth *= widths;
    v.endWidth *= widths;
    if (reflects && v.bulge != 0)
        v.bulge = -v.bulge;
}

} // namespace

void transformVertices(Entity::Data& d, const Affine& t)
{
    const double widths = t.lengthScale();
    const bool reflects = t.reflects();
    d.v.update([&](Vertex& v) { transformOne(v, t, widths, reflects); });
    if (!d.rare().parts().fit.empty())
        for (Vertex& v : d.rareMut().partsMut().fit)
            transformOne(v, t, widths, reflects);
}

QByteArray groupReal(double v)
{
    needFinite({v}); // no reader takes back an infinity: the change is refused, not written
    if (v == 0)
        v = 0; // no "-0"
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    QByteArray out(buf, qsizetype(r.ptr - buf));
    if (!out.contains('.') && !out.contains('e'))
        out += ".0";
    return out;
}

// The axes are the eigenvectors of B Bᵀ, B the map's matrix.
EllipseAxes ellipseAxes(const Pt2& first, const Pt2& second)
{
    const double p = first.x * first.x + second.x * second.x, q = first.x * first.y + second.x * second.y,
                 s = first.y * first.y + second.y * second.y;
    const double phi = std::atan2(2 * q, p - s) / 2;
    const double mean = (p + s) / 2, half = std::hypot((p - s) / 2, q);
    const double major = std::sqrt(mean + half), minor = std::sqrt(std::max(0.0, mean - half));
    return {{major * std::cos(phi), major * std::sin(phi)}, minor / major};
}

double EllipseAxes::param(const Pt2& v) const
{
    const double a2 = major.x * major.x + major.y * major.y;
    const double along = (major.x * v.x + major.y * v.y) / a2, across = (-major.y * v.x + major.x * v.y) / a2 / ratio;
    const double w = std::atan2(across, along);
    return w < 0 ? w + 2 * M_PI : w;
}

bool hasBulges(const std::vector<Vertex>& v)
{
    return std::any_of(v.begin(), v.end(), [](const Vertex& x) { return x.bulge != 0; });
}

bool hasBulges(const VertexList& v)
{
    return v.hasExtras() && std::any_of(v.begin(), v.end(), [](const Vertex& x) { return x.bulge != 0; });
}

std::optional<Pt2> mtextDirection(const Entity::Data& d)
{
    if (!d.hasRare())
        return std::nullopt;
    std::optional<double> x, y;
    for (const RawGroup& g : d.rare().extra) {
        bool ok = false;
        const double v = g.value.trimmed().toDouble(&ok);
        if (ok && g.code == 11 && !x)
            x = v;
        else if (ok && g.code == 21 && !y)
            y = v;
    }
    if (!x || !y || (*x == 0 && *y == 0))
        return std::nullopt;
    return Pt2{*x, *y};
}

void turnMTextDirection(Entity::Data& d)
{
    if (!mtextDirection(d))
        return;
    RawGroups& extra = d.rareMut().extra;
    const double r = d.placed().rotation;
    std::erase_if(extra, [](const RawGroup& g) { return g.code == 50; });
    for (RawGroup& g : extra)
        if (g.code == 11 || g.code == 21)
            g.value = QString::fromLatin1(groupReal(g.code == 11 ? std::cos(r) : std::sin(r)));
}

namespace {

const EntityRare& rareOf(const Entity::Data& d)
{
    return d.rare();
}

EntityRare& rareOf(Entity::Data& d)
{
    return d.rareMut();
}

// The extrusion groups as read of a kind whose points, angles and bulges
// are in its own plane (its object coordinates): a modelled kind keeps
// them in place, a kept one (solid, trace, hatch) in its body.
template <class Data, class F>
void eachExtrusionGroup(const KindRow& row, Data& d, F&& f)
{
    const EntityKind kind = row.kind;
    const bool planar = kind == EntityKind::Circle || kind == EntityKind::Arc || kind == EntityKind::Text
        || kind == EntityKind::BlockReference || kind == EntityKind::LwPolyline || kind == EntityKind::Polyline2d;
    if (!d.hasRare())
        return;
    if (planar)
        for (auto& k : rareOf(d).kept)
            if (k.group.code == 210 || k.group.code == 220 || k.group.code == 230)
                f(k.group);
    if (!row.planeInBody)
        return;
    if constexpr (std::is_const_v<Data>) {
        for (const KeptView& k : d.rare().foreignBody)
            if (k.code == 210 || k.code == 220 || k.code == 230)
                f(KeptGroup{k.code, k.value.toByteArray()});
    } else {
        d.rareMut().foreignBody.edit([&f](KeptGroups& g) {
            for (KeptGroup& k : g)
                if (k.code == 210 || k.code == 220 || k.code == 230)
                    f(k);
        });
    }
}

// That extrusion; +z for the drawing's own.
Point ownPlane(const KindRow& row, const Entity::Data& d)
{
    double n[3] = {0, 0, 1};
    eachExtrusionGroup(row, d, [&n](const KeptGroup& k) { n[(k.code - 210) / 10] = keptNumber(k).value_or(0); });
    return {n[0], n[1], n[2]};
}

// Seen from below (extrusion 0,0,-1): there the plane's x and z run
// against the drawing's.
bool seenFromBelow(const Point& n)
{
    return n.x == 0 && n.y == 0 && n.z < 0;
}

bool tilted(const Point& n)
{
    return n.x != 0 || n.y != 0;
}

double dot(const Point& p, const Point& q)
{
    return p.x * q.x + p.y * q.y + p.z * q.z;
}

Point unit(const Point& p)
{
    const double len = std::sqrt(dot(p, p));
    return {p.x / len, p.y / len, p.z / len};
}

// A plane tilted from the drawing's: the transform as its own coordinates
// take it, from the old plane's axes to the new one's, and the new plane's
// extrusion, a unit one. The new extrusion is the turned x axis across the turned y, so
// a mirror turns the plane over (as ezdxf and the CAD program mirror it),
// but a block reference's, which takes the mirror in its scales. None when
// the map does not keep the plane flat in its own coordinates.
struct InPlane {
    Affine u;
    Point normal;
};
std::optional<InPlane> throughTilted(EntityKind kind, const Point& extrusion, const Affine& t)
{
    const Point n = unit(extrusion);
    if (t.b == 0 && t.c == 0 && t.a == t.d && t.a == t.zz && t.a > 0) {
        // moved or scaled alike every way: the plane's own axes stay
        const kept::Axes o = kept::axesOf(n);
        const Point by{t.tx, t.ty, t.tz};
        Affine u = t;
        u.tx = dot(o.x, by);
        u.ty = dot(o.y, by);
        u.tz = dot(o.z, by);
        return InPlane{u, n};
    }
    const auto map = [&t](const Point& p) { return Point{t.a * p.x + t.b * p.y, t.c * p.x + t.d * p.y, t.zz * p.z}; };
    const kept::Axes o = kept::axesOf(n);
    const Point x = map(o.x), y = map(o.y);
    const Point turned = kind == EntityKind::BlockReference
        ? unit(map(o.z))
        : unit({x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x});
    const kept::Axes to = kept::axesOf(turned);
    const Point z = map(o.z), by{t.tx, t.ty, t.tz};
    const double m[3][3] = {{dot(to.x, x), dot(to.x, y), dot(to.x, z)},
                            {dot(to.y, x), dot(to.y, y), dot(to.y, z)},
                            {dot(to.z, x), dot(to.z, y), dot(to.z, z)}};
    const double size = std::max({std::abs(m[0][0]) + std::abs(m[0][1]), std::abs(m[1][0]) + std::abs(m[1][1]),
                                  std::abs(m[2][2])});
    const double tol = 1e-9 * size;
    if (std::abs(m[0][2]) > tol || std::abs(m[1][2]) > tol || std::abs(m[2][0]) > tol || std::abs(m[2][1]) > tol)
        return std::nullopt;
    Affine u;
    u.a = m[0][0];
    u.b = m[0][1];
    u.c = m[1][0];
    u.d = m[1][1];
    u.zz = m[2][2];
    u.tx = dot(to.x, by);
    u.ty = dot(to.y, by);
    u.tz = dot(to.z, by);
    u.factor = t.factor;
    return InPlane{u, turned};
}

void setExtrusion(const KindRow& row, Entity::Data& d, const Point& n)
{
    eachExtrusionGroup(row, d,
                       [&n](KeptGroup& k) { k.value = groupReal(k.code == 210 ? n.x : k.code == 220 ? n.y : n.z); });
}

InPlane inPlaneOrRefused(EntityKind kind, const Point& extrusion, const Affine& t)
{
    std::optional<InPlane> p = throughTilted(kind, extrusion, t);
    if (!p)
        fault(fail::Failed, QStringLiteral("a plane tilted from the drawing's does not take an uneven scale"));
    return *p;
}

// Where an mtext's own groups kept as read end: those of its embedded
// object follow (from 101 on).
template <class Groups>
auto mtextOwnEnd(Groups& extra)
{
    return std::find_if(extra.begin(), extra.end(), [](const RawGroup& g) { return g.code == 101; });
}

// The vector an mtext's own groups kept as read give at code, code + 10
// and code + 20, each part not given as in `otherwise`.
Point mtextVector(const Entity::Data& d, int code, const Point& otherwise)
{
    double v[3] = {otherwise.x, otherwise.y, otherwise.z};
    if (!d.hasRare())
        return otherwise;
    const RawGroups& extra = d.rare().extra;
    for (auto g = extra.begin(); g != mtextOwnEnd(extra); ++g)
        if (g->code == code || g->code == code + 10 || g->code == code + 20)
            v[(g->code - code) / 10] = g->value.trimmed().toDouble();
    return {v[0], v[1], v[2]};
}

// An mtext's plane, its extrusion among the groups kept as read; its
// insertion and direction are the drawing's own.
Point mtextPlane(const Entity::Data& d)
{
    return mtextVector(d, 210, {0, 0, 1});
}

Point cross(const Point& p, const Point& q)
{
    return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}

Point along(const Point& p, double s)
{
    return {p.x * s, p.y * s, p.z * s};
}

Point plus(const Point& p, const Point& q)
{
    return {p.x + q.x, p.y + q.y, p.z + q.z};
}

double length(const Point& p)
{
    return std::sqrt(dot(p, p));
}

// Sets an mtext's kept group, or puts it in after the group `after`.
void setMTextGroup(RawGroups& extra, int code, double v, int after)
{
    const QString value = QString::fromLatin1(groupReal(v));
    const auto end = mtextOwnEnd(extra);
    const auto code_is = [](int c) { return [c](const RawGroup& g) { return g.code == c; }; };
    if (const auto g = std::find_if(extra.begin(), end, code_is(code)); g != end) {
        g->value = value;
        return;
    }
    const auto at = std::find_if(extra.begin(), end, code_is(after));
    extra.insert(at == end ? end : std::next(at), RawGroup{code, value});
}

// An mtext in a plane tilted from the drawing's, as ezdxf's MText.transform()
// takes it: its direction (11, the drawing's, or its rotation in the plane)
// and its height across it in the plane are mapped, its insertion with
// them, and its plane is the one of the map's own; it is saved turned by
// its direction. A reflection first mirrors it within its box, as a flat
// one, so that it stays readable (its plane is then not turned over).
void mtextThroughTilted(Entity::Data& d, const Point& extrusion, const Affine& t)
{
    const InPlane p = inPlaneOrRefused(EntityKind::MText, extrusion, t);
    EntityPlaced& x = d.placedMut();
    const Point n = unit(extrusion);
    Point way;
    if (mtextDirection(d)) {
        way = unit(mtextVector(d, 11, {0, 0, 0}));
    } else {
        const kept::Axes o = kept::axesOf(n);
        way = unit(plus(along(o.x, std::cos(x.rotation)), along(o.y, std::sin(x.rotation))));
    }
    const Point up = unit(cross(n, way));
    const Point at{d.v[0].x, d.v[0].y, d.v[0].z};
    // the mirror within its box: across its baseline's way, or across the
    // way up where the map turns the baseline back
    Point k{0, 0, 0}, middle = at;
    if (t.reflects()) {
        const auto q = mtextBox(x.textString(), {0, 0}, x.height, d.rare().mtextWidth, d.rare().attachment, 0).corners();
        const double mx = (q[0].x + q[2].x) / 2, my = (q[0].y + q[2].y) / 2;
        middle = plus(at, plus(along(way, mx), along(up, my)));
        const Pt2 mapped = t.linear(way.x, way.y);
        k = mapped.x * way.x + mapped.y * way.y + t.zz * way.z * way.z >= 0 ? up : way;
    }
    const auto map = [&](const Point& v) {
        const Point r = plus(v, along(k, -2 * dot(v, k)));
        return Point{t.a * r.x + t.b * r.y, t.c * r.x + t.d * r.y, t.zz * r.z};
    };
    const Point turned = map(way), raised = map(along(up, x.height));
    const double across = std::acos(std::clamp(dot(turned, raised) / (length(turned) * length(raised)), -1.0, 1.0));
    x.height = length(raised) * std::sin(across);
    d.rareMut().mtextWidth = length(map(along(way, d.rare().mtextWidth)));
    const Point placed = plus(t.apply(middle), map(plus(at, along(middle, -1))));
    d.v.coordinate(0, 0) = placed.x;
    d.v.coordinate(0, 1) = placed.y;
    d.v.coordinate(0, 2) = placed.z;
    const Point normal = t.reflects() ? along(p.normal, -1) : p.normal, w = unit(turned);
    x.rotation = std::atan2(w.y, w.x);
    RawGroups& extra = d.rareMut().extra;
    std::erase_if(extra, [](const RawGroup& g) { return g.code == 50; });
    setMTextGroup(extra, 210, normal.x, 0);
    setMTextGroup(extra, 220, normal.y, 210);
    setMTextGroup(extra, 230, normal.z, 220);
    setMTextGroup(extra, 11, w.x, 230);
    setMTextGroup(extra, 21, w.y, 11);
    setMTextGroup(extra, 31, w.z, 21);
}

} // namespace

std::optional<PlaneMap> mtextFrame(const Entity::Data& d)
{
    const Point n = mtextPlane(d);
    const double len = length(n);
    if ((!tilted(n) && n.z >= 0) || !(len > 0) || !std::isfinite(len))
        return std::nullopt;
    const Point z = along(n, 1 / len);
    const kept::Axes o = kept::axesOf(z);
    const double r = d.placed().rotation;
    Point way = mtextDirection(d) ? mtextVector(d, 11, {0, 0, 0})
                                  : plus(along(o.x, std::cos(r)), along(o.y, std::sin(r)));
    // a direction out of the plane reads as its part in it
    way = plus(way, along(z, -dot(way, z)));
    way = length(way) > 1e-12 ? unit(way) : o.x;
    const Point up = cross(z, way);
    return PlaneMap{way.x, up.x, way.y, up.y, d.v[0].x, d.v[0].y};
}

std::optional<PlaneMap> objectPlane(const Entity& e)
{
    const KindRow& row = rowOf(e);
    const Entity::Data& d = e.data();
    if (!d.hasRare())
        return std::nullopt;
    if (row.kind == EntityKind::MText)
        return mtextFrame(d);
    // a polyline lies at its elevation, a kind placed at a point at that point's height
    const double z = row.planeInBody ? kept::first(d.rare().foreignBody, 30, 0)
        : kindHas(row.kind, HasWidths) ? d.elevation
        : d.v.empty()                  ? 0
                                       : d.v[0].z;
    return planeOf(ownPlane(row, d), z);
}

std::optional<PlaneMap> planeOf(const Point& extrusion, double z)
{
    if (!tilted(extrusion) && extrusion.z > 0)
        return std::nullopt;
    const double len = std::sqrt(dot(extrusion, extrusion));
    if (!(len > 0) || !std::isfinite(len))
        return std::nullopt; // no plane: drawn as its coordinates stand
    const Point n = along(extrusion, 1 / len);
    const kept::Axes o = kept::axesOf(n);
    return PlaneMap{o.x.x, o.y.x, o.x.y, o.y.y, n.x * z, n.y * z};
}

bool takesTransform(const KindRow& r, const Entity::Data& d, const Affine& t)
{
    const EntityKind kind = r.kind;
    const Point n = kind == EntityKind::MText ? mtextPlane(d) : ownPlane(r, d);
    if (!tilted(n))
        return !r.takes || r.takes(d, t);
    const std::optional<InPlane> p = throughTilted(kind, n, t);
    return p && (!r.takes || r.takes(d, p->u));
}

namespace {

// Whether a mirror turns the plane over, to be seen from above (as ezdxf
// and the CAD program mirror it); a block reference stays seen from below
// and takes the mirror in its scales.
bool turnsOver(EntityKind kind, const Affine& t)
{
    return t.reflects() && kind != EntityKind::BlockReference;
}

// The transform as the plane seen from below takes it, after the flip of
// x and z that gives the drawing's points; flipped back again unless it
// turns the plane over (the caller then turns the extrusion over).
Affine throughBelow(EntityKind kind, const Affine& t)
{
    Affine u = t;
    u.a = -t.a;
    u.c = -t.c;
    u.zz = -t.zz;
    u.turn = std::numeric_limits<double>::quiet_NaN();
    if (turnsOver(kind, t))
        return u;
    u.a = t.a;
    u.b = -t.b;
    u.tx = -t.tx;
    u.zz = t.zz;
    u.tz = -t.tz;
    u.turn = -t.turn;
    return u;
}

void turnOver(const KindRow& row, Entity::Data& d)
{
    eachExtrusionGroup(row, d, [](KeptGroup& k) {
        if (k.code == 230)
            k.value = groupReal(-keptNumber(k).value_or(-1));
    });
}

} // namespace

Entity::Data transformed(const KindRow& r, const Entity::Data& d, const Affine& drawn)
{
    const EntityKind kind = r.kind;
    Entity::Data out = d;
    if (kind == EntityKind::MText)
        if (const Point n = mtextPlane(d); tilted(n) || n.z < 0) {
            mtextThroughTilted(out, n, drawn);
            needFiniteData(out);
            return out;
        }
    const Point n = ownPlane(r, d);
    const bool below = seenFromBelow(n);
    Affine t = below ? throughBelow(kind, drawn) : drawn;
    if (tilted(n)) {
        const InPlane p = inPlaneOrRefused(kind, n, drawn);
        t = p.u;
        if (!(p.normal == n))
            setExtrusion(r, out, p.normal);
    }
    const Affine u = r.upright && t.reflects() ? r.upright(d, t) : t;
    if (below && turnsOver(kind, drawn))
        turnOver(r, out);
    transformVertices(out, u);
    if (r.transform)
        r.transform(kind, out, u);
    needFiniteData(out);
    return out;
}

double turnedAngle(const Affine& t, double radians)
{
    if (!std::isnan(t.turn))
        return t.turn == 0 ? radians : radians + t.turn;
    const double theta = std::atan2(t.c, t.a);
    return t.reflects() ? theta - radians : radians + theta;
}

} // namespace kelvor::cad
