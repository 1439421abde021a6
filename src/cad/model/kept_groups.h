#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace kelvor::cad {

// A group as its bytes stood in the file: what the host does not model is
// written back exactly as it came, whatever its encoding.
struct KeptGroup {
    int code = 0;
    QByteArray value;
    friend bool operator==(const KeptGroup&, const KeptGroup&) = default;
};
using KeptGroups = std::vector<KeptGroup>;

// A kept group seen where it is packed, or spelled out beside it (see
// PackedGroups): valid while both stand unchanged.
struct KeptView {
    int code = 0;
    QByteArrayView value;
};

// Groups kept as read, packed in one block of their codes and bytes: a
// hatch or a spline of a thousand points pays for what the file gave, not
// for a string and its header for each group. A point's, knot's or
// weight's number is held two characters a byte. Read them in order, or
// unpacked; a change unpacks, changes and packs again.
class PackedGroups {
public:
    PackedGroups() = default;
    PackedGroups(const KeptGroups& g) { pack(g); } // NOLINT: taken where the groups were
    PackedGroups(const PackedGroups& o);
    PackedGroups(PackedGroups&&) noexcept = default;
    PackedGroups& operator=(const KeptGroups& g)
    {
        pack(g);
        return *this;
    }
    PackedGroups& operator=(const PackedGroups& o);
    PackedGroups& operator=(PackedGroups&&) noexcept = default;
    // Packs groups seen elsewhere (a file's bytes as read), making no
    // string of each on the way.
    void assign(const std::vector<KeptView>& g);

    bool empty() const { return !bytes_; }
    size_t size() const;
    KeptGroups unpacked() const;
    // A group as walk() shows it: its value read where it is held.
    class Held {
    public:
        int code = 0;
        // Its number read where it is held two characters a byte, when its
        // text is a plain decimal of at most 16 characters (a sign, digits,
        // a point between digits), as keptNumber reads one; else false, and
        // keptNumber reads its text.
        bool plainNumber(double& v) const;
        // Its text, where it is held or spelled out in room.
        QByteArrayView text(char (&room)[32]) const;

    private:
        friend class PackedGroups;
        const char* at_ = nullptr;
        qsizetype size_ = 0;
        bool nibbles_ = false;
    };
    // Each group as walk() shows it, into out (cleared first), to be read
    // in any order while the packing stands unchanged.
    void heldGroups(std::vector<Held>& out) const;
    // f(const Held&) on each group in order: numbers read with no text
    // spelled out on the way, as a sheet's first paint reads them all.
    template <class F>
    void walk(F&& f) const
    {
        if (!bytes_)
            return;
        Held h;
        for (const char *p = groupsBegin(), *end = groupsEnd(); p != end;) {
            p = readHeld(p, h);
            f(static_cast<const Held&>(h));
        }
    }
    // f(KeptGroups&) on the groups unpacked; what it leaves is packed again.
    template <class F>
    auto edit(F&& f)
    {
        KeptGroups g = unpacked();
        struct Repack {
            PackedGroups& p;
            KeptGroups& g;
            ~Repack() { p.pack(g); }
        } repack{*this, g};
        return f(g);
    }

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = KeptView;
        using difference_type = std::ptrdiff_t;
        using pointer = const KeptView*;
        using reference = const KeptView&;
        const_iterator() = default;
        const_iterator(const char* at, const char* end) : at_(at), end_(end) { read(); }
        // a value spelled out in the iterator is seen in the copy's own
        const_iterator(const const_iterator& o) { *this = o; }
        const_iterator& operator=(const const_iterator& o);
        const KeptView& operator*() const { return view_; }
        const KeptView* operator->() const { return &view_; }
        const_iterator& operator++()
        {
            at_ = next_;
            read();
            return *this;
        }
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }

    private:
        void read();
        const char* at_ = nullptr;
        const char* end_ = nullptr;
        const char* next_ = nullptr;
        KeptView view_;
        char text_[32]; // the value held two characters a byte, spelled out: valid until ++
    };
    const_iterator begin() const;
    const_iterator end() const;

private:
    void pack(const KeptGroups& g);
    const char* groupsBegin() const;
    const char* groupsEnd() const;
    // The group at p into h; where the next one starts.
    static const char* readHeld(const char* p, Held& h);
    // their byte count and group count (quint32 each), then each group:
    // one byte for a point's, knot's or weight's code and the length below
    // 32 of its number's text, then that text two characters a byte; or
    // the mark, its code (qint16, or the mark and a qint32) and its size (a
    // byte, or the mark and a quint32), then its bytes; then eight zeros
    std::unique_ptr<char[]> bytes_;
};

// A number as programs mostly write one ("-540989.721"): fifteen digits at
// most, no exponent. Its digits and ten to the power of its decimals are
// doubles exactly, so their one division rounds as a full parse of the
// text does (Clinger's fast path); false for any other text.
inline bool plainDecimal(QByteArrayView v, double& d)
{
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = v.data();
    const char* const end = p + v.size();
    const bool negative = p < end && *p == '-';
    p += negative;
    quint64 w = 0;
    int digits = 0, decimals = -1; // -1: no point yet
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            w = w * 10 + quint64(*p - '0');
            ++digits;
            decimals += decimals >= 0;
        } else if (*p == '.' && decimals < 0) {
            decimals = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || digits > 15)
        return false;
    d = double(w) / kTens[std::max(decimals, 0)];
    d = negative ? -d : d;
    return true;
}

// A true colour's value (420) as 0xRRGGBB: a decimal number, blanks around
// it, as QByteArray::toLongLong reads one but without its locale's detour.
std::optional<quint32> trueColourValue(QByteArrayView v);

// The first true colour among kept groups that holds one; with common,
// only among those before the first subclass marker (100).
template <class Groups>
std::optional<quint32> keptTrueColour(const Groups& kept, bool common = false)
{
    for (const auto& g : kept) {
        if (common && g.code == 100)
            break;
        if (g.code == 420)
            if (const std::optional<quint32> v = trueColourValue(QByteArrayView(g.value)))
                return v;
    }
    return std::nullopt;
}

} // namespace kelvor::cad
