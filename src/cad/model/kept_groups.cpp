#include "cad/model/kept_groups.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

namespace kelvor::cad {

namespace {

constexpr size_t kHead = 2 * sizeof(quint32);
constexpr qint16 kWideCode = std::numeric_limits<qint16>::min();
constexpr quint8 kLongSize = 0xFF;
// Zeros after the groups: a number's 16 nibbles are read in one load.
constexpr size_t kSlack = sizeof(quint64);

// The codes of a curve's points, knots and weights, which make up nearly
// all of a big body: such a group whose value is a number's text of up to
// 31 characters is told by one byte, its code's place here (shortCode) and
// its length, then its text two characters a byte (kNibbles). The byte
// kOtherGroup starts any other, its code and size written out in full.
constexpr int kShortCodes[8] = {10, 20, 30, 40, 41, 11, 21, 31};
constexpr quint8 kOtherGroup = 0xFF;
constexpr size_t kShortSize = 31;

int shortCode(int code)
{
    switch (code) {
    case 10: return 0;
    case 20: return 1;
    case 30: return 2;
    case 40: return 3;
    case 41: return 4;
    case 11: return 5;
    case 21: return 6;
    case 31: return 7;
    default: return -1;
    }
}

// The group's byte when it may have one: never kOtherGroup.
int shortForm(int code, size_t size)
{
    const int i = size <= kShortSize ? shortCode(code) : -1;
    const int b = i < 0 ? -1 : i << 5 | int(size);
    return b == kOtherGroup ? -1 : b;
}

// The characters of a number's text, by their nibble: the first of two
// in a byte's low nibble, an odd last alone in its byte.
constexpr char kNibbles[] = "0123456789.-+Ee ";
constexpr quint8 kNotNibble = 0x10;

struct NibbleTables {
    quint8 of[256]; // a character's nibble, else kNotNibble
    char pair[256][2]; // a byte's two characters
};

constexpr NibbleTables nibbleTables()
{
    NibbleTables t{};
    for (int c = 0; c < 256; ++c)
        t.of[c] = kNotNibble;
    for (int i = 0; i < 16; ++i)
        t.of[static_cast<unsigned char>(kNibbles[i])] = quint8(i);
    for (int b = 0; b < 256; ++b) {
        t.pair[b][0] = kNibbles[b & 15];
        t.pair[b][1] = kNibbles[b >> 4];
    }
    return t;
}
constexpr NibbleTables kTables = nibbleTables();

// The n characters of s held two a byte from p on, and p past them; false
// (p as it was) when s holds a character no nibble stands for.
bool putNibbles(const char* s, size_t n, char*& p)
{
    const auto of = [s](size_t i) { return unsigned(kTables.of[static_cast<unsigned char>(s[i])]); };
    unsigned seen = 0;
    char* q = p;
    size_t i = 0;
    for (; i + 1 < n; i += 2) {
        const unsigned a = of(i), b = of(i + 1);
        seen |= a | b;
        *q++ = char(a | b << 4);
    }
    if (i < n) {
        seen |= of(i);
        *q++ = char(of(i));
    }
    if (seen & kNotNibble)
        return false;
    p = q;
    return true;
}

// The n characters held two a byte at p, into text.
void spellNibbles(const char* p, size_t n, char* text)
{
    for (size_t i = 0; i < n; i += 2)
        std::memcpy(text + i, kTables.pair[static_cast<unsigned char>(p[i / 2])], 2);
}

template <class T>
T load(const char*& p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

template <class T>
void store(char*& p, T v)
{
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
}

bool narrowCode(int code)
{
    return code > kWideCode && code <= std::numeric_limits<qint16>::max();
}

quint32 head(const char* bytes, int which)
{
    quint32 v;
    std::memcpy(&v, bytes + which * sizeof v, sizeof v);
    return v;
}

// The packing is made in room kept from one to the next, as large as any
// group's longest form, then copied at its size.
template <class Groups>
std::unique_ptr<char[]> packed(const Groups& g)
{
    if (g.empty())
        return nullptr;
    constexpr size_t kLongest = 1 + sizeof(qint16) + sizeof(qint32) + 1 + sizeof(quint32);
    size_t most = kHead;
    for (const auto& k : g)
        most += kLongest + size_t(k.value.size());
    thread_local std::unique_ptr<char[]> room;
    thread_local size_t roomSize = 0;
    if (roomSize < most) {
        roomSize = std::max(most, 2 * roomSize);
        room = std::make_unique_for_overwrite<char[]>(roomSize);
    }
    char* p = room.get() + kHead;
    for (const auto& k : g) {
        const size_t size = size_t(k.value.size());
        if (const int b = shortForm(k.code, size); b >= 0) {
            *p++ = char(b);
            if (putNibbles(k.value.data(), size, p))
                continue;
            --p;
        }
        store(p, kOtherGroup);
        if (narrowCode(k.code)) {
            store(p, qint16(k.code));
        } else {
            store(p, kWideCode);
            store(p, qint32(k.code));
        }
        if (size < kLongSize) {
            store(p, quint8(size));
        } else {
            store(p, kLongSize);
            store(p, quint32(size));
        }
        if (size)
            std::memcpy(p, k.value.data(), size);
        p += size;
    }
    const size_t n = size_t(p - room.get());
    char* h = room.get();
    store(h, quint32(n - kHead));
    store(h, quint32(g.size()));
    auto bytes = std::make_unique_for_overwrite<char[]>(n + kSlack);
    std::memcpy(bytes.get(), room.get(), n);
    std::memset(bytes.get() + n, 0, kSlack);
    // a body far larger than most leaves no room held after it
    if (roomSize > (size_t(8) << 20)) {
        room.reset();
        roomSize = 0;
    }
    return bytes;
}

} // namespace

PackedGroups::PackedGroups(const PackedGroups& o)
{
    *this = o;
}

PackedGroups& PackedGroups::operator=(const PackedGroups& o)
{
    if (this == &o)
        return *this;
    if (!o.bytes_) {
        bytes_.reset();
        return *this;
    }
    const size_t n = kHead + head(o.bytes_.get(), 0);
    bytes_ = std::make_unique_for_overwrite<char[]>(n + kSlack);
    std::memcpy(bytes_.get(), o.bytes_.get(), n + kSlack);
    return *this;
}

void PackedGroups::pack(const KeptGroups& g)
{
    bytes_ = packed(g);
}

void PackedGroups::assign(const std::vector<KeptView>& g)
{
    bytes_ = packed(g);
}

size_t PackedGroups::size() const
{
    return bytes_ ? head(bytes_.get(), 1) : 0;
}

PackedGroups::const_iterator& PackedGroups::const_iterator::operator=(const const_iterator& o)
{
    if (this == &o)
        return *this;
    at_ = o.at_;
    end_ = o.end_;
    next_ = o.next_;
    view_ = o.view_;
    if (view_.value.data() == o.text_) {
        std::memcpy(text_, o.text_, sizeof text_);
        view_.value = QByteArrayView(text_, view_.value.size());
    }
    return *this;
}

const char* PackedGroups::readHeld(const char* p, Held& h)
{
    const quint8 b = load<quint8>(p);
    if (b != kOtherGroup) {
        h.code = kShortCodes[b >> 5];
        h.size_ = b & kShortSize;
        h.nibbles_ = true;
        h.at_ = p;
        return p + (h.size_ + 1) / 2;
    }
    const qint16 code = load<qint16>(p);
    h.code = code == kWideCode ? load<qint32>(p) : code;
    const quint8 size = load<quint8>(p);
    h.size_ = size == kLongSize ? qsizetype(load<quint32>(p)) : size;
    h.nibbles_ = false;
    h.at_ = p;
    return p + h.size_;
}

const char* PackedGroups::groupsBegin() const
{
    return bytes_.get() + kHead;
}

const char* PackedGroups::groupsEnd() const
{
    return bytes_.get() + kHead + head(bytes_.get(), 0);
}

QByteArrayView PackedGroups::Held::text(char (&room)[32]) const
{
    if (!nibbles_)
        return QByteArrayView(at_, size_);
    spellNibbles(at_, size_t(size_), room);
    return QByteArrayView(room, size_);
}

// As keptNumber's plainDecimal reads the text: a text of up to 16
// characters (nearly every number) read whole from one load of its
// nibbles, its digits' number made by multiplying lanes of them.
bool PackedGroups::Held::plainNumber(double& v) const
{
    static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr quint64 kPoint = 10, kMinus = 11, kPlus = 12;
    constexpr quint64 kBytes = 0x0F0F0F0F0F0F0F0F, kTop = 0x8080808080808080, kAbove9 = 0x7676767676767676;
    size_t n = size_t(size_);
    if (!nibbles_ || n == 0 || n > 16) // a rare longer one is read from its text
        return false;
    quint64 x;
    std::memcpy(&x, at_, sizeof x); // the slack after the groups allows it
    x = qFromLittleEndian(x);
    if (n < 16)
        x &= (quint64(1) << 4 * n) - 1;
    const bool minus = (x & 15) == kMinus;
    if (minus || (x & 15) == kPlus) {
        x >>= 4;
        --n;
    }
    // a nibble above 9 sets the top bit of its byte, even and odd nibbles
    // apart, then the top bit of its own; those past the text are zeros
    const quint64 other = (((x & kBytes) + kAbove9) & kTop) >> 4 | ((((x >> 4) & kBytes) + kAbove9) & kTop);
    size_t after = 0; // the digits after its point
    if (other) {
        const size_t at = size_t(std::countr_zero(other)) / 4;
        if ((other & (other - 1)) || ((x >> 4 * at) & 15) != kPoint || at == 0 || at == n - 1)
            return false;
        const quint64 before = (quint64(1) << 4 * at) - 1;
        x = (x & before) | ((x >> 4) & ~before);
        after = n - at - 1;
        --n;
    }
    if (n == 0 || n > 15)
        return false;
    // the first digit is the lowest nibble: its zeros go below it
    x <<= 4 * (16 - n);
    x = (x & kBytes) * 10 + ((x >> 4) & kBytes); // bytes of two digits
    x = (x & 0x00FF00FF00FF00FF) * 100 + ((x >> 8) & 0x00FF00FF00FF00FF);
    x = (x & 0x0000FFFF0000FFFF) * 10000 + ((x >> 16) & 0x0000FFFF0000FFFF);
    x = (x & 0xFFFFFFFF) * 100000000 + (x >> 32);
    v = double(x) / kTens[after];
    if (minus)
        v = -v;
    return true;
}

void PackedGroups::const_iterator::read()
{
    if (at_ == end_)
        return;
    Held h;
    next_ = readHeld(at_, h);
    view_.code = h.code;
    view_.value = h.text(text_);
}

PackedGroups::const_iterator PackedGroups::begin() const
{
    if (!bytes_)
        return {};
    return {bytes_.get() + kHead, bytes_.get() + kHead + head(bytes_.get(), 0)};
}

PackedGroups::const_iterator PackedGroups::end() const
{
    if (!bytes_)
        return {};
    const char* end = bytes_.get() + kHead + head(bytes_.get(), 0);
    return {end, end};
}

KeptGroups PackedGroups::unpacked() const
{
    KeptGroups g;
    g.reserve(size());
    for (const KeptView& k : *this)
        g.push_back({k.code, k.value.toByteArray()});
    return g;
}

void PackedGroups::heldGroups(std::vector<Held>& out) const
{
    out.clear();
    out.reserve(size());
    walk([&out](const Held& h) { out.push_back(h); });
}

std::optional<quint32> trueColourValue(QByteArrayView v)
{
    v = v.trimmed();
    const char* from = v.data() + (v.startsWith('+') && v.size() > 1 && v[1] != '-' ? 1 : 0);
    qint64 n = -1;
    const auto [end, fault] = std::from_chars(from, v.data() + v.size(), n);
    if (fault != std::errc() || end != v.data() + v.size() || n < 0)
        return std::nullopt;
    return quint32(n) & 0xffffff;
}

} // namespace kelvor::cad
