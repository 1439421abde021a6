// The drawing's side of its undo history: entity states and the parts of
// the tables as a command found them, compared, and put back.
#include "cad/model/document.h"

#include "cad/model/undo.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace kelvor::cad {

namespace {

// Bit for bit, as undo gives values back: -0 is not 0.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

EntityState Document::stateOf(const Entity& e) const
{
    EntityState s{*e.dat(), e.layer_.text(), e.linetype_.text(), e.color_, e.visible_, e.xdata()};
    return s;
}

void Document::restoreState(Entity* e, const EntityState& s)
{
    *e->dat() = s.data;
    e->layer_ = EntityName::of(s.layer);
    e->linetype_ = EntityName::of(s.linetype);
    e->color_ = s.color;
    e->visible_ = s.visible;
    e->setXDataList(s.xdata);
    entityChanged(e);
}

namespace {

// A member added to either struct must be compared here too, or undo would
// lose its change: the sizes stand guard.
static_assert(sizeof(EntityPlaced) == 96, "compare the new member of EntityPlaced in samePlaced");
static_assert(sizeof(Entity::Data) == 64, "compare the new member of Entity::Data in onlyCoordinatesDiffer");

bool samePlaced(const EntityPlaced& a, const EntityPlaced& b)
{
    // the scales are the radius and angles of a circle or an arc
    const double x[] = {a.height, a.widthFactor, a.rotation, a.oblique, a.scale[0], a.scale[1], a.scale[2]};
    const double y[] = {b.height, b.widthFactor, b.rotation, b.oblique, b.scale[0], b.scale[1], b.scale[2]};
    return std::memcmp(x, y, sizeof x) == 0 && a.hAlign == b.hAlign && a.vAlign == b.vAlign
        && a.kindString == b.kindString && a.style == b.style && a.textGeneration == b.textGeneration;
}

bool sameXData(const XData& a, const XData& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const XDataItem& x, const XDataItem& y) {
        return x.code == y.code && x.value.typeId() == y.value.typeId()
            && (x.value.typeId() == QMetaType::Double ? sameBits(x.value.toDouble(), y.value.toDouble())
                                                     : x.value == y.value);
    });
}

} // namespace

bool Document::onlyCoordinatesDiffer(const Entity& e, const EntityState& s) const
{
    static const Entity::Data bare;
    const Entity::Data& now = *e.dat();
    const Entity::Data& was = s.data;
    if (now.hasRare() || was.hasRare() || now.v.empty() || now.v.size() != was.v.size()) // kept whole
        return false;
    // nothing changed yet: it may be on its way to a change of any kind
    if (now.v.sameBits(was.v))
        return false;
    const bool placedNow = &now.placed() != &bare.placed(), placedWas = &was.placed() != &bare.placed();
    if (placedNow != placedWas || (placedNow && !samePlaced(now.placed(), was.placed())))
        return false;
    return sameBits(now.thickness, was.thickness) && sameBits(now.constWidth, was.constWidth)
        && sameBits(now.elevation, was.elevation) && sameBits(now.ltscale, was.ltscale)
        && now.lineweight == was.lineweight && now.polyFlags == was.polyFlags && e.layer_.text() == s.layer
        && e.linetype_.text() == s.linetype && e.color_ == s.color && e.visible_ == s.visible && sameXData(e.xdata(), s.xdata);
}

void Document::swapCoordinates(Entity* e, std::span<Vertex> v)
{
    Q_ASSERT(e->dat()->v.size() == v.size()); // the later steps, taken back first, left it so
    VertexList& held = e->dat()->v;
    for (size_t i = 0; i < v.size(); ++i) {
        const Vertex was = held[i];
        held.set(i, v[i]);
        v[i] = was;
    }
    entityChanged(e);
}

void Document::unerase(Entity* e)
{
    e->erased_ = false;
    Block* b = e->owner_;
    if (e->listed_) { // still in its place: no walk over the block to put it back
        --b->erasedListed_;
    } else if (b->items_.empty() || b->items_.back()->seq_ < e->seq_) {
        // newer than every one listed (a list to be made anew is made anyway): its place is the end
        b->items_.push_back(e);
        e->listed_ = true;
    } else {
        b->relist_ = true; // back in its place among the others when the list is next read
    }
    if (b != model_.get() && b != paper_.get())
        blockContentChanged();
    // a deletion moves no entry: only an entity of a block taken out
    // meanwhile needs its handle listed again
    if (!unlisted_.empty() && unlisted_.erase(e->handle_))
        byHandle_.set(e->handle_, e);
    Q_ASSERT(byHandle_.find(e->handle_) == e);
    entityChanged(e);
}

void Document::eraseForUndo(Entity* e)
{
    e->erase();
}

TablesState* Document::keptSinceSave()
{
    if (changed_)
        return nullptr;
    if (!sinceSave_) {
        sinceSave_ = std::make_unique<TablesState>();
        sinceSave_->serial = ++sinceSaveSerial_;
    }
    return sinceSave_.get();
}

bool Document::inCommand() const
{
    return history_->inCommand();
}

void Document::tableChanging(TablePart part)
{
    history_->tableChanging(part);
    if (TablesState* s = keptSinceSave())
        keepPart(*s, part);
}

void Document::groupChanging(Group* group)
{
    history_->groupChanging(group);
    if (TablesState* s = keptSinceSave())
        keepGroup(*s, group, &Group::keptSinceSave_);
}

void Document::keepPart(TablesState& s, TablePart part) const
{
    switch (part) {
    case TablePart::Layers:
        if (!s.layers)
            s.layers = layers_.items();
        break;
    case TablePart::Linetypes:
        if (!s.linetypes)
            s.linetypes = linetypes_.items();
        break;
    case TablePart::Styles:
        if (!s.styles)
            s.styles = styles_.items();
        break;
    case TablePart::Appids:
        if (!s.appids)
            s.appids = appids_.items();
        break;
    case TablePart::Vars:
        if (!s.vars)
            s.vars = vars_;
        break;
    case TablePart::Blocks:
        if (!s.blocks) {
            s.blocks.emplace().reserve(blocks_.size());
            for (const auto& b : blocks_)
                s.blocks->push_back({b.get(), b->origin_});
        }
        break;
    case TablePart::Groups:
        if (!s.groupList) {
            s.groupList.emplace().reserve(groups_.size());
            for (const auto& g : groups_)
                s.groupList->push_back(g.get());
        }
        break;
    }
}

void Document::keepGroup(TablesState& s, Group* group, quint64 Group::*mark) const
{
    if (group->*mark == s.serial)
        return;
    group->*mark = s.serial;
    s.groups.push_back({group, group->description, group->members_});
}

TablesState Document::likeNow(const TablesState& s) const
{
    TablesState now;
    const auto parts = {std::pair{s.layers.has_value(), TablePart::Layers}, {s.linetypes.has_value(), TablePart::Linetypes},
                        {s.styles.has_value(), TablePart::Styles},         {s.appids.has_value(), TablePart::Appids},
                        {s.vars.has_value(), TablePart::Vars},             {s.blocks.has_value(), TablePart::Blocks},
                        {s.groupList.has_value(), TablePart::Groups}};
    for (const auto& [held, part] : parts)
        if (held)
            keepPart(now, part);
    now.groups.reserve(s.groups.size());
    for (const TablesState::GroupState& g : s.groups)
        now.groups.push_back({g.group, g.group->description, g.group->members_});
    return now;
}

namespace {

bool same(const TextStyle& a, const TextStyle& b)
{
    return a.Name == b.Name && a.fontFile == b.fontFile && a.bigFontFile == b.bigFontFile && sameBits(a.height, b.height)
        && sameBits(a.widthFactor, b.widthFactor) && sameBits(a.oblique, b.oblique) && a.flags == b.flags
        && a.generation == b.generation && sameBits(a.lastHeight, b.lastHeight) && a.handle == b.handle
        && a.appGroups == b.appGroups && a.kept == b.kept;
}

bool same(const Linetype& a, const Linetype& b)
{
    const auto sameElement = [](const LinetypeElement& x, const LinetypeElement& y) {
        return x.style == y.style
            && std::equal(x.groups.begin(), x.groups.end(), y.groups.begin(), y.groups.end(),
                          [](const KeptGroup& p, const KeptGroup& q) { return p.code == q.code && p.value == q.value; });
    };
    return a.Name == b.Name && a.Description == b.Description && a.handle == b.handle
        && std::equal(a.pattern.begin(), a.pattern.end(), b.pattern.begin(), b.pattern.end(),
                      [](double x, double y) { return sameBits(x, y); })
        && std::equal(a.elements.begin(), a.elements.end(), b.elements.begin(), b.elements.end(), sameElement);
}

template <class T>
bool sameRecords(const std::vector<T>& a, const std::vector<T>& b)
{
    if constexpr (std::is_same_v<T, TextStyle> || std::is_same_v<T, Linetype>)
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const T& x, const T& y) { return same(x, y); });
    else
        return a == b;
}

// Drops a kept part that is as the drawing holds it now.
template <class T, class Now>
void dropIfSame(std::optional<T>& kept, const Now& now)
{
    if (kept && sameRecords(*kept, now))
        kept.reset();
}

// QVariant's own comparison takes 1 and 1.0 for equal: type and value both count.
bool sameVars(const std::map<QString, QVariant>& a, const std::map<QString, QVariant>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.first == y.first && x.second.typeId() == y.second.typeId()
            && (x.second.typeId() == QMetaType::Double ? sameBits(x.second.toDouble(), y.second.toDouble())
                                                      : x.second == y.second);
    });
}

} // namespace

void Document::dropUnchanged(TablesState& s) const
{
    dropIfSame(s.layers, layers_.items());
    dropIfSame(s.linetypes, linetypes_.items());
    dropIfSame(s.styles, styles_.items());
    dropIfSame(s.appids, appids_.items());
    if (s.vars && sameVars(*s.vars, vars_))
        s.vars.reset();
    if (s.blocks && s.blocks->size() == blocks_.size()
        && std::equal(blocks_.begin(), blocks_.end(), s.blocks->begin(), [](const auto& b, const auto& was) {
               return b.get() == was.first && sameBits(b->origin_.x, was.second.x) && sameBits(b->origin_.y, was.second.y)
                   && sameBits(b->origin_.z, was.second.z);
           }))
        s.blocks.reset();
    if (s.groupList && s.groupList->size() == groups_.size()
        && std::equal(groups_.begin(), groups_.end(), s.groupList->begin(),
                      [](const auto& g, const Group* was) { return g.get() == was; }))
        s.groupList.reset();
    std::erase_if(s.groups, [](const TablesState::GroupState& g) {
        return g.group->description == g.description && g.group->members_ == g.members;
    });
}

namespace {

// The objects of a list, to be taken out by address in any order: most
// often in the list's own order, so a long list stays quick.
template <class T>
class TakeOut {
public:
    explicit TakeOut(std::vector<std::unique_ptr<T>>& list)
        : list_(list)
    {
    }
    std::unique_ptr<T> take(const T* wanted)
    {
        for (size_t n = 0; n < list_.size(); ++n, next_ = (next_ + 1) % list_.size())
            if (list_[next_].get() == wanted)
                return std::move(list_[next_]);
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<T>>& list_;
    size_t next_ = 0;
};

} // namespace

// A block that goes takes its entities' handles with it, as a purge does;
// one that comes back brings them back.
void Document::listBlockEntities(Block& b, bool listed)
{
    for (const auto& e : b.owned_) {
        if (listed) {
            byHandle_.set(e->handle_, e.get());
            unlisted_.erase(e->handle_);
        } else {
            byHandle_.erase(e->handle_);
            unlisted_.set(e->handle_, e.get());
        }
    }
}

void Document::restoreTables(const TablesState& s)
{
    if (s.layers)
        layers_.items() = *s.layers;
    if (s.linetypes)
        linetypes_.items() = *s.linetypes;
    if (s.styles)
        styles_.items() = *s.styles;
    if (s.appids)
        appids_.items() = *s.appids;
    if (s.vars)
        vars_ = *s.vars;
    newEntity_.known = false;
    changed_ = true;
    if (s.blocks)
        restoreBlocks(*s.blocks);
    if (s.groupList)
        restoreGroups(*s.groupList);
    for (const TablesState::GroupState& g : s.groups) {
        g.group->description = g.description;
        g.group->members_ = g.members;
    }
}

// Blocks made since go aside with the purged ones, those removed since come back from there.
void Document::restoreBlocks(const std::vector<std::pair<Block*, Point>>& blocks)
{
    std::vector<std::unique_ptr<Block>> now = std::move(blocks_);
    blocks_.clear();
    TakeOut<Block> fromNow(now), fromPurged(purged_);
    for (const auto& [block, origin] : blocks) {
        std::unique_ptr<Block> b = fromNow.take(block);
        if (!b && (b = fromPurged.take(block)))
            listBlockEntities(*b, true);
        if (!b)
            continue;
        b->origin_ = origin;
        blocks_.push_back(std::move(b));
    }
    std::erase(purged_, nullptr);
    for (auto& b : now)
        if (b) {
            listBlockEntities(*b, false);
            purged_.push_back(std::move(b));
        }
    indexBlocks();
    blockContentChanged();
}

void Document::restoreGroups(const std::vector<Group*>& groups)
{
    std::vector<std::unique_ptr<Group>> groupsNow = std::move(groups_);
    groups_.clear();
    groupsByName_.clear();
    TakeOut<Group> groupFromNow(groupsNow), groupFromDropped(droppedGroups_);
    for (Group* g : groups) {
        std::unique_ptr<Group> kept = groupFromNow.take(g);
        if (!kept)
            kept = groupFromDropped.take(g);
        if (!kept)
            continue;
        groupsByName_.insert(kept->name_.toCaseFolded(), kept.get());
        groups_.push_back(std::move(kept));
    }
    std::erase(droppedGroups_, nullptr);
    for (auto& g : groupsNow)
        if (g)
            droppedGroups_.push_back(std::move(g));
}

} // namespace kelvor::cad
