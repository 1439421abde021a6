#pragma once
#include "cad/model/entity.h"
#include "cad/model/table_records.h"
#include <QString>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

namespace kelvor::cad {

// What a drawing file held that the host does not model, kept for the
// next save: header variables, records of the tables it does not keep, the
// classes, and the objects (layouts, dictionaries, extension records ...) in file order.
struct KeptContent {
    std::map<QString, std::vector<KeptRecord>> tableRecords; // by table: VPORT, VIEW, UCS, DIMSTYLE
    std::vector<KeptRecord> classes;
    std::vector<KeptRecord> objects;
    KeptGroups rootEntries; // the named-object dictionary's entries (3 and 350) for kept objects
    KeptGroups header;      // header variables the host does not own: their 9 groups and values, in file order
    std::map<quint64, KeptRecord> imageDefs;  // image definitions by handle, as read
    std::map<quint64, QByteArray> imageNames; // their names in the image dictionary, as read
    // the section of the solids' and regions' bodies (ACDSDATA), as read; a
    // save gives each body it can word back in its entity as text
    KeptGroups bodies;
    quint64 top = 0;                                         // their highest handle
    // pointers of the objects to what the file did not hold: written back
    // as read, and never a handle given anew
    std::unordered_set<quint64> unheldAsRead;
    // The records the host writes itself, as the file spelled and gave them:
    // the linetypes ByBlock and ByLayer (name, flags, reactors and extension
    // dictionary) and the names of the two spaces, by their names in upper
    // case; the root dictionary's reactors and extension dictionary.
    std::map<QString, Linetype> ownLinetypes;
    std::map<QString, QString> spaceNames;
    KeptGroups rootApp;
    // The root and group dictionaries' flags (280, 281) and extended data
    // as read, the flags unset for a drawing not read (the host's own then);
    // the image dictionary's reactors and extension dictionary; each
    // table's, by table.
    std::optional<KeptGroups> rootFlags, groupDictFlags;
    KeptGroups rootXData, groupDictXData, imageDictApp;
    std::map<QString, KeptGroups> tableApps;
    // The header's current layer and text style as it spelled them.
    std::map<QString, QString> headerNames;
};

} // namespace kelvor::cad
