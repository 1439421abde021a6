#include "cad/model/undo.h"

#include "cad/model/document.h"

#include <algorithm>
#include <utility>

namespace kelvor::cad {

// An entity's states before its change and, once taken back, after it.
struct EntityStates {
    EntityState before;
    std::unique_ptr<EntityState> after;
};

// One thing a step did, in 16 bytes, as a step of a whole drawing holds a
// million of them: the kind rides in the entity pointer's low bits. A
// changed entity owns its states; one whose coordinates alone changed keeps
// only them, in the step's pool, traded with the entity's own at each undo
// and redo; an added or erased one keeps nothing but itself; the tables'
// parts belong to the step.
struct UndoHistory::Record {
    enum Kind : quintptr { Changed, Moved, Added, Erased, Tables };
    static constexpr quintptr KindBits = 7;
    Record(Kind k, Entity* e)
        : tagged_(reinterpret_cast<quintptr>(e) | k)
    {
        static_assert(alignof(Entity) > KindBits && Tables <= KindBits && sizeof(Record) == 16);
    }
    Record(Entity* e, std::unique_ptr<EntityStates> states)
        : Record(Changed, e)
    {
        payload_.states = states.release();
    }
    Record(Record&& o) noexcept
        : tagged_(std::exchange(o.tagged_, Tables))
        , payload_(o.payload_)
    {
    }
    Record& operator=(Record&& o) noexcept
    {
        if (this != &o) {
            release();
            tagged_ = std::exchange(o.tagged_, Tables);
            payload_ = o.payload_;
        }
        return *this;
    }
    ~Record() { release(); }

    Kind kind() const { return Kind(tagged_ & KindBits); }
    Entity* entity() const { return reinterpret_cast<Entity*>(tagged_ & ~KindBits); }
    EntityStates* states() const { return kind() == Changed ? payload_.states : nullptr; }
    quint32 at() const { return payload_.span.at; }
    quint32 count() const { return payload_.span.count; }
    // A changed entity found to have moved only: its states go.
    void becomeMoved(quint32 at, quint32 count)
    {
        release();
        payload_.span = {at, count};
        tagged_ = (tagged_ & ~KindBits) | Moved;
    }

private:
    void release()
    {
        if (kind() == Changed)
            delete payload_.states;
    }
    quintptr tagged_;
    union {
        EntityStates* states;
        struct {
            quint32 at, count;
        } span;
    } payload_{nullptr};
};

// Records [from, to) of a step: a set carried by one motion, nothing else.
struct UndoHistory::Motion {
    size_t from = 0, to = 0;
    Affine motion;
};

struct UndoHistory::Step {
    QString name;
    std::vector<Motion> motions; // in record order
    std::vector<Record> records; // its place taken from the history's spare one
    std::vector<Vertex> coordinates; // the pool of its Moved entities
    size_t compacted = 0;            // records before this one were looked at
    size_t withStates = 0;           // records that keep states: the only ones costing more than their place
    std::unique_ptr<TablesState> tablesBefore, tablesAfter;
    size_t bytes = 0; // as memory() counts them
};

void UndoHistory::forEachState(const std::function<void(const EntityState&)>& f) const
{
    const auto inStep = [&](const Step& step) {
        for (const Record& r : step.records)
            if (const EntityStates* s = r.states()) {
                f(s->before);
                if (s->after)
                    f(*s->after);
            }
    };
    for (const auto& step : done_)
        inStep(*step);
    for (const auto& step : undone_)
        inStep(*step);
    if (open_)
        inStep(*open_);
}

namespace {

size_t stateBytes(const EntityState& s)
{
    const Entity::Data& d = s.data;
    size_t n = sizeof(EntityState) + d.v.bytes() + (s.layer.capacity() + s.linetype.capacity()) * 2;
    if (d.hasRare())
        n += d.rare().bytes();
    static const Entity::Data bare;
    if (&d.placed() != &bare.placed())
        n += sizeof(EntityPlaced);
    return n + s.xdata.capacity() * sizeof(XDataItem);
}

// The tables' records counted by their size alone: their names are few and short.
size_t tablesBytes(const TablesState* s)
{
    if (!s)
        return 0;
    size_t n = sizeof(TablesState);
    if (s->layers)
        n += s->layers->capacity() * sizeof(Layer);
    if (s->linetypes)
        n += s->linetypes->capacity() * sizeof(Linetype);
    if (s->styles)
        n += s->styles->capacity() * sizeof(TextStyle);
    if (s->appids)
        n += s->appids->capacity() * sizeof(RegisteredApplication);
    if (s->vars)
        n += s->vars->size() * (sizeof(QString) + sizeof(QVariant) + 32);
    if (s->blocks)
        n += s->blocks->capacity() * sizeof(s->blocks->front());
    if (s->groupList)
        n += s->groupList->capacity() * sizeof(Group*);
    for (const TablesState::GroupState& g : s->groups)
        n += sizeof(g) + g.members.capacity() * sizeof(quint64);
    return n;
}

// f for each record from begin to end, the entity some records ahead asked for early.
template <class It, class F>
void forEachRecordFetched(It begin, It end, F f)
{
    It ahead = std::ranges::next(begin, std::ptrdiff_t(PrefetchDistance), end);
    for (It it = begin; it != end; ++it) {
        if (ahead != end)
            prefetchEntity((ahead++)->entity());
        f(*it);
    }
}

// The turn and shift back (its linear part is a rotation: the inverse is its transpose).
Affine backward(const Affine& m)
{
    Affine t;
    t.a = m.a;
    t.b = m.c;
    t.c = m.b;
    t.d = m.d;
    t.tx = -(m.a * m.tx + m.c * m.ty);
    t.ty = -(m.b * m.tx + m.d * m.ty);
    t.tz = -m.tz;
    return t;
}

size_t stepBytes(const auto& s)
{
    size_t n = sizeof(s) + s.records.size() * sizeof(s.records.front()) + s.coordinates.capacity() * sizeof(Vertex);
    n += tablesBytes(s.tablesBefore.get()) + tablesBytes(s.tablesAfter.get());
    if (s.withStates == 0) // a bulk deletion or copy is not walked again
        return n;
    for (const auto& r : s.records)
        if (const EntityStates* st = r.states())
            n += sizeof(EntityStates) - sizeof(EntityState) + stateBytes(st->before)
                + (st->after ? stateBytes(*st->after) : 0);
    return n;
}

// The drawing's own size, roughly as the history counts its own: each
// live entity with its data, and what the handle table and the spatial
// index keep of it.
size_t drawingBytes(Document& doc)
{
    static const Entity::Data bare;
    size_t n = 0;
    const auto count = [&](const Block& b) {
        for (const Entity* e : b.entities()) {
            const Entity::Data& d = e->data();
            n += sizeof(Entity) + sizeof(Entity::Data) + 64 + d.v.bytes();
            if (d.hasRare())
                n += d.rare().bytes();
            if (&d.placed() != &bare.placed())
                n += sizeof(EntityPlaced);
        }
    };
    count(doc.ModelSpace());
    count(doc.PaperSpace());
    for (const Block* b : doc.blocks())
        count(*b);
    return n;
}

} // namespace

UndoHistory::UndoHistory(Document& doc)
    : doc_(doc)
{
}

UndoHistory::~UndoHistory() = default;

void UndoHistory::setEnabled(bool on)
{
    enabled_ = on;
    if (!on)
        clear();
}

void UndoHistory::begin(const QString& name)
{
    if (depth_++ > 0 || !enabled_)
        return;
    name_ = name;
    close(); // changes made outside any command end with it
    pending_.reset();
}

void UndoHistory::end()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    doc_.letGo(true);
    if (!enabled_)
        return;
    if (pending_) {
        doc_.dropUnchanged(*pending_);
        if (!pending_->empty()) {
            dropRedo();
            Step& step = openStep();
            step.tablesBefore = std::move(pending_);
            step.records.emplace_back(Record::Tables, nullptr);
        }
    }
    pending_.reset();
    close();
}

TablesState* UndoHistory::pendingTables()
{
    if (!enabled_ || replaying_ || depth_ == 0)
        return nullptr;
    if (!pending_) {
        pending_ = std::make_unique<TablesState>();
        pending_->serial = ++serial_;
    }
    return pending_.get();
}

void UndoHistory::tableChanging(TablePart part)
{
    if (TablesState* s = pendingTables())
        doc_.keepPart(*s, part);
}

void UndoHistory::groupChanging(Group* group)
{
    if (TablesState* s = pendingTables())
        doc_.keepGroup(*s, group);
}

UndoHistory::Step& UndoHistory::openStep()
{
    if (!open_) {
        open_ = std::make_unique<Step>();
        open_->name = depth_ > 0 ? name_ : QString();
        open_->records = std::move(spare_);
        spare_ = std::vector<Record>();
    }
    return *open_;
}

void UndoHistory::close()
{
    if (open_ && !open_->records.empty()) {
        compact(*open_);
        fit(open_->records);
        open_->bytes = stepBytes(*open_);
        bytes_ += open_->bytes;
        done_.push_back(std::move(open_));
        bound();
    }
    if (open_)
        recycle(std::move(open_->records));
    open_.reset();
    touched_.clear();
}

// The place of the records of a step gone is kept for the next: a bulk
// edit repeated, as ERASE after U, neither grows its list again nor has
// the system hand its pages back and clear them once more.
void UndoHistory::recycle(std::vector<Record> records)
{
    if (records.capacity() <= spare_.capacity())
        return;
    records.clear();
    spare_ = std::move(records);
}

// A small step does not keep the spare place it was given.
void UndoHistory::fit(std::vector<Record>& records)
{
    if (records.capacity() <= 2 * records.size() + 1024)
        return;
    std::vector<Record> own(std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
    recycle(std::exchange(records, std::move(own)));
}

// A MOVE of the whole drawing keeps each entity's coordinates, not a copy
// of each entity. Done as the step grows too, so that a command's whole
// states never pile up: an entity cut down is no longer touched, and its
// next change in the command is kept anew, taken back before this one.
void UndoHistory::compact(Step& step)
{
    if (step.withStates == 0) { // a bulk deletion or copy: nothing to look at
        step.compacted = step.records.size();
        return;
    }
    for (auto it = step.records.begin() + std::ptrdiff_t(step.compacted); it != step.records.end(); ++it) {
        Record& r = *it;
        if (r.kind() != Record::Changed || !doc_.onlyCoordinatesDiffer(*r.entity(), r.states()->before))
            continue;
        touched_.erase(r.entity()->handleValue());
        const VertexList& v = r.states()->before.data.v;
        const auto at = quint32(step.coordinates.size()), count = quint32(v.size());
        step.coordinates.insert(step.coordinates.end(), v.begin(), v.end());
        r.becomeMoved(at, count);
        --step.withStates;
    }
    step.compacted = step.records.size();
}

void UndoHistory::bound()
{
    if (bytes_ <= floor_ || done_.size() < 2)
        return;
    const size_t limit = std::max(floor_, drawingBytes(doc_) / 4);
    bool dropped = false;
    while (bytes_ > limit && done_.size() > 1) {
        bytes_ -= done_.front()->bytes;
        recycle(std::move(done_.front()->records));
        done_.pop_front();
        dropped = true;
    }
    if (dropped && !warned_) {
        warned_ = true;
        if (DocumentHost* host = doc_.host())
            host->appendTranscript(QStringLiteral("撤销记录已达上限，最早的操作已无法放弃。\r\n"));
    }
}

void UndoHistory::dropRedo()
{
    for (const auto& s : undone_) {
        bytes_ -= s->bytes;
        recycle(std::move(s->records));
    }
    undone_.clear();
    redoCount_ = 0;
}

void UndoHistory::beginMotion(const Affine& motion)
{
    if (!enabled_ || replaying_)
        return;
    motion_ = motion;
    motionFrom_ = open_ ? open_->records.size() : 0;
    motionBroken_ = false;
}

void UndoHistory::endMotion()
{
    if (!motion_)
        return;
    if (!motionBroken_ && open_ && open_->records.size() > motionFrom_)
        open_->motions.push_back({motionFrom_, open_->records.size(), *motion_});
    motion_.reset();
}

// A change after a motion in its step: taking the step back is no longer the motion alone.
void UndoHistory::afterMotion()
{
    if (motion_)
        motionBroken_ = true;
    else if (open_)
        open_->motions.clear();
}

void UndoHistory::changing(Entity* e)
{
    if (!enabled_ || replaying_)
        return;
    if (!motion_)
        afterMotion();
    if (touched_.find(e->handleValue()))
        return;
    touched_.set(e->handleValue(), e);
    dropRedo();
    Step& step = openStep();
    if (step.records.size() - step.compacted >= 4096)
        compact(step);
    step.records.emplace_back(e, std::make_unique<EntityStates>(EntityStates{doc_.stateOf(*e), nullptr}));
    ++step.withStates;
}

void UndoHistory::added(Entity* e)
{
    if (!enabled_ || replaying_)
        return;
    afterMotion();
    dropRedo();
    touched_.set(e->handleValue(), e); // taking back the add takes back its changes
    openStep().records.emplace_back(Record::Added, e);
}

void UndoHistory::erased(Entity* e)
{
    if (!enabled_ || replaying_)
        return;
    afterMotion();
    dropRedo();
    openStep().records.emplace_back(Record::Erased, e);
}

// f for the records of the step from `from` on, newest first when going
// back; a motion's records are told the host as that one motion (going
// back, its inverse).
template <class F>
void UndoHistory::replay(Step& step, size_t from, bool back, F&& f)
{
    struct Stretch {
        size_t from, to;
        const Motion* motion;
    };
    std::vector<Stretch> parts;
    size_t at = from;
    for (const Motion& m : step.motions) {
        if (m.from < from)
            continue;
        if (m.from > at)
            parts.push_back({at, m.from, nullptr});
        parts.push_back({m.from, m.to, &m});
        at = m.to;
    }
    if (at < step.records.size())
        parts.push_back({at, step.records.size(), nullptr});
    if (back)
        std::reverse(parts.begin(), parts.end());
    const bool tell = !doc_.motion_; // inside a motion under way (a rollback) each is told alone
    for (Stretch& p : parts) {
        if (!tell)
            p.motion = nullptr;
        if (p.motion)
            doc_.openMotion(back ? backward(p.motion->motion) : p.motion->motion);
        size_t done = 0;
        const auto each = [&](Record& r) {
            doc_.moving_ = p.motion ? r.entity() : nullptr;
            f(r);
            if (++done % 1024 == 0 && doc_.host()) // a motion is told only at its end
                doc_.host()->working();
        };
        const auto lo = step.records.begin() + std::ptrdiff_t(p.from), hi = step.records.begin() + std::ptrdiff_t(p.to);
        if (back)
            forEachRecordFetched(std::make_reverse_iterator(hi), std::make_reverse_iterator(lo), each);
        else
            forEachRecordFetched(lo, hi, each);
        if (p.motion)
            doc_.closeMotion();
    }
    doc_.moving_ = nullptr;
}

void UndoHistory::takeBack(Step& step, size_t from)
{
    replaying_ = true;
    replay(step, from, true, [&](Record& r) {
        switch (r.kind()) {
        case Record::Changed:
            r.states()->after = std::make_unique<EntityState>(doc_.stateOf(*r.entity()));
            doc_.restoreState(r.entity(), r.states()->before);
            break;
        case Record::Moved: doc_.swapCoordinates(r.entity(), {step.coordinates.data() + r.at(), r.count()}); break;
        case Record::Added: doc_.eraseForUndo(r.entity()); break;
        case Record::Erased: doc_.unerase(r.entity()); break;
        case Record::Tables:
            step.tablesAfter = std::make_unique<TablesState>(doc_.likeNow(*step.tablesBefore));
            doc_.restoreTables(*step.tablesBefore);
            break;
        }
    });
    replaying_ = false;
}

void UndoHistory::giveBack(Step& step)
{
    replaying_ = true;
    replay(step, 0, false, [&](Record& r) {
        switch (r.kind()) {
        case Record::Changed: doc_.restoreState(r.entity(), *r.states()->after); break;
        case Record::Moved: doc_.swapCoordinates(r.entity(), {step.coordinates.data() + r.at(), r.count()}); break;
        case Record::Added: doc_.unerase(r.entity()); break;
        case Record::Erased: doc_.eraseForUndo(r.entity()); break;
        case Record::Tables: doc_.restoreTables(*step.tablesAfter); break;
        }
    });
    replaying_ = false;
}

int UndoHistory::undo(int n)
{
    if (depth_ <= 1) // the undo command's own bracket
        close();
    int count = 0;
    dropRedo(); // redo gives back what the last undo took, no more
    pending_.reset(); // what it puts back is no change of its own command
    while (count < n && !done_.empty()) {
        std::unique_ptr<Step> s = std::move(done_.back());
        done_.pop_back();
        takeBack(*s, 0);
        const size_t bytes = stepBytes(*s); // it now holds the states to give back too
        bytes_ += bytes - s->bytes;
        s->bytes = bytes;
        undone_.push_back(std::move(s));
        ++count;
    }
    redoCount_ = count;
    return count;
}

QStringList UndoHistory::undoneNames() const
{
    QStringList names;
    for (qsizetype i = 0; i < qsizetype(undone_.size()) && i < redoCount_; ++i)
        names << undone_[size_t(i)]->name;
    return names;
}

int UndoHistory::redo()
{
    const int count = redoCount_;
    pending_.reset();
    while (!undone_.empty()) {
        std::unique_ptr<Step> s = std::move(undone_.back());
        undone_.pop_back();
        giveBack(*s);
        done_.push_back(std::move(s));
    }
    redoCount_ = 0;
    return count;
}

size_t UndoHistory::mark()
{
    touched_.clear(); // the next change of an entity is kept again
    return open_ ? open_->records.size() : 0;
}

void UndoHistory::rollback(size_t mark)
{
    if (!open_ || open_->records.size() <= mark)
        return;
    std::erase_if(open_->motions, [&](const Motion& m) { return m.from < mark && m.to > mark; }); // told entity by entity
    takeBack(*open_, mark);
    std::erase_if(open_->motions, [&](const Motion& m) { return m.to > mark; });
    if (motion_) { // the motion under way was taken back whole: each entity was told so
        motionBroken_ = true;
        doc_.moved_.clear();
    }
    const auto from = open_->records.begin() + std::ptrdiff_t(mark);
    open_->withStates -= size_t(std::count_if(from, open_->records.end(), [](const Record& r) { return r.states() != nullptr; }));
    open_->records.erase(open_->records.begin() + std::ptrdiff_t(mark), open_->records.end());
    open_->compacted = std::min(open_->compacted, mark);
    touched_.clear();
}

void UndoHistory::clear()
{
    done_.clear();
    undone_.clear();
    spare_ = std::vector<Record>();
    open_.reset();
    touched_.clear();
    pending_.reset();
    redoCount_ = 0;
    bytes_ = 0;
}

int UndoHistory::steps() const
{
    return int(done_.size()) + (open_ && !open_->records.empty() ? 1 : 0);
}

size_t UndoHistory::memory() const
{
    return bytes_ + (open_ ? stepBytes(*open_) : 0) + spare_.capacity() * sizeof(Record);
}

} // namespace kelvor::cad
