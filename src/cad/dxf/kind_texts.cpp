// What the file says of a text and an mtext.
#include "cad/dxf/kind_rows.h"

#include "cad/model/entity_kinds.h"

namespace kelvor::cad::dxf {

namespace {

using namespace rows;

bool alignPointWritten(const Data& d)
{
    return aligned(d) || (d.hasRare() && d.rare().alignPointGiven);
}

// An mtext turned by its rotation (50), not by a direction (11) kept as read.
bool undirected(const Data& d)
{
    return !cad::mtextDirection(d);
}

KindGroups text()
{
    return r12Elevation(kind(EntityKind::Text,
        {marker("AcDbText"), thickness(), vertex(10, 0), of<Value::Real>(40, in<&EntityPlaced::height>()),
            of<Value::Text>(1, in<&EntityPlaced::kindString>()),
            unless(of<Value::Angle>(50, in<&EntityPlaced::rotation>()), 0),
            unless(of<Value::Real>(41, in<&EntityPlaced::widthFactor>()), 1),
            unless(of<Value::Angle>(51, in<&EntityPlaced::oblique>()), 0),
            of<Value::Name>(7, in<&EntityPlaced::style>()),
            unless(of<Value::Int>(71, in<&EntityPlaced::textGeneration>()), 0),
            unless(of<Value::Int>(72, in<&EntityPlaced::hAlign>()), 0), vertex(11, 1, alignPointWritten),
            marker("AcDbText"), unless(of<Value::Int>(73, in<&EntityPlaced::vAlign>()), 0)}));
}

KindGroups mtext()
{
    // the style as a text of its own: an mtext names it as it pleases
    return kind(EntityKind::MText,
        {marker("AcDbMText"), vertex(10, 0), of<Value::Real>(40, in<&EntityPlaced::height>()),
            of<Value::Real>(41, in<&EntityRare::mtextWidth>()), of<Value::Int>(71, in<&EntityRare::attachment>()),
            special(Special::MTextString, 1, {3}), of<Value::Text>(7, in<&EntityPlaced::style>()),
            when(unless(of<Value::Angle>(50, in<&EntityPlaced::rotation>()), 0), undirected),
            rest(special(Special::MTextExtras, -1))});
}

} // namespace

void addTextGroups(KindGroupsTable& table)
{
    for (KindGroups k : {text(), mtext()})
        table.add(std::move(k));
}

} // namespace kelvor::cad::dxf
