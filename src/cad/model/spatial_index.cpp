#include "cad/model/spatial_index.h"

#include "cad/model/entity.h"

#include <algorithm>

namespace kelvor::cad {

namespace {
constexpr long long kMaxCellsPerEntity = 256;
constexpr int kMaxCellsPerSide = 4096;
} // namespace

bool SpatialIndex::holds(const Entity* e) const
{
    return e->indexSlot_ < items_.size() && items_[e->indexSlot_] == e;
}

void SpatialIndex::markDirty(Entity* e)
{
    if (!built_ || e->indexDirty_)
        return;
    // deleted and brought back again and again without a query: the entries
    // passed over are dropped before they outnumber the drawing
    if (dirty_.size() > 2 * items_.size() + 1024) {
        dirty_ = takeMarked();
        for (Entity* m : dirty_)
            m->indexDirty_ = true;
    }
    e->indexDirty_ = true;
    dirty_.push_back(e);
}

std::vector<Entity*> SpatialIndex::takeMarked()
{
    std::vector<Entity*> out;
    for (Entity* e : dirty_)
        if (e->indexDirty_) {
            e->indexDirty_ = false;
            out.push_back(e);
        }
    dirty_.clear();
    return out;
}

void SpatialIndex::remove(Entity* e)
{
    if (!built_)
        return;
    e->indexDirty_ = false; // its entry in dirty_ is passed over
    if (holds(e)) {
        grid_.erase(e->indexSlot_);
        items_[e->indexSlot_] = nullptr;
    }
}

void SpatialIndex::build(std::vector<Entity*> all)
{
    items_ = std::move(all);
    takeMarked(); // all of them are filed anew
    std::vector<Box> boxes(items_.size());
    Box ext;
    uint32_t slot = 0;
    forEachFetched(items_, [&](Entity* e) {
        e->indexSlot_ = slot;
        boxes[slot] = e->box();
        ext.add(boxes[slot++]);
    });
    grid_.reset(ext, BoxGrid::squareCell(ext, double(items_.size())), kMaxCellsPerSide, kMaxCellsPerEntity);
    grid_.fill(std::move(boxes));
    builtWith_ = items_.size();
    built_ = true;
}

bool SpatialIndex::outgrown() const
{
    return items_.size() > 2 * builtWith_ + 64 || grid_.outside() > builtWith_ / 4 + 64;
}

// Changed entities are filed again where they now lie; new ones take new
// slots, in the order they were made.
void SpatialIndex::refresh()
{
    std::vector<Entity*> changed = takeMarked();
    std::sort(changed.begin(), changed.end(), [](Entity* a, Entity* b) { return a->sequence() < b->sequence(); });
    for (Entity* e : changed) {
        if (e->isErased()) {
            remove(e);
            continue;
        }
        if (!holds(e)) {
            e->indexSlot_ = uint32_t(items_.size());
            items_.push_back(e);
        }
        grid_.insert(e->indexSlot_, e->box());
    }
}

std::vector<Entity*> SpatialIndex::query(const Box& area, const std::function<std::vector<Entity*>()>& all)
{
    if (!built_)
        build(all());
    refresh();
    if (outgrown())
        build(all());
    std::vector<Entity*> out;
    grid_.query(area, [&](uint32_t slot) { out.push_back(items_[slot]); });
    return out;
}

} // namespace kelvor::cad
