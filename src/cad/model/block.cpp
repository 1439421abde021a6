// Blocks: model space, paper space and the named block definitions, and
// the list of what they hold.
#include "cad/model/block.h"

namespace kelvor::cad {

// ---------------------------------------------------------------- Block

Block::Block(Document* doc, const QString& name, bool modelSpace)
    : doc_(doc)
    , name_(name)
    , modelSpace_(modelSpace)
{
}

Block::~Block() = default;

void Block::compact() const
{
    if (relist_) {
        items_.clear();
        forEachFetched(owned_, [this](const std::unique_ptr<Entity>& e) {
            e->listed_ = !e->erased_;
            if (e->listed_)
                items_.push_back(e.get());
        });
        relist_ = false;
        erasedListed_ = 0;
    }
    // erased ones at the end (erased while a newer one still stood) go
    // without a walk over all the others
    while (erasedListed_ && items_.back()->erased_) {
        if (items_.size() > PrefetchDistance)
            prefetchEntity(items_[items_.size() - 1 - PrefetchDistance]);
        items_.back()->listed_ = false;
        items_.pop_back();
        --erasedListed_;
    }
    if (erasedListed_ == 0)
        return;
    std::erase_if(items_, [](Entity* e) {
        e->listed_ = !e->erased_;
        return e->erased_;
    });
    erasedListed_ = 0;
}

int Block::Count() const
{
    compact();
    return int(items_.size());
}

Entity* Block::Item(int index) const
{
    compact();
    if (index < 0 || index >= int(items_.size()))
        fault(fail::NotFound, QStringLiteral("no entity at index %1").arg(index));
    return items_[index];
}

void Block::reserve(size_t count)
{
    owned_.reserve(count);
    items_.reserve(count);
}

std::vector<Entity*> Block::entities() const
{
    return listed();
}

const std::vector<Entity*>& Block::listed() const
{
    compact();
    return items_;
}

} // namespace kelvor::cad
