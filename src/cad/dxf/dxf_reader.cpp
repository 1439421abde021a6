#include "cad/dxf/dxf_reader.h"
#include "platform/paths.h"

#include "cad/dxf/dwg_source.h"
#include "cad/dxf/dxf_binary.h"
#include "cad/dxf/dxf_writer.h"
#include "cad/dxf/held_handles.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"

#include <QFile>
#include <QFileInfo>

namespace kelvor::cad {

namespace reading {

// A text that is its bytes: ASCII, no caret pair, no "\U+" escape.
static bool plainText(QByteArrayView v)
{
    for (const char c : v)
        if (uchar(c) >= 0x80 || c == '^' || c == '\\')
            return false;
    return true;
}

PackedXData Reader::xdataFrom(const std::vector<Pair>& g, size_t i)
{
    for (; i < g.size(); ++i) {
        const Pair& p = g[i];
        if (p.code < 1000)
            continue;
        switch (xdataValueKind(p.code)) {
        case ValueKind::Real: xdata_.real(p.code, real(p)); break;
        case ValueKind::Int: xdata_.integer(p.code, int(integer(p))); break;
        case ValueKind::Point: {
            const double x = real(p);
            double y = 0, z = 0;
            if (i + 1 < g.size() && g[i + 1].code == p.code + 10)
                y = real(g[++i]);
            if (i + 1 < g.size() && g[i + 1].code == p.code + 20)
                z = real(g[++i]);
            xdata_.point(p.code, x, y, z);
            break;
        }
        default:
            if (p.code == 1001) {
                // the application's name repeats on every entity that has any
                const QString app = name(p);
                xdata_.text(p.code, app);
                if (xdataApps_.empty() || app != xdataApps_.back() || app.isEmpty())
                    xdataApps_.push_back(app);
            } else if (plainText(p.value))
                xdata_.latin1(p.code, p.value);
            else
                xdata_.text(p.code, text(p));
        }
    }
    return xdata_.take();
}

// A handle used before, or given empty, is mended as the CAD program's
// RECOVER does: the first entity keeps it and what refers to it, the others
// get new handles once the whole file is read. An entity the file gives no
// handle holds one for now, which a handle the file gives later takes over.
void Reader::keepHandle(Entity* e, quint64 h, bool empty)
{
    if (h && e->handleValue() == h)
        return; // made under it
    if (!h) {
        if (empty)
            mended_.push_back(e);
        provisional_.insert(e->handleValue());
        return;
    }
    if (Entity* holder = doc_->findHandle(h); holder && holder != e) {
        if (!provisional_.erase(h)) {
            mended_.push_back(e);
            provisional_.insert(e->handleValue());
            return;
        }
        doc_->reserveHandle(h);
        const quint64 moved = doc_->newHandle();
        doc_->assignHandle(holder, moved);
        provisional_.insert(moved);
    }
    doc_->assignHandle(e, h);
}

// Reactors and the extension dictionary: the 102 groups before the extended
// data, taken out of g. Their pointers are noted: one to what the file does
// not hold is kept as read.
KeptGroups Reader::takeAppGroups(std::vector<Pair>& g)
{
    KeptGroups out;
    const auto app = std::find_if(g.begin(), g.end(), [](const Pair& q) { return q.code == 102 || q.code >= 1000; });
    if (app == g.end() || app->code != 102)
        return out; // most entities have none: nothing to take out
    std::vector<Pair> rest;
    bool inside = false;
    for (size_t i = 0; i < g.size(); ++i) {
        const Pair& q = g[i];
        if (q.code >= 1000) {
            rest.insert(rest.end(), g.begin() + i, g.end());
            break;
        }
        if (q.code == 102)
            inside = q.value.trimmed().startsWith('{');
        if (inside || q.code == 102) {
            out.push_back({q.code, keep(q)});
            if (isPointerCode(q.code))
                appPointers_.push_back(q.value.trimmed().toULongLong(nullptr, 16));
        } else
            rest.push_back(q);
    }
    if (!out.empty())
        g = std::move(rest);
    return out;
}

namespace {

void readClasses(Tagger& tags, const TagTexts& texts, std::vector<KeptRecord>& classes)
{
    Pair p;
    std::vector<Pair> g;
    while (tags.nextRecord(p, g))
        classes.push_back({texts.keep(p, true), texts.keptOf(g)});
}

// The solids' bodies, kept whole to be written back.
void readBodies(Tagger& tags, const TagTexts& texts, KeptGroups& out)
{
    out.clear();
    while (true) {
        tags.release(); // each group is kept as it comes
        Pair p = tags.must();
        if (p.code == 0 && is(p, "ENDSEC"))
            return;
        out.push_back({p.code, texts.keep(p)});
    }
}

void skipSection(Tagger& tags)
{
    while (true) {
        tags.release();
        Pair p = tags.must();
        if (p.code == 0 && is(p, "ENDSEC"))
            return;
    }
}

// Header variables the host writes itself: the file's version, code page,
// extents and handle seed, and the system variables it keeps.
bool ownedVariable(const Document& doc, const QString& name)
{
    static const char* const written[] = {"ACADVER", "ACADMAINTVER", "DWGCODEPAGE", "EXTMIN", "EXTMAX", "HANDSEED"};
    for (const char* w : written)
        if (name == QLatin1String(w))
            return true;
    return doc.variables().count(name) > 0;
}

// One variable of the header: a variable the host keeps goes into the
// drawing (or, naming a table's record, into `facts` until the tables are
// read); any other is kept as it came, for the next save.
void headerVariable(const QString& name, const QByteArray& rawName, const std::vector<Pair>& vals, TagTexts& texts,
                    Document& doc, HeaderFacts& facts)
{
    if (!ownedVariable(doc, name)) {
        KeptGroups& kept = doc.kept().header;
        kept.push_back({9, rawName});
        for (const Pair& q : vals)
            kept.push_back({q.code, texts.keep(q)});
        return;
    }
    if (vals.empty())
        return;
    if (name == QLatin1String("ACADVER")) {
        const QByteArrayView v = vals[0].value.trimmed();
        facts.preR13 = v.startsWith("AC") && v.toByteArray() < QByteArrayLiteral("AC1012");
        texts.setVersion(vals[0].value);
    } else if (name == QLatin1String("DWGCODEPAGE")) {
        texts.setCodePage(vals[0].value);
    } else if (name == QLatin1String("HANDSEED")) {
        facts.seed = handle(vals[0]);
    } else if (name == QLatin1String("CECOLOR")) {
        const long long c = integer(vals[0]);
        doc.SetVariable(QStringLiteral("CECOLOR"), c == 256 ? QStringLiteral("BYLAYER")
                                                            : (c == 0 ? QStringLiteral("BYBLOCK") : QString::number(c)));
    } else if (name == QLatin1String("CLAYER") || name == QLatin1String("CELTYPE")
               || name == QLatin1String("TEXTSTYLE")) {
        facts.pendingVars.push_back({name, texts.text(vals[0])}); // once the tables are read
        doc.kept().headerNames[name] = texts.text(vals[0]);
    } else {
        auto known = doc.variables().find(name);
        if (known == doc.variables().end())
            return; // written from the drawing itself
        if (known->second.typeId() == QMetaType::QVariantList) {
            QVariantList l{0.0, 0.0, 0.0};
            for (const Pair& q : vals)
                if (q.code >= 10 && q.code <= 30 && q.code % 10 == 0)
                    l[q.code / 10 - 1] = real(q);
            doc.SetVariable(name, l);
        } else if (known->second.typeId() == QMetaType::QString) {
            doc.SetVariable(name, texts.text(vals[0]));
        } else if (known->second.typeId() == QMetaType::Int) {
            const long long v = integer(vals[0]);
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                error(vals[0].line + 1, outOfRange(vals[0]));
            doc.SetVariable(name, int(v));
        } else {
            doc.SetVariable(name, real(vals[0]));
        }
    }
}

// The handle table sized once for the entities to come: the header's seed
// bounds their handles; without one, their share of the bytes left (150 to
// 300 each). A seed the bytes could never fill counts as many as they could.
void sizeHandles(quint64 seed, qsizetype left, Document& doc)
{
    const quint64 most = quint64(left) / 24; // "  0 LINE  5 h  8 0" and no less
    doc.reserveEntities(size_t(seed ? std::min(seed, most) : quint64(left) / 200));
}

void readHeader(Tagger& tags, TagTexts& texts, Document& doc, HeaderFacts& facts)
{
    QString name;
    bool named = false;
    QByteArray rawName;
    std::vector<Pair> vals;
    while (true) {
        const Pair p = tags.must();
        if (p.code == 0 || p.code == 9) {
            if (named)
                headerVariable(name, rawName, vals, texts, doc, facts);
        }
        if (p.code == 0) {
            if (!is(p, "ENDSEC"))
                error(p.line, QStringLiteral("标题段缺少结束标记 ENDSEC"));
            return;
        }
        if (p.code == 9) {
            name = texts.text(p).trimmed().mid(1).toUpper();
            named = true;
            rawName = texts.keep(p);
            vals.clear();
        } else {
            vals.push_back(p);
        }
    }
}

} // namespace

std::unique_ptr<Document> Reader::run(DocumentHost* app)
{
    // The first megabyte has no step before it to go by: its tables and the
    // first records' scratch would fault the heap in a page at a time.
    faultInHeap(qsizetype(std::min<qint64>(tags_.left() / 2, 1 << 20)));
    doc_ = std::make_unique<Document>(app);
    // a fresh drawing brings its own tables; the file's replace them
    doc_->Layers().items().clear();
    doc_->Linetypes().items().clear();
    doc_->TextStyles().items().clear();
    doc_->RegisteredApplications().items().clear();
    if (tags_.blank())
        throw UnreadableDrawing(QStringLiteral("文件是空的，不是 DXF 图形文件"));
    bool sawEof = false;
    bool sawSection = false;
    bool sized = false; // the handle table, once the header is read
    Pair p;
    while (tags_.next(p)) {
        if (p.code == 999)
            continue;
        if (p.code != 0)
            error(p.line, QStringLiteral("此处应为段 SECTION，却是组码 %1").arg(p.code));
        // older exporters end the file with 0x1A, on the marker's line or after it
        if (stripped(p.value, '\x1A') == "EOF") {
            sawEof = true;
            break;
        }
        if (!is(p, "SECTION"))
            error(p.line, QStringLiteral("此处应为段 SECTION，却是“%1”").arg(head(p.value)));
        const Pair n = must();
        if (n.code != 2)
            error(n.line, QStringLiteral("段没有名称"));
        sawSection = true;
        if (!is(n, "HEADER") && !sized) {
            sizeHandles(header_.seed, tags_.left(), *doc_);
            sized = true;
        }
        if (is(n, "HEADER"))
            readHeader(tags_, texts_, *doc_, header_);
        else if (is(n, "CLASSES"))
            readClasses(tags_, texts_, doc_->kept().classes);
        else if (is(n, "TABLES"))
            tables();
        else if (is(n, "BLOCKS"))
            blocks();
        else if (is(n, "ENTITIES")) {
            entities(doc_->ModelSpace(), "ENDSEC");
        } else if (is(n, "OBJECTS"))
            objects();
        else if (is(n, "ACDSDATA"))
            readBodies(tags_, texts_, doc_->kept().bodies);
        else
            skipSection(tags_);
    }
    if (!sawSection)
        error(tags_.line(), QStringLiteral("这不是 DXF 图形文件"));
    if (!sawEof)
        error(tags_.line(), kCutShort);
    if (!bodilessRegions_.empty() && !doc_->kept().bodies.empty())
        regionsFromBinary();
    doc_->ensureStandardTables();
    // names the tables lack are added, as a drawing program does on reading;
    // each pair of names as read is settled once, on the first entity that
    // holds it (what that settles never changes for a later one)
    struct Settled {
        EntityName layer, linetype;
        QString spelled; // null: the linetype is written as held
    };
    QHash<QString, QString> layers; // as read -> the table's
    QHash<quint64, Settled> settled; // by the names as read
    for (Entity* e : pendingNames_) {
        const auto [layerRead, linetypeRead] = raw_.names(e);
        const quint64 key = quint64(layerRead.id) << 32 | linetypeRead.id;
        if (const auto it = settled.constFind(key); it != settled.cend()) {
            raw_.holdNames(e, it->layer, it->linetype);
            if (!it->spelled.isNull())
                e->data().rareMut().linetypeSpelled = it->spelled;
            continue;
        }
        const QString layer = raw_.layer(e), linetype = raw_.linetype(e);
        auto it = layers.constFind(layer);
        if (it == layers.cend()) {
            const QString name = layer.isEmpty() ? QStringLiteral("0") : layer;
            it = layers.insert(layer, doc_->Layers().addAsRead(name).Name);
        }
        if (linetype.size() == 7 && linetype != QLatin1String("ByBlock")
            && linetype.compare(QLatin1String("ByBlock"), Qt::CaseInsensitive) == 0) {
            // an R12 file has no record ByBlock: its entities spell it
            Linetype& byBlock = doc_->kept().ownLinetypes[QStringLiteral("BYBLOCK")];
            if (byBlock.Name.isEmpty())
                byBlock.Name = linetype;
        }
        raw_.setNames(e, *it, linetype, *doc_);
        Settled& now = settled[key];
        std::tie(now.layer, now.linetype) = raw_.names(e);
        if (!linetype.isEmpty() && linetype != writing::writtenLinetype(*doc_, raw_.linetype(e)))
            e->data().rareMut().linetypeSpelled = now.spelled = linetype;
    }
    for (const QString& app : xdataApps_)
        doc_->RegisteredApplications().addAsRead(app);
    for (auto& [name, value] : header_.pendingVars) {
        try {
            doc_->SetVariable(name, value);
        } catch (const RunError&) {
            // a current layer or style the tables lack: the default stays
        }
    }
    keepUnheldPointers();
    const Document::Handseed seed = doc_->settleHandseed(header_.seed);
    if (seed == Document::Handseed::NoRoom)
        throw UnreadableDrawing(QStringLiteral("图形的句柄已近上限 FFFFFFFFFFFFFFFF，无法给新对象句柄"));
    for (Entity* e : mended_)
        doc_->assignHandle(e, doc_->newHandle());
    doc_->tablesRead();
    doc_->markSaved();
    if (const QString other = texts_.codec().otherUsed(); !other.isEmpty() && encodingNoteTo_)
        encodingNoteTo_->appendTranscript(QStringLiteral("\r\n图形文件 %1 中的文字不是所声明的 %2 编码，已按 %3 编码读取。")
                                    .arg(name_, texts_.codec().declaredName(), other));
    if (seed == Document::Handseed::Lowered && encodingNoteTo_)
        encodingNoteTo_->appendTranscript(QStringLiteral("\r\n图形文件 %1：句柄种子 %2 已近上限 FFFFFFFFFFFFFFFF，已改为 %3")
                                              .arg(name_, QString::number(header_.seed, 16).toUpper(),
                                                   QString::number(doc_->handseed(), 16).toUpper()));
    if (!mended_.empty() && encodingNoteTo_)
        encodingNoteTo_->appendTranscript(QStringLiteral("\r\n图形文件 %1：已修复 %2 个重复句柄").arg(name_).arg(mended_.size()));
    if (!nameless_.empty() && encodingNoteTo_) {
        int count = 0;
        QStringList tables;
        for (const auto& [table, n] : nameless_) {
            count += n;
            tables << table;
        }
        encodingNoteTo_->appendTranscript(QStringLiteral("\r\n图形文件 %1：已略去 %2 个没有名称的表项（%3）")
                                              .arg(name_)
                                              .arg(count)
                                              .arg(tables.join(QStringLiteral("、"))));
    }
    return std::move(doc_);
}

} // namespace reading

using reading::Reader;


UnreadableDrawing::UnreadableDrawing(const QString& reason)
    : RunError(fail::Failed, reason)
{
}

QString unreadableDrawingText(const QString& path, const QString& reason)
{
    return QStringLiteral("无法读取图形文件:%1（%2）").arg(path, reason);
}

// A bound of the program's reached while reading refuses the drawing, saying which.
template <class F>
static std::unique_ptr<Document> withinLimits(F read)
{
    try {
        return read();
    } catch (const DrawingLimit& e) {
        throw UnreadableDrawing(e.description());
    }
}

std::unique_ptr<Document> readDxfBytes(const QByteArray& bytes, DocumentHost* app, const QString& name)
{
    return withinLimits([&] {
        if (isBinaryDxf(bytes)) {
            const QByteArray ascii = asciiFromBinaryDxf(bytes);
            return Reader(ascii, name, app).run(app);
        }
        Reader r(bytes, name, app);
        return r.run(app);
    });
}

std::unique_ptr<Document> readDxf(const QString& path, DocumentHost* app, DocumentHost* encodingNoteTo)
{
    return readDxf(DrawingFile::at(path), app, encodingNoteTo);
}

std::unique_ptr<Document> readDxf(const DrawingFile& file, DocumentHost* app, DocumentHost* encodingNoteTo)
{
    const QString& path = file.fullName;
    QFile f(path);
    if (!file.exists())
        throw UnreadableDrawing(QStringLiteral("文件不存在"));
    DocumentHost* noteTo = encodingNoteTo ? encodingNoteTo : app;
    Settled settled;
    const bool opened = openRegularFile(f, &settled); // a drawing: the reader keeps its own checks
    if (settled.what == Recovery::Busy) // never read mid-write
        throw UnreadableDrawing(liveWriterReason());
    if (!opened)
        throw UnreadableDrawing(QStringLiteral("文件无法打开读取"));
    if (settled.what != Recovery::None) { // said where the drawing's other notes go
        if (noteTo)
            noteTo->appendTranscript(QStringLiteral("\r\n") + recoveryText(settled));
        else
            sayRecovery(settled);
    }
    // The file is read a chunk at a time: another program cutting it
    // meanwhile makes it read short. A drawing changed while read is
    // refused, not read half old, half new.
    // The digest is taken of the bytes as read: the state after the reading
    // shows whether they are the file's bytes still.
    FileStamp before = stateOf(f.handle());
    bool cut = false;
    const auto refuseIfChanged = [&] {
        if (cut || !stateOf(f.handle()).sameState(before))
            throw UnreadableDrawing(QStringLiteral("读取期间文件已被其他程序修改"));
    };
    std::unique_ptr<Document> doc;
    try {
        doc = withinLimits([&] {
            char start[32];
            const qsizetype n = readAt(f.handle(), start, std::min<qint64>(sizeof start, before.size), 0);
            if (isBinaryDxf(QByteArrayView(start, std::max<qsizetype>(n, 0)))) {
                // the binary form is made text whole first: read whole, mapped
                const GuardedBytes mapped(f, before.size);
                std::unique_ptr<Document> d;
                try {
                    const QByteArray ascii = asciiFromBinaryDxf(mapped.bytes());
                    d = Reader(ascii, QFileInfo(path).fileName(), noteTo).run(app);
                } catch (const RunError&) {
                    cut = mapped.cut();
                    throw;
                }
                before.digest = digestOf(mapped.bytes());
                cut = mapped.cut();
                return d;
            }
            Reader r(f.handle(), before.size, QFileInfo(path).fileName(), noteTo);
            std::unique_ptr<Document> d;
            try {
                d = r.run(app);
            } catch (const RunError&) {
                cut = r.cut();
                throw;
            }
            before.digest = r.digest();
            cut = r.cut();
            return d;
        });
        before.digested = before.known();
    } catch (const RunError&) {
        refuseIfChanged(); // what the reader made of the change says nothing
        throw;
    }
    refuseIfChanged();
    doc->setFullName(path);
    doc->setDiskStamp(before); // the file as read, not as it may be by now
    return doc;
}

QString whyUnreadable(const QString& path)
{
    try {
        readDrawing(path);
    } catch (const UnreadableDrawing& e) {
        return e.description();
    }
    return QString();
}

} // namespace kelvor::cad
