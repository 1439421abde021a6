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
#include "cad/model/geom_hatch.h"
#include "cad/model/geom_spline.h"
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

// A spline edge's curve, and its control points in `hull` (its curve stays
// within them).
std::vector<Pt2> splineEdge(Cursor& c, std::vector<Pt2>* hull)
{
    const int degree = int(c.take(94));
    const bool rational = c.take(73) != 0;
    c.take(74);
    const int knots = int(c.take(95)), controls = int(c.take(96));
    std::vector<double> knot, weight;
    for (int k = 0; k < knots && c.ok; ++k)
        knot.push_back(c.take(40));
    std::vector<Pt2> ctrl;
    for (int k = 0; k < controls && c.ok; ++k) {
        const double x = c.take(10), y = c.take(20);
        ctrl.push_back({x, y});
        if (c.at(42))
            weight.push_back(c.take(42));
    }
    std::vector<Pt2> fit;
    if (c.at(97))
        for (int k = int(c.take(97)); k > 0 && c.ok; --k) {
            const double x = c.take(11), y = c.take(21);
            fit.push_back({x, y});
        }
    Pt2 tangent[2] = {{0, 0}, {0, 0}};
    for (int code : {12, 13})
        if (c.at(code)) {
            const double x = c.take(code), y = c.take(code + 10);
            tangent[code - 12] = {x, y};
        }
    if (hull)
        hull->insert(hull->end(), ctrl.begin(), ctrl.end());
    if (!rational || weight.size() != ctrl.size())
        weight.clear();
    std::vector<Pt2> pts = geom::nurbsPoints(degree, knot, ctrl, weight, 16);
    if (pts.empty() && fit.size() > 1)
        pts = geom::splineThrough(fit, tangent[0], tangent[1], 16);
    return pts.empty() ? ctrl : pts;
}

// Points b (and its piece's) onto a loop being joined, without repeating a
// corner two edges share.
void joinPiece(std::vector<Pt2>& loop, const std::vector<Pt2>& piece)
{
    for (const Pt2& p : piece)
        if (loop.empty() || loop.back().x != p.x || loop.back().y != p.y)
            loop.push_back(p);
}

// Its boundary paths as closed loops, each edge path's edges joined in
// order; `hull` takes the control points of the spline edges.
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
            Chain chain{{v[0]}, true};
            for (size_t k = 0; k + 1 < v.size(); ++k)
                appendBulge(chain.pts, v[k], v[k + 1], bulge[k]);
            if (closed && bulge.back() != 0) {
                appendBulge(chain.pts, v.back(), v.front(), bulge.back());
                chain.pts.pop_back();
            }
            out.push_back(std::move(chain));
        } else {
            const int edges = int(c.take(93));
            Chain loop{{}, true};
            for (int k = 0; k < edges && c.ok; ++k) {
                const int type = int(c.take(72));
                if (type == 1) {
                    const double x0 = c.take(10), y0 = c.take(20), x1 = c.take(11), y1 = c.take(21);
                    if (c.ok)
                        joinPiece(loop.pts, {{x0, y0}, {x1, y1}});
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
                    joinPiece(loop.pts, pts);
                } else if (type == 4) {
                    const std::vector<Pt2> pts = splineEdge(c, hull);
                    if (!c.ok)
                        return;
                    joinPiece(loop.pts, pts);
                } else {
                    return;
                }
            }
            if (loop.pts.size() > 1 && loop.pts.front().x == loop.pts.back().x
                && loop.pts.front().y == loop.pts.back().y)
                loop.pts.pop_back();
            if (!loop.pts.empty())
                out.push_back(std::move(loop));
        }
        const int sources = int(c.take(97));
        for (int k = 0; k < sources && c.ok; ++k)
            if (c.at(330))
                ++c.i;
            else
                c.ok = false;
    }
}

// A hatch's fill as its groups hold it: solid (70), or the pattern lines it
// carries (78 and the 53 ... 49 after it), else its name (2) with its angle
// (52), scale (41) and doubling (77) for our table.
struct HatchFill {
    bool solid = false;
    QString name;
    double angle = 0, scale = 1;
    bool doubled = false;
    std::vector<geom::PatternLine> lines;
};

HatchFill hatchFill(const KeptGroups& g)
{
    HatchFill f;
    size_t i = 0;
    for (; i < g.size() && g[i].code != 91; ++i) {
        if (g[i].code == 2)
            f.name = QString::fromLatin1(g[i].value.trimmed());
        else if (g[i].code == 70)
            f.solid = keptNumber(g[i]).value_or(0) != 0;
    }
    bool seen = false;
    for (; i < g.size(); ++i) {
        const double v = keptNumber(g[i]).value_or(0);
        switch (g[i].code) {
        case 52: f.angle = v; break;
        case 41: f.scale = v; break;
        case 77: f.doubled = v != 0; break;
        case 78: seen = true; break;
        case 53:
            if (seen)
                f.lines.push_back(geom::PatternLine{v, {0, 0}, {0, 0}, {}});
            break;
        default:
            if (!seen || f.lines.empty())
                break;
            geom::PatternLine& l = f.lines.back();
            switch (g[i].code) {
            case 43: l.base.x = v; break;
            case 44: l.base.y = v; break;
            case 45: l.offset.x = v; break;
            case 46: l.offset.y = v; break;
            case 49: l.dashes.push_back(v); break;
            default: break;
            }
        }
    }
    return f;
}

// A hatch filled, patterned, or, when its pattern is neither carried nor
// in our table, outlined (and said).
void drawHatch(const Entity& e, DrawSink& s)
{
    const KeptGroups& g = e.data().rare().foreignBody;
    Shape loops;
    hatchPaths(g, loops);
    const HatchFill f = hatchFill(g);
    if (f.solid) {
        s.fill(loops);
        return;
    }
    std::vector<geom::PatternLine> lines = f.lines;
    if (lines.empty()) {
        // millimetre patterns unless the drawing says it is in inches
        const auto& vars = e.document().variables();
        const auto m = vars.find(QStringLiteral("MEASUREMENT"));
        const bool metric = m == vars.end() || m->second.toInt() != 0;
        lines = geom::commonPattern(f.name, f.scale > 0 ? f.scale : 1, f.angle, metric);
        if (f.doubled)
            for (const geom::PatternLine& l : geom::commonPattern(f.name, f.scale > 0 ? f.scale : 1, f.angle + 90, metric))
                lines.push_back(l);
    }
    if (lines.empty()) {
        s.unknownPattern(f.name);
        s.chains(loops);
        return;
    }
    // a pattern too fine to draw shows as its outline
    constexpr size_t kStrokeBudget = 200000;
    std::vector<Pt2> ends, dots;
    if (!geom::patternStrokes(loops, lines, kStrokeBudget, ends, dots)) {
        s.chains(loops);
        return;
    }
    s.strokes(ends, dots);
}

// A spline as its groups define it: the curve of its control points,
// knots and weights, or (fit points only) the curve through its fit points.
std::vector<Pt2> splinePoints(const KeptGroups& g)
{
    std::vector<double> knots, weights;
    for (const KeptGroup& k : g)
        if (k.code == 40 || k.code == 41)
            if (const auto v = number(k))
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

// The corners of a solid, a trace or a 3D face in order round it (a solid's
// and a trace's third and fourth go the other way); three when the last two
// are one.
std::vector<Pt2> corners(const QByteArray& t, const KeptGroups& g)
{
    std::vector<Pt2> corner;
    for (int code : {10, 11, 12, 13}) {
        const std::vector<Pt2> p = points(g, code);
        if (!p.empty())
            corner.push_back(p[0]);
    }
    if (corner.size() < 3)
        return {};
    if (corner.size() == 3)
        corner.push_back(corner[2]);
    if (t != "3DFACE")
        std::swap(corner[2], corner[3]);
    if (corner[3].x == corner[2].x && corner[3].y == corner[2].y)
        corner.pop_back();
    return corner;
}

// An old-style mesh's vertices: its VERTEX records' points and flags, and
// its faces' corner numbers (71 ... 74, from 1; below zero an edge not shown).
struct MeshVertex {
    Pt2 p;
    int flags = 0;
    int corner[4] = {0, 0, 0, 0};
};
std::vector<MeshVertex> meshVertices(const Entity::Data& d)
{
    std::vector<MeshVertex> out;
    for (const KeptRecord& r : d.rare().foreignParts) {
        if (r.type.trimmed() != "VERTEX")
            continue;
        MeshVertex v;
        const std::vector<Pt2> at = points(r.groups, 10);
        if (!at.empty())
            v.p = at[0];
        v.flags = int(first(r.groups, 70, 0));
        for (int k = 0; k < 4; ++k)
            v.corner[k] = int(first(r.groups, 71 + k, 0));
        out.push_back(v);
    }
    return out;
}

// A polyface mesh's faces and a polygon mesh's grid, as their edges.
Shape meshEdges(const Entity::Data& d)
{
    const KeptGroups& g = d.rare().foreignBody;
    const int flags = int(first(g, 70, 0));
    const std::vector<MeshVertex> v = meshVertices(d);
    Shape out;
    if (flags & 64) {
        std::vector<Pt2> places;
        for (const MeshVertex& m : v)
            if (m.flags & 64)
                places.push_back(m.p);
        for (const MeshVertex& f : v) {
            if ((f.flags & 192) != 128)
                continue;
            int n = 0;
            while (n < 4 && f.corner[n] != 0)
                ++n;
            for (int k = 0; k < n; ++k) {
                const int a = f.corner[k], b = f.corner[(k + 1) % n];
                const size_t ia = size_t(std::abs(a)) - 1, ib = size_t(std::abs(b)) - 1;
                if (a > 0 && ia < places.size() && ib < places.size())
                    out.push_back(Chain{{places[ia], places[ib]}, false});
            }
        }
        return out;
    }
    const int m = int(first(g, 71, 0)), n = int(first(g, 72, 0));
    if (m < 1 || n < 1 || size_t(m) * size_t(n) > v.size())
        return out;
    const bool closedM = flags & 1, closedN = flags & 32;
    for (int i = 0; i < m; ++i) {
        Chain row{{}, closedN};
        for (int j = 0; j < n; ++j)
            row.pts.push_back(v[size_t(i) * n + j].p);
        out.push_back(std::move(row));
    }
    for (int j = 0; j < n; ++j) {
        Chain column{{}, closedM};
        for (int i = 0; i < m; ++i)
            column.pts.push_back(v[size_t(i) * n + j].p);
        out.push_back(std::move(column));
    }
    return out;
}

// What is drawn as lines of a foreign kind: a spline's curve, an ellipse, a
// 3D face's shown edges, a mesh's edges, a hatch's boundary paths. Empty
// for the rest.
Shape foreignOutline(const Entity::Data& d)
{
    const QByteArray& t = d.rare().foreignType;
    const KeptGroups& g = d.rare().foreignBody;
    Shape out;
    if (t == "SPLINE") {
        std::vector<Pt2> pts = splinePoints(g);
        if (!pts.empty())
            out.push_back(Chain{std::move(pts), false});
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
    } else if (t == "SOLID" || t == "TRACE") {
        std::vector<Pt2> c = corners(t, g);
        if (!c.empty())
            out.push_back(Chain{std::move(c), true});
    } else if (t == "3DFACE") {
        const std::vector<Pt2> c = corners(t, g);
        const int hidden = int(first(g, 70, 0)); // 1, 2, 4, 8: the first ... fourth edge not shown
        if (c.empty())
            return out;
        if (!(hidden & 15)) {
            out.push_back(Chain{c, true});
            return out;
        }
        for (size_t k = 0; k < c.size(); ++k)
            if (!(hidden & (1 << k)))
                out.push_back(Chain{{c[k], c[(k + 1) % c.size()]}, false});
    } else if (t == "HATCH") {
        hatchPaths(g, out);
    } else if (t == "POLYLINE") {
        out = meshEdges(d);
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

// A dimension is its block; a hatch its fill or pattern; a solid and a
// trace filled; a ray and a construction line to the view's edges; the
// rest, what its outline shows.
void foreignDraw(const Entity& e, DrawSink& s)
{
    const Entity::Data& d = e.data();
    const QByteArray& t = d.rare().foreignType;
    if (t == "DIMENSION") {
        Document& doc = e.document();
        const Block* def = doc.findBlock(dimensionBlock(d));
        if (def && !def->isModelSpace() && def != &doc.PaperSpace())
            s.dimension(*def);
        return;
    }
    if (t == "HATCH") {
        drawHatch(e, s);
        return;
    }
    if (t == "RAY" || t == "XLINE") {
        const std::vector<Pt2> base = points(d.rare().foreignBody, 10), dir = points(d.rare().foreignBody, 11);
        if (!base.empty() && !dir.empty() && (dir[0].x != 0 || dir[0].y != 0))
            s.endless(base[0], dir[0], t == "XLINE");
        return;
    }
    if (t == "SOLID" || t == "TRACE") {
        s.fill(foreignOutline(d));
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
