#pragma once
// What a kind's file writes its groups with: one call a row, in writing
// order (entity_groups.h says what a row holds).
#include "cad/dxf/entity_groups.h"

#include <initializer_list>

namespace kelvor::cad::dxf::rows {

using Data = Entity::Data;

// The field of a member of the data, of its placed part, of its rare part
// or of one of the rare part's own.
template <class C> struct PartOf;
template <> struct PartOf<Data> {
    static Data& fill(Data& d) { return d; }
    static const Data& get(const Data& d) { return d; }
};
template <> struct PartOf<EntityPlaced> {
    static EntityPlaced& fill(Data& d) { return d.placedMut(); }
    static const EntityPlaced& get(const Data& d) { return d.placed(); }
};
template <> struct PartOf<EntityRare> {
    static EntityRare& fill(Data& d) { return d.rareMut(); }
    static const EntityRare& get(const Data& d) { return d.rare(); }
};
template <> struct PartOf<RareParts> {
    static RareParts& fill(Data& d) { return d.rareMut().partsMut(); }
    static const RareParts& get(const Data& d) { return d.rare().parts(); }
};
template <> struct PartOf<RareImage> {
    static RareImage& fill(Data& d) { return d.rareMut().imageMut(); }
    static const RareImage& get(const Data& d) { return d.rare().image(); }
};

template <class C, class T> C classOf(T C::*);

// The field of member M (element I of it, for an array).
template <auto M, size_t I = 0> auto in()
{
    using C = decltype(classOf(M));
    using T = std::remove_reference_t<decltype(std::declval<C&>().*M)>;
    if constexpr (std::is_array_v<T>) {
        static_assert(I < std::extent_v<T>);
        using E = std::remove_extent_t<T>;
        return Access<E> {[](Data& d) -> E* { return &(PartOf<C>::fill(d).*M)[I]; },
            [](const Data& d) -> const E* { return &(PartOf<C>::get(d).*M)[I]; }};
    } else {
        static_assert(I == 0);
        return Access<T> {[](Data& d) -> T* { return &(PartOf<C>::fill(d).*M); },
            [](const Data& d) -> const T* { return &(PartOf<C>::get(d).*M); }};
    }
}

template <Value V, class... F> Group of(int code, F... field)
{
    return Group::of<V>(code, field...);
}

inline Group marker(const char* subclass)
{
    Group g = of<Value::Marker>(100);
    g.marker = subclass;
    return g;
}

// A number the writer always gives and the reader passes over.
inline Group fixed(int code, int value)
{
    Group g = of<Value::Fixed>(code);
    g.fallback = value;
    return g;
}

// Left out of the file while it holds its default.
inline Group unless(Group g, double fallback)
{
    g.omitDefault = true;
    g.fallback = fallback;
    return g;
}

// Written only where `c` holds.
inline Group when(Group g, Condition c)
{
    g.when = c;
    return g;
}

inline Group readOnly(Group g)
{
    g.readOnly = true;
    return g;
}

inline Group vertex(int code, int index, Condition c = nullptr)
{
    Group g = of<Value::Vertex>(code);
    g.index = index;
    return when(g, c);
}

inline Group flags(int code, Access<int> field, int mask, int bits)
{
    Group g = of<Value::Int>(code, field);
    g.mask = mask;
    g.bits = bits;
    return g;
}

// What only this kind has, done by `p`; `code` -1 for a part no group
// starts (the records that follow the entity).
inline Group own(const OwnGroups& p, int code, std::initializer_list<int> also = {})
{
    Group g = of<Value::Own>(code);
    g.own = &p;
    g.also = also;
    return g;
}

inline Group rest(Group g)
{
    g.rest = true;
    return g;
}

inline Group thickness()
{
    return unless(of<Value::Real>(39, in<&Data::thickness>()), 0);
}

// The description of `kind` by its rows, indexed by code.
KindGroups kind(EntityKind kind, std::vector<Group> groups);

// A kind whose height an R12 file may give in group 38 alone.
inline KindGroups r12Elevation(KindGroups k)
{
    k.elevationAlone = true;
    return k;
}

} // namespace kelvor::cad::dxf::rows
