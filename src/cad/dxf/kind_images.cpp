// What the file says of a raster image and its clip.
#include "cad/dxf/kind_rows.h"

namespace kelvor::cad::dxf {

namespace {

using namespace rows;

KindGroups rasterImage()
{
    return kind(EntityKind::RasterImage,
        {marker("AcDbRasterImage"), fixed(90, 0), vertex(10, 0), of<Value::Point>(11, in<&RareImage::u>()),
            of<Value::Point>(12, in<&RareImage::vv>()), of<Value::Real>(13, in<&RareImage::pixelsW>()),
            of<Value::Real>(23, in<&RareImage::pixelsH>()), special(Special::ImageDefinition, 340),
            of<Value::Int>(70, in<&RareImage::imageDisplay>()), of<Value::Int>(280, in<&RareImage::clipping>()),
            of<Value::Int>(281, in<&RareImage::brightness>()), of<Value::Int>(282, in<&RareImage::contrast>()),
            of<Value::Int>(283, in<&RareImage::fade>()), of<Value::Handle>(360, in<&RareImage::imageReactorHandle>()),
            of<Value::Int>(71, in<&RareImage::clipType>()), special(Special::ImageClipBoundary, 91, {14, 24})});
}

} // namespace

void addImageGroups(KindGroupsTable& table)
{
    for (KindGroups k : {rasterImage()})
        table.add(std::move(k));
}

} // namespace kelvor::cad::dxf
