// SAB as ezdxf's acis/sab.py, acis/sat.py and acis/const.py describe it:
// after the signature, four integers (version, records, bodies, flags),
// three texts (product, ACIS version, date) and three doubles (units,
// tolerances); then records of tagged tokens, each up to tag 0x11, the
// last a record named "End-of-ACIS-data" or "End-of-ASM-data". SAT is the
// same stream in words. Where they differ from ezdxf: a logical is written
// only with the words its record is known to use (ezdxf's own: the true tag
// is "reversed", "double", "in", "reverse_v", a finite "F"), and a body
// that holds anything this file cannot word exactly stays binary.
#include "cad/dxf/acis_text.h"

#include <QLocale>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace kelvor::cad {

namespace {

enum Tag : unsigned char {
    Int = 0x04,
    Double = 0x06,
    Str = 0x07,
    True = 0x0A,
    False = 0x0B,
    Pointer = 0x0C,
    Type = 0x0D,
    TypePart = 0x0E,
    SubtypeStart = 0x0F,
    SubtypeEnd = 0x10,
    RecordEnd = 0x11,
    LongStr = 0x12,
    Location = 0x13,
    Direction = 0x14,
    Enumeration = 0x15,
    Double17 = 0x17,
};

struct Words {
    const char* yes; // the true tag
    const char* no;
};
constexpr Words Sense{"reversed", "forward"}, Bound{"F", "I"};

// The words of each logical a record holds, in order; a record not here
// may hold none.
struct Logicals {
    const char* record;
    std::vector<Words> words;
};
const Logicals kLogicals[] = {
    {"face", {Sense, {"double", "single"}, {"in", "out"}}},
    {"coedge", {Sense}},
    {"edge", {Sense}},
    {"plane-surface", {{"reverse_v", "forward_v"}, Bound, Bound, Bound, Bound}},
    {"straight-curve", {Bound, Bound}},
    {"ellipse-curve", {Bound, Bound}},
};

const char* const kSignatures[] = {"ACIS BinaryFile", "ASM BinaryFile4"};
const char* const kEnds[] = {"End-of-ACIS-data", "End-of-ASM-data"};

struct Unworded {}; // thrown where the bytes are no body the text form can say

class SabReader {
public:
    explicit SabReader(QByteArrayView d)
        : d_(d)
    {
    }
    bool atEnd() const { return at_ == d_.size(); }
    QByteArrayView take(qsizetype n)
    {
        if (n < 0 || d_.size() - at_ < n)
            throw Unworded{};
        at_ += n;
        return d_.sliced(at_ - n, n);
    }
    unsigned char byte() { return static_cast<unsigned char>(take(1)[0]); }
    qint32 int32() { return qFromLittleEndian<qint32>(take(4).data()); }
    double real()
    {
        const double v = qFromLittleEndian<double>(take(8).data());
        if (!std::isfinite(v))
            throw Unworded{};
        return v;
    }
    QByteArray text(qsizetype n)
    {
        const QByteArrayView t = take(n);
        for (char c : t)
            if (c < 0x20 || c > 0x7E || c == '#') // the text a drawing file holds, read by '#'
                throw Unworded{};
        return t.toByteArray();
    }
    QByteArray taggedText()
    {
        if (byte() != Str)
            throw Unworded{};
        return text(byte());
    }
    double taggedReal()
    {
        if (byte() != Double)
            throw Unworded{};
        return real();
    }

private:
    QByteArrayView d_;
    qsizetype at_ = 0;
};

QByteArray number(double v)
{
    return QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
}

QByteArray counted(const QByteArray& t, bool at)
{
    return (at ? "@" : "") + QByteArray::number(t.size()) + ' ' + t;
}

const std::vector<Words>* logicalsOf(const QByteArray& record)
{
    for (const Logicals& l : kLogicals)
        if (record == l.record)
            return &l.words;
    return nullptr;
}

struct Record {
    QByteArray line;
    bool end = false;
    std::vector<qint32> pointers;
};

// The next record as its line of words; throws Unworded where it has none.
Record record(SabReader& r, bool atStrings)
{
    Record out;
    QByteArray name, type;
    const std::vector<Words>* words = nullptr;
    size_t logical = 0;
    int depth = 0;
    const auto word = [&](QByteArray w) {
        if (!out.line.isEmpty())
            out.line += ' ';
        out.line += w;
    };
    while (true) {
        if (out.end) { // the end record is the last; its terminator may be left out
            if (!r.atEnd() && (r.byte() != RecordEnd || !r.atEnd()))
                throw Unworded{};
            return out;
        }
        const unsigned char tag = r.byte();
        if (tag != TypePart && tag != Type && name.isEmpty())
            throw Unworded{}; // a record opens with its name
        switch (tag) {
        case Int: word(QByteArray::number(r.int32())); break;
        case Double:
        case Double17: word(number(r.real())); break;
        case Str: word(counted(r.text(r.byte()), atStrings)); break;
        case LongStr: word(counted(r.text(r.int32()), atStrings)); break;
        case Pointer:
            out.pointers.push_back(r.int32());
            word('$' + QByteArray::number(out.pointers.back()));
            break;
        case True:
        case False:
            if (!words || logical >= words->size())
                throw Unworded{};
            word(tag == True ? (*words)[logical].yes : (*words)[logical].no);
            ++logical;
            break;
        case TypePart: type += r.text(r.byte()) + '-'; break;
        case Type:
            type += r.text(r.byte());
            if (name.isEmpty()) {
                name = type;
                words = logicalsOf(name);
                out.end = name == kEnds[0] || name == kEnds[1];
                if (name == "Begin-of-ACIS-History-data")
                    throw Unworded{};
            }
            word(type);
            type.clear();
            break;
        case Location:
        case Direction:
            for (int i = 0; i < 3; ++i)
                word(number(r.real()));
            break;
        case SubtypeStart:
            ++depth;
            word("{");
            break;
        case SubtypeEnd:
            if (--depth < 0)
                throw Unworded{};
            word("}");
            break;
        case RecordEnd:
            if (depth != 0 || !type.isEmpty())
                throw Unworded{};
            out.line += " #";
            return out;
        default: throw Unworded{}; // an enumeration's words are its class's own
        }
    }
}

// The groups of a section as its header and records, each record from its
// 0 group up to the next.
std::vector<std::pair<size_t, size_t>> recordsOf(const KeptGroups& section)
{
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < section.size(); ++i)
        if (section[i].code == 0)
            out.push_back({i, i + 1});
        else if (!out.empty())
            out.back().second = i + 1;
    return out;
}

// The handle and bytes of a body record; handle 0 for another record.
std::pair<quint64, QByteArray> bodyOf(const KeptGroups& section, std::pair<size_t, size_t> range)
{
    quint64 handle = 0;
    bool asm_ = false;
    qint64 size = -1;
    QByteArray hex;
    for (size_t i = range.first; i < range.second; ++i) {
        const KeptGroup& g = section[i];
        const QByteArray v = g.value.trimmed();
        if (i == range.first && v != "ACDSRECORD")
            return {};
        if (g.code == 320 && !handle)
            handle = v.toULongLong(nullptr, 16);
        else if (g.code == 2)
            asm_ = v == "ASM_Data";
        else if (asm_ && g.code == 94)
            size = v.toLongLong();
        else if (asm_ && g.code == 310)
            hex += v;
    }
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (!handle || size < 0 || bytes.size() != size || hex.size() != 2 * size)
        return {};
    return {handle, bytes};
}

} // namespace

std::optional<QStringList> satFromSab(QByteArrayView sab)
{
    try {
        SabReader r(sab);
        const auto signature = std::find_if(std::begin(kSignatures), std::end(kSignatures),
                                            [&](const char* s) { return sab.startsWith(QByteArrayView(s)); });
        if (signature == std::end(kSignatures))
            return std::nullopt;
        r.take(qsizetype(std::strlen(*signature)));
        const qint32 version = r.int32(), records = r.int32(), bodies = r.int32(), flags = r.int32();
        const QByteArray product = r.taggedText(), acis = r.taggedText(), date = r.taggedText();
        const double units = r.taggedReal(), resolution = r.taggedReal(), normal = r.taggedReal();
        const bool atHeader = version > 400, atStrings = version >= 700;
        QStringList out{
            QStringLiteral("%1 %2 %3 %4 ").arg(version).arg(records).arg(bodies).arg(flags),
            QString::fromLatin1(counted(product, atHeader) + ' ' + counted(acis, atHeader) + ' '
                                + counted(date, atHeader) + ' '),
            QString::fromLatin1(number(units) + ' ' + number(resolution) + ' ' + number(normal) + ' '),
        };
        qint32 count = 0, highest = -1;
        while (true) {
            const Record rec = record(r, atStrings);
            out << QString::fromLatin1(rec.line);
            if (rec.end)
                break;
            ++count;
            for (qint32 p : rec.pointers)
                if (p < -1)
                    return std::nullopt;
                else
                    highest = std::max(highest, p);
        }
        if (highest >= count)
            return std::nullopt; // a pointer past the records
        return out;
    } catch (const Unworded&) {
        return std::nullopt;
    }
}

namespace {

// The lines of a body the section gives in its text form (as converters
// write it): printable ASCII from a version number to an end record.
std::optional<QStringList> satOfText(QByteArrayView bytes)
{
    const bool printable = std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return (c >= ' ' && c <= '~') || c == '\n' || c == '\r' || c == '\t';
    });
    if (!printable || bytes.isEmpty() || bytes[0] < '0' || bytes[0] > '9')
        return std::nullopt;
    QStringList lines = QString::fromLatin1(bytes).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    if (lines.size() < 4 || !lines.back().startsWith(QLatin1String("End-of-A")))
        return std::nullopt;
    return lines;
}

} // namespace

std::map<quint64, QStringList> satBodiesOf(const KeptGroups& section)
{
    std::map<quint64, QStringList> out;
    std::set<quint64> seen, repeated;
    for (const auto& range : recordsOf(section)) {
        const auto [handle, bytes] = bodyOf(section, range);
        if (!handle)
            continue;
        if (!seen.insert(handle).second)
            repeated.insert(handle);
        else if (std::optional<QStringList> sat = satFromSab(bytes))
            out[handle] = std::move(*sat);
        else if (std::optional<QStringList> text = satOfText(bytes))
            out[handle] = std::move(*text);
    }
    for (quint64 h : repeated)
        out.erase(h);
    return out;
}

KeptGroups withoutBodiesOf(const KeptGroups& section, const std::set<quint64>& given)
{
    KeptGroups out;
    size_t next = 0;
    for (const auto& range : recordsOf(section)) {
        out.insert(out.end(), section.begin() + std::ptrdiff_t(next), section.begin() + std::ptrdiff_t(range.first));
        next = range.first;
        if (given.count(bodyOf(section, range).first))
            next = range.second;
    }
    out.insert(out.end(), section.begin() + std::ptrdiff_t(next), section.end());
    return out;
}

} // namespace kelvor::cad
