#include "cad/dxf/dxf_reader.h"
#include "cad/dxf/held_handles.h"

namespace kelvor::cad::reading {

namespace {

// The groups and their dictionary are written anew, their reactors with
// them where the file gave theirs.
bool hasReactors(const std::vector<Pair>& g)
{
    return std::any_of(g.begin(), g.end(),
                       [](const Pair& q) { return q.code == 102 && q.value.trimmed() == "{ACAD_REACTORS"; });
}

// The owner of a record (its 330 outside the reactors and extension
// dictionary), 0 for none.
quint64 ownerOf(const std::vector<Pair>& g)
{
    bool inside = false;
    for (const Pair& q : g) {
        if (q.code == 102)
            inside = q.value.trimmed().startsWith('{');
        else if (q.code == 330 && !inside)
            return handle(q);
    }
    return 0;
}

// A dictionary's flags (280, 281) and its extended data, as read.
void dictionaryExtras(const std::vector<Pair>& g, const TagTexts& texts, std::optional<KeptGroups>& flags,
                      KeptGroups& xdata)
{
    flags.emplace();
    const auto extended = std::find_if(g.begin(), g.end(), [](const Pair& q) { return q.code >= 1000; });
    for (auto q = g.begin(); q != extended; ++q)
        if (q->code == 280 || q->code == 281)
            flags->push_back({q->code, texts.keep(*q)});
    for (auto q = extended; q != g.end(); ++q)
        xdata.push_back({q->code, texts.keep(*q)});
}

} // namespace

void Reader::objects()
{
    std::unordered_map<quint64, QString> groupNames; // group handle -> name
    quint64 root = 0, groupDict = 0, imageDict = 0;
    KeptContent& kept = doc_->kept();
    bool firstDict = true;
    Pair p;
    while (nextRecord(p)) {
        const QByteArray type = keep(p, true);
        quint64 h = 0;
        for (const Pair& q : g_)
            if (q.code == 5) {
                h = handle(q);
                break;
            }
        if (h)
            doc_->reserveHandle(h);
        // an entity the file gave no handle lent one for the while: the
        // object the file gives it takes it over
        if (h && provisional_.erase(h))
            if (Entity* holder = doc_->findHandle(h)) {
                const quint64 moved = doc_->newHandle();
                doc_->assignHandle(holder, moved);
                provisional_.insert(moved);
            }
        if (type == "DICTIONARY") {
            QString key;
            // the root is the first dictionary no one owns: an extension
            // dictionary may be written before it
            if (firstDict && !ownerOf(g_)) {
                root = h;
                firstDict = false;
                kept.rootApp = takeAppGroups(g_);
                dictionaryExtras(g_, texts_, kept.rootFlags, kept.rootXData);
                QByteArray rawKey;
                bool keyed = false; // an entry's key, empty as it may be, is read
                for (const Pair& q : g_) {
                    if (q.code >= 1000)
                        break;
                    if (q.code == 3) {
                        key = text(q);
                        rawKey = keep(q);
                        keyed = true;
                    } else if (q.code == 350 && key == QLatin1String("ACAD_GROUP")) {
                        groupDict = handle(q);
                    } else if (q.code == 350 && key == QLatin1String("ACAD_IMAGE_DICT") && !images_.empty()) {
                        // without images it is kept as read, with its definitions
                        imageDict = handle(q);
                        doc_->structuralHandles()[QStringLiteral("DICT:ACAD_IMAGE_DICT")] = imageDict;
                    } else if ((q.code == 350 || q.code == 360) && keyed) {
                        kept.rootEntries.push_back({3, rawKey});
                        kept.rootEntries.push_back({q.code, keep(q)});
                    }
                    if (q.code == 350 || q.code == 360)
                        keyed = false;
                }
                if (root) // one without a handle gets its own when saved
                    doc_->structuralHandles()[QStringLiteral("DICT:ROOT")] = root;
                if (groupDict)
                    doc_->structuralHandles()[QStringLiteral("DICT:ACAD_GROUP")] = groupDict;
            } else if (h && h == groupDict) {
                if (hasReactors(g_))
                    doc_->structuralHandles()[QStringLiteral("REACTORS:ACAD_GROUP")] = root;
                dictionaryExtras(g_, texts_, kept.groupDictFlags, kept.groupDictXData);
                for (const Pair& q : g_) {
                    if (q.code >= 1000)
                        break;
                    if (q.code == 3)
                        key = text(q);
                    else if (q.code == 350)
                        groupNames[handle(q)] = key;
                }
            } else if (h && h == imageDict) {
                kept.imageDictApp = takeAppGroups(g_);
                QByteArray rawKey;
                for (const Pair& q : g_) {
                    if (q.code == 3)
                        rawKey = keep(q);
                    else if (q.code == 350)
                        kept.imageNames[handle(q)] = rawKey;
                }
            } else {
                kept.objects.push_back({type, keptOf(g_)});
                keepTop(h);
            }
        } else if (type == "GROUP") {
            auto it = groupNames.find(h);
            if (it == groupNames.end() || it->second.isEmpty() || doc_->findGroup(it->second))
                continue;
            Group& grp = doc_->groupAsRead(it->second);
            grp.handle = h;
            if (hasReactors(g_))
                doc_->structuralHandles()[QStringLiteral("REACTORS:GROUP")] = groupDict;
            std::vector<Entity*> members;
            for (const Pair& q : g_) {
                if (q.code == 300)
                    grp.description = text(q);
                else if (q.code == 340)
                    if (Entity* e = doc_->findHandle(handle(q)))
                        members.push_back(e);
            }
            grp.AppendItems(members);
        } else if (type == "IMAGEDEF") {
            if (images_.empty()) {
                kept.objects.push_back({type, keptOf(g_)});
                keepTop(h);
                continue;
            }
            auto it = images_.find(h);
            if (it == images_.end())
                continue;
            kept.imageDefs[h] = {type, keptOf(g_)};
            for (const Pair& q : g_)
                if (q.code == 1)
                    for (Entity* e : it->second)
                        e->data().placedMut().imageFile() = text(q);
        } else if (type != "IMAGEDEF_REACTOR") {
            // the host writes groups, images and their reactors itself
            kept.objects.push_back({type, keptOf(g_)});
            keepTop(h);
        }
    }
}

// Whether an entity holds `h` as the file gave it, not as given anew.
bool Reader::heldAsRead(quint64 h) const
{
    return doc_->findHandle(h) && !provisional_.count(h);
}

// A dictionary's entry, an extension record's or an image definition's
// pointer, or a record's reactor or extension dictionary, to what the file
// did not hold stays as read: only what a save itself leaves out takes its
// pointers with it. A layout's block record and a draw order's entry are
// mended as before, strict readers refuse them.
void Reader::keepUnheldPointers()
{
    // The pointers are few and the records many: the pointers are sorted and
    // the records walked once, rather than the records sorted.
    KeptContent& kept = doc_->kept();
    std::vector<quint64> pointers;
    const auto gather = [&](const KeptGroups& groups) {
        for (const KeptGroup& k : groups)
            if (isPointerCode(k.code))
                if (const quint64 h = k.value.trimmed().toULongLong(nullptr, 16))
                    pointers.push_back(h);
    };
    gather(kept.rootEntries);
    for (const KeptRecord& r : kept.objects)
        if (r.type == "DICTIONARY" || r.type == "XRECORD" || r.type == "IMAGEDEF")
            gather(r.groups);
    for (const quint64 h : appPointers_)
        if (h)
            pointers.push_back(h);
    appPointers_ = {};
    std::sort(pointers.begin(), pointers.end());
    pointers.erase(std::unique(pointers.begin(), pointers.end()), pointers.end());
    std::vector<bool> held(pointers.size());
    for (size_t i = 0; i < pointers.size(); ++i)
        held[i] = heldAsRead(pointers[i]);
    if (!pointers.empty())
        tags_.eachHandleSeen([&](quint64 h) {
            if (const auto it = std::lower_bound(pointers.begin(), pointers.end(), h); it != pointers.end() && *it == h)
                held[size_t(it - pointers.begin())] = true;
        });
    tags_.forgetHandlesSeen();
    for (size_t i = 0; i < pointers.size(); ++i)
        if (!held[i] && kept.unheldAsRead.insert(pointers[i]).second)
            kept.top = std::max(kept.top, pointers[i]);
}

} // namespace kelvor::cad::reading
