/*
 * Matches names against wildcard patterns and builds selections on top of that. alternatives
 * splits a pattern at top-level commas, matchHere matches one alternative against the whole text,
 * backtracking at each '*', and wildcardMatch caches splits per thread and accepts when any
 * alternative succeeds. filterMatches applies the matcher per group code. The remaining functions
 * gather model-space entities off frozen layers, widen a pick to whole groups under PICKSTYLE,
 * size the pick reach from the host's view and decide whether a box is a crossing.
 */
#include "cad/model/selection.h"

#include "cad/model/document.h"
#include "cad/model/entity_set.h"

#include <algorithm>
#include <unordered_map>
#include <cmath>

namespace kelvor::cad {

namespace {

// Splits a pattern at commas that are not escaped by a backquote or inside
// brackets.
QStringList alternatives(const QString& pattern)
{
    QStringList out;
    QString cur;
    bool inBracket = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A backquote is copied together with the character after it, so an escaped comma or
        // bracket neither splits nor opens a class. For example, "A,B`,C,[x,y]" gives "A", "B`,C"
        // and "[x,y]".
        if (c == QLatin1Char('`') && i + 1 < pattern.size()) {
            cur += c;
            cur += pattern[++i];
            continue;
        }
        if (c == QLatin1Char('[') && !inBracket)
            inBracket = true;
        else if (c == QLatin1Char(']') && inBracket)
            inBracket = false;
        // A comma inside brackets stays part of the character class.
        if (c == QLatin1Char(',') && !inBracket) {
            out.append(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last piece is kept even when empty, so "A," also has an empty alternative, which matches
    // only empty text.
    out.append(cur);
    return out;
}

bool sameChar(QChar a, QChar b)
{
    // Both upper and lower forms are compared, so letters match without regard to case.
    return a == b || a.toUpper() == b.toUpper() || a.toLower() == b.toLower();
}

// Succeeds only if the rest of p, from pi, consumes the rest of t, from ti, exactly to its end.
bool matchHere(const QString& t, int ti, const QString& p, int pi)
{
    while (pi < p.size()) {
        const QChar c = p[pi];
        if (c == QLatin1Char('*')) {
            // A run of stars acts as one star. A trailing star accepts whatever text is left.
            // Otherwise each split point, including the empty run, is tried recursively.
            while (pi < p.size() && p[pi] == QLatin1Char('*'))
                ++pi;
            if (pi == p.size())
                return true;
            for (int k = ti; k <= t.size(); ++k)
                if (matchHere(t, k, p, pi))
                    return true;
            return false;
        }
        // Every token other than '*' consumes one character, so running out of text fails.
        if (ti >= t.size())
            return false;
        const QChar ch = t[ti];
        // An escaped character matches itself regardless of case. A backquote that ends the
        // pattern falls through and matches a literal backquote.
        if (c == QLatin1Char('`') && pi + 1 < p.size()) {
            if (!sameChar(ch, p[pi + 1]))
                return false;
            pi += 2;
        } else if (c == QLatin1Char('?')) {
            ++pi;
        } else if (c == QLatin1Char('#')) {
            if (!ch.isDigit())
                return false;
            ++pi;
        } else if (c == QLatin1Char('@')) {
            if (!ch.isLetter())
                return false;
            ++pi;
        } else if (c == QLatin1Char('.')) {
            if (ch.isLetterOrNumber())
                return false;
            ++pi;
        } else if (c == QLatin1Char('[')) {
            int j = pi + 1;
            bool negate = false;
            if (j < p.size() && p[j] == QLatin1Char('~')) {
                negate = true;
                ++j;
            }
            bool hit = false;
            // first lets a ']' right after "[" or "[~" be a member, so "[]a]" matches ']' or 'a'.
            bool first = true;
            while (j < p.size() && (p[j] != QLatin1Char(']') || first)) {
                first = false;
                QChar lo = p[j];
                if (lo == QLatin1Char('`') && j + 1 < p.size())
                    lo = p[++j];
                // A range needs a '-' followed by something other than ']'. A '-' just before ']'
                // is a plain member. Bounds compare in both cases, so "[a-c]" matches 'B'.
                if (j + 2 < p.size() && p[j + 1] == QLatin1Char('-') && p[j + 2] != QLatin1Char(']')) {
                    const QChar hi = p[j + 2];
                    const QChar u = ch.toUpper();
                    const QChar l = ch.toLower();
                    if ((u >= lo.toUpper() && u <= hi.toUpper()) || (l >= lo.toLower() && l <= hi.toLower()))
                        hit = true;
                    j += 3;
                } else {
                    if (sameChar(ch, lo))
                        hit = true;
                    ++j;
                }
            }
            if (j >= p.size()) { // no closing bracket: a literal '['
                if (!sameChar(ch, c))
                    return false;
                ++pi;
            } else {
                // A hit in a plain class, or no hit in a "[~...]" class, passes; pi then skips
                // past the ']'.
                if (hit == negate)
                    return false;
                pi = j + 1;
            }
        } else {
            if (!sameChar(ch, c))
                return false;
            ++pi;
        }
        ++ti;
    }
    return ti == t.size();
}

} // namespace

bool wildcardMatch(const QString& text, const QString& pattern)
{
    // a selection tests a few patterns against many names: keep their splits
    struct Split {
        QString pattern;
        QStringList alternatives;
    };
    // Eight slots, refilled in turn and keyed by the pattern text. alternatives always returns at
    // least one piece, so an empty list marks an unused slot.
    thread_local Split cache[8];
    thread_local int next = 0;
    const QStringList* alts = nullptr;
    for (const Split& c : cache)
        if (!c.alternatives.isEmpty() && c.pattern == pattern) {
            alts = &c.alternatives;
            break;
        }
    if (!alts) {
        Split& c = cache[next++ % 8];
        c.pattern = pattern;
        c.alternatives = alternatives(pattern);
        alts = &c.alternatives;
    }
    for (const QString& alt : *alts) {
        // A "~" alternative succeeds when the text does not match what follows the '~'; a lone "~"
        // is matched literally. For example, "~A*" accepts "B1".
        if (alt.startsWith(QLatin1Char('~')) && alt.size() > 1) {
            if (!matchHere(text, 0, alt, 1))
                return true;
        } else if (matchHere(text, 0, alt, 0)) {
            return true;
        }
    }
    return false;
}

namespace {

bool typeMatches(const Entity& e, const QString& pattern)
{
    return wildcardMatch(e.dxfName(), pattern);
}

} // namespace

bool filterMatches(const Entity& e, const SelectionFilter& filter)
{
    for (size_t i = 0; i < filter.types.size(); ++i) {
        const int code = filter.types[i];
        const QVariant& v = i < filter.values.size() ? filter.values[i] : QVariant();
        // Doubles are written with 15 significant digits, so a value of 1.0 becomes "1" and can
        // match colour number 1.
        const QString pattern = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
        bool ok = false;
        switch (code) {
        case 0:
            ok = typeMatches(e, pattern);
            break;
        case 2:
            // Code 2 fails for anything that is not a block reference.
            ok = e.kind() == EntityKind::BlockReference && wildcardMatch(e.data().placed().blockName(), pattern);
            break;
        case 6:
            ok = wildcardMatch(e.Linetype(), pattern);
            break;
        case 7:
            ok = (e.kind() == EntityKind::Text || e.kind() == EntityKind::MText) && wildcardMatch(e.data().placed().style, pattern);
            break;
        case 8:
            ok = wildcardMatch(e.Layer(), pattern);
            break;
        case 62:
            // The colour is matched as its decimal number against the trimmed pattern, so " 1" and
            // "[1-3]" both match colour 1.
            ok = wildcardMatch(QString::number(e.Color()), pattern.trimmed());
            break;
        case 1001: {
            for (const XDataItem& x : e.GetXData(QString()))
                if (x.code == 1001 && wildcardMatch(x.value.toString(), pattern)) {
                    ok = true;
                    break;
                }
            break;
        }
        default:
            // Any other code is reported through fault, and ok stays false.
            fault(fail::Failed, QStringLiteral("group code %1 cannot be used in a selection filter").arg(code));
        }
        if (!ok)
            return false;
    }
    return true;
}

QStringList frozenLayers(Document& doc)
{
    QStringList names;
    for (const Layer& l : std::as_const(doc.Layers()).items())
        if (l.Freeze)
            names << l.Name;
    return names;
}

bool onSelectableLayer(const Entity& e, const QStringList& frozen)
{
    // Layer names compare without case. An empty frozen list skips the lookup.
    return frozen.isEmpty() || !frozen.contains(e.Layer(), Qt::CaseInsensitive);
}

std::vector<Entity*> allSelectable(Document& doc, const SelectionFilter& filter)
{
    std::vector<Entity*> found;
    const QStringList frozen = frozenLayers(doc);
    if (frozen.isEmpty() && filter.empty()) // nothing to ask of each: no walk over their memory
        return doc.ModelSpace().listed();
    forEachFetched(doc.ModelSpace().listed(), [&](Entity* e) {
        if (onSelectableLayer(*e, frozen) && filterMatches(*e, filter))
            found.push_back(e);
    });
    return found;
}

std::vector<Entity*> pickedWithGroups(Document& doc, const std::vector<Entity*>& picked)
{
    std::vector<Entity*> out = picked;
    // Only bit 1 of PICKSTYLE matters; when it is clear, the pick comes back unchanged.
    if ((doc.GetVariable(QStringLiteral("PICKSTYLE")).toInt() & 1) == 0)
        return out;
    // each member's groups once, so a large pick costs its size, not its size times the groups
    std::unordered_map<const Entity*, std::vector<size_t>> groupsOf;
    std::vector<std::vector<Entity*>> members;
    for (Group* g : doc.groups()) {
        // Each group's member list is fetched once; groupsOf maps each member to the indexes of
        // its groups in members.
        members.push_back(g->entities());
        for (Entity* m : members.back())
            groupsOf[m].push_back(members.size() - 1);
    }
    // seen starts with every picked entity, so group members are appended after the pick only if
    // not already present, each once.
    EntitySet seen;
    seen.reserve(picked.size());
    for (const Entity* e : picked)
        seen.insert(e);
    for (Entity* e : picked) {
        const auto it = groupsOf.find(e);
        if (it == groupsOf.end())
            continue;
        for (size_t g : it->second)
            for (Entity* m : members[g])
                if (seen.insert(m))
                    out.push_back(m);
    }
    return out;
}

} // namespace kelvor::cad

namespace kelvor::cad {

double pickReach(Document& doc)
{
    DocumentHost* host = doc.host();
    // Without a host there is no view to size the box from, so the reach is a tiny fixed distance.
    if (!host)
        return 1e-6;
    if (const std::optional<double> click = host->pickBox(doc))
        return *click;
    // the pick box is PICKBOX pixels of a window some 700 pixels tall, three
    // at the least as a click's
    const int pickbox = std::max(3, doc.GetVariable(QStringLiteral("PICKBOX")).toInt());
    // For example, PICKBOX 5 in a view 1400 units tall gives 5 × 1400 / 700 = 10 drawing units.
    if (const std::optional<Box> v = host->shownView(doc); v && v->valid() && v->maxY > v->minY)
        return pickbox * (v->maxY - v->minY) / 700;
    return 1e-6;
}

bool boxIsCrossing(const Point& a, const Point& b, int forced)
{
    // A forced value of 1 means crossing and any other value of 0 or more means window; by
    // direction, equal x gives a window.
    return forced >= 0 ? forced == 1 : b.x < a.x;
}

} // namespace kelvor::cad
