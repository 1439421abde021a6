#include "cad/dxf/dxf_tagger.h"

#include "platform/text_rule.h"

#include <QHash>
#include <algorithm>
#include <optional>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kelvor::cad::reading {

void error(int line, const QString& what)
{
    throw UnreadableDrawing(QStringLiteral("第 %1 行：%2").arg(line).arg(what));
}

QString outOfRange(const Pair& p)
{
    return QStringLiteral("组码 %1 的值“%2”超出范围").arg(p.code).arg(head(p.value.trimmed()));
}

// A handle as files write it, hex digits alone, read without Qt's general
// number parser: every record of a big drawing has one.
static std::optional<quint64> plainHex(QByteArrayView v)
{
    v = v.trimmed();
    if (v.isEmpty() || v.size() > 16)
        return std::nullopt;
    quint64 h = 0;
    for (const char c : v) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            return std::nullopt;
        h = h << 4 | quint64(d);
    }
    return h;
}

quint64 handle(const Pair& p)
{
    if (const std::optional<quint64> h = plainHex(p.value))
        return *h;
    bool ok = false;
    const quint64 h = QString::fromLatin1(p.value.trimmed()).toULongLong(&ok, 16);
    if (!ok)
        error(p.line + 1, QStringLiteral("组码 %1 的值“%2”不是句柄").arg(p.code).arg(head(p.value)));
    return h;
}

int Tagger::checkedCode(QByteArrayView c, int line)
{
    c = c.trimmed();
    int code = 0;
    const auto r = std::from_chars(c.data(), c.data() + c.size(), code);
    if (c.isEmpty() || r.ec != std::errc() || r.ptr != c.data() + c.size())
        error(line, QStringLiteral("此处应为组码，却是“%1”").arg(head(c)));
    return code;
}

Tagger::Tagger(const QByteArray& bytes, bool mapped)
    : data_(bytes)
    , mapped_(mapped)
{
    if (QByteArrayView(data_).startsWith("\xEF\xBB\xBF"))
        pos_ = 3; // the mark some editors put first
}

void Tagger::collect(std::vector<Pair>& out, bool noteHandle)
{
    out.clear();
    while (true) {
        const Pair p = must();
        if (p.code == 0) {
            pushBack(p);
            return;
        }
        if (noteHandle && (p.code == 5 || p.code == 105)) {
            const std::optional<quint64> plain = plainHex(p.value);
            const quint64 h = plain ? *plain : p.value.trimmed().toULongLong(nullptr, 16);
            if (h >> 32)
                seenWide_.push_back(h);
            else
                seen_.push_back(quint32(h));
        }
        out.push_back(p);
    }
}

bool Tagger::nextRecord(Pair& p, std::vector<Pair>& groups, const char* type)
{
    while (true) {
        p = must();
        if (p.code == 0 && is(p, "ENDSEC"))
            return false;
        if (p.code == 0 && (!type || is(p, type))) {
            collect(groups);
            return true;
        }
    }
}

// Pages of a mapped file read already leave the process (touched again,
// they come back from the file): reading costs the drawing's memory, not
// the file's too.
void Tagger::report()
{
    reportAt_ = pos_ + kStep;
    static_assert(kDigestChunk <= kStep); // digested before given back
    digestTo(pos_ / kDigestChunk * kDigestChunk);
    dropped_ = std::max(dropped_, giveBack(dropped_, pos_ - kStep));
    if (const FileProgress& progress = fileProgress())
        progress(pos_, data_.size());
}

void Tagger::digestTo(qsizetype to)
{
    if (to > digested_)
        digest_ = digestOf(QByteArrayView(data_).sliced(digested_, to - digested_), digest_);
    digested_ = std::max(digested_, to);
}

quint64 Tagger::digest()
{
    digestTo(data_.size());
    return digest_;
}

bool Tagger::utf8From(QByteArrayView first) const
{
    Utf8Survey s;
    for (qsizetype at = first.data() - data_.constData(); at < data_.size() && !s.refuted(); at += kStep) {
        const qsizetype n = std::min(kStep, data_.size() - at);
        s.feed(QByteArrayView(data_).sliced(at, n));
        if (at > pos_ + kStep)
            giveBack(at, at + n); // reading comes back to them
    }
    return s.utf8();
}

// Gives back the whole pages of [from, to) of a mapped file; returns where
// they end.
qsizetype Tagger::giveBack(qsizetype from, qsizetype to) const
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

// Bytes that are no text would come back as "?" when the drawing is saved,
// which can turn a good name into a bad one: they are refused.
QString TagTexts::decoded(const Pair& p) const
{
    surveyFrom(p.value);
    // A sheet's notes repeat ("菜地", "砼2"): a text decoded lately is taken
    // again, its characters shared, instead of decoded anew.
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

QString TagTexts::name(const Pair& p)
{
    for (const auto& [bytes, text] : names_)
        if (bytes == p.value)
            return text;
    QString t = text(p);
    if (names_.size() < 64)
        names_.push_back({p.value.toByteArray(), t});
    return t;
}

EntityName TagTexts::entityName(const Pair& p)
{
    for (const auto& [bytes, id] : entityNames_)
        if (bytes == p.value)
            return id;
    const EntityName id = EntityName::of(name(p));
    if (entityNames_.size() < 64)
        entityNames_.push_back({p.value.toByteArray(), id});
    return id;
}

QByteArray TagTexts::keep(const Pair& p, bool trimmed) const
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

KeptGroups TagTexts::keptOf(const std::vector<Pair>& g) const
{
    KeptGroups out;
    out.reserve(g.size());
    for (const Pair& q : g)
        out.push_back({q.code, keep(q)});
    return out;
}

void TagTexts::setVersion(QByteArrayView acadver)
{
    codec_.setVersion(acadver);
    forget();
}

void TagTexts::setCodePage(QByteArrayView dwgcodepage)
{
    codec_.setCodePage(dwgcodepage);
    forget();
}

void TagTexts::surveyFrom(QByteArrayView first) const
{
    if (surveyed_)
        return;
    surveyed_ = true;
    codec_.setSurvey(tags_.utf8From(first));
}

void TagTexts::forget()
{
    names_.clear();
    entityNames_.clear();
    recent_.fill({});
}

void TagTexts::notText(const Pair& p) const
{
    error(p.line + 1,
          QStringLiteral("组码 %1 的文字“%2”不是 %3 编码").arg(p.code).arg(head(p.value), codec_.triedNames()));
}

} // namespace kelvor::cad::reading
