/*
 * Builds the table of each modelled kind's group description once, on the first kindGroups call,
 * filled by every family's add function. Start-up stops if a kind is described twice or not at
 * all.
 */
#include "cad/dxf/entity_groups.h"

#include <algorithm>

namespace kelvor::cad::dxf {

// The families, each adding the descriptions of its own file: the one list.
void addCurveGroups(KindGroupsTable&), addTextGroups(KindGroupsTable&), addPolylineGroups(KindGroupsTable&),
    addReferenceGroups(KindGroupsTable&), addRegionGroups(KindGroupsTable&), addImageGroups(KindGroupsTable&);

KindGroupsTable::KindGroupsTable()
    : kinds_(size_t(EntityKind::Foreign) + 1)
{
    for (void (*family)(KindGroupsTable&) :
         {addCurveGroups, addTextGroups, addPolylineGroups, addReferenceGroups, addRegionGroups, addImageGroups})
        family(*this);
    // Slots start as Foreign, so a slot below Foreign whose kind does not match its index was
    // never described.
    for (size_t k = 0; k < size_t(EntityKind::Foreign); ++k)
        if (kinds_[k].kind != EntityKind(k))
            qFatal("a modelled kind has no groups");
}

void KindGroupsTable::add(KindGroups k)
{
    if (k.kind == EntityKind::Foreign || kinds_[size_t(k.kind)].kind != EntityKind::Foreign)
        qFatal("a second description of kind %d", int(k.kind));
    const size_t at = size_t(k.kind);
    kinds_[at] = std::move(k);
}

const KindGroups& kindGroups(EntityKind k)
{
    static const KindGroupsTable table;
    return table.of(k);
}

} // namespace kelvor::cad::dxf
