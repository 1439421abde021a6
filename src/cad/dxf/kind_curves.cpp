// What the file says of a line, a point, a circle and an arc: their groups,
// read and written from these rows alone.
#include "cad/dxf/kind_rows.h"

namespace kelvor::cad::dxf {

namespace {

using namespace rows;

KindGroups line()
{
    return kind(EntityKind::Line, {marker("AcDbLine"), thickness(), vertex(10, 0), vertex(11, 1)});
}

KindGroups point()
{
    return kind(EntityKind::Point,
        {marker("AcDbPoint"), vertex(10, 0), thickness(),
            unless(of<Value::Angle>(50, in<&EntityPlaced::rotation>()), 0)});
}

KindGroups circle()
{
    return r12Elevation(kind(EntityKind::Circle,
        {marker("AcDbCircle"), thickness(), vertex(10, 0), of<Value::Real>(40, in<&EntityPlaced::radius>()),
            readOnly(of<Value::Angle>(50, in<&EntityPlaced::startAngle>())),
            readOnly(of<Value::Angle>(51, in<&EntityPlaced::endAngle>()))}));
}

KindGroups arc()
{
    return r12Elevation(kind(EntityKind::Arc,
        {marker("AcDbCircle"), thickness(), vertex(10, 0), of<Value::Real>(40, in<&EntityPlaced::radius>()),
            marker("AcDbArc"), of<Value::Angle>(50, in<&EntityPlaced::startAngle>()),
            of<Value::Angle>(51, in<&EntityPlaced::endAngle>())}));
}

} // namespace

void addCurveGroups(KindGroupsTable& table)
{
    for (KindGroups k : {line(), point(), circle(), arc()})
        table.add(std::move(k));
}

} // namespace kelvor::cad::dxf
