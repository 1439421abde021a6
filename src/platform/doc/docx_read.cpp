#include "docx.h"
#include "docx_package.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/zip_package.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>

namespace kelvor::doc {
namespace {

constexpr int MaxDepth = 256; // deeper nesting is no document a person wrote

const QString kNotADocument = QStringLiteral("不是有效的 .docx 文件");

// "<name>：不是有效的 .docx 文件（<why>）"
[[noreturn]] void notADocument(const QString& name, const QString& why = QString())
{
    const QString said = why.isEmpty() ? kNotADocument : kNotADocument + QStringLiteral("（") + why + QStringLiteral("）");
    raise(err::CannotOpenDocument, name.isEmpty() ? said : name + QStringLiteral("：") + said);
}

// Reads the document part into units. Text, tabs, breaks, paragraphs,
// tables and sections become the model; the rest is kept as read, on the
// units it stands with. Raw XML is cut from the decoded part by the
// reader's offsets: an element begins at the last '<' before the end of its
// start tag ('<' cannot stand in an attribute value).
class BodyReader {
public:
    BodyReader(const QByteArray& xml, std::shared_ptr<Package> package)
        : src_(decoded(xml)), xml_(src_), package_(std::move(package))
    {
        // Entities a DTD declares would stand unexpanded in kept XML; a
        // package part has none.
        if (src_.contains(QStringLiteral("<!DOCTYPE")))
            raise(err::CannotOpenDocument, QStringLiteral("含有文档类型定义"));
        // Kept XML is written where the elements around it are not, so every
        // prefix must mean one namespace throughout: the root then declares
        // them all. A part that binds one twice, uses a default namespace or
        // binds "w" elsewhere is read as text alone.
        QXmlStreamReader scan(src_);
        while (!scan.atEnd()) {
            if (scan.readNext() != QXmlStreamReader::StartElement)
                continue;
            for (const QXmlStreamNamespaceDeclaration& d : scan.namespaceDeclarations()) {
                const QString prefix = d.prefix().toString(), uri = d.namespaceUri().toString();
                plain_ = plain_ || prefix.isEmpty() || namespaces_.value(prefix, uri) != uri;
                namespaces_.insert(prefix, uri);
            }
        }
        plain_ = plain_ || namespaces_.value(QStringLiteral("w"), W) != W; // the writer's own elements are "w:"
    }

    Fragment read(bool* lossy)
    {
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"document" && xml_.namespaceUri() == W) {
                QString root = startTag();
                if (root.endsWith(QStringLiteral("/>")))
                    root = root.chopped(2) + u'>';
                declareMissing(root, namespaces_);
                if (package_ && !plain_)
                    package_->root = root;
                continue; // descend
            }
            if (xml_.name() == u"body" && xml_.namespaceUri() == W) {
                body();
                break;
            }
            const QString raw = element();
            if (package_ && !plain_)
                package_->prologue += raw;
        }
        if (xml_.hasError())
            raise(err::CannotOpenDocument, QStringLiteral("第 %1 行的 XML 有误").arg(xml_.lineNumber()));
        if (plain_) {
            for (Unit& u : units_) {
                u.kept.reset();
                u.section.reset();
            }
            if (package_)
                package_->prologue.clear();
        }
        if (lossy)
            *lossy = lossy_ || plain_;
        return units_;
    }

private:
    // The part as text; UTF-16 when it says so by its mark, else UTF-8.
    static QString decoded(const QByteArray& xml)
    {
        if (xml.startsWith("\xFF\xFE") || xml.startsWith("\xFE\xFF")) {
            QStringDecoder d(QStringConverter::Utf16);
            return d(xml);
        }
        return QString::fromUtf8(xml.startsWith("\xEF\xBB\xBF") ? xml.mid(3) : xml);
    }

    bool is(const char16_t* name) const { return xml_.namespaceUri() == W && xml_.name() == QStringView(name); }

    int tagStart() const { return int(src_.lastIndexOf(u'<', qsizetype(xml_.characterOffset()) - 1)); }

    // At a start element: its start tag.
    QString startTag() const
    {
        const int at = tagStart();
        return src_.mid(at, int(xml_.characterOffset()) - at);
    }

    // At a start element: the whole element, read past.
    QString element()
    {
        const int at = tagStart();
        xml_.skipCurrentElement();
        return src_.mid(at, int(xml_.characterOffset()) - at);
    }

    void keep(const QString& xml, Where where = Where::Paragraph)
    {
        pending_.append({where == Where::Paragraph ? wrap_ : nullptr, xml, where});
    }

    void enter()
    {
        if (++depth_ > MaxDepth)
            raise(err::CannotOpenDocument, QStringLiteral("嵌套过深"));
    }

    void body()
    {
        enter();
        while (xml_.readNextStartElement()) {
            if (is(u"p"))
                paragraph(-1, Mark::Paragraph);
            else if (is(u"tbl"))
                table(-1);
            else if (is(u"sectPr"))
                endSection(sectionProperties());
            else if (is(u"sdt") || is(u"sdtContent") || is(u"customXml"))
                body(); // content controls: their content counts
            else if (is(u"sdtPr") || is(u"sdtEndPr"))
                xml_.skipCurrentElement();
            else
                keep(element(), Where::Body); // bookmarks, proofing marks
        }
        --depth_;
    }

    struct SectionProps {
        bool present = false;
        int start = 0;
        bool newPage = true;
        QString raw;
    };

    SectionProps sectionProperties()
    {
        SectionProps s;
        s.present = true;
        const int at = tagStart();
        while (xml_.readNextStartElement()) {
            if (is(u"pgNumType")) {
                s.start = std::max(0, xml_.attributes().value(W, QLatin1String("start")).toInt());
                xml_.skipCurrentElement();
            } else if (is(u"type")) {
                s.newPage = xml_.attributes().value(W, QLatin1String("val")) != u"continuous";
                xml_.skipCurrentElement();
            } else {
                xml_.skipCurrentElement(); // page size, margins, headers: kept as read
            }
        }
        s.raw = src_.mid(at, int(xml_.characterOffset()) - at);
        return s;
    }

    void endSection(const SectionProps& s)
    {
        if (sectionFirst_ < units_.size()) {
            Unit& first = units_[sectionFirst_];
            first.sectionStart = s.start;
            first.sectionNewPage = s.newPage;
            first.section = std::make_shared<const SectionXml>(SectionXml{s.raw, package_});
        }
        sectionFirst_ = units_.size();
    }

    std::shared_ptr<Kept> newKept() const
    {
        auto k = std::make_shared<Kept>();
        k->origin = package_;
        return k;
    }

    void append(QChar c, Mark mark, int table, KeptPtr kept)
    {
        if (!pending_.isEmpty()) {
            auto with = kept ? std::make_shared<Kept>(*kept) : std::make_shared<Kept>(*newKept());
            with->before = std::exchange(pending_, {});
            kept = std::move(with);
        }
        Unit u{c, mark, table};
        u.pageBefore = pendingPage_;
        u.kept = std::move(kept);
        pendingPage_ = false;
        units_.append(u);
    }

    // Pending XML of a cell or table that ends with the last unit: kept there.
    void endWith(Where where)
    {
        Unit& last = units_.last();
        auto k = last.kept ? std::make_shared<Kept>(*last.kept) : std::make_shared<Kept>(*newKept());
        for (Item& item : pending_)
            item.where = item.where == Where::Cell || item.where == Where::Table ? where : item.where;
        k->before += std::exchange(pending_, {});
        last.kept = k;
    }

    // A paragraph ending with `mark` (a cell's last paragraph ends with the
    // end-of-cell mark).
    void paragraph(int table, Mark mark)
    {
        enter();
        SectionProps section;
        QString properties;
        const WrapPtr outer = std::exchange(wrap_, nullptr);
        paragraphContent(table, &section, &properties);
        wrap_ = outer;
        KeptPtr kept;
        if (!properties.isEmpty()) {
            auto k = newKept();
            k->paragraph = properties;
            kept = k;
        }
        append(mark == Mark::Cell ? CellMark : ParagraphMark, mark, table, kept);
        if (section.present)
            endSection(section);
        --depth_;
    }

    static bool wrapper(QStringView name)
    {
        static const char16_t* const names[] = {u"hyperlink", u"ins", u"moveTo", u"smartTag", u"fldSimple",
                                                u"customXml", u"sdt", u"sdtContent", u"dir", u"bdo"};
        return std::any_of(std::begin(names), std::end(names), [&](const char16_t* n) { return name == n; });
    }

    void paragraphContent(int table, SectionProps* section, QString* properties)
    {
        enter();
        while (xml_.readNextStartElement()) {
            if (is(u"pPr") && properties) {
                *properties = paragraphProperties(section);
            } else if (is(u"r")) {
                run(table);
            } else if (xml_.namespaceUri() == W && wrapper(xml_.name())) {
                // hyperlinks, insertions, fields, smart tags: their text counts
                auto w = std::make_shared<Wrap>();
                w->outer = wrap_;
                w->start = startTag();
                w->name = xml_.qualifiedName().toString();
                if (w->start.endsWith(QStringLiteral("/>"))) {
                    keep(w->start);
                    xml_.skipCurrentElement();
                    continue;
                }
                wrap_ = w;
                paragraphContent(table, nullptr, nullptr);
                wrap_ = w->outer;
            } else {
                keep(element()); // bookmarks, tracked deletions, formulas
            }
        }
        --depth_;
    }

    // The paragraph's properties as read, less its section properties.
    QString paragraphProperties(SectionProps* section)
    {
        const int at = tagStart();
        int cutFrom = -1;
        int cutTo = -1;
        while (xml_.readNextStartElement()) {
            if (is(u"sectPr") && section) {
                cutFrom = tagStart();
                *section = sectionProperties();
                cutTo = int(xml_.characterOffset());
            } else if (is(u"pageBreakBefore")) {
                const auto v = xml_.attributes().value(W, QLatin1String("val"));
                pendingPage_ = pendingPage_ || v.isEmpty() || v == u"1" || v == u"true" || v == u"on";
                xml_.skipCurrentElement();
            } else {
                xml_.skipCurrentElement();
            }
        }
        QString raw = src_.mid(at, int(xml_.characterOffset()) - at);
        if (cutFrom >= 0)
            raw.remove(cutFrom - at, cutTo - cutFrom);
        return raw;
    }

    void run(int table)
    {
        const QString start = startTag();
        const QString name = xml_.qualifiedName().toString();
        KeptPtr kept;
        QString properties;
        const auto format = [&] {
            if (!kept && (!properties.isEmpty() || wrap_)) { // plain runs keep nothing
                auto k = newKept();
                k->wrap = wrap_;
                k->run = properties;
                kept = k;
            }
            return kept;
        };
        while (xml_.readNextStartElement()) {
            if (is(u"rPr")) {
                properties = element();
                kept.reset();
            } else if (is(u"t")) {
                const QString text = xml_.readElementText(QXmlStreamReader::SkipChildElements);
                for (QChar c : text)
                    append(c == ParagraphMark || c == CellMark || c == u'\n' ? QChar(u' ') : c, Mark::None, table,
                           format());
            } else if (is(u"tab")) {
                append(u'\t', Mark::None, table, format());
                xml_.skipCurrentElement();
            } else if (is(u"br")) {
                const auto type = xml_.attributes().value(W, QLatin1String("type"));
                append(type == u"page" ? PageBreakChar : type == u"column" ? QChar(0x0E) : LineBreakChar,
                       Mark::None, table, format());
                xml_.skipCurrentElement();
            } else if (is(u"cr")) {
                append(LineBreakChar, Mark::None, table, format());
                xml_.skipCurrentElement();
            } else if (is(u"noBreakHyphen")) {
                append(u'-', Mark::None, table, format());
                xml_.skipCurrentElement();
            } else if (is(u"lastRenderedPageBreak")) {
                pendingPage_ = true;
                xml_.skipCurrentElement();
            } else {
                // pictures, field characters and codes, symbols: a run of their own
                const QString start1 = start.endsWith(QStringLiteral("/>")) ? start.chopped(2) + u'>' : start;
                keep(start1 + properties + element() + QStringLiteral("</") + name + u'>');
            }
        }
    }

    void table(int outer)
    {
        enter();
        // A table inside a cell brings its cells' paragraphs into that cell.
        const int tag = outer >= 0 ? outer : nextTable_++;
        if (outer >= 0)
            lossy_ = true;
        QString properties;
        while (xml_.readNextStartElement()) {
            if (is(u"tr"))
                row(tag, outer >= 0, properties);
            else if (is(u"tblPr") || is(u"tblGrid"))
                properties += element();
            else
                keep(element(), Where::Table);
        }
        // what followed the last row ends the table
        if (outer < 0 && !pending_.isEmpty() && !units_.isEmpty() && units_.last().mark == Mark::Row)
            endWith(Where::TableEnd);
        --depth_;
    }

    void row(int tag, bool nested, const QString& table)
    {
        enter();
        QString properties;
        while (xml_.readNextStartElement()) {
            if (is(u"tc"))
                cell(tag, nested);
            else if (is(u"sdt") || is(u"sdtContent"))
                row(tag, nested, table);
            else if (is(u"trPr") || is(u"tblPrEx"))
                properties += element();
            else if (is(u"sdtPr") || is(u"sdtEndPr"))
                xml_.skipCurrentElement();
            else
                keep(element(), Where::Row);
        }
        if (!nested) {
            auto k = newKept();
            k->row = properties;
            k->table = table;
            append(CellMark, Mark::Row, tag, k);
        }
        --depth_;
    }

    void cell(int tag, bool nested)
    {
        enter();
        const qsizetype first = units_.size();
        QString properties;
        while (xml_.readNextStartElement()) {
            if (is(u"p")) {
                // Every paragraph ends with a paragraph mark; the cell's last
                // one becomes the end-of-cell mark below.
                paragraph(tag, Mark::Paragraph);
            } else if (is(u"tbl")) {
                table(tag);
            } else if (is(u"tcPr")) {
                properties = element();
            } else {
                keep(element(), Where::Cell);
            }
        }
        if (nested)
            return void(--depth_);
        // Only a mark this cell wrote: a nested table of empty cells writes none.
        if (units_.size() > first && units_.last().mark == Mark::Paragraph) {
            Unit& mark = units_.last();
            mark.ch = CellMark;
            mark.mark = Mark::Cell;
            auto k = mark.kept ? std::make_shared<Kept>(*mark.kept) : std::make_shared<Kept>(*newKept());
            k->cell = properties;
            mark.kept = k;
            endWith(Where::CellEnd); // what followed the last paragraph
        } else {
            auto k = newKept();
            k->cell = properties;
            append(CellMark, Mark::Cell, tag, k);
        }
        --depth_;
    }

    QString src_;
    QXmlStreamReader xml_;
    std::shared_ptr<Package> package_;
    QHash<QString, QString> namespaces_; // every prefix the part declares
    bool plain_ = false;
    Fragment units_;
    QList<Item> pending_;
    WrapPtr wrap_;
    bool lossy_ = false;
    bool pendingPage_ = false;
    qsizetype sectionFirst_ = 0;
    int nextTable_ = 0;
    int depth_ = 0;
};

} // namespace

QString documentPartName(const ZipPackage& package)
{
    if (!package.contains(QStringLiteral("_rels/.rels")))
        return DocumentPart;
    QXmlStreamReader xml(package.read(QStringLiteral("_rels/.rels")));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const auto a = xml.attributes();
        if (a.value(QLatin1String("Type")).endsWith(u"/officeDocument")) {
            QString target = a.value(QLatin1String("Target")).toString();
            while (target.startsWith(u'/'))
                target.remove(0, 1);
            return target;
        }
    }
    return DocumentPart;
}

namespace {

// The largest drawing id (wp:docPr) the part uses, whichever quotes its
// attributes take; the body's reader refuses a part that is no XML.
int largestDrawingId(const QByteArray& xml)
{
    QXmlStreamReader r(xml);
    r.setNamespaceProcessing(false);
    int largest = 0;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = r.qualifiedName();
        if (name.mid(name.indexOf(u':') + 1) == u"docPr")
            largest = std::max(largest, r.attributes().value(QLatin1String("id")).toInt());
    }
    return largest;
}

Document fromPackage(const ZipPackage& package)
{
    const QString part = documentPartName(package);
    if (!package.contains(part))
        raise(err::CannotOpenDocument, QStringLiteral("没有文档部件"));
    auto kept = std::make_shared<Package>();
    kept->documentPart = part;
    for (const QString& entry : package.names()) {
        if (entry != part && !entry.endsWith(u'/'))
            kept->parts.append({entry, package.read(entry)});
    }
    const QByteArray xml = package.read(part);
    kept->drawingIds = largestDrawingId(xml);
    bool lossy = false;
    Fragment units = BodyReader(xml, kept).read(&lossy);
    Document doc(std::move(units));
    doc.lossy = lossy;
    doc.package = kept;
    return doc;
}

} // namespace

Fragment parseDocumentXml(const QByteArray& xml, bool* lossy)
{
    // the units keep their own package: it holds the root their XML needs
    return BodyReader(xml, std::make_shared<Package>()).read(lossy);
}

namespace {

// What a file that fails to read is: missing stays missing (named as the
// package names it); anything else is no document, with the reader's reason
// when it gave one.
template <typename Read>
Document readOrFail(Read read, const QString& name)
{
    try {
        return read();
    } catch (const RunError& e) {
        if (e.number() == err::FileNotFound)
            raise(err::CannotOpenDocument, e.description());
        if (e.number() == err::CannotOpenDocument)
            notADocument(name, e.description());
        notADocument(name);
    }
}

} // namespace

Document readDocxBytes(const QByteArray& bytes, const QString& name, qint64 limit)
{
    return readOrFail(
        [&] { return fromPackage(ZipPackage::fromBytes(bytes, name, limit > 0 ? limit : ZipPackage::DefaultLimit)); },
        name);
}

Document readDocx(const QString& path)
{
    // a folder or a file that cannot be read is not said to be no document
    if (const QFileInfo fi(paths::resolve(path)); fi.exists() && !(fi.isFile() && fi.isReadable()))
        raise(err::CannotOpenDocument, path);
    FileStamp stamp;
    Document doc = readOrFail(
        [&] {
            const ZipPackage package = ZipPackage::open(path);
            stamp = package.stamp();
            return fromPackage(package);
        },
        path);
    doc.path = path;
    doc.stamp = stamp;
    return doc;
}

} // namespace kelvor::doc
