#include "cad/model/kept_groups.h"

#include <cstring>
#include <limits>

namespace kelvor::cad {

namespace {

constexpr size_t kHead = 2 * sizeof(quint32);
constexpr qint16 kWideCode = std::numeric_limits<qint16>::min();
constexpr quint8 kLongSize = 0xFF;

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
    for (const auto& k : g)
        n += (narrowCode(k.code) ? sizeof(qint16) : sizeof(qint16) + sizeof(qint32))
            + (size_t(k.value.size()) < kLongSize ? 1 : 1 + sizeof(quint32)) + size_t(k.value.size());
    auto bytes = std::make_unique_for_overwrite<char[]>(kHead + n);
    char* p = bytes.get();
    store(p, quint32(n));
    store(p, quint32(g.size()));
    for (const auto& k : g) {
        if (narrowCode(k.code)) {
            store(p, qint16(k.code));
        } else {
            store(p, kWideCode);
            store(p, qint32(k.code));
        }
        const size_t size = size_t(k.value.size());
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
    const qint16 code = load<qint16>(p);
    view_.code = code == kWideCode ? load<qint32>(p) : code;
    const quint8 size = load<quint8>(p);
    const qsizetype n = size == kLongSize ? qsizetype(load<quint32>(p)) : size;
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

} // namespace kelvor::cad
