#pragma once
// The DXF reader's tagger: a file's bytes as (group code, value) pairs, the
// numbers, handles and texts of their values. It knows no section and no
// entity; every refusal names the line of the file it met.
#include "cad/dxf/dxf.h"
#include "cad/dxf/dxf_text.h"
#include "cad/model/kept_groups.h"
#include "cad/model/entity.h"
#include "platform/regular_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace kelvor::cad::reading {

struct Pair {
    int code = 0;
    QByteArrayView value;
    int line = 0; // line of the group code
};

inline const QString kCutShort = QStringLiteral("文件在 EOF 标记之前结束，不完整");

// Fails the reading with UnreadableDrawing: "第 <line> 行：<what>".
[[noreturn]] void error(int line, const QString& what);

// The start of a value as a message quotes it.
inline QString head(QByteArrayView v)
{
    return shownBytes(v);
}

// As QByteArrayView::trimmed, without its call for the values that have
// nothing to trim, as nearly every value a program writes.
inline bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
inline QByteArrayView trimmedValue(QByteArrayView v)
{
    if (!v.isEmpty() && !isBlank(v.front()) && !isBlank(v.back()))
        return v;
    return v.trimmed();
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
    v = trimmedValue(v);
    while (v.endsWith(c))
        v.chop(1);
    return v.trimmed();
}

inline bool is(const Pair& p, const char* s)
{
    return trimmedValue(p.value) == QByteArrayView(s);
}

QString outOfRange(const Pair& p);

// The value as a finite number; blanks around it and a plus sign are taken.
inline double real(const Pair& p)
{
    QByteArrayView v = trimmedValue(p.value);
    double d = 0;
    if (plainDecimal(v, d))
        return d;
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

inline long long integer(const Pair& p)
{
    QByteArrayView v = trimmedValue(p.value);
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

quint64 handle(const Pair& p);

// The pairs of a DXF file's lines, each line ended by CR LF, LF or CR.
// Passes over a UTF-8 mark before the first pair. Reading tells the file
// progress hook how far it has come, about once a megabyte.
//
// A file is read a chunk at a time into a buffer used again and again: the
// pairs handed out point into it, and stay valid until release(). A record
// that outgrows the buffer goes on in another while the one before it is
// kept for the pairs that point there.
class Tagger {
public:
    // All the bytes of a file, at hand.
    explicit Tagger(const QByteArray& bytes);
    // The first `size` bytes of the open file `fd`, read `chunk` bytes at a
    // time (kDigestChunk or a divisor of it).
    Tagger(int fd, qint64 size, qsizetype chunk = kDigestChunk);

    // Nothing but blanks before the end.
    bool blank() const;
    int line() const { return line_; } // of the last line read
    qint64 left() const { return total_ - (base_ + pos_); } // bytes not read yet
    // The file ended before the size it was given: another program cut it,
    // or it could not be read.
    bool cut() const { return cut_; }

    // The next pair; false at the end of the data.
    bool next(Pair& out)
    {
        if (pushed_) {
            out = back_;
            pushed_ = false;
            return true;
        }
        if (pos_ >= size_ && !refill())
            return false;
        bool nul = false;
        const QByteArrayView c = readLine(nul);
        const int line = line_;
        int code = 0;
        if (nul || !plainCode(c, code))
            code = checkedCode(c, line);
        if (pos_ >= size_ && !refill())
            error(line, QStringLiteral("文件在组码 %1 之后结束，缺少它的值").arg(code));
        out.code = code;
        out.value = readLine(nul);
        out.line = line;
        if (pos_ >= reportAt_)
            report();
        // No text line of a drawing holds a NUL: such bytes come from a
        // damaged file, and kept content would carry them into the next save.
        if (nul)
            error(line + 1, QStringLiteral("组码 %1 的值含有 NUL 字节").arg(code));
        return true;
    }
    // The next pair, which must be there.
    Pair must()
    {
        Pair p;
        if (!next(p))
            error(line_, kCutShort);
        return p;
    }
    // `p`, the pair read last, comes again from next.
    void pushBack(const Pair& p)
    {
        back_ = p;
        pushed_ = true;
    }
    // The pairs handed out so far are no longer looked at, but for the one
    // pushed back: the bytes they point into may be used again.
    void release();
    // The groups of one record up to (not including) the next 0; its handle
    // is noted among those seen unless the caller keeps it itself.
    void collect(std::vector<Pair>& out, bool noteHandle = true);
    // Calls `f` with each handle (5, 105) of the records collected so far.
    template <class F>
    void eachHandleSeen(F f) const
    {
        for (const quint32 h : seen_)
            f(quint64(h));
        for (const quint64 h : seenWide_)
            f(h);
    }
    void forgetHandlesSeen()
    {
        seen_ = {};
        seenWide_ = {};
    }
    // The next record of a section (of the given type, when one is given)
    // with its groups in `groups`; false at the section's end. The pairs of
    // the records before are released.
    bool nextRecord(Pair& p, std::vector<Pair>& groups, const char* type = nullptr);

    // Whether the texts from `first` (a value not yet released) to the end
    // are UTF-8 (Utf8Survey).
    bool utf8From(QByteArrayView first) const;
    // The digest of all the bytes (digestOf), taken chunk by chunk as they
    // were read; the bytes past the end marker are read for it.
    quint64 digest();

private:
    // The next line; `nul` tells whether it holds a NUL byte.
    QByteArrayView readLine(bool& nul)
    {
        qsizetype i = pos_;
        while (true) {
            const qsizetype n = size_;
            const char* p = data_;
            while (i < n) {
                // eight bytes at a time up to one below 0x0E, which a line's end
                // and a NUL are and a text's bytes seldom
                if (i + 8 <= n) {
                    quint64 w;
                    std::memcpy(&w, p + i, sizeof w);
                    const quint64 low = (w - 0x0E0E0E0E0E0E0E0Eull) & ~w & 0x8080808080808080ull;
                    if (!low) {
                        i += 8;
                        continue;
                    }
                    i += qCountTrailingZeroBits(low) / 8; // the first such byte: x86 is little-endian
                }
                const char c = p[i];
                if (c == '\n' || c == '\r')
                    break;
                nul |= c == '\0';
                ++i;
            }
            // the line, or the LF after its CR, may go on in the next chunk
            if (i + 1 < n || (i + 1 == n && p[i] == '\n'))
                break;
            const qsizetype from = pos_;
            if (!refill())
                break;
            i -= from - pos_; // the line starts at pos_ now
        }
        const qsizetype n = size_;
        const char* p = data_;
        QByteArrayView v(p + pos_, i - pos_);
        if (i < n && p[i] == '\r')
            ++i;
        if (i < n && p[i] == '\n')
            ++i;
        pos_ = i;
        ++line_;
        return v;
    }
    // A group code as programs write it: blanks, then digits, nine at most.
    static bool plainCode(QByteArrayView c, int& code)
    {
        const char* p = c.data();
        const char* end = p + c.size();
        while (p < end && *p == ' ')
            ++p;
        const char* digits = p;
        int v = 0;
        for (; p < end && p - digits < 9 && *p >= '0' && *p <= '9'; ++p)
            v = v * 10 + (*p - '0');
        if (p == digits || p != end)
            return false;
        code = v;
        return true;
    }
    // Any other code line: a number or a refusal.
    static int checkedCode(QByteArrayView c, int line);
    void report();
    // Reads the next chunk, keeping the bytes from pos_ on; false when the
    // file has no more.
    bool refill();
    // Reads up to `n` bytes at `at` into `into`; fewer when the file ends.
    qsizetype readChunk(char* into, qsizetype n, qint64 at);
    void digestChunk(QByteArrayView bytes);
    // Where the bytes at `at` (read, not yet released) are in the file.
    qint64 offsetOf(const char* at) const;

    struct Buffer {
        std::unique_ptr<char[]> bytes;
        qsizetype size = 0;
        qint64 base = 0; // the file's offset of its first byte, when held
        Buffer() = default;
        explicit Buffer(qsizetype n); // its pages present: the file is read into it at once
        Buffer(Buffer&& o) noexcept
            : bytes(std::move(o.bytes))
            , size(std::exchange(o.size, 0))
            , base(o.base)
        {
        }
        Buffer& operator=(Buffer&& o) noexcept
        {
            bytes = std::move(o.bytes);
            size = std::exchange(o.size, 0);
            base = o.base;
            return *this;
        }
    };
    static constexpr qsizetype kStep = 1 << 20;
    const char* data_ = nullptr; // bytes of the file from base_ on
    qsizetype size_ = 0;
    qsizetype pos_ = 0; // in data_
    qint64 base_ = 0;
    qint64 total_ = 0; // the file's bytes
    qint64 readTo_ = 0; // read so far
    int fd_ = -1; // -1: all the bytes at hand
    qsizetype chunk_ = 0;
    bool cut_ = false;
    qsizetype keepFrom_ = 0; // in data_: the pairs not released point from here on
    Buffer buffer_, spare_;
    std::vector<Buffer> held_; // buffers before, pairs not released point into
    std::vector<char> staged_; // a digest chunk of smaller chunks
    quint64 digest_ = kDigestStart;
    std::vector<quint32> seen_; // most handles fit: half the memory on a big drawing
    std::vector<quint64> seenWide_;
    qsizetype reportAt_ = kStep; // in data_
    int line_ = 0;
    Pair back_;
    bool pushed_ = false;
};

// The texts of a tagger's values, in the encoding the drawing's header
// declares (DxfTextCodec), caret pairs resolved. The file from the first
// text that is not ASCII on decides whether its texts are UTF-8: what came
// before was ASCII, or passed over. Drawings without such texts never pay
// for it.
class TagTexts {
public:
    explicit TagTexts(const Tagger& tags)
        : tags_(tags)
    {
    }

    QString text(const Pair& p) const
    {
        if (!hasHighBytes(p.value))
            return caretDecode(decodeUnicodeEscapes(QString::fromLatin1(p.value)));
        return decoded(p);
    }
    // A text of the few that repeat from entity to entity (layer, linetype
    // and style names): made once and shared.
    QString name(const Pair& p);
    // A layer's or linetype's name as an entity holds it, found by its
    // bytes: the few names of a drawing recur on every entity.
    EntityName entityName(const Pair& p);
    // A group's bytes kept to be written back as GBK, the encoding the host
    // saves: as read when they are GBK text already. Bytes that are text in
    // no encoding go back as read from a GBK drawing, as they always have.
    QByteArray keep(const Pair& p, bool trimmed = false) const;
    KeptGroups keptOf(const std::vector<Pair>& g) const;

    // The values of $ACADVER and $DWGCODEPAGE: texts made before are made
    // anew.
    void setVersion(QByteArrayView acadver);
    void setCodePage(QByteArrayView dwgcodepage);
    const DxfTextCodec& codec() const { return codec_; }

private:
    QString decoded(const Pair& p) const;
    void surveyFrom(QByteArrayView first) const;
    void forget();
    [[noreturn]] void notText(const Pair& p) const;

    const Tagger& tags_;
    mutable DxfTextCodec codec_; // set from the header and the survey
    mutable bool surveyed_ = false;
    std::vector<std::pair<QByteArray, QString>> names_; // made with codec_ as it stands
    std::vector<std::pair<QByteArray, EntityName>> entityNames_; // the same
    struct Recent {
        QByteArray bytes;
        QString text;
    };
    static constexpr qsizetype kRecentBytes = 64;
    mutable std::array<Recent, 256> recent_; // texts of bytes above 0x7F lately decoded, by hash; made with codec_ as it stands
};

} // namespace kelvor::cad::reading
