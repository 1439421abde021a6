#pragma once
// What the entity's members and its outline share inside the model layer.
#include "cad/model/entity.h"

#include <array>

namespace kelvor::cad {

// The geometry stamp of e's drawing (Document::geometryStamp), which a
// block reference's kept box follows.
quint64 drawingGeometryStamp(const Entity& e);

inline Pt2 p2(const Vertex& v)
{
    return {v.x, v.y};
}

// Four corners, counter-clockwise: a text's, an image's, a block's box mapped.
using Quad = std::array<Pt2, 4>;

inline Chain closedChain(const Quad& q)
{
    return Chain{{q[0], q[1], q[2], q[3]}, true};
}

inline Box quadBox(const Quad& q)
{
    Box b;
    for (const Pt2& p : q)
        b.add(p.x, p.y);
    return b;
}

// A block reference's placement: the block's coordinates to the drawing's.
Affine insertTransform(const Entity::Data& d, const Point& origin);

} // namespace kelvor::cad
