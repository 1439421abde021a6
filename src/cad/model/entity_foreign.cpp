// Kinds the host does not model (hatches, splines, dimensions ...): kept as
// read and written back unchanged. Their names come from the record; what
// is simple about their coordinates gives them a box and a drawing, and
// where their groups are understood they take a transform (a hatch with
// its paths and pattern, a spline, an ellipse, a ray ...: see
// entity_foreign_transform.cpp); they have no outline for selection.
#include "cad/model/entity_kinds.h"

#include "cad/model/document.h"
#include "cad/model/entity_draw.h"
#include "cad/model/geom_curve.h"
#include "platform/text_file.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelvor::cad {

namespace {

// The last subclass marker of a foreign entity names its class.
QString lastMarker(const Entity::Data& d)
{
    QString m;
    for (const KeptGroup& g : d.rare().foreignBody)
        if (g.code == 100)
            m = QString::fromLatin1(g.value.trimmed());
    return m;
}

// Where a foreign kind's plain coordinates are simple enough to bound it:
// points in the drawing's plane, by the x codes that carry them. Kinds not
// listed (meshes, proxies, solids of the modeller ...) have no box, and
// neither have a ray and a construction line, which run without end and
// which the drawing's extents leave out.
Box plainBox(const Entity::Data& d)
{
    const QByteArray& t = d.rare().foreignType;
    std::vector<int> codes;
    if (t == "SPLINE" || t == "MLINE")
        codes = {10, 11};
    else if (t == "SOLID" || t == "TRACE" || t == "3DFACE")
        codes = {10, 11, 12, 13};
    else if (t == "LEADER" || t == "ATTDEF" || t == "SHAPE" || t == "TOLERANCE")
        codes = {10};
    else if (t == "DIMENSION")
        codes = {10, 13, 14, 15};
    else if (t != "ELLIPSE")
        return {};
    std::vector<std::pair<int, Pt2>> pts; // x code, point
    int pending = 0;
    double x = 0;
    for (const KeptGroup& g : d.rare().foreignBody) {
        bool ok = false;
        const double v = g.value.trimmed().toDouble(&ok);
        if (!ok)
            continue;
        if (g.code >= 10 && g.code <= 18) {
            pending = g.code;
            x = v;
        } else if (pending && g.code == pending + 10) {
            pts.push_back({pending, {x, v}});
            pending = 0;
        }
    }
    Box b;
    if (t == "ELLIPSE") { // centre and the end of the major axis, relative to it
        const Pt2* c = nullptr;
        const Pt2* axis = nullptr;
        for (const auto& [code, p] : pts) {
            if (code == 10 && !c)
                c = &p;
            else if (code == 11 && !axis)
                axis = &p;
        }
        if (c && axis) {
            const double r = std::hypot(axis->x, axis->y);
            b.add(c->x - r, c->y - r);
            b.add(c->x + r, c->y + r);
        }
        return b;
    }
    for (const auto& [code, p] : pts)
        if (std::find(codes.begin(), codes.end(), code) != codes.end())
            b.add(p.x, p.y);
    return b;
}

constexpr double kDeg = M_PI / 180.0;

std::optional<double> number(const KeptGroup& g)
{
    return keptNumber(g);
}

// The points of groups x (code) and y (code + 10) in file order.
std::vector<Pt2> points(const KeptGroups& g, int code)
{
    std::vector<Pt2> out;
    for (size_t i = 0; i + 1 < g.size(); ++i)
        if (g[i].code == code && g[i + 1].code == code + 10) {
            const auto x = number(g[i]), y = number(g[i + 1]);
            if (x && y)
                out.push_back({*x, *y});
        }
    return out;
}

double first(const KeptGroups& g, int code, double otherwise)
{
    for (const KeptGroup& k : g)
        if (k.code == code)
            if (const auto v = number(k))
                return *v;
    return otherwise;
}

// Points of an elliptic arc from parameter t0 to t1 (radians, t1 > t0);
// minor points ratio times the major axis, a quarter turn on. Its points
// furthest left, right, down and up are among them, so that its box is
// its own.
std::vector<Pt2> ellipsePoints(const Pt2& c, const Pt2& major, double ratio, double t0, double t1)
{
    const int n = std::max(8, int(std::ceil(64 * (t1 - t0) / (2 * M_PI))));
    std::vector<double> params;
    for (int i = 0; i <= n; ++i)
        params.push_back(t0 + (t1 - t0) * i / n);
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

// A bulged piece's points after a, as an arc's.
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
    pts.back() = b;
    out.insert(out.end(), pts.begin() + 1, pts.end());
}

// A hatch's groups read in order; any surprise ends the reading.
struct Cursor {
    const KeptGroups& g;
    size_t i = 0;
    bool ok = true;
    double take(int code)
    {
        if (!ok || i >= g.size() || g[i].code != code) {
            ok = false;
            return 0;
        }
        const auto v = number(g[i++]);
        ok = v.has_value();
        return v.value_or(0);
    }
    bool at(int code) const { return ok && i < g.size() && g[i].code == code; }
};

// A spline edge's groups passed over, its control points kept.
std::vector<Pt2> splineEdgeControls(Cursor& c)
{
    c.take(94);
    c.take(73); // rational: a weight follows each control point
    c.take(74);
    const int knots = int(c.take(95)), controls = int(c.take(96));
    for (int k = 0; k < knots && c.ok; ++k)
        c.take(40);
    std::vector<Pt2> out;
    for (int k = 0; k < controls && c.ok; ++k) {
        const double x = c.take(10), y = c.take(20);
        out.push_back({x, y});
        if (c.at(42))
            c.take(42);
    }
    if (c.at(97))
        for (int k = int(c.take(97)); k > 0 && c.ok; --k) {
            c.take(11);
            c.take(21);
        }
    for (int code : {12, 13})
        if (c.at(code)) {
            c.take(code);
            c.take(code + 10);
        }
    return out;
}

// Its boundary paths as drawn; `hull` takes the control points of the
// spline edges, which are not drawn.
void hatchPaths(const KeptGroups& g, Shape& out, std::vector<Pt2>* hull = nullptr)
{
    Cursor c{g};
    while (c.i < g.size() && g[c.i].code != 91)
        ++c.i;
    const int paths = int(c.take(91));
    for (int p = 0; p < paths && c.ok; ++p) {
        const int flags = int(c.take(92));
        if (flags & 2) { // a polyline
            const bool bulged = c.take(72) != 0;
            const bool closed = c.take(73) != 0;
            const int n = int(c.take(93));
            std::vector<Pt2> v;
            std::vector<double> bulge;
            for (int k = 0; k < n && c.ok; ++k) {
                const double x = c.take(10), y = c.take(20);
                v.push_back({x, y});
                bulge.push_back(bulged && c.at(42) ? c.take(42) : 0);
            }
            if (!c.ok || v.empty())
                return;
            Chain chain{{v[0]}, closed};
            for (size_t k = 0; k + 1 < v.size(); ++k)
                appendBulge(chain.pts, v[k], v[k + 1], bulge[k]);
            if (closed && bulge.back() != 0) {
                appendBulge(chain.pts, v.back(), v.front(), bulge.back());
                chain.pts.pop_back();
            }
            out.push_back(std::move(chain));
        } else {
            const int edges = int(c.take(93));
            for (int k = 0; k < edges && c.ok; ++k) {
                const int type = int(c.take(72));
                if (type == 1) {
                    const double x0 = c.take(10), y0 = c.take(20), x1 = c.take(11), y1 = c.take(21);
                    if (c.ok)
                        out.push_back(Chain{{{x0, y0}, {x1, y1}}, false});
                } else if (type == 2 || type == 3) {
                    const Pt2 centre{c.take(10), c.take(20)};
                    Pt2 major{0, 0};
                    if (type == 3)
                        major = {c.take(11), c.take(21)};
                    const double r = c.take(40);
                    double a0 = c.take(50) * kDeg, a1 = c.take(51) * kDeg;
                    const bool ccw = c.take(73) != 0;
                    if (!c.ok)
                        return;
                    // clockwise edges give their angles counted clockwise
                    if (!ccw) {
                        std::swap(a0, a1);
                        a0 = -a0;
                        a1 = -a1;
                    }
                    const bool whole = a1 - a0 >= 2 * M_PI - 1e-12;
                    if (type == 3) { // an ellipse edge's angles stand in its axes: their parameters
                        a0 = std::atan2(std::sin(a0) / r, std::cos(a0));
                        a1 = whole ? a0 + 2 * M_PI : std::atan2(std::sin(a1) / r, std::cos(a1));
                    }
                    while (a1 <= a0)
                        a1 += 2 * M_PI;
                    std::vector<Pt2> pts = type == 2 ? ellipsePoints(centre, {r, 0}, 1, a0, a1)
                                                     : ellipsePoints(centre, major, r, a0, a1);
                    if (!ccw)
                        std::reverse(pts.begin(), pts.end());
                    out.push_back(Chain{std::move(pts), false});
                } else if (type == 4) {
                    std::vector<Pt2> controls = splineEdgeControls(c);
                    if (!c.ok)
                        return;
                    if (hull) // undrawn, but its curve stays within its control points
                        hull->insert(hull->end(), controls.begin(), controls.end());
                } else {
                    return;
                }
            }
        }
        const int sources = int(c.take(97));
        for (int k = 0; k < sources && c.ok; ++k)
            if (c.at(330))
                ++c.i;
            else
                c.ok = false;
    }
}

// What is drawn of a foreign kind where that is simple: a spline's fit
// points (else its control points) as a polyline, an ellipse, the outline
// of a solid or a 3D face, and a hatch's boundary paths as far as they are
// polylines, lines and arcs. Empty for the rest.
Shape foreignOutline(const Entity::Data& d)
{
    const QByteArray& t = d.rare().foreignType;
    const KeptGroups& g = d.rare().foreignBody;
    Shape out;
    if (t == "SPLINE") {
        std::vector<Pt2> pts = points(g, 11);
        if (pts.empty())
            pts = points(g, 10);
        if (!pts.empty())
            out.push_back(Chain{std::move(pts), (int(first(g, 70, 0)) & 1) != 0});
    } else if (t == "ELLIPSE") {
        const std::vector<Pt2> centre = points(g, 10), axis = points(g, 11);
        if (centre.empty() || axis.empty())
            return out;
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
    } else if (t == "SOLID" || t == "3DFACE") {
        std::vector<Pt2> corner;
        for (int code : {10, 11, 12, 13}) {
            const std::vector<Pt2> p = points(g, code);
            if (!p.empty())
                corner.push_back(p[0]);
        }
        if (corner.size() < 3)
            return out;
        if (corner.size() == 3)
            corner.push_back(corner[2]);
        if (t == "SOLID") // its third and fourth corners go round the other way
            std::swap(corner[2], corner[3]);
        if (corner[3].x == corner[2].x && corner[3].y == corner[2].y)
            corner.pop_back();
        out.push_back(Chain{std::move(corner), true});
    } else if (t == "HATCH") {
        hatchPaths(g, out);
    }
    return out;
}

// A wipeout covers its clip, in pixels from the top left as an image's
// (entity_images.cpp), or else its whole picture.
Box wipeoutBox(const KeptGroups& g)
{
    const std::vector<Pt2> o = points(g, 10), u = points(g, 11), v = points(g, 12), size = points(g, 13);
    Box b;
    if (o.empty() || u.empty() || v.empty() || size.empty())
        return b;
    const double h = size[0].y;
    auto at = [&](double a, double c) {
        return Pt2{o[0].x + u[0].x * a + v[0].x * c, o[0].y + u[0].y * a + v[0].y * c};
    };
    std::vector<Pt2> clip = points(g, 14);
    if (clip.size() == 2) // a rectangle by two corners
        clip = {clip[0], {clip[1].x, clip[0].y}, clip[1], {clip[0].x, clip[1].y}};
    std::vector<Pt2> corners;
    for (const Pt2& q : clip)
        corners.push_back(at(q.x + 0.5, h - q.y - 0.5));
    if (corners.size() < 3)
        corners = {at(0, 0), at(size[0].x, 0), at(0, h), at(size[0].x, h)};
    for (const Pt2& p : corners)
        b.add(p.x, p.y);
    return b;
}

// A hatch is bounded by its paths, a wipeout by its clip.
Box foreignBox(const Entity& e)
{
    const Entity::Data& d = e.data();
    const QByteArray& t = d.rare().foreignType;
    if (t == "WIPEOUT")
        return wipeoutBox(d.rare().foreignBody);
    if (t != "HATCH")
        return plainBox(d);
    Shape paths;
    std::vector<Pt2> hull;
    hatchPaths(d.rare().foreignBody, paths, &hull);
    Box b;
    for (const Chain& c : paths)
        for (const Pt2& p : c.pts)
            b.add(p.x, p.y);
    for (const Pt2& p : hull)
        b.add(p.x, p.y);
    return b;
}

// The anonymous block that draws a dimension; empty when it names none.
QString dimensionBlock(const Entity::Data& d)
{
    if (d.rare().foreignType != "DIMENSION")
        return {};
    for (const KeptGroup& k : d.rare().foreignBody)
        if (k.code == 2)
            return decodeGbk(k.value.trimmed());
    return {};
}

// A dimension is its block; the rest, what its outline shows.
void foreignDraw(const Entity& e, DrawSink& s)
{
    const Entity::Data& d = e.data();
    if (d.rare().foreignType == "DIMENSION") {
        Document& doc = e.document();
        const Block* def = doc.findBlock(dimensionBlock(d));
        if (def && !def->isModelSpace() && def != &doc.PaperSpace())
            s.dimension(*def);
        return;
    }
    s.chains(foreignOutline(d));
}

} // namespace

std::optional<double> keptNumber(const KeptGroup& g)
{
    bool ok = false;
    const double v = g.value.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

const KindRow kForeignRow{.kind = EntityKind::Foreign, .dxfName = "", .objectName = "", .automation = 0, .has = 0,
                          .box = foreignBox, .draw = foreignDraw, .takes = foreignTakes,
                          .transform = foreignTransform};

QString foreignObjectName(const Entity::Data& d)
{
    const QString m = lastMarker(d);
    return m.isEmpty() || m == QLatin1String("AcDbEntity") ? QStringLiteral("AcDbEntity") : m;
}

QString foreignDxfName(const Entity::Data& d)
{
    return QString::fromLatin1(d.rare().foreignType);
}

int foreignAutomation(const Entity::Data& d)
{
    static const std::pair<const char*, int> byType[] = {
        {"3DFACE", 1}, {"3DSOLID", 3}, {"ATTDEF", 5}, {"ELLIPSE", 16}, {"HATCH", 17}, {"LEADER", 18},
        {"RAY", 27}, {"SHAPE", 29}, {"SOLID", 30}, {"SPLINE", 31}, {"TOLERANCE", 33}, {"TRACE", 34},
        {"VIEWPORT", 35}, {"XLINE", 36}, {"INSERT", 38}, {"MLINE", 40}};
    const QByteArray& type = d.rare().foreignType;
    for (const auto& [name, number] : byType)
        if (type == name)
            return number;
    const QString m = lastMarker(d);
    if (type == "POLYLINE")
        return m == QLatin1String("AcDbPolyFaceMesh") ? 39 : 25;
    if (type == "DIMENSION") {
        static const std::pair<const char*, int> dims[] = {
            {"AcDbAlignedDimension", 9}, {"AcDb2LineAngularDimension", 10}, {"AcDbDiametricDimension", 12},
            {"AcDbOrdinateDimension", 13}, {"AcDbRadialDimension", 14}, {"AcDb3PointAngularDimension", 41}};
        for (const auto& [marker, number] : dims)
            if (m == QLatin1String(marker))
                return number;
        return 15;
    }
    return 0;
}

} // namespace kelvor::cad
