// What the file says of a raster image and its clip.
#include "cad/dxf/kind_rows.h"

namespace kelvor::cad::dxf {

namespace {

using namespace rows;

KindGroups rasterImage()
{
    return kind(EntityKind::RasterImage,
        {marker("AcDbRasterImage"), fixed(90, 0), vertex(10, 0), of<Value::Point>(11, in<&EntityRare::u>()),
            of<Value::Point>(12, in<&EntityRare::vv>()), of<Value::Real>(13, in<&EntityRare::pixelsW>()),
            of<Value::Real>(23, in<&EntityRare::pixelsH>()), special(Special::ImageDefinition, 340),
            of<Value::Int>(70, in<&EntityRare::imageDisplay>()), of<Value::Int>(280, in<&EntityRare::clipping>()),
            of<Value::Int>(281, in<&EntityRare::brightness>()), of<Value::Int>(282, in<&EntityRare::contrast>()),
            of<Value::Int>(283, in<&EntityRare::fade>()), of<Value::Handle>(360, in<&EntityRare::imageReactorHandle>()),
            of<Value::Int>(71, in<&EntityRare::clipType>()), special(Special::ImageClipBoundary, 91, {14, 24})});
}

} // namespace

void addImageGroups(KindGroupsTable& table)
{
    for (KindGroups k : {rasterImage()})
        table.add(std::move(k));
}

} // namespace kelvor::cad::dxf
