// Regions: their row. A region is kept as its outline (and its body as
// read); it answers Area and moves with its outline.
#include "cad/model/entity_kinds.h"

#include "cad/model/entity_draw.h"
#include "cad/model/geom_boundary.h"

#include <cmath>

namespace kelvor::cad {

namespace {

Shape regionShape(const Entity& e)
{
    return e.data().rare().regionShape;
}

Box regionBox(const Entity& e)
{
    return shapeBox(e.data().rare().regionShape);
}

void regionDraw(const Entity& e, DrawSink& s)
{
    s.chains(e.data().rare().regionShape);
}

void regionTransform(EntityKind, Entity::Data& d, const Affine& t)
{
    for (Chain& c : d.rareMut().regionShape)
        for (Pt2& p : c.pts) {
            const Point q = t.apply({p.x, p.y, 0});
            p = {q.x, q.y};
        }
}

// Exactly, arcs and all, when its loops are known; else by its outline.
double regionArea(const Entity& e)
{
    const EntityRare& r = e.data().rare();
    double a = 0;
    if (!r.regionLoops.empty()) {
        for (const std::vector<Vertex>& loop : r.regionLoops)
            a += std::abs(geom::outlineArea(loop));
        return a;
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
                         .draw = regionDraw, .transform = regionTransform, .area = regionArea};

} // namespace kelvor::cad
