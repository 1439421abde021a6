#pragma once
// The DXF reader: over the tagger's pairs (dxf_tagger.h), the header,
// classes and the whole run in dxf_reader.cpp; the tables, blocks and
// entities, and objects each in their own file (dxf_reader_tables.cpp,
// dxf_reader_entities.cpp, dxf_reader_objects.cpp); what one modelled kind
// has of its own in its family's kind_*.cpp.
#include "cad/dxf/dxf_tagger.h"
#include "cad/dxf/entity_groups.h"
#include "cad/dxf/region_body.h"
#include "cad/model/entity_access.h"
#include "cad/model/entity_kinds.h"
#include "platform/heap.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kelvor::cad::reading {

constexpr double kDeg = M_PI / 180.0;

// Fills the field of a group of kind V.
template <dxf::Value V>
void put(const dxf::Group& g, Entity::Data& d, dxf::FieldType<V> value)
{
    *g.field<V>().fill(d) = std::move(value);
}

template <class P>
double& component(P& p, int c)
{
    return c == 0 ? p.x : c == 1 ? p.y : p.z;
}

// The name of a linetype no group gives.
inline EntityName unnamed()
{
    static const EntityName none = EntityName::of(QString());
    return none;
}

// What the header says that reading the rest needs.
struct HeaderFacts {
    quint64 seed = 0;    // $HANDSEED
    bool preR13 = false; // an R12 drawing or older: no subclass markers, no block records
    std::vector<std::pair<QString, QString>> pendingVars; // set once the tables are read
};

class EntityReading;

// Reads a drawing from the tagger's pairs: each section, the records of
// its tables, its blocks, entities and objects.
class Reader {
public:
    // encodingNoteTo: whose command line hears how the texts were read
    Reader(const QByteArray& bytes, const QString& name, DocumentHost* encodingNoteTo)
        : tags_(bytes)
        , texts_(tags_)
        , name_(name)
        , encodingNoteTo_(encodingNoteTo)
    {
    }
    // The first `size` bytes of the open file `fd`, read a chunk at a time
    // (Tagger's `chunk`).
    Reader(int fd, qint64 size, const QString& name, DocumentHost* encodingNoteTo, qsizetype chunk = kDigestChunk)
        : tags_(fd, size, chunk)
        , texts_(tags_)
        , name_(name)
        , encodingNoteTo_(encodingNoteTo)
    {
    }
    std::unique_ptr<Document> run(DocumentHost* app);
    // Of the bytes read (digestOf).
    quint64 digest() { return tags_.digest(); }
    // The file ended before its size (Tagger::cut).
    bool cut() const { return tags_.cut(); }

private:
    friend class EntityReading;
    Pair must() { return tags_.must(); }
    void collect(std::vector<Pair>& out) { tags_.collect(out); }
    // The next record with its groups in g_.
    bool nextRecord(Pair& p, const char* type = nullptr) { return tags_.nextRecord(p, g_, type); }
    QString text(const Pair& p) const { return texts_.text(p); }
    QString name(const Pair& p) { return texts_.name(p); }
    QByteArray keep(const Pair& p, bool trimmed = false) const { return texts_.keep(p, trimmed); }
    KeptGroups keptOf(const std::vector<Pair>& g) const { return texts_.keptOf(g); }

    KeptGroups takeAppGroups(std::vector<Pair>& g);
    // The groups of a SEQEND record; its handle (the last one given), 0 for
    // none.
    quint64 seqendHandle()
    {
        collect(sub_);
        quint64 h = 0;
        for (const Pair& q : sub_)
            if (q.code == 5)
                h = handle(q);
        return h;
    }
    // The parts' handles are reserved; the entity keeps them only when every
    // part had one.
    void keepSubHandles(Entity::Data& d, const std::vector<quint64>& subs)
    {
        bool allKnown = true;
        for (quint64 s : subs) {
            if (!s)
                allKnown = false;
            else
                doc_->reserveHandle(s);
        }
        if (allKnown && !subs.empty())
            d.rareMut().partsMut().subHandles = subs;
    }
    void keepTop(quint64 h)
    {
        doc_->kept().top = std::max(doc_->kept().top, h);
    }

    void tables();
    void tableRecord(const Pair& r);
    void layerRecord(const QString& name, quint64 h);
    void linetypeRecord(const QString& name, quint64 h);
    void styleRecord(const QString& name, quint64 h);
    void appidRecord(const QString& name, quint64 h);
    void blockRecord(const QString& name, quint64 h);
    void spaceName(const QString& name);
    int recordFlags() const;
    void linetypeStyles();
    void blocks();
    void entities(Block& target, const char* endMarker);
    // The entities are laid out in the heap as the file is read: each
    // megabyte of it, as much heap as the one before took is faulted in
    // ahead, in one call, rather than a page at a time as first touched.
    void heapAhead()
    {
        if (tags_.left() > heapStepAt_)
            return;
        const qint64 inUse = heapInUse();
        faultInHeap(qsizetype(std::clamp<qint64>(inUse - heapInUse_, 0, 16 << 20)));
        heapInUse_ = inUse;
        heapStepAt_ = tags_.left() - (1 << 20);
    }
    void objects();
    void keepUnheldPointers();
    bool heldAsRead(quint64 h) const;
    bool entity(const Pair& start, Block& target);

    // The common groups of an entity as read.
    struct CommonValues {
        quint64 handle = 0;
        bool handleEmpty = false;
        bool paper = false;
        EntityName layer, linetype = unnamed(); // none given: ByLayer
        int color = ColorByLayer;
        bool visible = true;
        double ltscale = 1;
        int lineweight = -1;
    };
    size_t commonGroups(CommonValues& c);
    Entity* place(Block& target, EntityKind kind, const CommonValues& c, KeptGroups app);
    void readGroup(const dxf::Group& g, const Pair& q, Entity::Data& d, EntityReading& own);
    void regionsFromBinary(); // in kind_regions.cpp
    struct KeptCommon {
        quint64 handle = 0;
        bool handleEmpty = false, paper = false, visible = true, follows = false;
        bool marked = false; // given its subclass markers
        QString layer = QStringLiteral("0"), linetype; // none given: ByLayer
        int color = ColorByLayer;
        size_t xstart = 0; // where its extended data starts
    };
    KeptCommon keptCommon();
    bool foreign(const Pair& start, Block& target, KeptGroups app);
    void foreignParts(Entity::Data& d, const QByteArray& type);
    // The extended data from `from` on, its applications noted for the
    // table of registered applications.
    PackedXData xdataFrom(const std::vector<Pair>& g, size_t from);
    void keepHandle(Entity* e, quint64 h, bool empty);
    // The file's handle h when no entity holds it: the entity is made
    // under it. 0 for a fresh one.
    quint64 freeHandle(quint64 h) const { return h && !doc_->findHandle(h) ? h : 0; }
    void elevate(Entity::Data& d, double elevation);

    Tagger tags_;
    TagTexts texts_;
    QString name_;
    DocumentHost* encodingNoteTo_ = nullptr;
    qint64 heapInUse_ = heapInUse(), heapStepAt_ = tags_.left() - (1 << 20); // at the last megabyte's step
    std::unique_ptr<Document> doc_;
    std::vector<Pair> g_, sub_;
    std::unordered_map<quint64, std::vector<Entity*>> images_; // imagedef handle -> its images
    std::unordered_set<quint64> provisional_;     // handles entities hold until the file gives them
    std::vector<Entity*> mended_;                 // entities whose handle was used before or empty
    std::map<QString, int> nameless_;             // table entries left out for want of a name, by table
    std::vector<Entity*> bodilessRegions_;        // their bodies may come in binary (ACDSDATA)
    HeaderFacts header_;
    // the entities hold their names as read until the tables are complete
    std::vector<Entity*> pendingNames_;
    std::vector<QString> xdataApps_; // in the order read, each once in a row
    PackedXData::Packer xdata_;
    // A kept entity's groups on their way to being packed: one list for all,
    // as a spline's list of a thousand points given back and taken again
    // for each would have the heap shrink and grow with every one. They are
    // seen in the file's bytes, or in keptText_ when the save writes other
    // bytes than the file's: no string is made for each on the way.
    std::vector<KeptView> keptBody_;
    std::vector<QByteArray> keptText_;
    std::map<QString, quint64> recordHandles_;
    std::map<QString, KeptGroups> recordGroups_; // block record groups after the name
    std::vector<std::pair<QString, quint64>> styleRefs_; // linetype, text style handle of its elements
    std::vector<quint64> appPointers_; // of the reactors and extension dictionaries read
    EntityAccess raw_;
};

// What the functions of a kind's own groups (dxf::OwnGroups, in its
// kind_*.cpp) read through: the entity being read, its groups as the file gave them and the reader's.
class EntityReading {
public:
    EntityReading(Reader& reader, Entity& e, const dxf::KindGroups& kind, const Pair& start, size_t xstart)
        : entity(e)
        , data(e.data())
        , kind(kind)
        , start(start)
        , xstart(xstart)
        , r_(reader)
    {
    }
    Entity& entity;
    Entity::Data& data;
    const dxf::KindGroups& kind;
    const Pair& start; // the record's type: an error names its line
    const size_t xstart; // where its extended data starts among its groups
    // What the parts of a kind note while its groups are read, for once
    // they are read; each kind names its own.
    bool noted = false;
    std::optional<double> numbers[2];

    QString text(const Pair& p) const { return r_.text(p); }
    QString name(const Pair& p) { return r_.name(p); }
    QByteArray keep(const Pair& p, bool trimmed = false) const { return r_.keep(p, trimmed); }
    // The entity's groups as read, its extended data last.
    const std::vector<Pair>& groups() const { return r_.g_; }
    bool preR13() const { return r_.header_.preR13; }
    Document& doc() { return *r_.doc_; }
    // The records that follow the entity (vertices, attributes): the next
    // pair, and the groups of the record it starts.
    Pair must() { return r_.must(); }
    const std::vector<Pair>& recordGroups()
    {
        r_.collect(r_.sub_);
        return r_.sub_;
    }
    quint64 seqendHandle() { return r_.seqendHandle(); }
    void keepSubHandles(const std::vector<quint64>& subs) { r_.keepSubHandles(data, subs); }
    // Its image definition, read later among the objects.
    void awaitImageDefinition(quint64 h) { r_.images_[h].push_back(&entity); }
    // Its body, which may come in binary (ACDSDATA) after the entities.
    void awaitBinaryBody() { r_.bodilessRegions_.push_back(&entity); }

private:
    Reader& r_;
};

// A text's or an mtext's literal carets go back in the form its file wrote
// them: bare where no escape is read ("\S1^2;"), else as "^ ".
void noteCarets(QByteArrayView v, Entity::Data& d);

} // namespace kelvor::cad::reading
