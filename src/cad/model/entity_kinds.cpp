#include "cad/model/entity_kinds.h"

#include <iterator>

namespace kelvor::cad {

namespace {

// In the order of the kinds.
const KindRow* const kRows[] = {
    &kLineRow,           &kPointRow,      &kCircleRow,           &kArcRow,       &kTextRow,
    &kMTextRow,          &kLwPolylineRow, &kPolyline2dRow,       &kPolyline3dRow, &kBlockReferenceRow,
    &kRegionRow,         &kRasterImageRow, &kForeignRow,
};
static_assert(std::size(kRows) == size_t(EntityKind::Foreign) + 1);

} // namespace

const KindRow& kindRow(EntityKind kind)
{
    return *kRows[size_t(kind)];
}

std::optional<EntityKind> kindOfDxfName(QByteArrayView type)
{
    for (const KindRow* r : kRows) // the 2D polyline's row comes before the 3D one's
        if (r->kind != EntityKind::Foreign && type == r->dxfName)
            return r->kind;
    return std::nullopt;
}

void transformVertices(Entity::Data& d, const Affine& t)
{
    for (Vertex& v : d.v) {
        const Point p = t.apply({v.x, v.y, v.z});
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        v.startWidth *= t.scale;
        v.endWidth *= t.scale;
    }
}

} // namespace kelvor::cad
