#pragma once
// The DXF writer: over the tag writer (dxf_tag_writer.h), the handles, the
// header and classes and the whole run in dxf_writer.cpp; the tables,
// blocks and entities, and objects each in their own file
// (dxf_writer_tables.cpp, dxf_writer_entities.cpp, dxf_writer_objects.cpp);
// what one modelled kind has of its own in its family's kind_*.cpp.
#include "cad/dxf/dxf.h"

#include "cad/dxf/acis_text.h"
#include "cad/dxf/dxf_tag_writer.h"
#include "cad/model/entity_access.h"
#include "cad/dxf/entity_groups.h"
#include "cad/dxf/held_handles.h"
#include "cad/dxf/region_body.h"
#include "cad/dxf/subclass_forms.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>

namespace kelvor::cad::writing {

// The linetype ByBlock or ByLayer as the file gave it, else as the host
// makes it.
Linetype ownLinetype(const Document& doc, const QString& name);
// A linetype's name as the file spelled it: ByBlock and ByLayer as their
// records were read (R14 writes BYLAYER), another as the drawing holds it.
QString spelledLinetype(const Document& doc, const QString& name);
// An entity's linetype as a save gives it when the file's own spelling is
// not kept: ByLayer left out (""), another spelled as above.
QString writtenLinetype(const Document& doc, const QString& name);

// Writes the drawing in file order, passing the bytes on to `out` in pieces
// of about a megabyte.
class Writer {
public:
    using Sink = TagWriter::Sink;
    Writer(Document& doc, DrawingFormat format, Sink out)
        : doc_(doc)
        , r2000_(format == DrawingFormat::R2000)
        , out_(std::move(out))
    {
    }

    void run();

private:
    friend class EntityWriting;
    void str(int c, const QString& s, bool bareCarets = false) { out_.str(c, s, bareCarets); }
    void lit(int c, const char* s) { out_.lit(c, s); }
    void num(int c, double v) { out_.num(c, v); }
    void integer(int c, long long v) { out_.integer(c, v); }
    void hex(int c, quint64 h) { out_.hex(c, h); }
    void point(int c, double x, double y, double z) { out_.point(c, x, y, z); }
    void raw(const RawGroups& g) { out_.raw(g); }
    void bytes(int c, QByteArrayView value) { out_.bytes(c, value); }
    void kept(const KeptGroups& g) { out_.kept(g); }
    // Groups R14 does not know (plotting, lineweights, plot styles, colours
    // by value, transparency) go only into an R2000 file.
    bool known(int code) const
    {
        return r2000_ || !((code >= 290 && code <= 299) || (code >= 370 && code <= 399) || (code >= 420 && code <= 459));
    }
    // A record's groups kept as read, less what this file cannot hold.
    void keptOfRecord(const KeptGroups& g)
    {
        for (const KeptGroup& k : held_.heldOnly(g))
            if (known(k.code))
                bytes(k.code, k.value);
    }
    void record(const KeptRecord& r)
    {
        bytes(0, r.type);
        kept(r.groups);
    }
    static quint64 handleIn(const QByteArray& value)
    {
        return value.trimmed().toULongLong(nullptr, 16);
    }
    // Reactors and extension dictionary, less what the file does not hold
    // (a deleted entity, an object left out).
    void appGroups(const KeptGroups& g) { kept(held_.heldOnly(g)); }
    void keptTable(const char* name, quint64 table)
    {
        auto it = doc_.kept().tableRecords.find(QLatin1String(name));
        if (it != doc_.kept().tableRecords.end())
            for (const KeptRecord& r : it->second) {
                if (marked(r.groups))
                    record({r.type, withOwnMarker(name, held_.heldOnly(r.groups))});
                else
                    r12Record(name, r, table);
            }
    }
    static KeptGroups withOwnMarker(const char* table, KeptGroups g);
    void r12Record(const char* table, const KeptRecord& r, quint64 tableHandle);
    const Block* arrowBlock(const QByteArray& name);
    template <class G>
    static bool marked(const std::vector<G>& g)
    {
        return std::any_of(g.begin(), g.end(), [](const G& k) { return k.code == 100; });
    }
    // The later form of a record of `type` read from R12 with groups `g`;
    // empty when it has its markers or its form is not known.
    template <class G>
    static std::vector<dxf::FormStep> laterForm(QByteArrayView type, const std::vector<G>& g)
    {
        if (marked(g))
            return {};
        std::vector<int> codes;
        int flags = 0;
        bool flagsSeen = false;
        for (const G& k : g) {
            codes.push_back(k.code);
            if (k.code == 70 && !flagsSeen) {
                flags = k.value.trimmed().toInt();
                flagsSeen = true;
            }
        }
        return dxf::entityForm(type, codes, flags);
    }
    // Writes groups g by the steps from `from` on, each group through `put`.
    template <class G, class Put>
    void inForm(const std::vector<dxf::FormStep>& steps, size_t from, const std::vector<G>& g, Put put)
    {
        for (size_t i = from; i < steps.size(); ++i) {
            if (steps[i].marker)
                lit(100, steps[i].marker);
            else
                put(g[size_t(steps[i].index)]);
        }
    }
    int keptCount(const char* name)
    {
        auto it = doc_.kept().tableRecords.find(QLatin1String(name));
        return it == doc_.kept().tableRecords.end() ? 0 : int(it->second.size());
    }

    quint64 structural(const char* key) { return structural(QLatin1String(key)); }
    quint64 structural(const QString& key)
    {
        auto& m = doc_.structuralHandles();
        auto it = m.find(key);
        if (it != m.end())
            return it->second;
        const quint64 h = doc_.newHandle();
        m[key] = h;
        return h;
    }
    template <class T>
    quint64 handleOf(T& rec)
    {
        if (!rec.handle)
            rec.handle = doc_.newHandle();
        return rec.handle;
    }

    void allocate();
    void hold();
    void settleKeptObjects();
    void tables();
    void vportTable();
    void linetypeTable();
    void linetypeRecord(quint64 table, quint64 h, const Linetype& l);
    // The name of a block, the two spaces' as the file spelled them.
    QString blockName(const Block& b) const
    {
        if (!b.isModelSpace() && &b != &doc_.PaperSpace())
            return b.Name();
        const auto& spelled = doc_.kept().spaceNames;
        const auto it = spelled.find(b.Name().toUpper());
        return it == spelled.end() ? b.Name() : it->second;
    }
    void activeViewport(quint64 table);
    bool keptNamed(const char* table, const char* name) const;
    void layerTable();
    void styleTable();
    void viewAndUcsTables();
    void appidTable();
    void dimstyleTable();
    void blockRecordTable();
    void tableHead(const char* name, quint64 h, int count);
    // The opening groups of a table record: type, handle, owning table and
    // subclass markers.
    void recordHead(const char* type, quint64 h, quint64 table, const char* subclass, int handleCode = 5,
                    const KeptGroups& app = {})
    {
        lit(0, type);
        hex(handleCode, h);
        appGroups(app);
        hex(330, table);
        lit(100, "AcDbSymbolTableRecord");
        lit(100, subclass);
    }
    void blocks();
    void block(Block& b, bool paper);
    void entity(Entity& e, quint64 owner, bool paper);
    void commonGroups(Entity& e, quint64 owner, bool paper, bool marked);
    bool writeGroup(const dxf::Group& g, Entity& e, bool paper);
    // A number (in the file's unit: `factor` times the field), left out
    // while the row says so.
    void realGroup(const dxf::Group& g, double v, bool angle)
    {
        if (g.omitDefault && v == g.fallback)
            return;
        if (angle)
            out_.degrees(g.code, v);
        else
            num(g.code, v);
    }
    void partHead(const char* type, quint64 handle, quint64 owner, bool paper, const QString& layer);
    bool givenBody(const Entity& e);
    void keptEntity(Entity& e, quint64 owner, bool paper);
    void foreignBody(const Entity& e);
    void foreign(Entity& e, const std::vector<dxf::FormStep>& form);
    void foreignPart(Entity& e, const KeptRecord& part, quint64 handle);
    void xdata(const Entity& e);
    void xdataItem(int code, const QVariant& value);
    void objects();
    void acdsData();
    void groupObjects(quint64 groupDict, quint64 root);
    void imageObjects(quint64 imageDict, quint64 root);
    void keptImageDef(const KeptRecord& read, const Entity& first, quint64 imageDict);
    void keptObjects();
    void dictionaryFlags(const std::optional<KeptGroups>& read);

    Document& doc_;
    bool r2000_;
    TagWriter out_;
    std::vector<Entity*> images_;
    Box ext_; // of model space
    HeldHandles held_{doc_};
    std::vector<KeptRecord> keptObjects_; // the kept objects as this save writes them
    // The bodies the file gave in binary that go back as text, by handle,
    // and those written so: their records leave the ACDSDATA section.
    std::map<quint64, QStringList> satBodies_;
    std::set<quint64> givenBodies_;
    QString byBlock_ = spelledLinetype(doc_, QStringLiteral("ByBlock")); // an entity's linetype ByBlock as the file spelled it
};

// What the functions of a kind's own groups (dxf::OwnGroups, in its
// kind_*.cpp) write through: the entity, whether it goes to paper space, and the writer's groups.
class EntityWriting {
public:
    EntityWriting(Writer& writer, Entity& e, bool paper)
        : entity(e)
        , data(e.data())
        , paper(paper)
        , w_(writer)
    {
    }
    Entity& entity;
    const Entity::Data& data;
    const bool paper;

    void str(int c, const QString& s, bool bareCarets = false) { w_.str(c, s, bareCarets); }
    void lit(int c, const char* s) { w_.lit(c, s); }
    void num(int c, double v) { w_.num(c, v); }
    void integer(int c, long long v) { w_.integer(c, v); }
    void hex(int c, quint64 h) { w_.hex(c, h); }
    void point(int c, double x, double y, double z) { w_.point(c, x, y, z); }
    void raw(const RawGroups& g) { w_.raw(g); }
    void bytes(int c, const QByteArray& value) { w_.bytes(c, value); }
    void keptOfRecord(const KeptGroups& g) { w_.keptOfRecord(g); }
    void appGroups(const KeptGroups& g) { w_.appGroups(g); }
    void partHead(const char* type, quint64 handle) { w_.partHead(type, handle, entity.handleValue(), paper, entity.Layer()); }
    // The entity's extended data.
    void xdata() { w_.xdata(entity); }
    template <class G>
    static std::vector<dxf::FormStep> laterForm(QByteArrayView type, const std::vector<G>& g)
    {
        return Writer::laterForm(type, g);
    }
    template <class G, class Put>
    void inForm(const std::vector<dxf::FormStep>& steps, size_t from, const std::vector<G>& g, Put put)
    {
        w_.inForm(steps, from, g, put);
    }
    // The entity's body the file gave in binary, as text; false when it has
    // none to give.
    bool givenBody() { return w_.givenBody(entity); }

private:
    Writer& w_;
};

} // namespace kelvor::cad::writing
