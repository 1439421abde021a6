// The members of an entity that act on its drawing: they check the layer's
// lock, tell the drawing and its host of a change, and take the entity out
// of its block. They live with the drawing, which the entity's own file
// does not know.
#include "cad/model/document.h"
#include "cad/model/entity_shape.h"

namespace kelvor::cad {

quint64 drawingGeometryStamp(const Entity& e)
{
    return e.document().geometryStamp();
}

Document& Entity::document() const
{
    return owner_->document();
}

namespace {

void needUnlocked(Document& doc, const QString& layer)
{
    const cad::Layer* l = std::as_const(doc.Layers()).find(layer);
    if (l && l->Lock)
        fault(fail::LockedLayer, QStringLiteral("the entity is on a locked layer"));
}

} // namespace

void Entity::writable()
{
    alive();
    needUnlocked(document(), layer_.text());
    document().entityChanging(this);
}

void Entity::changed()
{
    document().entityChanged(this);
}

void Entity::setLayer(const QString& name)
{
    writable();
    const cad::Layer* l = std::as_const(document().Layers()).find(name);
    if (!l)
        fault(fail::Failed, QStringLiteral("the drawing has no layer \"%1\"").arg(name));
    layer_ = EntityName::of(l->Name);
    changed();
}

void Entity::setLinetype(const QString& name)
{
    writable();
    if (name.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) == 0)
        linetype_ = EntityName::of(QStringLiteral("ByLayer"));
    else if (name.compare(QLatin1String("ByBlock"), Qt::CaseInsensitive) == 0)
        linetype_ = EntityName::of(QStringLiteral("ByBlock"));
    else if (const cad::Linetype* lt = std::as_const(document().Linetypes()).find(name))
        linetype_ = EntityName::of(lt->Name);
    else
        fault(fail::Failed, QStringLiteral("the drawing has no linetype \"%1\"").arg(name));
    changed();
}

void Entity::Highlight(bool on)
{
    alive();
    if (highlight_ == on)
        return;
    highlight_ = on;
    // shown at once, and the drawing is no different for it
    Document& doc = document();
    if (DocumentHost* host = doc.host())
        host->entityChanged(doc, this, false);
}

void Entity::Delete()
{
    // undone by un-erasing: no state is kept
    alive();
    needUnlocked(document(), layer_.text());
    erase();
}

void Entity::erase()
{
    erased_ = true;
    // the newest of its block leaves the list at once: U of an addition
    // takes its entities back newest first, each then read once
    std::vector<Entity*>& items = owner_->items_;
    if (listed_ && !items.empty() && items.back() == this) {
        items.pop_back();
        listed_ = false;
    } else if (listed_) {
        ++owner_->erasedListed_;
    }
    document().forgetEntity(this);
}

Entity* Entity::Copy()
{
    alive();
    return owner_->copyOf(*this);
}

void Entity::Update()
{
    alive();
    document().noteUpdate();
}

void Entity::SetXData(const XData& data)
{
    writable();
    if (data.empty() || data.front().code != 1001 || data.front().value.toString().isEmpty())
        fault(fail::Failed, QStringLiteral("extended data must start with an application name (1001)"));
    for (const XDataItem& it : data) {
        if (it.code < 1000 || it.code > 1071)
            fault(fail::Failed, QStringLiteral("group code %1 is not an extended-data code").arg(it.code));
        const ValueKind kind = xdataValueKind(it.code);
        if (kind == ValueKind::Real)
            needFinite({it.value.toDouble()});
        if (kind == ValueKind::Point)
            for (const QVariant& c : it.value.toList())
                needFinite({c.toDouble()});
    }
    // split into applications; each replaces its own group in place
    XData result = xdata();
    size_t i = 0;
    while (i < data.size()) {
        size_t j = i + 1;
        while (j < data.size() && data[j].code != 1001)
            ++j;
        const QString app = data[i].value.toString();
        document().RegisteredApplications().Add(app);
        XData group(data.begin() + i, data.begin() + j);
        // find the old group
        size_t s = result.size(), e = result.size();
        for (size_t k = 0; k < result.size(); ++k) {
            if (result[k].code == 1001 && result[k].value.toString().compare(app, Qt::CaseInsensitive) == 0) {
                s = k;
                e = k + 1;
                while (e < result.size() && result[e].code != 1001)
                    ++e;
                break;
            }
        }
        result.erase(result.begin() + s, result.begin() + e);
        if (group.size() > 1) // the name alone removes the application's data
            result.insert(result.begin() + s, group.begin(), group.end());
        i = j;
    }
    setXDataList(std::move(result));
    changed();
}

} // namespace kelvor::cad
