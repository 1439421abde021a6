/*
 * Gives the kept package lookup and replacement of its parts by name, and handles namespace
 * declarations on a kept start tag. declarations reads the xmlns: prefixes one start tag carries,
 * and declareMissing adds those the caller wants that the tag lacks.
 */
#include "kept.h"
#include "docx_package.h"

#include <QXmlStreamReader>

namespace kelvor::doc {

const ZipEntry* Package::part(const QString& name) const
{
    // The first part with that name wins; the pointer lasts only until parts is next changed.
    for (const ZipEntry& e : parts) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

void Package::setPart(const QString& name, const QByteArray& data)
{
    for (ZipEntry& e : parts) {
        if (e.name == name) {
            e.data = data;
            return;
        }
    }
    parts.append({name, data});
}

QString Package::documentRels() const
{
    const qsizetype slash = documentPart.lastIndexOf(u'/');
    // Example: "word/document.xml" gives "word/_rels/document.xml.rels"; a name without a slash
    // gives "_rels/" plus the name plus ".rels".
    return documentPart.left(slash + 1) + QStringLiteral("_rels/") + documentPart.mid(slash + 1) +
           QStringLiteral(".rels");
}

QHash<QString, QString> declarations(const QString& startTag)
{
    QHash<QString, QString> out;
    QXmlStreamReader xml(startTag);
    xml.setNamespaceProcessing(false); // the tag may use prefixes only another tag declares
    if (!xml.readNextStartElement())
        return out;
    for (const QXmlStreamAttribute& a : xml.attributes()) {
        if (a.qualifiedName().startsWith(u"xmlns:"))
            out.insert(a.qualifiedName().mid(6).toString(), a.value().toString());
    }
    return out;
}

void declareMissing(QString& startTag, const QHash<QString, QString>& wanted)
{
    const QHash<QString, QString> have = declarations(startTag);
    QString added;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (!have.contains(it.key()))
            added += QStringLiteral(" xmlns:") + it.key() + QStringLiteral("=\"") + it.value().toHtmlEscaped() + u'"';
    }
    // New declarations go just before the "/>" of an empty-element tag, or before the ">"
    // otherwise; prefixes already declared keep their values.
    const qsizetype end = startTag.endsWith(QStringLiteral("/>")) ? startTag.size() - 2 : startTag.size() - 1;
    startTag.insert(end, added);
}

} // namespace kelvor::doc
