#pragma once
#include <QHash>
#include <QString>
#include <vector>

namespace kelvor::cad {

class Document;

// The parts of the tables a command may change, each kept by the undo
// history only when a command touched it.
enum class TablePart : quint8 { Layers, Linetypes, Styles, Appids, Vars, Blocks, Groups };

// What a window draws a layer with, read out of its record: kept beside the
// layer table, in its order, so that a paint of a drawing of 100,000 layers
// reads a few bytes of each rather than its record, name and kept groups
// scattered over the heap.
struct LayerLook {
    quint32 rgb = 0; // its true colour (420) as 0xRRGGBB, when hasRgb
    qint16 aci = 7;
    bool hasRgb : 1 = false;
    bool shown : 1 = true; // on, thawed and its colour not negative
    bool plots : 1 = true; // neither Defpoints nor marked not to plot (290 = 0)
};

struct LayerLooks {
    std::vector<LayerLook> all; // in the table's order
    // The place + 1 in `all` of the first layer named as an entity names it
    // (by EntityName's number), 0 when none: an entity finds its layer
    // without a string hashed or compared.
    std::vector<quint32> byName;
    quint64 print = 0; // of every look and name, which changes when any does
    const LayerLook* of(quint32 nameId) const
    {
        const quint32 i = nameId < byName.size() ? byName[nameId] : 0;
        return i ? &all[i - 1] : nullptr;
    }
};

// A table of named records; names compare without regard to case, and a
// name is found in constant time (a drawing may hold 100,000 layers). The
// records may be changed through items(), so the index by name is made
// again at the next lookup after it was handed out.
template <class T>
class Table {
public:
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    int Count() const { return int(items_.size()); }
    T& Item(int index);
    T& Item(const QString& name);          // fails NotFound
    T* find(const QString& name);
    const T* find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }
    T& Add(const QString& name);           // the existing record when present
    // The same for a name a file holds: kept as it is ("plan|WALL",
    // "*ADSK_SYSTEM_LIGHTS"), the rule for a typed name not applied.
    T& addAsRead(const QString& name);
    void remove(const QString& name);
    std::vector<T>& items();
    const std::vector<T>& items() const { return items_; }
    // How often the records were handed out to be changed, and whether one
    // may still be changed where it is held: a command may keep a record and
    // change it until it ends; other code, until the drawing is read again.
    quint64 changes() const { return changes_; }
    bool held() const { return heldByCommand_ || heldOutside_; }

private:
    friend class Document;
    Table(Document* doc, TablePart part)
        : doc_(doc)
        , part_(part)
    {
    }
    void touch(); // before any change: the history keeps the table as it was
    qsizetype indexOf(const QString& name) const; // -1 when absent
    Document* doc_;
    TablePart part_;
    std::vector<T> items_;
    mutable QHash<QString, qsizetype> byName_; // case-folded name: its first record
    // Each record's name as written: what the case-folded lookup finds for
    // it. Entities name their layer as the table does, and folding the case
    // of every one costs more than the rest of a walk over the drawing.
    mutable QHash<QString, qsizetype> asWritten_;
    mutable bool stale_ = false;
    quint64 changes_ = 0;
    bool heldByCommand_ = false, heldOutside_ = false;
};

} // namespace kelvor::cad
