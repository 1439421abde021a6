// What the file says of a raster image: its groups, its definition object
// (read later, among the objects) and its clip boundary.
#include "cad/dxf/dxf_reader.h"
#include "cad/dxf/dxf_writer.h"
#include "cad/dxf/kind_rows.h"

namespace kelvor::cad::dxf {

namespace {

using namespace rows;
using namespace reading;
using writing::EntityWriting;

// 340: the image's definition. It and the reactor object are read later,
// in the objects section: their handles are kept for them.
const OwnGroups kImageDefinition{
    .read = [](EntityReading& r, const Pair& q) { r.data.rareMut().imageMut().imageDefHandle = handle(q); },
    .after =
        [](EntityReading& r) {
            const RareImage& rare = r.data.rare().image();
            if (!rare.imageDefHandle)
                return;
            r.awaitImageDefinition(rare.imageDefHandle);
            r.doc().reserveHandle(rare.imageDefHandle);
            r.doc().reserveHandle(rare.imageReactorHandle);
        },
    .write =
        [](EntityWriting& w) {
            w.hex(340, w.data.rare().image().imageDefHandle);
            return false;
        },
};

// 91, 14, 24; without a clip of its own, the whole picture.
const OwnGroups kImageClipBoundary{
    .read =
        [](EntityReading& r, const Pair& q) {
            Entity::Data& d = r.data;
            if (q.code == 14)
                d.rareMut().imageMut().clip.push_back({real(q), 0});
            else if (q.code == 24 && !d.rareMut().imageMut().clip.empty())
                d.rareMut().imageMut().clip.back().y = real(q);
        },
    .write =
        [](EntityWriting& w) {
            const RareImage& rare = w.data.rare().image();
            if (rare.clip.empty()) {
                w.integer(91, 2);
                w.num(14, -0.5);
                w.num(24, -0.5);
                w.num(14, rare.pixelsW - 0.5);
                w.num(24, rare.pixelsH - 0.5);
                return false;
            }
            w.integer(91, int(rare.clip.size()));
            for (const Pt2& p : rare.clip) {
                w.num(14, p.x);
                w.num(24, p.y);
            }
            return false;
        },
};

KindGroups rasterImage()
{
    return kind(EntityKind::RasterImage,
        {marker("AcDbRasterImage"), fixed(90, 0), vertex(10, 0), of<Value::Point>(11, in<&RareImage::u>()),
            of<Value::Point>(12, in<&RareImage::vv>()), of<Value::Real>(13, in<&RareImage::pixelsW>()),
            of<Value::Real>(23, in<&RareImage::pixelsH>()), own(kImageDefinition, 340),
            of<Value::Int>(70, in<&RareImage::imageDisplay>()), of<Value::Int>(280, in<&RareImage::clipping>()),
            of<Value::Int>(281, in<&RareImage::brightness>()), of<Value::Int>(282, in<&RareImage::contrast>()),
            of<Value::Int>(283, in<&RareImage::fade>()), of<Value::Handle>(360, in<&RareImage::imageReactorHandle>()),
            of<Value::Int>(71, in<&RareImage::clipType>()), own(kImageClipBoundary, 91, {14, 24})});
}

} // namespace

void addImageGroups(KindGroupsTable& table)
{
    table.add(rasterImage());
}

} // namespace kelvor::cad::dxf
