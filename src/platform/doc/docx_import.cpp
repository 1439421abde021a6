// Bringing content copied from one package into another. The kept XML names
// things of its own package: styles and numbering by id, parts through the
// document's relationships, drawings by a number unique in the document.
// Each is copied into the target once per paste and the XML rewritten to
// the target's names, tag by tag as an XML reader gives them.
#include "import.h"
#include "docx_package.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <functional>
#include <map>

namespace kelvor::doc {
namespace {

const QString TypesPart = QStringLiteral("[Content_Types].xml");
const QString StylesType = RelationshipsNs + QStringLiteral("/styles");
const QString NumberingType = RelationshipsNs + QStringLiteral("/numbering");

QString text(const ZipEntry* e)
{
    return e ? QString::fromUtf8(e->data) : QString();
}

// The elements directly below the root of an XML text, with their spans.
struct Element {
    QString name; // local name
    QXmlStreamAttributes attributes;
    int start = 0;
    int end = 0;
};

QList<Element> topElements(const QString& xml)
{
    QList<Element> out;
    QXmlStreamReader r(xml);
    int depth = 0;
    Element current;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth == 2) {
            current.name = r.name().toString();
            current.attributes = r.attributes();
            current.start = int(xml.lastIndexOf(u'<', qsizetype(r.characterOffset()) - 1));
        } else if (token == QXmlStreamReader::EndElement && depth-- == 2) {
            current.end = int(r.characterOffset());
            out.append(current);
        }
    }
    return out;
}

// An attribute of a start tag by its qualified name, as the reader gives it.
struct Attribute {
    QString name;
    QString value;
    bool operator==(const Attribute&) const = default;
};
using Tag = QList<Attribute>;

QStringView prefixOf(QStringView qualified)
{
    const qsizetype colon = qualified.indexOf(u':');
    return colon < 0 ? QStringView() : qualified.left(colon);
}

QStringView localOf(QStringView qualified)
{
    return qualified.mid(qualified.indexOf(u':') + 1);
}

QString attributeEscaped(QString v)
{
    return v.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'"', QStringLiteral("&quot;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'\t', QStringLiteral("&#9;"))
        .replace(u'\n', QStringLiteral("&#10;"))
        .replace(u'\r', QStringLiteral("&#13;"));
}

using TagEdit = std::function<void(QStringView element, Tag& attributes)>;

// Hands every start tag of an XML fragment (elements one after another, no
// namespace declared) to `edit` in document order. A tag whose attributes it
// changes is written anew, double-quoted; every other character stays as it
// was. A fragment the reader refuses comes back unchanged.
QString edited(const QString& xml, const TagEdit& edit)
{
    const QString doc = QStringLiteral("<k>") + xml + QStringLiteral("</k>");
    QXmlStreamReader r(doc);
    r.setNamespaceProcessing(false); // prefixes are declared by the part's root, not here
    QString out;
    qsizetype done = 3;
    bool wrapper = true;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || std::exchange(wrapper, false))
            continue;
        Tag tag;
        for (const QXmlStreamAttribute& a : r.attributes())
            tag.append({a.qualifiedName().toString(), a.value().toString()});
        const Tag before = tag;
        edit(r.qualifiedName(), tag);
        if (tag == before)
            continue;
        const qsizetype end = r.characterOffset();
        const qsizetype start = doc.lastIndexOf(u'<', end - 1);
        out += QStringView(doc).mid(done, start - done);
        out += u'<' + r.qualifiedName().toString();
        for (const Attribute& a : tag)
            out += u' ' + a.name + QStringLiteral("=\"") + attributeEscaped(a.value) + u'"';
        out += doc.at(end - 2) == u'/' ? QStringLiteral("/>") : QStringLiteral(">");
        done = end;
    }
    if (r.hasError())
        return xml;
    if (done == 3)
        return xml;
    out += QStringView(doc).mid(done, doc.size() - 4 - done);
    return out;
}

// edited() of a start tag standing alone (the element `name` it opens).
QString editedStartTag(const QString& start, const QString& name, const TagEdit& edit)
{
    const QString end = QStringLiteral("</") + name + u'>';
    return edited(start + end, edit).chopped(end.size());
}

QString valueOf(const Tag& tag, QStringView name)
{
    for (const Attribute& a : tag) {
        if (a.name == name)
            return a.value;
    }
    return QString();
}

// The value of the first `element`'s attribute of that local name and the
// element's own prefix (<w:name w:val="…"/>); "" when there is none.
QString firstValue(const QString& xml, QStringView element, QStringView attribute)
{
    QString found;
    bool seen = false;
    edited(xml, [&](QStringView name, Tag& tag) {
        if (seen || localOf(name) != element)
            return;
        seen = true;
        for (const Attribute& a : tag) {
            if (prefixOf(a.name) == prefixOf(name) && localOf(a.name) == attribute)
                found = a.value;
        }
    });
    return found;
}

// The root start tag of an XML text, where it stands and its name.
struct Root {
    QString tag;
    QString name;
    qsizetype at = -1;
};

Root rootOf(const QString& xml)
{
    QXmlStreamReader r(xml);
    r.setNamespaceProcessing(false);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement) {
            const qsizetype end = r.characterOffset();
            const qsizetype at = xml.lastIndexOf(u'<', end - 1);
            return {xml.mid(at, end - at), r.qualifiedName().toString(), at};
        }
    }
    return {};
}

QString rootTagOf(const QString& xml)
{
    return rootOf(xml).tag;
}

// Inserts before the root's end tag (a root that closes itself is opened).
void appendToRoot(QString& xml, const QString& element)
{
    const Root root = rootOf(xml);
    if (root.tag.endsWith(QStringLiteral("/>"))) {
        xml.replace(root.at, root.tag.size(),
                    root.tag.chopped(2) + u'>' + element + QStringLiteral("</") + root.name + u'>');
        return;
    }
    xml.insert(xml.lastIndexOf(QStringLiteral("</")), element);
}

struct Relationship {
    QString id, type, target;
    bool external = false;
};

QList<Relationship> relationships(const QString& xml)
{
    QList<Relationship> out;
    for (const Element& e : topElements(xml)) {
        if (e.name != u"Relationship")
            continue;
        const auto a = e.attributes;
        out.append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                    a.value(QLatin1String("Target")).toString(),
                    a.value(QLatin1String("TargetMode")) == u"External"});
    }
    return out;
}

QString folderOf(const QString& part)
{
    return part.left(part.lastIndexOf(u'/') + 1);
}

QString relsOf(const QString& part)
{
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(part.lastIndexOf(u'/') + 1) + QStringLiteral(".rels");
}

// The part a relationship of `from` names.
QString resolved(const QString& from, const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QDir::cleanPath(folderOf(from) + target);
}

// The target to write in a relationship of `from` to `part`.
QString relative(const QString& from, const QString& part)
{
    const QString folder = folderOf(from);
    return part.startsWith(folder) ? part.mid(folder.size()) : u'/' + part;
}

// The bookmark numbers and names of the story content is pasted into, read
// when a pasted bookmark first needs them.
class BookmarkIds {
public:
    explicit BookmarkIds(const Fragment& story) : story_(story) {}

    // The number a pasted bookmark takes: its own, unless the story uses it.
    QString fresh(const QString& id)
    {
        readStory();
        const int wanted = id.toInt();
        const int given = used_.contains(wanted) ? largest_ + 1 : wanted;
        use(QString::number(given));
        return QString::number(given);
    }

    // The name a pasted bookmark takes: its own, unless the story uses it
    // (names match whatever their case, as the word processor finds them);
    // then with "_" and the first number free, within the 40 characters a
    // name may have.
    QString freshName(const QString& name)
    {
        readStory();
        QString given = name;
        for (int n = 1; names_.contains(given.toLower()); ++n) {
            const QString suffix = u'_' + QString::number(n);
            given = name.left(MaxName - suffix.size()) + suffix;
        }
        names_.insert(given.toLower());
        return given;
    }

    // The w:id of a tag (the element's own prefix).
    static QString idOf(QStringView element, const Tag& tag) { return ownValue(element, tag, u"id"); }

private:
    static constexpr int MaxName = 40;

    static QString ownValue(QStringView element, const Tag& tag, QStringView local)
    {
        for (const Attribute& a : tag) {
            if (prefixOf(a.name) == prefixOf(element) && localOf(a.name) == local)
                return a.value;
        }
        return QString();
    }

    void readStory()
    {
        if (std::exchange(read_, true))
            return;
        for (const Unit& u : story_) {
            for (const Item& item : u.kept ? u.kept->before : QList<Item>()) {
                if (item.xml.contains(QStringLiteral("bookmarkStart")))
                    edited(item.xml, [this](QStringView element, Tag& tag) {
                        if (localOf(element) != u"bookmarkStart")
                            return;
                        use(idOf(element, tag));
                        names_.insert(ownValue(element, tag, u"name").toLower());
                    });
            }
        }
    }

    void use(const QString& id)
    {
        used_.insert(id.toInt());
        largest_ = std::max(largest_, id.toInt());
    }

    const Fragment& story_;
    bool read_ = false;
    QSet<int> used_;
    int largest_ = 0;
    QSet<QString> names_;
};

// One paste's copying from one package into another.
class Importer {
public:
    Importer(const Package& from, const std::shared_ptr<Package>& to, BookmarkIds& bookmarks)
        : from_(from), to_(*to), target_(to), bookmarks_(bookmarks)
    {
        if (to_.root.isEmpty())
            to_.root = DefaultRoot;
        declareMissing(to_.root, declarations(from_.root.isEmpty() ? DefaultRoot : from_.root));
        for (auto [prefix, ns] : declarations(from_.root).asKeyValueRange()) {
            if (ns == RelationshipsNs)
                relPrefixes_ << prefix;
        }
        if (relPrefixes_.isEmpty())
            relPrefixes_ << QStringLiteral("r");
    }

    KeptPtr kept(const KeptPtr& k)
    {
        if (!k)
            return k;
        auto& done = kepts_[k.get()];
        if (done)
            return done;
        auto out = std::make_shared<Kept>();
        out->origin = target_;
        out->wrap = wrap(k->wrap);
        out->run = rewrite(k->run);
        out->paragraph = rewrite(k->paragraph);
        out->cell = rewrite(k->cell);
        out->row = rewrite(k->row);
        out->table = rewrite(k->table);
        for (const Item& item : k->before)
            out->before.append({wrap(item.wrap), rewrite(notesBrought(item.xml)), item.where});
        done = out;
        return done;
    }

    // A section's properties, their header and footer parts brought in.
    std::shared_ptr<const SectionXml> section(const std::shared_ptr<const SectionXml>& s)
    {
        if (!s)
            return s;
        auto& done = sections_[s.get()];
        if (!done)
            done = std::make_shared<const SectionXml>(SectionXml{rewrite(s->xml), target_});
        return done;
    }

private:
    WrapPtr wrap(const WrapPtr& w)
    {
        if (!w)
            return w;
        auto& done = wraps_[w.get()];
        if (!done) {
            auto out = std::make_shared<Wrap>();
            out->outer = wrap(w->outer);
            out->start = w->start.isEmpty() ? w->start : editedStartTag(w->start, w->name, names());
            out->name = w->name;
            done = out;
        }
        return done;
    }

    // ---- names in the kept XML -------------------------------------------

    // The edit that gives styles, lists, drawings and relationships their
    // names in the target.
    // Without relationships for a part whose own relationships come along
    // whole (a header's).
    TagEdit names(bool relationships = true)
    {
        return [this, relationships](QStringView element, Tag& tag) {
            static const QStringView styleElements[] = {u"pStyle", u"rStyle", u"tblStyle", u"basedOn", u"next",
                                                        u"link", u"numStyleLink", u"styleLink"};
            const QStringView local = localOf(element);
            for (Attribute& a : tag) {
                const QStringView prefix = prefixOf(a.name);
                const bool val = prefix == prefixOf(element) && localOf(a.name) == u"val";
                if (val && std::find(std::begin(styleElements), std::end(styleElements), local) != std::end(styleElements))
                    a.value = style(a.value);
                else if (val && local == u"numId")
                    a.value = number(a.value);
                else if (local == u"docPr" && a.name == u"id")
                    a.value = QString::number(++to_.drawingIds);
                else if (relationships && relPrefixes_.contains(prefix.toString()))
                    a.value = relationship(a.value);
            }
        };
    }

    QString rewrite(const QString& xml)
    {
        return xml.isEmpty() ? xml : edited(xml, names());
    }

    // ---- relationships and parts -----------------------------------------

    // A relationship of the part being copied (the document's, a note's)
    // as the part it goes into names it.
    QString relationship(const QString& id)
    {
        const QString key = relFrom_ + u'#' + id;
        if (auto it = rels_.find(key); it != rels_.end())
            return *it;
        for (const Relationship& r : relationships(text(from_.part(relsOf(relFrom_))))) {
            if (r.id != id)
                continue;
            const QString copied = r.external ? QString() : part(resolved(relFrom_, r.target));
            if (r.type.endsWith(QStringLiteral("/header")) || r.type.endsWith(QStringLiteral("/footer")))
                renamedWithin(copied);
            const QString target = r.external ? r.target : relative(relTo_, copied);
            return rels_[key] = addRelationship(relsOf(relTo_), r.type, target, r.external);
        }
        return rels_[key] = id; // names nothing there: left as it was
    }

    // A copied part that names styles, lists and drawings of its package
    // (a header, a footer) names the target's instead.
    void renamedWithin(const QString& name)
    {
        if (const ZipEntry* copied = to_.part(name))
            to_.setPart(name, edited(text(copied), names(false)).toUtf8());
    }

    // Adds a relationship to a rels part (made when missing); its new id.
    QString addRelationship(const QString& relsPart, const QString& type, const QString& target, bool external)
    {
        QString xml = text(to_.part(relsPart));
        if (xml.isEmpty())
            xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                 "relationships\"></Relationships>");
        QSet<QString> ids;
        for (const Relationship& r : relationships(xml))
            ids << r.id;
        int n = int(ids.size()) + 1;
        while (ids.contains(QStringLiteral("rId%1").arg(n)))
            ++n;
        const QString id = QStringLiteral("rId%1").arg(n);
        appendToRoot(xml, QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"%4/>")
                              .arg(id, attributeEscaped(type), attributeEscaped(target),
                                   external ? QStringLiteral(" TargetMode=\"External\"") : QString()));
        to_.setPart(relsPart, xml.toUtf8());
        return id;
    }

    // Copies a part of the source (with the parts its relationships name);
    // the name it has in the target.
    QString part(const QString& name)
    {
        if (auto it = parts_.find(name); it != parts_.end())
            return *it;
        const ZipEntry* source = from_.part(name);
        if (!source)
            return parts_[name] = name;
        const ZipEntry* same = to_.part(name);
        if (same && same->data == source->data && !from_.part(relsOf(name)))
            return parts_[name] = name; // the very same picture
        QString target = name;
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString stem = dot > name.lastIndexOf(u'/') ? name.left(dot) : name;
        const QString suffix = name.mid(stem.size());
        for (int n = 2; to_.part(target); ++n)
            target = stem + QString::number(n) + suffix;
        parts_[name] = target;
        to_.setPart(target, source->data);
        contentType(name, target);
        if (const ZipEntry* rels = from_.part(relsOf(name))) {
            QString xml = QString::fromUtf8(rels->data);
            xml = edited(xml, [&](QStringView element, Tag& tag) {
                if (element != u"Relationship" || valueOf(tag, u"TargetMode") == u"External")
                    return;
                for (Attribute& a : tag) {
                    if (a.name == u"Target")
                        a.value = relative(target, part(resolved(name, a.value)));
                }
            });
            to_.setPart(relsOf(target), xml.toUtf8());
        }
        return target;
    }

    // The target's content type for a copied part: the source's override,
    // or the source's default for its extension when the target has none.
    void contentType(const QString& name, const QString& target)
    {
        const QList<Element> theirs = topElements(text(from_.part(TypesPart)));
        QString ours = text(to_.part(TypesPart));
        const QList<Element> have = topElements(ours);
        const QString extension = name.mid(name.lastIndexOf(u'.') + 1).toLower();
        for (const Element& e : theirs) {
            const QString type = e.attributes.value(QLatin1String("ContentType")).toString();
            if (e.name == u"Override" && e.attributes.value(QLatin1String("PartName")) == u'/' + name) {
                appendToRoot(ours, QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>")
                                       .arg(attributeEscaped(target), attributeEscaped(type)));
                return to_.setPart(TypesPart, ours.toUtf8());
            }
        }
        for (const Element& e : have) {
            if (e.name == u"Default" && e.attributes.value(QLatin1String("Extension")).toString().toLower() == extension)
                return;
        }
        for (const Element& e : theirs) {
            if (e.name == u"Default" && e.attributes.value(QLatin1String("Extension")).toString().toLower() == extension) {
                appendToRoot(ours, QStringLiteral("<Default Extension=\"%1\" ContentType=\"%2\"/>")
                                       .arg(attributeEscaped(extension),
                                            attributeEscaped(e.attributes.value(QLatin1String("ContentType")).toString())));
                return to_.setPart(TypesPart, ours.toUtf8());
            }
        }
    }

    // The part a package's document names by a relationship type ("" none).
    static QString partOfType(const Package& p, const QString& type)
    {
        for (const Relationship& r : relationships(text(p.part(p.documentRels())))) {
            if (r.type == type && !r.external)
                return resolved(p.documentPart, r.target);
        }
        return QString();
    }

    // The target's part of that type, made empty (root `root`) when missing.
    QString targetPart(const QString& type, const QString& root, const QString& contentTypeName)
    {
        QString name = partOfType(to_, type);
        if (!name.isEmpty() && to_.part(name))
            return name;
        name = folderOf(to_.documentPart) + root + QStringLiteral(".xml");
        to_.setPart(name, (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") + root +
                           QStringLiteral(" xmlns:w=\"") + W + QStringLiteral("\"></w:") + root + u'>')
                              .toUtf8());
        addRelationship(to_.documentRels(), type, relative(to_.documentPart, name), false);
        QString types = text(to_.part(TypesPart));
        appendToRoot(types, QStringLiteral("<Override PartName=\"/%1\" ContentType=\"application/"
                                           "vnd.openxmlformats-officedocument.wordprocessingml.%2+xml\"/>")
                                .arg(name, contentTypeName));
        to_.setPart(TypesPart, types.toUtf8());
        return name;
    }

    // ---- styles ----------------------------------------------------------

    static QString styleName(const QString& raw) { return firstValue(raw, u"name", u"val"); }

    QString style(const QString& id)
    {
        if (auto it = styles_.find(id); it != styles_.end())
            return *it;
        QString raw;
        const QString theirs = text(from_.part(partOfType(from_, StylesType)));
        for (const Element& e : topElements(theirs)) {
            if (e.name == u"style" && e.attributes.value(W, QLatin1String("styleId")) == id)
                raw = theirs.mid(e.start, e.end - e.start);
        }
        if (raw.isEmpty())
            return styles_[id] = id;
        const QString part = targetPart(StylesType, QStringLiteral("styles"), QStringLiteral("styles"));
        QString ours = text(to_.part(part));
        QHash<QString, QString> ids; // id -> raw
        QSet<QString> names;
        for (const Element& e : topElements(ours)) {
            if (e.name != u"style")
                continue;
            const QString r = ours.mid(e.start, e.end - e.start);
            ids.insert(e.attributes.value(W, QLatin1String("styleId")).toString(), r);
            names << styleName(r);
        }
        if (ids.value(id) == raw)
            return styles_[id] = id;
        QString newId = id;
        QString newName = styleName(raw);
        if (ids.contains(id) || names.contains(newName)) {
            int n = 1;
            while (ids.contains(id + QString::number(n)) || names.contains(newName + u' ' + QString::number(n)))
                ++n;
            newId = id + QString::number(n);
            newName = newName + u' ' + QString::number(n);
        }
        styles_[id] = newId;
        const QString copied = edited(rewrite(raw), [&](QStringView element, Tag& tag) {
            // the target keeps its own default styles
            tag.removeIf([](const Attribute& a) { return prefixOf(a.name).size() && localOf(a.name) == u"default"; });
            for (Attribute& a : tag) {
                if (prefixOf(a.name).size() && localOf(a.name) == u"styleId")
                    a.value = newId;
                else if (localOf(element) == u"name" && prefixOf(a.name) == prefixOf(element) && localOf(a.name) == u"val")
                    a.value = newName;
            }
        });
        appendDeclared(part, theirs, copied); // styles it builds on may have come in meanwhile
        return newId;
    }

    // Appends an element copied from `theirs` to a part of the target, whose
    // root then declares the prefixes theirs did.
    void appendDeclared(const QString& part, const QString& theirs, const QString& element)
    {
        QString ours = text(to_.part(part));
        const Root root = rootOf(ours);
        QString tag = root.tag;
        declareMissing(tag, declarations(rootTagOf(theirs)));
        ours.replace(root.at, root.tag.size(), tag);
        appendToRoot(ours, element);
        to_.setPart(part, ours.toUtf8());
    }

    // ---- footnotes, endnotes and comments ----------------------------------

    struct NoteKind {
        const char16_t* type; // the relationship type's last word, the part's root
        const char16_t* element;
    };
    static constexpr NoteKind Footnotes{u"footnotes", u"footnote"};
    static constexpr NoteKind Endnotes{u"endnotes", u"endnote"};
    static constexpr NoteKind Comments{u"comments", u"comment"};

    // The marks of notes and comments in kept XML, each naming its note as
    // brought into the target.
    QString notesBrought(const QString& xml)
    {
        return edited(xml, [this](QStringView element, Tag& tag) {
            const QStringView local = localOf(element);
            if (local == u"bookmarkStart" || local == u"bookmarkEnd") {
                for (Attribute& a : tag) {
                    if (prefixOf(a.name) != prefixOf(element))
                        continue;
                    if (localOf(a.name) == u"id")
                        a.value = bookmark(a.value);
                    else if (localOf(a.name) == u"name" && local == u"bookmarkStart")
                        a.value = bookmarks_.freshName(a.value);
                }
                return;
            }
            const NoteKind* kind = local == u"footnoteReference" ? &Footnotes
                                   : local == u"endnoteReference" ? &Endnotes
                                   : local == u"commentReference" || local == u"commentRangeStart" ||
                                           local == u"commentRangeEnd"
                                       ? &Comments
                                       : nullptr;
            for (Attribute& a : tag) {
                if (kind && prefixOf(a.name) == prefixOf(element) && localOf(a.name) == u"id")
                    a.value = note(*kind, a.value);
            }
        });
    }

    // A pasted bookmark's number in the target (its start and end alike).
    QString bookmark(const QString& id)
    {
        if (auto it = bookmarkIds_.find(id); it != bookmarkIds_.end())
            return *it;
        return bookmarkIds_[id] = bookmarks_.fresh(id);
    }

    // Copies note `id` of a kind into the target's part of that kind (made
    // when missing, with the source's separators); its id there, the same
    // unless the target uses it.
    QString note(const NoteKind& kind, const QString& id)
    {
        const QString element = QString::fromUtf16(kind.element);
        auto& done = notes_[element];
        if (auto it = done.find(id); it != done.end())
            return *it;
        const QString type = RelationshipsNs + u'/' + QString::fromUtf16(kind.type);
        const QString theirPart = partOfType(from_, type);
        const QString theirs = text(from_.part(theirPart));
        const QList<Element> their = topElements(theirs);
        const auto raw = [&](const Element& e) { return theirs.mid(e.start, e.end - e.start); };
        const auto found = std::find_if(their.cbegin(), their.cend(), [&](const Element& e) {
            return e.name == element && e.attributes.value(W, QLatin1String("id")) == id;
        });
        if (found == their.cend())
            return done[id] = id;
        const bool fresh = !to_.part(partOfType(to_, type));
        const QString part = targetPart(type, QString::fromUtf16(kind.type), QString::fromUtf16(kind.type));
        if (fresh) {
            for (const Element& e : their) { // separator lines of notes
                if (e.name == element && !e.attributes.value(W, QLatin1String("type")).isEmpty())
                    appendDeclared(part, theirs, raw(e));
            }
        }
        QSet<QString> ids;
        int largest = 0;
        for (const Element& e : topElements(text(to_.part(part)))) {
            if (e.name == element) {
                ids << e.attributes.value(W, QLatin1String("id")).toString();
                largest = std::max(largest, e.attributes.value(W, QLatin1String("id")).toInt());
            }
        }
        const QString newId = ids.contains(id) ? QString::number(largest + 1) : id;
        done[id] = newId;
        const QString fromBefore = std::exchange(relFrom_, theirPart);
        const QString toBefore = std::exchange(relTo_, part);
        bool top = true;
        const QString copied = edited(rewrite(raw(*found)), [&](QStringView name, Tag& tag) {
            if (!std::exchange(top, false))
                return;
            for (Attribute& a : tag) {
                if (prefixOf(a.name) == prefixOf(name) && localOf(a.name) == u"id")
                    a.value = newId;
            }
        });
        relFrom_ = fromBefore;
        relTo_ = toBefore;
        appendDeclared(part, theirs, copied);
        return newId;
    }

    // ---- numbering -------------------------------------------------------

    // Sets every prefixed attribute of that local name.
    static TagEdit attributeSetter(QStringView local, const QString& value)
    {
        return [local, value](QStringView, Tag& tag) {
            for (Attribute& a : tag) {
                if (prefixOf(a.name).size() && localOf(a.name) == local)
                    a.value = value;
            }
        };
    }

    static int largest(const QList<Element>& elements, const char16_t* element, const char* attribute)
    {
        int most = 0;
        for (const Element& e : elements) {
            if (e.name == QStringView(element))
                most = std::max(most, e.attributes.value(W, QLatin1String(attribute)).toInt());
        }
        return most;
    }

    QString number(const QString& id)
    {
        if (id == u"0")
            return id; // numbering switched off
        if (auto it = numbers_.find(id); it != numbers_.end())
            return *it;
        const QString theirs = text(from_.part(partOfType(from_, NumberingType)));
        QString raw;
        for (const Element& e : topElements(theirs)) {
            if (e.name == u"num" && e.attributes.value(W, QLatin1String("numId")) == id)
                raw = theirs.mid(e.start, e.end - e.start);
        }
        if (raw.isEmpty())
            return numbers_[id] = id;
        const QString part = targetPart(NumberingType, QStringLiteral("numbering"), QStringLiteral("numbering"));
        const QString newId = QString::number(largest(topElements(text(to_.part(part))), u"num", "numId") + 1);
        numbers_[id] = newId;
        QString copied = edited(raw, [&](QStringView element, Tag& tag) {
            for (Attribute& a : tag) {
                if (localOf(element) == u"abstractNumId" && prefixOf(a.name) == prefixOf(element) && localOf(a.name) == u"val")
                    a.value = abstractNumber(theirs, a.value);
            }
        });
        copied = edited(rewrite(copied), attributeSetter(u"numId", newId));
        QString ours = text(to_.part(part));
        appendToRoot(ours, copied);
        to_.setPart(part, ours.toUtf8());
        return newId;
    }

    QString abstractNumber(const QString& theirs, const QString& id)
    {
        if (auto it = abstracts_.find(id); it != abstracts_.end())
            return *it;
        QString raw;
        for (const Element& e : topElements(theirs)) {
            if (e.name == u"abstractNum" && e.attributes.value(W, QLatin1String("abstractNumId")) == id)
                raw = theirs.mid(e.start, e.end - e.start);
        }
        if (raw.isEmpty())
            return abstracts_[id] = id;
        const QString part = targetPart(NumberingType, QStringLiteral("numbering"), QStringLiteral("numbering"));
        const QString newId =
            QString::number(largest(topElements(text(to_.part(part))), u"abstractNum", "abstractNumId") + 1);
        abstracts_[id] = newId;
        const QString copied = edited(rewrite(raw), attributeSetter(u"abstractNumId", newId));
        // abstract definitions come before every list that uses them
        QString ours = text(to_.part(part));
        qsizetype at = -1;
        for (const Element& e : topElements(ours)) {
            if (e.name == u"num" || e.name == u"numIdMacAtCleanup") {
                at = e.start;
                break;
            }
        }
        if (at < 0)
            appendToRoot(ours, copied);
        else
            ours.insert(at, copied);
        to_.setPart(part, ours.toUtf8());
        return newId;
    }

    const Package& from_;
    Package& to_;
    std::shared_ptr<Package> target_;
    QStringList relPrefixes_;
    std::map<const Kept*, KeptPtr> kepts_;
    std::map<const Wrap*, WrapPtr> wraps_;
    std::map<const SectionXml*, std::shared_ptr<const SectionXml>> sections_;
    QString relFrom_ = from_.documentPart; // whose relationships the XML being copied names
    QString relTo_ = to_.documentPart;
    QHash<QString, QHash<QString, QString>> notes_; // element -> id -> id in the target
    BookmarkIds& bookmarks_;
    QHash<QString, QString> bookmarkIds_;
    QHash<QString, QString> rels_, parts_, styles_, numbers_, abstracts_;
};

} // namespace

Fragment bringIn(const Fragment& units, std::shared_ptr<Package>& into, const Fragment& story)
{
    const auto other = [&](const std::shared_ptr<Package>& origin) { return origin && origin != into; };
    const auto foreign = [&](const Unit& u) {
        return (u.kept && other(u.kept->origin)) || (u.section && other(u.section->origin));
    };
    if (std::none_of(units.cbegin(), units.cend(), foreign))
        return units;
    if (!into)
        into = std::make_shared<Package>(Package{DocumentPart, {}, QString(), QString(), 0});
    if (!into->part(TypesPart)) {
        into->setPart(TypesPart, QByteArray(FreshContentTypes));
        into->setPart(QStringLiteral("_rels/.rels"), QByteArray(FreshPackageRels));
    }
    std::map<const Package*, Importer> importers;
    BookmarkIds bookmarks(story);
    Fragment out;
    out.reserve(units.size());
    const auto importer = [&](const std::shared_ptr<Package>& from) -> Importer& {
        return importers.try_emplace(from.get(), *from, into, bookmarks).first->second;
    };
    for (Unit u : units) {
        if (u.kept && other(u.kept->origin))
            u.kept = importer(u.kept->origin).kept(u.kept);
        if (u.section && other(u.section->origin))
            u.section = importer(u.section->origin).section(u.section);
        out.append(u);
    }
    return out;
}

} // namespace kelvor::doc
