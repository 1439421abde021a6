#include "platform/sheet/xlsx_kept.h"

#include "platform/sheet/sheet_files.h"
#include "platform/sheet/xml_bytes.h"

#include <QXmlStreamReader>

#include <functional>
#include <map>
#include <optional>

namespace kelvor::sheet {
namespace {

// Cells to write, in reading order: (row, column) -> the new value (an
// invalid QVariant empties the cell).
using Changes = std::map<std::pair<int, int>, QVariant>;

// Both sheets' cells walked side by side, in reading order.
Changes changes(const Sheet& was, const Sheet& now)
{
    Changes out;
    const QList<Sheet::Cell> before = was.cells();
    const QList<Sheet::Cell> after = now.cells();
    const auto place = [](const Sheet::Cell& c) { return std::pair{c.row, c.column}; };
    qsizetype i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        if (j == after.size() || (i < before.size() && place(before[i]) < place(after[j]))) {
            out[place(before[i++])] = QVariant(); // emptied
        } else if (i == before.size() || place(after[j]) < place(before[i])) {
            out[place(after[j])] = after[j].value;
            ++j;
        } else {
            if (before[i].value != after[j].value)
                out[place(after[j])] = after[j].value;
            ++i;
            ++j;
        }
    }
    return out;
}

bool changesRow(const Changes& changes, int row)
{
    const auto it = changes.lower_bound({row, 0});
    return it != changes.end() && it->first.first == row;
}

QString escaped(QString text)
{
    return text.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"));
}

// Where things stand in a worksheet's XML (byte offsets).
struct CellSpan {
    int column = 0;
    qsizetype start = 0, end = 0;
    QString style;      // its s attribute
    bool heads = false; // the first cell of a shared formula
};
struct RowSpan {
    int row = 0;
    qsizetype start = 0, tagEnd = 0, end = 0; // tagEnd: after the start tag
    bool empty = false;                       // <row …/>
    QList<CellSpan> cells;
};

// Where the sheet's rows stand: its sheetData element.
struct SheetWalk {
    QString prefix; // "x:" when the part names its elements so
    qsizetype dataStart = -1, dataTagEnd = 0;
    bool dataEmpty = false; // <sheetData/>
};

// Walks the sheet's rows up to the first one past the last change: `before`
// is handed each row's number and start before the row is read (and, when
// the rows end first, the place of the sheetData end tag as row MaxRows + 1),
// `row` each row that holds changes, with its cells. False when the XML
// cannot be read this way (no sheetData, damaged, not UTF-8).
bool walkRows(const QByteArray& xml, const Changes& changes, SheetWalk& walk,
              const std::function<void(int row, qsizetype start)>& before,
              const std::function<void(const RowSpan&)>& row)
{
    if (!QByteArrayView(xml).isValidUtf8())
        return false;
    XmlBytes s(xml);
    QXmlStreamReader& r = s.reader();
    const int lastRow = changes.empty() ? 0 : changes.rbegin()->first.first;
    std::optional<RowSpan> open; // a row with changes, being read
    CellSpan* cell = nullptr;
    int previous = 0;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        const QStringView name = r.name();
        if (token == QXmlStreamReader::StartElement) {
            if (name == u"sheetData") {
                const QStringView q = r.qualifiedName();
                walk.prefix = q.left(q.size() - name.size()).toString();
                walk.dataStart = s.tagStart();
                walk.dataTagEnd = s.offset();
                walk.dataEmpty = s.closesItself();
            } else if (name == u"row" && walk.dataStart >= 0) {
                // without its number, a row follows the one before, as a cell its left neighbour
                const QStringView number = r.attributes().value(QLatin1String("r"));
                const int at = number.isEmpty() ? previous + 1 : number.toInt();
                previous = at;
                const qsizetype start = s.tagStart();
                if (before)
                    before(at, start);
                if (at > lastRow)
                    return true; // the rest stays as it is
                if (changesRow(changes, at))
                    open = RowSpan{at, start, s.offset(), 0, s.closesItself(), {}};
            } else if (name == u"c" && open) {
                int rowNumber = 0;
                int column = open->cells.isEmpty() ? 1 : open->cells.last().column + 1;
                parseCellAddress(r.attributes().value(QLatin1String("r")).toString(), &rowNumber, &column);
                open->cells.append({column, s.tagStart(), 0, r.attributes().value(QLatin1String("s")).toString(), false});
                cell = &open->cells.last();
            } else if (name == u"f" && cell) {
                cell->heads = r.attributes().value(QLatin1String("t")) == u"shared" &&
                              r.attributes().hasAttribute(QLatin1String("ref"));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (name == u"c" && cell) {
                cell->end = s.offset();
                cell = nullptr;
            } else if (name == u"row" && open) {
                open->end = s.offset();
                row(*open);
                open.reset();
            } else if (name == u"sheetData") {
                if (before)
                    before(MaxRows + 1, walk.dataEmpty ? walk.dataStart : xml.lastIndexOf('<', s.offset() - 1));
                return !r.hasError();
            }
        }
    }
    return false;
}

QByteArray cellXml(const QString& p, int row, int column, const QString& style, const QVariant& value)
{
    const QString s = style.isEmpty() ? QString() : QStringLiteral(" s=\"%1\"").arg(escaped(style));
    const QString open = u'<' + p + QStringLiteral("c r=\"") + cellAddress(row, column) + u'"' + s;
    if (value.isNull())
        return style.isEmpty() ? QByteArray() : (open + QStringLiteral("/>")).toUtf8();
    if (value.typeId() == QMetaType::Double)
        return (open + QStringLiteral("><") + p + QStringLiteral("v>") + exactNumberText(value.toDouble()) +
                QStringLiteral("</") + p + QStringLiteral("v></") + p + QStringLiteral("c>"))
            .toUtf8();
    return (open + QStringLiteral(" t=\"inlineStr\"><") + p + QStringLiteral("is><") + p +
            QStringLiteral("t xml:space=\"preserve\">") + escaped(escapeXString(value.toString())) + QStringLiteral("</") +
            p + QStringLiteral("t></") + p + QStringLiteral("is></") + p + QStringLiteral("c>"))
        .toUtf8();
}

// A row's cells with the changes of that row written in, in column order.
QByteArray rowCells(const QByteArray& xml, const QString& p, int row, const QList<CellSpan>& cells,
                    Changes::const_iterator& change, Changes::const_iterator end)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < cells.size() || (change != end && change->first.first == row)) {
        const bool changed = change != end && change->first.first == row;
        if (i < cells.size() && (!changed || cells[i].column < change->first.second)) {
            out += QByteArrayView(xml).sliced(cells[i].start, cells[i].end - cells[i].start);
            ++i;
            continue;
        }
        const bool replaces = i < cells.size() && cells[i].column == change->first.second;
        out += cellXml(p, row, change->first.second, replaces ? cells[i].style : QString(), change->second);
        i += replaces ? 1 : 0;
        ++change;
    }
    return out;
}

// The worksheet's XML with the changes written in, in one walk that stops
// after the last row with a change: the rows before it and everything after
// it are copied as they stand. nullopt when its cells cannot be found.
std::optional<QByteArray> patched(const QByteArray& xml, const Changes& changes)
{
    QByteArray out;
    out.reserve(xml.size() + 4096);
    qsizetype done = 0; // bytes of xml copied to out
    SheetWalk walk;
    auto change = changes.cbegin();
    const auto copyTo = [&](qsizetype to) {
        out += QByteArrayView(xml).sliced(done, to - done);
        done = to;
    };
    // the rows that are new, before the row `before` that starts at `start`
    const auto newRows = [&](int before, qsizetype start) {
        if (change == changes.cend() || change->first.first >= before)
            return;
        copyTo(start);
        if (walk.dataEmpty && start == walk.dataStart) { // <sheetData/> opened up
            const QByteArray tag = xml.mid(walk.dataStart, walk.dataTagEnd - walk.dataStart);
            out += tag.chopped(2) + '>';
            done = walk.dataTagEnd;
        }
        const QByteArray p = walk.prefix.toUtf8();
        while (change != changes.cend() && change->first.first < before) {
            const int row = change->first.first;
            const QByteArray cells = rowCells(xml, walk.prefix, row, {}, change, changes.cend());
            if (!cells.isEmpty())
                out += '<' + p + "row r=\"" + QByteArray::number(row) + "\">" + cells + "</" + p + "row>";
        }
        if (walk.dataEmpty && start == walk.dataStart)
            out += "</" + p + "sheetData>";
    };
    const auto row = [&](const RowSpan& span) {
        copyTo(span.start);
        const QByteArray tag = xml.mid(span.start, span.tagEnd - span.start);
        const QByteArray p = walk.prefix.toUtf8();
        out += span.empty ? tag.chopped(2) + '>' : tag;
        out += rowCells(xml, walk.prefix, span.row, span.cells, change, changes.cend());
        out += "</" + p + "row>";
        done = span.end;
    };
    if (!walkRows(xml, changes, walk, newRows, row) || walk.dataStart < 0)
        return std::nullopt;
    copyTo(xml.size());
    return out;
}

// Whether the changes can be written into the sheet: it has its cells
// where they belong, and no changed cell heads a shared formula.
bool takes(const QByteArray& xml, const Changes& changes)
{
    if (changes.empty())
        return true;
    if (!xml.contains("sheetData"))
        return false;
    if (!xml.contains("shared"))
        return true; // no shared formula to lose
    bool heads = false;
    SheetWalk walk;
    const bool read = walkRows(xml, changes, walk, nullptr, [&](const RowSpan& row) {
        for (const CellSpan& c : row.cells)
            heads = heads || (c.heads && changes.count({row.row, c.column}));
    });
    return read && walk.dataStart >= 0 && !heads;
}

const ZipEntry* partOf(const QList<ZipEntry>& parts, const QString& name)
{
    for (const ZipEntry& e : parts) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

QString prefixOf(const QXmlStreamReader& r)
{
    return r.qualifiedName().left(r.qualifiedName().size() - r.name().size()).toString();
}

// The workbook part marked for full recalculation on open.
QString recalculated(QString xml)
{
    // calcPr's place among the workbook's children: before these
    static const QStringList after = {QStringLiteral("oleSize"),       QStringLiteral("customWorkbookViews"),
                                      QStringLiteral("pivotCaches"),   QStringLiteral("smartTagPr"),
                                      QStringLiteral("smartTagTypes"), QStringLiteral("webPublishing"),
                                      QStringLiteral("fileRecoveryPr"), QStringLiteral("webPublishObjects"),
                                      QStringLiteral("extLst")};
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement())
        return xml;
    const QString mark = u'<' + prefixOf(r) + QStringLiteral("calcPr fullCalcOnLoad=\"1\"/>");
    while (r.readNextStartElement()) {
        const qsizetype end = r.characterOffset();
        const qsizetype at = xml.lastIndexOf(u'<', end - 1);
        if (r.name() == u"calcPr") {
            QString tag = u'<' + r.qualifiedName().toString();
            for (const QXmlStreamAttribute& a : r.attributes()) {
                if (a.qualifiedName() != u"fullCalcOnLoad")
                    tag += u' ' + a.qualifiedName().toString() + QStringLiteral("=\"") + escaped(a.value().toString()) + u'"';
            }
            tag += QStringLiteral(" fullCalcOnLoad=\"1\"");
            tag += xml.at(end - 2) == u'/' ? QStringLiteral("/>") : QStringLiteral(">");
            return xml.replace(at, end - at, tag);
        }
        if (after.contains(r.name().toString()))
            return xml.insert(at, mark);
        r.skipCurrentElement();
    }
    if (r.hasError())
        return xml;
    return xml.insert(xml.lastIndexOf(u'<', r.characterOffset() - 1), mark); // before the workbook's end tag
}

// The XML without the root's children that name the part (a relationship
// or a content type of it).
QString withoutMentions(QString xml, const QString& part)
{
    QXmlStreamReader r(xml);
    QList<std::pair<qsizetype, qsizetype>> spans;
    r.readNextStartElement();
    while (r.readNextStartElement()) {
        const qsizetype at = xml.lastIndexOf(u'<', r.characterOffset() - 1);
        const auto a = r.attributes();
        const bool names = a.value(QLatin1String("Target")).endsWith(part.mid(part.lastIndexOf(u'/') + 1)) ||
                           a.value(QLatin1String("PartName")) == u'/' + part;
        r.skipCurrentElement();
        if (names)
            spans.prepend({at, r.characterOffset()});
    }
    if (r.hasError())
        return xml;
    for (const auto& [at, end] : spans)
        xml.remove(at, end - at);
    return xml;
}

} // namespace

bool keepsOriginal(const Workbook& book)
{
    const XlsxOriginal* o = book.original.get();
    if (!o || o->read.size() != book.sheets().size())
        return false;
    for (qsizetype i = 0; i < o->read.size(); ++i) {
        if (o->read[i].name() != book.sheets()[i].name())
            return false;
        const ZipEntry* part = partOf(o->parts, o->sheetParts[i]);
        if (!part || !takes(part->data, changes(o->read[i], book.sheets()[i])))
            return false;
    }
    return true;
}

QList<ZipEntry> keptParts(const Workbook& book)
{
    const XlsxOriginal& o = *book.original;
    QList<ZipEntry> parts = o.parts;
    bool any = false;
    for (qsizetype i = 0; i < o.read.size(); ++i) {
        const Changes c = changes(o.read[i], book.sheets()[i]);
        if (c.empty())
            continue;
        for (ZipEntry& e : parts) {
            if (e.name == o.sheetParts[i])
                e.data = patched(e.data, c).value_or(e.data);
        }
        any = true;
    }
    if (!any)
        return parts;
    // The cached values of other formulas may be out of date now: the
    // program that opens the file recalculates, and rebuilds its chain.
    QString calcChain;
    for (ZipEntry& e : parts) {
        if (e.name == o.workbookPart)
            e.data = recalculated(QString::fromUtf8(e.data)).toUtf8();
        if (e.name.endsWith(QStringLiteral("/calcChain.xml")))
            calcChain = e.name;
    }
    if (!calcChain.isEmpty()) {
        parts.removeIf([&](const ZipEntry& e) { return e.name == calcChain; });
        for (ZipEntry& e : parts) {
            if (e.name == QLatin1String("[Content_Types].xml") || e.name.endsWith(QStringLiteral(".rels")))
                e.data = withoutMentions(QString::fromUtf8(e.data), calcChain).toUtf8();
        }
    }
    return parts;
}

} // namespace kelvor::sheet
