#include "cad/dxf/dxf_text.h"

#include "platform/text_file.h"

#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <utility>

namespace kelvor::cad {

namespace {

bool ascii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

void DxfTextCodec::setVersion(QByteArrayView acadver)
{
    const QByteArrayView v = acadver.trimmed();
    // "AC1021" and later: the number after "AC" compares as a whole
    utf8_ = v.size() == 6 && v.startsWith("AC") && v.sliced(2).toInt() >= 1021;
}

void DxfTextCodec::setCodePage(QByteArrayView dwgcodepage)
{
    const QByteArray page = dwgcodepage.trimmed().toByteArray().toUpper();
    codePage_.clear();
    if (!page.startsWith("ANSI_") || page == "ANSI_936")
        return; // GBK
    bool ok = false;
    const int number = page.mid(5).toInt(&ok);
    if (!ok)
        return;
    for (const QByteArray& name : {"windows-" + QByteArray::number(number), "cp" + QByteArray::number(number)})
        if (QStringDecoder(name.constData()).isValid()) {
            codePage_ = name;
            return;
        }
    // a code page Qt does not know: read as GBK, the drawings' usual one
}

DxfTextCodec::Encoding DxfTextCodec::declared() const
{
    if (utf8_)
        return Encoding::Utf8;
    return codePage_.isEmpty() ? Encoding::Gbk : Encoding::Page;
}

DxfTextCodec::Encoding DxfTextCodec::first() const
{
    return surveyUtf8_ ? Encoding::Utf8 : declared();
}

QString DxfTextCodec::nameOf(Encoding e) const
{
    switch (e) {
    case Encoding::Gbk: return QStringLiteral("GBK");
    case Encoding::Utf8: return QStringLiteral("UTF-8");
    case Encoding::Page: break;
    }
    return QString::fromLatin1(codePage_);
}

QString DxfTextCodec::declaredName() const
{
    return nameOf(declared());
}

QString DxfTextCodec::otherUsed() const
{
    return other_ ? nameOf(*other_) : QString();
}

namespace {

// The encodings a text is tried in, in order: the drawing's own, the
// declared one, then the other of GBK and UTF-8.
template <class E>
int triedOrder(E first, E declared, E (&out)[3])
{
    int n = 0;
    for (E e : {first, declared, E::Utf8, E::Gbk}) {
        bool seen = false;
        for (int i = 0; i < n; ++i)
            seen = seen || out[i] == e;
        if (!seen)
            out[n++] = e;
    }
    return n;
}

} // namespace

QString DxfTextCodec::triedNames() const
{
    Encoding order[3];
    const int n = triedOrder(first(), declared(), order);
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << nameOf(order[i]);
    return names.join(QStringLiteral(" 或 "));
}

std::optional<QString> DxfTextCodec::decode(QByteArrayView bytes) const
{
    std::optional<QString> s = decodeCharacters(bytes);
    if (s)
        s = decodeUnicodeEscapes(*s);
    return s;
}

std::optional<QString> DxfTextCodec::decodeIn(Encoding e, QByteArrayView bytes) const
{
    switch (e) {
    case Encoding::Utf8:
        return utf8Text(bytes);
    case Encoding::Gbk:
        return gbkText(bytes);
    case Encoding::Page:
        break;
    }
    QStringDecoder page(codePage_.constData(), QStringDecoder::Flag::Stateless);
    QString s = page(bytes);
    if (page.hasError())
        return std::nullopt;
    return s;
}

std::optional<QString> DxfTextCodec::decodeCharacters(QByteArrayView bytes) const
{
    if (ascii(bytes))
        return QString::fromLatin1(bytes);
    Encoding order[3];
    const int n = triedOrder(first(), declared(), order);
    for (int i = 0; i < n; ++i)
        if (std::optional<QString> s = decodeIn(order[i], bytes)) {
            if (order[i] != declared() && !other_)
                other_ = order[i];
            return s;
        }
    return std::nullopt;
}

QString shownBytes(QByteArrayView bytes, qsizetype limit)
{
    QString out;
    for (qsizetype i = 0; i < bytes.size() && i < limit; ++i) {
        const uchar c = uchar(bytes[i]);
        if (c >= 0x20 && c < 0x7F)
            out += QLatin1Char(char(c));
        else
            out += QStringLiteral("\\x") + QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    if (bytes.size() > limit)
        out += QChar(0x2026);
    return out;
}

QString decodeUnicodeEscapes(const QString& text)
{
    qsizetype i = text.indexOf(QLatin1String("\\U+"));
    if (i < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (; i >= 0; i = text.indexOf(QLatin1String("\\U+"), i)) {
        int value = 0;
        bool ok = i + 7 <= text.size();
        for (qsizetype k = i + 3; ok && k < i + 7; ++k) {
            const int d = hexDigit(text[k]);
            ok = d >= 0;
            value = value * 16 + d;
        }
        // "\U+00021336" (eight digits, as some writers give a character past
        // U+FFFF) would make U+0002: a control character is junk, not text,
        // so such an escape stays the text it is
        if (ok && QChar(char16_t(value)).category() == QChar::Other_Control)
            ok = false;
        if (!ok) {
            i += 3;
            continue;
        }
        out += QStringView(text).sliced(from, i - from);
        out += QChar(char16_t(value));
        i += 7;
        from = i;
    }
    out += QStringView(text).sliced(from);
    return out;
}

QString caretEncode(const QString& s, bool bare)
{
    QString out;
    bool plain = true;
    for (QChar c : s)
        if (c.unicode() < 0x20 || c == QLatin1Char('^')) {
            plain = false;
            break;
        }
    if (plain)
        return s;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const QChar n = i + 1 < s.size() ? s[i + 1] : QChar(u'a'); // at the end no escape is read
        const bool escapeAfter = n.unicode() <= 0x20 || (n >= QLatin1Char('@') && n <= QLatin1Char('_'));
        if (c == QLatin1Char('^') && bare && !escapeAfter)
            out += c;
        else if (c == QLatin1Char('^'))
            out += QLatin1String("^ ");
        else if (c.unicode() < 0x20) {
            out += QLatin1Char('^');
            out += QChar(c.unicode() + 64);
        } else
            out += c;
    }
    return out;
}

QString caretDecode(const QString& s)
{
    if (!s.contains(QLatin1Char('^')))
        return s;
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        const QChar n = i + 1 < s.size() ? s[i + 1] : QChar();
        if (s[i] == QLatin1Char('^') && (n == QLatin1Char(' ') || (n >= QLatin1Char('@') && n <= QLatin1Char('_')))) {
            out += n == QLatin1Char(' ') ? QLatin1Char('^') : QChar(n.unicode() - 64);
            ++i;
        } else
            out += s[i];
    }
    return out;
}

namespace {

// The GBK bytes of each character below U+10000, learnt from the program's
// GBK encoder the first time it is met: a sheet repeats few characters, and
// asking the encoder for each one anew was most of a Chinese sheet's save.
// 0: not learnt yet; kLacks: GBK lacks it, or its bytes read back as
// another; else its one or two bytes with kBytes1 or kBytes2.
constexpr quint32 kLacks = 1, kBytes1 = 0x10000, kBytes2 = 0x20000;
std::atomic<quint32> gbkBytes[0x10000];

quint32 learntGbk(char16_t u)
{
    quint32 g = gbkBytes[u].load(std::memory_order_relaxed);
    if (g)
        return g;
    const QString c(QChar{u});
    const QByteArray one = encodeGbk(c);
    if ((one == "?" && u != u'?') || one.size() > 2 || decodeGbk(one) != c)
        g = kLacks;
    else
        g = one.size() == 1 ? kBytes1 | uchar(one[0]) : kBytes2 | quint32(uchar(one[0])) << 8 | uchar(one[1]);
    gbkBytes[u].store(g, std::memory_order_relaxed);
    return g;
}

} // namespace

QByteArray encodeDxfGbk(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            bytes.append(char(u));
            continue;
        }
        const quint32 g = c.isSurrogate() ? kLacks : learntGbk(u);
        if (g == kLacks) {
            bytes += "\\U+" + QByteArray::number(u, 16).toUpper().rightJustified(4, '0');
        } else if (g & kBytes2) {
            bytes.append(char(g >> 8));
            bytes.append(char(g));
        } else {
            bytes.append(char(g));
        }
    }
    return bytes;
}

// The reader quotes bytes that are no text as \xHH (printable ASCII as
// itself), which a person cannot read: each quoted run is decoded by the
// reading rule, and bytes no encoding reads are counted, not spelled out.
namespace {

bool hexEscapeAt(QStringView s, qsizetype i)
{
    auto hex = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); };
    return i + 3 < s.size() && s[i] == u'\\' && s[i + 1] == u'x' && hex(s[i + 2]) && hex(s[i + 3]);
}

// A character a person can read: no control character, no private-use
// code (what GBK's user-defined area decodes to).
bool readable(QStringView c)
{
    const QChar::Category k = c.front().category();
    return k != QChar::Other_Control && k != QChar::Other_PrivateUse && k != QChar::Other_NotAssigned;
}

QString unreadableBytes(int n)
{
    return QStringLiteral("〔%1 字节乱码〕").arg(n);
}

// The length of an incomplete UTF-8 character ending `bytes`, 0 when the
// last one is whole.
qsizetype cutUtf8Tail(QByteArrayView bytes)
{
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, bytes.size()); ++back) {
        const uchar c = uchar(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: its lead is further back
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

QString decodedQuote(QByteArrayView bytes, bool cut)
{
    // a quote cut short may end inside a character: that part is not shown
    if (cut) {
        const QByteArrayView whole = bytes.first(bytes.size() - cutUtf8Tail(bytes));
        if (textEncodingOf(whole) == TextEncoding::Utf8)
            bytes = whole;
    }
    QString out;
    int bad = 0;
    auto put = [&](const QString& c) {
        if (bad)
            out += unreadableBytes(std::exchange(bad, 0));
        out += c;
    };
    if (textEncodingOf(bytes) == TextEncoding::Utf8) {
        const QString text = utf8Text(bytes).value_or(QString());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QStringView c = QStringView(text).sliced(i, n);
            if (readable(c))
                put(c.toString());
            else
                bad += int(c.toUtf8().size());
            i += n - 1;
        }
    } else {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uchar b = uchar(bytes[i]);
            if (b >= 0x20 && b < 0x7F) {
                put(QString(QLatin1Char(char(b))));
                continue;
            }
            if (b >= 0x81 && b <= 0xFE && i + 1 < bytes.size())
                if (const std::optional<QString> c = gbkText(bytes.sliced(i, 2)); c && readable(*c)) {
                    put(*c);
                    ++i;
                    continue;
                }
            // a lead byte the cut parted from its second
            if (!(cut && i + 1 == bytes.size() && b >= 0x81 && b <= 0xFE))
                ++bad;
        }
    }
    put(QString());
    return out;
}

} // namespace

QString readableReason(const QString& reason)
{
    QString out;
    out.reserve(reason.size());
    for (qsizetype i = 0; i < reason.size();) {
        // a run of printable ASCII, where the reader's quotes of bytes lie
        qsizetype end = i;
        while (end < reason.size() && reason[end].unicode() >= 0x20 && reason[end].unicode() < 0x7F)
            ++end;
        if (end == i) {
            out += reason[i++];
            continue;
        }
        const QStringView run = QStringView(reason).sliced(i, end - i);
        if (!run.contains(QLatin1String("\\x"))) {
            out += run;
            i = end;
            continue;
        }
        QByteArray bytes;
        for (qsizetype k = 0; k < run.size(); ++k) {
            if (hexEscapeAt(run, k)) {
                bytes += char(run.sliced(k + 2, 2).toUInt(nullptr, 16));
                k += 3;
            } else {
                bytes += char(run[k].unicode());
            }
        }
        out += decodedQuote(bytes, end < reason.size() && reason[end] == QChar(0x2026));
        i = end;
    }
    return out;
}

} // namespace kelvor::cad
