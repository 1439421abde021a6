#pragma once
#include "cad/model/entity.h"

namespace kelvor::cad {

// For file readers: sets what the checked members refuse while a drawing
// is still being read (raw colours, names the tables gain at the end).
class EntityAccess {
public:
    void setColor(Entity* e, int aci, bool visible)
    {
        e->color_ = aci;
        e->visible_ = visible;
    }
    void setNames(Entity* e, const QString& layer, const QString& linetype, Document& doc);
    void setXData(Entity* e, const XData& x) { e->setXDataList(x); }
    void setXData(Entity* e, PackedXData x) { e->xdata_ = std::move(x); }
    XData xdata(const Entity* e) const { return e->xdata(); }
    const PackedXData& packedXData(const Entity* e) const { return e->xdata_; }
    // names as read, before the tables are complete
    void holdNames(Entity* e, const QString& layer, const QString& linetype)
    {
        holdNames(e, EntityName::of(layer), EntityName::of(linetype));
    }
    void holdNames(Entity* e, EntityName layer, EntityName linetype)
    {
        e->layer_ = layer;
        e->linetype_ = linetype;
    }
    const QString& layer(const Entity* e) const { return e->layer_.text(); }
    std::pair<EntityName, EntityName> names(const Entity* e) const { return {e->layer_, e->linetype_}; }
    // Deletes without asking the layer's lock: a part made only to be
    // replaced, or an entity whose layer the caller has just asked.
    void discard(Entity* e) { e->erase(); }
    // A new entity of kind in `into` with e's layer, linetype, colour,
    // visibility and extended data.
    Entity* sibling(const Entity& e, EntityKind kind, Block& into);
    // Makes a foreign entity one of the kind kept as read under the record
    // type `type`, with the row of that kind (the foreign row's for a type
    // the host does not know): found here, once.
    void setKeptType(Entity* e, const QByteArray& type);
    const QString& linetype(const Entity* e) const { return e->linetype_.text(); }
};

} // namespace kelvor::cad
