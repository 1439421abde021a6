// Raster images: their row and their own members.
#include "cad/model/entity_kinds.h"

#include "cad/model/document.h"
#include "cad/model/entity_draw.h"
#include "cad/model/entity_shape.h"
#include "cad/model/geom_snap.h"

#include <cmath>

namespace kelvor::cad {

namespace {

// The frame's corners in order from the insertion point: o, then o plus u times the pixels along a
// row, then the far corner, then o plus vv times the pixels along a column. For example u (0.1, 0)
// with pixelsW 640 puts the second corner 64 units along x. The insertion's z is dropped.
Quad imageQuad(const Entity::Data& d)
{
    const Pt2 o = p2(d.v[0]);
    const Pt2 u{d.rare().image().u.x * d.rare().image().pixelsW, d.rare().image().u.y * d.rare().image().pixelsW}, v{d.rare().image().vv.x * d.rare().image().pixelsH, d.rare().image().vv.y * d.rare().image().pixelsH};
    return {o, Pt2{o.x + u.x, o.y + u.y}, Pt2{o.x + u.x + v.x, o.y + u.y + v.y}, Pt2{o.x + v.x, o.y + v.y}};
}

// Shape and box both come from that quad, so an image bounds and selects by its whole frame, not
// by its clip.
Shape imageShape(const Entity& e)
{
    return {closedChain(imageQuad(e.data()))};
}

Box imageBox(const Entity& e)
{
    return quadBox(imageQuad(e.data()));
}

// The picture stands with its pixel rows along u and its columns along
// vv from the insertion point, row 0 at the far side; a clip is in pixels
// from the top left, a rectangle by two corners, each pixel's centre.
void imageDraw(const Entity& e, DrawSink& s)
{
    const Entity::Data& d = e.data();
    const RareImage& r = d.rare().image();
    auto at = [&](double a, double b) {
        return Pt2{d.v[0].x + r.u.x * a + r.vv.x * b, d.v[0].y + r.u.y * a + r.vv.y * b};
    };
    // A zero or negative pixel count draws as one pixel, so the frame never collapses.
    const double w = r.pixelsW > 0 ? r.pixelsW : 1, h = r.pixelsH > 0 ? r.pixelsH : 1;
    ImageDraw im;
    im.file = d.placed().imageFile();
    im.topLeft = at(0, h);
    im.topRight = at(w, h);
    im.bottomLeft = at(0, 0);
    im.outline = {at(0, 0), at(w, 0), at(w, h), at(0, h)};
    if (r.clipping && r.clip.size() >= 2) {
        std::vector<Pt2> c = r.clip;
        // Two clip points are opposite corners and become four: (x0,y0), (x1,y0), (x1,y1),
        // (x0,y1).
        if (c.size() == 2)
            c = {c[0], {c[1].x, c[0].y}, c[1], {c[0].x, c[1].y}};
        im.outline.clear();
        // Pixel y counts down from the top, so it is flipped against h. With h 480, pixel (0, 0)
        // lands at (0.5, 479.5) in u and vv.
        for (const Pt2& q : c)
            im.outline.push_back(at(q.x + 0.5, h - q.y - 0.5));
    }
    im.clipped = r.clipping;
    // Bit 1 of imageDisplay shows the picture and bit 8 makes it transparent. The side is the
    // frame's length along vv.
    im.shown = r.imageDisplay & 1;
    im.transparent = r.imageDisplay & 8;
    im.side = std::hypot(r.vv.x, r.vv.y) * h;
    im.angle = std::atan2(r.u.y, r.u.x);
    s.image(im);
}

// Its insertion point and its frame's corners.
void imageSnaps(const Entity& e, const geom::Curve* c, int osmode, SnapSink& out)
{
    // Corners are offered only when osmode has bit 1, at the insertion's height.
    insertionSnaps(e, c, osmode, out);
    if (osmode & 1)
        for (const Pt2& p : imageQuad(e.data()))
            out.see(1, p, e.data().v[0].z);
}

// Only the axes take the linear part. The insertion point is moved with the other vertices before
// this runs, and each axis keeps its z.
void imageTransform(EntityKind, Entity::Data& d, const Affine& t)
{
    auto lin = [&](Point& p) { p = {t.a * p.x + t.b * p.y, t.c * p.x + t.d * p.y, p.z}; };
    lin(d.rareMut().imageMut().u);
    lin(d.rareMut().imageMut().vv);
}

} // namespace

const KindRow kRasterImageRow{.kind = EntityKind::RasterImage, .dxfName = "IMAGE", .objectName = "AcDbRasterImage",
                              .automation = 26, .has = HasPlacement | HasInsertion | HasRotation | HasImage, .points = 1,
                              .shape = imageShape, .box = imageBox, .draw = imageDraw, .snaps = imageSnaps, .transform = imageTransform};

void addImageRows(KindRows& rows)
{
    rows.add(kRasterImageRow);
}

QString Entity::ImageFile() const
{
    // Each accessor first checks through need that the kind carries HasImage.
    need(kindHas(kind_, HasImage), "ImageFile");
    return dat()->placed().imageFile();
}

std::vector<Pt2> Entity::ClipBoundary() const
{
    need(kindHas(kind_, HasImage), "ClipBoundary");
    return dat()->rare().image().clip;
}

bool Entity::ClippingEnabled() const
{
    need(kindHas(kind_, HasImage), "ClippingEnabled");
    return dat()->rare().image().clipping != 0;
}

void Entity::setClippingEnabled(bool on)
{
    need(kindHas(kind_, HasImage), "setClippingEnabled");
    writable();
    // Clipping stays off when no boundary is stored, whatever is asked.
    dat()->rareMut().imageMut().clipping = on && !dat()->rareMut().imageMut().clip.empty() ? 1 : 0;
    changed();
}

void Entity::setClipBoundary(int type, std::vector<Pt2> pixels)
{
    need(kindHas(kind_, HasImage), "setClipBoundary");
    for (const Pt2& q : pixels)
        needFinite({q.x, q.y});
    writable();
    // Every point is checked finite before writable. An empty list resets clipType to 1 and turns
    // clipping off; any other list turns it on.
    dat()->rareMut().imageMut().clipType = pixels.empty() ? 1 : type;
    dat()->rareMut().imageMut().clip = std::move(pixels);
    dat()->rareMut().imageMut().clipping = dat()->rareMut().imageMut().clip.empty() ? 0 : 1;
    changed();
}

int Entity::ImageDisplay() const
{
    need(kindHas(kind_, HasImage), "ImageDisplay");
    return dat()->rare().image().imageDisplay;
}

void Entity::setImageDisplay(int flags)
{
    need(kindHas(kind_, HasImage), "setImageDisplay");
    writable();
    dat()->rareMut().imageMut().imageDisplay = flags;
    changed();
}

} // namespace kelvor::cad
