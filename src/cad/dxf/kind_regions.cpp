// What the file says of a region and its body.
#include "cad/dxf/kind_rows.h"

namespace kelvor::cad::dxf {

namespace {

using namespace rows;

KindGroups region()
{
    return kind(
        EntityKind::Region, {marker("AcDbModelerGeometry"), fixed(70, 1), special(Special::RegionBody, 1, {3})});
}

} // namespace

void addRegionGroups(KindGroupsTable& table)
{
    for (KindGroups k : {region()})
        table.add(std::move(k));
}

} // namespace kelvor::cad::dxf
