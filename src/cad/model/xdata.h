#pragma once
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

namespace kelvor::cad {

// One extended-data item: a group code (1000 text, 1001 application name,
// 1002 "{" or "}", 1003 layer, 1004 binary, 1005 handle, 1010-1013 points,
// 1040-1042 reals, 1070 16-bit integer, 1071 32-bit integer) and its value:
// a QString for texts, a double for reals, an int for integers, a
// QVariantList of three doubles for points.
struct XDataItem {
    int code = 0;
    QVariant value;
    friend bool operator==(const XDataItem& a, const XDataItem& b) { return a.code == b.code && a.value == b.value; }
};
using XData = std::vector<XDataItem>;

inline XDataItem xstr(int code, const QString& text) { return {code, QVariant(text)}; }

// What kind of value a group code carries (extended data and DXF alike).
enum class ValueKind { Text, Real, Int, Point, Handle };
ValueKind xdataValueKind(int code);

// Extended data as an entity holds it: its items packed in one block (a
// code, a tag and the value's own bytes each), unpacked when asked for. A
// drawing of many entities that each carry a code or two pays for the bytes,
// not for a list, its values and their strings; entities packed one after
// another with the same bytes share one block.
class PackedXData {
public:
    PackedXData() = default;
    explicit PackedXData(const XData& x);
    PackedXData(const PackedXData& o) noexcept;
    PackedXData(PackedXData&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
    PackedXData& operator=(PackedXData o) noexcept
    {
        std::swap(block_, o.block_);
        return *this;
    }
    ~PackedXData();
    class Packer;
    bool empty() const { return !block_; }
    XData unpack() const;
    class Reader;
    // Hands each item to `r` in stored order, as it is packed.
    void read(Reader& r) const;
    // The name of each application (1001), in stored order, unpacking nothing else.
    std::vector<QString> applications() const;

private:
    struct Block;
    Block* block_ = nullptr;
};

// Packs items one at a time as a file gives them, into the very bytes a
// list of the same items packs into: a reader makes no list, no variant and
// no string on the way.
class PackedXData::Packer {
public:
    Packer();
    void text(int code, QStringView s);
    // A text whose characters are these bytes, each below 256.
    void latin1(int code, QByteArrayView s);
    void real(int code, double d);
    void integer(int code, int i);
    void point(int code, double x, double y, double z);
    // The items packed so far; the packer starts empty again.
    PackedXData take();

private:
    friend class PackedXData;
    void start(int code, char tag);
    QByteArray out_;
};

// What PackedXData::read hands each item to: a value by what it holds, as
// a Packer took it, with no list, variant or string made for the plain ones.
class PackedXData::Reader {
public:
    virtual ~Reader() = default;
    // A text of characters below 256, one byte each.
    virtual void latin1(int code, QByteArrayView s) = 0;
    virtual void real(int code, double d) = 0;
    virtual void integer(int code, int i) = 0;
    // A list of doubles (a point): `count` of them at `d`.
    virtual void reals(int code, const double* d, int count) = 0;
    // Any other value, as unpack gives it.
    virtual void other(int code, const QVariant& v) = 0;
};

} // namespace kelvor::cad
