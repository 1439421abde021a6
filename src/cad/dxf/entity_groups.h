#pragma once
#include "cad/model/entity.h"

#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

// Each entity kind the host models, described once as the groups it carries
// in the order they are written: the reader fills an entity from the same
// rows the writer writes it by, so the two cannot disagree on a code.
namespace kelvor::cad::reading {
class EntityReading;
struct Pair;
}
namespace kelvor::cad::writing {
class EntityWriting;
}

namespace kelvor::cad::dxf {

// The groups every entity carries, in the order they are written.
enum class Common { Handle, PaperSpace, Layer, Linetype, Colour, Lineweight, LinetypeScale, Visibility };
struct CommonGroup {
    int code;
    Common what;
};
inline constexpr CommonGroup kCommonGroups[] = {
    {5, Common::Handle},       {67, Common::PaperSpace},  {8, Common::Layer},          {6, Common::Linetype},
    {62, Common::Colour},      {370, Common::Lineweight}, {48, Common::LinetypeScale}, {60, Common::Visibility},
};
// Which common group a code is, looked up in the table above; read for
// every group of every entity, so a table by code rather than a search.
inline std::optional<Common> commonGroupOf(int code)
{
    static const auto byCode = [] {
        std::array<signed char, 371> t{};
        t.fill(-1);
        for (const CommonGroup& g : kCommonGroups)
            t[size_t(g.code)] = static_cast<signed char>(g.what);
        return t;
    }();
    if (code < 0 || code >= int(byCode.size()) || byCode[size_t(code)] < 0)
        return std::nullopt;
    return static_cast<Common>(byCode[size_t(code)]);
}

// How a group's value is read and written.
enum class Value : unsigned char {
    Marker,        // a subclass marker (100), written only
    Fixed,         // an integer the writer always gives, not read
    Real,          // a number
    Angle,         // degrees in the file, radians in the entity
    Int,
    Text,          // a text, made anew
    Name,          // a style name (shared as read)
    Handle,
    Vertex,        // a point group (code, code+10, code+20) of the entity's vertex `index`
    Point,         // a point group of a Point field
    ElevationPoint, // a point group of which only z (the elevation) counts
    OriginPoint,   // as ElevationPoint, written as 0,0,0
    VertexCount,   // the vertex count: a hint when read
    Own,           // what only this kind has, done by its OwnGroups
};

// What only one kind has, read and written by functions of its kind's file
// over the reader's and the writer's context (dxf_reader.h, dxf_writer.h).
struct OwnGroups {
    // One of the groups its row takes, as read.
    void (*read)(reading::EntityReading&, const reading::Pair&) = nullptr;
    // Once all the entity's groups are read.
    void (*after)(reading::EntityReading&) = nullptr;
    // True when it wrote the entity's extended data (before the records
    // that follow the entity).
    bool (*write)(writing::EntityWriting&) = nullptr;
};

// Where a group's value lives: a field of type T in the entity's data (one
// element, for an array), its part made when reading fills it.
template <class T>
struct Access {
    T* (*fill)(Entity::Data&) = nullptr;
    const T* (*get)(const Entity::Data&) = nullptr;
};

// The type of the field a kind of value is kept in; void for the kinds
// that keep none in a field of their own.
template <Value V>
struct FieldTypeOf {
    using type = void;
};
template <>
struct FieldTypeOf<Value::Real> {
    using type = double;
};
template <>
struct FieldTypeOf<Value::Angle> {
    using type = double;
};
template <>
struct FieldTypeOf<Value::Int> {
    using type = int;
};
template <>
struct FieldTypeOf<Value::Text> {
    using type = QString;
};
template <>
struct FieldTypeOf<Value::Name> {
    using type = StyleId;
};
template <>
struct FieldTypeOf<Value::Handle> {
    using type = quint64;
};
template <>
struct FieldTypeOf<Value::Point> {
    using type = Point;
};
template <>
struct FieldTypeOf<Value::ElevationPoint> {
    using type = double;
};
template <>
struct FieldTypeOf<Value::OriginPoint> {
    using type = double;
};
template <Value V>
using FieldType = typename FieldTypeOf<V>::type;

using Condition = bool (*)(const Entity::Data&);

// One row of a kind's groups. Its kind of value and its field are set
// together and only by `of`, which takes a field of exactly the type the
// kind keeps: a row whose field does not fit its kind does not compile,
// and the reader and writer take the field by the kind they handle.
class Group {
public:
    template <Value V>
        requires(!std::is_void_v<FieldType<V>>)
    static Group of(int code, Access<FieldType<V>> field)
    {
        Group g(code, V);
        g.field_ = field;
        return g;
    }
    template <Value V>
        requires std::is_void_v<FieldType<V>>
    static Group of(int code)
    {
        return Group(code, V);
    }

    Value value() const { return value_; }
    template <Value V>
    const Access<FieldType<V>>& field() const
    {
        return std::get<Access<FieldType<V>>>(field_);
    }

    int code = 0;
    int index = 0;                // Vertex: which vertex
    bool omitDefault = false;     // not written while the field holds `fallback`
    double fallback = 0;          // the field's default (Fixed: the value written)
    Condition when = nullptr;     // written only where this holds
    bool readOnly = false;        // read, never written
    int mask = -1, bits = 0;      // Int: written as (value & mask) | bits
    const char* marker = nullptr; // Marker: the subclass name
    const OwnGroups* own = nullptr;  // Own: done by its kind's file
    std::vector<int> also;        // Own: the further codes it reads
    bool rest = false;            // Own: takes every group no other row takes

private:
    Group(int c, Value v)
        : code(c)
        , value_(v)
    {
    }
    Value value_;
    std::variant<std::monostate, Access<double>, Access<int>, Access<QString>, Access<StyleId>, Access<quint64>,
                 Access<Point>>
        field_;
};

struct KindGroups {
    EntityKind kind = EntityKind::Foreign; // Foreign: no description
    std::vector<Group> groups; // in writing order
    size_t minVertices = 0;    // vertices the kind always has once read
    int rest = -1;             // the row taking every group no other row takes
    bool elevationAlone = false; // an R12 file may give its height in group 38 alone
    // False for an entity of the kind the host keeps as read all the same,
    // by its groups before its extended data (a mesh, an array of
    // references); it may name the kind it reads as instead (a 3D
    // polyline). Null: every one is modelled.
    bool (*modelled)(std::span<const reading::Pair> groups, EntityKind& kind) = nullptr;
    // group code -> row of `groups` (-1 for none); codes past the end have none
    std::array<signed char, 400> row;
    const Group* of(int code) const
    {
        return code >= 0 && code < int(row.size()) && row[size_t(code)] >= 0 ? &groups[size_t(row[size_t(code)])]
                                                                               : nullptr;
    }
};

// Where the descriptions stand. Each family's file of the kinds the host
// models adds its own (its add…Groups function; entity_groups.cpp calls
// them, the one list of families).
class KindGroupsTable {
public:
    // Fails at start-up on a second description of one kind.
    void add(KindGroups k);
    const KindGroups& of(EntityKind kind) const { return kinds_[size_t(kind)]; }

private:
    friend const KindGroups& kindGroups(EntityKind kind);
    KindGroupsTable();
    std::vector<KindGroups> kinds_;
};

// The description of a kind the host models (not Foreign).
const KindGroups& kindGroups(EntityKind kind);

// The points of a kind the host keeps as read whose height an R12 file
// gives in group 38 alone, by the codes of their x; none for another kind.
inline std::vector<int> elevatedPoints(QByteArrayView type)
{
    if (type == "SOLID" || type == "TRACE")
        return {10, 11, 12, 13};
    if (type == "ATTDEF" || type == "ATTRIB")
        return {10, 11};
    if (type == "SHAPE")
        return {10};
    return {};
}

// Moves the height of a record of `type` read from R12 (38, which later
// versions do not read) into the z of its points that have none or 0, as
// the CAD program reads it.
template <class Groups>
void foldElevation(QByteArrayView type, Groups& g)
{
    const auto code = [&g](int c) { return std::find_if(g.begin(), g.end(), [c](const auto& k) { return k.code == c; }); };
    const auto at = code(38);
    const std::vector<int> points = elevatedPoints(type);
    if (at == g.end() || points.empty())
        return;
    const auto elevation = at->value;
    g.erase(at);
    if (elevation.trimmed().toDouble() == 0)
        return;
    for (int x : points) {
        const auto y = code(x + 10);
        if (y == g.end())
            continue;
        if (const auto z = code(x + 20); z == g.end())
            g.insert(y + 1, typename Groups::value_type{x + 20, elevation});
        else if (z->value.trimmed().toDouble() == 0)
            z->value = elevation;
    }
}

// The component (0 x, 1 y, 2 z) a code gives of a point group.
inline int pointComponent(const Group& g, int code)
{
    return (code - g.code) / 10;
}

} // namespace kelvor::cad::dxf
