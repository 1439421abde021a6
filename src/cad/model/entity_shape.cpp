// The plane outline of an entity and its box, each by its kind's row. The
// box is kept until the entity (or, for a block reference, any block) changes.
#include "cad/model/entity_shape.h"

#include "cad/model/entity_kinds.h"

namespace kelvor::cad {

namespace {

// The outline of a kind from its own plane into the drawing's, as drawn.
Shape placed(Shape s, const PlaneMap& m)
{
    for (Chain& c : s)
        for (Pt2& p : c.pts)
            p = m.at(p.x, p.y);
    return s;
}

} // namespace

Shape Entity::shape() const
{
    const KindRow& r = rowOf(*this);
    if (!r.shape)
        return Shape{}; // a foreign kind takes part in no geometric operation
    const std::optional<PlaneMap> plane = objectPlane(*this);
    return plane ? placed(r.shape(*this), *plane) : r.shape(*this);
}

Box Entity::box() const
{
    const quint64 stamp = kind_ == EntityKind::BlockReference && owner_ ? drawingGeometryStamp(*this) : 1;
    if (boxStamp_ == stamp)
        return box_;
    const KindRow& r = rowOf(*this);
    box_ = r.box ? r.box(*this) : Box{};
    if (const std::optional<PlaneMap> plane = objectPlane(*this); plane && box_.valid()) {
        // its outline's box where it has one: a box turned out of the plane would be wider
        if (r.shape) {
            box_ = Box{};
            for (const Chain& c : shape())
                for (const Pt2& p : c.pts)
                    box_.add(p.x, p.y);
        } else {
            const Box own = box_;
            box_ = Box{};
            for (const Pt2& p : {plane->at(own.minX, own.minY), plane->at(own.maxX, own.minY),
                                 plane->at(own.maxX, own.maxY), plane->at(own.minX, own.maxY)})
                box_.add(p.x, p.y);
        }
    }
    boxStamp_ = stamp;
    return box_;
}

} // namespace kelvor::cad
