#include "cad/dxf/entity_groups.h"

#include "cad/model/entity_kinds.h"

#include <algorithm>
#include <initializer_list>

namespace kelvor::cad::dxf {

namespace {

using Data = Entity::Data;

// The field of a member of the data, of its placed part or of its rare part.
template <class C>
struct PartOf;
template <>
struct PartOf<Data> {
    static Data& fill(Data& d) { return d; }
    static const Data& get(const Data& d) { return d; }
};
template <>
struct PartOf<EntityPlaced> {
    static EntityPlaced& fill(Data& d) { return d.placedMut(); }
    static const EntityPlaced& get(const Data& d) { return d.placed(); }
};
template <>
struct PartOf<EntityRare> {
    static EntityRare& fill(Data& d) { return d.rareMut(); }
    static const EntityRare& get(const Data& d) { return d.rare(); }
};

template <class C, class T>
C classOf(T C::*);

// The field of member M (element I of it, for an array).
template <auto M, size_t I = 0>
auto in()
{
    using C = decltype(classOf(M));
    using T = std::remove_reference_t<decltype(std::declval<C&>().*M)>;
    if constexpr (std::is_array_v<T>) {
        static_assert(I < std::extent_v<T>);
        using E = std::remove_extent_t<T>;
        return Access<E>{[](Data& d) -> E* { return &(PartOf<C>::fill(d).*M)[I]; },
                         [](const Data& d) -> const E* { return &(PartOf<C>::get(d).*M)[I]; }};
    } else {
        static_assert(I == 0);
        return Access<T>{[](Data& d) -> T* { return &(PartOf<C>::fill(d).*M); },
                         [](const Data& d) -> const T* { return &(PartOf<C>::get(d).*M); }};
    }
}

template <Value V, class... F>
Group of(int code, F... field)
{
    return Group::of<V>(code, field...);
}

Group marker(const char* subclass)
{
    Group g = of<Value::Marker>(100);
    g.marker = subclass;
    return g;
}

// A number the writer always gives and the reader passes over.
Group fixed(int code, int value)
{
    Group g = of<Value::Fixed>(code);
    g.fallback = value;
    return g;
}

// Left out of the file while it holds its default.
Group unless(Group g, double fallback)
{
    g.omitDefault = true;
    g.fallback = fallback;
    return g;
}

// Written only where `c` holds.
Group when(Group g, Condition c)
{
    g.when = c;
    return g;
}

Group readOnly(Group g)
{
    g.readOnly = true;
    return g;
}

Group vertex(int code, int index, Condition c = nullptr)
{
    Group g = of<Value::Vertex>(code);
    g.index = index;
    return when(g, c);
}

Group flags(int code, Access<int> field, int mask, int bits)
{
    Group g = of<Value::Int>(code, field);
    g.mask = mask;
    g.bits = bits;
    return g;
}

Group special(Special s, int code, std::initializer_list<int> also = {})
{
    Group g = of<Value::Special>(code);
    g.special = s;
    g.also = also;
    return g;
}

Group rest(Group g)
{
    g.rest = true;
    return g;
}

Group thickness()
{
    return unless(of<Value::Real>(39, in<&Data::thickness>()), 0);
}

bool alignPointWritten(const Data& d)
{
    return aligned(d) || (d.hasRare() && d.rare().alignPointGiven);
}

// An mtext turned by its rotation (50), not by a direction (11) kept as read.
bool undirected(const Data& d)
{
    return !cad::mtextDirection(d);
}

bool splineFit(const Data& d)
{
    return d.rare().splineType && (d.polyFlags & 4);
}

// The codes a row answers to: a point group its three.
void index(KindGroups& k)
{
    k.row.fill(-1);
    auto put = [&](int code, size_t i) {
        if (code >= 0 && code < int(k.row.size()) && k.row[size_t(code)] < 0)
            k.row[size_t(code)] = static_cast<signed char>(i);
    };
    for (size_t i = 0; i < k.groups.size(); ++i) {
        const Group& g = k.groups[i];
        if (g.rest)
            k.rest = int(i);
        switch (g.value()) {
        case Value::Marker:
            break;
        case Value::Vertex:
        case Value::Point:
        case Value::ElevationPoint:
        case Value::OriginPoint:
            for (int c : {g.code, g.code + 10, g.code + 20})
                put(c, i);
            break;
        default:
            put(g.code, i);
            for (int c : g.also)
                put(c, i);
        }
    }
}

KindGroups kind(EntityKind k, std::vector<Group> groups)
{
    KindGroups out{k, std::move(groups), 0, -1, {}};
    // A kind always holds the vertices its groups name, so a file that leaves
    // one out (a LINE without 11) reads it at the origin, as DXF defaults it.
    for (const Group& g : out.groups)
        if (g.value() == Value::Vertex)
            out.minVertices = std::max(out.minVertices, size_t(g.index) + 1);
    index(out);
    return out;
}

KindGroups line()
{
    return kind(EntityKind::Line, {marker("AcDbLine"), thickness(), vertex(10, 0), vertex(11, 1)});
}

KindGroups point()
{
    return kind(EntityKind::Point, {marker("AcDbPoint"), vertex(10, 0), thickness(),
                                    unless(of<Value::Angle>(50, in<&EntityPlaced::rotation>()), 0)});
}

KindGroups circle()
{
    return kind(EntityKind::Circle,
                {marker("AcDbCircle"), thickness(), vertex(10, 0), of<Value::Real>(40, in<&EntityPlaced::radius>()),
                 readOnly(of<Value::Angle>(50, in<&EntityPlaced::startAngle>())),
                 readOnly(of<Value::Angle>(51, in<&EntityPlaced::endAngle>()))});
}

KindGroups arc()
{
    return kind(EntityKind::Arc,
                {marker("AcDbCircle"), thickness(), vertex(10, 0), of<Value::Real>(40, in<&EntityPlaced::radius>()),
                 marker("AcDbArc"), of<Value::Angle>(50, in<&EntityPlaced::startAngle>()),
                 of<Value::Angle>(51, in<&EntityPlaced::endAngle>())});
}

KindGroups text()
{
    return kind(EntityKind::Text,
                {marker("AcDbText"), thickness(), vertex(10, 0), of<Value::Real>(40, in<&EntityPlaced::height>()),
                 of<Value::Text>(1, in<&EntityPlaced::kindString>()),
                 unless(of<Value::Angle>(50, in<&EntityPlaced::rotation>()), 0),
                 unless(of<Value::Real>(41, in<&EntityPlaced::widthFactor>()), 1),
                 unless(of<Value::Angle>(51, in<&EntityPlaced::oblique>()), 0),
                 of<Value::Name>(7, in<&EntityPlaced::style>()),
                 unless(of<Value::Int>(71, in<&EntityPlaced::textGeneration>()), 0),
                 unless(of<Value::Int>(72, in<&EntityPlaced::hAlign>()), 0), vertex(11, 1, alignPointWritten),
                 marker("AcDbText"), unless(of<Value::Int>(73, in<&EntityPlaced::vAlign>()), 0)});
}

KindGroups mtext()
{
    // the style as a text of its own: an mtext names it as it pleases
    return kind(EntityKind::MText,
                {marker("AcDbMText"), vertex(10, 0), of<Value::Real>(40, in<&EntityPlaced::height>()),
                 of<Value::Real>(41, in<&EntityRare::mtextWidth>()), of<Value::Int>(71, in<&EntityRare::attachment>()),
                 special(Special::MTextString, 1, {3}), of<Value::Text>(7, in<&EntityPlaced::style>()),
                 when(unless(of<Value::Angle>(50, in<&EntityPlaced::rotation>()), 0), undirected),
                 rest(special(Special::MTextExtras, -1))});
}

KindGroups lwPolyline()
{
    return kind(EntityKind::LwPolyline,
                {marker("AcDbPolyline"), of<Value::VertexCount>(90), flags(70, in<&Data::polyFlags>(), 1 | 128, 0),
                 when(of<Value::Real>(43, in<&Data::constWidth>()), uniformWidth),
                 unless(of<Value::Real>(38, in<&Data::elevation>()), 0), thickness(),
                 special(Special::LwPolylineVertices, 10, {20, 40, 41, 42})});
}

KindGroups polyline(bool is3d)
{
    return kind(is3d ? EntityKind::Polyline3d : EntityKind::Polyline2d,
                {marker(is3d ? "AcDb3dPolyline" : "AcDb2dPolyline"), fixed(66, 1),
                 is3d ? of<Value::OriginPoint>(10, in<&Data::elevation>())
                      : of<Value::ElevationPoint>(10, in<&Data::elevation>()),
                 is3d ? readOnly(thickness()) : thickness(),
                 is3d ? flags(70, in<&Data::polyFlags>(), -1, 8) : flags(70, in<&Data::polyFlags>(), ~8, 0),
                 when(of<Value::Int>(75, in<&EntityRare::splineType>()), splineFit),
                 special(Special::PolylineWidth, 40, {41}), special(Special::PolylineVertices, -1)});
}

KindGroups blockReference()
{
    return kind(EntityKind::BlockReference,
                {marker("AcDbBlockReference"), special(Special::AttributesFollow, 66),
                 of<Value::Text>(2, in<&EntityPlaced::kindString>()), vertex(10, 0),
                 unless(of<Value::Real>(41, in<&EntityPlaced::scale, 0>()), 1),
                 unless(of<Value::Real>(42, in<&EntityPlaced::scale, 1>()), 1),
                 unless(of<Value::Real>(43, in<&EntityPlaced::scale, 2>()), 1),
                 unless(of<Value::Angle>(50, in<&EntityPlaced::rotation>()), 0),
                 special(Special::BlockAttributes, -1)});
}

KindGroups region()
{
    return kind(EntityKind::Region,
                {marker("AcDbModelerGeometry"), fixed(70, 1), special(Special::RegionBody, 1, {3})});
}

KindGroups rasterImage()
{
    return kind(EntityKind::RasterImage,
                {marker("AcDbRasterImage"), fixed(90, 0), vertex(10, 0), of<Value::Point>(11, in<&EntityRare::u>()),
                 of<Value::Point>(12, in<&EntityRare::vv>()), of<Value::Real>(13, in<&EntityRare::pixelsW>()),
                 of<Value::Real>(23, in<&EntityRare::pixelsH>()), special(Special::ImageDefinition, 340),
                 of<Value::Int>(70, in<&EntityRare::imageDisplay>()), of<Value::Int>(280, in<&EntityRare::clipping>()),
                 of<Value::Int>(281, in<&EntityRare::brightness>()), of<Value::Int>(282, in<&EntityRare::contrast>()),
                 of<Value::Int>(283, in<&EntityRare::fade>()),
                 of<Value::Handle>(360, in<&EntityRare::imageReactorHandle>()),
                 of<Value::Int>(71, in<&EntityRare::clipType>()), special(Special::ImageClipBoundary, 91, {14, 24})});
}

} // namespace

bool aligned(const Entity::Data& d)
{
    return d.placed().hAlign != 0 || d.placed().vAlign != 0;
}

bool uniformWidth(const Entity::Data& d)
{
    for (const Vertex& v : d.v)
        if (v.startWidth != d.constWidth || v.endWidth != d.constWidth)
            return false;
    return true;
}

const KindGroups& kindGroups(EntityKind k)
{
    static const std::vector<KindGroups> kinds = [] {
        std::vector<KindGroups> all(size_t(EntityKind::Foreign) + 1);
        for (KindGroups g : {line(), point(), circle(), arc(), text(), mtext(), lwPolyline(), polyline(false),
                             polyline(true), blockReference(), region(), rasterImage()})
            all[size_t(g.kind)] = std::move(g);
        return all;
    }();
    return kinds[size_t(k)];
}

} // namespace kelvor::cad::dxf
