#include "text_rule.h"

#include <algorithm>
#include <cstring>
#include <iconv.h>
#include <utility>

namespace kelvor {

namespace {

struct Iconv {
    iconv_t cd;
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv() { if (cd != iconv_t(-1)) iconv_close(cd); }
};

} // namespace

QByteArray encodeGbk(const QString& text)
{
    // Encode one code point at a time so that a character outside GBK
    // becomes "?" as the Windows ANSI conversion does.
    thread_local Iconv cv("GBK", "UTF-8");
    QByteArray out;
    out.reserve(text.size() * 2);
    const QByteArray utf8 = text.toUtf8();
    const char* p = utf8.constData();
    const char* end = p + utf8.size();
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            out.append(char(c));
            ++p;
            continue;
        }
        int len = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 1;
        if (p + len > end)
            len = int(end - p);
        char buf[8];
        char* inp = const_cast<char*>(p);
        size_t inLeft = size_t(len);
        char* outp = buf;
        size_t outLeft = sizeof buf;
        iconv(cv.cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cv.cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || inLeft != 0)
            out.append('?');
        else
            out.append(buf, qsizetype(sizeof buf - outLeft));
        p += len;
    }
    return out;
}

namespace {

// Every byte pair of a lead byte (0x81 to 0xFE) and the byte after it, as
// iconv decodes the pair alone; 0xFFFD where it is no GBK character. Made
// once: a text of many Chinese characters is then read in one pass,
// without a conversion call for each of them.
class GbkPairs {
public:
    GbkPairs()
    {
        Iconv cv("UTF-16LE", "GBK");
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0; trail < 0x100; ++trail) {
                char in[2] = {char(lead), char(trail)};
                char16_t out[4];
                char* inp = in;
                size_t inLeft = 2;
                char* outp = reinterpret_cast<char*>(out);
                size_t outLeft = sizeof out;
                iconv(cv.cd, nullptr, nullptr, nullptr, nullptr);
                const bool one = iconv(cv.cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && inLeft == 0
                    && sizeof out - outLeft == sizeof(char16_t);
                pairs_[(lead - 0x81) * 0x100 + trail] = one ? out[0] : char16_t(0xFFFD);
            }
    }
    char16_t at(unsigned char lead, unsigned char trail) const { return pairs_[(lead - 0x81) * 0x100 + trail]; }

private:
    char16_t pairs_[0x7E * 0x100];
};

const GbkPairs& gbkPairs()
{
    static const GbkPairs pairs;
    return pairs;
}

// Decodes into out, which has room for a unit per byte; a byte that starts
// no GBK character gives 0xFFFD (and the next byte is read anew), or with
// `strict` ends the decode with false.
bool decodeGbkInto(QByteArrayView bytes, char16_t* out, qsizetype& written, bool strict)
{
    const GbkPairs& pairs = gbkPairs();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    char16_t* o = out;
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            *o++ = c;
            ++p;
            continue;
        }
        const char16_t u = c == 0x80 || c == 0xFF || p + 1 >= end ? char16_t(0xFFFD) : pairs.at(c, p[1]);
        if (u == 0xFFFD && strict)
            return false;
        *o++ = u;
        p += u == 0xFFFD ? 1 : 2;
    }
    written = o - out;
    return true;
}

} // namespace

QString decodeGbk(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    qsizetype n = 0;
    decodeGbkInto(bytes, reinterpret_cast<char16_t*>(out.data()), n, false);
    out.truncate(n);
    return out;
}

TextMark textMarkOf(QByteArrayView start)
{
    if (start.startsWith("\xFF\xFE"))
        return TextMark::Utf16LE;
    if (start.startsWith("\xFE\xFF"))
        return TextMark::Utf16BE;
    if (start.startsWith("\xEF\xBB\xBF"))
        return TextMark::Utf8;
    return TextMark::None;
}

int markLength(TextMark mark)
{
    switch (mark) {
    case TextMark::None: return 0;
    case TextMark::Utf8: return 3;
    case TextMark::Utf16LE:
    case TextMark::Utf16BE: break;
    }
    return 2;
}

// Every two-byte UTF-8 sequence (leads C2 to DF) is a GBK character as
// well: 楼 is C2 A5 in GBK and "¥" in UTF-8. A person's file here is GBK far
// more often than UTF-8 without Chinese, so such bytes read as GBK; Chinese
// text in UTF-8 takes three bytes a character and is told apart by them.
TextEncoding textEncodingOf(QByteArrayView bytes)
{
    switch (textMarkOf(bytes)) {
    case TextMark::Utf16LE:
    case TextMark::Utf16BE: return TextEncoding::Utf16;
    case TextMark::Utf8: return TextEncoding::Utf8;
    case TextMark::None: break;
    }
    Utf8Survey survey;
    survey.feed(bytes);
    return survey.utf8() ? TextEncoding::Utf8 : TextEncoding::Gbk;
}

qsizetype lengthWithoutEndMark(QByteArrayView bytes)
{
    qsizetype n = bytes.size();
    while (n > 0 && bytes[n - 1] == '\x1A')
        --n;
    return n;
}

QString decodeText(QByteArrayView bytes, bool* broken)
{
    const TextMark mark = textMarkOf(bytes);
    const QByteArrayView body = bytes.sliced(markLength(mark));
    if (broken)
        *broken = false;
    switch (textEncodingOf(bytes)) {
    case TextEncoding::Utf16: {
        Utf16Text utf16(mark);
        QString text = utf16.decode(body, true);
        if (broken)
            *broken = utf16.broken();
        return text;
    }
    case TextEncoding::Utf8:
        return QString::fromUtf8(body.first(lengthWithoutEndMark(body)));
    case TextEncoding::Gbk:
        break;
    }
    return decodeGbk(body.first(lengthWithoutEndMark(body)).toByteArray());
}

// One pass of comparisons the compiler turns into vector code.
bool holdsControlBytes(QByteArrayView bytes)
{
    unsigned char found = 0;
    for (const char c : bytes)
        found |= isControlCode(static_cast<unsigned char>(c));
    return found != 0;
}

bool holdsControls(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isControlCode(c.unicode()); });
}

std::optional<QString> gbkText(QByteArrayView bytes)
{
    QString s(bytes.size(), Qt::Uninitialized);
    qsizetype n = 0;
    if (!decodeGbkInto(bytes, reinterpret_cast<char16_t*>(s.data()), n, true))
        return std::nullopt;
    s.truncate(n);
    return s;
}

std::optional<QString> utf8Text(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return s;
}

void Utf8Survey::feed(QByteArrayView bytes)
{
    const uchar* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const end = p + bytes.size();
    while (p < end && !broken_) {
        if (need_ == 0) {
            // a file is mostly ASCII: eight bytes at a time
            quint64 word;
            while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ull) == 0))
                p += 8;
            if (p == end)
                return;
            const uchar c = *p++;
            if (c < 0x80)
                continue;
            lo_ = 0x80;
            hi_ = 0xBF;
            if (c >= 0xC2 && c <= 0xDF) {
                need_ = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                need_ = 2;
                lo_ = c == 0xE0 ? 0xA0 : 0x80; // no overlong form
                hi_ = c == 0xED ? 0x9F : 0xBF; // no surrogate
                wide_ = true;
            } else if (c >= 0xF0 && c <= 0xF4) {
                need_ = 3;
                lo_ = c == 0xF0 ? 0x90 : 0x80;
                hi_ = c == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
                wide_ = true;
            } else {
                broken_ = true;
            }
            continue;
        }
        const uchar c = *p++;
        broken_ = c < lo_ || c > hi_;
        lo_ = 0x80;
        hi_ = 0xBF;
        --need_;
    }
}

Utf16Text::Utf16Text(TextMark mark)
    : decoder_(mark == TextMark::Utf16BE ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE)
{
}

QString Utf16Text::decode(QByteArrayView bytes, bool last)
{
    bytes_ += bytes.size();
    QString text = decoder_(bytes);
    if (!heldHigh_.isNull())
        text.prepend(std::exchange(heldHigh_, QChar()));
    if (!last && !text.isEmpty() && text.back().isHighSurrogate()) {
        heldHigh_ = text.back();
        text.chop(1);
    }
    broken_ = broken_ || decoder_.hasError() || (last && bytes_ % 2 != 0) || !text.isValidUtf16();
    return text;
}

} // namespace kelvor
