#pragma once
#include "cad/model/entity.h"
#include "cad/model/handle_map.h"

#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kelvor::cad {

class Document;
class Group;
enum class TablePart : quint8;
struct Layer;
struct Linetype;
struct TextStyle;
struct RegisteredApplication;

// An entity as a change may leave it: what undo puts back.
struct EntityState {
    Entity::Data data;
    QString layer, linetype;
    int color = ColorByLayer;
    bool visible = true;
    XData xdata;
};

// The drawing's tables, system variables, blocks and groups as a command
// found them.
struct TablesState;

// The undo history of one drawing. Every change is kept in the step of
// the command that made it: begin() and end() bracket a command (nested
// brackets belong to the outermost), changes outside any bracket share one
// step until the next command begins. A step holds only what its command
// touched: an entity's state before its first change (again after each
// mark), cut down to its coordinates when nothing else of it changed; the
// entities it added and those it erased (taken back by un-erasing, nothing
// copied); and the parts of the tables, the block list and the groups it
// touched, when they differ at its end. Entities stay owned by their
// blocks after erasure, and blocks and groups by the drawing after they
// go, so a step's pointers stay good for the drawing's life.
//
// The history holds at most a quarter of the drawing's own size or 256 MB,
// whichever is larger: the oldest steps go first (the newest always stays),
// and the command line says so the first time.
class UndoHistory {
public:
    explicit UndoHistory(Document& doc);
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Off while a file is read into the drawing: nothing is kept.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

    // name: the command's, told by undo() when it takes the step back.
    void begin(const QString& name = QString());
    void end();
    bool inCommand() const { return depth_ > 0; }

    // What the model tells: before an entity changes, after it was added,
    // after it was erased.
    void changing(Entity* e);
    void added(Entity* e);
    void erased(Entity* e);
    // Before a part of the tables or a group changes inside a command.
    void tableChanging(TablePart part);
    void groupChanging(Group* group);
    // Around a set carried by one turn and shift of the plane
    // (Document::RigidMotion): U and REDO of the step tell the host of the
    // set as one motion, unless anything else changed inside it (broken) or
    // in the step after it.
    void beginMotion(const Affine& motion);
    void endMotion();
    void breakMotion() { motionBroken_ = true; }

    // Takes back up to n steps, newest first (a step still open is closed
    // first); how many were taken back. A later change forgets them.
    int undo(int n);
    // The names of the steps the last undo took back, newest first.
    QStringList undoneNames() const;
    // Gives back what the last undo took back, all of it; how many steps.
    int redo();
    // A point inside the open step that rollback() returns to (a command's
    // own "undo last edit").
    // Each entity state the history keeps.
    void forEachState(const std::function<void(const EntityState&)>& f) const;
    size_t mark();
    void rollback(size_t mark);
    void clear();

    int steps() const;
    int redoable() const { return redoCount_; }
    // The bytes the history holds beyond the drawing itself, as it counts them.
    size_t memory() const;
    // The least the history may hold however small the drawing (256 MB);
    // tests and benchmarks lower it to see the bound at work.
    void setLimitFloor(size_t bytes) { floor_ = bytes; }

    static constexpr size_t DefaultFloor = size_t(256) << 20;

private:
    struct Record;
    struct Step;
    struct Motion;
    Step& openStep();
    void close();
    void compact(Step& step);
    TablesState* pendingTables(); // none outside a command or while replaying
    void bound();
    void takeBack(Step& step, size_t from);
    void giveBack(Step& step);
    void afterMotion();
    template <class F>
    void replay(Step& step, size_t from, bool back, F&& f);
    void dropRedo();
    void recycle(std::vector<Record> records);
    void fit(std::vector<Record>& records);

    Document& doc_;
    bool enabled_ = false;
    bool replaying_ = false;
    bool warned_ = false; // the command line was told that steps went
    int depth_ = 0;
    QString name_; // of the command under way
    std::deque<std::unique_ptr<Step>> done_; // oldest first
    std::vector<std::unique_ptr<Step>> undone_; // newest taken back last
    int redoCount_ = 0;                         // steps the last undo took back
    size_t bytes_ = 0;                          // of the steps in done_ and undone_
    size_t floor_ = DefaultFloor;
    std::unique_ptr<Step> open_;
    std::vector<Record> spare_; // the place of a step gone, for the next
    HandleMap touched_; // entities of the open step since its last mark, by handle
    std::unique_ptr<TablesState> pending_; // the tables' parts the open command touched, as they were
    std::optional<Affine> motion_;         // of the set being carried
    size_t motionFrom_ = 0;                // the open step's first record of it
    bool motionBroken_ = false;
    quint64 serial_ = 0;
};

} // namespace kelvor::cad
