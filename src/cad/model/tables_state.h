#pragma once
#include "cad/model/table_records.h"
#include <QString>
#include <QVariant>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kelvor::cad {

class Block;
class Group;

// The parts of the drawing's tables, system variables, block list and
// groups that a command touched, as they were at its first touch, for undo;
// a part absent is one the command left alone, and restoring leaves it as it
// is. Blocks and groups are named by their objects, which the drawing keeps
// after they go, so that undo brings back the very block its entities
// belong to. A group's members are kept only for the groups touched, so a
// drawing of 50,000 groups costs nothing per command that leaves them be.
struct TablesState {
    std::optional<std::vector<cad::Layer>> layers;
    std::optional<std::vector<cad::Linetype>> linetypes;
    std::optional<std::vector<cad::TextStyle>> styles;
    std::optional<std::vector<RegisteredApplication>> appids;
    std::optional<std::map<QString, QVariant>> vars;
    std::optional<std::vector<std::pair<Block*, Point>>> blocks; // in definition order, with their base points
    std::optional<std::vector<Group*>> groupList;                // in definition order
    struct GroupState {
        Group* group;
        QString description;
        std::vector<quint64> members;
    };
    std::vector<GroupState> groups;
    quint64 serial = 0; // tells a group whether it is kept here already
    bool empty() const
    {
        return !layers && !linetypes && !styles && !appids && !vars && !blocks && !groupList && groups.empty();
    }
};

} // namespace kelvor::cad
