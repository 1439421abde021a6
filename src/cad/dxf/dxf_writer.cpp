#include "cad/dxf/dxf_writer.h"

#include "platform/atomic_file.h"
#include "platform/commit_witness.h"
#include "platform/paths.h"

namespace kelvor::cad {

namespace {
FileProgress& progressHook()
{
    static FileProgress hook;
    return hook;
}
} // namespace

void setFileProgress(FileProgress progress)
{
    progressHook() = std::move(progress);
}

const FileProgress& fileProgress()
{
    return progressHook();
}

namespace writing {

namespace {

// The current layer or text style named as the header spelled it, while it
// is that one (the table may spell it otherwise).
QString spelledAsRead(const Document& doc, const QString& variable, const QString& name)
{
    const auto& read = doc.kept().headerNames;
    const auto it = read.find(variable);
    return it != read.end() && it->second.compare(name, Qt::CaseInsensitive) == 0 ? it->second : name;
}

// The header: what the file is, its extents and handle seed, the drawing's
// variables and those kept as read.
void writeHeader(TagWriter& out, Document& doc, const Box& extents, bool r2000)
{
    out.lit(0, "SECTION");
    out.lit(2, "HEADER");
    out.lit(9, "$ACADVER");
    out.lit(1, r2000 ? "AC1015" : "AC1014");
    if (r2000) {
        out.lit(9, "$ACADMAINTVER");
        out.integer(70, 6);
    }
    out.lit(9, "$DWGCODEPAGE");
    out.lit(3, "ANSI_936");
    const Box ext = extents.valid() ? extents : Box{0, 0, 0, 0};
    out.lit(9, "$EXTMIN");
    out.point(10, ext.minX, ext.minY, 0);
    out.lit(9, "$EXTMAX");
    out.point(10, ext.maxX, ext.maxY, 0);
    // settings the host added later go out only when they differ from their
    // defaults, so that a drawing saved before stays the same file; the pick
    // aperture belongs to the window, not to the file
    const std::map<QString, QVariant> later{
        {QStringLiteral("SPLINETYPE"), 6}, {QStringLiteral("SPLINESEGS"), 8}, {QStringLiteral("SPLFRAME"), 0},
        {QStringLiteral("IMAGEFRAME"), 1}, {QStringLiteral("CELTSCALE"), 1.0}};
    for (const auto& [name, value] : doc.variables()) {
        if (name == QLatin1String("APERTURE"))
            continue;
        if (const auto it = later.find(name); it != later.end() && it->second == value)
            continue;
        out.str(9, QLatin1Char('$') + name);
        if (name == QLatin1String("CLAYER"))
            out.str(8, spelledAsRead(doc, name, value.toString()));
        else if (name == QLatin1String("CELTYPE"))
            out.str(6, spelledLinetype(doc, value.toString()));
        else if (name == QLatin1String("TEXTSTYLE"))
            out.str(7, spelledAsRead(doc, name, value.toString()));
        else if (name == QLatin1String("CECOLOR")) {
            const QString c = value.toString().toUpper();
            out.integer(62, c == QLatin1String("BYLAYER") ? 256 : (c == QLatin1String("BYBLOCK") ? 0 : c.toInt()));
        } else if (value.typeId() == QMetaType::Int)
            out.integer(70, value.toInt());
        else if (value.typeId() == QMetaType::Double)
            out.num(name == QLatin1String("ANGBASE") ? 50 : 40, value.toDouble()); // an angle's group
        else if (value.typeId() == QMetaType::QVariantList) {
            const QVariantList l = value.toList();
            out.point(10, l.value(0).toDouble(), l.value(1).toDouble(), l.value(2).toDouble());
        } else
            out.str(1, value.toString());
    }
    out.kept(doc.kept().header);
    out.lit(9, "$HANDSEED");
    out.hex(5, doc.handseed());
    out.lit(0, "ENDSEC");
}

// The classes kept as read, and those of the raster images when the
// drawing has any and the kept ones lack them.
void writeClasses(TagWriter& out, const std::vector<KeptRecord>& classes, bool images)
{
    out.lit(0, "SECTION");
    out.lit(2, "CLASSES");
    std::vector<QByteArray> have;
    for (const KeptRecord& r : classes) {
        out.bytes(0, r.type);
        out.kept(r.groups);
        for (const KeptGroup& k : r.groups)
            if (k.code == 1)
                have.push_back(k.value.trimmed());
    }
    if (images) {
        struct C {
            const char *dxf, *cpp;
            int flags;
            bool entity;
        };
        for (const C& c : {C{"IMAGE", "AcDbRasterImage", 127, true}, C{"IMAGEDEF", "AcDbRasterImageDef", 0, false},
                           C{"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", 1, false}}) {
            if (std::find(have.begin(), have.end(), QByteArray(c.dxf)) != have.end())
                continue;
            out.lit(0, "CLASS");
            out.lit(1, c.dxf);
            out.lit(2, c.cpp);
            out.lit(3, "ISM");
            out.integer(90, c.flags);
            out.integer(280, 0);
            out.integer(281, c.entity ? 1 : 0);
        }
    }
    out.lit(0, "ENDSEC");
}

} // namespace

void Writer::allocate()
{
    // Handles first, so that $HANDSEED in the header is above all of them.
    for (Layer& l : doc_.Layers().items())
        handleOf(l);
    for (Linetype& l : doc_.Linetypes().items())
        handleOf(l);
    for (TextStyle& s : doc_.TextStyles().items())
        handleOf(s);
    for (RegisteredApplication& a : doc_.RegisteredApplications().items())
        handleOf(a);
    // records read from R12 without handles get theirs now, as layers do
    for (auto& [table, records] : doc_.kept().tableRecords) {
        const int code = table == QLatin1String("DIMSTYLE") ? 105 : 5;
        for (KeptRecord& r : records)
            if (std::none_of(r.groups.begin(), r.groups.end(), [code](const KeptGroup& k) { return k.code == code || k.code == 100; }))
                r.groups.insert(r.groups.begin(), {code, QByteArray::number(doc_.newHandle(), 16).toUpper()});
    }
    for (const char* k : {"TABLE:VPORT", "TABLE:LTYPE", "TABLE:LAYER", "TABLE:STYLE", "TABLE:VIEW", "TABLE:UCS",
                          "TABLE:APPID", "TABLE:DIMSTYLE", "TABLE:BLOCK_RECORD", "VPORT:*ACTIVE", "LTYPE:BYBLOCK",
                          "LTYPE:BYLAYER", "DIMSTYLE:STANDARD", "DICT:ROOT", "DICT:ACAD_GROUP"})
        structural(QLatin1String(k));
    // objects read without a handle, an owner or subclass markers (as from an
    // R12 file) get a handle, the named-object dictionary as owner and their
    // kind's marker: strict readers refuse an object missing any of them
    const quint64 root = structural(QStringLiteral("DICT:ROOT"));
    for (KeptRecord& r : doc_.kept().objects) {
        KeptGroups& g = r.groups;
        auto has = [&g](int code) {
            return std::any_of(g.begin(), g.end(), [code](const KeptGroup& k) { return k.code == code; });
        };
        if (!has(5))
            g.insert(g.begin(), {5, QByteArray::number(doc_.newHandle(), 16).toUpper()});
        if (!has(330))
            g.insert(std::find_if(g.begin(), g.end(), [](const KeptGroup& k) { return k.code == 5; }) + 1,
                     {330, QByteArray::number(root, 16).toUpper()});
        const char* marker = !has(100) ? dxf::objectSubclass(r.type.trimmed()) : nullptr;
        if (marker) { // after the handle, reactors and owner
            auto at = g.begin();
            for (bool inside = false; at != g.end() && (inside || at->code == 5 || at->code == 102 || at->code == 330); ++at)
                if (at->code == 102)
                    inside = at->value.trimmed().startsWith('{');
            g.insert(at, {100, marker});
        }
    }
    auto blockHandles = [&](Block& b) {
        if (!b.recordHandle)
            b.recordHandle = doc_.newHandle();
        if (!b.beginHandle)
            b.beginHandle = doc_.newHandle();
        if (!b.endHandle)
            b.endHandle = doc_.newHandle();
    };
    blockHandles(doc_.ModelSpace());
    blockHandles(doc_.PaperSpace());
    for (Block* b : doc_.blocks())
        blockHandles(*b);
    for (Group* g : doc_.groups())
        if (!g->handle)
            g->handle = doc_.newHandle();
    auto entityHandles = [&](Block& b) {
        for (Entity* e : b.listed()) {
            auto& d = e->data();
            size_t subs = 0;
            if (e->kind() == EntityKind::Polyline2d || e->kind() == EntityKind::Polyline3d)
                subs = d.v.size() + d.rare().parts().fit.size() + 1;
            else if (e->kind() == EntityKind::Foreign)
                subs = d.rare().parts().foreignParts.size();
            else if (e->kind() == EntityKind::BlockReference && !d.rare().parts().attribs.empty())
                subs = d.rare().parts().attribs.size() + 1;
            if (d.rare().parts().subHandles.size() != subs) {
                d.rareMut().partsMut().subHandles.clear();
                for (size_t i = 0; i < subs; ++i)
                    d.rareMut().partsMut().subHandles.push_back(doc_.newHandle());
            }
            if (e->kind() == EntityKind::RasterImage) {
                if (!d.rare().image().imageDefHandle)
                    d.rareMut().imageMut().imageDefHandle = doc_.newHandle();
                if (!d.rare().image().imageReactorHandle)
                    d.rareMut().imageMut().imageReactorHandle = doc_.newHandle();
                images_.push_back(e);
            }
        }
    };
    entityHandles(doc_.ModelSpace());
    entityHandles(doc_.PaperSpace());
    for (Block* b : doc_.blocks())
        entityHandles(*b);
    if (!images_.empty())
        structural(QStringLiteral("DICT:ACAD_IMAGE_DICT"));
    hold();
    settleKeptObjects();
}

// Every handle the file will hold but its live entities'.
void Writer::hold()
{
    for (const Layer& l : doc_.Layers().items())
        held_.add(l.handle);
    for (const Linetype& l : doc_.Linetypes().items())
        held_.add(l.handle);
    for (const TextStyle& s : doc_.TextStyles().items())
        held_.add(s.handle);
    for (const RegisteredApplication& a : doc_.RegisteredApplications().items())
        held_.add(a.handle);
    for (const auto& [key, h] : doc_.structuralHandles())
        if (key != QLatin1String("DICT:ACAD_IMAGE_DICT") || !images_.empty())
            held_.add(h);
    for (const auto& [table, records] : doc_.kept().tableRecords) {
        const int code = table == QLatin1String("DIMSTYLE") ? 105 : 5;
        for (const KeptRecord& r : records)
            for (const KeptGroup& k : r.groups)
                if (k.code == code) {
                    held_.add(handleIn(k.value));
                    break;
                }
    }
    auto blockHandles = [&](const Block& b) {
        held_.add(b.recordHandle);
        held_.add(b.beginHandle);
        held_.add(b.endHandle);
        for (Entity* e : b.listed())
            for (quint64 s : e->data().rare().parts().subHandles)
                held_.add(s);
    };
    blockHandles(doc_.ModelSpace());
    blockHandles(doc_.PaperSpace());
    for (Block* b : doc_.blocks())
        blockHandles(*b);
    for (Group* g : doc_.groups())
        held_.add(g->handle);
    for (Entity* e : images_) {
        held_.add(e->data().rare().image().imageDefHandle);
        held_.add(e->data().rare().image().imageReactorHandle);
    }
    for (const KeptRecord& r : doc_.kept().objects)
        for (const KeptGroup& k : r.groups)
            if (k.code == 5) {
                held_.add(handleIn(k.value));
                break;
            }
}

void Writer::run()
{
    // Handles and extents first: the header names the handle seed and the extents.
    // A save adds and erases nothing, so its walks take each block's list
    // as it stands, with no copy of a million entities for each.
    allocate();
    if (!doc_.kept().bodies.empty())
        satBodies_ = satBodiesOf(doc_.kept().bodies);
    for (Entity* e : doc_.ModelSpace().listed())
        ext_.add(e->box());
    writeHeader(out_, doc_, ext_, r2000_);
    writeClasses(out_, doc_.kept().classes, !images_.empty());
    tables();
    blocks();
    lit(0, "SECTION");
    lit(2, "ENTITIES");
    for (Entity* e : doc_.ModelSpace().listed())
        entity(*e, doc_.ModelSpace().recordHandle, false);
    for (Entity* e : doc_.PaperSpace().listed())
        entity(*e, doc_.PaperSpace().recordHandle, true);
    lit(0, "ENDSEC");
    objects();
    acdsData();
    lit(0, "EOF");
    out_.finish();
}

// The bodies of solids and regions as read, in their own section, less
// those given back in their entities. The rest of the section (its
// schemas, a body that is no whole SAB) stays as read; a reader of text
// bodies passes over it.
void Writer::acdsData()
{
    if (doc_.kept().bodies.empty())
        return;
    lit(0, "SECTION");
    lit(2, "ACDSDATA");
    kept(givenBodies_.empty() ? doc_.kept().bodies : withoutBodiesOf(doc_.kept().bodies, givenBodies_));
    lit(0, "ENDSEC");
}

} // namespace writing

using writing::Writer;


QByteArray dxfBytes(Document& doc, DrawingFormat format)
{
    QByteArray all;
    Writer(doc, format, [&all](const QByteArray& piece) { all += piece; }).run();
    return all;
}

void writeDxf(Document& doc, const QString& path, DrawingFormat format, const FileStamp& expected)
{
    try {
        AtomicFile file(paths::resolve(path), AtomicFile::Open::Now, expected);
        const FileProgress& progress = fileProgress();
        qint64 done = 0;
        Writer(doc, format, [&](const QByteArray& piece) {
            file.write(piece);
            done += piece.size();
            if (progress)
                progress(done, 0);
        }).run();
        file.commit();
        tellCommitWitness(file.path());
    } catch (const ChangedOnDisk&) {
        throw; // another program saved it meanwhile: the caller asks, or fails the save with 75
    } catch (const RunError& e) {
        fault(fail::Failed, QStringLiteral("cannot write \"%1\": %2").arg(path, e.description()));
    }
}

} // namespace kelvor::cad
