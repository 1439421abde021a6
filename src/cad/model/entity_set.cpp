/*
 * Keeps entities as their handle values, so membership follows the handle, not the pointer.
 * appendNewHandles adds to a list each entity's handle that is not already in it, in the entities'
 * order; duplicates among the entities are added once.
 */
#include "cad/model/entity_set.h"

#include "cad/model/entity.h"

namespace kelvor::cad {

bool EntitySet::insert(const Entity* e)
{
    return handles_.insert(e->handleValue());
}

bool EntitySet::erase(const Entity* e)
{
    return handles_.erase(e->handleValue());
}

bool EntitySet::contains(const Entity* e) const
{
    return handles_.contains(e->handleValue());
}

void appendNewHandles(std::vector<quint64>& handles, const std::vector<Entity*>& entities)
{
    HandleSet held;
    held.reserve(handles.size() + entities.size());
    for (quint64 h : handles)
        held.insert(h);
    for (const Entity* e : entities)
        if (held.insert(e->handleValue()))
            handles.push_back(e->handleValue());
}

} // namespace kelvor::cad
