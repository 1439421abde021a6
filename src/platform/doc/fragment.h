#pragma once
#include "kept.h"

#include <QList>
#include <QString>

namespace kelvor::doc {

// Characters of the story as a range's text gives them.
inline constexpr QChar ParagraphMark = u'\r';
inline constexpr QChar CellMark = u'\a';    // end of a cell and end of a row
inline constexpr QChar PageBreakChar = u'\f';
inline constexpr QChar LineBreakChar = u'\v';

enum class Mark : unsigned char { None, Paragraph, Cell, Row };

// One position of the story.
struct Unit {
    QChar ch;
    Mark mark = Mark::None;
    int table = -1;          // units of one table share a tag; -1 outside tables
    bool pageBefore = false; // the file's last layout began a page here
    // A section begins here: -1 none, 0 numbering continues, n > 0 starts at n.
    int sectionStart = -1;
    bool sectionNewPage = true;
    KeptPtr kept = nullptr; // null: plain text
    // A section's first unit: its <w:sectPr> as read (null: written from
    // the two members above).
    std::shared_ptr<const SectionXml> section = nullptr;
};

// Copied content, as the clipboard holds it.
using Fragment = QList<Unit>;

} // namespace kelvor::doc
