#include "cad/dxf/dxf_text.h"

#include "platform/text_file.h"

#include <QStringDecoder>
#include <QStringList>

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

QByteArray encodeDxfGbk(const QString& text)
{
    QByteArray bytes = encodeGbk(text);
    // encodeGbk marks what GBK lacks with "?", and a few characters it
    // writes do not read back (the euro sign as the lone byte 0x80): only
    // then go character by character
    if (bytes.count('?') == text.count(QLatin1Char('?')) && decodeGbk(bytes) == text)
        return bytes;
    bytes.clear();
    for (QChar c : text) {
        const QByteArray one = c.isSurrogate() ? QByteArray("?") : encodeGbk(QString(c));
        if ((one == "?" && c != QLatin1Char('?')) || (one != "?" && decodeGbk(one) != QString(c)))
            bytes += "\\U+" + QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
        else
            bytes += one;
    }
    return bytes;
}

} // namespace kelvor::cad
