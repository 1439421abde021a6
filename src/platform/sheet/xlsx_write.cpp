/*
 * Turns a Workbook into .xlsx bytes and writes them to disk. If keepsOriginal approves the book,
 * its kept parts are zipped as they are. Otherwise a minimal SpreadsheetML package is generated:
 * content types, package and workbook relationships, one worksheet part per sheet, a
 * shared-strings table and a fixed stylesheet. All worksheets feed their text cells into one
 * SharedStrings instance, so the strings part can only be built after the last worksheet.
 * Relationship ids follow sheet order, which is what lets workbookPart's r:id values point at the
 * right sheets.
 */
#include "platform/sheet/sheet_files.h"
#include "platform/sheet/xlsx_kept.h"

#include "platform/text_file.h"
#include "platform/zip_package.h"

#include <QHash>
#include <QXmlStreamWriter>

#include <functional>

namespace kelvor::sheet {
namespace {

const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPackageRels = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
// Relationship Type URIs are this prefix plus a short name such as "worksheet" or "styles", as
// relationships() joins them.
const QString kRelType = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
// Content types are this prefix plus a suffix such as "worksheet+xml".
const QString kContentType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.");

// Runs body between an XML declaration carrying standalone="yes" and the end of the document,
// collecting the output in a byte array.
QByteArray document(const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    body(xml);
    xml.writeEndDocument();
    return bytes;
}

void writeText(QXmlStreamWriter& xml, const QString& text)
{
    xml.writeStartElement(QStringLiteral("t"));
    // Readers drop leading and trailing whitespace unless xml:space="preserve" is set, so " total"
    // keeps its space only because of this attribute.
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    // escapeXString only produces _xHHHH_ forms; writeCharacters still escapes &, < and > on top
    // of that.
    xml.writeCharacters(escapeXString(text));
    xml.writeEndElement();
}

// Default entries cover every .rels and .xml part, and each Override gives one part its specific
// type. The sheet count must match the sheet%1 names that xlsxBytes creates.
QByteArray contentTypes(int sheets)
{
    return document([&](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
        xml.writeStartElement(QStringLiteral("Types"));
        auto def = [&](const char* ext, const QString& type) {
            xml.writeEmptyElement(QStringLiteral("Default"));
            xml.writeAttribute(QStringLiteral("Extension"), QLatin1String(ext));
            xml.writeAttribute(QStringLiteral("ContentType"), type);
        };
        auto part = [&](const QString& name, const QString& type) {
            xml.writeEmptyElement(QStringLiteral("Override"));
            xml.writeAttribute(QStringLiteral("PartName"), name);
            xml.writeAttribute(QStringLiteral("ContentType"), type);
        };
        def("rels", QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
        def("xml", QStringLiteral("application/xml"));
        part(QStringLiteral("/xl/workbook.xml"), kContentType + QStringLiteral("sheet.main+xml"));
        // Counting from 1 matches xlsxBytes, which names sheet i as sheet(i+1).xml.
        for (int i = 1; i <= sheets; ++i)
            part(QStringLiteral("/xl/worksheets/sheet%1.xml").arg(i), kContentType + QStringLiteral("worksheet+xml"));
        part(QStringLiteral("/xl/sharedStrings.xml"), kContentType + QStringLiteral("sharedStrings+xml"));
        part(QStringLiteral("/xl/styles.xml"), kContentType + QStringLiteral("styles+xml"));
        xml.writeEndElement();
    });
}

// Ids are handed out as rId1, rId2 and so on in list order. The caller's order therefore fixes
// each target's id.
QByteArray relationships(const QList<QPair<QString, QString>>& typeAndTarget)
{
    return document([&](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(kPackageRels);
        xml.writeStartElement(QStringLiteral("Relationships"));
        int id = 0;
        for (const auto& r : typeAndTarget) {
            xml.writeEmptyElement(QStringLiteral("Relationship"));
            xml.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(++id));
            xml.writeAttribute(QStringLiteral("Type"), kRelType + r.first);
            xml.writeAttribute(QStringLiteral("Target"), r.second);
        }
        xml.writeEndElement();
    });
}

// Sheet names as spreadsheets accept them: at most 31 characters, none of
// []:*?/\, not empty, and no two alike regardless of case.
QStringList sheetNames(const Workbook& book)
{
    QStringList names;
    for (const Sheet& s : book.sheets()) {
        QString name = s.name();
        for (QChar& ch : name)
            if (QStringLiteral("[]:*?/\\").contains(ch))
                ch = u'_';
        // Truncation comes after the character replacement, so a replaced character still counts
        // toward the 31.
        name = name.left(31);
        // A name that was empty to begin with becomes "Sheet", which the loop below may then turn
        // into "Sheet (2)".
        if (name.isEmpty())
            name = QStringLiteral("Sheet");
        const QString base = name;
        // Tries (2), (3) and so on until no earlier name matches ignoring case. The base is
        // shortened so that name plus suffix stays at 31: a 31-character base loses 4 characters
        // for " (2)". For example, "Data" then "data" gives "Data" and "data (2)".
        for (int n = 2; names.contains(name, Qt::CaseInsensitive); ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            name = base.left(31 - suffix.size()) + suffix;
        }
        names << name;
    }
    return names;
}

// activeTab is the 0-based active index, while sheetId and r:id are the 1-based position. The r:id
// values hold only because xlsxBytes lists the worksheets first in the workbook relationships.
QByteArray workbookPart(const Workbook& book)
{
    const QStringList names = sheetNames(book);
    return document([&](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(kMain);
        xml.writeNamespace(kRelNs, QStringLiteral("r"));
        xml.writeStartElement(kMain, QStringLiteral("workbook"));
        xml.writeStartElement(kMain, QStringLiteral("bookViews"));
        xml.writeEmptyElement(kMain, QStringLiteral("workbookView"));
        xml.writeAttribute(QStringLiteral("activeTab"), QString::number(book.activeIndex()));
        xml.writeEndElement();
        xml.writeStartElement(kMain, QStringLiteral("sheets"));
        for (qsizetype i = 0; i < book.sheets().size(); ++i) {
            xml.writeEmptyElement(kMain, QStringLiteral("sheet"));
            xml.writeAttribute(QStringLiteral("name"), names[i]);
            xml.writeAttribute(QStringLiteral("sheetId"), QString::number(i + 1));
            xml.writeAttribute(kRelNs, QStringLiteral("id"), QStringLiteral("rId%1").arg(i + 1));
        }
        xml.writeEndElement();
        xml.writeEndElement();
    });
}

// One font, the two fills every reader expects, one border, one format.
QByteArray stylesPart()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
        "</styleSheet>");
}

// Deduplicates cell text into the shared-strings table. index() returns the position of a text's
// first appearance, and uses_ counts every call, repeats included. For example, "a", "b", "a" give
// indices 0, 1, 0, with count 3 and uniqueCount 2.
class SharedStrings {
public:
    int index(const QString& text)
    {
        ++uses_;
        auto it = index_.constFind(text);
        if (it != index_.cend())
            return *it;
        const int i = int(texts_.size());
        index_.insert(text, i);
        texts_ << text;
        return i;
    }
    // Reflects only the texts indexed so far, so it must run after every worksheetPart call.
    QByteArray part() const
    {
        return document([&](QXmlStreamWriter& xml) {
            xml.writeDefaultNamespace(kMain);
            xml.writeStartElement(QStringLiteral("sst"));
            xml.writeAttribute(QStringLiteral("count"), QString::number(uses_));
            xml.writeAttribute(QStringLiteral("uniqueCount"), QString::number(texts_.size()));
            for (const QString& t : texts_) {
                xml.writeStartElement(QStringLiteral("si"));
                writeText(xml, t);
                xml.writeEndElement();
            }
            xml.writeEndElement();
        });
    }

private:
    QHash<QString, int> index_;
    QStringList texts_;
    int uses_ = 0;
};

// Writes one sheet. text cells go through strings, so the order in which sheets are written fixes
// the string indices.
QByteArray worksheetPart(const Sheet& sheet, bool selected, SharedStrings& strings)
{
    return document([&](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(kMain);
        xml.writeStartElement(QStringLiteral("worksheet"));
        xml.writeEmptyElement(QStringLiteral("dimension"));
        // An empty sheet still gets a dimension of A1. Otherwise the range runs from A1 to the
        // last used row and column.
        xml.writeAttribute(QStringLiteral("ref"), sheet.isEmpty() ? QStringLiteral("A1")
                                                                  : QStringLiteral("A1:") + cellAddress(sheet.lastRow(), sheet.lastColumn()));
        xml.writeStartElement(QStringLiteral("sheetViews"));
        xml.writeStartElement(QStringLiteral("sheetView"));
        // Only the workbook's active sheet is marked as the selected tab.
        if (selected)
            xml.writeAttribute(QStringLiteral("tabSelected"), QStringLiteral("1"));
        xml.writeAttribute(QStringLiteral("workbookViewId"), QStringLiteral("0"));
        // The selection covers just the active cell, so activeCell and sqref carry the same
        // address.
        const QString active = cellAddress(sheet.activeRow(), sheet.activeColumn());
        xml.writeEmptyElement(QStringLiteral("selection"));
        xml.writeAttribute(QStringLiteral("activeCell"), active);
        xml.writeAttribute(QStringLiteral("sqref"), active);
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEmptyElement(QStringLiteral("sheetFormatPr"));
        xml.writeAttribute(QStringLiteral("defaultRowHeight"), QStringLiteral("15"));
        xml.writeStartElement(QStringLiteral("sheetData"));
        // A value of 0 means no row element is open yet. A new row element opens whenever the row
        // number changes, so cells of one row must arrive one after another.
        int row = 0;
        for (const Sheet::Cell& c : sheet.cells()) {
            if (c.row != row) {
                if (row)
                    xml.writeEndElement();
                row = c.row;
                xml.writeStartElement(QStringLiteral("row"));
                xml.writeAttribute(QStringLiteral("r"), QString::number(row));
            }
            xml.writeStartElement(QStringLiteral("c"));
            xml.writeAttribute(QStringLiteral("r"), cellAddress(c.row, c.column));
            // Doubles are stored as numbers through exactNumberText. Every other value is stored
            // as text: t="s" plus its index in the shared-strings table.
            if (c.value.typeId() == QMetaType::Double) {
                xml.writeTextElement(QStringLiteral("v"), exactNumberText(c.value.toDouble()));
            } else {
                xml.writeAttribute(QStringLiteral("t"), QStringLiteral("s"));
                xml.writeTextElement(QStringLiteral("v"), QString::number(strings.index(c.value.toString())));
            }
            xml.writeEndElement();
        }
        // Closes the last row, if any cell opened one.
        if (row)
            xml.writeEndElement();
        xml.writeEndElement(); // sheetData
        xml.writeEndElement(); // worksheet
    });
}

} // namespace

// Each UTF-16 unit that XML 1.0 cannot carry becomes _xHHHH_ with four uppercase hex digits. This
// covers controls below 0x20 except tab and LF, unpaired surrogates, U+FFFE and U+FFFF. For
// example, U+0001 becomes "_x0001_".
QString escapeXString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // a CR would come back as LF from any XML reader
        const bool control = ch.unicode() < 0x20 && ch != u'\t' && ch != u'\n';
        // A high surrogate followed by a low one, or a low one preceded by a high one, is a valid
        // pair and passes through unchanged.
        const bool lone = ch.isSurrogate() &&
                          !(ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) &&
                          !(ch.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate());
        bool looksEscaped = false;
        // An underscore that opens text already shaped like _xHHHH_ is itself escaped as _x005F_.
        // A reader that decodes the escapes then restores the literal: "_x0041_" is written as
        // "_x005F_x0041_".
        if (ch == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            text.mid(i + 2, 4).toUShort(&ok, 16);
            looksEscaped = ok;
        }
        if (control || lone || looksEscaped || ch == u'\uFFFE' || ch == u'\uFFFF')
            out += QStringLiteral("_x") + QString::number(ch.unicode(), 16).toUpper().rightJustified(4, u'0') +
                   QLatin1Char('_');
        else
            out += ch;
    }
    return out;
}

// A book read from an original file saves whole only when keepsOriginal agrees. Any other book
// saves whole when no dropped flag is set.
bool savesWhole(const Workbook& book)
{
    return book.original ? keepsOriginal(book) : !book.dropped.any();
}

QByteArray xlsxBytes(const Workbook& book)
{
    // When the original can be kept, its parts are zipped instead of being regenerated.
    if (keepsOriginal(book))
        return buildZipPackage(keptParts(book));
    SharedStrings strings;
    QList<ZipEntry> sheets;
    QList<QPair<QString, QString>> rels;
    for (qsizetype i = 0; i < book.sheets().size(); ++i) {
        const QString name = QStringLiteral("worksheets/sheet%1.xml").arg(i + 1);
        // Each worksheet is generated here, before strings.part() below, so that every shared
        // string is already indexed.
        sheets.append({QStringLiteral("xl/") + name, worksheetPart(book.sheets()[i], i == book.activeIndex(), strings)});
        rels.append({QStringLiteral("worksheet"), name});
    }
    // Shared strings and styles come after the worksheets, so the worksheets take rId1 to rIdN as
    // workbookPart expects.
    rels.append({QStringLiteral("sharedStrings"), QStringLiteral("sharedStrings.xml")});
    rels.append({QStringLiteral("styles"), QStringLiteral("styles.xml")});

    // [Content_Types].xml is the first entry in the zip.
    QList<ZipEntry> entries = {
        {QStringLiteral("[Content_Types].xml"), contentTypes(int(book.sheets().size()))},
        {QStringLiteral("_rels/.rels"), relationships({{QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml")}})},
        {QStringLiteral("xl/workbook.xml"), workbookPart(book)},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), relationships(rels)},
    };
    entries += sheets;
    // Must come after the loop above; called earlier, it would miss strings added by the
    // worksheets.
    entries.append({QStringLiteral("xl/sharedStrings.xml"), strings.part()});
    entries.append({QStringLiteral("xl/styles.xml"), stylesPart()});
    return buildZipPackage(entries);
}

void writeXlsx(const Workbook& book, const QString& path, const FileStamp& expected)
{
    writeFileBytes(path, xlsxBytes(book), expected);
}

} // namespace kelvor::sheet
