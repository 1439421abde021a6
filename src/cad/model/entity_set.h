#pragma once
#include "cad/model/handle_map.h"

namespace kelvor::cad {

class Entity;

// A drawing's entities (every one has a handle) by handle: a selection of a
// whole drawing comes in handle order, and so visits the table in order.
class EntitySet {
public:
    bool insert(const Entity* e); // true when it was not in the set
    bool erase(const Entity* e);
    bool contains(const Entity* e) const;
    void reserve(size_t n) { handles_.reserve(n); }
    size_t size() const { return handles_.size(); }
    bool empty() const { return handles_.empty(); }

private:
    HandleSet handles_;
};

} // namespace kelvor::cad
