#pragma once
#include "cad/model/geometry.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace kelvor::cad {

class Document;
class Entity;

// AutoCAD's wildcard match, without regard to case: a comma separates
// alternatives; '#' a digit, '@' a letter, '.' a character that is neither,
// '*' any run, '?' any one character, '~' at the start of an alternative
// negates it, "[...]" one of the characters (ranges with '-', "[~...]" none
// of them), '`' takes the next character literally.
bool wildcardMatch(const QString& text, const QString& pattern);

// A selection filter: (group code, value) pairs, all of which must hold.
// Codes: 0 type, 2 block name (block references only), 6 the entity's own
// linetype, 7 text style, 8 layer, 62 colour number, 1001 an application of
// the extended data. Texts match by wildcardMatch.
struct SelectionFilter {
    std::vector<int> types;
    std::vector<QVariant> values;
    bool empty() const { return types.empty(); }
    SelectionFilter& add(int code, const QVariant& value)
    {
        types.push_back(code);
        values.push_back(value);
        return *this;
    }
};
bool filterMatches(const Entity& e, const SelectionFilter& filter);

// The entities a person picked, with the other members of their groups
// when PICKSTYLE is 1 (in pick order, each once); as picked at 0.
std::vector<Entity*> pickedWithGroups(Document& doc, const std::vector<Entity*>& picked);
// Model space's entities a selection can take (none on a frozen layer)
// that the filter matches, each once, in creation order.
std::vector<Entity*> allSelectable(Document& doc, const SelectionFilter& filter);
// The layers no selection takes from: the frozen ones, by name.
QStringList frozenLayers(Document& doc);
// Whether a selection may take e: it lies on none of the frozen layers.
bool onSelectableLayer(const Entity& e, const QStringList& frozen);

// How far from a picked point an entity may lie: the pick box a click has
// at the view shown, else PICKBOX pixels of the host's view.
double pickReach(Document& doc);

// Whether a box by two corners is a crossing: drawn to the left it is, to
// the right a window; forced: 0 window, 1 crossing, -1 by direction.
bool boxIsCrossing(const Point& a, const Point& b, int forced = -1);

} // namespace kelvor::cad
