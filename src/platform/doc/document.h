#pragma once
#include "fragment.h"
#include "platform/regular_file.h"

#include <QList>
#include <QString>

// The document host's model: one story of characters in which every
// paragraph mark, end-of-cell mark and end-of-row mark takes one position,
// as the word processor's automation counts them. Commands address it by
// character positions (ranges), paragraph and table numbers from 1.
namespace kelvor::doc {

class Document;

// A stretch of the story [start, end).
class Range {
public:
    Range(Document* doc, int start, int end) : doc_(doc), start_(start), end_(end) {}
    int start() const { return start_; }
    int end() const { return end_; }
    QString text() const;
    // Replaces the content; end-of-cell and end-of-row marks inside stay.
    void setText(const QString& text);
    // The cells that begin inside the range, in reading order.
    QList<Range> cells() const;
    // Unit 1 (a character): moves the end by count, never before the start.
    void moveEnd(int unit, int count);
    void select();

private:
    Document* doc_;
    int start_;
    int end_;
};

struct CellSpan {
    int start; // first position of the cell
    int mark;  // position of its end-of-cell mark
};
struct RowSpan {
    QList<CellSpan> cells;
    int mark = 0; // end-of-row mark
};

// Table i of a document; its cells are found afresh at every use, so
// writing one cell never leaves the others pointing at old positions.
class Table {
public:
    Table(Document* doc, int index) : doc_(doc), index_(index) {}
    Range range() const;
    int rowCount() const;
    // Row and column from 1; a cell the table lacks raises 5941.
    Range cell(int row, int column) const;

private:
    Document* doc_;
    int index_;
};

struct Selection {
    int start = 0;
    int end = 0;
};

class Document {
public:
    // One empty paragraph.
    Document();
    // Takes units as read from a file; adds the closing paragraph a story
    // needs after a last table (or an empty one).
    explicit Document(Fragment units);

    int length() const { return int(units_.size()); }
    const Fragment& units() const { return units_; }
    QString text(int start, int end) const;
    Range range(int start, int end) { return Range(this, clamp(start), clamp(end)); }
    Range content() { return range(0, length()); }

    // Paragraph i from 1: cell paragraphs and end-of-row marks count, in
    // story order. Past the end raises 5941.
    int paragraphCount() const;
    Range paragraph(int i);
    int tableCount() const;
    Table table(int i); // 5941 past the end
    // The rows of table i and its first position (5941 past the end).
    QList<RowSpan> tableRows(int i, int* start = nullptr) const;

    // The page number shown on the page of a position: one more for every
    // page break before it (explicit, or recorded by the last layout), a
    // section's own start number honoured.
    int pageOf(int position) const;
    // pageOf() of each position, in one walk of the story: positions in
    // ascending order (InvalidArgument otherwise).
    QList<int> pagesOf(const QList<int>& positions) const;

    Fragment copy(int start, int end) const;
    // Inserts at a position (at most before the last paragraph mark); a
    // table pasted into a cell comes in as its cells' paragraphs. Content
    // from another package brings the styles, numbering, pictures, links,
    // headers, footers and notes it uses into this document's package,
    // renamed where they clash. A section break in the content keeps its
    // settings for the section it ends (the text before the position
    // included). The text after its last break joins the section at the
    // position, unless the content was copied to its story's end
    // (OwnSection): then it ends with a break of its own that keeps its last
    // section's settings, the target's section goes on after it, and of the
    // target's text before the position only the paragraph there joins the
    // content's first section.
    // Returns the position after the insertion.
    enum class Closing { JoinsSection, OwnSection };
    int insert(int position, const Fragment& content, Closing closing = Closing::JoinsSection);
    // Replaces [start, end) by plain text ("\r" a paragraph mark, "\f" a
    // page break); structural marks inside the range stay. The text takes the
    // formatting of the text it replaces (or of its neighbour), a new
    // paragraph that of the paragraph it splits; pictures, fields and marks
    // of the replaced text stay where it stood.
    int replace(int start, int end, const QString& text);
    // replace() of several stretches that do not overlap (InvalidArgument
    // otherwise), in one rebuilding of the story: the document and its
    // selection end as replace() one stretch after the other from the last
    // would leave them.
    struct Replacement {
        int start;
        int end;
        QString text;
    };
    void replaceEach(QList<Replacement> replacements);
    // The first occurrence at or after from; false when there is none.
    bool find(const QString& what, int from, int* start, int* end) const;

    Selection& selection() { return selection_; }
    const Selection& selection() const { return selection_; }
    void select(int start, int end);

    QString path;        // "" for a new document
    FileStamp stamp;     // the file as read or last written
    bool lossy = false;  // the file held content this model does not keep
    std::shared_ptr<Package> package; // null for a new document
    bool modified = false;

private:
    friend class Range;
    int clamp(int p) const { return qBound(0, p, length()); }
    void shift(int at, int delta);
    int newTableTag() const;
    struct Replaced {
        Fragment text; // the new text, formatted
        Fragment kept; // the structural marks that stay
    };
    Replaced replacing(int start, int end, const QString& text) const;
    bool keptInReplacing(int i) const; // a structural mark or the story's last: stays
    // Positions of the marks that end paragraphs, kept until the next edit:
    // commands walk thousands of paragraphs by number.
    const QList<int>& paragraphEnds() const;

    Fragment units_;
    mutable QList<int> ends_;
    mutable bool endsValid_ = false;
    Selection selection_;
};

// Plain characters as units (paragraph marks and page breaks included).
Fragment textUnits(const QString& text, int table = -1);

} // namespace kelvor::doc
