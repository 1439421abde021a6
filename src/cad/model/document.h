#pragma once
#include "cad/model/entity.h"
#include "cad/model/handle_map.h"
#include "cad/model/selection.h"
#include "cad/model/utility.h"
#include "platform/regular_file.h"

#include <QHash>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace kelvor::cad {

class SpatialIndex;
class Document;
class UndoHistory;
struct EntityState;
class Layout;
class Layouts;
class Plot;
struct PlotPage;

// How a command's selection follows the pointer about the base of its point
// questions: as the answer would move, turn or scale it.
enum class GhostKind { None, Move, Rotate, Scale };

// What a drawing needs of the host it is open in: where its questions are
// answered and its notes shown, who carries out command-line texts, and who
// draws it. The host implements it; a drawing without one has no command
// line and asks nobody.
class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    virtual InputSource& input() = 0;
    virtual void appendTranscript(const QString& text) = 0;
    virtual void runCommandText(Document& doc, const QString& text) = 0;
    virtual void runCommand(Document& doc, const QString& name, const std::vector<Given>& answers) = 0;
    // An entity of doc was added or changed, or (gone) erased.
    virtual void entityChanged(Document& doc, Entity* entity, bool gone) = 0;
    virtual void regenerated(Document& doc) = 0;
    virtual void closeDocument(Document* doc) = 0;
    // The part of the drawing a person sees when doc is the one shown
    // (picks are snapped within it); none otherwise.
    virtual std::optional<Box> shownView(const Document& doc) const = 0;
    // The point the next point question's answer is measured from (a
    // rubber band follows the pointer from it); none once it is answered.
    virtual void dragFrom(const std::optional<Point>& base) { (void)base; }
    // The entities a command changes about that base while it asks; None
    // with no entities when the command is done with them.
    virtual void ghost(GhostKind kind, const std::vector<Entity*>& entities)
    {
        (void)kind;
        (void)entities;
    }
    // A page of the drawing was plotted (for the host's record).
    virtual void plotted(Document& doc, const PlotPage& page)
    {
        (void)doc;
        (void)page;
    }
};

// A block: model space, or a named block definition. Entities keep the
// order in which they were added; Item(Count() - 1) is the newest.
class Block {
public:
    QString Name() const { return name_; }
    Point Origin() const { return origin_; }
    bool isModelSpace() const { return modelSpace_; }
    Document& document() const { return *doc_; }
    int Count() const;
    Entity* Item(int index) const; // fails NotFound outside 0 .. Count() - 1
    std::vector<Entity*> entities() const;
    // The same list without a copy, for a walk that changes no block: a
    // drawing of a million entities would copy 8 MB. It holds until the
    // block next changes.
    const std::vector<Entity*>& listed() const;

    Entity* AddLine(const Point& start, const Point& end);
    Entity* AddPoint(const Point& p);
    Entity* AddCircle(const Point& centre, double radius);
    Entity* AddArc(const Point& centre, double radius, double startAngle, double endAngle);
    Entity* AddText(const QString& text, const Point& insertion, double height);
    Entity* AddMText(const Point& insertion, double width, const QString& text);
    Entity* AddLightWeightPolyline(const std::vector<double>& xy);     // x, y per vertex
    Entity* AddPolyline(const std::vector<double>& xyz);               // old-style 2D: x, y, z per vertex
    Entity* Add3DPoly(const std::vector<double>& xyz);
    // name: a block of the drawing, or a drawing file whose model space
    // becomes a block of the file's base name.
    Entity* InsertBlock(const Point& p, const QString& name, double xs, double ys, double zs, double rotation);
    // The block InsertBlock would place for name, a drawing file read into
    // the drawing's blocks first (UnreadableDrawing when it cannot be);
    // NotFound when there is none. So a command can refuse before it asks
    // where the block goes.
    QString InsertableBlock(const QString& name);
    // One region per closed outline among the entities; fails on an open one.
    std::vector<Entity*> AddRegion(const std::vector<Entity*>& outlines);
    Entity* AddRaster(const QString& imageFile, const Point& insertion, double scale, double rotation);

    // Appends a new entity of the kind with the drawing's current layer,
    // linetype and colour; used by the Add members and the file reader.
    Entity* create(EntityKind kind);
    // A copy of an entity of any drawing, with a new handle, appended here.
    Entity* copyOf(const Entity& source);
    // The box of the entities, measured once per change of any block's
    // content; empty for a block that holds a reference to itself.
    Box extents() const;

    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block();

    // file bookkeeping
    quint64 recordHandle = 0, beginHandle = 0, endHandle = 0;
    KeptGroups recordGroups; // of its BLOCK_RECORD after the name (layout, units ...), as read
    QString description;
    int flags = 0;

private:
    friend class Document;
    friend class Entity;
    Block(Document* doc, const QString& name, bool modelSpace);
    void compact() const;
    Document* doc_;
    QString name_;
    Point origin_;
    bool modelSpace_;
    std::vector<std::unique_ptr<Entity>> owned_; // erased ones too, so stale pointers fail cleanly
    mutable std::vector<Entity*> items_;
    mutable size_t erasedListed_ = 0; // erased entities still in items_, dropped when it is next read
    mutable bool relist_ = false; // an erased entity came back: items_ is listed anew from owned_
    mutable Box extents_;
    mutable quint64 extentsStamp_ = 0;
    mutable bool measuring_ = false;
};

struct Layer {
    QString Name;
    int Color = 7;
    QString Linetype = QStringLiteral("Continuous");
    bool LayerOn = true, Freeze = false, Lock = false;
    quint64 handle = 0;
    friend bool operator==(const Layer&, const Layer&) = default;
};

// A complex linetype's text or shape in one dash: the groups after its 49
// as read (74 flags, 75, 340, 46, 50, 44, 45, 9). The 340 names a text
// style by handle; `style` holds that style's name, so that the element
// follows the style into another drawing.
struct LinetypeElement {
    KeptGroups groups;
    QString style;
};

struct Linetype {
    QString Name;
    QString Description;
    std::vector<double> pattern; // dash lengths (negative = gap)
    std::vector<LinetypeElement> elements; // one per dash when read from a file
    quint64 handle = 0;
};

// A text style, or (flag 1) the shape file a complex linetype draws its
// shapes from: such an entry has no name in the file and is kept here
// under "*" and its file's name, a name no style can have.
struct TextStyle {
    QString Name;
    QString fontFile = QStringLiteral("txt");
    QString bigFontFile;
    double height = 0, widthFactor = 1, oblique = 0;
    int flags = 0;          // DXF 70: 1 a shape file, 4 vertical text
    int generation = 0;     // DXF 71: 2 mirrored in x, 4 upside down
    double lastHeight = 2.5; // DXF 42
    quint64 handle = 0;
    bool isShapeFile() const { return flags & 1; }
};

struct RegisteredApplication {
    QString Name;
    quint64 handle = 0;
    friend bool operator==(const RegisteredApplication&, const RegisteredApplication&) = default;
};

// The parts of the tables a command may change, each kept by the undo
// history only when a command touched it.
enum class TablePart : quint8 { Layers, Linetypes, Styles, Appids, Vars, Blocks, Groups };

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
};

class Group {
public:
    QString Name() const { return name_; }
    int Count() const;
    Entity* Item(int index) const;
    void AppendItems(const std::vector<Entity*>& entities);
    std::vector<Entity*> entities() const;
    quint64 handle = 0;
    QString description;

private:
    friend class Document;
    QString name_;
    std::vector<quint64> members_;
    Document* doc_ = nullptr;
    // The serials of the history's and of the last save's kept tables that hold its members already.
    quint64 keptIn_ = 0, keptSinceSave_ = 0;
};

// Named selection sets of a document (names compare without case).
class SelectionSets {
public:
    int Count() const { return int(sets_.size()); }
    SelectionSet& Item(const QString& name); // fails NotFound
    SelectionSet& Item(int index);
    SelectionSet& Add(const QString& name);  // fails Duplicate
    SelectionSet* find(const QString& name);
    void remove(SelectionSet* set);

private:
    friend class Document;
    Document* doc_ = nullptr;
    std::vector<std::unique_ptr<SelectionSet>> sets_;
};

// What a drawing file held that the host does not model, kept for the
// next save: header variables, records of the tables it does not keep, the
// classes, and the objects (layouts, dictionaries, extension records ...) in file order.
struct KeptContent {
    std::map<QString, std::vector<KeptRecord>> tableRecords; // by table: VPORT, VIEW, UCS, DIMSTYLE
    std::vector<KeptRecord> classes;
    std::vector<KeptRecord> objects;
    KeptGroups rootEntries; // the named-object dictionary's entries (3 and 350) for kept objects
    KeptGroups header;      // header variables the host does not own: their 9 groups and values, in file order
    quint64 top = 0;                                         // their highest handle
};

// The parts of the drawing's tables, system variables, block list and
// groups that a command touched, as they were at its first touch, for undo;
// a part absent is one the command left alone, and restoring leaves it as it
// is. Blocks and groups are named by their objects, which the drawing keeps
// after they go, so that undo brings back the very block its entities
// belong to. A group's members are kept only for the groups touched, so a
// drawing of 50,000 groups costs nothing per command that leaves them be.
struct TablesState {
    std::optional<std::vector<cad::Layer>> layers;
    std::optional<std::vector<cad::Linetype>> linetypes;
    std::optional<std::vector<cad::TextStyle>> styles;
    std::optional<std::vector<RegisteredApplication>> appids;
    std::optional<std::map<QString, QVariant>> vars;
    std::optional<std::vector<std::pair<Block*, Point>>> blocks; // in definition order, with their base points
    std::optional<std::vector<Group*>> groupList;                // in definition order
    struct GroupState {
        Group* group;
        QString description;
        std::vector<quint64> members;
    };
    std::vector<GroupState> groups;
    quint64 serial = 0; // tells a group whether it is kept here already
    bool empty() const
    {
        return !layers && !linetypes && !styles && !appids && !vars && !blocks && !groupList && groups.empty();
    }
};

// Format numbers of SaveAs.
enum class DrawingFormat { R2000 = 12, R14 = 8 };

// Why a name cannot name a layer, linetype, text style or block ("名称不能
// 含有“<”。", ...); "" when it can.
QString nameRefusal(const QString& name);

// One open drawing: its blocks, tables, system variables, selection sets,
// utility and command line. Commands fetch it (and its model space) from
// the application at every use.
class Document {
public:
    explicit Document(DocumentHost* host = nullptr);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    DocumentHost* host() const { return host_; }
    Block& ModelSpace() { return *model_; }
    Block& PaperSpace() { return *paper_; }
    // Blocks: Item by name fails NotFound; Add returns the existing block.
    Block& BlocksAdd(const Point& origin, const QString& name);
    Block& blockAsRead(const Point& origin, const QString& name); // a name a file holds, as Table::addAsRead
    Block* findBlock(const QString& name) const;
    Block& BlocksItem(const QString& name) const;
    std::vector<Block*> blocks() const; // named blocks, in definition order

    Table<cad::Layer>& Layers() { return layers_; }
    Table<cad::Linetype>& Linetypes() { return linetypes_; }
    Table<cad::TextStyle>& TextStyles() { return styles_; }
    Table<RegisteredApplication>& RegisteredApplications() { return appids_; }
    const Table<cad::Layer>& Layers() const { return layers_; }
    Group& GroupsAdd(const QString& name);
    Group& groupAsRead(const QString& name); // a name a file holds, as Table::addAsRead
    Group* findGroup(const QString& name);
    std::vector<Group*> groups() const;
    cad::SelectionSets& SelectionSets() { return sets_; }
    cad::Utility& Utility() { return *utility_; }

    QString ActiveLayer() const;
    void setActiveLayer(const QString& name); // fails when absent
    void deleteLayer(const QString& name);    // fails for "0", the current layer or a layer in use

    // System variables by name, any case ("userr1", "OSMODE", "CLAYER" ...);
    // unknown names fail. They are saved with the drawing.
    QVariant GetVariable(const QString& name) const;
    void SetVariable(const QString& name, const QVariant& value);
    const std::map<QString, QVariant>& variables() const { return vars_; }

    // Hands the text to the command line (journal and interpreter).
    void SendCommand(const QString& text);

    // Plotting: "Model" and the paper layouts; the active one ("Model"
    // until set); the plot object.
    cad::Layouts& Layouts();
    Layout& ActiveLayout();
    void setActiveLayout(Layout& layout);
    cad::Plot& Plot();
    void Regen(int which = 1);
    int regenCount() const { return regens_; }

    Entity* HandleToObject(const QString& handle) const; // fails NotFound
    Entity* findHandle(quint64 handle) const;

    // Files. Path(): folder without trailing separator; Name(): file name.
    QString Path() const;
    QString Name() const;
    QString FullName() const { return fullName_; }
    void setFullName(const QString& nativePath) { fullName_ = nativePath; }
    DrawingFormat format() const { return format_; }
    // Fails with ChangedOnDisk, writing nothing, when the file changed on
    // disk since it was read or last saved; SaveOverChanges saves over it
    // anyway, once the person said so.
    void Save();
    void SaveOverChanges();
    void SaveAs(const QString& path, DrawingFormat format = DrawingFormat::R2000);
    void setDiskStamp(const FileStamp& stamp) { diskStamp_ = stamp; }
    FileStamp diskStamp() const { return diskStamp_; }
    // Writes the selected entities (with the blocks they use) as a drawing.
    void Wblock(const QString& path, SelectionSet& set);
    void PurgeAll(); // unused layers, linetypes, styles and blocks
    // False once the drawing changed since it was opened, created or saved.
    bool Saved() const;
    void markSaved(); // the file and the drawing agree again
    void Close();
    bool isClosed() const { return closed_; }

    // Handles and bookkeeping for the model and the file formats.
    quint64 newHandle() { return handseed_++; }
    quint64 handseed() const { return handseed_; }
    void reserveHandle(quint64 h);
    // After reading a file: the seed just above every handle in use (or the file's own, when higher).
    void settleHandseed(quint64 fileSeed);
    void registerEntity(Entity* e);
    void reserveEntities(size_t count) { byHandle_.reserve(count); }
    void assignHandle(Entity* e, quint64 handle); // the file reader keeps the file's handles
    void forgetEntity(Entity* e);
    quint64 nextSequence() { return ++sequence_; }
    void entityChanged(Entity* e);
    // Changes whenever the content of a named block may have changed, so
    // that block extents and reference boxes are measured again.
    quint64 geometryStamp() const { return geometry_; }
    void blockContentChanged() { ++geometry_; }
    std::vector<Entity*> modelCandidates(const Box& area); // spatial index lookup
    // The box of model space's entities, equal to the union of their boxes,
    // kept up to date as entities change rather than measured at each call.
    Box modelExtents();
    // The same for model space's curves (lines, arcs, circles, polylines),
    // with how far a curve reaches past its entity's box (arcs are boxed by
    // their chords). The reach is measured when first asked for and then
    // only grows with changes until the extents are measured again in full:
    // it is never short of the true one.
    struct CurveExtents {
        Box box;
        double reach = 0;
    };
    CurveExtents curveExtents();
    int updates() const { return updates_; }
    void noteUpdate() { ++updates_; }
    std::map<QString, quint64>& structuralHandles() { return structural_; }
    KeptContent& kept() { return kept_; }
    // A handle of an entity that was deleted (a reactor or an owner that no longer exists).
    bool isGone(quint64 h) const;
    // The last object selection (on screen or by a command), for "Previous".
    // An entity lives as long as its drawing, erased or not: these stay valid.
    // Shared with the command that made it, which keeps it as it is.
    using SelectionList = std::shared_ptr<const std::vector<Entity*>>;
    const std::vector<Entity*>& previousSelection() const;
    void setPreviousSelection(SelectionList list) { previous_ = std::move(list); }
    void ensureStandardTables();

    // The drawing's undo history (see UndoHistory): kept across saves,
    // dropped when the drawing closes.
    UndoHistory& history() { return *history_; }
    // Before an entity's members change it (the history keeps its state).
    void entityChanging(Entity* e);

private:
    friend class Block;
    friend class Group;
    friend class UndoHistory;
    template <class T>
    friend class Table;
    // What the history needs of entities and tables: their state, put back
    // without being recorded again.
    EntityState stateOf(const Entity& e) const;
    void restoreState(Entity* e, const EntityState& s);
    // Whether e now differs from s in its coordinates alone (as many
    // vertices, other values), and trading its vertices for as many others.
    bool onlyCoordinatesDiffer(const Entity& e, const EntityState& s) const;
    void swapCoordinates(Entity* e, std::span<Vertex> v);
    void unerase(Entity* e);
    void eraseForUndo(Entity* e);
    // Before a part of the tables or a group changes (the history keeps it).
    void tableChanging(TablePart part);
    void groupChanging(Group* group);
    // Adds the part, or the group's members, as they are now to s, unless s holds it already.
    void keepPart(TablesState& s, TablePart part) const;
    void keepGroup(TablesState& s, Group* group, quint64 Group::*mark = &Group::keptIn_) const;
    // The parts and groups s holds, as they are now.
    TablesState likeNow(const TablesState& s) const;
    // Drops from s what is as s holds it.
    void dropUnchanged(TablesState& s) const;
    void restoreTables(const TablesState& s);
    DocumentHost* host_;
    std::unique_ptr<Block> model_, paper_;
    std::vector<std::unique_ptr<Block>> blocks_;
    QHash<QString, Block*> blocksByName_; // by case-folded name
    void indexBlocks();
    Table<cad::Layer> layers_{this, TablePart::Layers};
    Table<cad::Linetype> linetypes_{this, TablePart::Linetypes};
    Table<cad::TextStyle> styles_{this, TablePart::Styles};
    Table<RegisteredApplication> appids_{this, TablePart::Appids};
    std::vector<std::unique_ptr<Group>> groups_;
    // Groups by case-folded name: a command that makes one group per line
    // of a real sheet would otherwise test every name made before.
    QHash<QString, Group*> groupsByName_;
    cad::SelectionSets sets_;
    std::unique_ptr<cad::Utility> utility_;
    std::map<QString, QVariant> vars_;
    HandleMap byHandle_; // the entities of the drawing's blocks, deleted ones included: a deletion moves no entry
    std::unique_ptr<SpatialIndex> index_;
    // Model space's extents as last settled, and the entities added or
    // changed since (new boxes only widen them; an old box on their edge
    // may shrink them, and they are measured again).
    struct KeptExtents {
        Box box, curves;
        double reach = 0;
        bool reachKnown = false;
        quint64 stamp = 0; // geometryStamp() when settled: block references' boxes follow their blocks
        bool known = false;
        std::vector<Entity*> pending;
    } extents_;
    void keepExtents(Entity* e);
    void settleExtents();
    std::unique_ptr<cad::Layouts> layouts_;
    std::unique_ptr<cad::Plot> plot_;
    Layout* activeLayout_ = nullptr;
    std::map<QString, quint64> structural_;
    KeptContent kept_;
    HandleMap unlisted_; // entities of blocks taken out of the drawing (purged, or their adding undone)
    QString fullName_;
    FileStamp diskStamp_; // the file as read or last saved
    SelectionList previous_;
    DrawingFormat format_ = DrawingFormat::R2000;
    quint64 handseed_ = 0x30;
    quint64 geometry_ = 2; // 0 and 1 are the boxes' own stamps
    // What a new entity takes from the system variables, read again after any change of them.
    struct NewEntity {
        QString layer, linetype, style;
        int color = 256;
        bool known = false;
    };
    const NewEntity& newEntity();
    NewEntity newEntity_;
    quint64 sequence_ = 0;
    int regens_ = 0;
    int updates_ = 0;
    bool closed_ = false;
    mutable bool changed_ = false; // since the drawing was opened, created or saved
    // The parts of the tables touched since they were last found as saved,
    // as they were then: records are changed through references, without
    // notice, so Saved() compares what was touched, once, not the whole drawing.
    mutable std::unique_ptr<TablesState> sinceSave_;
    quint64 sinceSaveSerial_ = 0;
    TablesState* keptSinceSave(); // none once the drawing changed
    std::vector<std::unique_ptr<Block>> purged_; // their entities may be named by the history
    std::vector<std::unique_ptr<Group>> droppedGroups_; // made by a command taken back: a redo brings them
    void listBlockEntities(Block& b, bool listed);
    void restoreBlocks(const std::vector<std::pair<Block*, Point>>& blocks);
    void restoreGroups(const std::vector<Group*>& groups);
    std::unique_ptr<UndoHistory> history_;        // gone first: it names entities of the blocks
};

// The drawing's scale factor k = userr1 / 500 (0 read as 500 unless
// zeroAs500 is false).
double DrawingScaleFactor(Document& doc, bool zeroAs500 = true);

} // namespace kelvor::cad
