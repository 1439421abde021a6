#include "cad/dxf/dxf_reader.h"

#include "platform/atomic_file.h"

namespace kelvor::cad {

namespace reading {

XData Reader::xdataFrom(const std::vector<Pair>& g, size_t i)
{
    XData x;
    for (; i < g.size(); ++i) {
        const Pair& p = g[i];
        if (p.code < 1000)
            continue;
        switch (xdataValueKind(p.code)) {
        case ValueKind::Real:
            x.push_back({p.code, real(p)});
            break;
        case ValueKind::Int:
            x.push_back({p.code, int(integer(p))});
            break;
        case ValueKind::Point: {
            QVariantList l{real(p), 0.0, 0.0};
            if (i + 1 < g.size() && g[i + 1].code == p.code + 10)
                l[1] = real(g[++i]);
            if (i + 1 < g.size() && g[i + 1].code == p.code + 20)
                l[2] = real(g[++i]);
            x.push_back({p.code, l});
            break;
        }
        default:
            // the application's name repeats on every entity that has any
            x.push_back({p.code, p.code == 1001 ? name(p) : text(p)});
        }
    }
    return x;
}

// A handle used before, or given empty, is mended as the CAD program's
// RECOVER does: the first entity keeps it and what refers to it, the others
// get new handles once the whole file is read. An entity the file gives no
// handle holds one for now, which a handle the file gives later takes over.
void Reader::keepHandle(Entity* e, quint64 h, bool empty)
{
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
// data, taken out of g.
KeptGroups Reader::takeAppGroups(std::vector<Pair>& g) const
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
        if (inside || q.code == 102)
            out.push_back({q.code, keep(q)});
        else
            rest.push_back(q);
    }
    if (!out.empty())
        g = std::move(rest);
    return out;
}

void Reader::classes()
{
    Pair p;
    while (nextRecord(p))
        doc_->kept().classes.push_back({keep(p, true), keptOf(g_)});
}

// The solids' bodies, kept whole to be written back.
void Reader::bodies()
{
    KeptGroups& out = doc_->kept().bodies;
    out.clear();
    while (true) {
        Pair p = must();
        if (p.code == 0 && is(p, "ENDSEC"))
            return;
        out.push_back({p.code, keep(p)});
    }
}

void Reader::skipSection()
{
    while (true) {
        Pair p = must();
        if (p.code == 0 && is(p, "ENDSEC"))
            return;
    }
}

namespace {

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

} // namespace

void Reader::header()
{
    QString name;
    bool named = false;
    QByteArray rawName;
    std::vector<Pair> vals;
    auto apply = [&]() {
        if (!named)
            return;
        if (!ownedVariable(*doc_, name)) {
            // kept as it came, for the next save
            KeptGroups& kept = doc_->kept().header;
            kept.push_back({9, rawName});
            for (const Pair& q : vals)
                kept.push_back({q.code, keep(q)});
            return;
        }
        if (vals.empty())
            return;
        if (name == QLatin1String("ACADVER")) {
            const QByteArrayView v = vals[0].value.trimmed();
            preR13_ = v.startsWith("AC") && v.toByteArray() < QByteArrayLiteral("AC1012");
            codec_.setVersion(vals[0].value);
            forgetTexts();
        } else if (name == QLatin1String("DWGCODEPAGE")) {
            codec_.setCodePage(vals[0].value);
            forgetTexts();
        } else if (name == QLatin1String("HANDSEED")) {
            seed_ = handle(vals[0]);
        } else if (name == QLatin1String("CECOLOR")) {
            const long long c = integer(vals[0]);
            doc_->SetVariable(QStringLiteral("CECOLOR"), c == 256 ? QStringLiteral("BYLAYER")
                                                                   : (c == 0 ? QStringLiteral("BYBLOCK") : QString::number(c)));
        } else if (name == QLatin1String("CLAYER") || name == QLatin1String("CELTYPE")
                   || name == QLatin1String("TEXTSTYLE")) {
            pendingVars_.push_back({name, text(vals[0])}); // once the tables are read
        } else {
            auto known = doc_->variables().find(name);
            if (known == doc_->variables().end())
                return; // written from the drawing itself
            if (known->second.typeId() == QMetaType::QVariantList) {
                QVariantList l{0.0, 0.0, 0.0};
                for (const Pair& q : vals)
                    if (q.code >= 10 && q.code <= 30 && q.code % 10 == 0)
                        l[q.code / 10 - 1] = real(q);
                doc_->SetVariable(name, l);
            } else if (known->second.typeId() == QMetaType::QString) {
                doc_->SetVariable(name, text(vals[0]));
            } else if (known->second.typeId() == QMetaType::Int) {
                const long long v = integer(vals[0]);
                if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                    error(vals[0].line + 1, outOfRange(vals[0]));
                doc_->SetVariable(name, int(v));
            } else {
                doc_->SetVariable(name, real(vals[0]));
            }
        }
    };
    while (true) {
        const Pair p = must();
        if (p.code == 0) {
            apply();
            if (!is(p, "ENDSEC"))
                error(p.line, QStringLiteral("标题段缺少结束标记 ENDSEC"));
            return;
        }
        if (p.code == 9) {
            apply();
            name = text(p).trimmed().mid(1).toUpper();
            named = true;
            rawName = keep(p);
            vals.clear();
        } else {
            vals.push_back(p);
        }
    }
}

std::unique_ptr<Document> Reader::run(DocumentHost* app)
{
    doc_ = std::make_unique<Document>(app);
    doc_->reserveEntities(size_t(data_.size() / 200)); // a drawing's entities take 150 to 300 bytes
    // a fresh drawing brings its own tables; the file's replace them
    doc_->Layers().items().clear();
    doc_->Linetypes().items().clear();
    doc_->TextStyles().items().clear();
    doc_->RegisteredApplications().items().clear();
    if (QByteArrayView(data_).startsWith("\xEF\xBB\xBF"))
        pos_ = 3; // the mark some editors put first
    if (QByteArrayView(data_).sliced(pos_).trimmed().isEmpty())
        throw UnreadableDrawing(QStringLiteral("文件是空的，不是 DXF 图形文件"));
    bool sawEof = false;
    bool sawSection = false;
    Pair p;
    while (next(p)) {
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
        if (is(n, "HEADER"))
            header();
        else if (is(n, "CLASSES"))
            classes();
        else if (is(n, "TABLES"))
            tables();
        else if (is(n, "BLOCKS"))
            blocks();
        else if (is(n, "ENTITIES")) {
            entities(doc_->ModelSpace(), "ENDSEC");
        } else if (is(n, "OBJECTS"))
            objects();
        else if (is(n, "ACDSDATA"))
            bodies();
        else
            skipSection();
    }
    if (!sawSection)
        error(line_, QStringLiteral("这不是 DXF 图形文件"));
    if (!sawEof)
        error(line_, kCutShort);
    doc_->ensureStandardTables();
    // names the tables lack are added, as a drawing program does on reading;
    // each name as read is looked up in the table once
    QHash<QString, QString> layers; // as read -> the table's
    for (Entity* e : pendingNames_) {
        const QString layer = raw_.layer(e), linetype = raw_.linetype(e);
        auto it = layers.constFind(layer);
        if (it == layers.cend()) {
            const QString name = layer.isEmpty() ? QStringLiteral("0") : layer;
            it = layers.insert(layer, doc_->Layers().addAsRead(name).Name);
        }
        raw_.setNames(e, *it, linetype, *doc_);
    }
    QString lastApp; // entities of one application follow each other, its name shared
    for (Entity* e : pendingXData_)
        for (const XDataItem& it : raw_.xdata(e))
            if (it.code == 1001) {
                const QString app = it.value.toString();
                if (app.constData() != lastApp.constData() || app.isEmpty())
                    doc_->RegisteredApplications().addAsRead(app);
                lastApp = app;
            }
    for (auto& [name, value] : pendingVars_) {
        try {
            doc_->SetVariable(name, value);
        } catch (const RunError&) {
            // a current layer or style the tables lack: the default stays
        }
    }
    doc_->settleHandseed(seed_);
    for (Entity* e : mended_)
        doc_->assignHandle(e, doc_->newHandle());
    doc_->markSaved();
    if (const QString other = codec_.otherUsed(); !other.isEmpty() && encodingNoteTo_)
        encodingNoteTo_->appendTranscript(QStringLiteral("\r\n图形文件 %1 中的文字不是所声明的 %2 编码，已按 %3 编码读取。")
                                    .arg(name_, codec_.declaredName(), other));
    if (!mended_.empty() && encodingNoteTo_)
        encodingNoteTo_->appendTranscript(QStringLiteral("\r\n图形文件 %1：已修复 %2 个重复句柄").arg(name_).arg(mended_.size()));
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

std::unique_ptr<Document> readDxfBytes(const QByteArray& bytes, DocumentHost* app, const QString& name)
{
    if (isBinaryDxf(bytes)) {
        const QByteArray ascii = asciiFromBinaryDxf(bytes);
        return Reader(ascii, name, app).run(app);
    }
    Reader r(bytes, name, app);
    return r.run(app);
}

std::unique_ptr<Document> readDxf(const QString& path, DocumentHost* app, DocumentHost* encodingNoteTo)
{
    QFile f(path);
    if (!f.exists())
        throw UnreadableDrawing(QStringLiteral("文件不存在"));
    DocumentHost* noteTo = encodingNoteTo ? encodingNoteTo : app;
    if (noteTo && recoverInterruptedWrite(path)) // said where the drawing's other notes go
        noteTo->appendTranscript(QStringLiteral("\r\n") + recoveredText(path));
    if (!openRegularFile(f)) // a drawing: the reader keeps its own checks
        throw UnreadableDrawing(QStringLiteral("文件无法打开读取"));
    // Mapped, the file is read in place, guarded: another program cutting
    // it meanwhile makes it read short, never kills the program. A drawing
    // changed while read is refused, not read half old, half new.
    const FileStamp before = stampOf(f.handle());
    const GuardedBytes mapped(f, before.size);
    const QByteArray& bytes = mapped.bytes();
    const auto refuseIfChanged = [&] {
        if (mapped.cut() || !stateOf(f.handle()).sameState(before))
            throw UnreadableDrawing(QStringLiteral("读取期间文件已被其他程序修改"));
    };
    std::unique_ptr<Document> doc;
    try {
        if (isBinaryDxf(bytes)) {
            const QByteArray ascii = asciiFromBinaryDxf(bytes);
            doc = Reader(ascii, QFileInfo(path).fileName(), noteTo).run(app);
        } else {
            doc = Reader(bytes, QFileInfo(path).fileName(), noteTo, mapped.mapped()).run(app);
        }
    } catch (const RunError&) {
        refuseIfChanged(); // what the reader made of the change says nothing
        throw;
    }
    refuseIfChanged();
    doc->setFullName(QFileInfo(path).absoluteFilePath());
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
