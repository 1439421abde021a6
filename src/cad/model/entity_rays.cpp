// Rays and construction lines kept as read: a point and a direction,
// drawn to the edges of the view. They run without end, so they have no
// box and the drawing's extents leave them out.
#include "cad/model/entity_kept.h"

#include "cad/model/entity_draw.h"
#include "cad/model/geom_snap.h"

namespace kelvor::cad {

namespace {

using namespace kept;

void drawEndless(const Entity& e, DrawSink& s, bool bothWays)
{
    const KeptGroups g = e.data().rare().foreignBody.unpacked();
    const std::vector<Pt2> base = points(g, 10), dir = points(g, 11);
    if (!base.empty() && !dir.empty() && (dir[0].x != 0 || dir[0].y != 0))
        s.endless(base[0], dir[0], bothWays);
}

Box noBox(const Entity&)
{
    return {};
}

// A ray's point is its end, a construction line's its middle.
void endlessSnaps(const Entity& e, int mode, int osmode, SnapSink& out)
{
    const std::vector<Pt2> base = points(e.data().rare().foreignBody, 10);
    if ((osmode & mode) && !base.empty())
        out.see(mode, base[0], first(e.data().rare().foreignBody, 30, 0));
}

// Its point moves; its direction turns and stays a unit.
const PlainForm kRayForm{{10}, {}, {11}, true};

bool rayTakes(const Entity::Data& d, const Affine& t)
{
    return plainTakes(kRayForm, d, t);
}

void moveRay(EntityKind, Entity::Data& d, const Affine& t)
{
    transformPlain(kRayForm, d.rareMut().foreignBody, t);
}

} // namespace

const KindRow kRayRow{.kind = EntityKind::Foreign, .dxfName = "RAY", .objectName = "AcDbRay", .automation = 27,
                      .has = 0, .box = noBox, .draw = [](const Entity& e, DrawSink& s) { drawEndless(e, s, false); },
                      .snaps = [](const Entity& e, const geom::Curve*, int osmode,
                                  SnapSink& out) { endlessSnaps(e, 1, osmode, out); },
                      .takes = rayTakes, .transform = moveRay};
const KindRow kXLineRow{.kind = EntityKind::Foreign, .dxfName = "XLINE", .objectName = "AcDbXline",
                        .automation = 36, .has = 0, .box = noBox,
                        .draw = [](const Entity& e, DrawSink& s) { drawEndless(e, s, true); },
                        .snaps = [](const Entity& e, const geom::Curve*, int osmode,
                                    SnapSink& out) { endlessSnaps(e, 2, osmode, out); },
                        .takes = rayTakes, .transform = moveRay};

void addRayRows(KindRows& rows)
{
    rows.add(kRayRow);
    rows.add(kXLineRow);
}

} // namespace kelvor::cad
