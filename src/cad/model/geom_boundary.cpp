// Regions of a plane cut by curves: every piece between two crossings
// becomes an edge of a planar graph, the faces are walked with the face on
// the left of each half-edge, and the smallest counter-clockwise face that
// holds the point is the region around it.
#include "geom_boundary.h"

#include "cad/model/box_grid.h"
#include "cad/model/document.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace kelvor::cad::geom {

namespace {

struct HalfEdge {
    Seg s;
    int from = 0, to = 0;
    double angle = 0, turn = 0; // leaving direction; curvature to the left
    bool alive = true;
};

Seg reversed(const Seg& s)
{
    Seg r = s;
    std::swap(r.a, r.b);
    std::swap(r.za, r.zb);
    r.bulge = -s.bulge;
    return r;
}

// The area between a bulged piece's chord and its arc, signed as it adds
// to a counter-clockwise outline.
double arcCap(const Seg& s)
{
    if (!isArc(s))
        return 0;
    const ArcInfo arc = arcOf(s);
    const double th = std::abs(arc.sweep);
    return (s.bulge > 0 ? 1 : -1) * arc.r * arc.r / 2 * (th - std::sin(th));
}

double cycleArea(const std::vector<Seg>& segs)
{
    double a = 0;
    for (const Seg& s : segs)
        a += (s.a.x * s.b.y - s.b.x * s.a.y) / 2 + arcCap(s);
    return a;
}

// Where a place falls in a grid of cells of side `side`, clamped so that
// places beyond the numbers share the outermost cell.
long long cellOf(double at, double side)
{
    if (!std::isfinite(side)) // a tolerance beyond the numbers: one cell
        return 0;
    const double c = std::floor(at / side);
    if (!(c > -1e15))
        return -1000000000000000LL;
    return c < 1e15 ? (long long)c : 1000000000000000LL;
}

class Graph {
public:
    explicit Graph(double tol)
        : tol_(tol)
        , side_(tol > 0 ? tol * 1024 : 1)
    {
    }

    // The first node made within tol of p, else a new one; the cells hold
    // the nodes so that only those near p are looked at.
    int node(const Pt2& p)
    {
        const long long x0 = cellOf(p.x - tol_, side_), x1 = cellOf(p.x + tol_, side_);
        const long long y0 = cellOf(p.y - tol_, side_), y1 = cellOf(p.y + tol_, side_);
        int found = -1;
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y) {
                const auto it = cells_.find(key(x, y));
                if (it == cells_.end())
                    continue;
                for (int i : it->second)
                    if ((found < 0 || i < found) && distance(nodes_[i], p) <= tol_)
                        found = i;
            }
        if (found >= 0)
            return found;
        nodes_.push_back(p);
        edgesFrom_.emplace_back();
        cells_[key(cellOf(p.x, side_), cellOf(p.y, side_))].push_back(int(nodes_.size()) - 1);
        return int(nodes_.size()) - 1;
    }

    void addEdge(const Seg& s)
    {
        const int a = node(s.a), b = node(s.b);
        if (a == b)
            return; // a piece that shrank to a point
        const Pt2 mid = pointAt(s, 0.5);
        for (int i : edgesFrom_[std::min(a, b)]) {
            const HalfEdge& h = half_[i];
            if (std::max(h.from, h.to) == std::max(a, b) && distance(pointAt(h.s, 0.5), mid) <= tol_)
                return; // the same piece drawn twice
        }
        edgesFrom_[std::min(a, b)].push_back(int(half_.size()));
        half_.push_back(make(s, a, b));
        half_.push_back(make(reversed(s), b, a));
    }

    // Drops pieces with a loose end, and then the pieces that leaves loose,
    // until every node holds two pieces or none.
    void prune()
    {
        std::vector<int> degree(nodes_.size(), 0);
        std::vector<std::vector<int>> at(nodes_.size());
        for (size_t i = 0; i < half_.size(); ++i) {
            ++degree[half_[i].from];
            at[half_[i].from].push_back(int(i));
        }
        std::vector<int> loose;
        for (size_t n = 0; n < nodes_.size(); ++n)
            if (degree[n] < 2)
                loose.push_back(int(n));
        while (!loose.empty()) {
            const int n = loose.back();
            loose.pop_back();
            for (int h : at[n]) {
                if (!half_[h].alive)
                    continue;
                half_[h].alive = half_[h ^ 1].alive = false;
                --degree[n];
                if (--degree[half_[h].to] == 1)
                    loose.push_back(half_[h].to);
            }
        }
    }

    std::vector<std::vector<Seg>> faces()
    {
        // leaving half-edges of every node, counter-clockwise
        std::vector<std::vector<int>> out(nodes_.size());
        for (size_t i = 0; i < half_.size(); ++i)
            if (half_[i].alive)
                out[half_[i].from].push_back(int(i));
        std::vector<int> rank(half_.size(), -1);
        for (std::vector<int>& list : out) {
            std::sort(list.begin(), list.end(), [&](int x, int y) {
                const HalfEdge &a = half_[x], &b = half_[y];
                return a.angle != b.angle ? a.angle < b.angle : a.turn < b.turn;
            });
            for (size_t k = 0; k < list.size(); ++k)
                rank[list[k]] = int(k);
        }
        // arriving along h, the face on its left goes on along the
        // half-edge just clockwise of the way back
        auto next = [&](int h) {
            const int back = h ^ 1;
            const std::vector<int>& list = out[half_[back].from];
            return list[(rank[back] + list.size() - 1) % list.size()];
        };
        std::vector<bool> seen(half_.size(), false);
        std::vector<std::vector<Seg>> result;
        for (size_t i = 0; i < half_.size(); ++i) {
            if (!half_[i].alive || seen[i])
                continue;
            std::vector<Seg> cycle;
            int h = int(i);
            while (!seen[h] && cycle.size() <= half_.size()) {
                seen[h] = true;
                cycle.push_back(half_[h].s);
                h = next(h);
            }
            if (h == int(i))
                result.push_back(std::move(cycle));
        }
        return result;
    }

private:
    HalfEdge make(const Seg& s, int from, int to)
    {
        HalfEdge h;
        h.s = s;
        h.from = from;
        h.to = to;
        const Pt2 t = tangentAt(s, 0);
        h.angle = std::atan2(t.y, t.x);
        if (isArc(s))
            h.turn = (s.bulge > 0 ? 1 : -1) / arcOf(s).r;
        return h;
    }

    static unsigned long long key(long long x, long long y)
    {
        return (unsigned long long)x * 0x9E3779B97F4A7C15ULL ^ (unsigned long long)y;
    }

    double tol_, side_;
    std::vector<Pt2> nodes_;
    std::vector<std::vector<int>> edgesFrom_; // by the lower of its two nodes
    std::unordered_map<unsigned long long, std::vector<int>> cells_;
    std::vector<HalfEdge> half_; // 2k and 2k + 1 run the same piece both ways
};

// Calls f(i, j), i < j, once for every two boxes that meet. The boxes are
// filed in a grid of cells about as large as a box, and two are tried in
// the first cell they share; a box over many cells (or beyond the numbers)
// is tried against every other.
template <class F>
void forMeetingBoxes(const std::vector<Box>& boxes, F&& f)
{
    Box ext;
    double sides = 0;
    size_t finite = 0;
    for (const Box& b : boxes)
        if (b.finite()) {
            ext.add(b);
            sides += std::max(b.maxX - b.minX, b.maxY - b.minY);
            ++finite;
        }
    const double w = ext.valid() ? ext.maxX - ext.minX : 0, h = ext.valid() ? ext.maxY - ext.minY : 0;
    double cell = std::max({finite ? sides / double(finite) : 0.0, w / 2048, h / 2048});
    const double most = 4.0 * double(boxes.size()) + 16; // cells
    if (!(cell > 0) || !std::isfinite(cell) || (w / cell + 1) * (h / cell + 1) > most)
        cell = std::max({w, h, 1e-300}) / std::floor(std::sqrt(most));
    BoxGrid grid;
    grid.reset(ext, cell, 2048, 64);
    for (size_t i = 0; i < boxes.size(); ++i)
        grid.insert(uint32_t(i), boxes[i]);
    grid.forEachCell([&](int x, int y, const std::vector<uint32_t>& ids) {
        if (x < 0)
            return;
        for (size_t m = 0; m < ids.size(); ++m)
            for (size_t n = m + 1; n < ids.size(); ++n) {
                const Box &a = boxes[ids[m]], &b = boxes[ids[n]];
                if (a.intersects(b) && std::max(grid.firstX(ids[m]), grid.firstX(ids[n])) == x
                    && std::max(grid.firstY(ids[m]), grid.firstY(ids[n])) == y)
                    f(std::min(ids[m], ids[n]), std::max(ids[m], ids[n]));
            }
    });
    grid.forEachCell([&](int x, int, const std::vector<uint32_t>& big) {
        if (x >= 0)
            return;
        for (uint32_t i : big)
            for (size_t j = 0; j < boxes.size(); ++j)
                if (j != i && !(grid.firstX(uint32_t(j)) < 0 && j < i) && boxes[i].intersects(boxes[j]))
                    f(std::min<size_t>(i, j), std::max<size_t>(i, j));
    });
}

std::vector<Pt2> flatten(const std::vector<Seg>& segs)
{
    std::vector<Pt2> pts{segs.front().a};
    for (const Seg& s : segs)
        appendBulgeArc(pts, s.a, s.b, s.bulge);
    return pts;
}

bool onAnyPiece(const std::vector<Seg>& segs, const Pt2& p, double tol)
{
    return std::any_of(segs.begin(), segs.end(), [&](const Seg& s) { return nearest(s, p).dist <= tol; });
}

// Whether b runs on from a along the same circle, the way round it the
// same, and the two together stay short of a whole turn.
bool sameArc(const Seg& a, const Seg& b, double tol)
{
    if (!isArc(a) || !isArc(b) || (a.bulge > 0) != (b.bulge > 0))
        return false;
    const ArcInfo p = arcOf(a), q = arcOf(b);
    return distance(p.c, q.c) <= tol * 10 && std::abs(p.r - q.r) <= tol * 10
        && std::abs(p.sweep + q.sweep) < 2 * M_PI - 1e-6;
}

// One vertex per piece; straight pieces running on in one line become one,
// and so do arcs of one circle.
std::vector<Vertex> outlineOf(const std::vector<Seg>& segs, double tol)
{
    std::vector<Seg> joined;
    for (const Seg& s : segs) {
        if (!joined.empty() && sameArc(joined.back(), s, tol)) {
            Seg& last = joined.back();
            const double sweep = 4 * std::atan(last.bulge) + 4 * std::atan(s.bulge);
            last.b = s.b;
            last.bulge = std::tan(sweep / 4);
            continue;
        }
        if (!joined.empty() && !isArc(s) && !isArc(joined.back())) {
            Seg& last = joined.back();
            const double cross = (last.b.x - last.a.x) * (s.b.y - s.a.y) - (last.b.y - last.a.y) * (s.b.x - s.a.x);
            const double dot = (last.b.x - last.a.x) * (s.b.x - s.a.x) + (last.b.y - last.a.y) * (s.b.y - s.a.y);
            if (dot > 0 && std::abs(cross) <= tol * (segLength(last) + segLength(s))) {
                last.b = s.b;
                continue;
            }
        }
        joined.push_back(s);
    }
    if (joined.size() > 2 && !isArc(joined.front()) && !isArc(joined.back())) {
        const Seg &f = joined.front(), &l = joined.back();
        const double cross = (l.b.x - l.a.x) * (f.b.y - f.a.y) - (l.b.y - l.a.y) * (f.b.x - f.a.x);
        const double dot = (l.b.x - l.a.x) * (f.b.x - f.a.x) + (l.b.y - l.a.y) * (f.b.y - f.a.y);
        if (dot > 0 && std::abs(cross) <= tol * (segLength(l) + segLength(f))) {
            joined.front().a = l.a;
            joined.pop_back();
        }
    }
    std::vector<Vertex> v;
    for (const Seg& s : joined)
        v.push_back(Vertex{s.a.x, s.a.y, 0, isArc(s) ? s.bulge : 0});
    // from the lowest vertex (the leftmost of a level bottom), so that one
    // region always comes out the same
    const auto first = std::min_element(v.begin(), v.end(), [tol](const Vertex& a, const Vertex& b) {
        return std::abs(a.y - b.y) > tol ? a.y < b.y : a.x < b.x;
    });
    std::rotate(v.begin(), first, v.end());
    return v;
}

// The smallest counter-clockwise face around p of the pieces (each longer
// than tol), and its area; empty when none holds p.
std::vector<Seg> smallestFace(const std::vector<Seg>& segs, const Pt2& p, double tol, double& bestArea)
{
    std::vector<Box> boxes;
    for (const Seg& s : segs) {
        Curve one;
        one.segs.push_back(s);
        Box b = curveBox(one);
        b.add(b.minX - tol, b.minY - tol);
        b.add(b.maxX + tol, b.maxY + tol);
        boxes.push_back(b);
    }
    std::vector<std::vector<double>> cuts(segs.size(), std::vector<double>{0.0, 1.0});
    forMeetingBoxes(boxes, [&](size_t i, size_t j) {
        for (auto [f, g] : intersect(segs[i], segs[j])) {
            cuts[i].push_back(f);
            cuts[j].push_back(g);
        }
    });
    Graph graph(tol);
    for (size_t i = 0; i < segs.size(); ++i) {
        std::vector<double>& c = cuts[i];
        std::sort(c.begin(), c.end());
        double from = 0;
        for (size_t k = 1; k < c.size(); ++k) {
            if (distance(pointAt(segs[i], from), pointAt(segs[i], c[k])) <= tol)
                continue;
            graph.addEdge(subSeg(segs[i], from, c[k]));
            from = c[k];
        }
    }
    graph.prune();
    bestArea = std::numeric_limits<double>::infinity();
    std::vector<Seg> best;
    for (std::vector<Seg>& face : graph.faces()) {
        const double area = cycleArea(face);
        if (!(area > tol * tol) || area >= bestArea || !pointInPolygon(p, flatten(face)))
            continue;
        bestArea = area;
        best = std::move(face);
    }
    return best;
}

} // namespace

void reverseOutline(std::vector<Vertex>& v)
{
    const size_t n = v.size();
    std::vector<Vertex> out(n);
    for (size_t k = 0; k < n; ++k) {
        out[k] = v[(n - k) % n];
        out[k].bulge = -v[(2 * n - k - 1) % n].bulge;
    }
    v = std::move(out);
}

double outlineArea(const std::vector<Vertex>& v)
{
    std::vector<Seg> segs;
    for (size_t i = 0; i < v.size(); ++i) {
        const Vertex &a = v[i], &b = v[(i + 1) % v.size()];
        segs.push_back(Seg{{a.x, a.y}, {b.x, b.y}, a.bulge});
    }
    return cycleArea(segs);
}

std::vector<Vertex> enclosingOutline(const std::vector<Curve>& curves, const Pt2& p, double tol)
{
    std::vector<Seg> segs;
    for (const Curve& c : curves)
        for (const Seg& s : c.segs)
            if (segLength(s) > tol)
                segs.push_back(s);
    if (segs.empty() || onAnyPiece(segs, p, tol))
        return {};
    double area = 0;
    const std::vector<Seg> best = smallestFace(segs, p, tol, area);
    return best.empty() ? std::vector<Vertex>{} : outlineOf(best, tol);
}

namespace {

Box grown(Box b, double by)
{
    b.add(b.minX - by, b.minY - by);
    b.add(b.maxX + by, b.maxY + by);
    return b;
}

// The boundary pieces of model space (longer than tol) that use takes,
// each entity read when first met. A piece's box is its exact box grown by
// tol: two pieces whose boxes do not meet neither cross nor share a node.
// Entity boxes draw arcs by chords and fall short of the exact ones by pad
// at most.
class Pieces {
public:
    struct Piece {
        Seg s;
        Box box;
        const Entity* entity = nullptr;
        int component = -1;
    };

    Pieces(Document& doc, double pad, double tol, const std::function<bool(const Entity&)>& use)
        : doc_(doc)
        , pad_(pad)
        , tol_(tol)
        , use_(use)
    {
    }

    Piece& operator[](int id) { return pieces_[id]; }

    // The pieces whose box meets area.
    std::vector<int> near(const Box& area)
    {
        std::vector<int> out;
        for (Entity* e : doc_.modelCandidates(grown(area, pad_ + tol_))) {
            if (!boundaryKind(e->kind()) || !use_(*e))
                continue;
            auto [it, fresh] = read_.try_emplace(e, int(pieces_.size()), 0);
            if (fresh)
                if (const std::optional<Curve> c = curveOf(*e))
                    for (const Seg& s : c->segs)
                        if (segLength(s) > tol_) {
                            pieces_.push_back({s, grown(curveBox(Curve{{s}}), tol_), e});
                            ++it->second.second;
                        }
            for (int i = it->second.first; i < it->second.first + it->second.second; ++i)
                if (!pieces_[i].box.finite() || pieces_[i].box.intersects(area))
                    out.push_back(i);
        }
        return out;
    }

    // The pieces joined to the first one through pieces whose boxes meet.
    std::vector<int> component(int first, int number)
    {
        std::vector<int> found{first};
        pieces_[first].component = number;
        for (size_t k = 0; k < found.size(); ++k) {
            const Box box = pieces_[found[k]].box;
            for (int j : near(box))
                if (pieces_[j].component < 0 && (pieces_[j].box.intersects(box) || !box.finite() || !pieces_[j].box.finite())) {
                    pieces_[j].component = number;
                    found.push_back(j);
                }
        }
        return found;
    }

    // The pieces, those of one entity in its order and the entities in the
    // order of rank (unranked ones last, as met).
    std::vector<Seg> segs(std::vector<int> ids, const std::unordered_map<const Entity*, size_t>& rank = {})
    {
        const auto rankOf = [&](int i) {
            const auto it = rank.find(pieces_[i].entity);
            return it == rank.end() ? rank.size() : it->second;
        };
        std::sort(ids.begin(), ids.end(), [&](int a, int b) {
            return rankOf(a) != rankOf(b) ? rankOf(a) < rankOf(b) : a < b;
        });
        std::vector<Seg> out;
        for (int i : ids)
            out.push_back(pieces_[i].s);
        return out;
    }

private:
    Document& doc_;
    double pad_, tol_;
    const std::function<bool(const Entity&)>& use_;
    std::unordered_map<const Entity*, std::pair<int, int>> read_; // first piece, count
    std::vector<Piece> pieces_;
};

// Whether p lies on a piece (within tol), where no region is traced.
bool onCurve(Pieces& pieces, const Pt2& p, double tol)
{
    for (int i : pieces.near(Box{p.x, p.y, p.x, p.y}))
        if (nearest(pieces[i].s, p).dist <= tol)
            return true;
    return false;
}

// A ray from p along an axis, and how far along it a box begins and ends.
struct Ray {
    Box line;
    int axis; // 0 +x, 1 -x, 2 +y, 3 -y
    double from(const Pt2& p, const Box& b) const
    {
        const double d[] = {b.minX - p.x, p.x - b.maxX, b.minY - p.y, p.y - b.maxY};
        return std::max(0.0, d[axis]);
    }
    double to(const Pt2& p, const Box& b) const
    {
        const double d[] = {b.maxX - p.x, p.x - b.minX, b.maxY - p.y, p.y - b.minY};
        return d[axis];
    }
};

// The smallest face of the group again, its pieces in the order a search
// widening by rings from p reads them: the order of the spatial index over
// the first ring the face lies inside (or the whole drawing). Where a
// face's outline starts and which of its pieces join follow that order.
std::vector<Seg> inSearchOrder(Document& doc, const Pt2& p, const Box& all, double size, Pieces& pieces,
                               const std::vector<int>& group, const std::vector<Seg>& face, double tol)
{
    const std::vector<Vertex> outline = outlineOf(face, tol);
    Curve c;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vertex &a = outline[i], &n = outline[(i + 1) % outline.size()];
        c.segs.push_back(Seg{{a.x, a.y}, {n.x, n.y}, a.bulge});
    }
    const Box b = curveBox(c);
    const double far = std::max({std::abs(p.x - all.minX), std::abs(p.x - all.maxX), std::abs(p.y - all.minY),
                                 std::abs(p.y - all.maxY)});
    Box ring;
    for (double reach = size / 64;; reach *= 4) {
        ring = Box{p.x - reach, p.y - reach, p.x + reach, p.y + reach};
        if (all.inside(ring) || reach >= far
            || (b.minX > ring.minX && b.maxX < ring.maxX && b.minY > ring.minY && b.maxY < ring.maxY))
            break;
    }
    std::unordered_map<const Entity*, size_t> rank;
    for (Entity* e : doc.modelCandidates(ring))
        rank.try_emplace(e, rank.size());
    double area = 0;
    return smallestFace(pieces.segs(group, rank), p, tol, area);
}

} // namespace

bool boundaryKind(EntityKind k)
{
    return k == EntityKind::Line || k == EntityKind::Arc || k == EntityKind::Circle || k == EntityKind::LwPolyline
        || k == EntityKind::Polyline2d || k == EntityKind::Polyline3d;
}

double reachPastBox(const Entity& e)
{
    const Box b = e.box();
    if (e.kind() == EntityKind::Line || !b.finite())
        return 0;
    const Box x = exactBox(e);
    return std::max({0.0, b.minX - x.minX, x.maxX - b.maxX, b.minY - x.minY, x.maxY - b.maxY});
}

// The pieces fall apart into groups joined by crossings and shared nodes;
// a face of the whole is a face of one group, and the smallest face around
// p is the smallest among the groups' own. A group with a face around p
// crosses every ray from p, and a smaller one lies inside that face: so the
// groups a ray meets are taken nearest first until the next begins beyond
// the smallest face found. The ray chosen is the one that meets the fewest
// entities; a ray that meets none shows at once that no region holds p.
std::vector<Vertex> regionAround(Document& doc, const Pt2& p, const std::function<bool(const Entity&)>& use)
{
    const Document::CurveExtents curves = doc.curveExtents();
    const Box all = curves.box;
    const double pad = curves.reach;
    if (!all.valid() || !std::isfinite(p.x) || !std::isfinite(p.y))
        return {};
    const double size = std::max({all.maxX - all.minX, all.maxY - all.minY, 1e-9});
    const double tol = 1e-9 * std::max({size, std::abs(all.maxX), std::abs(all.maxY), 1.0});
    Pieces pieces(doc, pad, tol, use);
    if (onCurve(pieces, p, tol))
        return {};
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Ray rays[] = {{{p.x, p.y, inf, p.y}, 0}, {{-inf, p.y, p.x, p.y}, 1}, {{p.x, p.y, p.x, inf}, 2},
                        {{p.x, -inf, p.x, p.y}, 3}};
    const Ray* ray = &rays[0];
    size_t fewest = std::numeric_limits<size_t>::max();
    for (const Ray& r : rays) {
        const size_t met = doc.modelCandidates(grown(r.line, pad + tol)).size();
        if (met < fewest) {
            fewest = met;
            ray = &r;
        }
    }
    std::vector<std::pair<double, int>> met;
    for (int i : pieces.near(ray->line))
        met.push_back({ray->from(p, pieces[i].box), i});
    std::sort(met.begin(), met.end());
    double bestArea = inf, reach = inf;
    std::vector<int> best;
    std::vector<Seg> bestFace;
    int groups = 0;
    for (const auto& [from, i] : met) {
        if (!best.empty() && !(from <= reach))
            break;
        if (pieces[i].component >= 0)
            continue;
        std::vector<int> group = pieces.component(i, groups++);
        double area = 0;
        const std::vector<Seg> face = smallestFace(pieces.segs(group), p, tol, area);
        if (face.empty() || area >= bestArea)
            continue;
        bestArea = area;
        reach = ray->to(p, curveBox(Curve{face}));
        best = std::move(group);
        bestFace = face;
    }
    if (best.empty())
        return {};
    return outlineOf(inSearchOrder(doc, p, all, size, pieces, best, bestFace, tol), tol);
}

} // namespace kelvor::cad::geom
