#pragma once
#include <QHash>
#include <QString>

namespace kelvor {
class ZipPackage;
}

// What the .docx reader and writer share about the package.
namespace kelvor::doc {

inline const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
inline const QString DocumentPart = QStringLiteral("word/document.xml");
inline const QString RelationshipsNs =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
// The document part's root for a document that was never read from a file.
inline const QString DefaultRoot =
    QStringLiteral("<w:document xmlns:w=\"") + W + QStringLiteral("\" xmlns:r=\"") + RelationshipsNs + QStringLiteral("\">");

// The parts a package written afresh begins with.
inline constexpr const char* FreshContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";
inline constexpr const char* FreshPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

// The xmlns:prefix declarations of a start tag: prefix -> namespace.
QHash<QString, QString> declarations(const QString& startTag);
// Adds to a start tag the declarations of prefixes it does not declare.
void declareMissing(QString& startTag, const QHash<QString, QString>& wanted);

// The document part's name from the package relationships (DocumentPart
// when they name none).
QString documentPartName(const ZipPackage& package);

} // namespace kelvor::doc
