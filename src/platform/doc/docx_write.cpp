/*
 * Writes a Document's units back out as a .docx package. BodyWriter walks the units in order: a
 * stretch sharing one table tag becomes a w:tbl, and everything else becomes paragraphs that end
 * at each mark. As it goes, it splices in the XML each unit kept from reading, at the place its
 * Where names, and reopens the wrapper elements around runs. documentXml returns that part as
 * UTF-8. docxBytes sets the part among the package's other parts, taken from the document's own
 * package, from the original bytes, or from fresh content types and relationships. writeDocx hands
 * the zip to writeFileBytes together with the expected stamp.
 */
#include "docx.h"
#include "docx_package.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/zip_package.h"

#include <QFile>

#include <algorithm>

namespace kelvor::doc {
namespace {

// Only &, < and > are escaped; the text lands only in w:t element content, never in an attribute
// value, so quotes can stay as they are.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

// An element as read with a child added at its end ("<w:pPr/>" opened up).
QString withChild(const QString& element, const QString& child)
{
    // A self-closing element is opened up: its name runs from after '<' to the first '/' or space,
    // so "<w:pPr/>" with child C gives "<w:pPr>C</w:pPr>".
    if (element.endsWith(QStringLiteral("/>"))) {
        const auto nameEnd = std::find_if(element.begin() + 1, element.end(),
                                          [](QChar c) { return c == u'/' || c.isSpace(); });
        const QString name = element.mid(1, nameEnd - element.begin() - 1);
        return element.chopped(2) + u'>' + child + QStringLiteral("</") + name + u'>';
    }
    // Otherwise the child goes just before the element's last closing tag.
    const int close = int(element.lastIndexOf(QStringLiteral("</")));
    return element.left(close) + child + element.mid(close);
}

// Writes the story as a document part: the model's structure in "w:"
// elements, what each unit keeps as it was read.
class BodyWriter {
public:
    explicit BodyWriter(const Document& doc) : doc_(doc), u_(doc.units()) {}

    QString write()
    {
        // The order is fixed: the root, the elements read before the body, the body's paragraphs
        // and tables, and then the final section's properties just before </w:body>.
        out_ += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
        out_ += rootTag();
        if (doc_.package)
            out_ += doc_.package->prologue;
        out_ += QStringLiteral("<w:body>");
        int i = 0;
        // Each call returns the position after what it wrote, so every unit is written exactly
        // once.
        while (i < u_.size()) {
            if (u_[i].table >= 0)
                i = table(i);
            else
                i = paragraph(i);
        }
        out_ += sectionProperties(sectionOf(int(u_.size()) - 1));
        out_ += QStringLiteral("</w:body></w:document>");
        return out_;
    }

private:
    // The root as read (for units parsed apart from a package, their own
    // package's), declaring "w" when it did not.
    QString rootTag() const
    {
        const Package* package = doc_.package.get();
        // With no document package, the first unit whose kept XML names an origin package supplies
        // the root.
        for (qsizetype i = 0; !package && i < u_.size(); ++i)
            package = u_[i].kept ? u_[i].kept->origin.get() : nullptr;
        if (!package || package->root.isEmpty())
            return DefaultRoot;
        QString root = package->root;
        declareMissing(root, {{QStringLiteral("w"), W}});
        return root;
    }

    // The unit that starts the section a position belongs to.
    int sectionOf(int position) const
    {
        // Scans back to the nearest unit with a non-negative sectionStart; position 0 always opens
        // the first section.
        for (int i = position; i > 0; --i) {
            if (u_[i].sectionStart >= 0)
                return i;
        }
        return 0;
    }

    // The mark ends its section when the next unit opens a new one; the last unit never does, so
    // the final sectPr is written by write, not by a paragraph.
    bool sectionEndsAfter(int mark) const { return mark + 1 < u_.size() && u_[mark + 1].sectionStart >= 0; }

    QString sectionProperties(int first) const
    {
        const Unit& s = u_[first];
        // Section XML kept as read wins. Otherwise one is built, for example a later section with
        // sectionStart 3 and sectionNewPage false gives a continuous type plus pgNumType start 3.
        if (s.section)
            return s.section->xml;
        QString x = QStringLiteral("<w:sectPr>");
        if (first > 0 && !s.sectionNewPage)
            x += QStringLiteral("<w:type w:val=\"continuous\"/>");
        if (s.sectionStart > 0)
            x += QStringLiteral("<w:pgNumType w:start=\"%1\"/>").arg(s.sectionStart);
        return x + QStringLiteral("</w:sectPr>");
    }

    // The XML unit i keeps for this place.
    void items(int i, Where where)
    {
        // Out-of-range positions and units without kept XML write nothing, so callers may pass p-1
        // or a table's end.
        if (i >= u_.size() || !u_[i].kept)
            return;
        for (const Item& item : u_[i].kept->before) {
            if (item.where == where)
                out_ += item.xml;
        }
    }

    // Writes the paragraph starting at i; returns the position after its mark.
    int paragraph(int i)
    {
        int end = i;
        // Units before the first marked one are the paragraph's characters; end is its mark, whose
        // kept XML holds the paragraph properties.
        while (end < u_.size() && u_[end].mark == Mark::None)
            ++end;
        items(i, u_[i].table >= 0 ? Where::Cell : Where::Body);
        out_ += QStringLiteral("<w:p>");
        const QString kept = end < u_.size() && u_[end].kept ? u_[end].kept->paragraph : QString();
        // A section ending here puts its sectPr inside this paragraph's pPr, appended as a child
        // when properties were kept; paragraphs inside tables never carry one.
        if (end < u_.size() && u_[end].table < 0 && sectionEndsAfter(end)) {
            const QString section = sectionProperties(sectionOf(end));
            out_ += kept.isEmpty() ? QStringLiteral("<w:pPr>") + section + QStringLiteral("</w:pPr>")
                                   : withChild(kept, section);
        } else {
            out_ += kept;
        }
        runs(i, end);
        out_ += QStringLiteral("</w:p>");
        return end + 1;
    }

    // Opens and closes the elements around runs so that `to` is open.
    void wrapTo(const WrapPtr& to)
    {
        // The chain is built outermost first. Wrappers shared with what is already open stay open,
        // the rest close innermost first, and the new ones open. For example, open [hyperlink] and
        // target [ins] closes the hyperlink and opens ins.
        QList<const Wrap*> chain;
        for (const Wrap* w = to.get(); w; w = w->outer.get())
            chain.prepend(w);
        qsizetype same = 0;
        while (same < open_.size() && same < chain.size() && open_[same] == chain[same])
            ++same;
        if (same == open_.size() && same == chain.size())
            return;
        // A run cannot straddle a wrapper boundary, so it closes before any wrapper changes.
        closeRun();
        while (open_.size() > same)
            out_ += QStringLiteral("</") + open_.takeLast()->name + u'>';
        for (qsizetype k = same; k < chain.size(); ++k) {
            out_ += chain[k]->start;
            open_.append(chain[k]);
        }
    }

    void flushText()
    {
        if (text_.isEmpty())
            return;
        out_ += QStringLiteral("<w:t xml:space=\"preserve\">") + escaped(text_) + QStringLiteral("</w:t>");
        text_.clear();
    }

    void closeRun()
    {
        if (!runOpen_)
            return;
        flushText();
        out_ += QStringLiteral("</w:r>");
        runOpen_ = false;
    }

    static const QString& properties(const Unit& u)
    {
        static const QString none;
        return u.kept ? u.kept->run : none;
    }

    void openRun(const Unit& u)
    {
        // Consecutive units whose kept run properties are the same string share one w:r.
        if (runOpen_ && properties(u) == runProperties_)
            return;
        closeRun();
        out_ += QStringLiteral("<w:r>");
        runProperties_ = properties(u);
        out_ += runProperties_;
        runOpen_ = true;
    }

    void runs(int from, int to)
    {
        // Items the unit kept for inside the paragraph come first, each inside its own wrapper
        // chain and outside any run.
        for (int i = from; i <= to && i < u_.size(); ++i) {
            const Unit& u = u_[i];
            if (u.kept) {
                for (const Item& item : u.kept->before) {
                    if (item.where != Where::Paragraph)
                        continue;
                    wrapTo(item.wrap);
                    closeRun();
                    out_ += item.xml;
                }
            }
            // The mark unit writes no character; it only carries a page-before flag, emitted in an
            // unwrapped run.
            if (i == to) {
                if (u.pageBefore) {
                    wrapTo(nullptr);
                    openRun(u);
                    flushText();
                    out_ += QStringLiteral("<w:lastRenderedPageBreak/>");
                }
                break;
            }
            wrapTo(u.kept ? u.kept->wrap : nullptr);
            openRun(u);
            if (u.pageBefore) {
                flushText();
                out_ += QStringLiteral("<w:lastRenderedPageBreak/>");
            }
            const QChar c = u.ch;
            if (c == u'\t') {
                flushText();
                out_ += QStringLiteral("<w:tab/>");
            } else if (c == PageBreakChar) {
                flushText();
                out_ += QStringLiteral("<w:br w:type=\"page\"/>");
            } else if (c == QChar(0x0E)) {
                flushText();
                out_ += QStringLiteral("<w:br w:type=\"column\"/>");
            } else if (c == LineBreakChar) {
                flushText();
                out_ += QStringLiteral("<w:br/>");
            } else if (c.unicode() < 0x20 || (c.unicode() >= 0xFFFE) || c.isNonCharacter()) {
                text_.append(u' '); // no XML character
            } else {
                text_.append(c);
            }
        }
        // Closing everything here keeps each w:p well formed.
        closeRun();
        wrapTo(nullptr);
    }

    // The first mark of kind `mark` at or after p within the table.
    int next(int p, int end, Mark mark) const
    {
        // A search for a cell mark also stops at a row mark, so a row whose cells have no marks
        // left does not take the next row's cell properties.
        while (p < end && u_[p].mark != mark && !(mark == Mark::Cell && u_[p].mark == Mark::Row))
            ++p;
        return p;
    }

    static QString keptOf(const Unit& u, QString Kept::*field) { return u.kept ? (*u.kept).*field : QString(); }

    int table(int i)
    {
        const int tag = u_[i].table;
        int end = i;
        int columns = 1;
        int inRow = 0;
        QString properties;
        // The first pass finds the table's extent and its widest row: rows of 2 and 3 cells give
        // columns 3. The table properties come from the first row mark that kept any.
        for (; end < u_.size() && u_[end].table == tag; ++end) {
            if (u_[end].mark == Mark::Cell) {
                columns = std::max(columns, ++inRow);
            } else if (u_[end].mark == Mark::Row) {
                inRow = 0;
                if (properties.isEmpty())
                    properties = keptOf(u_[end], &Kept::table);
            }
        }
        items(i, Where::Body);
        out_ += QStringLiteral("<w:tbl>");
        // The reader keeps tblPr and tblGrid together, so a kept grid is written as is. Otherwise
        // a default tblPr, or the kept one, is followed by one empty gridCol per column.
        if (!properties.isEmpty() && properties.contains(QStringLiteral("tblGrid"))) {
            out_ += properties;
        } else {
            out_ += properties.isEmpty()
                        ? QStringLiteral("<w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>")
                        : properties;
            out_ += QStringLiteral("<w:tblGrid>");
            for (int c = 0; c < columns; ++c)
                out_ += QStringLiteral("<w:gridCol/>");
            out_ += QStringLiteral("</w:tblGrid>");
        }
        bool rowOpen = false;
        int lastRow = -1;
        int p = i;
        // Rows open lazily, taking their properties from the row mark ahead.
        const auto openRow = [&] {
            if (rowOpen)
                return;
            items(p, Where::Table);
            out_ += QStringLiteral("<w:tr>");
            const int mark = next(p, end, Mark::Row);
            if (mark < end)
                out_ += keptOf(u_[mark], &Kept::row);
            rowOpen = true;
        };
        while (p < end) {
            // A row mark closes its row; the items it carries for Where::Row stood after the row's
            // last cell.
            if (u_[p].mark == Mark::Row) {
                openRow();
                items(p, Where::Row); // what stood after the row's last cell
                out_ += QStringLiteral("</w:tr>");
                lastRow = p;
                rowOpen = false;
                ++p;
                continue;
            }
            openRow();
            items(p, Where::Row);
            out_ += QStringLiteral("<w:tc>");
            const int cellMark = next(p, end, Mark::Cell);
            if (cellMark < end && u_[cellMark].mark == Mark::Cell)
                out_ += keptOf(u_[cellMark], &Kept::cell);
            // the cell's paragraphs, up to its end-of-cell mark
            for (;;) {
                const int after = paragraph(p);
                const Mark m = u_[after - 1].mark;
                p = after;
                if (m != Mark::Paragraph || p >= end)
                    break;
            }
            // p-1 is the cell's closing mark, which holds what followed its last paragraph.
            items(p - 1, Where::CellEnd);
            out_ += QStringLiteral("</w:tc>");
        }
        // A table whose units end without a row mark still gets its row closed.
        if (rowOpen)
            out_ += QStringLiteral("</w:tr>");
        if (lastRow >= 0)
            items(lastRow, Where::TableEnd);
        out_ += QStringLiteral("</w:tbl>");
        return end;
    }

    const Document& doc_;
    const Fragment& u_;
    QString out_;
    QList<const Wrap*> open_;
    bool runOpen_ = false;
    QString runProperties_;
    QString text_;
};

} // namespace

QByteArray documentXml(const Document& doc)
{
    return BodyWriter(doc).write().toUtf8();
}

QByteArray docxBytes(const Document& doc, const QByteArray& original)
{
    QList<ZipEntry> entries;
    QString part = DocumentPart;
    // The parts come from the document's own package first, then from the original bytes. With
    // neither, or with no parts, the package starts from the fresh content types and
    // relationships.
    if (doc.package) {
        entries = doc.package->parts;
        part = doc.package->documentPart;
    } else if (!original.isEmpty()) {
        try {
            const ZipPackage old = ZipPackage::fromBytes(original);
            part = documentPartName(old);
            for (const QString& name : old.names()) {
                if (name != part && !name.endsWith(u'/'))
                    entries.append({name, old.read(name)});
            }
        } catch (const RunError&) {
            // Any read error in the original discards what was gathered and falls back to the
            // default part name.
            entries.clear(); // a damaged original gives a fresh package
            part = DocumentPart;
        }
    }
    if (entries.isEmpty()) {
        entries.append({QStringLiteral("[Content_Types].xml"), QByteArray(FreshContentTypes)});
        entries.append({QStringLiteral("_rels/.rels"), QByteArray(FreshPackageRels)});
    }
    // The document part goes third, after the two fresh entries; with fewer entries it is
    // appended, for example at index 1 when there is one.
    entries.insert(std::min<qsizetype>(2, entries.size()), {part, documentXml(doc)});
    return buildZipPackage(entries);
}

void writeDocx(const QString& path, const Document& doc, const FileStamp& expected)
{
    QByteArray original;
    // The original is read only when the document carries no package but has a path, and at most
    // DefaultLimit bytes; a failed open leaves it empty, which gives a fresh package.
    if (!doc.package && !doc.path.isEmpty()) {
        QFile f(paths::resolve(doc.path));
        if (f.open(QIODevice::ReadOnly)) // a document package, bytes for the zip reader
            original = f.read(ZipPackage::DefaultLimit);
    }
    writeFileBytes(path, docxBytes(doc, original), expected);
}

} // namespace kelvor::doc
