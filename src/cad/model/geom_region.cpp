// The region around a point in model space: the drawing's boundary curves
// are read near the point first, the search widening only as far as the
// region found needs.
#include "cad/model/geom_region.h"

#include "cad/model/document.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace kelvor::cad::geom {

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
