#pragma once
#include "cad/model/block.h"
#include "cad/model/document_host.h"
#include "cad/model/entity.h"
#include "cad/model/group.h"
#include "cad/model/kept_content.h"
#include "cad/model/selection_sets.h"
#include "cad/model/table.h"
#include "cad/model/table_records.h"
#include "cad/model/tables_state.h"
#include "cad/model/handle_map.h"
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

// Format numbers of SaveAs.
enum class DrawingFormat { R2000 = 12, R14 = 8 };

// Why a name cannot name a layer, linetype, text style or block ("名称不能
// 含有“<”。", ...); "" when it can.
QString nameRefusal(const QString& name);

// One open drawing: its blocks, tables, system variables and selection
// sets. Commands fetch it (and its model space) from
// the application at every use.
class Document {
public:
    explicit Document(DocumentHost* host = nullptr);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    DocumentHost* host() const { return host_; }
    // What the command line keeps for this drawing (its utility), made
    // there when first asked for; it goes with the drawing.
    class Attachment {
    public:
        virtual ~Attachment() = default;
    };
    std::unique_ptr<Attachment>& commandLine() { return commandLine_; }
    // CIRCLE's last radius and its text as the person gave it, the default
    // of its next radius question: each drawing keeps its own, as the CAD
    // program keeps CIRCLERAD, and no file keeps it.
    struct CircleRadius {
        double radius = 1;
        QString shown = QStringLiteral("1");
    };
    CircleRadius& circleRadius() { return circleRadius_; }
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
    // What a window draws each layer with, taken again from the records
    // only when one was handed out to be changed since, or may still be
    // changed where it is held.
    const LayerLooks& layerLooks() const;
    Group& GroupsAdd(const QString& name);
    Group& groupAsRead(const QString& name); // a name a file holds, as Table::addAsRead
    Group* findGroup(const QString& name);
    std::vector<Group*> groups() const;
    cad::SelectionSets& SelectionSets() { return sets_; }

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

    // Handles and bookkeeping for the model and the file formats. A file
    // holds a handle in 64 bits: the seed never wraps, and a handle past
    // the last fails with a DrawingLimit, the drawing unchanged.
    static constexpr quint64 LastHandle = ~quint64(0);
    quint64 newHandle()
    {
        if (handseed_ >= LastHandle) [[unlikely]]
            noHandleLeft();
        return handseed_++;
    }
    quint64 handseed() const { return handseed_; }
    void reserveHandle(quint64 h);
    // After reading a file: the seed just above every handle in use, or the
    // file's own when higher. A drawing keeps room for more new handles
    // than any drawing makes (HandleRoom): a file's seed that leaves less
    // is Lowered to just above the handles in use; handles in use that
    // leave less are NoRoom (the drawing cannot take a new object).
    static constexpr quint64 HandleRoom = quint64(1) << 32;
    enum class Handseed { AsRead, Lowered, NoRoom };
    Handseed settleHandseed(quint64 fileSeed);
    void registerEntity(Entity* e);
    // Room for as many entities as a file is about to bring, made at once.
    void reserveEntities(size_t count)
    {
        byHandle_.reserve(count);
        model_->reserve(count);
    }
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
    const KeptContent& kept() const { return kept_; }
    // A handle of an entity that was deleted (a reactor or an owner that no longer exists).
    bool isGone(quint64 h) const;
    // The last object selection (on screen or by a command), for "Previous".
    // An entity lives as long as its drawing, erased or not: these stay valid.
    // Shared with the command that made it, which keeps it as it is.
    using SelectionList = std::shared_ptr<const std::vector<Entity*>>;
    const std::vector<Entity*>& previousSelection() const;
    void setPreviousSelection(SelectionList list) { previous_ = std::move(list); }
    void ensureStandardTables();
    // The drawing was read: its reader holds none of the table records it
    // filled. What the window draws each layer with is taken now, while the
    // first paint is still to come.
    void tablesRead();

    // The drawing's undo history (see UndoHistory): kept across saves,
    // dropped when the drawing closes.
    UndoHistory& history() { return *history_; }
    // Before an entity's members change it (the history keeps its state).
    void entityChanging(Entity* e);

    // A set carried by one turn and shift of the plane, entity by entity:
    // what carry() changes of its entity is told the host once for the whole
    // set when the motion ends (DocumentHost::movedRigidly), and U and REDO
    // tell it the same way. Any other change meanwhile is told as usual.
    class RigidMotion {
    public:
        RigidMotion(Document& doc, const Affine& motion);
        ~RigidMotion();
        RigidMotion(const RigidMotion&) = delete;
        RigidMotion& operator=(const RigidMotion&) = delete;
        template <class F>
        void carry(Entity* e, F&& change)
        {
            doc_.moving_ = e;
            change();
            doc_.moving_ = nullptr;
        }

    private:
        Document& doc_;
    };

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
    bool inCommand() const;
    // The records handed out by a command that ended (or, not byCommand,
    // by the code that read or made the drawing) are held no longer.
    void letGo(bool byCommand);
    // The changes of moving_ gathered, told the host as one motion at the close.
    void openMotion(const Affine& motion);
    void closeMotion();
    DocumentHost* host_;
    std::optional<Affine> motion_;
    Entity* moving_ = nullptr;
    std::vector<Entity*> moved_;
    std::unique_ptr<Block> model_, paper_;
    std::vector<std::unique_ptr<Block>> blocks_;
    QHash<QString, Block*> blocksByName_; // by case-folded name
    void indexBlocks();
    Table<cad::Layer> layers_{this, TablePart::Layers};
    Table<cad::Linetype> linetypes_{this, TablePart::Linetypes};
    Table<cad::TextStyle> styles_{this, TablePart::Styles};
    Table<RegisteredApplication> appids_{this, TablePart::Appids};
    mutable LayerLooks looks_;
    mutable quint64 looksAt_ = ~quint64(0); // the layer table's changes when looks_ was taken
    std::vector<std::unique_ptr<Group>> groups_;
    // Groups by case-folded name: a command that makes one group per line
    // of a real sheet would otherwise test every name made before.
    QHash<QString, Group*> groupsByName_;
    cad::SelectionSets sets_;
    std::unique_ptr<Attachment> commandLine_;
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
    CircleRadius circleRadius_;
    FileStamp diskStamp_; // the file as read or last saved
    SelectionList previous_;
    DrawingFormat format_ = DrawingFormat::R2000;
    quint64 handseed_ = 0x30;
    quint64 geometry_ = 2; // 0 and 1 are the boxes' own stamps
    // What a new entity takes from the system variables, read again after any change of them.
    struct NewEntity {
        QString layer, linetype, style;
        int color = 256;
        double ltscale = 1;
        bool known = false;
    };
    const NewEntity& newEntity();
    NewEntity newEntity_;
    [[noreturn]] static void noHandleLeft();
    // The names no open drawing holds given back, when enough came.
    static void giveBackNames();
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
