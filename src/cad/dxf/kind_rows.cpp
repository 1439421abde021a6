#include "cad/dxf/kind_rows.h"

#include <algorithm>

namespace kelvor::cad::dxf {

namespace {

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
        case Value::Marker: break;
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

} // namespace

KindGroups rows::kind(EntityKind k, std::vector<Group> groups)
{
    KindGroups out;
    out.kind = k;
    out.groups = std::move(groups);
    // A kind always holds the vertices its groups name, so a file that leaves
    // one out (a LINE without 11) reads it at the origin, as DXF defaults it.
    for (const Group& g : out.groups)
        if (g.value() == Value::Vertex)
            out.minVertices = std::max(out.minVertices, size_t(g.index) + 1);
    index(out);
    return out;
}

} // namespace kelvor::cad::dxf
