// Raster images: their row and their own members.
#include "cad/model/entity_kinds.h"

#include "cad/model/document.h"
#include "cad/model/entity_shape.h"

#include <cmath>

namespace kelvor::cad {

namespace {

Quad imageQuad(const Entity::Data& d)
{
    const Pt2 o = p2(d.v[0]);
    const Pt2 u{d.rare().u.x * d.rare().pixelsW, d.rare().u.y * d.rare().pixelsW}, v{d.rare().vv.x * d.rare().pixelsH, d.rare().vv.y * d.rare().pixelsH};
    return {o, Pt2{o.x + u.x, o.y + u.y}, Pt2{o.x + u.x + v.x, o.y + u.y + v.y}, Pt2{o.x + v.x, o.y + v.y}};
}

Shape imageShape(const Entity& e)
{
    return {closedChain(imageQuad(e.data()))};
}

Box imageBox(const Entity& e)
{
    return quadBox(imageQuad(e.data()));
}

void imageTransform(EntityKind, Entity::Data& d, const Affine& t)
{
    auto lin = [&](Point& p) { p = {t.a * p.x + t.b * p.y, t.c * p.x + t.d * p.y, p.z}; };
    lin(d.rareMut().u);
    lin(d.rareMut().vv);
}

} // namespace

const KindRow kRasterImageRow{EntityKind::RasterImage, "IMAGE", "AcDbRasterImage", 26,
                              HasPlacement | HasInsertion | HasRotation | HasImage, imageShape, imageBox,
                              imageTransform};

QString Entity::ImageFile() const
{
    need(kindHas(kind_, HasImage), "ImageFile");
    return dat()->placed().text;
}

std::vector<Pt2> Entity::ClipBoundary() const
{
    need(kindHas(kind_, HasImage), "ClipBoundary");
    return dat()->rare().clip;
}

bool Entity::ClippingEnabled() const
{
    need(kindHas(kind_, HasImage), "ClippingEnabled");
    return dat()->rare().clipping != 0;
}

void Entity::setClippingEnabled(bool on)
{
    need(kindHas(kind_, HasImage), "setClippingEnabled");
    writable();
    dat()->rareMut().clipping = on && !dat()->rareMut().clip.empty() ? 1 : 0;
    changed();
}

void Entity::setClipBoundary(int type, std::vector<Pt2> pixels)
{
    need(kindHas(kind_, HasImage), "setClipBoundary");
    for (const Pt2& q : pixels)
        needFinite({q.x, q.y});
    writable();
    dat()->rareMut().clipType = pixels.empty() ? 1 : type;
    dat()->rareMut().clip = std::move(pixels);
    dat()->rareMut().clipping = dat()->rareMut().clip.empty() ? 0 : 1;
    changed();
}

int Entity::ImageDisplay() const
{
    need(kindHas(kind_, HasImage), "ImageDisplay");
    return dat()->rare().imageDisplay;
}

void Entity::setImageDisplay(int flags)
{
    need(kindHas(kind_, HasImage), "setImageDisplay");
    writable();
    dat()->rareMut().imageDisplay = flags;
    changed();
}

} // namespace kelvor::cad
