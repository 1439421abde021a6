// Regions of a plane cut by curves: every piece between two crossings
// becomes an edge of a planar graph, the faces are walked with the face on
// the left of each half-edge, and the smallest counter-clockwise face that
// holds the point is the region around it.
#include "geom_boundary.h"

#include "cad/model/box_grid.h"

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

} // namespace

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

} // namespace kelvor::cad::geom
