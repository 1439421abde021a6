#include "document.h"
#include "import.h"

#include "platform/errors.h"

#include <QHash>
#include <algorithm>

namespace kelvor::doc {

Fragment textUnits(const QString& text, int table)
{
    Fragment out;
    out.reserve(text.size());
    for (QChar c : text) {
        Unit u{c};
        u.table = table;
        if (c == ParagraphMark)
            u.mark = Mark::Paragraph;
        out.append(u);
    }
    return out;
}

// ---- Range -----------------------------------------------------------------

QString Range::text() const
{
    return doc_->text(start_, end_);
}

void Range::setText(const QString& text)
{
    end_ = doc_->replace(start_, end_, text);
}

QList<Range> Range::cells() const
{
    QList<Range> out;
    for (int t = 1; t <= doc_->tableCount(); ++t) {
        for (const RowSpan& row : doc_->tableRows(t)) {
            for (const CellSpan& c : row.cells) {
                if (c.start >= start_ && c.start < end_)
                    out.append(Range(doc_, c.start, c.mark + 1));
            }
        }
    }
    return out;
}

void Range::moveEnd(int unit, int count)
{
    if (unit != 1)
        raise(err::InvalidArgument);
    end_ = std::max(start_, doc_->clamp(end_ + count));
}

void Range::select()
{
    doc_->select(start_, end_);
}

// ---- Table -----------------------------------------------------------------

Range Table::range() const
{
    int start = 0;
    const QList<RowSpan> rows = doc_->tableRows(index_, &start);
    return Range(doc_, start, rows.isEmpty() ? start : rows.last().mark + 1);
}

int Table::rowCount() const
{
    return int(doc_->tableRows(index_).size());
}

Range Table::cell(int row, int column) const
{
    const QList<RowSpan> rows = doc_->tableRows(index_);
    if (row < 1 || row > rows.size() || column < 1 || column > rows[row - 1].cells.size())
        raise(err::NoSuchItem);
    const CellSpan& c = rows[row - 1].cells[column - 1];
    return Range(doc_, c.start, c.mark + 1);
}

// ---- Document --------------------------------------------------------------

Document::Document() : Document(Fragment{}) {}

Document::Document(Fragment units) : units_(std::move(units))
{
    if (units_.isEmpty() || units_.last().table >= 0 || units_.last().mark != Mark::Paragraph)
        units_.append(textUnits(QString(ParagraphMark)));
}

QString Document::text(int start, int end) const
{
    QString s;
    for (int i = clamp(start); i < clamp(end); ++i)
        s.append(units_[i].ch);
    return s;
}

const QList<int>& Document::paragraphEnds() const
{
    if (!endsValid_) {
        ends_.clear();
        for (int i = 0; i < length(); ++i) {
            if (units_[i].mark != Mark::None)
                ends_.append(i);
        }
        endsValid_ = true;
    }
    return ends_;
}

int Document::paragraphCount() const
{
    return int(paragraphEnds().size());
}

Range Document::paragraph(int i)
{
    const QList<int>& ends = paragraphEnds();
    if (i < 1 || i > ends.size())
        raise(err::NoSuchItem);
    const int start = i == 1 ? 0 : ends[i - 2] + 1;
    return Range(this, start, ends[i - 1] + 1);
}

int Document::tableCount() const
{
    int count = 0;
    int last = -1;
    for (const Unit& u : units_) {
        if (u.table >= 0 && u.table != last)
            ++count;
        last = u.table;
    }
    return count;
}

Table Document::table(int i)
{
    tableRows(i);
    return Table(this, i);
}

QList<RowSpan> Document::tableRows(int i, int* start) const
{
    int count = 0;
    for (int p = 0; p < length(); ++p) {
        const int tag = units_[p].table;
        if (tag < 0 || (p > 0 && units_[p - 1].table == tag))
            continue;
        if (++count != i)
            continue;
        if (start)
            *start = p;
        QList<RowSpan> rows;
        RowSpan row;
        int cellStart = p;
        for (int q = p; q < length() && units_[q].table == tag; ++q) {
            if (units_[q].mark == Mark::Cell) {
                row.cells.append({cellStart, q});
                cellStart = q + 1;
            } else if (units_[q].mark == Mark::Row) {
                row.mark = q;
                rows.append(row);
                row = RowSpan();
                cellStart = q + 1;
            }
        }
        return rows;
    }
    raise(err::NoSuchItem);
}

int Document::pageOf(int position) const
{
    return pagesOf({position}).first();
}

QList<int> Document::pagesOf(const QList<int>& positions) const
{
    QList<int> pages;
    pages.reserve(positions.size());
    int page = 1;
    bool freshPage = true; // nothing on the page yet: a recorded break here is the same page
    // What a unit starts (a section, a recorded page) counts for its own
    // position; what it holds (text, a page break) only for those after it.
    const auto starts = [&](int i) {
        const Unit& u = units_[i];
        if (u.sectionStart >= 0) {
            if (i > 0 && u.sectionNewPage && !freshPage) {
                ++page;
                freshPage = true;
            }
            if (u.sectionStart > 0)
                page = u.sectionStart;
        }
        if (u.pageBefore && !freshPage)
            ++page;
    };
    const auto holds = [&](int i) {
        const Unit& u = units_[i];
        if (u.mark == Mark::None && u.ch != PageBreakChar)
            freshPage = false;
        if (u.ch == PageBreakChar) {
            ++page;
            freshPage = true;
        }
    };
    int at = -1; // the unit last started, not yet held
    for (int position : positions) {
        const int last = std::min(clamp(position), length() - 1);
        if (last < at)
            raise(err::InvalidArgument);
        for (; at < last; starts(at)) {
            if (at >= 0)
                holds(at);
            ++at;
        }
        pages.append(page);
    }
    return pages;
}

Fragment Document::copy(int start, int end) const
{
    return units_.mid(clamp(start), std::max(0, clamp(end) - clamp(start)));
}

int Document::newTableTag() const
{
    int tag = -1;
    for (const Unit& u : units_)
        tag = std::max(tag, u.table);
    return tag + 1;
}

void Document::shift(int at, int delta)
{
    auto move = [&](int& p) {
        if (p >= at)
            p = std::max(at, p + delta);
    };
    move(selection_.start);
    move(selection_.end);
    modified = true;
    endsValid_ = false;
}

namespace {

struct SectionMark {
    int start = -1;
    bool newPage = true;
    std::shared_ptr<const SectionXml> xml;
};

SectionMark sectionMarkOf(const Unit& u)
{
    return {u.sectionStart, u.sectionNewPage, u.section};
}

void setSectionMark(Unit& u, const SectionMark& m)
{
    u.sectionStart = m.start;
    u.sectionNewPage = m.newPage;
    u.section = m.xml;
}

} // namespace

int Document::insert(int position, const Fragment& content, Closing closing)
{
    const int at = std::min(clamp(position), length() - 1);
    const int hostTable = units_[at].table;
    // At the start of a table, whole paragraphs go before it; anything
    // else lands in the cell as its paragraphs.
    const bool tableStart = hostTable >= 0 && (at == 0 || units_[at - 1].table != hostTable);
    const bool wholeParagraphs =
        !content.isEmpty() && content.last().table < 0 && content.last().mark == Mark::Paragraph;
    const bool intoCell = hostTable >= 0 && !(tableStart && wholeParagraphs);
    const bool ownSection = closing == Closing::OwnSection && !intoCell;
    Fragment in;
    QHash<int, int> tags;
    int next = newTableTag();
    QList<std::pair<int, SectionMark>> pasted; // the sections the content begins, by position in it
    // Unless the content ends a section of its own, the settings of its
    // last section give way to the target's: its header and footer parts
    // are not brought in.
    Fragment source = content;
    for (qsizetype i = source.size() - 1; i >= 0 && !ownSection; --i) {
        if (intoCell || source[i].sectionStart >= 0) {
            source[i].section.reset();
            if (!intoCell)
                break;
        }
    }
    for (Unit u : bringIn(source, package, units_)) {
        if (intoCell) {
            if (u.mark != Mark::None)
                u = textUnits(QString(ParagraphMark)).first();
            u.table = hostTable;
        } else if (u.table >= 0) {
            if (!tags.contains(u.table))
                tags.insert(u.table, next++);
            u.table = tags.value(u.table);
        }
        if (u.sectionStart >= 0 && !intoCell)
            pasted.append({int(in.size()), sectionMarkOf(u)});
        setSectionMark(u, {});
        in.append(u);
    }
    if (in.isEmpty())
        return at;
    int first = at; // the first unit of the target's section at the cursor
    while (first > 0 && units_[first].sectionStart < 0)
        --first;
    SectionMark host = sectionMarkOf(units_[first]);
    if (pasted.isEmpty() || (pasted.last().first == 0 && !ownSection)) {
        // without a section break of its own, the content joins the section
        if (at == first) {
            setSectionMark(units_[at], {});
            setSectionMark(in.first(), host);
        }
    } else {
        host.start = std::max(host.start, 0); // a break now ends the section before
        // As a word processor pastes a section break: the section it ends
        // takes its settings, the target's text before the cursor included;
        // the text after the content's last break joins the section at the
        // cursor.
        const SectionMark lead = pasted.first().first == 0 ? pasted.first().second : host;
        for (const auto& [i, mark] : pasted) {
            if (i > 0)
                setSectionMark(in[i], mark);
        }
        if (!ownSection)
            setSectionMark(in[pasted.last().first], host);
        // A whole document keeps the target's text out of its sections as
        // far as a file can hold it: a section ends at a paragraph mark, so
        // only the paragraph at the position joins its first section.
        int leadAt = first;
        for (int p = at - 1; ownSection && p >= first && leadAt == first; --p) {
            if (units_[p].mark == Mark::Paragraph && units_[p].table < 0)
                leadAt = p + 1;
        }
        if (leadAt == at) {
            setSectionMark(units_[at], ownSection ? host : SectionMark{});
            setSectionMark(in.first(), lead);
        } else {
            setSectionMark(units_[leadAt], lead);
            if (ownSection)
                setSectionMark(units_[at], host);
        }
    }
    units_.insert(at, in.size(), Unit());
    std::copy(in.cbegin(), in.cend(), units_.begin() + at);
    shift(at, int(in.size()));
    return at + int(in.size());
}

namespace {

KeptPtr withoutItems(const KeptPtr& k)
{
    if (!k || k->before.isEmpty())
        return k;
    auto plain = std::make_shared<Kept>(*k);
    plain->before.clear();
    return plain;
}

KeptPtr withItems(const KeptPtr& k, const QList<Item>& items, const std::shared_ptr<Package>& origin)
{
    auto with = k ? std::make_shared<Kept>(*k) : std::make_shared<Kept>();
    if (!with->origin)
        with->origin = origin;
    with->before = items + with->before;
    return with;
}

// The run properties a paragraph mark carries (<w:rPr> inside its <w:pPr>):
// what text typed into an empty paragraph takes.
KeptPtr markRun(const KeptPtr& mark)
{
    if (!mark || mark->paragraph.isEmpty())
        return nullptr;
    const QString& p = mark->paragraph;
    const int colon = int(p.indexOf(u':'));
    const QString prefix = colon > 0 && colon < p.indexOf(u"pPr") ? p.mid(1, colon) : QString(); // "w:"
    const QString open = u'<' + prefix + QStringLiteral("rPr");
    int from = 0;
    int start = -1;
    while ((from = int(p.indexOf(open, from))) >= 0) {
        const QChar after = from + open.size() < p.size() ? p.at(from + open.size()) : QChar();
        if (after == u'>' || after == u'/' || after.isSpace()) {
            start = from;
            break;
        }
        from += int(open.size());
    }
    if (start < 0)
        return nullptr;
    const QString close = QStringLiteral("</") + prefix + QStringLiteral("rPr>");
    const int closeAt = int(p.lastIndexOf(close));
    const int selfEnd = int(p.indexOf(u'>', start));
    const int end = p.at(selfEnd - 1) == u'/' ? selfEnd + 1 : closeAt < 0 ? -1 : closeAt + int(close.size());
    if (end < 0)
        return nullptr;
    auto run = std::make_shared<Kept>();
    run->origin = mark->origin;
    run->run = p.mid(start, end - start);
    return run;
}

} // namespace

bool Document::keptInReplacing(int i) const
{
    return units_[i].mark == Mark::Cell || units_[i].mark == Mark::Row || i == length() - 1;
}

Document::Replaced Document::replacing(int s, int e, const QString& text) const
{
    Replaced r;
    // Structural marks and the story's last mark stay; the rest goes, its
    // pictures, fields and bookmarks carried to what takes its place.
    QList<Item> carried;
    std::shared_ptr<Package> origin;
    KeptPtr format;
    for (int i = s; i < e; ++i) {
        const Unit& u = units_[i];
        if (keptInReplacing(i)) {
            r.kept.append(u);
            continue;
        }
        if (!u.kept)
            continue;
        carried.append(u.kept->before);
        origin = u.kept->origin;
        if (!format && u.mark == Mark::None)
            format = u.kept;
    }
    const int landing = std::min(e, length() - 1);
    const int tag = !r.kept.isEmpty() ? r.kept.first().table : units_[landing].table;
    r.text = textUnits(text, tag);
    int mark = landing;
    while (mark < length() - 1 && units_[mark].mark == Mark::None)
        ++mark;
    if (!format && s > 0 && units_[s - 1].mark == Mark::None)
        format = units_[s - 1].kept;
    if (!format && e < length() && units_[e].mark == Mark::None)
        format = units_[e].kept;
    if (!format)
        format = markRun(units_[mark].kept);
    const KeptPtr run = withoutItems(format);
    const KeptPtr paragraph = withoutItems(units_[mark].kept); // a new paragraph is as the one it splits
    for (Unit& u : r.text)
        u.kept = u.mark == Mark::Paragraph ? paragraph : run;
    if (!carried.isEmpty()) {
        Unit* to = !r.text.isEmpty() ? &r.text.first() : !r.kept.isEmpty() ? &r.kept.first() : nullptr;
        if (to)
            to->kept = withItems(to->kept, carried, origin);
    }
    return r;
}

namespace {

// Text put where a section begins is in that section, as the cursor there
// is: the section's mark moves to the text's first unit. `from` is the unit
// at the replaced stretch's start; one the replacing keeps (a structural
// mark inside the stretch) keeps its mark.
void takeSectionStart(Unit& from, bool kept, Fragment& text)
{
    if (text.isEmpty() || from.sectionStart < 0 || kept)
        return;
    setSectionMark(text.first(), sectionMarkOf(from));
    setSectionMark(from, {});
}

} // namespace

int Document::replace(int start, int end, const QString& text)
{
    const int s = clamp(start);
    int e = clamp(end);
    Replaced r = replacing(s, e, text);
    if (s < length())
        takeSectionStart(units_[s], s < e && keptInReplacing(s), r.text);
    const int removed = e - s - int(r.kept.size());
    units_.erase(units_.begin() + s, units_.begin() + e);
    units_.insert(s, r.kept.size(), Unit());
    std::copy(r.kept.cbegin(), r.kept.cend(), units_.begin() + s);
    e -= removed;
    const int at = std::min(s, length() - 1);
    units_.insert(at, r.text.size(), Unit());
    std::copy(r.text.cbegin(), r.text.cend(), units_.begin() + at);
    shift(s, -removed);
    shift(at, int(r.text.size()));
    return e + int(r.text.size());
}

void Document::replaceEach(QList<Replacement> replacements)
{
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
    Fragment out;
    out.reserve(length());
    int done = 0;
    struct Shift {
        int start, removed, at, inserted;
    };
    QList<Shift> shifts;
    for (const Replacement& rep : std::as_const(replacements)) {
        const int s = clamp(rep.start);
        const int e = std::max(s, clamp(rep.end));
        if (s < done)
            raise(err::InvalidArgument);
        out.append(units_.mid(done, s - done));
        // as replace(): the text goes before the marks that stay
        Replaced r = replacing(s, e, rep.text);
        if (s < length()) // units_[s] is appended from here on, if it stays
            takeSectionStart(units_[s], s < e && keptInReplacing(s), r.text);
        const Fragment& in = r.text;
        if (s == length()) {
            // nothing after it: the text goes before the last mark, as replace() puts it
            out.insert(out.size() - 1, in.size(), Unit());
            std::copy(in.cbegin(), in.cend(), out.end() - 1 - in.size());
        } else {
            out.append(in);
        }
        out.append(r.kept);
        shifts.append({s, e - s - int(r.kept.size()), std::min(s, length() - 1), int(in.size())});
        done = e;
    }
    out.append(units_.mid(done));
    units_ = std::move(out);
    modified = true;
    endsValid_ = false;
    for (auto it = shifts.crbegin(); it != shifts.crend(); ++it) {
        shift(it->start, -it->removed);
        shift(it->at, it->inserted);
    }
}

bool Document::find(const QString& what, int from, int* start, int* end) const
{
    if (what.isEmpty())
        return false;
    const QString all = text(0, length());
    const int hit = all.indexOf(what, clamp(from));
    if (hit < 0)
        return false;
    *start = hit;
    *end = hit + int(what.size());
    return true;
}

void Document::select(int start, int end)
{
    selection_.start = clamp(start);
    selection_.end = std::max(selection_.start, clamp(end));
}

} // namespace kelvor::doc
