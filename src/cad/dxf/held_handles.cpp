/*
 * Strips references to unheld handles from a record's kept groups so the written file points only
 * at objects it holds; each pointer value is tested through holds() as a hex handle.
 */
#include "cad/dxf/held_handles.h"

namespace kelvor::cad {

bool HeldHandles::holdsValue(const QByteArray& value) const
{
    // Qt returns 0 for an unparsable value, and holds() counts 0 as held.
    return holds(value.trimmed().toULongLong(nullptr, 16));
}

KeptGroups HeldHandles::heldOnly(const KeptGroups& g) const
{
    // Fast path: if every pointer is held, the groups come back unchanged.
    const bool whole = std::none_of(g.begin(), g.end(), [this](const KeptGroup& k) {
        return isPointerCode(k.code) && !holdsValue(k.value);
    });
    if (whole)
        return g; // as nearly always
    KeptGroups out;
    out.reserve(g.size());
    bool ownerSeen = false;
    for (size_t i = 0; i < g.size(); ++i) {
        const KeptGroup& k = g[i];
        if (k.code == 102 && k.value.trimmed().startsWith('{')) {
            // an application's braces: what they hold to, or nothing of them
            const bool dictionary = k.value.trimmed() == "{ACAD_XDICTIONARY";
            KeptGroups brace{k};
            bool lost = false;
            for (++i; i < g.size(); ++i) {
                const KeptGroup& b = g[i];
                if (isPointerCode(b.code) && !holdsValue(b.value)) {
                    lost = true;
                    continue;
                }
                brace.push_back(b);
                if (b.code == 102)
                    break;
            }
            // Example: "{ACAD_REACTORS", an unheld 330, "}" leaves two groups, so the whole brace
            // is dropped. An extension dictionary brace that lost its pointer is dropped too.
            if (!(dictionary && lost) && brace.size() > 2)
                out.insert(out.end(), brace.begin(), brace.end());
            continue;
        }
        // The first owner outside braces stays even when unheld.
        if (k.code == 330 && !ownerSeen) {
            ownerSeen = true;
            out.push_back(k);
            continue;
        }
        if (isPointerCode(k.code) && !holdsValue(k.value)) {
            // A dictionary entry's key (3) directly precedes its 350/360 pointer.
            if ((k.code == 350 || k.code == 360) && !out.empty() && out.back().code == 3)
                out.pop_back(); // the entry's key
            if (k.code == 331 && i + 1 < g.size() && g[i + 1].code == 5)
                ++i; // a draw order's entry goes with its sort handle
            continue;
        }
        out.push_back(k);
    }
    return out;
}

} // namespace kelvor::cad
