/*
 * Lets file readers write an entity's layer, linetype, colour, visibility and extended data
 * directly, outside the checked members. setNames resolves the linetype against the document's
 * table, sibling creates a new entity of another kind that carries these settings, and setKeptType
 * marks an entity as a kind kept as read, found by its record type.
 */
#include "cad/model/entity_access.h"

#include "cad/model/document.h"
#include "cad/model/entity_kinds.h"

namespace kelvor::cad {

void EntityAccess::setNames(Entity* e, const QString& layer, const QString& linetype, Document& doc)
{
    e->layer_ = EntityName::of(layer);
    // ByLayer and ByBlock match in any case and are stored in that spelling, and an empty linetype
    // counts as ByLayer; any other name is added to the document's linetype table as read, and the
    // entry's name is stored.
    if (linetype.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) == 0 || linetype.isEmpty())
        e->linetype_ = EntityName::of(QStringLiteral("ByLayer"));
    else if (linetype.compare(QLatin1String("ByBlock"), Qt::CaseInsensitive) == 0)
        e->linetype_ = EntityName::of(QStringLiteral("ByBlock"));
    else
        e->linetype_ = EntityName::of(doc.Linetypes().addAsRead(linetype).Name);
}

Entity* EntityAccess::sibling(const Entity& e, EntityKind kind, Block& into)
{
    Entity* s = into.create(kind);
    s->layer_ = e.layer_;
    s->linetype_ = e.linetype_;
    s->color_ = e.color_;
    s->visible_ = e.visible_;
    s->setXDataList(e.xdata());
    return s;
}

void EntityAccess::setKeptType(Entity* e, const QByteArray& type)
{
    e->dat()->rareMut().foreignType = type;
    e->row_ = keptRowNamed(type);
}

} // namespace kelvor::cad
