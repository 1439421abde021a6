#pragma once
#include "cad/model/entity.h"

#include <QVariant>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace kelvor::cad {

class Document;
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
// mark), the entities it added and those it erased (taken back by
// un-erasing, nothing copied), and the tables (with the block definitions
// and groups) when they differ at its end. Entities stay owned by their
// blocks after erasure, and blocks and groups by the drawing after they
// go, so a step's pointers stay good for the drawing's life.
class UndoHistory {
public:
    explicit UndoHistory(Document& doc);
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Off while a file is read into the drawing: nothing is kept.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

    void begin();
    void end();
    bool inCommand() const { return depth_ > 0; }

    // What the model tells: before an entity changes, after it was added,
    // after it was erased.
    void changing(Entity* e);
    void added(Entity* e);
    void erased(Entity* e);

    // Takes back up to n steps, newest first (a step still open is closed
    // first); how many were taken back. A later change forgets them.
    int undo(int n);
    // Gives back what the last undo took back, all of it; how many steps.
    int redo();
    // A point inside the open step that rollback() returns to (a command's
    // own "undo last edit").
    size_t mark();
    void rollback(size_t mark);
    void clear();

    int steps() const;
    int redoable() const { return redoCount_; }
    // The bytes the history holds beyond the drawing itself.
    size_t memory() const;

private:
    struct Record;
    struct Step;
    Step& openStep();
    void close();
    void takeBack(Step& step, size_t from);
    void giveBack(Step& step);
    void dropRedo();

    Document& doc_;
    bool enabled_ = false;
    bool replaying_ = false;
    int depth_ = 0;
    std::vector<std::unique_ptr<Step>> done_, undone_; // oldest first; undone_ newest taken back last
    int redoCount_ = 0;                                 // steps the last undo took back
    std::unique_ptr<Step> open_;
    std::unordered_set<const Entity*> touched_; // of the open step since its last mark
    std::unique_ptr<TablesState> tablesAtBegin_;
};

} // namespace kelvor::cad
