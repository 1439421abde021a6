#pragma once
#include "cad/model/box_grid.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvor::cad {

class Entity;

// The boxes of model space's entities in a grid, laid at the first
// geometric selection. An entity changed since is filed again in its own
// cells at the next query, so a query costs what lies near its area however
// many changes came before it; the grid is laid anew only when the drawing
// has outgrown it (twice the entities, or a quarter of them beyond its edge).
class SpatialIndex {
public:
    void markDirty(Entity* e);
    void remove(Entity* e);
    // Entities whose box meets area, each once, in no particular order;
    // all gives the space's entities when the grid is laid.
    std::vector<Entity*> query(const Box& area, const std::function<std::vector<Entity*>()>& all);

private:
    void build(std::vector<Entity*> all);
    void refresh();
    std::vector<Entity*> takeMarked(); // dirty_'s marked entities, each once, unmarked; dirty_ emptied
    bool holds(const Entity* e) const;
    bool outgrown() const;

    bool built_ = false;
    size_t builtWith_ = 0;
    std::vector<Entity*> items_; // by slot; null for an entity gone since
    BoxGrid grid_;               // boxes by slot
    std::vector<Entity*> dirty_; // each marked (Entity::indexDirty_) while it is listed here
};

} // namespace kelvor::cad
