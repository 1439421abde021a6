// Groups and named selection sets: the drawing's named collections of entities.
#include "cad/model/document.h"
#include "cad/model/selection_set.h"

#include <algorithm>

namespace kelvor::cad {

// ---------------------------------------------------------------- Group

int Group::Count() const
{
    // Counts through entities(), so a member whose handle findHandle no longer resolves is left
    // out of the count.
    return int(entities().size());
}

Entity* Group::Item(int index) const
{
    const auto list = entities();
    // The index is a position in the resolved list, so positions shift when a member's entity
    // cannot be found.
    if (index < 0 || index >= int(list.size()))
        fault(fail::NotFound, QStringLiteral("no entity at index %1").arg(index));
    return list[index];
}

void Group::AppendItems(const std::vector<Entity*>& entities)
{
    // The whole list is checked for null or erased entities before groupChanging is told of the
    // change.
    for (Entity* e : entities) {
        if (!e || e->isErased())
            fault(fail::Erased, QStringLiteral("the entity was deleted"));
    }
    doc_->groupChanging(this);
    // Only handles that members_ does not hold yet are appended, each once, so a repeated or
    // already grouped entity is not duplicated.
    appendNewHandles(members_, entities);
}

std::vector<Entity*> Group::entities() const
{
    std::vector<Entity*> out;
    for (quint64 h : members_)
        if (Entity* e = doc_->findHandle(h))
            out.push_back(e);
    return out;
}

// ---------------------------------------------------------------- SelectionSets

SelectionSets::SelectionSets() = default;
SelectionSets::~SelectionSets() = default;

SelectionSet* SelectionSets::find(const QString& name)
{
    // Names match regardless of case, so "Plan" finds "PLAN"; Add uses this same test to refuse a
    // duplicate.
    for (auto& s : sets_)
        if (s->Name().compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

SelectionSet& SelectionSets::Item(const QString& name)
{
    SelectionSet* s = find(name);
    if (!s)
        fault(fail::NotFound, QStringLiteral("no selection set \"%1\"").arg(name));
    return *s;
}

SelectionSet& SelectionSets::Item(int index)
{
    if (index < 0 || index >= Count())
        fault(fail::NotFound, QStringLiteral("no selection set %1").arg(index));
    return *sets_[index];
}

SelectionSet& SelectionSets::Add(const QString& name)
{
    if (find(name))
        fault(fail::Duplicate, QStringLiteral("the selection set \"%1\" exists").arg(name));
    if (name.isEmpty())
        fault(fail::Failed, QStringLiteral("a selection set needs a name"));
    sets_.push_back(std::make_unique<SelectionSet>(doc_, name));
    return *sets_.back();
}

void SelectionSets::remove(SelectionSet* set)
{
    // Matches by pointer; erasing the owning unique_ptr destroys the set, so any reference that
    // Item or Add returned to it is left dangling.
    std::erase_if(sets_, [set](const auto& p) { return p.get() == set; });
}

} // namespace kelvor::cad
