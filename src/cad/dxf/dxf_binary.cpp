/*
 * Turns binary DXF bytes into the ASCII group-pair text the reader parses. isBinaryDxf checks for
 * the 22-byte sentinel, and asciiFromBinaryDxf gives the bytes to a Transcriber, which walks them
 * from just past the sentinel. For each group it reads the code, lets formOf choose the value's
 * width, and appends a code line and a value line. A value running past the end throws
 * UnreadableDrawing naming the offset where it began.
 */
#include "cad/dxf/dxf_binary.h"

#include "cad/dxf/dxf.h"

#include <QtEndian>
#include <charconv>
#include <cstring>

namespace kelvor::cad {

namespace {

const QByteArrayView kSentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

enum class Binary { String, Double, Int16, Int32, Int64, Flag, Chunk };

// The value's form by its group code, as the format's reference ranges give it.
Binary formOf(int code)
{
    // Codes outside every range, such as 0 to 9 and 999, fall to String; for example code 40 takes
    // 8 bytes, 70 two, 290 one.
    auto in = [code](int from, int to) { return code >= from && code <= to; };
    if (in(310, 319) || code == 1004)
        return Binary::Chunk;
    if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
        return Binary::Double;
    if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) || in(1060, 1070))
        return Binary::Int16;
    if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071)
        return Binary::Int32;
    if (in(160, 169))
        return Binary::Int64;
    if (in(290, 299))
        return Binary::Flag;
    return Binary::String;
}

class Transcriber {
public:
    explicit Transcriber(QByteArrayView in)
        : in_(in)
    {
        // Each value becomes text plus CR LF, so twice the input size is reserved to limit
        // regrowth; an input too short for the check below reads as two-byte codes.
        out_.reserve(in.size() * 2);
        // The first group is a 0: its second byte tells a one-byte code
        // (R12 and older) from a two-byte one.
        shortCodes_ = in.size() > kSentinel.size() + 1
            && (uchar(in[kSentinel.size()]) == 255
                || (in[kSentinel.size()] == 0 && in[kSentinel.size() + 1] != 0));
    }

    QByteArray run()
    {
        at_ = kSentinel.size();
        while (at_ < in_.size()) {
            const int code = nextCode();
            // Codes are right-justified to three columns: 0 becomes "  0", while 1001 stays
            // "1001".
            line(QByteArray::number(code).rightJustified(3, ' '));
            value(code);
        }
        return std::move(out_);
    }

private:
    [[noreturn]] void cutShort(int code) const
    {
        // at_ is where the missing value should have started; a missing code itself reports -1.
        throw UnreadableDrawing(QStringLiteral("第 %1 字节：文件在组码 %2 之后结束，缺少它的值").arg(at_).arg(code));
    }
    void need(qsizetype n, int code) const
    {
        if (in_.size() - at_ < n)
            cutShort(code);
    }
    template <class T>
    T take(int code)
    {
        need(sizeof(T), code);
        const T v = qFromLittleEndian<T>(in_.data() + at_);
        at_ += sizeof(T);
        return v;
    }
    int nextCode()
    {
        if (!shortCodes_)
            return take<quint16>(-1);
        // In one-byte form, 255 escapes a following two-byte code, so only codes up to 254 fit in
        // one byte.
        const uchar c = take<quint8>(-1);
        return c == 255 ? take<quint16>(-1) : c;
    }
    void line(QByteArrayView v)
    {
        out_.append(v);
        out_.append("\r\n", 2);
    }
    void number(double d)
    {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, d);
        out_.append(buf, qsizetype(r.ptr - buf));
        // to_chars gives the shortest round-trip spelling, so 5.0 comes out "5" and gets ".0" to
        // read as a real; "1e+20", "inf" and "nan" stay as they are.
        if (!std::memchr(buf, '.', size_t(r.ptr - buf)) && !std::memchr(buf, 'e', size_t(r.ptr - buf))
            && !std::memchr(buf, 'n', size_t(r.ptr - buf)))
            out_.append(".0", 2);
        out_.append("\r\n", 2);
    }
    void value(int code)
    {
        switch (formOf(code)) {
        case Binary::Double: {
            const quint64 bits = take<quint64>(code);
            double d;
            // The eight little-endian bytes are the double's bit pattern, copied whole.
            std::memcpy(&d, &bits, sizeof d);
            number(d);
            return;
        }
        case Binary::Int16: line(QByteArray::number(take<qint16>(code))); return;
        case Binary::Int32: line(QByteArray::number(take<qint32>(code))); return;
        case Binary::Int64: line(QByteArray::number(take<qint64>(code))); return;
        case Binary::Flag: line(QByteArray::number(take<quint8>(code))); return;
        case Binary::Chunk: {
            // A single length byte caps a chunk at 255 bytes; length 2 with bytes 0A FF is written
            // "0AFF".
            const qsizetype n = take<quint8>(code);
            need(n, code);
            line(in_.sliced(at_, n).toByteArray().toHex().toUpper());
            at_ += n;
            return;
        }
        case Binary::String: break;
        }
        const qsizetype end = in_.indexOf('\0', at_);
        // A string with no NUL before the end is refused rather than taken to the end.
        if (end < 0)
            cutShort(code);
        QByteArray s = in_.sliced(at_, end - at_).toByteArray();
        at_ = end + 1;
        // a line break inside a text would end its line: it goes as its caret pair
        s.replace('\r', "^M").replace('\n', "^J");
        line(s);
    }

    QByteArrayView in_;
    QByteArray out_;
    qsizetype at_ = 0;
    bool shortCodes_ = false;
};

} // namespace

bool isBinaryDxf(QByteArrayView bytes)
{
    return bytes.startsWith(kSentinel);
}

QByteArray asciiFromBinaryDxf(QByteArrayView bytes)
{
    return Transcriber(bytes).run();
}

} // namespace kelvor::cad
