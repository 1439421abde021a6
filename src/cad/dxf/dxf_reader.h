#pragma once
// The DXF reader's parts, one file per section of the file it reads:
// dxf_reader.cpp (the header, classes and the whole run),
// dxf_reader_tables.cpp, dxf_reader_entities.cpp (blocks and entities) and
// dxf_reader_objects.cpp.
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

namespace kelvor::cad::reading {

constexpr double kDeg = M_PI / 180.0;

struct Pair {
    int code = 0;
    QByteArrayView value;
    int line = 0; // line of the group code
};

inline QString head(QByteArrayView v)
{
    return shownBytes(v);
}

inline bool hasHighBytes(QByteArrayView v)
{
    for (char c : v)
        if (uchar(c) >= 0x80)
            return true;
    return false;
}

// The value with blanks and `c` taken off its end.
inline QByteArrayView stripped(QByteArrayView v, char c)
{
    v = v.trimmed();
    while (v.endsWith(c))
        v.chop(1);
    return v.trimmed();
}

inline const QString kCutShort = QStringLiteral("文件在 EOF 标记之前结束，不完整");

inline QString caretDecode(const QString& s)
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
    void bodies();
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
    void elevate(Entity::Data& d, double elevation);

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
    std::unordered_map<quint64, std::vector<Entity*>> images_; // imagedef handle -> its images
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

} // namespace kelvor::cad::reading
