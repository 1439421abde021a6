/*
 * Turns a DXF file's bytes into code and value pairs, either from one byte array or streamed from
 * a file descriptor in chunks, and turns their values into text. Pairs point into the buffer that
 * holds their bytes, so a buffer stays alive, parked in held_, until release() at the start of the
 * next record says no pair needs it. base_ maps a buffer position to a file offset for progress,
 * surveys and pushed-back pairs. While streaming, each chunk read also feeds a digest. TagTexts
 * decodes values with a codec whose encoding is surveyed once, and caches recent results.
 */
#include "cad/dxf/dxf_tagger.h"

#include "platform/heap.h"
#include "platform/text_rule.h"

#include <QHash>
#include <algorithm>
#include <cstdint>
#include <optional>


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
    // At most 16 hex digits fit 64 bits, so the shifts below cannot overflow: "1A" gives 1·16+10 =
    // 26.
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
    // The fast path covers plain digits; anything else, such as a value with other characters,
    // goes to Qt's parser and fails the read if that refuses it too.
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
    // The whole trimmed text must be the number: " 10" gives 10, while "10a" or an empty line is
    // an error.
    if (c.isEmpty() || r.ec != std::errc() || r.ptr != c.data() + c.size())
        error(line, QStringLiteral("此处应为组码，却是“%1”").arg(head(c)));
    return code;
}

Tagger::Tagger(const QByteArray& bytes)
    : data_(bytes.constData())
    , size_(bytes.size())
    , total_(bytes.size())
    , readTo_(bytes.size())
{
    // Skipping the three-byte UTF-8 byte order mark keeps it out of the first code.
    if (QByteArrayView(data_, size_).startsWith("\xEF\xBB\xBF"))
        pos_ = 3; // the mark some editors put first
}

Tagger::Tagger(int fd, qint64 size, qsizetype chunk)
    : total_(size)
    , fd_(fd)
    , chunk_(chunk)
{
    // chunk_ must divide kDigestChunk so that staged reads fill a digest piece exactly, never
    // overshooting it.
    Q_ASSERT(chunk > 0 && kDigestChunk % chunk == 0);
    // Enough bytes are read to test for the byte order mark, or the file ends.
    while (size_ < 3 && refill()) {
    }
    if (QByteArrayView(data_, size_).startsWith("\xEF\xBB\xBF"))
        pos_ = 3;
}

Tagger::Buffer::Buffer(qsizetype n)
    : bytes(new char[size_t(n)])
    , size(n)
{
    faultIn(bytes.get(), n);
}

namespace {

// Hands `take` the open file's bytes from `at` to `end`, a step at a time,
// until it answers false or a read fails.
template <class Take>
void readOnward(int fd, qint64 at, qint64 end, qsizetype step, Take take)
{
    if (at >= end)
        return;
    const std::unique_ptr<char[]> chunk(new char[size_t(step)]);
    while (at < end) {
        const qsizetype n = readAt(fd, chunk.get(), qsizetype(std::min<qint64>(step, end - at)), at);
        if (n <= 0 || !take(QByteArrayView(chunk.get(), n)))
            return;
        at += n;
    }
}

} // namespace

bool Tagger::blank() const
{
    if (!QByteArrayView(data_, size_).sliced(pos_).trimmed().isEmpty())
        return false;
    bool blank = true;
    // Each step's answer stops the walk at the first step holding anything but whitespace.
    readOnward(fd_, readTo_, total_, kStep, [&](QByteArrayView bytes) { return blank = bytes.trimmed().isEmpty(); });
    return blank;
}

bool Tagger::refill()
{
    // A short read earlier (cut_) means the file ended or failed, so no further read is tried.
    if (fd_ < 0 || readTo_ >= total_ || cut_)
        return false;
    // Without room for a whole chunk, the unread tail starting at pos_ moves to the front of a
    // buffer and positions are rebased.
    if (buffer_.size - size_ < chunk_) {
        const qsizetype line = size_ - pos_; // begun, to be kept
        // The tail slides down in place only if no pair still points before pos_ and the buffer
        // fits the tail plus a chunk.
        if (keepFrom_ >= pos_ && buffer_.size >= line + chunk_) {
            std::memmove(buffer_.bytes.get(), data_ + pos_, size_t(line)); // no pair points before it
        } else {
            Buffer next = std::move(spare_);
            if (next.size < line + chunk_) {
                // Twice the chunk, or more when a long unfinished line needs it, leaves room for
                // the next refills.
                next = Buffer(std::max(2 * chunk_, line + chunk_));
            }
            if (line)
                std::memcpy(next.bytes.get(), data_ + pos_, size_t(line));
            if (keepFrom_ < pos_) { // pairs point into it
                buffer_.base = base_;
                held_.push_back(std::move(buffer_));
            }
            buffer_ = std::move(next);
        }
        // base_ stays the file offset of the buffer's first byte; the report mark and keepFrom_
        // move back by the bytes dropped.
        base_ += pos_;
        reportAt_ -= pos_;
        keepFrom_ = std::max<qsizetype>(keepFrom_ - pos_, 0);
        size_ = line;
        pos_ = 0;
        data_ = buffer_.bytes.get();
    }
    const qsizetype want = qsizetype(std::min<qint64>(chunk_, total_ - readTo_));
    char* into = buffer_.bytes.get() + size_;
    const qsizetype got = std::max<qsizetype>(readAt(fd_, into, want, readTo_), 0);
    // A read that returns less than asked is treated as the end; no later refill tries again.
    cut_ = got < want;
    digestChunk(QByteArrayView(into, got));
    size_ += got;
    readTo_ += got;
    return got > 0;
}

void Tagger::digestChunk(QByteArrayView bytes)
{
    if (chunk_ == kDigestChunk) {
        digest_ = digestOf(bytes, digest_);
        return;
    }
    // Smaller reads are gathered until they make one kDigestChunk, so the digest is computed over
    // the same pieces whatever the read size.
    staged_.insert(staged_.end(), bytes.begin(), bytes.end());
    if (qsizetype(staged_.size()) == kDigestChunk) {
        digest_ = digestOf(QByteArrayView(staged_.data(), kDigestChunk), digest_);
        staged_.clear();
    }
}

void Tagger::release()
{
    // keepFrom_ is the earliest buffer position a live pair may point to; a pushed-back pair's
    // value must survive the next refill.
    if (!pushed_) {
        keepFrom_ = pos_;
    } else if (const qint64 at = offsetOf(back_.value.data()); at >= base_) {
        keepFrom_ = qsizetype(at - base_);
    } else {
        return; // the pair pushed back is in a buffer before: all stay
    }
    // The largest held buffer is kept as spare_ so the next refill can reuse it instead of
    // allocating.
    for (Buffer& b : held_)
        if (b.size > spare_.size)
            spare_ = std::move(b);
    held_.clear();
}

qint64 Tagger::offsetOf(const char* at) const
{
    const auto in = [at](const char* from, qsizetype n) {
        const std::uintptr_t a = std::uintptr_t(at), f = std::uintptr_t(from);
        // The end is inclusive so that an empty value at the very end of a buffer still maps.
        return a >= f && a <= f + std::uintptr_t(n);
    };
    if (in(data_, size_))
        return base_ + (at - data_);
    for (const Buffer& b : held_)
        if (in(b.bytes.get(), b.size))
            return b.base + (at - b.bytes.get());
    Q_ASSERT(false); // a pair released
    return base_;
}

void Tagger::collect(std::vector<Pair>& out, bool noteHandle)
{
    out.clear();
    while (true) {
        const Pair p = must();
        if (p.code == 0) {
            // The next record's code 0 pair is pushed back so nextRecord or the caller reads it
            // again.
            pushBack(p);
            return;
        }
        // Handles are noted for the reader's later pointer check; those below 2^32 go in the
        // narrower list to save memory.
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
    // Releasing here lets buffers from the previous record be dropped before this one's bytes
    // arrive.
    release();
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

void Tagger::report()
{
    // Progress is reported again only after another kStep bytes, in file offsets.
    reportAt_ = pos_ + kStep;
    if (const FileProgress& progress = fileProgress())
        progress(base_ + pos_, total_);
}

quint64 Tagger::digest()
{
    if (fd_ < 0)
        return digestOf(QByteArrayView(data_, size_));
    // Bytes never read for parsing are read now only to finish the digest; the staged remainder is
    // folded in last.
    if (readTo_ < total_ && !cut_) {
        const std::unique_ptr<char[]> chunk(new char[size_t(chunk_)]);
        while (readTo_ < total_ && !cut_) {
            const qsizetype want = qsizetype(std::min<qint64>(chunk_, total_ - readTo_));
            const qsizetype got = std::max<qsizetype>(readAt(fd_, chunk.get(), want, readTo_), 0);
            cut_ = got < want;
            digestChunk(QByteArrayView(chunk.get(), got));
            readTo_ += got;
        }
    }
    if (!staged_.empty()) {
        digest_ = digestOf(QByteArrayView(staged_.data(), qsizetype(staged_.size())), digest_);
        staged_.clear();
    }
    return digest_;
}

bool Tagger::utf8From(QByteArrayView first) const
{
    Utf8Survey s;
    qint64 at = offsetOf(first.data());
    // When the first byte is still in the live buffer, the survey walks that buffer, then the file
    // past readTo_; otherwise it reads the file from that offset.
    if (at >= base_) { // the buffer's bytes, then the file's past them
        for (qsizetype i = qsizetype(at - base_); i < size_ && !s.refuted(); i += kStep)
            s.feed(QByteArrayView(data_ + i, std::min(kStep, size_ - i)));
        at = readTo_;
    }
    if (!s.refuted())
        readOnward(fd_, at, total_, kStep, [&](QByteArrayView bytes) {
            s.feed(bytes);
            return !s.refuted();
        });
    return s.utf8();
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
    // The caches stop growing at 64 entries; later names are decoded each time.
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
    // Values with no byte above 0x7F are kept as they are, without a survey.
    if (!hasHighBytes(v))
        return v.toByteArray();
    surveyFrom(v);
    if (codec_.keepsAsRead(v))
        return v.toByteArray();
    const std::optional<QString> s = codec_.decodeCharacters(v);
    // Text the codec can decode is kept re-encoded as GBK; undecodable bytes are an error unless
    // the codec is GBK itself, which keeps them raw.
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
    // A new version or code page changes how bytes decode, so cached texts are dropped.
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
    // The encoding is surveyed once per reader, from the first value with high bytes onward.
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
