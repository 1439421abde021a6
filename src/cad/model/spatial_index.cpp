#include "cad/model/spatial_index.h"

#include "cad/model/document.h"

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
    if (built_)
        dirty_.insert(e);
}

void SpatialIndex::remove(Entity* e)
{
    if (!built_)
        return;
    dirty_.erase(e);
    if (holds(e)) {
        grid_.erase(e->indexSlot_);
        items_[e->indexSlot_] = nullptr;
    }
}

void SpatialIndex::build(Block& space)
{
    items_ = space.entities();
    dirty_.clear();
    std::vector<Box> boxes(items_.size());
    Box ext;
    // The entities lie scattered over the heap: asking for the ones a few
    // places ahead early lets their memory be fetched side by side.
    constexpr size_t Ahead = 16;
    for (size_t i = 0; i < items_.size(); ++i) {
#if defined(__GNUC__) || defined(__clang__)
        if (i + Ahead < items_.size())
            __builtin_prefetch(items_[i + Ahead]);
#endif
        items_[i]->indexSlot_ = uint32_t(i);
        boxes[i] = items_[i]->box();
        ext.add(boxes[i]);
    }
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
    std::vector<Entity*> changed(dirty_.begin(), dirty_.end());
    std::sort(changed.begin(), changed.end(), [](Entity* a, Entity* b) { return a->sequence() < b->sequence(); });
    dirty_.clear();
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

std::vector<Entity*> SpatialIndex::query(const Box& area, Block& space)
{
    if (!built_)
        build(space);
    refresh();
    if (outgrown())
        build(space);
    std::vector<Entity*> out;
    grid_.query(area, [&](uint32_t slot) { out.push_back(items_[slot]); });
    return out;
}

} // namespace kelvor::cad
