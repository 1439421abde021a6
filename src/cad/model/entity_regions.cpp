// Regions: their row. A region is kept as its outline (and its body as
// read); it answers Area and moves with its outline.
#include "cad/model/entity_kinds.h"

#include "cad/model/entity_draw.h"
#include "cad/model/geom_boundary.h"

#include <algorithm>
#include <cmath>

namespace kelvor::cad {

namespace {

Shape regionShape(const Entity& e)
{
    return e.data().rare().region().regionShape;
}

Box regionBox(const Entity& e)
{
    return shapeBox(e.data().rare().region().regionShape);
}

void regionDraw(const Entity& e, DrawSink& s)
{
    s.chains(e.data().rare().region().regionShape);
}


// It moves by its loops, from which the file's body is made anew; a body
// of other edges is not understood and does not move.
bool regionTakes(const Entity::Data& d, const Affine& t)
{
    const auto& loops = d.rare().region().regionLoops;
    return !loops.empty()
           && (t.even() || std::none_of(loops.begin(), loops.end(), [](const auto& l) { return hasBulges(l); }));
}

void regionTransform(EntityKind, Entity::Data& d, const Affine& t)
{
    EntityRare& r = d.rareMut();
    RareRegion& g = r.regionMut();
    for (Chain& c : g.regionShape)
        for (Pt2& p : c.pts)
            p = t.apply(p);
    for (std::vector<Vertex>& loop : g.regionLoops)
        for (Vertex& v : loop) {
            const Pt2 p = t.apply(Pt2{v.x, v.y});
            v.x = p.x;
            v.y = p.y;
            if (t.reflects())
                v.bulge = -v.bulge;
        }
    if (t.reflects()) // counter-clockwise again
        for (std::vector<Vertex>& loop : g.regionLoops)
            geom::reverseOutline(loop);
    r.extra.clear();
}

// Exactly, arcs and all, when its loops are known (a hole runs against
// its outline and is taken off); else by its outline.
double regionArea(const Entity& e)
{
    const RareRegion& r = e.data().rare().region();
    double a = 0;
    if (!r.regionLoops.empty()) {
        for (const std::vector<Vertex>& loop : r.regionLoops)
            a += geom::outlineArea(loop);
        return std::abs(a);
    }
    for (const Chain& c : r.regionShape) {
        double s = 0;
        for (size_t i = 0; i < c.pts.size(); ++i) {
            const Pt2& p = c.pts[i];
            const Pt2& q = c.pts[(i + 1) % c.pts.size()];
            s += p.x * q.y - q.x * p.y;
        }
        a += std::abs(s) / 2;
    }
    return a;
}

} // namespace

const KindRow kRegionRow{.kind = EntityKind::Region, .dxfName = "REGION", .objectName = "AcDbRegion",
                         .automation = 28, .has = HasPlacement | HasArea, .shape = regionShape, .box = regionBox,
                         .draw = regionDraw, .takes = regionTakes, .transform = regionTransform, .area = regionArea};

void addRegionRows(KindRows& rows)
{
    rows.add(kRegionRow);
}

} // namespace kelvor::cad
