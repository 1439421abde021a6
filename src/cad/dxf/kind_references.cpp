// What the file says of a block reference and its attributes.
#include "cad/dxf/kind_rows.h"

namespace kelvor::cad::dxf {

namespace {

using namespace rows;

KindGroups blockReference()
{
    return r12Elevation(kind(EntityKind::BlockReference,
        {marker("AcDbBlockReference"), special(Special::AttributesFollow, 66),
            of<Value::Text>(2, in<&EntityPlaced::kindString>()), vertex(10, 0),
            unless(of<Value::Real>(41, in<&EntityPlaced::scale, 0>()), 1),
            unless(of<Value::Real>(42, in<&EntityPlaced::scale, 1>()), 1),
            unless(of<Value::Real>(43, in<&EntityPlaced::scale, 2>()), 1),
            unless(of<Value::Angle>(50, in<&EntityPlaced::rotation>()), 0), special(Special::BlockAttributes, -1)}));
}

} // namespace

void addReferenceGroups(KindGroupsTable& table)
{
    for (KindGroups k : {blockReference()})
        table.add(std::move(k));
}

} // namespace kelvor::cad::dxf
