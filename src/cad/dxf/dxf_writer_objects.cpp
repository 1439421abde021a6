/*
 * Writes the OBJECTS section: a root dictionary naming the group dictionary, plus an image
 * dictionary when there are images, and the root entries kept as read. It follows them with the
 * groups, the image definitions with their reactors, and the other objects kept from the read
 * file. settleKeptObjects chooses those other objects and fills keptObjects_, which keptObjects
 * only replays. held_ decides which read handles still exist, both when objects are settled and
 * when heldOnly filters each record's groups.
 */
#include "cad/dxf/dxf_writer.h"

#include <set>

namespace kelvor::cad::writing {

// The file's other objects, less those whose owner it does not hold (an
// extension dictionary of a deleted entity, and what that dictionary held);
// a layout whose block record is missing lays out the space that has none,
// or is left out.
void Writer::settleKeptObjects()
{
    const std::vector<KeptRecord>& objs = doc_.kept().objects;
    std::vector<quint64> handles(objs.size()), owners(objs.size());
    // Handle is the first 5. Owner is the first 330 outside any 102 brace group, because a 330
    // inside {ACAD_REACTORS names a reactor, not the owner.
    for (size_t i = 0; i < objs.size(); ++i) {
        bool inside = false;
        for (const KeptGroup& k : objs[i].groups) {
            if (k.code == 5 && !handles[i])
                handles[i] = handleIn(k.value);
            else if (k.code == 102)
                inside = k.value.trimmed().startsWith('{');
            else if (k.code == 330 && !inside) {
                owners[i] = handleIn(k.value);
                break;
            }
        }
    }
    // a layout's block record: the first 330 after its AcDbLayout marker
    auto layoutRecord = [](const KeptRecord& r) -> const KeptGroup* {
        bool layout = false;
        for (const KeptGroup& k : r.groups) {
            if (k.code == 100)
                layout = k.value.trimmed() == "AcDbLayout";
            else if (layout && k.code == 330)
                return &k;
        }
        return nullptr;
    };
    // Spaces that no layout in the file points at. A layout whose block record is gone may claim
    // each of them once below, so two orphaned layouts named Model never both take model space.
    std::vector<quint64> unlaid{doc_.ModelSpace().recordHandle, doc_.PaperSpace().recordHandle};
    for (const KeptRecord& r : objs)
        if (const KeptGroup* k = layoutRecord(r))
            std::erase(unlaid, handleIn(k->value));
    std::vector<quint64> records(objs.size());
    for (size_t i = 0; i < objs.size(); ++i) {
        const KeptGroup* k = layoutRecord(objs[i]);
        // A layout whose record is still held keeps it; only one pointing at a handle held_ lacks
        // is rehomed.
        if (!k || held_.holdsValue(k->value))
            continue;
        const bool model = std::any_of(objs[i].groups.begin(), objs[i].groups.end(), [](const KeptGroup& g) {
            return g.code == 1 && g.value.trimmed().compare("Model", Qt::CaseInsensitive) == 0;
        });
        const quint64 space = model ? doc_.ModelSpace().recordHandle : doc_.PaperSpace().recordHandle;
        // Only one orphaned layout may take each space still unlaid; any other is given an owner
        // that marks it left out.
        if (std::find(unlaid.begin(), unlaid.end(), space) != unlaid.end()) {
            records[i] = space;
            std::erase(unlaid, space);
        } else {
            owners[i] = ~quint64(0); // held by nothing: left out
        }
    }
    std::vector<bool> drop(objs.size());
    // Repeats until a pass drops nothing, because dropping an object removes its handle from
    // held_, so whatever it owned fails on a later pass. For example, a deleted entity's extension
    // dictionary goes first, then the entries it owned (in the same pass if they come later in the
    // list).
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < objs.size(); ++i)
            if (!drop[i] && !held_.holds(owners[i])) {
                drop[i] = true;
                held_.remove(handles[i]);
                more = true;
            }
    }
    for (size_t i = 0; i < objs.size(); ++i) {
        if (drop[i])
            continue;
        KeptRecord r = objs[i];
        if (records[i])
            const_cast<KeptGroup*>(layoutRecord(r))->value = QByteArray::number(records[i], 16).toUpper();
        keptObjects_.push_back({r.type, held_.heldOnly(r.groups)});
    }
}

void Writer::objects()
{
    const quint64 root = structural(QStringLiteral("DICT:ROOT"));
    const quint64 groupDict = structural(QStringLiteral("DICT:ACAD_GROUP"));
    lit(0, "SECTION");
    lit(2, "OBJECTS");
    lit(0, "DICTIONARY");
    hex(5, root);
    appGroups(doc_.kept().rootApp);
    // The root dictionary has no owner, so 330 is written as 0.
    hex(330, 0);
    lit(100, "AcDbDictionary");
    dictionaryFlags(doc_.kept().rootFlags);
    lit(3, "ACAD_GROUP");
    hex(350, groupDict);
    quint64 imageDict = 0;
    if (!images_.empty()) {
        imageDict = structural(QStringLiteral("DICT:ACAD_IMAGE_DICT"));
        lit(3, "ACAD_IMAGE_DICT");
        hex(350, imageDict);
    }
    KeptGroups entries = held_.heldOnly(doc_.kept().rootEntries);
    if (!images_.empty()) // an image dictionary kept as read gives way to the one written
        for (size_t i = 0; i + 1 < entries.size(); ++i)
            if (entries[i].code == 3 && entries[i].value.trimmed() == "ACAD_IMAGE_DICT") {
                // Removes the name and the handle after it together; the loop stops one short of
                // the end, so the pair is always whole.
                entries.erase(entries.begin() + qsizetype(i), entries.begin() + qsizetype(i) + 2);
                break;
            }
    kept(entries);
    kept(doc_.kept().rootXData);
    groupObjects(groupDict, root);
    if (!images_.empty())
        imageObjects(imageDict, root);
    keptObjects();
    lit(0, "ENDSEC");
}

void Writer::groupObjects(quint64 groupDict, quint64 root)
{
    const auto& read = doc_.structuralHandles();
    // Reactor lists are written only when the read file had them, as recorded among the structural
    // handles under these keys.
    const bool dictReactors = read.count(QStringLiteral("REACTORS:ACAD_GROUP"));
    const bool groupReactors = read.count(QStringLiteral("REACTORS:GROUP"));
    const auto reactor = [this](quint64 h) {
        lit(102, "{ACAD_REACTORS");
        hex(330, h);
        lit(102, "}");
    };
    lit(0, "DICTIONARY");
    hex(5, groupDict);
    if (dictReactors)
        reactor(root);
    hex(330, root);
    lit(100, "AcDbDictionary");
    dictionaryFlags(doc_.kept().groupDictFlags);
    for (Group* g : doc_.groups()) {
        str(3, g->Name());
        hex(350, g->handle);
    }
    kept(doc_.kept().groupDictXData);
    for (Group* g : doc_.groups()) {
        lit(0, "GROUP");
        hex(5, g->handle);
        if (groupReactors)
            reactor(groupDict);
        hex(330, groupDict);
        lit(100, "AcDbGroup");
        str(300, g->description);
        // 70 is 1 (unnamed) for a name starting with '*', such as *A1, else 0; 71 is 1 for every
        // group.
        integer(70, g->Name().startsWith(QLatin1Char('*')) ? 1 : 0);
        integer(71, 1);
        for (Entity* e : g->entities())
            hex(340, e->handleValue());
    }
}

// The image dictionary, then each image's definition and its reactor.
void Writer::imageObjects(quint64 imageDict, quint64 root)
{
    lit(0, "DICTIONARY");
    hex(5, imageDict);
    appGroups(doc_.kept().imageDictApp);
    hex(330, root);
    lit(100, "AcDbDictionary");
    integer(281, 1);
    // images sharing a definition: the first one read stands for it
    std::vector<Entity*> defs;
    std::set<quint64> seen;
    // insert returns false for a handle already seen, so the first image in images_ order speaks
    // for its definition.
    for (Entity* e : images_)
        if (seen.insert(e->data().rare().image().imageDefHandle).second)
            defs.push_back(e);
    const KeptContent& kept = doc_.kept();
    for (Entity* e : defs) {
        const quint64 def = e->data().rare().image().imageDefHandle;
        if (auto name = kept.imageNames.find(def); name != kept.imageNames.end() && !name->second.isEmpty()) {
            bytes(3, name->second);
        } else {
            // Backslashes become slashes so a Windows path splits into its parts:
            // C:\maps\site.plan.png gives site.plan, written as site.plan_ followed by the image's
            // handle.
            QString made = QFileInfo(QString(e->data().placed().imageFile()).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName();
            if (made.isEmpty())
                made = QStringLiteral("IMAGE");
            str(3, made + QLatin1Char('_') + e->Handle());
        }
        hex(350, def);
    }
    for (Entity* e : defs) {
        const auto& d = e->data();
        // A definition read from the file is rewritten by keptImageDef; only a new one is built
        // from the image's own data below.
        if (auto read = kept.imageDefs.find(d.rare().image().imageDefHandle); read != kept.imageDefs.end()) {
            keptImageDef(read->second, *e, imageDict);
            continue;
        }
        lit(0, "IMAGEDEF");
        hex(5, d.rare().image().imageDefHandle);
        lit(102, "{ACAD_REACTORS");
        hex(330, d.rare().image().imageReactorHandle);
        lit(102, "}");
        hex(330, imageDict);
        lit(100, "AcDbRasterImageDef");
        integer(90, 0);
        str(1, d.placed().imageFile());
        num(10, d.rare().image().pixelsW);
        num(20, d.rare().image().pixelsH);
        num(11, 1);
        num(21, 1);
        integer(280, 1);
        integer(281, 0);
    }
    // Every image gets its own reactor, even where several share one definition, and that reactor
    // is owned by and points at its image.
    for (Entity* e : images_) {
        const auto& d = e->data();
        lit(0, "IMAGEDEF_REACTOR");
        hex(5, d.rare().image().imageReactorHandle);
        hex(330, e->handleValue());
        lit(100, "AcDbRasterImageDefReactor");
        integer(90, 2);
        hex(330, e->handleValue());
    }
}

// A definition read goes back as read, but for the file a command may have
// changed, owned by the image dictionary the save writes and a reactor of
// each image the save gives it: a file that gave neither (as dxflib writes
// them) would leave readers a definition no one owns.
void Writer::keptImageDef(const KeptRecord& read, const Entity& first, quint64 imageDict)
{
    const quint64 def = first.data().rare().image().imageDefHandle;
    // Reactors of every image that shares this definition, in images_ order.
    std::vector<quint64> reactors;
    for (Entity* e : images_)
        if (e->data().rare().image().imageDefHandle == def)
            reactors.push_back(e->data().rare().image().imageReactorHandle);
    const KeptGroups groups = held_.heldOnly(read.groups);
    bytes(0, read.type);
    size_t i = 0;
    if (i < groups.size() && groups[i].code == 5)
        bytes(5, groups[i++].value);
    bool listed = false;
    while (i < groups.size() && groups[i].code == 102 && groups[i].value.trimmed().startsWith('{')) {
        const bool ours = groups[i].value.trimmed() == "{ACAD_REACTORS";
        // missing restarts for each brace group. In {ACAD_REACTORS each read reactor is struck
        // off, and the rest are appended before the closing brace: read A, with ours A and B,
        // writes A then B.
        std::vector<quint64> missing = reactors;
        bytes(102, groups[i++].value);
        for (; i < groups.size() && groups[i].code != 102; ++i) {
            if (ours)
                std::erase(missing, groups[i].value.trimmed().toULongLong(nullptr, 16));
            bytes(groups[i].code, groups[i].value);
        }
        if (ours)
            for (const quint64 r : missing)
                hex(330, r);
        if (i < groups.size())
            bytes(102, groups[i++].value);
        listed = listed || ours;
    }
    // A definition read with no reactor list gets one listing all its images.
    if (!listed && !reactors.empty()) {
        lit(102, "{ACAD_REACTORS");
        for (const quint64 r : reactors)
            hex(330, r);
        lit(102, "}");
    }
    // The read owner is replaced by the image dictionary written now.
    if (i < groups.size() && groups[i].code == 330)
        ++i;
    hex(330, imageDict);
    for (; i < groups.size(); ++i) {
        // The file name follows the first image, not the read value.
        if (groups[i].code == 1)
            str(1, first.data().placed().imageFile());
        else
            bytes(groups[i].code, groups[i].value);
    }
}

// A dictionary's flags as read; the host's own (cloning 1) for one not read.
void Writer::dictionaryFlags(const std::optional<KeptGroups>& read)
{
    // Each read flag is written as an integer; a value that is not a number gives 0 from
    // toLongLong.
    if (read)
        for (const KeptGroup& k : *read)
            integer(k.code, k.value.trimmed().toLongLong());
    else
        integer(281, 1);
}

void Writer::keptObjects()
{
    for (const KeptRecord& r : keptObjects_)
        record(r);
}

} // namespace kelvor::cad::writing
