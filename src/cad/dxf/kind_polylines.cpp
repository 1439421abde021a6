// What the file says of a lightweight polyline and an old-style one (2D or 3D) with its vertices.
#include "cad/dxf/kind_rows.h"

namespace kelvor::cad::dxf {

namespace {

using namespace rows;

bool splineFit(const Data& d)
{
    return d.rare().splineType && (d.polyFlags & 4);
}

KindGroups lwPolyline()
{
    return kind(EntityKind::LwPolyline,
        {marker("AcDbPolyline"), of<Value::VertexCount>(90), flags(70, in<&Data::polyFlags>(), 1 | 128, 0),
            when(of<Value::Real>(43, in<&Data::constWidth>()), uniformWidth),
            unless(of<Value::Real>(38, in<&Data::elevation>()), 0), thickness(),
            special(Special::LwPolylineVertices, 10, {20, 40, 41, 42})});
}

KindGroups polyline(bool is3d)
{
    return kind(is3d ? EntityKind::Polyline3d : EntityKind::Polyline2d,
        {marker(is3d ? "AcDb3dPolyline" : "AcDb2dPolyline"), fixed(66, 1),
            is3d ? of<Value::OriginPoint>(10, in<&Data::elevation>())
                 : of<Value::ElevationPoint>(10, in<&Data::elevation>()),
            is3d ? readOnly(thickness()) : thickness(),
            is3d ? flags(70, in<&Data::polyFlags>(), -1, 8) : flags(70, in<&Data::polyFlags>(), ~8, 0),
            when(of<Value::Int>(75, in<&EntityRare::splineType>()), splineFit),
            special(Special::PolylineWidth, 40, {41}), special(Special::PolylineVertices, -1)});
}

} // namespace

void addPolylineGroups(KindGroupsTable& table)
{
    for (KindGroups k : {lwPolyline(), polyline(false), polyline(true)})
        table.add(std::move(k));
}

} // namespace kelvor::cad::dxf
