#include "cad/dxf/dxf.h"
#include "cad/dxf/dwg_source.h"

#include "cad/dxf/dxf_binary.h"
#include "cad/dxf/dxf_text.h"
#include "cad/dxf/entity_groups.h"
#include "cad/dxf/region_body.h"
#include "cad/model/entity_kinds.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kelvor::cad {

namespace {

constexpr double kDeg = M_PI / 180.0;

struct Pair {
    int code = 0;
    QByteArrayView value;
    int line = 0; // line of the group code
};

QString head(QByteArrayView v)
{
    return shownBytes(v);
}

bool hasHighBytes(QByteArrayView v)
{
    for (char c : v)
        if (uchar(c) >= 0x80)
            return true;
    return false;
}

// The value with blanks and `c` taken off its end.
QByteArrayView stripped(QByteArrayView v, char c)
{
    v = v.trimmed();
    while (v.endsWith(c))
        v.chop(1);
    return v.trimmed();
}

const QString kCutShort = QStringLiteral("文件在 EOF 标记之前结束，不完整");

QString caretDecode(const QString& s)
{
    if (!s.contains(QLatin1Char('^')))
        return s;
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        // Only "^ " and "^@".."^_" are escapes; any other caret is itself.
        const QChar n = i + 1 < s.size() ? s[i + 1] : QChar();
        if (s[i] == QLatin1Char('^') && (n == QLatin1Char(' ') || (n >= QLatin1Char('@') && n <= QLatin1Char('_')))) {
            out += n == QLatin1Char(' ') ? QLatin1Char('^') : QChar(n.unicode() - 64);
            ++i;
        } else
            out += s[i];
    }
    return out;
}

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

class Reader {
public:
    // mapped: the bytes are a file's pages mapped read-only, which may be
    // given back once read
    // encodingNoteTo: whose command line hears how the texts were read
    Reader(const QByteArray& bytes, const QString& name, DocumentHost* encodingNoteTo, bool mapped = false)
        : data_(bytes)
        , name_(name)
        , encodingNoteTo_(encodingNoteTo)
        , mapped_(mapped)
    {
    }
    std::unique_ptr<Document> run(DocumentHost* app);

private:
    [[noreturn]] void error(int line, const QString& what) const
    {
        throw UnreadableDrawing(QStringLiteral("第 %1 行：%2").arg(line).arg(what));
    }

    QByteArrayView readLine()
    {
        const qsizetype n = data_.size();
        const char* p = data_.constData();
        const qsizetype start = pos_;
        qsizetype i = pos_;
        while (i < n && p[i] != '\n' && p[i] != '\r')
            ++i;
        QByteArrayView v(p + start, i - start);
        if (i < n && p[i] == '\r')
            ++i;
        if (i < n && p[i] == '\n')
            ++i;
        pos_ = i;
        ++line_;
        return v;
    }

    // The next pair; false at the end of the data.
    bool next(Pair& out)
    {
        if (pushed_) {
            out = back_;
            pushed_ = false;
            return true;
        }
        if (pos_ >= data_.size())
            return false;
        QByteArrayView c = readLine().trimmed();
        const int line = line_;
        int code = 0;
        auto r = std::from_chars(c.data(), c.data() + c.size(), code);
        if (c.isEmpty() || r.ec != std::errc() || r.ptr != c.data() + c.size())
            error(line, QStringLiteral("此处应为组码，却是“%1”").arg(head(c)));
        if (pos_ >= data_.size())
            error(line, QStringLiteral("文件在组码 %1 之后结束，缺少它的值").arg(code));
        out.code = code;
        out.value = readLine();
        out.line = line;
        if (pos_ >= reportAt_)
            report();
        // No text line of a drawing holds a NUL: such bytes come from a
        // damaged file, and kept content would carry them into the next save.
        if (out.value.contains('\0'))
            error(line + 1, QStringLiteral("组码 %1 的值含有 NUL 字节").arg(code));
        return true;
    }
    Pair must()
    {
        Pair p;
        if (!next(p))
            error(line_, kCutShort);
        return p;
    }
    void pushBack(const Pair& p)
    {
        back_ = p;
        pushed_ = true;
    }

    QString text(const Pair& p) const
    {
        // Bytes that are no text would come back as "?" when the drawing
        // is saved, which can turn a good name into a bad one.
        const bool high = hasHighBytes(p.value);
        if (!high)
            return caretDecode(decodeUnicodeEscapes(QString::fromLatin1(p.value)));
        surveyFrom(p.value);
        // A sheet's notes repeat ("菜地", "砼2"): a text decoded lately is
        // taken again, its characters shared, instead of decoded anew.
        Recent* slot = p.value.size() <= kRecentBytes ? &recent_[qHash(p.value) % recent_.size()] : nullptr;
        if (slot && slot->bytes == p.value)
            return slot->text;
        const std::optional<QString> s = codec_.decode(p.value);
        if (!s)
            notText(p);
        QString t = caretDecode(*s);
        if (slot)
            *slot = {p.value.toByteArray(), t};
        return t;
    }
    // Layer, linetype and style names repeat from entity to entity: their
    // texts are made once and shared.
    QString name(const Pair& p)
    {
        for (const auto& [bytes, text] : names_)
            if (bytes == p.value)
                return text;
        QString t = text(p);
        if (names_.size() < 64)
            names_.push_back({p.value.toByteArray(), t});
        return t;
    }
    // The codec changed: texts made before are made anew.
    void forgetTexts()
    {
        names_.clear();
        recent_.fill({});
    }
    [[noreturn]] void notText(const Pair& p) const
    {
        error(p.line + 1,
              QStringLiteral("组码 %1 的文字“%2”不是 %3 编码").arg(p.code).arg(head(p.value), codec_.triedNames()));
    }
    // A group's bytes kept to be written back as GBK, the encoding the host
    // saves: as read when they are GBK text already. Bytes that are text in
    // no encoding go back as read from a GBK drawing, as they always have.
    QByteArray keep(const Pair& p, bool trimmed = false) const
    {
        const QByteArrayView v = trimmed ? p.value.trimmed() : p.value;
        if (!hasHighBytes(v))
            return v.toByteArray();
        surveyFrom(v);
        if (codec_.keepsAsRead(v))
            return v.toByteArray();
        const std::optional<QString> s = codec_.decodeCharacters(v);
        if (s)
            return encodeDxfGbk(*s);
        if (!codec_.isGbk())
            notText(p);
        return v.toByteArray();
    }
    QString outOfRange(const Pair& p) const
    {
        return QStringLiteral("组码 %1 的值“%2”超出范围").arg(p.code).arg(head(p.value.trimmed()));
    }
    double real(const Pair& p) const
    {
        QByteArrayView v = p.value.trimmed();
        double d = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), d);
        if (v.isEmpty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) {
            if (v.startsWith('+')) // from_chars refuses a plus sign
                r = std::from_chars(v.data() + 1, v.data() + v.size(), d);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size())
                error(p.line + 1, QStringLiteral("组码 %1 的值“%2”不是数字").arg(p.code).arg(head(v)));
        }
        // inf and nan would hang or poison every computation that meets them
        if (!std::isfinite(d))
            error(p.line + 1, QStringLiteral("组码 %1 的值“%2”不是有限的数").arg(p.code).arg(head(v)));
        return d;
    }
    long long integer(const Pair& p) const
    {
        QByteArrayView v = p.value.trimmed();
        long long i = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), i);
        if (v.isEmpty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) {
            const double d = real(p); // some writers put 1.0 into integer groups
            if (!(d > -9.2e18 && d < 9.2e18))
                error(p.line + 1, outOfRange(p));
            return (long long)d;
        }
        return i;
    }
    quint64 handle(const Pair& p) const
    {
        bool ok = false;
        const quint64 h = QString::fromLatin1(p.value.trimmed()).toULongLong(&ok, 16);
        if (!ok)
            error(p.line + 1, QStringLiteral("组码 %1 的值“%2”不是句柄").arg(p.code).arg(head(p.value)));
        return h;
    }
    bool is(const Pair& p, const char* s) const { return p.value.trimmed() == QByteArrayView(s); }

    // Reads the groups of one object up to (not including) the next 0.
    void collect(std::vector<Pair>& out)
    {
        out.clear();
        Pair p;
        while (true) {
            p = must();
            if (p.code == 0) {
                pushBack(p);
                return;
            }
            out.push_back(p);
        }
    }

    // The next record of a section (of the given type, when one is given)
    // with its groups in g_; false at the section's end.
    bool nextRecord(Pair& p, const char* type = nullptr)
    {
        while (true) {
            p = must();
            if (p.code == 0 && is(p, "ENDSEC"))
                return false;
            if (p.code == 0 && (!type || is(p, type))) {
                collect(g_);
                return true;
            }
        }
    }

    KeptGroups keptOf(const std::vector<Pair>& g) const
    {
        KeptGroups out;
        out.reserve(g.size());
        for (const Pair& q : g)
            out.push_back({q.code, keep(q)});
        return out;
    }
    KeptGroups takeAppGroups(std::vector<Pair>& g) const;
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
            d.rareMut().subHandles = subs;
    }
    void keepTop(quint64 h)
    {
        doc_->kept().top = std::max(doc_->kept().top, h);
    }

    void header();
    void classes();
    void tables();
    void tableRecord(const Pair& r);
    void layerRecord(const QString& name, quint64 h);
    void linetypeRecord(const QString& name, quint64 h);
    void styleRecord(const QString& name, quint64 h);
    void blockRecord(const QString& name, quint64 h);
    void linetypeStyles();
    void blocks();
    void entities(Block& target, const char* endMarker);
    void objects();
    void skipSection();
    bool entity(const Pair& start, Block& target);

    // The common groups of an entity as read.
    struct CommonValues {
        quint64 handle = 0;
        bool handleEmpty = false;
        bool paper = false;
        QString layer = QStringLiteral("0"), linetype = QStringLiteral("ByLayer");
        int color = ColorByLayer;
        bool visible = true;
        double ltscale = 1;
        int lineweight = -1;
    };
    // What reading one entity notes beside its data, for its kind's own parts.
    struct Reading {
        const dxf::KindGroups& kind;
        bool follows = false, widthsSeen = false, has40 = false, has41 = false;
        double w40 = 0, w41 = 0;
    };
    size_t commonGroups(CommonValues& c);
    bool modelled(EntityKind& kind, size_t xstart);
    Entity* place(Block& target, EntityKind kind, const CommonValues& c, KeptGroups app);
    void readGroup(const dxf::Group& g, const Pair& q, Entity::Data& d, Reading& r);
    void readSpecial(dxf::Special s, const Pair& q, Entity::Data& d, Reading& r);
    void afterGroups(dxf::Special s, Entity* e, Reading& r, const Pair& start);
    void mtextExtras(const Pair& q, Entity::Data& d);
    void noteCarets(QByteArrayView v, Entity::Data& d);
    void lwPolylineVertices(const Pair& q, Entity::Data& d, Reading& r);
    void lwPolylineWidths(Entity::Data& d, const Reading& r, const Pair& start);
    void polylineWidth(const Pair& q, Reading& r);
    void polylineVertices(Entity::Data& d, const Reading& r);
    void blockAttributes(Entity::Data& d);
    void imageDefinition(Entity* e);
    void imageClipBoundary(const Pair& q, Entity::Data& d);
    void regionBody(Entity::Data& d);
    bool foreign(const Pair& start, Block& target, KeptGroups app);
    void foreignParts(Entity::Data& d, const QByteArray& type);
    XData xdataFrom(const std::vector<Pair>& g, size_t from);
    void keepHandle(Entity* e, quint64 h, bool empty);

    const QByteArray& data_;
    QString name_;
    DocumentHost* encodingNoteTo_ = nullptr;
    void report()
    {
        reportAt_ = pos_ + kStep;
        dropBefore(pos_ - kStep);
        if (const FileProgress& progress = fileProgress())
            progress(pos_, data_.size());
    }

    // The file from the first text that is not ASCII on decides whether its
    // texts are UTF-8 (Utf8Survey): what came before was ASCII, or passed
    // over. Drawings without such texts never pay for it.
    void surveyFrom(QByteArrayView first) const
    {
        if (surveyed_)
            return;
        surveyed_ = true;
        Utf8Survey s;
        for (qsizetype at = first.data() - data_.constData(); at < data_.size() && !s.refuted(); at += kStep) {
            const qsizetype n = std::min(kStep, data_.size() - at);
            s.feed(QByteArrayView(data_).sliced(at, n));
            if (at > pos_ + kStep)
                giveBack(at, at + n); // reading comes back to them
        }
        codec_.setSurvey(s.utf8());
    }

    // Pages of a mapped file read already leave the process (touched again,
    // they come back from the file): reading costs the drawing's memory,
    // not the file's too.
    void dropBefore(qsizetype at)
    {
        const qsizetype upTo = giveBack(dropped_, at);
        dropped_ = std::max(dropped_, upTo);
    }
    // Gives back the whole pages of [from, to) of a mapped file; returns
    // where they end.
    qsizetype giveBack(qsizetype from, qsizetype to) const
    {
#if defined(Q_OS_LINUX)
        static const qsizetype page = sysconf(_SC_PAGESIZE);
        from = (from + page - 1) / page * page;
        to = to / page * page;
        if (mapped_ && to > from)
            madvise(const_cast<char*>(data_.constData()) + from, size_t(to - from), MADV_DONTNEED);
        return to;
#else
        Q_UNUSED(from);
        return to;
#endif
    }

    static constexpr qsizetype kStep = 1 << 20;
    bool mapped_ = false;
    qsizetype dropped_ = 0;
    qsizetype pos_ = 0;
    qsizetype reportAt_ = kStep;
    int line_ = 0;
    Pair back_;
    bool pushed_ = false;
    std::unique_ptr<Document> doc_;
    std::vector<Pair> g_, sub_;
    std::unordered_map<quint64, Entity*> images_; // imagedef handle -> image
    std::unordered_set<quint64> provisional_;     // handles entities hold until the file gives them
    std::vector<Entity*> mended_;                 // entities whose handle was used before or empty
    quint64 seed_ = 0;
    std::vector<std::pair<QString, QString>> pendingVars_;
    // the entities hold their names as read until the tables are complete
    std::vector<Entity*> pendingNames_;
    std::vector<Entity*> pendingXData_;
    std::map<QString, quint64> recordHandles_;
    std::map<QString, KeptGroups> recordGroups_; // block record groups after the name
    std::vector<std::pair<QString, quint64>> styleRefs_; // linetype, text style handle of its elements
    EntityAccess raw_;
    mutable DxfTextCodec codec_; // set from the header and the survey
    mutable bool surveyed_ = false;
    bool preR13_ = false; // an R12 drawing or older: no subclass markers, no block records
    std::vector<std::pair<QByteArray, QString>> names_; // made with codec_ as it stands
    struct Recent {
        QByteArray bytes;
        QString text;
    };
    static constexpr qsizetype kRecentBytes = 64;
    mutable std::array<Recent, 256> recent_; // texts of bytes above 0x7F lately decoded, by hash; made with codec_ as it stands
};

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

void Reader::skipSection()
{
    while (true) {
        Pair p = must();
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

void Reader::tables()
{
    Pair p;
    while (nextRecord(p, "TABLE")) {
        QString table;
        quint64 tableHandle = 0;
        for (const Pair& q : g_) {
            if (q.code == 2 && table.isEmpty())
                table = text(q).trimmed().toUpper();
            else if (q.code == 5 && !tableHandle)
                tableHandle = handle(q);
        }
        if (tableHandle) {
            doc_->reserveHandle(tableHandle);
            doc_->structuralHandles()[QStringLiteral("TABLE:") + table] = tableHandle;
        }
        while (true) {
            Pair r = must();
            if (is(r, "ENDTAB"))
                break;
            if (is(r, "ENDSEC"))
                error(r.line, QStringLiteral("表 %1 缺少结束标记 ENDTAB").arg(table));
            tableRecord(r);
        }
    }
    linetypeStyles();
}

// One record of a table, its groups read after `r`.
void Reader::tableRecord(const Pair& r)
{
    const QString type = text(r).trimmed().toUpper();
    collect(g_);
    QString name;
    quint64 h = 0;
    // a dimension style's handle is its 105: its 5 was the arrow block's name in R12
    const int handleCode = type == QLatin1String("DIMSTYLE") ? 105 : 5;
    for (const Pair& q : g_) {
        if (q.code == 2 && name.isEmpty())
            name = text(q);
        else if (q.code == handleCode && !h)
            h = handle(q);
    }
    if (name.isEmpty() && type != QLatin1String("STYLE")) // a shape file's style has no name
        return;
    if ((type == QLatin1String("VPORT") && name.compare(QLatin1String("*ACTIVE"), Qt::CaseInsensitive) != 0)
        || type == QLatin1String("VIEW") || type == QLatin1String("UCS") || type == QLatin1String("DIMSTYLE")) {
        // records the host does not model go back as they came
        doc_->kept().tableRecords[type].push_back({keep(r, true), keptOf(g_)});
        keepTop(h);
    }
    if (h) {
        doc_->reserveHandle(h);
        // records the host writes itself keep their handles too
        const QString key = type + QLatin1Char(':') + name.toUpper();
        if (key == QLatin1String("VPORT:*ACTIVE") || key == QLatin1String("LTYPE:BYBLOCK")
            || key == QLatin1String("LTYPE:BYLAYER") || key == QLatin1String("DIMSTYLE:STANDARD"))
            doc_->structuralHandles()[key] = h;
    }
    if (type == QLatin1String("LAYER"))
        layerRecord(name, h);
    else if (type == QLatin1String("LTYPE"))
        linetypeRecord(name, h);
    else if (type == QLatin1String("STYLE"))
        styleRecord(name, h);
    else if (type == QLatin1String("APPID"))
        doc_->RegisteredApplications().addAsRead(name).handle = h;
    else if (type == QLatin1String("BLOCK_RECORD"))
        blockRecord(name, h);
}

void Reader::layerRecord(const QString& name, quint64 h)
{
    Layer& l = doc_->Layers().addAsRead(name);
    l.handle = h;
    for (const Pair& q : g_) {
        if (q.code == 62) {
            const int c = int(integer(q));
            l.Color = std::abs(c);
            l.LayerOn = c >= 0;
        } else if (q.code == 70) {
            const int f = int(integer(q));
            l.Freeze = f & 1;
            l.Lock = f & 4;
        } else if (q.code == 6)
            l.Linetype = text(q);
    }
}

void Reader::linetypeRecord(const QString& name, quint64 h)
{
    if (name.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("ByBlock"), Qt::CaseInsensitive) == 0)
        return;
    Linetype& l = doc_->Linetypes().addAsRead(name);
    l.handle = h;
    l.pattern.clear();
    l.elements.clear();
    for (const Pair& q : g_) {
        if (q.code == 49) {
            l.pattern.push_back(real(q));
            l.elements.emplace_back();
        } else if (!l.elements.empty()) {
            l.elements.back().groups.push_back({q.code, keep(q)});
            if (q.code == 340)
                styleRefs_.push_back({l.Name, handle(q)});
        } else if (q.code == 3)
            l.Description = text(q);
    }
}

void Reader::styleRecord(const QString& name, quint64 h)
{
    int flags = 0;
    QString font;
    for (const Pair& q : g_) {
        if (q.code == 70)
            flags = int(integer(q));
        else if (q.code == 3)
            font = text(q);
    }
    // a shape file has no name of its own: "*" and its file's name
    const QString key = (flags & 1) && name.isEmpty() ? QLatin1Char('*') + font : name;
    if (key.isEmpty() || key == QLatin1String("*"))
        return;
    if (key != name && !doc_->TextStyles().find(key)) {
        // a name no style may take: kept beside the styles, never chosen as one
        TextStyle shape;
        shape.Name = key;
        doc_->TextStyles().items().push_back(shape);
    }
    TextStyle& st = doc_->TextStyles().addAsRead(key);
    st.handle = h;
    st.flags = flags;
    for (const Pair& q : g_) {
        if (q.code == 71)
            st.generation = int(integer(q));
        else if (q.code == 42)
            st.lastHeight = real(q);
        if (q.code == 3)
            st.fontFile = text(q);
        else if (q.code == 4)
            st.bigFontFile = text(q);
        else if (q.code == 40)
            st.height = real(q);
        else if (q.code == 41)
            st.widthFactor = real(q);
        else if (q.code == 50)
            st.oblique = real(q) * kDeg;
    }
}

// A block's record: its handle, and its groups after the name kept.
void Reader::blockRecord(const QString& name, quint64 h)
{
    recordHandles_[name.toUpper()] = h;
    KeptGroups after;
    bool named = false;
    for (const Pair& q : g_) {
        if (named)
            after.push_back({q.code, keep(q)});
        else if (q.code == 2)
            named = true;
    }
    recordGroups_[name.toUpper()] = std::move(after);
}

// The styles of complex linetypes by name (the style table may follow).
void Reader::linetypeStyles()
{
    for (const auto& [ltName, styleHandle] : styleRefs_) {
        Linetype* l = doc_->Linetypes().find(ltName);
        if (!l)
            continue;
        QString style;
        for (const TextStyle& st : doc_->TextStyles().items())
            if (st.handle == styleHandle)
                style = st.Name;
        for (LinetypeElement& el : l->elements)
            for (const KeptGroup& k : el.groups)
                if (k.code == 340 && k.value.trimmed().toULongLong(nullptr, 16) == styleHandle)
                    el.style = style;
    }
    styleRefs_.clear();
}

void Reader::blocks()
{
    Pair p;
    while (nextRecord(p, "BLOCK")) {
        QString name;
        Point base;
        int flags = 0;
        quint64 h = 0;
        for (const Pair& q : g_) {
            if (q.code == 2)
                name = text(q);
            else if (q.code == 5)
                h = handle(q);
            else if (q.code == 10)
                base.x = real(q);
            else if (q.code == 20)
                base.y = real(q);
            else if (q.code == 30)
                base.z = real(q);
            else if (q.code == 70)
                flags = int(integer(q));
        }
        if (name.isEmpty())
            error(p.line, QStringLiteral("块没有名称"));
        // R12 writers may give the two spaces blocks of their own; later versions name them with "*"
        const bool model = preR13_ && name.compare(QLatin1String("$Model_Space"), Qt::CaseInsensitive) == 0;
        const bool paper = preR13_ && name.compare(QLatin1String("$Paper_Space"), Qt::CaseInsensitive) == 0;
        Block* b = model ? &doc_->ModelSpace() : paper ? &doc_->PaperSpace() : doc_->findBlock(name);
        if (!b) {
            b = &doc_->blockAsRead(base, name);
            b->flags = flags;
        }
        if (h) {
            doc_->reserveHandle(h);
            b->beginHandle = h;
        }
        auto rec = recordHandles_.find(name.toUpper());
        if (rec != recordHandles_.end())
            b->recordHandle = rec->second;
        auto recGroups = recordGroups_.find(name.toUpper());
        if (recGroups != recordGroups_.end())
            b->recordGroups = recGroups->second;
        entities(*b, "ENDBLK");
        collect(g_); // ENDBLK's groups
        for (const Pair& q : g_)
            if (q.code == 5) {
                b->endHandle = handle(q);
                doc_->reserveHandle(b->endHandle);
            }
    }
}

void Reader::entities(Block& target, const char* endMarker)
{
    while (true) {
        const Pair p = must();
        if (p.code != 0)
            error(p.line, QStringLiteral("此处应为实体，却是组码 %1").arg(p.code));
        if (is(p, endMarker))
            return;
        if (is(p, "ENDSEC") || is(p, "EOF"))
            error(p.line, QStringLiteral("%1 之前缺少结束标记 %2").arg(head(p.value.trimmed()), QLatin1String(endMarker)));
        entity(p, target);
    }
}

bool Reader::entity(const Pair& start, Block& target)
{
    std::optional<EntityKind> kind = kindOfDxfName(start.value.trimmed()); // else kept as read
    collect(g_);
    KeptGroups app = takeAppGroups(g_);
    if (!kind)
        return foreign(start, target, std::move(app));
    CommonValues common;
    const size_t xstart = commonGroups(common); // where the extended data starts
    if (!modelled(*kind, xstart))
        return foreign(start, target, std::move(app));
    Entity* e = place(target, *kind, common, std::move(app));
    Entity::Data& d = e->data();
    Reading r{dxf::kindGroups(*kind)};
    for (size_t i = 0; i < xstart; ++i) {
        const Pair& q = g_[i];
        if (const dxf::Group* g = r.kind.of(q.code))
            readGroup(*g, q, d, r);
        else if (r.kind.rest >= 0) {
            readSpecial(r.kind.groups[size_t(r.kind.rest)].special, q, d, r);
        }
    }
    XData x = xdataFrom(g_, xstart);
    if (d.v.size() < r.kind.minVertices)
        d.v.resize(r.kind.minVertices);
    for (const dxf::Group& g : r.kind.groups)
        if (g.value() == dxf::Value::Special)
            afterGroups(g.special, e, r, start);
    if (!x.empty()) {
        raw_.setXData(e, std::move(x));
        pendingXData_.push_back(e);
    }
    doc_->entityChanged(e);
    if (*kind != EntityKind::BlockReference) // its box follows its block's content
        e->box(); // measured while its data is at hand
    return true;
}

// Reads the groups every entity carries; returns where the extended data
// starts.
size_t Reader::commonGroups(CommonValues& c)
{
    for (size_t i = 0; i < g_.size(); ++i) {
        const Pair& q = g_[i];
        if (q.code >= 1000)
            return i;
        const std::optional<dxf::Common> what = dxf::commonGroupOf(q.code);
        if (!what)
            continue;
        switch (*what) {
        case dxf::Common::Handle:
            c.handleEmpty = q.value.trimmed().isEmpty();
            c.handle = c.handleEmpty ? 0 : handle(q);
            break;
        case dxf::Common::Layer: c.layer = name(q); break;
        case dxf::Common::Linetype: c.linetype = name(q); break;
        case dxf::Common::Colour: c.color = int(integer(q)); break;
        case dxf::Common::Visibility: c.visible = integer(q) == 0; break;
        case dxf::Common::PaperSpace: c.paper = integer(q) == 1; break;
        case dxf::Common::LinetypeScale: c.ltscale = real(q); break;
        case dxf::Common::Lineweight: c.lineweight = int(integer(q)); break;
        }
    }
    return g_.size();
}

// False for what the host keeps as read although its type is modelled
// (meshes, arrays of block references); a 3D polyline tells itself by its
// flags.
bool Reader::modelled(EntityKind& kind, size_t xstart)
{
    const bool polyline = kind == EntityKind::Polyline2d;
    for (size_t i = 0; i < xstart; ++i) {
        const Pair& q = g_[i];
        if (polyline && q.code == 70) {
            const int f = int(integer(q));
            if (f & (16 | 64)) // meshes
                return false;
            if (f & 8)
                kind = EntityKind::Polyline3d;
        }
        if (kind == EntityKind::BlockReference && (q.code == 70 || q.code == 71) && integer(q) > 1)
            return false; // columns and rows
    }
    return true;
}

Entity* Reader::place(Block& target, EntityKind kind, const CommonValues& c, KeptGroups app)
{
    Block& owner = (c.paper && target.isModelSpace()) ? doc_->PaperSpace() : target;
    Entity* e = owner.create(kind);
    keepHandle(e, c.handle, c.handleEmpty);
    auto& d = e->data();
    if (!app.empty())
        d.rareMut().appGroups = std::move(app);
    // names are checked against the tables once everything is read
    raw_.holdNames(e, c.layer, c.linetype);
    pendingNames_.push_back(e);
    raw_.setColor(e, c.color < 0 || c.color > 256 ? ColorByLayer : c.color, c.visible);
    d.ltscale = c.ltscale > 0 && std::isfinite(c.ltscale) ? c.ltscale : 1;
    d.lineweight = c.lineweight;
    return e;
}

// Inlined into the loop over an entity's groups, as it was before its rows
// were typed: out of line it costs about a tenth of that loop.
[[gnu::always_inline]] inline void Reader::readGroup(const dxf::Group& g, const Pair& q, Entity::Data& d, Reading& r)
{
    using dxf::Value;
    switch (g.value()) {
    case Value::Marker:
    case Value::Fixed:
        break;
    case Value::Real: put<Value::Real>(g, d, real(q)); break;
    case Value::Angle: put<Value::Angle>(g, d, real(q) * kDeg); break;
    case Value::Int: put<Value::Int>(g, d, int(integer(q))); break;
    case Value::Text: put<Value::Text>(g, d, text(q)); break;
    case Value::Name: put<Value::Name>(g, d, name(q)); break;
    case Value::Handle: put<Value::Handle>(g, d, handle(q)); break;
    case Value::Vertex:
        if (d.v.size() <= size_t(g.index))
            d.v.resize(size_t(g.index) + 1);
        component(d.v[size_t(g.index)], dxf::pointComponent(g, q.code)) = real(q);
        break;
    case Value::Point:
        component(*g.field<Value::Point>().fill(d), dxf::pointComponent(g, q.code)) = real(q);
        break;
    case Value::ElevationPoint:
        if (dxf::pointComponent(g, q.code) == 2)
            put<Value::ElevationPoint>(g, d, real(q));
        break;
    case Value::OriginPoint:
        if (dxf::pointComponent(g, q.code) == 2)
            put<Value::OriginPoint>(g, d, real(q));
        break;
    case Value::VertexCount:
        d.v.reserve(size_t(std::clamp<long long>(integer(q), 0, (data_.size() - pos_) / 12)));
        break;
    case Value::Special:
        readSpecial(g.special, q, d, r);
        break;
    }
}

// A group of what only one kind has.
void Reader::readSpecial(dxf::Special s, const Pair& q, Entity::Data& d, Reading& r)
{
    using dxf::Special;
    switch (s) {
    case Special::MTextString:
        d.placedMut().textString() += text(q);
        if (q.value.contains('^'))
            noteCarets(q.value, d);
        break;
    case Special::MTextExtras: mtextExtras(q, d); break;
    case Special::LwPolylineVertices: lwPolylineVertices(q, d, r); break;
    case Special::PolylineWidth: polylineWidth(q, r); break;
    case Special::AttributesFollow:
        if (integer(q) == 1)
            r.follows = true;
        break;
    case Special::ImageDefinition: d.rareMut().imageDefHandle = handle(q); break;
    case Special::ImageClipBoundary: imageClipBoundary(q, d); break;
    case Special::RegionBody: d.rareMut().extra.push_back({q.code, text(q)}); break;
    case Special::None:
    case Special::PolylineVertices:
    case Special::BlockAttributes:
        break;
    }
}

// What only one kind has, once its groups are read.
void Reader::afterGroups(dxf::Special s, Entity* e, Reading& r, const Pair& start)
{
    Entity::Data& d = e->data();
    using dxf::Special;
    switch (s) {
    case Special::LwPolylineVertices: lwPolylineWidths(d, r, start); break;
    case Special::PolylineWidth:
        if (r.has40 && r.has41 && r.w40 == r.w41)
            d.constWidth = r.w40;
        break;
    case Special::PolylineVertices: polylineVertices(d, r); break;
    case Special::BlockAttributes:
        if (r.follows)
            blockAttributes(d);
        break;
    case Special::ImageDefinition: imageDefinition(e); break;
    case Special::RegionBody: regionBody(d); break;
    default: break;
    }
}

// An mtext's literal carets go back in the form its file wrote them: bare
// where no escape is read ("\S1^2;"), else as "^ ".
void Reader::noteCarets(QByteArrayView v, Entity::Data& d)
{
    for (qsizetype i = v.indexOf('^'); i >= 0; i = v.indexOf('^', i + 2)) {
        const char n = i + 1 < v.size() ? v[i + 1] : '\0';
        if (n == ' ') { // "^ " once: that form stays
            if (d.rare().bareCarets)
                d.rareMut().bareCarets = false;
            return;
        }
        if (n < '@' || n > '_')
            d.rareMut().bareCarets = true;
    }
}

// The groups of an mtext it does not model, kept to be written back.
void Reader::mtextExtras(const Pair& q, Entity::Data& d)
{
    for (int common : {5, 330, 100, 8, 6, 62, 60, 67, 102, 360})
        if (q.code == common)
            return;
    d.rareMut().extra.push_back({q.code, text(q)});
}

void Reader::lwPolylineVertices(const Pair& q, Entity::Data& d, Reading& r)
{
    if (q.code == 10) {
        Vertex v;
        v.x = real(q);
        d.v.push_back(v);
        return;
    }
    if (d.v.empty())
        return;
    Vertex& v = d.v.back();
    switch (q.code) {
    case 20: v.y = real(q); break;
    case 40: v.startWidth = real(q); r.widthsSeen = true; break;
    case 41: v.endWidth = real(q); r.widthsSeen = true; break;
    case 42: v.bulge = real(q); break;
    default: break;
    }
}

// A vertex without widths of its own takes the constant width.
void Reader::lwPolylineWidths(Entity::Data& d, const Reading& r, const Pair& start)
{
    // extended data has no code below 1000: any 43 is the constant width's
    const bool constWidth = std::any_of(g_.begin(), g_.end(), [](const Pair& q) { return q.code == 43; });
    if (constWidth || !r.widthsSeen)
        for (Vertex& v : d.v) {
            v.startWidth = v.startWidth == 0 ? d.constWidth : v.startWidth;
            v.endWidth = v.endWidth == 0 ? d.constWidth : v.endWidth;
        }
    if (d.v.size() < 1)
        error(start.line, QStringLiteral("多段线没有顶点"));
}

void Reader::polylineWidth(const Pair& q, Reading& r)
{
    if (q.code == 40) {
        r.w40 = real(q);
        r.has40 = true;
    } else {
        r.w41 = real(q);
        r.has41 = true;
    }
}

// The vertices of an old-style polyline and their end marker.
void Reader::polylineVertices(Entity::Data& d, const Reading& r)
{
    const bool is3d = r.kind.kind == EntityKind::Polyline3d;
    std::vector<quint64> subs;
    while (true) {
        Pair p = must();
        if (p.code != 0)
            error(p.line, QStringLiteral("此处应为顶点 VERTEX"));
        if (is(p, "SEQEND")) {
            subs.push_back(seqendHandle());
            break;
        }
        if (!is(p, "VERTEX"))
            error(p.line, QStringLiteral("多段线缺少结束标记 SEQEND"));
        collect(sub_);
        Vertex v;
        v.startWidth = r.has40 ? r.w40 : 0;
        v.endWidth = r.has41 ? r.w41 : 0;
        int vf = 0;
        quint64 vh = 0;
        for (const Pair& q : sub_) {
            switch (q.code) {
            case 10: v.x = real(q); break;
            case 20: v.y = real(q); break;
            case 30: v.z = real(q); break;
            case 40: v.startWidth = real(q); break;
            case 41: v.endWidth = real(q); break;
            case 42: v.bulge = real(q); break;
            case 70: vf = int(integer(q)); break;
            case 5: vh = handle(q); break;
            default: break;
            }
        }
        if (!is3d)
            v.z = d.elevation;
        subs.push_back(vh);
        if ((vf & 8) && (d.polyFlags & 4)) { // made by the spline fit: the curve, not the frame
            d.rareMut().fit.push_back(v);
            continue;
        }
        d.v.push_back(v);
        d.rareMut().vertexFlags.push_back(is3d ? (vf & ~32) : vf);
    }
    keepSubHandles(d, subs);
}

// The ATTRIB records of a block reference and their end marker.
void Reader::blockAttributes(Entity::Data& d)
{
    std::vector<quint64> subs;
    while (true) {
        Pair p = must();
        if (is(p, "SEQEND")) {
            subs.push_back(seqendHandle());
            break;
        }
        if (!is(p, "ATTRIB"))
            error(p.line, QStringLiteral("块参照的属性缺少结束标记 SEQEND"));
        collect(sub_);
        RawGroups a;
        quint64 ah = 0;
        for (const Pair& q : sub_) {
            if (q.code == 5)
                ah = handle(q);
            else if (q.code != 330)
                a.push_back({q.code, text(q)});
        }
        d.rareMut().attribs.push_back(a);
        subs.push_back(ah);
    }
    keepSubHandles(d, subs);
}

// The image's definition and reactor objects are read later, in the
// objects section: their handles are kept for them.
void Reader::imageDefinition(Entity* e)
{
    const EntityRare& rare = e->data().rare();
    if (!rare.imageDefHandle)
        return;
    images_[rare.imageDefHandle] = e;
    doc_->reserveHandle(rare.imageDefHandle);
    doc_->reserveHandle(rare.imageReactorHandle);
}

void Reader::imageClipBoundary(const Pair& q, Entity::Data& d)
{
    if (q.code == 14)
        d.rareMut().clip.push_back({real(q), 0});
    else if (q.code == 24 && !d.rareMut().clip.empty())
        d.rareMut().clip.back().y = real(q);
}

// The outline from the body's lines and arcs (other edge kinds: kept, not drawn).
void Reader::regionBody(Entity::Data& d)
{
    QStringList lines;
    for (const RawGroup& g : d.rare().extra) {
        if (g.code == 1)
            lines << g.value;
        else if (g.code == 3 && !lines.isEmpty())
            lines.back() += g.value;
    }
    d.rareMut().regionLoops = regionLoopsOf(lines);
    for (const std::vector<Vertex>& loop : d.rare().regionLoops) {
        Chain c;
        c.closed = true;
        c.pts.push_back({loop.front().x, loop.front().y});
        for (size_t i = 0; i < loop.size(); ++i) {
            const Vertex &a = loop[i], &b = loop[(i + 1) % loop.size()];
            appendBulgeArc(c.pts, {a.x, a.y}, {b.x, b.y}, a.bulge);
        }
        c.pts.pop_back(); // back at the start
        d.rareMut().regionShape.push_back(std::move(c));
    }
}

// An entity of a kind the host does not model: its common groups are read,
// the rest kept as it came, with the records that follow it (vertices,
// attributes) up to its SEQEND.
bool Reader::foreign(const Pair& start, Block& target, KeptGroups app)
{
    size_t xstart = g_.size();
    for (size_t i = 0; i < g_.size(); ++i)
        if (g_[i].code >= 1000) {
            xstart = i;
            break;
        }
    // the common groups reach the first subclass marker after AcDbEntity;
    // a file without markers has no such end
    bool marked = false;
    size_t commonEnd = xstart;
    for (size_t i = 0; i < xstart; ++i)
        if (g_[i].code == 100) {
            if (!marked && g_[i].value.trimmed() == "AcDbEntity") {
                marked = true;
            } else {
                commonEnd = i;
                break;
            }
        }
    quint64 h = 0;
    bool handleSeen = false, handleEmpty = false, ownerSeen = false, markerSeen = false, paper = false, visible = true, follows = false;
    QString layer = QStringLiteral("0"), linetype = QStringLiteral("ByLayer");
    int color = ColorByLayer;
    KeptGroups body;
    for (size_t i = 0; i < xstart; ++i) {
        const Pair& q = g_[i];
        if (q.code == 66 && integer(q) == 1)
            follows = true;
        if (i < commonEnd) {
            if (q.code == 5 && !handleSeen) {
                handleSeen = true;
                handleEmpty = q.value.trimmed().isEmpty();
                h = handleEmpty ? 0 : handle(q);
                continue;
            }
            if (q.code == 330 && !ownerSeen && !markerSeen) {
                ownerSeen = true;
                continue;
            }
            if (q.code == 100 && marked && !markerSeen) {
                markerSeen = true;
                continue;
            }
            switch (q.code) {
            case 8: layer = text(q); continue;
            case 6: linetype = text(q); continue;
            case 62: color = int(integer(q)); continue;
            case 60: visible = integer(q) == 0; continue;
            case 67: paper = integer(q) == 1; continue;
            default: break;
            }
        }
        body.push_back({q.code, keep(q)});
    }
    XData x = xdataFrom(g_, xstart);
    const QByteArray type = keep(start, true);
    Block& owner = (paper && target.isModelSpace()) ? doc_->PaperSpace() : target;
    Entity* e = owner.create(EntityKind::Foreign);
    keepHandle(e, h, handleEmpty);
    raw_.holdNames(e, layer, linetype);
    pendingNames_.push_back(e);
    if (color < 0 || color > 256)
        color = ColorByLayer;
    raw_.setColor(e, color, visible);
    auto& d = e->data();
    d.rareMut().foreignType = type;
    d.rareMut().foreignBody = std::move(body);
    d.rareMut().foreignSubclassed = marked;
    d.rareMut().appGroups = std::move(app);
    if (follows || type == "POLYLINE")
        foreignParts(d, type);
    if (!x.empty()) {
        raw_.setXData(e, std::move(x));
        pendingXData_.push_back(e);
    }
    doc_->entityChanged(e);
    return true;
}

// The records that follow a kept entity (vertices, attributes), kept as
// read up to its SEQEND; their handles are kept when every one has one.
void Reader::foreignParts(Entity::Data& d, const QByteArray& type)
{
    std::vector<quint64> subs;
    while (true) {
        const Pair p = must();
        const bool end = is(p, "SEQEND");
        if (p.code != 0 || !(end || is(p, "VERTEX") || is(p, "ATTRIB")))
            error(p.line, QStringLiteral("%1 缺少结束标记 SEQEND").arg(head(type)));
        collect(sub_);
        quint64 sh = 0;
        for (const Pair& q : sub_)
            if (q.code == 5) {
                sh = handle(q);
                break;
            }
        d.rareMut().foreignParts.push_back({keep(p, true), keptOf(sub_)});
        subs.push_back(sh);
        if (end)
            break;
    }
    if (std::find(subs.begin(), subs.end(), quint64(0)) == subs.end()) {
        for (quint64 s : subs)
            doc_->reserveHandle(s);
        d.rareMut().subHandles = subs;
    }
}

void Reader::objects()
{
    std::unordered_map<quint64, QString> groupNames; // group handle -> name
    quint64 root = 0, groupDict = 0, imageDict = 0;
    KeptContent& kept = doc_->kept();
    bool firstDict = true;
    Pair p;
    while (nextRecord(p)) {
        const QByteArray type = keep(p, true);
        quint64 h = 0;
        for (const Pair& q : g_)
            if (q.code == 5) {
                h = handle(q);
                break;
            }
        if (h)
            doc_->reserveHandle(h);
        if (type == "DICTIONARY") {
            QString key;
            if (firstDict) {
                root = h;
                firstDict = false;
                QByteArray rawKey;
                for (const Pair& q : g_) {
                    if (q.code == 3) {
                        key = text(q);
                        rawKey = keep(q);
                    } else if (q.code == 350 && key == QLatin1String("ACAD_GROUP")) {
                        groupDict = handle(q);
                    } else if (q.code == 350 && key == QLatin1String("ACAD_IMAGE_DICT")) {
                        imageDict = handle(q);
                        doc_->structuralHandles()[QStringLiteral("DICT:ACAD_IMAGE_DICT")] = imageDict;
                    } else if ((q.code == 350 || q.code == 360) && !key.isEmpty()) {
                        kept.rootEntries.push_back({3, rawKey});
                        kept.rootEntries.push_back({q.code, keep(q)});
                    }
                }
                if (root) // one without a handle gets its own when saved
                    doc_->structuralHandles()[QStringLiteral("DICT:ROOT")] = root;
                if (groupDict)
                    doc_->structuralHandles()[QStringLiteral("DICT:ACAD_GROUP")] = groupDict;
            } else if (h && h == groupDict) {
                for (const Pair& q : g_) {
                    if (q.code == 3)
                        key = text(q);
                    else if (q.code == 350)
                        groupNames[handle(q)] = key;
                }
            } else if (!h || h != imageDict) {
                kept.objects.push_back({type, keptOf(g_)});
                keepTop(h);
            }
        } else if (type == "GROUP") {
            auto it = groupNames.find(h);
            if (it == groupNames.end() || it->second.isEmpty() || doc_->findGroup(it->second))
                continue;
            Group& grp = doc_->groupAsRead(it->second);
            grp.handle = h;
            std::vector<Entity*> members;
            for (const Pair& q : g_) {
                if (q.code == 300)
                    grp.description = text(q);
                else if (q.code == 340)
                    if (Entity* e = doc_->findHandle(handle(q)))
                        members.push_back(e);
            }
            grp.AppendItems(members);
        } else if (type == "IMAGEDEF") {
            auto it = images_.find(h);
            if (it == images_.end())
                continue;
            for (const Pair& q : g_)
                if (q.code == 1)
                    it->second->data().placedMut().imageFile() = text(q);
        } else if (type != "IMAGEDEF_REACTOR") {
            // the host writes groups, images and their reactors itself
            kept.objects.push_back({type, keptOf(g_)});
            keepTop(h);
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

} // namespace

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
    if (!openRegularFile(f)) // a drawing: the reader keeps its own checks
        throw UnreadableDrawing(QStringLiteral("文件无法打开读取"));
    // Mapped, the file is read in place; a file that cannot be mapped is read whole.
    const qint64 size = f.size();
    uchar* mapped = size > 0 ? f.map(0, size) : nullptr;
    const QByteArray bytes = mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size))
                                    : f.readAll();
    DocumentHost* noteTo = encodingNoteTo ? encodingNoteTo : app;
    std::unique_ptr<Document> doc;
    if (isBinaryDxf(bytes)) {
        const QByteArray ascii = asciiFromBinaryDxf(bytes);
        doc = Reader(ascii, QFileInfo(path).fileName(), noteTo).run(app);
    } else {
        doc = Reader(bytes, QFileInfo(path).fileName(), noteTo, mapped != nullptr).run(app);
    }
    doc->setFullName(QFileInfo(path).absoluteFilePath());
    doc->setDiskStamp(stampOf(f.handle())); // the file as read, not as it may be by now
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
