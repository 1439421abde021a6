#include "cad/model/kept_groups.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace kelvor::cad {

namespace {

constexpr size_t kHead = 2 * sizeof(quint32);
constexpr qint16 kWideCode = std::numeric_limits<qint16>::min();
constexpr quint8 kLongSize = 0xFF;

// The codes of a curve's points, knots and weights, which make up nearly
// all of a big body: such a group of up to 31 bytes is told by one byte,
// its code's place here (shortCode) and its size. The byte kOtherGroup
// starts any other, its code and size written out in full.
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

// The group's byte when it has one: never kOtherGroup.
int shortForm(int code, size_t size)
{
    const int i = size <= kShortSize ? shortCode(code) : -1;
    const int b = i < 0 ? -1 : i << 5 | int(size);
    return b == kOtherGroup ? -1 : b;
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

template <class Groups>
std::unique_ptr<char[]> packed(const Groups& g)
{
    if (g.empty())
        return nullptr;
    size_t n = 0;
    for (const auto& k : g) {
        const size_t size = size_t(k.value.size());
        n += size + 1;
        if (shortForm(k.code, size) < 0)
            n += (narrowCode(k.code) ? sizeof(qint16) : sizeof(qint16) + sizeof(qint32))
                + (size < kLongSize ? 1 : 1 + sizeof(quint32));
    }
    auto bytes = std::make_unique_for_overwrite<char[]>(kHead + n);
    char* p = bytes.get();
    store(p, quint32(n));
    store(p, quint32(g.size()));
    for (const auto& k : g) {
        const size_t size = size_t(k.value.size());
        if (const int b = shortForm(k.code, size); b >= 0) {
            store(p, quint8(b));
        } else {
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
        }
        if (size)
            std::memcpy(p, k.value.data(), size);
        p += size;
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
    bytes_ = std::make_unique_for_overwrite<char[]>(n);
    std::memcpy(bytes_.get(), o.bytes_.get(), n);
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

void PackedGroups::const_iterator::read()
{
    if (at_ == end_)
        return;
    const char* p = at_;
    const quint8 b = load<quint8>(p);
    qsizetype n;
    if (b != kOtherGroup) {
        view_.code = kShortCodes[b >> 5];
        n = b & kShortSize;
    } else {
        const qint16 code = load<qint16>(p);
        view_.code = code == kWideCode ? load<qint32>(p) : code;
        const quint8 size = load<quint8>(p);
        n = size == kLongSize ? qsizetype(load<quint32>(p)) : size;
    }
    view_.value = QByteArrayView(p, n);
    next_ = p + n;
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

void PackedGroups::views(std::vector<KeptView>& out) const
{
    out.clear();
    out.reserve(size());
    for (const KeptView& k : *this)
        out.push_back(k);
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
