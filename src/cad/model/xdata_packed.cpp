/*
 * Packs extended-data items into one heap block behind a reference count and walks them back out.
 * A Packer appends each item as a 32-bit code, a one-byte tag and the value's bytes after a
 * reserved size word; take() writes that size, then reuses a block from the thread's last eight if
 * one holds the same bytes, or makes a new one. Copies share the block and raise its count, and
 * the last holder to let go frees it. walk() steps through the bytes for unpack, read and
 * applications, each turning a tag back into a value its own way.
 */
#include "cad/model/xdata.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>

namespace kelvor::cad {

namespace {

// How an item's value is packed: by what it holds, so that it unpacks as
// the very value it was (a code's usual kind aside).
enum Tag : char {
    Latin1,  // a string of characters below 256: one byte each
    Utf16,   // any other string
    Real,    // a double
    Integer, // an int
    Reals,   // a list of doubles (a point)
    Other    // anything else, as QDataStream writes a QVariant
};

// Appends raw bytes in the machine's own byte order with no padding; walk reads them back with
// memcpy, so no field needs to be aligned.
void put(QByteArray& out, const void* p, size_t n)
{
    out.append(static_cast<const char*>(p), qsizetype(n));
}

template <class T>
void put(QByteArray& out, T v)
{
    put(out, &v, sizeof v);
}

// A list packs as Reals only if every element is a double and it has at most 255 of them, since
// its count is stored in one byte; a point's three doubles pass, while a list holding an int falls
// through to Other.
bool allReals(const QVariantList& l)
{
    for (const QVariant& v : l)
        if (v.typeId() != QMetaType::Double)
            return false;
    return l.size() < 256;
}

// True when every UTF-16 unit is below 256, so the text packs as Latin1 at one byte per character;
// an empty view counts as narrow.
bool narrow(QStringView s)
{
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 256; });
}

// Walks the packed items in order; f(code, tag, value bytes, their size).
template <class F>
void walk(const char* bytes, F f)
{
    // The block starts with the byte count of the items after it, so end marks where the last item
    // stops.
    quint32 size;
    std::memcpy(&size, bytes, sizeof size);
    const char* p = bytes + sizeof size;
    const char* end = p + size;
    auto take = [&p](auto& v) {
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
    };
    while (p < end) {
        qint32 code;
        char tag;
        take(code);
        take(tag);
        // The tag fixes the value's length: Latin1 and Other store a byte count, Utf16 a count of
        // UTF-16 units (doubled here), Real and Integer have fixed sizes, and Reals a one-byte
        // count of doubles, so a point is 1 + 24 bytes after its tag.
        quint32 n = 0;
        switch (tag) {
        case Latin1:
        case Other: take(n); break;
        case Utf16: take(n); n *= 2; break;
        case Real: n = sizeof(double); break;
        case Integer: n = sizeof(int); break;
        case Reals: {
            quint8 count;
            take(count);
            n = count * quint32(sizeof(double));
            break;
        }
        // An unknown tag ends the walk, since its value's length cannot be told.
        default: return;
        }
        f(int(code), tag, p, n);
        // p already sits past any count field, so adding n lands on the next item's code.
        p += n;
    }
}

// Rebuilds the QVariant each tag's bytes hold, as the type the Packer took it as: Reals come back
// as a QVariantList of doubles, and Other is read back with QDataStream.
QVariant unpacked(char tag, const char* p, quint32 n)
{
    switch (tag) {
    case Latin1: return QString::fromLatin1(p, qsizetype(n));
    case Utf16: {
        // n is a byte count here, because walk doubled the unit count, so n / 2 units are copied
        // in exactly as they were stored.
        QString s(qsizetype(n / 2), Qt::Uninitialized);
        std::memcpy(s.data(), p, n);
        return s;
    }
    case Real: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return d;
    }
    case Integer: {
        int i;
        std::memcpy(&i, p, sizeof i);
        return i;
    }
    case Reals: {
        QVariantList l;
        for (quint32 k = 0; k < n; k += sizeof(double)) {
            double d;
            std::memcpy(&d, p + k, sizeof d);
            l.push_back(d);
        }
        return l;
    }
    default: {
        QVariant v;
        QDataStream s(QByteArray::fromRawData(p, qsizetype(n)));
        s >> v;
        return v;
    }
    }
}

} // namespace

PackedXData::Packer::Packer()
{
    out_.reserve(64); // most entities' data: an application and a code or two
    // The first four bytes are kept for the items' byte count, which take writes in once packing
    // ends.
    out_.resize(sizeof(quint32));
}

void PackedXData::Packer::start(int code, char tag)
{
    // Each item starts with its code as a qint32 and then its one-byte tag; the value's bytes
    // follow.
    put(out_, qint32(code));
    put(out_, tag);
}

void PackedXData::Packer::text(int code, QStringView s)
{
    if (!narrow(s)) {
        start(code, Utf16);
        put(out_, quint32(s.size()));
        // Utf16 stores the count of UTF-16 units rather than bytes; walk doubles it.
        put(out_, s.utf16(), size_t(s.size()) * 2);
        return;
    }
    start(code, Latin1);
    put(out_, quint32(s.size()));
    // Each character is stored as its one byte, the same bytes latin1() appends for that text, so
    // both paths pack to identical blocks.
    for (QChar c : s)
        out_.append(char(c.unicode()));
}

void PackedXData::Packer::latin1(int code, QByteArrayView s)
{
    start(code, Latin1);
    put(out_, quint32(s.size()));
    out_.append(s);
}

void PackedXData::Packer::real(int code, double d)
{
    start(code, Real);
    put(out_, d);
}

void PackedXData::Packer::integer(int code, int i)
{
    start(code, Integer);
    put(out_, i);
}

void PackedXData::Packer::point(int code, double x, double y, double z)
{
    start(code, Reals);
    // A count byte of 3 and then x, y, z: the same bytes the XData constructor packs for a list of
    // three doubles.
    put(out_, quint8(3));
    for (const double c : {x, y, z})
        put(out_, c);
}

// Its users (the entities that hold it and the packing thread's last
// few), then the packed bytes, their size (quint32) first.
struct PackedXData::Block {
    // Starts at 1 for the holder make() returns to; the bytes share the Block's allocation right
    // after it, which is why bytes() points at this + 1.
    std::atomic<quint32> users{1};
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    static Block* make(const QByteArray& packed)
    {
        // One allocation holds the header and the packed bytes; placement new builds the header at
        // its start, and the destructor pairs ~Block with operator delete.
        void* p = ::operator new(sizeof(Block) + size_t(packed.size()));
        std::memcpy(static_cast<char*>(p) + sizeof(Block), packed.constData(), size_t(packed.size()));
        return new (p) Block;
    }
    bool holds(const QByteArray& packed) const
    {
        quint32 size;
        std::memcpy(&size, bytes(), sizeof size);
        // The stored size is compared first, so a block of another length is turned down before
        // memcmp runs; packed must already carry its size word, as take writes it before looking.
        return size + sizeof size == size_t(packed.size())
            && std::memcmp(bytes(), packed.constData(), size_t(packed.size())) == 0;
    }
};

PackedXData PackedXData::Packer::take()
{
    PackedXData x;
    // A buffer holding only the size word has no items, so the result stays without a block and
    // empty() is true.
    if (out_.size() > qsizetype(sizeof(quint32))) {
        // Counts the item bytes without the size word itself; one Integer item gives 4 + 1 + 4 =
        // 9.
        const quint32 size = quint32(out_.size()) - sizeof(quint32);
        std::memcpy(out_.data(), &size, sizeof size);
        // a drawing's entities mostly carry a few codes by turns
        thread_local std::array<PackedXData, 8> recent;
        thread_local unsigned next = 0;
        // A match hands out the cached block with its count raised by the copy; otherwise a new
        // block goes into the ring over its oldest entry, whose reference is dropped.
        for (const PackedXData& r : recent)
            if (r.block_ && r.block_->holds(out_)) {
                x = r;
                break;
            }
        if (!x.block_) {
            x.block_ = Block::make(out_);
            // next++ % 8 cycles through slots 0 to 7, and the assignment copies x, so a new block
            // starts with two users: the result and the ring.
            recent[next++ % recent.size()] = x;
        }
    }
    // Going back to just the size word lets the same Packer be used for the next entity.
    out_.resize(sizeof(quint32));
    return x;
}

PackedXData::PackedXData(const PackedXData& o) noexcept
    : block_(o.block_)
{
    // A relaxed increment is enough, since the block cannot be freed while the source copy still
    // holds it.
    if (block_)
        block_->users.fetch_add(1, std::memory_order_relaxed);
}

PackedXData::~PackedXData()
{
    // fetch_sub returning 1 means this was the last user; acq_rel makes every other holder's use
    // happen before the block is destroyed.
    if (block_ && block_->users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->~Block();
        ::operator delete(block_);
    }
}

// Picks a tag for each value: strings, doubles and ints go through the Packer; a list of fewer
// than 256 doubles packs like a point with its own count; anything else is streamed by QDataStream
// and stored with its byte length as Other. Ending in take(), equal lists share a block with the
// thread's recent ones.
PackedXData::PackedXData(const XData& x)
{
    Packer p;
    for (const XDataItem& it : x) {
        const QVariant& v = it.value;
        switch (v.typeId()) {
        // continue moves to the next item; default drops out of the switch to the list and stream
        // cases below.
        case QMetaType::QString: p.text(it.code, v.toString()); continue;
        case QMetaType::Double: p.real(it.code, v.toDouble()); continue;
        case QMetaType::Int: p.integer(it.code, v.toInt()); continue;
        default: break;
        }
        if (v.typeId() == QMetaType::QVariantList && allReals(v.toList())) {
            const QVariantList l = v.toList();
            p.start(it.code, Reals);
            put(p.out_, quint8(l.size()));
            for (const QVariant& c : l)
                put(p.out_, c.toDouble());
            continue;
        }
        QByteArray streamed;
        QDataStream s(&streamed, QIODevice::WriteOnly);
        s << v;
        p.start(it.code, Other);
        put(p.out_, quint32(streamed.size()));
        p.out_.append(streamed);
    }
    *this = p.take();
}

XData PackedXData::unpack() const
{
    XData x;
    if (block_)
        walk(block_->bytes(), [&](int code, char tag, const char* p, quint32 n) { x.push_back({code, unpacked(tag, p, n)}); });
    return x;
}

// Texts stored as Utf16 and values stored as Other reach r.other as unpack would make them; every
// other tag arrives with no QVariant built.
void PackedXData::read(Reader& r) const
{
    if (!block_)
        return;
    walk(block_->bytes(), [&](int code, char tag, const char* p, quint32 n) {
        switch (tag) {
        case Latin1: r.latin1(code, QByteArrayView(p, qsizetype(n))); return;
        case Real: {
            double d;
            std::memcpy(&d, p, sizeof d);
            r.real(code, d);
            return;
        }
        case Integer: {
            int i;
            std::memcpy(&i, p, sizeof i);
            r.integer(code, i);
            return;
        }
        case Reals: {
            // Copies the doubles out of a block that may not be aligned; the one-byte count caps a
            // list at 255 doubles, so this buffer always holds them.
            double d[255]; // a count is a byte
            std::memcpy(d, p, n);
            r.reals(code, d, int(n / sizeof(double)));
            return;
        }
        default: r.other(code, unpacked(tag, p, n));
        }
    });
}

// Only the 1001 items are turned into values, each unpacked by its own tag.
std::vector<QString> PackedXData::applications() const
{
    std::vector<QString> names;
    if (block_)
        walk(block_->bytes(), [&](int code, char tag, const char* p, quint32 n) {
            if (code == 1001)
                names.push_back(unpacked(tag, p, n).toString());
        });
    return names;
}

} // namespace kelvor::cad
