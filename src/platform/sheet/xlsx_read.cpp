/*
 * Reads an .xlsx package into a Workbook of plain cells, noting in Dropped what the file held
 * beyond them. PartReader unzips every entry once; readPackage finds the workbook part through the
 * package's root relationships, reads the shared strings, keeps only sheets whose relationship
 * type ends in worksheet, and reads each of those with readWorksheet and readCell. Malformed
 * content raises err::PathFileAccess through notAWorkbook with a reason. The finished workbook
 * carries an XlsxOriginal holding all parts and the sheets as read, so a later save can patch the
 * original package. readXlsx and readXlsxBytes differ only in how the package is opened and which
 * open failures become "not a workbook".
 */
#include "platform/sheet/sheet_files.h"
#include "platform/sheet/xlsx_kept.h"
#include "platform/sheet/xml_bytes.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/zip_package.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>

namespace kelvor::sheet {
namespace {

// Relationship type endings, matched with endsWith so the namespace URI before them does not
// matter.
const QString kOfficeDocument = QStringLiteral("/officeDocument");
const QString kWorksheet = QStringLiteral("/worksheet");
const QString kSharedStrings = QStringLiteral("/sharedStrings");

// Texts in the file carry characters XML cannot hold as _xHHHH_.
QString unescapeXString(const QString& text)
{
    // Fast path: a text without "_x" has no escapes.
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is seven characters, "_x" plus four hex digits plus "_", so i + 6 must still
        // lie inside the text.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            // "_x0041_" becomes 'A' and i skips past the escape; non-hex digits leave the
            // underscore and the rest copied as they are.
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

const QString kNotAWorkbook = QStringLiteral("不是有效的 .xlsx 文件");

// "<file>：不是有效的 .xlsx 文件（<why>）"
[[noreturn]] void notAWorkbook(const QString& file, const QString& why = QString())
{
    const QString said = why.isEmpty() ? kNotAWorkbook : kNotAWorkbook + QStringLiteral("（") + why + QStringLiteral("）");
    // Without a file name the message stands alone.
    raise(err::PathFileAccess, file.isEmpty() ? said : file + QStringLiteral("：") + said);
}

// The package, or what it is not: bytes that are no zip package (or cannot
// be read as one) are no workbook; a file missing or that cannot be read
// keeps its own reason.
template <typename Open>
ZipPackage packageOrFail(Open open, const QString& file, bool bytesRead)
{
    // A RunError from opening becomes "not a workbook" only when the file itself could be read.
    // Otherwise, for a missing or unreadable file, the open's own error passes through unchanged.
    try {
        return open();
    } catch (const RunError& e) {
        if (!bytesRead)
            throw;
        notAWorkbook(file);
    }
}

bool readableFile(const QString& path)
{
    // A path counts as readable only when it resolves to a regular file the process may read.
    const QFileInfo fi(paths::resolve(path));
    return isRegularFile(fi.absoluteFilePath()) && fi.isReadable();
}

// The package's parts, each unzipped once: the reader parses them and the
// workbook keeps them to save them again.
class PartReader {
public:
    PartReader(const ZipPackage& package, const QString& fileName) : file_(fileName)
    {
        // Every entry is read up front, and a single entry that cannot be read fails the whole
        // workbook.
        for (const QString& entry : package.names()) {
            try {
                parts_.append({entry, package.read(entry)});
            } catch (const RunError&) {
                fail(entry + QStringLiteral(" 无法读出"));
            }
        }
    }

    QByteArray bytes(const QString& entry) const
    {
        // Linear search by name. A missing entry raises, so callers ask has() first for optional
        // parts.
        for (const ZipEntry& e : parts_) {
            if (e.name == entry)
                return e.data;
        }
        fail(entry + QStringLiteral(" 无法读出"));
    }
    bool has(const QString& entry) const
    {
        return std::any_of(parts_.cbegin(), parts_.cend(), [&](const ZipEntry& e) { return e.name == entry; });
    }
    const QList<ZipEntry>& parts() const { return parts_; }

    [[noreturn]] void fail(const QString& entry, const QXmlStreamReader& xml) const
    {
        fail(QStringLiteral("%1 第 %2 行的 XML 有误").arg(entry).arg(xml.lineNumber()));
    }
    [[noreturn]] void fail(const QString& why) const { notAWorkbook(file_, why); }

    // Relationship id -> (type, target part) of a part's .rels.
    QHash<QString, QPair<QString, QString>> relationships(const QString& part) const
    {
        // For "xl/workbook.xml" the relationships are "xl/_rels/workbook.xml.rels"; for the
        // package root (part "") they are "_rels/.rels".
        const QString dir = QFileInfo(part).path() == QLatin1String(".") ? QString() : QFileInfo(part).path();
        const QString rels = (dir.isEmpty() ? QString() : dir + u'/') + QStringLiteral("_rels/") +
                             QFileInfo(part).fileName() + QStringLiteral(".rels");
        QHash<QString, QPair<QString, QString>> out;
        // A part without relationships yields an empty map rather than an error.
        if (!has(rels))
            return out;
        QXmlStreamReader xml(bytes(rels));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                const auto a = xml.attributes();
                // External targets name no part in the package and are left out.
                if (a.value(QStringLiteral("TargetMode")) == QLatin1String("External"))
                    continue;
                QString target = a.value(QStringLiteral("Target")).toString();
                // A target starting with '/' is taken from the package root; others are resolved
                // against the part's folder, so "worksheets/sheet1.xml" from xl becomes
                // "xl/worksheets/sheet1.xml" and ".." is folded away.
                target = target.startsWith(u'/') ? target.mid(1)
                                                 : QDir::cleanPath((dir.isEmpty() ? QString() : dir + u'/') + target);
                // Keyed by Id; a later relationship with the same Id replaces the earlier one.
                out.insert(a.value(QStringLiteral("Id")).toString(),
                           {a.value(QStringLiteral("Type")).toString(), target});
            }
        }
        if (xml.hasError())
            fail(rels, xml);
        return out;
    }

    QString targetOfType(const QString& part, const QString& typeEnd) const
    {
        // Returns the first match in the hash's iteration order, or "" when none has that type
        // ending.
        for (const auto& r : relationships(part))
            if (r.first.endsWith(typeEnd))
                return r.second;
        return QString();
    }

private:
    QString file_;
    QList<ZipEntry> parts_;
};

// The text of an <si> or <is>: its <t> elements, runs included, phonetic
// runs left out. Rich-text runs lose their formats.
QString readRichText(QXmlStreamReader& xml, Dropped& dropped)
{
    QString text;
    // Depth starts at 1 for the <si> or <is> the caller has already entered; the loop ends at its
    // matching end tag.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == QLatin1String("rPh")) {
                // skipCurrentElement consumes the element's end tag, so the depth counted for it
                // is taken back here; the same holds for readElementText below.
                xml.skipCurrentElement();
                --depth;
            } else if (xml.name() == QLatin1String("r")) {
                // A rich-text run is read on into its <t>, but the run's formatting is lost.
                dropped.formats = true;
            } else if (xml.name() == QLatin1String("t")) {
                text += xml.readElementText();
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // Escapes are undone once, over the joined text of all runs.
    return unescapeXString(text);
}

QStringList readSharedStrings(const PartReader& parts, const QString& entry, Dropped& dropped)
{
    QStringList out;
    // Without a shared-strings part the list is empty, and any cell of type "s" then fails as
    // referring to a missing string.
    if (entry.isEmpty() || !parts.has(entry))
        return out;
    const QByteArray part = parts.bytes(entry);
    XmlBytes bytes(part);
    QXmlStreamReader& xml = bytes.reader();
    while (!xml.atEnd()) {
        xml.readNext();
        // Each <si> takes the next index, matching the numbers that cells of type "s" hold.
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            out << readRichText(xml, dropped);
    }
    if (xml.hasError())
        parts.fail(entry, xml);
    return out;
}

struct CellPlace {
    int row = 0;
    int column = 0;
};

void readCell(QXmlStreamReader& xml, const PartReader& parts, const QString& entry, const QStringList& shared,
              const CellPlace& place, Sheet& sheet, Dropped& dropped)
{
    const auto a = xml.attributes();
    const QString type = a.value(QStringLiteral("t")).toString();
    const QStringView style = a.value(QStringLiteral("s"));
    // Style "0" is the default format, so only other styles count as formats lost.
    if (!style.isEmpty() && style != QLatin1String("0"))
        dropped.formats = true;
    QString raw;
    bool hasValue = false;
    QVariant value;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("v")) {
            raw = xml.readElementText();
            hasValue = true;
        } else if (xml.name() == QLatin1String("f")) {
            // The formula is lost, but its cached <v> is still read as the cell's value.
            dropped.formulas = true;
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("is")) {
            value = readRichText(xml, dropped);
        } else {
            xml.skipCurrentElement();
        }
    }
    // A parse error is left for readWorksheet's loop, which raises it with the line number.
    if (xml.hasError())
        return;
    if (type == QLatin1String("inlineStr")) {
        // value already read
    } else if (!hasValue || (raw.isEmpty() && type != QLatin1String("str"))) {
        return; // a formula never calculated has no cached value
    } else if (type == QLatin1String("s")) {
        bool ok = false;
        const int i = raw.trimmed().toInt(&ok);
        // The index must name an existing shared string; "3" with three strings fails.
        if (!ok || i < 0 || i >= shared.size())
            parts.fail(QStringLiteral("%1 的单元格 %2 引用的共享字符串不存在").arg(entry, cellAddress(place.row, place.column)));
        value = shared[i];
    } else if (type == QLatin1String("b")) {
        // Booleans are kept as the texts TRUE and FALSE, not as numbers.
        value = raw.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) {
        value = unescapeXString(raw);
    } else {
        bool ok = false;
        const double d = raw.trimmed().toDouble(&ok);
        // Numbers are checked before the bounds test, so a bad number fails the file even in a
        // cell that would be dropped.
        if (!ok || !std::isfinite(d)) // "inf" and "nan" are no values a sheet holds
            parts.fail(QStringLiteral("%1 的单元格 %2 不是数字").arg(entry, cellAddress(place.row, place.column)));
        value = d;
    }
    // Reached, for example, by a cell without an address that follows one in column 256 and so
    // lands in column 257.
    if (!inBounds(place.row, place.column)) {
        dropped.beyondBounds = true;
        return;
    }
    sheet.setCell(place.row, place.column, value);
}

enum class Place { Inside, Beyond, Bad };

// "B7" or, lacking it, the place after the previous cell. An address of
// letters and digits past our bounds is a cell we cannot hold.
Place placeOf(QStringView ref, CellPlace& place)
{
    // No address: the caller has already moved the column one to the right, and the row stays.
    if (ref.isEmpty())
        return Place::Inside;
    int r = 0;
    int c = 0;
    if (parseCellAddress(ref.toString(), &r, &c)) {
        place = {r, c};
        return Place::Inside;
    }
    static const QRegularExpression address(QStringLiteral("^\\$?[A-Za-z]{1,3}\\$?[0-9]{1,7}$"));
    // Letters and digits that parseCellAddress rejects, such as "IW1" or "A0", are a well-formed
    // cell out of reach; anything else is a damaged address.
    return address.match(ref).hasMatch() ? Place::Beyond : Place::Bad;
}

void readWorksheet(const PartReader& parts, const QString& entry, const QStringList& shared, Sheet& sheet,
                   Dropped& dropped, bool* tabSelected)
{
    const QByteArray part = parts.bytes(entry);
    XmlBytes bytes(part);
    QXmlStreamReader& xml = bytes.reader();
    // Only the first selection whose active cell parses and lies in bounds sets the active cell.
    bool activeSet = false;
    CellPlace place;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        const auto a = xml.attributes();
        // Each sheetView overwrites the flag, so the last one in the part decides.
        if (name == QLatin1String("sheetView")) {
            *tabSelected = a.value(QStringLiteral("tabSelected")) == QLatin1String("1") ||
                           a.value(QStringLiteral("tabSelected")) == QLatin1String("true");
        } else if (name == QLatin1String("selection") && !activeSet) {
            int r = 0;
            int c = 0;
            if (parseCellAddress(a.value(QStringLiteral("activeCell")).toString(), &r, &c))
                activeSet = sheet.setActiveCell(r, c);
        } else if (name == QLatin1String("row")) {
            const QStringView r = a.value(QStringLiteral("r"));
            bool ok = true;
            // A row without a number follows the previous one; a number that does not parse or is
            // below 1 fails the file.
            place.row = r.isEmpty() ? place.row + 1 : r.toInt(&ok);
            if (!ok || place.row < 1)
                parts.fail(QStringLiteral("%1 的行号 %2 无效").arg(entry, r.toString()));
            // Reset so that the first cell without an address in this row lands in column 1.
            place.column = 0;
            if (a.value(QStringLiteral("customFormat")) == QLatin1String("1"))
                dropped.formats = true;
            // Consumes the row's children up to its end tag, noting lost cells only when a <c> is
            // among them.
            while (place.row > MaxRows && xml.readNextStartElement()) { // none of its cells can be held
                dropped.beyondBounds = dropped.beyondBounds || xml.name() == QLatin1String("c");
                xml.skipCurrentElement();
            }
        } else if (name == QLatin1String("c")) {
            // Incremented before placeOf, which keeps it for an unaddressed cell and replaces it
            // for an addressed one.
            ++place.column;
            const QStringView ref = a.value(QStringLiteral("r"));
            const Place where = placeOf(ref, place);
            if (where == Place::Bad)
                parts.fail(QStringLiteral("%1 的单元格地址 %2 无效").arg(entry, ref.toString()));
            if (where == Place::Beyond) {
                dropped.beyondBounds = true;
                // Skipped cells keep the column count, so a following unaddressed cell still lands
                // to the right of them.
                xml.skipCurrentElement();
                continue;
            }
            readCell(xml, parts, entry, shared, place, sheet, dropped);
        } else if (name == QLatin1String("mergeCell")) {
            dropped.mergedCells = true;
        } else if (name == QLatin1String("conditionalFormatting")) {
            dropped.formats = true;
        } else if (name == QLatin1String("col")) {
            const QStringView s = a.value(QStringLiteral("style"));
            if (!s.isEmpty() && s != QLatin1String("0"))
                dropped.formats = true;
        }
    }
    if (xml.hasError())
        parts.fail(entry, xml);
}

} // namespace

namespace {

Workbook readPackage(const ZipPackage& package, const QString& name)
{
    PartReader parts(package, name);
    // The root relationships name the workbook part; "xl/workbook.xml" is assumed when they do
    // not.
    QString workbookPart = parts.targetOfType(QString(), kOfficeDocument);
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");
    if (!parts.has(workbookPart))
        parts.fail(QStringLiteral("没有工作簿部件"));
    const auto rels = parts.relationships(workbookPart);

    Workbook book;
    // The default sheet is removed so that sheets()[i] and sheetParts[i] always describe the same
    // worksheet.
    book.sheets().clear();
    const QStringList shared = readSharedStrings(parts, parts.targetOfType(workbookPart, kSharedStrings), book.dropped);

    int activeTab = -1;
    QStringList sheetParts;
    QXmlStreamReader xml(parts.bytes(workbookPart));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        // Only the first workbookView counts; without activeTab it selects the first tab.
        if (xml.name() == QLatin1String("workbookView") && activeTab < 0) {
            activeTab = a.hasAttribute(QStringLiteral("activeTab")) ? a.value(QStringLiteral("activeTab")).toInt() : 0;
        } else if (xml.name() == QLatin1String("sheet")) {
            QString id;
            // The relationship id is matched by its local name, whatever prefix the file gives it.
            for (const QXmlStreamAttribute& at : a)
                if (at.name() == QLatin1String("id"))
                    id = at.value().toString();
            // An unknown id gives an empty type, so that sheet is skipped like a chart sheet.
            const auto rel = rels.value(id);
            if (!rel.first.endsWith(kWorksheet))
                continue; // chart sheets and the like have no cells
            if (!parts.has(rel.second))
                parts.fail(QStringLiteral("没有工作表部件 ") + rel.second);
            book.sheets().append(Sheet(a.value(QStringLiteral("name")).toString()));
            sheetParts << rel.second;
        } else if (xml.name() == QLatin1String("definedName")) {
            book.dropped.formulas = true;
        }
    }
    if (xml.hasError())
        parts.fail(workbookPart, xml);
    if (sheetParts.isEmpty())
        parts.fail(QStringLiteral("没有工作表"));

    int selected = -1;
    for (qsizetype i = 0; i < sheetParts.size(); ++i) {
        bool tabSelected = false;
        readWorksheet(parts, sheetParts[i], shared, book.sheets()[i], book.dropped, &tabSelected);
        if (tabSelected && selected < 0)
            selected = int(i);
    }
    // An in-range activeTab wins, then the first worksheet marked tabSelected, then the first
    // sheet; for example, activeTab 5 with three sheets and the second sheet selected gives index
    // 1.
    book.setActiveIndex(activeTab >= 0 && activeTab < sheetParts.size() ? activeTab : qMax(selected, 0));
    book.path = name;
    book.stamp = package.stamp();
    auto original = std::make_shared<XlsxOriginal>();
    original->parts = parts.parts();
    original->workbookPart = workbookPart;
    original->sheetParts = sheetParts;
    // A copy of the cells as read, against which saving tells which cells changed.
    original->read = book.sheets();
    book.original = std::move(original);
    return book;
}

} // namespace

Workbook readXlsxBytes(const QByteArray& bytes, const QString& name)
{
    // Bytes are always counted as read, so any failure to open them as a zip reports "not a
    // workbook".
    return readPackage(packageOrFail([&] { return ZipPackage::fromBytes(bytes, name); }, name, true), name);
}

Workbook readXlsx(const QString& path)
{
    // Whether the path is a readable regular file decides if an open failure keeps its own reason.
    return readPackage(packageOrFail([&] { return ZipPackage::open(path); }, path, readableFile(path)), path);
}

} // namespace kelvor::sheet
