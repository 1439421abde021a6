#include "cad/model/geom_snap.h"

#include "cad/model/document.h"
#include "cad/model/entity_kinds.h"
#include "cad/model/geom_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvor::cad {

namespace {

bool snappable(Document& doc, const Entity& e)
{
    if (e.isErased() || !e.Visible())
        return false;
    const Layer* l = std::as_const(doc.Layers()).find(e.Layer());
    return !l || (l->LayerOn && !l->Freeze);
}

// Collects candidates: the one nearest the pick, wherever it lies on an
// object the pick reaches, or within reach of the pick on one it does not
// (the centre of a circle pointed at); a tie going to the stronger kind
// (endpoint, intersection) by a bias far below any drawing unit.
class Candidates final : public SnapSink {
public:
    Candidates(const Point& pick, double reach)
        : p_{pick.x, pick.y}
        , reach_(reach)
        , best_(std::numeric_limits<double>::infinity())
    {
        found_.p = pick;
    }
    void see(int mode, const Pt2& q, double z) override
    {
        const double d = geom::distance(p_, q);
        const double bias = (mode == 1 || mode == 32) ? -1e-9 * reach_ : 0;
        if ((reached_ || d <= reach_) && d + bias < best_) {
            best_ = d + bias;
            found_ = {{q.x, q.y, z}, mode};
        }
    }
    Pt2 pick() const { return p_; }
    const Snap& found() const { return found_; }
    // The object whose candidates come next is reached by the pick.
    void reached(bool on) { reached_ = on; }

private:
    Pt2 p_;
    double reach_, best_;
    bool reached_ = false;
    Snap found_;
};

// Sees q when it lies on the arc piece s.
void seeOnArc(const geom::Seg& s, const geom::ArcInfo& a, int mode, const Pt2& q, SnapSink& out)
{
    if (const geom::Nearest n = geom::nearest(s, q); n.dist <= 1e-9 * std::max(1.0, a.r))
        out.see(mode, q, n.z);
}

// The feet of perpendiculars from `from` on the pieces of a curve: a line
// piece's within its ends, an arc's where the ray from its centre meets it.
void perpendicularFeet(const geom::Curve& c, const Pt2& from, SnapSink& out)
{
    for (const geom::Seg& s : c.segs) {
        if (!geom::isArc(s)) {
            const geom::Nearest n = geom::nearest(s, from);
            if (n.t > 0 && n.t < 1)
                out.see(128, n.p, n.z);
            continue;
        }
        const geom::ArcInfo a = geom::arcOf(s);
        const double d = geom::distance(a.c, from);
        if (!(d > 0))
            continue;
        for (const double side : {1.0, -1.0})
            seeOnArc(s, a, 128, {a.c.x + side * a.r * (from.x - a.c.x) / d, a.c.y + side * a.r * (from.y - a.c.y) / d},
                     out);
    }
}

// The quadrants of the arc pieces: their points at 0, 90, 180 and 270 degrees.
void quadrants(const geom::Curve& c, SnapSink& out)
{
    for (const geom::Seg& s : c.segs) {
        if (!geom::isArc(s))
            continue;
        const geom::ArcInfo a = geom::arcOf(s);
        const Pt2 q[4] = {{a.c.x + a.r, a.c.y}, {a.c.x, a.c.y + a.r}, {a.c.x - a.r, a.c.y}, {a.c.x, a.c.y - a.r}};
        for (const Pt2& p : q)
            seeOnArc(s, a, 16, p, out);
    }
}

// Where lines from `from` touch the arc pieces; none from inside a circle.
void tangentPoints(const geom::Curve& c, const Pt2& from, SnapSink& out)
{
    for (const geom::Seg& s : c.segs) {
        if (!geom::isArc(s))
            continue;
        const geom::ArcInfo a = geom::arcOf(s);
        const double d = geom::distance(a.c, from);
        if (!(d > a.r))
            continue;
        const double toward = std::atan2(from.y - a.c.y, from.x - a.c.x), turn = std::acos(a.r / d);
        for (const double side : {1.0, -1.0})
            seeOnArc(s, a, 256,
                     {a.c.x + a.r * std::cos(toward + side * turn), a.c.y + a.r * std::sin(toward + side * turn)}, out);
    }
}

// How far the pick lies from what is no curve: a point's place, else the
// entity's box.
double distanceToShape(const Entity& e, const Pt2& pick)
{
    const Box b = geom::exactBox(e);
    if (!b.valid())
        return std::numeric_limits<double>::infinity();
    const double dx = std::max({b.minX - pick.x, 0.0, pick.x - b.maxX});
    const double dy = std::max({b.minY - pick.y, 0.0, pick.y - b.maxY});
    return std::hypot(dx, dy);
}

} // namespace

void chainSnaps(const Entity&, const geom::Curve* c, int osmode, SnapSink& out)
{
    if (!c)
        return; // a polyline of one vertex
    if (osmode & 1) {
        for (const geom::Seg& s : c->segs)
            out.see(1, s.a, s.za);
        if (!c->closed)
            out.see(1, c->segs.back().b, c->segs.back().zb);
    }
    if (osmode & 2)
        for (const geom::Seg& s : c->segs)
            out.see(2, geom::pointAt(s, 0.5), geom::zAt(s, 0.5));
    if (osmode & 4)
        for (const geom::Seg& s : c->segs)
            if (geom::isArc(s))
                out.see(4, geom::arcOf(s).c, s.za);
}

void insertionSnaps(const Entity& e, const geom::Curve*, int osmode, SnapSink& out)
{
    const Vertex& v = e.data().v[0];
    if (osmode & 64)
        out.see(64, {v.x, v.y}, v.z);
}

double snapAperture(Document& doc)
{
    Box view;
    if (DocumentHost* host = doc.host())
        if (std::optional<Box> shown = host->shownView(doc))
            view = *shown;
    if (!view.valid())
        view = doc.modelExtents();
    const double size = view.valid() ? std::max(view.maxX - view.minX, view.maxY - view.minY) : 0;
    const double pixels = std::max(1, doc.GetVariable(QStringLiteral("APERTURE")).toInt());
    return size > 0 ? size * pixels / 800 : 1;
}

Snap findSnap(Document& doc, const Point& pick, int osmode, double reach, const Point* base)
{
    Candidates out(pick, reach);
    if (!base)
        osmode &= ~(128 | 256);
    if ((osmode & 16384) || !(osmode & kSnapBits) || !(reach > 0))
        return out.found();
    Box area;
    area.add(pick.x - reach, pick.y - reach);
    area.add(pick.x + reach, pick.y + reach);
    struct Reached {
        geom::Curve c;
        bool reached;
    };
    std::vector<Reached> curves;
    for (Entity* e : doc.modelCandidates(area)) {
        if (!snappable(doc, *e))
            continue;
        std::optional<geom::Curve> c = geom::curveOf(*e);
        // an object the pick reaches gives its snaps wherever they lie on it
        const bool reached = c ? geom::nearest(*c, out.pick()).dist <= reach : distanceToShape(*e, out.pick()) <= reach;
        out.reached(reached);
        const KindRow& row = rowOf(*e);
        if (row.snaps)
            row.snaps(*e, c ? &*c : nullptr, osmode, out);
        if (!c)
            continue;
        if (osmode & 16)
            quadrants(*c, out);
        if (osmode & 512) {
            const geom::Nearest near = geom::nearest(*c, out.pick());
            out.see(512, near.p, near.z);
        }
        if (osmode & 128)
            perpendicularFeet(*c, {base->x, base->y}, out);
        if (osmode & 256)
            tangentPoints(*c, {base->x, base->y}, out);
        if (osmode & 32)
            curves.push_back({std::move(*c), reached});
    }
    if (osmode & 32)
        for (size_t i = 0; i < curves.size(); ++i)
            for (size_t j = i + 1; j < curves.size(); ++j) {
                out.reached(curves[i].reached && curves[j].reached);
                for (auto [t, u] : geom::intersect(curves[i].c, curves[j].c)) {
                    (void)u;
                    out.see(32, curves[i].c.at(t), curves[i].c.zAt(t));
                }
            }
    return out.found();
}

std::optional<int> snapOverride(const QString& typed)
{
    static const struct {
        const char* name;
        int mode;
    } names[] = {{"ENDPOINT", 1},   {"MIDPOINT", 2},       {"CENTER", 4},    {"NODE", 8},
                 {"QUADRANT", 16},  {"INTERSECTION", 32},  {"INSERTION", 64}, {"PERPENDICULAR", 128},
                 {"TANGENT", 256},  {"NEAREST", 512},      {"NONE", 0}};
    QString t = typed.trimmed().toUpper();
    if (t.startsWith(QLatin1Char('_')))
        t.remove(0, 1);
    if (t.size() < 3)
        return std::nullopt;
    for (const auto& n : names)
        if (QLatin1String(n.name).startsWith(t))
            return n.mode;
    return std::nullopt;
}

Point snapPoint(Document& doc, const Point& pick, int osmode, double reach)
{
    return findSnap(doc, pick, osmode, reach > 0 ? reach : snapAperture(doc)).p;
}

} // namespace kelvor::cad
