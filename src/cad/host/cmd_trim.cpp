// TRIM (cutting edges, fence or picks), EXTEND (to boundary edges) and BREAK
// (at one point or between two).
#include "cad/host/cmd_support.h"
#include "cad/model/document.h"
#include "cad/model/entity_kinds.h"

#include <algorithm>
#include <cmath>

namespace kelvor::cad::cmd {

namespace {

constexpr double kEps = 1e-9;

struct Edge {
    quint64 handle;
    geom::Curve curve;
    Box box;
};

// The cutting edges: those chosen, or every object shown when none was.
// Only edges near a curve are looked at, so that trimming against every
// object stays quick in a large drawing.
class Edges {
public:
    Edges(Document& doc, const std::vector<Entity*>& chosen)
        : doc_(doc)
        , all_(chosen.empty())
    {
        for (Entity* e : chosen)
            if (std::optional<Edge> edge = edgeOf(e))
                chosen_.push_back(std::move(*edge));
    }
    std::vector<Edge> near(const Box& area) const
    {
        std::vector<Edge> out;
        if (!all_) {
            for (const Edge& e : chosen_)
                if (e.box.intersects(area))
                    out.push_back(e);
            return out;
        }
        for (Entity* e : doc_.modelCandidates(area))
            if (std::optional<Edge> edge = edgeOf(e))
                out.push_back(std::move(*edge));
        return out;
    }

private:
    std::optional<Edge> edgeOf(Entity* e) const
    {
        if (!visibleForEdit(doc_, *e))
            return std::nullopt;
        std::optional<geom::Curve> c = geom::curveOf(*e);
        if (!c)
            return std::nullopt;
        Box b = geom::curveBox(*c);
        return Edge{e->handleValue(), std::move(*c), b};
    }
    Document& doc_;
    bool all_;
    std::vector<Edge> chosen_;
};

std::vector<double> sortedUnique(std::vector<double> v, double period = 0)
{
    if (period > 0)
        for (double& x : v) {
            x = std::fmod(x, period);
            if (x < 0)
                x += period;
            if (x > period - kEps)
                x = 0;
        }
    std::sort(v.begin(), v.end());
    std::vector<double> out;
    for (double x : v)
        if (out.empty() || x - out.back() > kEps)
            out.push_back(x);
    return out;
}

// Parameter intervals [t0, t1] of the curve between its cut points; the
// last one of a closed curve wraps past the end.
std::vector<std::pair<double, double>> intervals(const geom::Curve& c, const std::vector<double>& cuts)
{
    std::vector<std::pair<double, double>> out;
    const double n = c.size();
    if (c.closed) {
        if (cuts.size() < 2)
            return out; // a closed curve needs two cuts to lose a part
        for (size_t i = 0; i + 1 < cuts.size(); ++i)
            out.push_back({cuts[i], cuts[i + 1]});
        out.push_back({cuts.back(), cuts.front() + n});
        return out;
    }
    std::vector<double> inner;
    for (double t : cuts)
        if (t > kEps && t < n - kEps)
            inner.push_back(t);
    if (inner.empty())
        return out; // meets no edge: nothing to trim
    double from = 0;
    for (double t : inner) {
        out.push_back({from, t});
        from = t;
    }
    out.push_back({from, n});
    return out;
}

bool contains(const std::pair<double, double>& iv, double t, double n, bool closed)
{
    if (t > iv.first + kEps && t < iv.second - kEps)
        return true;
    return closed && t + n > iv.first + kEps && t + n < iv.second - kEps;
}

// Removes from the entity the parts between cuts that hold one of the hits;
// the rest stays as one or more entities.
void trimAt(Entity& e, const geom::Curve& c, const Edges& allEdges, const std::vector<double>& hits)
{
    std::vector<double> cuts;
    for (const Edge& edge : allEdges.near(geom::curveBox(c))) {
        if (edge.handle == e.handleValue())
            continue;
        for (auto [t, u] : geom::intersect(c, edge.curve))
            cuts.push_back(t);
    }
    const double n = c.size();
    cuts = sortedUnique(cuts, c.closed ? n : 0);
    const auto parts = intervals(c, cuts);
    if (parts.empty())
        return;
    std::vector<bool> removed(parts.size(), false);
    bool any = false;
    for (double h : hits)
        for (size_t i = 0; i < parts.size(); ++i)
            if (contains(parts[i], h, n, c.closed)) {
                removed[i] = true;
                any = true;
            }
    if (!any)
        return;
    // kept neighbours join up; on a closed curve across the seam too, so
    // the walk starts right after a removed part
    std::vector<std::pair<double, double>> kept;
    const size_t m = parts.size();
    size_t start = 0;
    if (c.closed) {
        while (!removed[start])
            ++start;
        ++start;
    }
    bool joining = false;
    double prevEnd = -1;
    for (size_t k = 0; k < m; ++k) {
        const size_t i = (start + k) % m;
        double t0 = parts[i].first, t1 = parts[i].second;
        while (c.closed && t0 < prevEnd - kEps) {
            t0 += n;
            t1 += n;
        }
        prevEnd = t1;
        if (removed[i]) {
            joining = false;
            continue;
        }
        if (joining)
            kept.back().second = t1;
        else
            kept.push_back({t0, t1});
        joining = true;
    }
    std::vector<std::vector<geom::Seg>> pieces;
    for (auto [t0, t1] : kept) {
        std::vector<geom::Seg> segs = geom::piece(c, t0, t1);
        if (!segs.empty())
            pieces.push_back(std::move(segs));
    }
    reshape(e, pieces);
}

geom::Curve fenceCurve(const std::vector<Point>& pts)
{
    geom::Curve f;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        f.segs.push_back(geom::Seg{{pts[i].x, pts[i].y}, {pts[i + 1].x, pts[i + 1].y}});
    return f;
}

void trimByFence(Document& doc, const Edges& edges, const std::vector<Point>& pts)
{
    if (pts.size() < 2)
        return;
    const geom::Curve fence = fenceCurve(pts);
    Box area;
    for (const Point& p : pts)
        area.add(p.x, p.y);
    std::vector<Entity*> candidates = doc.modelCandidates(area);
    std::sort(candidates.begin(), candidates.end(),
              [](Entity* a, Entity* b) { return a->sequence() < b->sequence(); });
    for (Entity* e : candidates) {
        if (!visibleForEdit(doc, *e) || !editable(doc, *e))
            continue;
        const std::optional<geom::Curve> c = geom::curveOf(*e);
        if (!c)
            continue;
        std::vector<double> hits;
        for (auto [t, u] : geom::intersect(*c, fence))
            hits.push_back(t);
        if (!hits.empty())
            trimAt(*e, *c, edges, hits);
    }
}

void trimCommand(CommandInput& in)
{
    Document& doc = in.document();
    std::vector<Entity*> chosen;
    while (true) {
        const Reply a = ask(in, Question::selection().askedOnce());
        if (a.isEnter())
            break;
        if (a.entity)
            chosen.push_back(a.entity);
        else if (a.selection) {
            chosen.insert(chosen.end(), a.selection->begin(), a.selection->end());
            break; // chosen on screen, ended there
        }
    }
    const Edges edges(doc, chosen); // Enter alone: every object is an edge
    while (true) {
        const Reply a = ask(in, Question::entity(QStringLiteral(
                                        "选择要修剪的对象 或 [栏选(F)/窗交(C)/投影(P)/边(E)/删除(R)/放弃(U)]:"))
                                    .taking({QStringLiteral("Fence"), QStringLiteral("Crossing"),
                                             QStringLiteral("Project"), QStringLiteral("Edge"),
                                             QStringLiteral("eRase"), QStringLiteral("Undo")}));
        if (Entity* e = a.entity) {
            if (!visibleForEdit(doc, *e) || !editable(doc, *e))
                continue;
            if (const std::optional<geom::Curve> c = geom::curveOf(*e))
                trimAt(*e, *c, edges, {geom::nearest(*c, {a.pick.x, a.pick.y}).t});
            continue;
        }
        if (a.isEnter())
            return;
        if (a.keyword == QLatin1String("Fence")) {
            trimByFence(doc, edges, pointsUntilEnter(in));
        }
    }
}

// BREAK: the entity with its pick as the first point, then the second
// point ("First" names the first point anew). Equal points part the entity
// without a gap.
void breakCommand(CommandInput& in)
{
    Document& doc = in.document();
    const Reply picked = ask(in, Question::entity(QStringLiteral("选择对象:")).orFail());
    Entity* e = picked.entity;
    Point first = picked.pick;
    Reply item = ask(in, Question::point(QStringLiteral("指定第二个打断点 或 [第一点(F)]:"))
                             .taking({QStringLiteral("First")})
                             .askedOnce());
    if (item.keyword == QLatin1String("First")) {
        first = *ask(in, Question::point(QStringLiteral("指定第一个打断点:")).askedOnce().orFail()).point;
        item = ask(in, Question::point(QStringLiteral("指定第二个打断点:")).askedOnce());
    }
    const std::optional<Point> second = item.point;
    if (!second)
        fault(fail::Failed, QStringLiteral("break: \"%1\" is not a point").arg(item.given.text));
    if (!editable(doc, *e))
        return;
    const std::optional<geom::Curve> c = geom::curveOf(*e);
    if (!c)
        return;
    const double n = c->size();
    double t1 = geom::nearest(*c, {first.x, first.y}).t;
    double t2 = geom::nearest(*c, {second->x, second->y}).t;
    std::vector<std::pair<double, double>> keep;
    if (std::abs(t1 - t2) < kEps) {
        if (c->closed && kindHas(e->kind(), HasCentre))
            return; // a whole circle cannot be parted at one point
        if (c->closed) {
            keep.push_back({t1, t1 + n}); // opened at the point
        } else {
            if (t1 < kEps || t1 > n - kEps)
                return;
            keep = {{0, t1}, {t1, n}};
        }
    } else if (c->closed) {
        // the part from the first point on to the second goes
        if (t2 < t1)
            t2 += n;
        keep.push_back({t2, t1 + n});
    } else {
        const double a = std::min(t1, t2), b = std::max(t1, t2);
        if (a > kEps)
            keep.push_back({0, a});
        if (b < n - kEps)
            keep.push_back({b, n});
    }
    std::vector<std::vector<geom::Seg>> pieces;
    for (auto [a, b] : keep)
        if (std::vector<geom::Seg> s = geom::piece(*c, a, b); !s.empty())
            pieces.push_back(std::move(s));
    reshape(*e, pieces);
}

// Where the open curve's end nearer the pick reaches the nearest edge when
// its straight end piece is drawn on; none when it meets none.
std::optional<Pt2> extendedEnd(Document& doc, const Edges& edges, quint64 self, const geom::Curve& c, bool atStart)
{
    const geom::Seg& s = atStart ? c.segs.front() : c.segs.back();
    const Pt2 from = atStart ? s.a : s.b, back = atStart ? s.b : s.a;
    const double len = geom::distance(from, back);
    if (!(len > 0))
        return std::nullopt;
    const Box all = doc.modelExtents();
    const double reach = std::hypot(all.maxX - all.minX, all.maxY - all.minY) + std::hypot(from.x - all.minX, from.y - all.minY) + 1;
    const Pt2 to{from.x + (from.x - back.x) / len * reach, from.y + (from.y - back.y) / len * reach};
    geom::Seg ray{from, to};
    Box area;
    area.add(from.x, from.y);
    area.add(to.x, to.y);
    std::optional<double> best;
    for (const Edge& edge : edges.near(area)) {
        if (edge.handle == self)
            continue;
        for (const geom::Seg& piece : edge.curve.segs)
            for (auto [f, g] : geom::intersect(ray, piece))
                if (f * reach > kEps && (!best || f < *best))
                    best = f;
    }
    if (!best)
        return std::nullopt;
    return geom::pointAt(ray, *best);
}

// How far (an angle) an arc on the circle (c, r) grows from its end at angle
// from, turning counter-clockwise (dir 1) or clockwise (-1), to the nearest
// edge it meets within room (the part of the circle it leaves free); none
// when it meets none there. An edge the end already lies on is passed.
std::optional<double> arcGrowth(const Edges& edges, quint64 self, const Pt2& c, double r, double from, double dir,
                                double room)
{
    geom::Curve circle; // its two halves, as a circle entity's curve
    const Pt2 east{c.x + r, c.y}, west{c.x - r, c.y};
    circle.segs = {geom::Seg{east, west, 1}, geom::Seg{west, east, 1}};
    Box area;
    area.add(c.x - r, c.y - r);
    area.add(c.x + r, c.y + r);
    std::optional<double> best;
    for (const Edge& edge : edges.near(area)) {
        if (edge.handle == self)
            continue;
        for (auto [t, u] : geom::intersect(circle, edge.curve)) {
            const Pt2 x = circle.at(t);
            double turn = std::fmod(dir * (std::atan2(x.y - c.y, x.x - c.x) - from), 2 * M_PI);
            if (turn < 0)
                turn += 2 * M_PI;
            if (turn * r > kEps && turn < room - kEps && (!best || turn < *best))
                best = turn;
        }
    }
    return best;
}

// An arc, or a polyline's arc end piece, grown along its circle from the
// end nearer the pick to the nearest edge; false when it meets none.
bool extendArc(const Edges& edges, Entity& e, const geom::Curve& c, bool atStart)
{
    if (kindHas(e.kind(), HasAngles)) { // an arc
        const double start = e.StartAngle(), end = e.EndAngle();
        double sweep = std::fmod(end - start, 2 * M_PI);
        if (sweep < 0)
            sweep += 2 * M_PI;
        const Point centre = e.Center();
        const std::optional<double> turn = arcGrowth(edges, e.handleValue(), {centre.x, centre.y}, e.Radius(),
                                                     atStart ? start : end, atStart ? -1 : 1, 2 * M_PI - sweep);
        if (!turn)
            return false;
        atStart ? e.setAngles(start - *turn, end) : e.setAngles(start, end + *turn);
        return true;
    }
    const geom::Seg& s = atStart ? c.segs.front() : c.segs.back();
    const geom::ArcInfo arc = geom::arcOf(s);
    const double turning = arc.sweep > 0 ? 1 : -1; // the piece's own way round
    const double from = atStart ? arc.a0 : arc.a0 + arc.sweep, dir = atStart ? -turning : turning;
    const std::optional<double> turn =
        arcGrowth(edges, e.handleValue(), arc.c, arc.r, from, dir, 2 * M_PI - std::abs(arc.sweep));
    if (!turn)
        return false;
    const double to = from + dir * *turn;
    const int i = atStart ? 0 : e.vertexCount() - 1;
    e.setCoordinate(i, Point{arc.c.x + arc.r * std::cos(to), arc.c.y + arc.r * std::sin(to), e.Coordinate(i).z});
    e.SetBulge(s.vertex, std::tan(turning * (std::abs(arc.sweep) + *turn) / 4));
    return true;
}

// EXTEND: boundary objects (Enter alone: every object shown), then the
// objects to extend, each picked near the end that grows, until Enter. A
// straight end grows straight on, an arc along its circle.
void extendCommand(CommandInput& in)
{
    Document& doc = in.document();
    const Edges edges(doc, selectObjects(in));
    while (true) {
        const Reply a = ask(in, Question::entity(QStringLiteral("选择要延伸的对象:")));
        if (a.isEnter())
            return;
        Entity* e = a.entity;
        const Point pick = a.pick;
        if (!e)
            continue;
        const std::optional<geom::Curve> c = geom::curveOf(*e);
        if (!c || c->closed || c->segs.empty() || !editable(doc, *e)) {
            in.document().host()->appendTranscript(QStringLiteral("无法延伸此对象。\r\n"));
            continue;
        }
        const bool atStart = geom::nearest(*c, {pick.x, pick.y}).t < c->size() / 2;
        if (kindHas(e->kind(), HasAngles) || geom::isArc(atStart ? c->segs.front() : c->segs.back())) {
            if (!extendArc(edges, *e, *c, atStart))
                in.document().host()->appendTranscript(QStringLiteral("对象未与边界相交。\r\n"));
            continue;
        }
        const std::optional<Pt2> p = extendedEnd(doc, edges, e->handleValue(), *c, atStart);
        if (!p) {
            in.document().host()->appendTranscript(QStringLiteral("对象未与边界相交。\r\n"));
            continue;
        }
        if (kindHas(e->kind(), HasEnds)) { // a line
            const Point q{p->x, p->y, atStart ? e->StartPoint().z : e->EndPoint().z};
            atStart ? e->setStartPoint(q) : e->setEndPoint(q);
        } else {
            const int i = atStart ? 0 : e->vertexCount() - 1;
            e->setCoordinate(i, Point{p->x, p->y, e->Coordinate(i).z});
        }
    }
}

} // namespace

CommandRows trimRows()
{
    return {
        {QStringLiteral("EXTEND"), QStringLiteral("将对象延伸到边界"),
         {CommandMenu::Modify, 1, QStringLiteral("延伸(&D)")}, extendCommand},
        {QStringLiteral("TRIM"), QStringLiteral("以边界修剪对象"),
         {CommandMenu::Modify, 1, QStringLiteral("修剪(&T)")}, trimCommand},
        {QStringLiteral("BREAK"), QStringLiteral("打断对象"),
         {}, breakCommand},
    };
}

} // namespace kelvor::cad::cmd
