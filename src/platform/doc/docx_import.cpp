// Bringing content copied from one package into another. The kept XML names
// things of its own package: styles and numbering by id, parts through the
// document's relationships, drawings by a number unique in the document.
// Each is copied into the target once per paste and the XML rewritten to
// the target's names. The rewriting works on the kept text with patterns,
// as the XML came from a word processor and names these things in a few
// fixed places.
#include "import.h"
#include "docx_package.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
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

// Inserts before the root's end tag.
void appendToRoot(QString& xml, const QString& element)
{
    const qsizetype close = xml.lastIndexOf(QStringLiteral("</"));
    xml.insert(close, element);
}

QString attributeEscaped(QString v)
{
    return v.replace(u'&', QStringLiteral("&amp;")).replace(u'"', QStringLiteral("&quot;")).replace(u'<', QStringLiteral("&lt;"));
}

// The root start tag of an XML text.
QString rootTagOf(const QString& xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement) {
            const int at = int(xml.lastIndexOf(u'<', qsizetype(r.characterOffset()) - 1));
            return xml.mid(at, int(r.characterOffset()) - at);
        }
    }
    return QString();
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

// One paste's copying from one package into another.
class Importer {
public:
    Importer(const Package& from, const std::shared_ptr<Package>& to) : from_(from), to_(*to), target_(to)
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
        static const QRegularExpression notes(
            QStringLiteral(":(footnoteReference|endnoteReference|commentReference|commentRangeStart|commentRangeEnd)\\b"));
        for (const Item& item : k->before) {
            if (!item.xml.contains(notes))
                out->before.append({wrap(item.wrap), rewrite(item.xml), item.where});
        }
        done = out;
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
            out->start = rewrite(w->start);
            out->name = w->name;
            done = out;
        }
        return done;
    }

    // ---- names in the kept XML -------------------------------------------

    static QString replaced(const QString& xml, const QRegularExpression& re, int group,
                            const std::function<QString(const QRegularExpressionMatch&)>& by)
    {
        QString out;
        qsizetype done = 0;
        for (auto it = re.globalMatch(xml); it.hasNext();) {
            const auto m = it.next();
            out += QStringView(xml).mid(done, m.capturedStart(group) - done);
            out += by(m);
            done = m.capturedEnd(group);
        }
        if (done == 0)
            return xml;
        out += QStringView(xml).mid(done);
        return out;
    }

    QString rewrite(const QString& xml)
    {
        if (xml.isEmpty())
            return xml;
        static const QRegularExpression styles(QStringLiteral(
            R"re(<([\w.-]+):(pStyle|rStyle|tblStyle|basedOn|next|link|numStyleLink|styleLink)\b[^>]*?\s\1:val="([^"]*)")re"));
        static const QRegularExpression numbers(QStringLiteral(R"re(<([\w.-]+):numId\b[^>]*?\s\1:val="([^"]*)")re"));
        static const QRegularExpression drawings(QStringLiteral(R"re(<[\w.-]+:docPr\b[^>]*?\sid="(\d+)")re"));
        static const QRegularExpression attributes(QStringLiteral(R"re(\s([\w.-]+):[\w.-]+="([^"]*)")re"));
        QString out = replaced(xml, styles, 3, [&](const auto& m) { return attributeEscaped(style(m.captured(3))); });
        out = replaced(out, numbers, 2, [&](const auto& m) { return number(m.captured(2)); });
        out = replaced(out, drawings, 1, [&](const auto&) { return QString::number(++to_.drawingIds); });
        return replaced(out, attributes, 2, [&](const auto& m) {
            return relPrefixes_.contains(m.captured(1)) ? relationship(m.captured(2)) : m.captured(2);
        });
    }

    // ---- relationships and parts -----------------------------------------

    QString relationship(const QString& id)
    {
        if (auto it = rels_.find(id); it != rels_.end())
            return *it;
        const QString docRels = from_.documentRels();
        for (const Relationship& r : relationships(text(from_.part(docRels)))) {
            if (r.id != id)
                continue;
            const QString target =
                r.external ? r.target : relative(to_.documentPart, part(resolved(from_.documentPart, r.target)));
            return rels_[id] = addRelationship(to_.documentRels(), r.type, target, r.external);
        }
        return rels_[id] = id; // names nothing there: left as it was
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
            static const QRegularExpression targets(QStringLiteral(R"re(<Relationship\b[^>]*?\sTarget="([^"]*)")re"));
            xml = replaced(xml, targets, 1, [&](const QRegularExpressionMatch& m) {
                const QString whole = m.captured(0);
                if (whole.contains(QStringLiteral("TargetMode=\"External\"")))
                    return m.captured(1);
                return attributeEscaped(relative(target, part(resolved(name, m.captured(1)))));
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

    static QString styleName(const QString& raw)
    {
        static const QRegularExpression name(QStringLiteral(R"re(<([\w.-]+):name\b[^>]*?\s\1:val="([^"]*)")re"));
        return name.match(raw).captured(2);
    }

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
        QString copied = rewrite(raw);
        static const QRegularExpression styleId(QStringLiteral(R"re(\s[\w.-]+:styleId="([^"]*)")re"));
        static const QRegularExpression name(QStringLiteral(R"re(<([\w.-]+):name\b[^>]*?\s\1:val="([^"]*)")re"));
        static const QRegularExpression isDefault(QStringLiteral(R"re(\s[\w.-]+:default="[^"]*")re"));
        copied = replaced(copied, styleId, 1, [&](const auto&) { return attributeEscaped(newId); });
        copied = replaced(copied, name, 2, [&](const auto&) { return attributeEscaped(newName); });
        copied.remove(isDefault); // the target keeps its own default styles
        ours = text(to_.part(part)); // styles it builds on may have come in meanwhile
        QString root = rootTagOf(ours);
        const qsizetype rootAt = ours.indexOf(root);
        declareMissing(root, declarations(rootTagOf(theirs)));
        ours.replace(rootAt, rootTagOf(ours).size(), root);
        appendToRoot(ours, copied);
        to_.setPart(part, ours.toUtf8());
        return newId;
    }

    // ---- numbering -------------------------------------------------------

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
        static const QRegularExpression abstractRef(
            QStringLiteral(R"re(<([\w.-]+):abstractNumId\b[^>]*?\s\1:val="([^"]*)")re"));
        static const QRegularExpression numId(QStringLiteral(R"re(\s[\w.-]+:numId="([^"]*)")re"));
        QString copied = replaced(raw, abstractRef, 2, [&](const auto& m) { return abstractNumber(theirs, m.captured(2)); });
        copied = replaced(rewrite(copied), numId, 1, [&](const auto&) { return newId; });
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
        static const QRegularExpression abstractId(QStringLiteral(R"re(\s[\w.-]+:abstractNumId="([^"]*)")re"));
        const QString copied =
            replaced(rewrite(raw), abstractId, 1, [&](const auto&) { return newId; });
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
    QHash<QString, QString> rels_, parts_, styles_, numbers_, abstracts_;
};

} // namespace

Fragment bringIn(const Fragment& units, std::shared_ptr<Package>& into)
{
    const auto foreign = [&](const Unit& u) { return u.kept && u.kept->origin && u.kept->origin != into; };
    if (std::none_of(units.cbegin(), units.cend(), foreign))
        return units;
    if (!into)
        into = std::make_shared<Package>(Package{DocumentPart, {}, QString(), QString(), 0});
    if (!into->part(TypesPart)) {
        into->setPart(TypesPart, QByteArray(FreshContentTypes));
        into->setPart(QStringLiteral("_rels/.rels"), QByteArray(FreshPackageRels));
    }
    std::map<const Package*, Importer> importers;
    Fragment out;
    out.reserve(units.size());
    for (Unit u : units) {
        if (foreign(u)) {
            const Package* from = u.kept->origin.get();
            auto it = importers.try_emplace(from, *from, into).first;
            u.kept = it->second.kept(u.kept);
        }
        out.append(u);
    }
    return out;
}

} // namespace kelvor::doc
