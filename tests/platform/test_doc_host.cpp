/*
 * Checks the document model behind the Word-like host. It covers how positions map to paragraphs,
 * cells, row ends, pages and sections, and how inserts, replaces and pastes move text and section
 * settings. It also covers how docx bytes are read and then written back with the XML the model
 * does not read. Documents come from DocBuilder or from packages built in memory with
 * buildZipPackage. Host tests start an Instance through doc::Hosts, copy from it, and paste into a
 * second Instance built on hosts.shared(). Failures are read through test::errorOf, which gives
 * the err:: number a call raises, or 0 when it raises none.
 */
#include "platform/doc/docx.h"
#include "platform/doc/host.h"
#include "platform/errors.h"
#include "platform/text_file.h"
#include "platform/zip_package.h"

#include "../support/doc_builder.h"
#include "../support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <gtest/gtest.h>

using namespace kelvor;
using kelvor::test::DocBuilder;
using kelvor::test::u;

namespace {

// A story of two paragraphs, a 2 x 2 table, a closing paragraph.
doc::Document sample()
{
    // In positions: the two paragraphs hold 0-1 and 2-4, the table's first row 5-9, its second row
    // 10-15, and the closing paragraph 16-17.
    return DocBuilder().paras({u("甲"), u("乙乙")}).table({{u("a"), u("b")}, {u("c"), u("dd")}}).para(u("丙")).build();
}

} // namespace

TEST(DocHost, ParagraphsCountCellParagraphsAndRowEnds)
{
    doc::Document d = sample();
    const struct {
        int item;
        QString text;
    } cases[] = {
        {1, u("甲\r")}, {2, u("乙乙\r")}, {3, u("a\a")}, {4, u("b\a")}, {5, u("\a")}, // row end
        {6, u("c\a")},  {7, u("dd\a")},  {8, u("\a")},  {9, u("丙\r")},
    };
    // Paragraph numbers start at 1. Inside a table each cell is a paragraph ending in \a, and each
    // row end is one more paragraph holding only \a, so the 2 x 2 table accounts for 6 of the 9.
    for (const auto& c : cases) {
        const doc::Range p = d.paragraph(c.item);
        EXPECT_EQ(d.range(p.start(), p.end()).text(), c.text) << "paragraph " << c.item;
    }
    EXPECT_EQ(d.paragraphCount(), 9);
    const struct {
        const char* what;
        std::function<void()> call;
    } failures[] = {
        {"paragraph past the end", [&] { d.paragraph(10); }},
        {"paragraph 0", [&] { d.paragraph(0); }},
        {"table past the end", [&] { d.table(2); }},
        {"row past the end", [&] { d.table(1).cell(3, 1); }},
        {"column past the end", [&] { d.table(1).cell(1, 3); }},
    };
    // An index out of range on either side, 0 included, raises NoSuchItem rather than being
    // clamped.
    for (const auto& f : failures)
        EXPECT_EQ(test::errorOf(f.call), err::NoSuchItem) << f.what;
}

TEST(DocHost, CellsInReadingOrderWithoutTheirMarks)
{
    doc::Document d = DocBuilder().para(u("x")).table({{u("1"), u("2"), u("3")}, {u("4"), u("五\r六"), u("")}}).build();
    QStringList texts;
    // cells() walks row by row, left to right. moveEnd(1, -1) pulls each range's end back by one
    // so the cell mark is left out, while a \r inside a cell stays part of the text.
    for (doc::Range cell : d.table(1).range().cells()) {
        cell.moveEnd(1, -1);
        texts << cell.text();
    }
    EXPECT_EQ(texts, (QStringList{u("1"), u("2"), u("3"), u("4"), u("五\r六"), u("")}));
    // Writing a cell leaves its mark and moves the cells after it.
    d.table(1).cell(1, 2).setText(u("二十"));
    EXPECT_EQ(d.table(1).cell(1, 2).text(), u("二十\a"));
    EXPECT_EQ(d.table(1).cell(2, 1).text(), u("4\a"));
    EXPECT_EQ(d.table(1).rowCount(), 2);
}

TEST(DocHost, BreakAndPasteAtTheCursor)
{
    doc::Hosts hosts;
    hosts.startWord();
    doc::Instance* source = &hosts.started(0);
    // The copied story is "源一\rt\a\a源二\r", 9 positions, with one table.
    source->adopt(DocBuilder().para(u("源一")).table({{u("t")}}).para(u("源二")).build());
    source->wholeStory();
    source->copy();

    const struct {
        const char* name;
        int start, end; // selection in "AB\rCD\r"
        QString story;
        int cursor;
    } cases[] = {
        {"cursor mid-paragraph", 1, 1, u("A\f源一\rt\a\a源二\rB\rCD\r"), 11},
        {"selection collapsed to its end", 0, 2, u("AB\f源一\rt\a\a源二\r\rCD\r"), 12},
        {"cursor at the story's start", 0, 0, u("\f源一\rt\a\a源二\rAB\rCD\r"), 10},
    };
    for (const auto& c : cases) {
        doc::Instance target(hosts.shared());
        doc::Document& d = target.adopt(DocBuilder().paras({u("AB"), u("CD")}).build());
        d.select(c.end, c.end); // the merge collapses a selection first
        // Type 7 puts a "\f" at the cursor and the paste follows it. The cursor ends after the
        // pasted text: at 1 that is 1 + 1 + 9 = 11. The pasted last \r closes a paragraph, so the
        // target's "B" starts a new one.
        target.insertBreak(7);
        target.paste();
        EXPECT_EQ(d.content().text(), c.story) << c.name;
        EXPECT_EQ(d.selection().start, c.cursor) << c.name;
        EXPECT_EQ(d.selection().end, c.cursor) << c.name;
        // The one table is the pasted one, since the target had none.
        EXPECT_EQ(d.tableCount(), 1) << c.name;
    }
    // Pasted at the very start, the content joins the target's first section.
    doc::Instance target(hosts.shared());
    doc::Document& d = target.adopt(DocBuilder().section(5).para(u("AB")).build());
    target.paste();
    // Content pasted at position 0 brings no section of its own, so both the first and the last
    // position read page 5.
    EXPECT_EQ(d.pageOf(0), 5);
    EXPECT_EQ(d.pageOf(d.length() - 1), 5);
}

// A pasted section break keeps its section's settings (here its start
// number): the section it ends takes them, the target's text before the
// cursor included; the text after the content's last break joins the
// target's section at the cursor.
TEST(DocHost, PastedSectionBreaksKeepTheirSettings)
{
    // Three sections, starting their page numbers at 3, 5 and 9.
    const doc::Document source =
        DocBuilder().section(3).para(u("S1")).section(5).para(u("S2")).section(9).para(u("S3")).build();
    const struct {
        const char* name;
        doc::Document target;
        int at;
        QString story;
        QList<std::pair<int, int>> sections; // position, start number
    } cases[] = {
        {"mid-paragraph", DocBuilder().section(7).paras({u("AB"), u("CD")}).build(), 1, u("AS1\rS2\rS3\rB\rCD\r"),
         {{0, 3}, {4, 5}, {7, 7}}},
        {"at the target's start", DocBuilder().section(7).paras({u("AB"), u("CD")}).build(), 0,
         u("S1\rS2\rS3\rAB\rCD\r"), {{0, 3}, {3, 5}, {6, 7}}},
        {"in the target's second section", DocBuilder().section(7).para(u("AB")).section(8).para(u("CD")).build(), 4,
         u("AB\rCS1\rS2\rS3\rD\r"), {{0, 7}, {3, 3}, {7, 5}, {10, 8}}},
        {"into a cell: none", DocBuilder().section(7).table({{u("ab")}}).para(u("x")).build(), 1,
         u("aS1\rS2\rS3\rb\a\ax\r"), {{0, 7}}},
    };
    // Each case is copied because the array is const and insert changes the target.
    for (auto c : cases) {
        c.target.insert(c.at, source.copy(0, source.length()));
        // In the first case, the "A" before the cursor falls under S1's section (3 at 0), S2 keeps
        // 5 at 4, and S3 with "B\rCD\r" takes the target's 7 at 7. Into a cell no break goes in,
        // so only the target's own section is left.
        EXPECT_EQ(c.target.content().text(), c.story) << c.name;
        QList<std::pair<int, int>> sections;
        // A unit's sectionStart is below 0 where no section begins there; otherwise it is the
        // start number of the section beginning there. The walk lists these in position order.
        for (int i = 0; i < c.target.length(); ++i) {
            if (c.target.units()[i].sectionStart >= 0)
                sections.append({i, c.target.units()[i].sectionStart});
        }
        EXPECT_EQ(sections, c.sections) << c.name;
    }
}

// Content copied to its story's end (a whole document, as the merge
// pastes it) ends with a break of its own: its last section keeps its
// settings, and the target's section goes on after it; the target's text
// before it keeps its section but for the paragraph at the cursor. Copied
// short of its last mark, its last section joins the target's as above.
TEST(DocHost, WholeStoryPastedEndsWithItsOwnLastSection)
{
    const doc::Document three =
        DocBuilder().section(3).para(u("S1")).section(5).para(u("S2")).section(9).para(u("S3")).build();
    const struct {
        const char* name;
        doc::Document source;
        bool wholeStory; // else all but its last paragraph mark
        doc::Document target;
        int at;
        QString story;
        QList<std::pair<int, int>> sections; // position, start number
    } cases[] = {
        {"mid-paragraph", three, true, DocBuilder().section(7).paras({u("AB"), u("CD")}).build(), 1,
         u("AS1\rS2\rS3\rB\rCD\r"), {{0, 3}, {4, 5}, {7, 9}, {10, 7}}},
        {"at the target's start", three, true, DocBuilder().section(7).paras({u("AB"), u("CD")}).build(), 0,
         u("S1\rS2\rS3\rAB\rCD\r"), {{0, 3}, {3, 5}, {6, 9}, {9, 7}}},
        {"in the target's second section", three, true,
         DocBuilder().section(7).para(u("AB")).section(8).para(u("CD")).build(), 4, u("AB\rCS1\rS2\rS3\rD\r"),
         {{0, 7}, {3, 3}, {7, 5}, {10, 9}, {13, 8}}},
        {"before the target's last mark", three, true, DocBuilder().section(7).para(u("AB")).build(), 2,
         u("ABS1\rS2\rS3\r\r"), {{0, 3}, {5, 5}, {8, 9}, {11, 7}}},
        {"in the target's second paragraph: the first keeps its section", three, true,
         DocBuilder().section(7).paras({u("AB"), u("CD")}).build(), 4, u("AB\rCS1\rS2\rS3\rD\r"),
         {{0, 7}, {3, 3}, {7, 5}, {10, 9}, {13, 7}}},
        {"at the target's second paragraph", three, true, DocBuilder().section(7).paras({u("AB"), u("CD")}).build(), 3,
         u("AB\rS1\rS2\rS3\rCD\r"), {{0, 7}, {3, 3}, {6, 5}, {9, 9}, {12, 7}}},
        {"a source of one section", DocBuilder().section(4).para(u("S")).build(), true,
         DocBuilder().section(7).paras({u("AB"), u("CD")}).build(), 1, u("AS\rB\rCD\r"), {{0, 4}, {3, 7}}},
        {"a source without settings joins", DocBuilder().para(u("S")).build(), true,
         DocBuilder().section(7).paras({u("AB"), u("CD")}).build(), 1, u("AS\rB\rCD\r"), {{0, 7}}},
        {"short of the last mark", three, false, DocBuilder().section(7).paras({u("AB"), u("CD")}).build(), 1,
         u("AS1\rS2\rS3B\rCD\r"), {{0, 3}, {4, 5}, {7, 7}}},
        {"into a cell: none", three, true, DocBuilder().section(7).table({{u("ab")}}).para(u("x")).build(), 1,
         u("aS1\rS2\rS3\rb\a\ax\r"), {{0, 7}}},
    };
    for (const auto& c : cases) {
        doc::Hosts hosts;
        hosts.startWord();
        doc::Instance& source = hosts.started(0);
        doc::Document& from = source.adopt(c.source);
        // Copied whole, the selection runs past the last mark. One short of it, that mark stays
        // behind, and the pasted S3 then runs into the target's "B".
        from.select(0, from.length() - (c.wholeStory ? 0 : 1));
        source.copy();
        doc::Instance target(hosts.shared());
        doc::Document& d = target.adopt(c.target);
        d.select(c.at, c.at);
        // In the first case, "A" takes S1's 3, S2 keeps 5 at 4, S3 keeps its own 9 at 7, and the
        // target's section 7 goes on from "B" at 10.
        target.paste();
        EXPECT_EQ(d.content().text(), c.story) << c.name;
        QList<std::pair<int, int>> sections;
        for (int i = 0; i < d.length(); ++i) {
            if (d.units()[i].sectionStart >= 0)
                sections.append({i, d.units()[i].sectionStart});
        }
        EXPECT_EQ(sections, c.sections) << c.name;
        // The cursor lands right after the pasted units: for the first case 1 + 9 = 10, and one
        // less when the last mark was left out.
        EXPECT_EQ(d.selection().start, c.at + c.source.length() - (c.wholeStory ? 0 : 1)) << c.name;
    }
}

// Text put where a section begins is in that section, as the cursor there
// is (a page break put there by the merge stays with the document pasted
// after it); a structural mark that stays keeps its own.
TEST(DocHost, TextPutWhereASectionBeginsIsInThatSection)
{
    const struct {
        const char* name;
        doc::Document target;
        int start, end;
        QString text;
        QString story;
        QList<std::pair<int, int>> sections; // position, start number
    } cases[] = {
        {"a page break at the section's start", DocBuilder().section(3).para(u("AB")).section(5).para(u("CD")).build(),
         3, 3, u("\f"), u("AB\r\fCD\r"), {{0, 3}, {3, 5}}},
        {"its first character replaced", DocBuilder().section(3).para(u("AB")).section(5).para(u("CD")).build(), 3, 4,
         u("XY"), u("AB\rXYD\r"), {{0, 3}, {3, 5}}},
        {"a cell mark that stays", DocBuilder().section(3).para(u("AB")).section(5).table({{u("")}}).para(u("x")).build(),
         3, 4, u("X"), u("AB\rX\a\ax\r"), {{0, 3}, {4, 5}}},
        {"nothing inserted", DocBuilder().section(3).para(u("AB")).section(5).para(u("CD")).build(), 3, 3, QString(),
         u("AB\rCD\r"), {{0, 3}, {3, 5}}},
    };
    for (const auto& c : cases) {
        // Each case runs once through replace and once through replaceEach with a single edit, and
        // both must give the same story and sections.
        for (bool each : {false, true}) {
            doc::Document d = c.target;
            // In the cell case the replaced range holds only the cell mark, and that mark stays: X
            // goes in before it, and section 5 now begins at the mark's new position 4.
            if (each)
                d.replaceEach({{c.start, c.end, c.text}});
            else
                d.replace(c.start, c.end, c.text);
            EXPECT_EQ(d.content().text(), c.story) << c.name << (each ? " (replaceEach)" : "");
            QList<std::pair<int, int>> sections;
            for (int i = 0; i < d.length(); ++i) {
                if (d.units()[i].sectionStart >= 0)
                    sections.append({i, d.units()[i].sectionStart});
            }
            EXPECT_EQ(sections, c.sections) << c.name << (each ? " (replaceEach)" : "");
        }
    }
}

TEST(DocHost, StretchesReplacedAtOnceAsOneAfterAnother)
{
    // sample(): 甲 ¶ 乙乙 ¶ | a ¤ b ¤ row | c ¤ dd ¤ row | 丙 ¶ (18 positions)
    const struct {
        const char* name;
        QList<doc::Document::Replacement> edits; // positions in sample()
    } cases[] = {
        {"cells", {{5, 7, u("新a")}, {10, 12, u("")}, {12, 15, u("x\fy")}}},
        {"paragraph and cell", {{0, 2, u("头")}, {7, 9, u("b2")}}},
        {"insertion and the last paragraph", {{3, 3, u("插")}, {16, 18, u("尾")}}},
        {"after the last mark", {{18, 18, u("末")}}},
    };
    for (const auto& c : cases) {
        doc::Document one = sample();
        doc::Document all = sample();
        // The same selection is set on both copies, so the test also checks that replaceEach moves
        // it as the single edits do.
        one.select(4, 20);
        all.select(4, 20);
        QList<doc::Document::Replacement> backwards = c.edits;
        // Applying from the highest start down keeps the lower positions valid. That gives the
        // reference result for replaceEach, whose edits all use positions of the unedited
        // document.
        std::sort(backwards.begin(), backwards.end(), [](const auto& a, const auto& b) { return a.start > b.start; });
        for (const auto& e : backwards)
            one.replace(e.start, e.end, e.text);
        all.replaceEach(c.edits);
        EXPECT_EQ(all.content().text(), one.content().text()) << c.name;
        EXPECT_EQ(all.tableCount(), one.tableCount()) << c.name;
        EXPECT_EQ(all.paragraphCount(), one.paragraphCount()) << c.name;
        for (int i = 0; i < one.length(); ++i) {
            // Marks and table membership are compared unit by unit, not only the text, so a cell
            // mark turned into a paragraph mark would not pass.
            EXPECT_EQ(all.units()[i].mark, one.units()[i].mark) << c.name << " at " << i;
            EXPECT_EQ(all.units()[i].table, one.units()[i].table) << c.name << " at " << i;
        }
        EXPECT_EQ(all.selection().start, one.selection().start) << c.name;
        EXPECT_EQ(all.selection().end, one.selection().end) << c.name;
    }
    doc::Document d = sample();
    // Edits that overlap (0..4 and 3..5) are refused with InvalidArgument.
    EXPECT_EQ(test::errorOf([&] { d.replaceEach({{0, 4, u("a")}, {3, 5, u("b")}}); }), err::InvalidArgument);
}

TEST(DocHost, FindFromTheSelectionAMissLeavesIt)
{
    doc::Hosts hosts;
    doc::Instance word(hosts.shared());
    // The first paragraph holds 0-7, "中间\r" holds 8-10, and the third paragraph starts at 11. The
    // searched text is 5 positions long.
    doc::Document& d = word.adopt(DocBuilder().paras({u("控 制 网 一"), u("中间"), u("控 制 网 二")}).build());
    const struct {
        int from;
        bool hit;
        int start, end;
    } cases[] = {
        {0, true, 0, 5}, {1, true, 11, 16}, {11, true, 11, 16}, {12, false, 12, 12},
    };
    // The search starts at the selection. From 1 it skips the first hit and finds 11..16; from 12
    // there is no hit, and the collapsed selection stays where it was.
    for (const auto& c : cases) {
        d.select(c.from, c.from);
        EXPECT_EQ(word.find(u("控 制 网")), c.hit) << "from " << c.from;
        EXPECT_EQ(d.selection().start, c.start) << "from " << c.from;
        EXPECT_EQ(d.selection().end, c.end) << "from " << c.from;
    }
    // A found text is searched past, not found again.
    d.select(0, 0);
    word.find(u("控 制 网"));
    // The second search starts at the end of the first hit (5), so it finds 11.
    word.find(u("控 制 网"));
    EXPECT_EQ(d.selection().start, 11);
}

TEST(DocHost, PagesFromExplicitAndRecordedBreaksAndSectionStarts)
{
    // p1 "a", explicit break, p2 "b" + recorded break (same page: nothing
    // was on it yet), "c" recorded on a new page (3), section from 5: "d",
    // continuous section: "e" (still 5), explicit break: "f" (6).
    doc::Document d = DocBuilder()
                          .para(u("a\f"))
                          .renderedBreak()
                          .para(u("b"))
                          .renderedBreak()
                          .para(u("c"))
                          .section(5)
                          .para(u("d"))
                          .section(0, false)
                          .para(u("e\f"))
                          .para(u("f"))
                          .build();
    const struct {
        QString text;
        int page;
    } cases[] = {{u("a"), 1}, {u("\f"), 1}, {u("b"), 2}, {u("c"), 3}, {u("d"), 5}, {u("e"), 5}, {u("f"), 6}};
    const QString all = d.content().text();
    for (const auto& c : cases)
        EXPECT_EQ(d.pageOf(int(all.indexOf(c.text))), c.page) << c.text.toStdString();

    // every position in one walk, as one by one
    QList<int> positions;
    QList<int> onePerCall;
    // Each position is listed twice: pagesOf takes positions in non-decreasing order, repeats
    // included, and must give what pageOf gives for each one.
    for (int i = 0; i < d.length(); ++i) {
        positions << i << i;
        onePerCall << d.pageOf(i) << d.pageOf(i);
    }
    EXPECT_EQ(d.pagesOf(positions), onePerCall);
    // A decreasing list is refused.
    EXPECT_EQ(test::errorOf([&] { d.pagesOf({3, 2}); }), err::InvalidArgument);

    // Information(1) reads the page where the selection ends.
    doc::Hosts hosts;
    doc::Instance word(hosts.shared());
    doc::Document& w = word.adopt(d);
    // The selection ends just after "d", inside the section whose pages start at 5.
    w.select(0, int(all.indexOf(u("d"))) + 1);
    EXPECT_EQ(word.pageNumber(), 5);
}

TEST(DocHost, DocxRoundTripKeepsParagraphsBreaksTablesAndTabs)
{
    const doc::Document d = DocBuilder()
                                .para(u("名称\t值"))
                                .para(u("第一页\f第二页"))
                                .table({{u("点名"), u("X")}, {u("A1\r第二段"), u("")}})
                                .renderedBreak()
                                .para(u("测站：A12"))
                                .section(5)
                                .para(u("尾"))
                                .build();
    const doc::Document back = doc::readDocxBytes(doc::docxBytes(d));
    EXPECT_EQ(back.units().size(), d.units().size());
    const doc::Fragment& a = d.units();
    const doc::Fragment& b = back.units();
    // The comparison stops at the shorter length, so a size mismatch, already reported, does not
    // index past either list.
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        EXPECT_EQ(b[i].ch, a[i].ch) << "unit " << i;
        EXPECT_EQ(b[i].mark, a[i].mark) << "unit " << i;
        // Only table membership is compared, not the table number. Section starts count only when
        // positive, with 0 and negative values treated alike.
        EXPECT_EQ(b[i].table >= 0, a[i].table >= 0) << "unit " << i;
        EXPECT_EQ(b[i].pageBefore, a[i].pageBefore) << "unit " << i;
        EXPECT_EQ(b[i].sectionStart > 0 ? b[i].sectionStart : 0, a[i].sectionStart > 0 ? a[i].sectionStart : 0)
            << "unit " << i;
    }
    // lossy stays false: the read dropped nothing.
    EXPECT_FALSE(back.lossy);
}

TEST(DocHost, BrokenPackagesFailToOpen)
{
    const QByteArray good = doc::docxBytes(sample());
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"not a zip", QByteArray("PK\x03\x04 garbage")},
        {"cut short", good.left(good.size() / 2)},
        {"no document part", buildZipPackage({{QStringLiteral("a.xml"), QByteArray("<a/>")}})},
        {"bad XML", buildZipPackage({{QStringLiteral("word/document.xml"), QByteArray("<w:document><w:body><w:p>")}})},
        // an entity a DTD declares would be written back undeclared
        {"DTD", buildZipPackage({{QStringLiteral("word/document.xml"),
                                  QByteArray("<!DOCTYPE d [<!ENTITY e \"x\">]><w:document xmlns:w=\"http://schemas."
                                             "openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>&e;"
                                             "</w:t></w:r></w:p></w:body></w:document>")}})},
    };
    // Each broken package raises CannotOpenDocument, rather than another error or a partly read
    // document.
    for (const auto& c : cases)
        EXPECT_EQ(test::errorOf([&] { doc::readDocxBytes(c.bytes); }), err::CannotOpenDocument) << c.name;
    // An entry over the size limit (a zip bomb in small) is refused the same way.
    EXPECT_EQ(test::errorOf([&] { doc::readDocxBytes(good, QString(), 64); }), err::CannotOpenDocument);
    EXPECT_EQ(test::errorOf([&] { doc::readDocxBytes(good, QString(), 1 << 20); }), 0);
}

TEST(DocHost, WhatTheModelDoesNotReadIsWrittenBackAsRead)
{
    const QByteArray head = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                            "<w:body>";
    const struct {
        const char* name;
        QByteArray body;
        bool lossy;
        QString text;
        QByteArray written; // in the document part written back
    } cases[] = {
        {"plain", "<w:p><w:r><w:t>ab</w:t></w:r></w:p>", false, u("ab\r"), "<w:t xml:space=\"preserve\">ab</w:t>"},
        {"bold run", "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>ab</w:t></w:r></w:p>", false, u("ab\r"),
         "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">ab</w:t></w:r>"},
        {"picture", "<w:p><w:r><w:drawing/><w:t>ab</w:t></w:r></w:p>", false, u("ab\r"),
         "<w:r><w:drawing/></w:r><w:r><w:t xml:space=\"preserve\">ab</w:t></w:r>"},
        {"hyperlink text counts", "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>ab</w:t></w:r></w:hyperlink></w:p>",
         false, u("ab\r"), "<w:hyperlink w:anchor=\"x\"><w:r><w:t xml:space=\"preserve\">ab</w:t></w:r></w:hyperlink>"},
        {"deleted text kept, not counted",
         "<w:p><w:del><w:r><w:delText>x</w:delText></w:r></w:del><w:r><w:t>ab</w:t></w:r></w:p>", false, u("ab\r"),
         "<w:p><w:del><w:r><w:delText>x</w:delText></w:r></w:del><w:r>"},
        {"paragraph, cell, row and table properties",
         "<w:tbl><w:tblPr><w:tblStyle w:val=\"G\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"9\"/></w:tblGrid><w:tr>"
         "<w:trPr><w:cantSplit/></w:trPr><w:tc><w:tcPr><w:shd w:fill=\"FF0000\"/></w:tcPr><w:p><w:pPr><w:jc "
         "w:val=\"center\"/></w:pPr><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>",
         false, u("c\a\a\r"),
         "<w:tbl><w:tblPr><w:tblStyle w:val=\"G\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"9\"/></w:tblGrid><w:tr>"
         "<w:trPr><w:cantSplit/></w:trPr><w:tc><w:tcPr><w:shd w:fill=\"FF0000\"/></w:tcPr><w:p><w:pPr><w:jc "
         "w:val=\"center\"/></w:pPr><w:r>"},
        {"section properties", "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"11906\"/>"
                               "<w:pgNumType w:start=\"3\"/></w:sectPr>",
         false, u("a\r"), "<w:sectPr><w:pgSz w:w=\"11906\"/><w:pgNumType w:start=\"3\"/></w:sectPr>"},
        // Kept XML goes back where it stood, and only there: a paragraph between
        // cells stays no paragraph.
        {"marks between rows and cells",
         "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr><w:bookmarkStart w:id=\"1\" w:name=\"b\"/><w:tr>"
         "<w:p><w:r><w:t>z</w:t></w:r></w:p><w:tc><w:p/><w:bookmarkEnd w:id=\"1\"/></w:tc></w:tr></w:tbl><w:p/>",
         false, u("\a\a\a\a\r"),
         "</w:tr><w:bookmarkStart w:id=\"1\" w:name=\"b\"/><w:tr><w:p><w:r><w:t>z</w:t></w:r></w:p><w:tc><w:p></w:p>"
         "<w:bookmarkEnd w:id=\"1\"/></w:tc>"},
        {"prefix declared on a paragraph", "<w:p xmlns:x=\"urn:x\"><x:y/><w:r><w:t>ab</w:t></w:r></w:p>", false,
         u("ab\r"), "xmlns:x=\"urn:x\""},
        {"declaration in single quotes holding a double quote",
         "<w:p xmlns:x='urn:\"q\"'><x:y/><w:r><w:t>ab</w:t></w:r></w:p>", false, u("ab\r"),
         "xmlns:x=\"urn:&quot;q&quot;\""},
        {"a declaration's words in the text are text", // they bind nothing a second time
         "<w:p xmlns:x=\"urn:1\"><x:y/><w:r><w:t> xmlns:x=\"urn:2\"</w:t></w:r></w:p>", false,
         u(" xmlns:x=\"urn:2\"\r"), "xmlns:x=\"urn:1\""},
        // A default namespace or a prefix bound twice: kept XML could change meaning where it is written.
        {"default namespace", "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>ab</w:t></w:r><y xmlns=\"urn:y\"/></w:p>", true,
         u("ab\r"), "<w:p><w:r><w:t xml:space=\"preserve\">ab</w:t></w:r></w:p>"},
        {"prefix bound twice", "<w:p xmlns:x=\"urn:1\"><x:y/></w:p><w:p xmlns:x=\"urn:2\"><x:y/></w:p>", true,
         u("\r\r"), "<w:p></w:p><w:p></w:p>"},
        // A table in a cell gives its text to that cell, written as one
        // paragraph of it; the paragraph before keeps its own mark.
        {"table in a cell", "<w:p><w:r><w:t>ab</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p><w:r>"
                            "<w:t>x</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>",
         true, u("ab\rx\a\a\r"),
         "<w:tr><w:tc><w:p><w:r><w:t xml:space=\"preserve\">x</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"},
        {"table of empty cells in a cell", "<w:p><w:r><w:t>ab</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc>"
                                           "</w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>",
         true, u("ab\r\a\a\r"), "<w:tr><w:tc><w:p></w:p></w:tc></w:tr></w:tbl>"},
    };
    for (const auto& c : cases) {
        // Each case is a package holding only the document part.
        const QByteArray file = buildZipPackage({{u("word/document.xml"), head + c.body + "</w:body></w:document>"}});
        const doc::Document d = doc::readDocxBytes(file);
        // lossy is set where kept XML could not be written back with the same meaning. That XML is
        // then dropped, as the default-namespace case shows with its bold properties gone.
        EXPECT_EQ(d.lossy, c.lossy) << c.name;
        EXPECT_EQ(d.text(0, d.length()), c.text) << c.name;
        const QByteArray written = doc::docxBytes(d);
        const QByteArray part = ZipPackage::fromBytes(written).read(u("word/document.xml"));
        // Text is written with xml:space="preserve". XML the model keeps but does not read, such
        // as properties, drawings, links, deleted text, bookmarks and declarations, goes back
        // where it was read.
        EXPECT_TRUE(part.contains(c.written)) << c.name << ":\n" << part.toStdString();
        const doc::Document back = doc::readDocxBytes(written);
        // Reading the written bytes again gives the same text, lossy or not.
        EXPECT_EQ(back.text(0, back.length()), c.text) << c.name << ", written and read again";
    }
}

// The XML of pasted content is read as XML, whichever quotes its attributes
// take: a package written with single quotes, into a target whose styles and
// relationships parts are empty self-closing roots, imports as its
// double-quoted twin, its style, picture and link brought in, the picture
// numbered after the target's own.
TEST(DocHost, PastedXmlImportsWhicheverQuotesItTakes)
{
    // Namespace declarations shared by the document and styles parts of both packages.
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray rels = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    const QByteArray types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                             "<Default Extension=\"png\" ContentType=\"image/png\"/></Types>";
    const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QList<ZipEntry> source = {
        {u("[Content_Types].xml"), types},
        {u("word/document.xml"),
         "<w:document " + w + "><w:body><w:p><w:pPr><w:pStyle w:val=\"Kelvor\"/></w:pPr>"
         "<w:hyperlink r:id=\"rId7\"><w:r><w:t>链接</w:t></w:r></w:hyperlink>"
         "<w:r><w:drawing><wp:docPr xmlns:wp=\"urn:wp\" id=\"1\" name=\"图\"/><a:blip xmlns:a=\"urn:a\" "
         "r:embed=\"rId8\"/></w:drawing></w:r></w:p></w:body></w:document>"},
        {u("word/_rels/document.xml.rels"),
         "<Relationships " + rels + "><Relationship Id=\"rId9\" Type=\"" + relType + "styles\" Target=\"styles.xml\"/>"
         "<Relationship Id=\"rId7\" Type=\"" + relType + "hyperlink\" Target=\"http://a.b/?x=1&amp;y=2\" "
         "TargetMode=\"External\"/><Relationship Id=\"rId8\" Type=\"" + relType + "image\" "
         "Target=\"media/image1.png\"/></Relationships>"},
        {u("word/styles.xml"), "<w:styles " + w + "><w:style w:type=\"paragraph\" w:styleId=\"Kelvor\">"
                               "<w:name w:val=\"Kelvor 注记\"/><w:rPr><w:b/></w:rPr></w:style></w:styles>"},
        {u("word/media/image1.png"), "png"},
    };
    const QList<ZipEntry> target = {
        {u("[Content_Types].xml"), types},
        {u("word/document.xml"), "<w:document " + w + "><w:body><w:p><w:r><w:drawing><wp:docPr xmlns:wp=\"urn:wp\" "
                                 "id=\"5\" name=\"旧图\"/></w:drawing></w:r><w:r><w:t>AB</w:t></w:r></w:p></w:body></w:document>"},
        {u("word/_rels/document.xml.rels"), "<Relationships " + rels + "/>"},
        {u("word/styles.xml"), "<w:styles " + w + "/>"},
    };
    // Turns every double quote in the .xml and .rels parts into the given quote and leaves the
    // picture bytes as they are. With '"' the packages come out unchanged.
    const auto quoted = [](QList<ZipEntry> entries, char quote) {
        for (ZipEntry& e : entries) {
            if (e.name.endsWith(u(".xml")) || e.name.endsWith(u(".rels")))
                e.data.replace('"', quote);
        }
        return buildZipPackage(entries);
    };
    // Each part of the pasted result as a writer spells it, quotes alike.
    const auto merged = [&](char quote) {
        doc::Hosts hosts;
        hosts.startWord();
        doc::Instance& from = hosts.started(0);
        from.adopt(doc::readDocxBytes(quoted(source, quote)));
        from.wholeStory();
        from.copy();
        doc::Instance into(hosts.shared());
        doc::Document& d = into.adopt(doc::readDocxBytes(quoted(target, quote)));
        // The paste goes in just before the target's last paragraph mark.
        d.select(d.length() - 1, d.length() - 1);
        into.paste();
        const ZipPackage written = ZipPackage::fromBytes(doc::docxBytes(d));
        QMap<QString, QString> parts;
        for (const QString& name : written.names()) {
            QXmlStreamReader r(written.read(name));
            QString& out = parts[name];
            QXmlStreamWriter writer(&out);
            while (!r.atEnd()) {
                // The declaration is skipped and every other token is rewritten by one writer, so
                // parts that differ only in quoting come out the same.
                if (r.readNext() != QXmlStreamReader::StartDocument && !r.hasError())
                    writer.writeCurrentToken(r);
            }
            // A part that does not parse, such as the picture, is recorded as "bad XML: " plus the
            // error, which the last case relies on.
            if (r.hasError())
                out = u("bad XML: ") + r.errorString();
        }
        return parts;
    };
    const QMap<QString, QString> twin = merged('"');
    const QMap<QString, QString> single = merged('\'');
    // Both quote styles must give the same part names and the same rewritten parts.
    EXPECT_EQ(single.keys(), twin.keys());
    for (const QString& name : twin.keys())
        EXPECT_EQ(single.value(name), twin.value(name)) << name.toStdString();
    const struct {
        const char* name;
        QString part;
        QString holds;
    } cases[] = {
        {"style brought in", u("word/styles.xml"), u("w:styleId=\"Kelvor\"")},
        {"document names the style", u("word/document.xml"), u("<w:pStyle w:val=\"Kelvor\"")},
        {"picture brought in", u("word/_rels/document.xml.rels"), u("Target=\"media/image1.png\"")},
        {"picture numbered after the target's", u("word/document.xml"), u("id=\"6\" name=\"图\"")},
        {"link kept as it was", u("word/_rels/document.xml.rels"), u("Target=\"http://a.b/?x=1&amp;y=2\"")},
        {"picture copied (its bytes are no XML)", u("word/media/image1.png"), u("bad XML")},
    };
    // The pasted picture gets id 6 because the target's own picture already carries id 5.
    for (const auto& c : cases)
        EXPECT_TRUE(single.value(c.part).contains(c.holds)) << c.name << ":\n" << single.value(c.part).toStdString();
}

// Edits keep the formatting around them: new text takes the run it replaces
// or goes into, a new paragraph the properties of the one it splits, an empty
// paragraph's text its mark's run properties.
TEST(DocHost, EditedTextKeepsItsFormatting)
{
    // Positions: 粗 at 0, 斜 at 1, the first mark at 2, and the empty paragraph's mark at 3.
    const QByteArray xml =
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>粗</w:t></w:r>"
        "<w:r><w:rPr><w:i/></w:rPr><w:t>斜</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:rPr><w:sz w:val=\"44\"/></w:rPr></w:pPr></w:p></w:body></w:document>";
    const struct {
        const char* name;
        int start, end;
        QString text;
        QByteArray written;
    } cases[] = {
        {"bold run replaced", 0, 1, u("黑"), "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">黑</w:t></w:r>"
                                             "<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">斜</w:t>"},
        {"typed after the italic run", 2, 2, u("体"), "<w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">斜体</w:t>"},
        {"paragraph split", 1, 1, u("\r"),
         "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">粗</w:t>"
         "</w:r></w:p><w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:rPr><w:i/></w:rPr>"},
        {"empty paragraph", 3, 3, u("大"), "<w:r><w:rPr><w:sz w:val=\"44\"/></w:rPr><w:t xml:space=\"preserve\">大</w:t>"},
    };
    // Each case starts from a fresh read, so the edits do not add up.
    for (const auto& c : cases) {
        doc::Document d = doc::readDocxBytes(buildZipPackage({{u("word/document.xml"), xml}}));
        d.replace(c.start, c.end, c.text);
        const QByteArray part = ZipPackage::fromBytes(doc::docxBytes(d)).read(u("word/document.xml"));
        // Text typed at 2 joins the italic run before it. A split at 1 gives both halves the right
        // alignment. Text typed at 3 takes the size 44 set on the empty paragraph's mark.
        EXPECT_TRUE(part.contains(c.written)) << c.name << ":\n" << part.toStdString();
    }
}

TEST(DocHost, OpeningDocNamesAsTheHostTakesThem)
{
    test::TempHome home;
    doc::Hosts hosts(&home.ui);
    hosts.startWord();
    doc::Instance* word = &hosts.started(0);
    QDir().mkpath(home.path(u("d:\\docs")));
    writeFileBytes(home.path(u("d:\\docs\\a.docx")), doc::docxBytes(DocBuilder().para(u("甲")).build()));
    writeFileBytes(home.path(u("d:\\docs\\pkg.doc")), doc::docxBytes(DocBuilder().para(u("乙")).build()));
    // old.doc holds eight fixed header bytes and zeros: a binary file that no package reader
    // opens.
    test::writeBytes(home.path(u("d:\\docs\\old.doc")), QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0'));
    // An empty converter path turns conversion off, so a binary .doc can only fail.
    doc::setOfficeConverter(QString()); // no LibreOffice

    const struct {
        QString path;
        int error;
        QString text;
    } cases[] = {
        {u("d:\\docs\\a.doc"), 0, u("甲\r")},   // absent .doc read as .docx
        {u("d:\\docs\\pkg.doc"), 0, u("乙\r")}, // a package under the old name
        {u("d:\\docs\\old.doc"), err::CannotOpenDocument, QString()},
        {u("d:\\docs\\old.doc"), err::CannotOpenDocument, QString()},
        {u("d:\\docs\\none.doc"), err::CannotOpenDocument, QString()},
    };
    for (const auto& c : cases) {
        QString text;
        // errorOf gives 0 when the open succeeds; the text is set only in that case.
        const int e = test::errorOf([&] { text = word->open(c.path).content().text(); });
        EXPECT_EQ(e, c.error) << c.path.toStdString();
        EXPECT_EQ(text, c.text) << c.path.toStdString();
    }
    // The note on binary files is given once.
    EXPECT_EQ(test::messageTexts(home).count(doc::DocNeedsLibreOffice), 1);
}

// Whatever stands where the document belongs and is no regular file is
// refused with the host's error, naming the path, and at once: a reader
// left waiting on a FIFO is one the watchdog had to free.
TEST(DocHost, OnlyARegularFileIsOpened)
{
    using test::SpecialFile;
    const SpecialFile kinds[] = {SpecialFile::Fifo,         SpecialFile::Socket,       SpecialFile::Device,
                                 SpecialFile::LinkToFifo,   SpecialFile::LinkToSocket, SpecialFile::LinkToDevice,
                                 SpecialFile::Folder,       SpecialFile::Loop,         SpecialFile::Dangling};
    const QString path = u("d:\\docs\\x.docx");
    bool passedOver = false;
    for (const SpecialFile kind : kinds) {
        const char* name = test::nameOf(kind);
        test::TempHome home;
        doc::Hosts hosts(&home.ui);
        hosts.startWord();
        const QString native = home.path(path);
        // A kind that cannot be planted here is passed over, and the test is marked skipped at the
        // end instead of failing.
        if (!test::plantSpecialFileForRow(kind, native, name)) {
            passedOver = true;
            continue;
        }
        // Only the FIFO kinds are watched. For the link kind, the FIFO sits at the path with
        // ".node" added.
        QStringList fifos;
        if (kind == SpecialFile::Fifo)
            fifos << native;
        if (kind == SpecialFile::LinkToFifo)
            fifos << native + u(".node");
        test::FifoWatchdog watchdog(fifos);
        int error = 0;
        QString said;
        try {
            hosts.started(0).open(path);
        } catch (const RunError& e) {
            error = e.number();
            said = e.description();
        }
        // stop() returns true when a reader was left waiting and had to be freed, so the open must
        // refuse before it reads.
        EXPECT_FALSE(watchdog.stop()) << name << ": refused without waiting for a writer";
        EXPECT_EQ(error, err::CannotOpenDocument) << name;
        // The description is the path as passed in, not the mapped native one.
        EXPECT_EQ(said, path) << name;
    }
    if (passedOver)
        GTEST_SKIP() << "device nodes need root: their rows were passed over";
}

TEST(DocHost, LibreOfficeConvertsABinaryDoc)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice not installed";
    test::TempHome home;
    doc::setOfficeConverter(soffice);
    const doc::Document ours = DocBuilder().para(u("甲\t乙")).table({{u("1"), u("2")}}).para(u("丙")).build();
    const QString docx = home.path(u("ours.docx"));
    doc::writeDocx(docx, ours);
    QProcess p;
    // soffice writes ours.doc into the home root; the conversion gets up to 120 seconds.
    p.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("doc"),
                      QStringLiteral("--outdir"), home.root(), docx});
    ASSERT_TRUE(p.waitForFinished(120000));
    doc::Shared shared;
    // openDocument goes through the converter set above, and the text must survive both
    // conversions.
    const doc::Document back = doc::openDocument(home.path(u("ours.doc")), shared);
    EXPECT_EQ(back.text(0, back.length()), ours.text(0, ours.length()));
}

// Run by check_docx.py: our file for python-docx to read, and python-docx's
// file read back into a JSON dump. Does nothing in a plain test run.
TEST(DocxCheck, ExchangeWithIndependentReader)
{
    // Without the directory the test is skipped.
    const QString dir = qEnvironmentVariable("KELVOR_DOCX_CHECK_DIR");
    if (dir.isEmpty())
        GTEST_SKIP();
    const doc::Document ours = DocBuilder()
                                   .para(u("名称\t值"))
                                   .para(u("第一页\f第二页"))
                                   .table({{u("点名"), u("X"), u("Y")}, {u("A1"), u("100.000"), u("")}})
                                   .para(u("尾"))
                                   .build();
    doc::writeDocx(dir + u("/ours.docx"), ours);
    const QString theirs = dir + u("/theirs.docx");
    // Until python-docx has written its file, only ours.docx is produced.
    if (!QFile::exists(theirs))
        return;
    doc::Document d = doc::readDocx(theirs);
    QJsonArray paragraphs;
    QJsonArray tables;
    QString current;
    // Text outside tables is gathered into paragraphs, each closed by its mark. std::exchange
    // stores the gathered text and empties the buffer in one step.
    for (const doc::Unit& unit : d.units()) {
        if (unit.table < 0) {
            if (unit.mark == doc::Mark::Paragraph)
                paragraphs.append(std::exchange(current, QString()));
            else
                current.append(unit.ch);
        }
    }
    for (int t = 1; t <= d.tableCount(); ++t) {
        QJsonArray rows;
        doc::Table table = d.table(t);
        for (int r = 1; r <= table.rowCount(); ++r) {
            QJsonArray row;
            // Rows may differ in width, so columns are read until cell() raises RunError.
            for (int c = 1;; ++c) {
                try {
                    doc::Range cell = table.cell(r, c);
                    // Drops the cell mark, so the dump holds only the cell's text.
                    cell.moveEnd(1, -1);
                    row.append(cell.text());
                } catch (const RunError&) {
                    break;
                }
            }
            rows.append(row);
        }
        tables.append(rows);
    }
    QFile out(dir + u("/theirs.json"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(QJsonObject{{QStringLiteral("paragraphs"), paragraphs}, {QStringLiteral("tables"), tables}})
                  .toJson());
}
