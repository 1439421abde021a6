#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <optional>

// The reading rule: how the bytes of a person's file become text. The text
// files, the zone change's streams and the DXF reader's texts all go
// through these, so a file reads the same whichever of them takes it.
namespace kelvor {

// How a person's file is read: UTF-16 when it starts with a byte-order
// mark; UTF-8 when it starts with the UTF-8 mark or is valid UTF-8 holding
// a sequence of three or more bytes (any Chinese text); anything else as
// GBK. So ASCII reads as it always has, and bytes both encodings can read
// (楼 in GBK, "¥" in UTF-8) read as GBK.
// A Ctrl-Z (1A) that ends a GBK or UTF-8 file is the end mark of DOS tools
// and is dropped; one anywhere else is a control byte like any other.
enum class TextEncoding { Gbk, Utf8, Utf16 };
TextEncoding textEncodingOf(QByteArrayView bytes);

// The file's text by the rule; `broken` (when given) is set when a UTF-16
// file is no valid UTF-16.
QString decodeText(QByteArrayView bytes, bool* broken = nullptr);

// The byte-order mark a file starts with, and how many bytes it takes.
enum class TextMark { None, Utf8, Utf16LE, Utf16BE };
TextMark textMarkOf(QByteArrayView start);
int markLength(TextMark mark);

// The length of bytes that close a file, without the Ctrl-Z end mark of DOS
// tools after them.
qsizetype lengthWithoutEndMark(QByteArrayView bytes);

// NUL and the other control characters (tab and line ends aside): no text
// file holds them. Bytes below 0x80 are the same characters in GBK and
// UTF-8 and never part of a longer character, so bytes are judged alike.
constexpr bool isControlCode(char32_t c)
{
    // no branches, so that a loop over bytes becomes vector code
    return ((c < 0x20) & (c != '\t') & (c != '\r') & (c != '\n')) | (c == 0x7F);
}
bool holdsControlBytes(QByteArrayView bytes);
bool holdsControls(QStringView text);

// Code page 936 both ways: a character outside GBK becomes "?", as the
// Windows ANSI conversion makes it; a byte pair that is no GBK character
// reads as U+FFFD.
QByteArray encodeGbk(const QString& text);
QString decodeGbk(const QByteArray& bytes);

// The text of bytes that are all GBK characters, or of valid UTF-8; no
// value when a byte is none.
std::optional<QString> gbkText(QByteArrayView bytes);
std::optional<QString> utf8Text(QByteArrayView bytes);

// Whether the bytes of a whole file are UTF-8 by the rule, fed piece by
// piece as the file passes (a character may span two pieces).
class Utf8Survey {
public:
    void feed(QByteArrayView bytes);
    // Every byte above 0x7F belongs to a well-formed UTF-8 character, and at
    // least one character takes three bytes or more (every Chinese one
    // does). GBK text is well-formed UTF-8 only by chance, a chance that
    // vanishes as a file's names add up: the file as a whole decides, not
    // each line or name.
    bool utf8() const { return !broken_ && need_ == 0 && wide_; }
    // A byte was no UTF-8: the rest need not be fed.
    bool refuted() const { return broken_; }

private:
    int need_ = 0;                // continuation bytes still to come
    uchar lo_ = 0x80, hi_ = 0xBF; // the range of the next one
    bool broken_ = false, wide_ = false;
};

// The bytes of a UTF-16 file after its mark, decoded piece by piece: a pair
// that a piece cuts waits for its second half. Broken once they are no
// valid UTF-16: a half pair alone, or an odd byte at the end.
class Utf16Text {
public:
    explicit Utf16Text(TextMark mark);
    // `last` when these bytes reach the end of the file.
    QString decode(QByteArrayView bytes, bool last);
    bool broken() const { return broken_; }

private:
    QStringDecoder decoder_;
    QChar heldHigh_;
    qint64 bytes_ = 0;
    bool broken_ = false;
};

} // namespace kelvor
