#include "cad/model/undo.h"

#include "cad/model/document.h"

namespace kelvor::cad {

// One thing a step did. A changed entity keeps its state before the change
// and, once taken back, the state to give back; an added or erased one
// keeps nothing but itself; tables keep both states.
struct UndoHistory::Record {
    enum Kind : quint8 { Changed, Added, Erased, Tables } kind;
    Entity* entity = nullptr;
    std::unique_ptr<EntityState> before, after;
    Record(Kind k, Entity* e)
        : kind(k)
        , entity(e)
    {
    }
};

// The tables' states belong to the step (a step changes them once, at its end).
struct UndoHistory::Step {
    std::vector<Record> records;
    std::unique_ptr<TablesState> tablesBefore, tablesAfter;
};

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

void UndoHistory::begin()
{
    if (depth_++ > 0 || !enabled_)
        return;
    close(); // changes made outside any command end with it
    tablesAtBegin_ = std::make_unique<TablesState>(doc_.tablesState());
}

void UndoHistory::end()
{
    if (depth_ == 0 || --depth_ > 0 || !enabled_)
        return;
    if (tablesAtBegin_ && doc_.tablesSignature() != tablesAtBegin_->signature) {
        dropRedo();
        Step& step = openStep();
        doc_.keepChangedOnly(*tablesAtBegin_);
        tablesAtBegin_->signature = QByteArray(); // it told the change; it holds every group's members
        step.tablesBefore = std::move(tablesAtBegin_);
        step.records.emplace_back(Record::Tables, nullptr);
    }
    tablesAtBegin_.reset();
    close();
}

UndoHistory::Step& UndoHistory::openStep()
{
    if (!open_)
        open_ = std::make_unique<Step>();
    return *open_;
}

void UndoHistory::close()
{
    if (open_ && !open_->records.empty())
        done_.push_back(std::move(open_));
    open_.reset();
    touched_.clear();
}

void UndoHistory::dropRedo()
{
    undone_.clear();
    redoCount_ = 0;
}

void UndoHistory::changing(Entity* e)
{
    if (!enabled_ || replaying_ || !touched_.insert(e).second)
        return;
    dropRedo();
    Record& r = openStep().records.emplace_back(Record::Changed, e);
    r.before = std::make_unique<EntityState>(doc_.stateOf(*e));
}

void UndoHistory::added(Entity* e)
{
    if (!enabled_ || replaying_)
        return;
    dropRedo();
    touched_.insert(e); // taking back the add takes back its changes
    openStep().records.emplace_back(Record::Added, e);
}

void UndoHistory::erased(Entity* e)
{
    if (!enabled_ || replaying_)
        return;
    dropRedo();
    openStep().records.emplace_back(Record::Erased, e);
}

void UndoHistory::takeBack(Step& step, size_t from)
{
    replaying_ = true;
    for (size_t i = step.records.size(); i-- > from;) {
        Record& r = step.records[i];
        switch (r.kind) {
        case Record::Changed:
            r.after = std::make_unique<EntityState>(doc_.stateOf(*r.entity));
            doc_.restoreState(r.entity, *r.before);
            break;
        case Record::Added: doc_.eraseForUndo(r.entity); break;
        case Record::Erased: doc_.unerase(r.entity); break;
        case Record::Tables:
            step.tablesAfter = std::make_unique<TablesState>(doc_.tablesState());
            step.tablesAfter->signature = QByteArray();
            if (!step.tablesBefore->blocks) // what the command left alone, its redo leaves alone too
                step.tablesAfter->blocks.reset();
            if (!step.tablesBefore->groups)
                step.tablesAfter->groups.reset();
            doc_.restoreTables(*step.tablesBefore);
            break;
        }
    }
    replaying_ = false;
}

void UndoHistory::giveBack(Step& step)
{
    replaying_ = true;
    for (Record& r : step.records) {
        switch (r.kind) {
        case Record::Changed: doc_.restoreState(r.entity, *r.after); break;
        case Record::Added: doc_.unerase(r.entity); break;
        case Record::Erased: doc_.eraseForUndo(r.entity); break;
        case Record::Tables: doc_.restoreTables(*step.tablesAfter); break;
        }
    }
    replaying_ = false;
}

int UndoHistory::undo(int n)
{
    if (depth_ <= 1) // the undo command's own bracket
        close();
    int count = 0;
    undone_.clear(); // redo gives back what the last undo took, no more
    tablesAtBegin_.reset(); // what it puts back is no change of its own command
    while (count < n && !done_.empty()) {
        std::unique_ptr<Step> s = std::move(done_.back());
        done_.pop_back();
        takeBack(*s, 0);
        undone_.push_back(std::move(s));
        ++count;
    }
    redoCount_ = count;
    return count;
}

int UndoHistory::redo()
{
    const int count = redoCount_;
    tablesAtBegin_.reset();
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
    takeBack(*open_, mark);
    open_->records.erase(open_->records.begin() + std::ptrdiff_t(mark), open_->records.end());
    touched_.clear();
}

void UndoHistory::clear()
{
    done_.clear();
    undone_.clear();
    open_.reset();
    touched_.clear();
    tablesAtBegin_.reset();
    redoCount_ = 0;
}

int UndoHistory::steps() const
{
    return int(done_.size()) + (open_ && !open_->records.empty() ? 1 : 0);
}

namespace {

size_t stateBytes(const EntityState& s)
{
    const Entity::Data& d = s.data;
    size_t n = sizeof(EntityState) + d.v.capacity() * sizeof(Vertex) + (s.layer.capacity() + s.linetype.capacity()) * 2;
    if (d.hasRare())
        n += sizeof(EntityRare);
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
    size_t n = sizeof(TablesState) + s->layers.capacity() * sizeof(Layer) + s->linetypes.capacity() * sizeof(Linetype)
        + s->styles.capacity() * sizeof(TextStyle) + s->appids.capacity() * sizeof(RegisteredApplication)
        + s->vars.size() * (sizeof(QString) + sizeof(QVariant) + 32) + size_t(s->signature.capacity());
    if (s->blocks)
        n += s->blocks->capacity() * sizeof(s->blocks->front());
    if (s->groups)
        for (const TablesState::GroupState& g : *s->groups)
            n += sizeof(g) + g.members.capacity() * sizeof(quint64);
    return n;
}

} // namespace

size_t UndoHistory::memory() const
{
    size_t n = 0;
    auto count = [&](const Step& s) {
        n += sizeof(Step) + s.records.capacity() * sizeof(Record);
        n += tablesBytes(s.tablesBefore.get()) + tablesBytes(s.tablesAfter.get());
        for (const Record& r : s.records) {
            if (r.before)
                n += stateBytes(*r.before);
            if (r.after)
                n += stateBytes(*r.after);
        }
    };
    for (const auto& s : done_)
        count(*s);
    for (const auto& s : undone_)
        count(*s);
    if (open_)
        count(*open_);
    return n;
}

} // namespace kelvor::cad
