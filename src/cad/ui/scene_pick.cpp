// Picking and selecting on screen: by what the items show, the text of a
// run anywhere in its box.
#include "cad/ui/cad_scene.h"

#include <algorithm>
#include <cmath>

namespace kelvor {

using cad::Box;
using cad::Entity;
using cad::EntityKind;
using cad::Point;
using cad::Pt2;

namespace {

double segmentDistance(const Pt2& p, const Pt2& a, const Pt2& b, Pt2* foot = nullptr)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const Pt2 f{a.x + t * dx, a.y + t * dy};
    if (foot)
        *foot = f;
    return std::hypot(p.x - f.x, p.y - f.y);
}

bool insideQuad(const Pt2& p, const Pt2 (&q)[4])
{
    bool in = false;
    for (int i = 0, j = 3; i < 4; j = i++)
        if ((q[i].y > p.y) != (q[j].y > p.y)
            && p.x < (q[j].x - q[i].x) * (p.y - q[i].y) / (q[j].y - q[i].y) + q[i].x)
            in = !in;
    return in;
}

void textCorners(const DrawingScene::TextRun& r, Pt2 (&q)[4])
{
    const double uv[4][2] = {{0, 0}, {r.w, 0}, {r.w, r.h}, {0, r.h}};
    for (int i = 0; i < 4; ++i)
        q[i] = {r.m[0] * uv[i][0] + r.m[1] * uv[i][1] + r.m[4], r.m[2] * uv[i][0] + r.m[3] * uv[i][1] + r.m[5]};
}

// Distance from p to what the item shows; 0 inside a text box or a fill.
double itemDistance(const DrawingScene::Item& it, const Pt2& p, Pt2* nearest)
{
    double best = HUGE_VAL;
    auto take = [&](double d, const Pt2& f) {
        if (d < best) {
            best = d;
            if (nearest)
                *nearest = f;
        }
    };
    for (const DrawingScene::Prim& pr : it.prims) {
        if (pr.kind == DrawingScene::Prim::Text) {
            Pt2 q[4];
            textCorners(it.texts[pr.text], q);
            if (insideQuad(p, q))
                take(0, p);
            for (int i = 0; i < 4; ++i) {
                Pt2 f;
                const double d = segmentDistance(p, q[i], q[(i + 1) % 4], &f);
                take(d, f);
            }
            continue;
        }
        if (pr.count == 0) // a picture: its frame, when drawn, is the path beside it
            continue;
        const Pt2* pts = it.pts.data() + pr.first;
        if (pr.count == 1) {
            take(std::hypot(p.x - pts[0].x, p.y - pts[0].y), pts[0]);
            continue;
        }
        if (pr.kind == DrawingScene::Prim::Fill && !pr.sameArea) {
            // inside its area: inside an odd number of its loops
            bool inside = false;
            const DrawingScene::Prim* end = it.prims.data() + it.prims.size();
            for (const DrawingScene::Prim* q = &pr; q != end && (q == &pr || q->sameArea); ++q) {
                const Pt2* loop = it.pts.data() + q->first;
                inside ^= cad::pointInPolygon(p, std::vector<Pt2>(loop, loop + q->count));
            }
            if (inside)
                take(0, p);
        }
        const quint32 n = pr.closed || pr.kind == DrawingScene::Prim::Fill ? pr.count : pr.count - 1;
        for (quint32 i = 0; i < n; ++i) {
            Pt2 f;
            double d = segmentDistance(p, pts[i], pts[(i + 1) % pr.count], &f);
            if (pr.kind == DrawingScene::Prim::WidePath)
                d = std::max(0.0, d - pr.width / 2);
            take(d, f);
        }
    }
    return best;
}

} // namespace

Entity* DrawingScene::pick(const Point& at, double tolerance)
{
    ensure();
    Box area;
    area.add(at.x - tolerance, at.y - tolerance);
    area.add(at.x + tolerance, at.y + tolerance);
    Entity* best = nullptr;
    double bestD = HUGE_VAL;
    const std::vector<int> around = near(area);
    // picked by the strokes it shows, its curves as near as a quarter of the
    // tolerance at least
    scene::Fineness f = fineness_;
    if (!f.seen || f.tol() > tolerance / 4)
        f = scene::finenessOf(1 / tolerance, area);
    std::vector<int> rough;
    for (int i : around)
        if (items_[i].later || scene::flattenedOtherwise(items_[i], f))
            rough.push_back(i);
    develop(rough, f);
    for (int i : around) {
        const double d = itemDistance(items_[i], {at.x, at.y}, nullptr);
        if (d <= tolerance && d <= bestD) { // the later one wins a tie: it lies on top
            bestD = d;
            best = items_[i].entity;
        }
    }
    return best;
}

} // namespace kelvor
