// The plane outline of an entity and its box, each by its kind's row. The
// box is kept until the entity (or, for a block reference, any block) changes.
#include "cad/model/entity_shape.h"

#include "cad/model/document.h"
#include "cad/model/entity_kinds.h"

namespace kelvor::cad {

Shape Entity::shape() const
{
    const KindRow& r = rowOf(*this);
    return r.shape ? r.shape(*this) : Shape{}; // a foreign kind takes part in no geometric operation
}

Box Entity::box() const
{
    const quint64 stamp = kind_ == EntityKind::BlockReference && owner_ ? document().geometryStamp() : 1;
    if (boxStamp_ == stamp)
        return box_;
    const KindRow& r = rowOf(*this);
    box_ = r.box ? r.box(*this) : Box{};
    boxStamp_ = stamp;
    return box_;
}

} // namespace kelvor::cad
