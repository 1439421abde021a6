/*
 * Checks how land-class areas move between a spreadsheet and a comma-separated list file, covering
 * column letters, layouts built from four text boxes, placing an area under every matching code
 * cell, writing and reading the list, and attaching to a spreadsheet host. ExcelColumnLayout or
 * ExcelRowLayout builds a layout, and PlaceLandClassArea, ClearAreaCells, LandClassAreaLines,
 * WriteAreaList and ReadAreaList work over its positions. Each case builds a fresh TempHome and
 * SheetOffice and seeds cells by address. It then runs one call and compares the cells read back
 * by row and column, the recorded message boxes and the list file's bytes.
 */
#include "landuse/area_commands.h"
#include "landuse/area_exchange.h"
#include "cad/kit/drawing_kit.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "sheet_office.h"
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::landuse;

namespace {

// The message a placement reports when no code cell of the layout holds the code; the tests
// compare recorded messages against it.
QString notFound(const QString& code)
{
    return QStringLiteral("地类：") + code + QStringLiteral("在Excel中没有！");
}

// The list file in the scratch folder: in these tests WriteAreaList writes it and ReadAreaList
// reads it.
QString watchPath()
{
    return paths::scratch(QStringLiteral("watch.txt"));
}

} // namespace

// Letters are trimmed, case-blind and counted in base 26 from 1, so AA is 26 + 1 = 27 and BA is 2
// × 26 + 1 = 53; more than two letters, empty text, digits or other characters give 0.
TEST(AreaLayouts, ColumnLetters)
{
    const struct {
        const char* text;
        int column;
    } cases[] = {{"A", 1},  {"Z", 26},   {"AA", 27}, {"AB", 28}, {"AZ", 52}, {"BA", 53}, {"BB", 54},
                 {"aa", 27}, {"bA", 53}, {" AA ", 27}, {"a", 1},  {"ABC", 0}, {"", 0},    {"1", 0},
                 {"A1", 0},  {"地", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ColumnFromLetters(QString::fromUtf8(c.text)), c.column) << '"' << c.text << '"';
}

TEST(AreaLayouts, PositionsFromTheBoxes)
{
    // Empty boxes give the default column layout, with codes in column E (5) from row 5 to row 40
    // and areas in column G (7) of the same row.
    const AreaLayout column = ExcelColumnLayout({});
    ASSERT_EQ(column.size(), 36);
    EXPECT_EQ(column.front().codeRow, 5);
    EXPECT_EQ(column.back().codeRow, 40);
    EXPECT_EQ(column.back().areaRow, 40);
    EXPECT_EQ(column.front().codeColumn, 5);
    EXPECT_EQ(column.front().areaColumn, 7);

    // The default row layout puts codes in row 5 from column C (3) to AA (27) and areas in row 15
    // of the same column.
    const AreaLayout row = ExcelRowLayout({});
    ASSERT_EQ(row.size(), 25);
    EXPECT_EQ(row.front().codeColumn, 3);
    EXPECT_EQ(row.back().codeColumn, 27);
    EXPECT_EQ(row.front().codeRow, 5);
    EXPECT_EQ(row.front().areaRow, 15);

    // Row boxes are code row, first column, last column as letters, and area row; the count runs
    // from the first to the last column inclusive, so Z gives 26 − 3 + 1 = 24 and BB gives 54 − 3
    // + 1 = 52.
    const struct {
        const char* name;
        RowLayoutBoxes boxes;
        int count;
        int last;
    } rows[] = {
        {"end Z", {"5", "3", "Z", "15"}, 24, 26},
        {"end AB", {"5", "3", "AB", "15"}, 26, 28},
        {"end BB counts both letters", {"5", "3", "BB", "15"}, 52, 54},
        {"end ABC", {"5", "3", "ABC", "15"}, 0, 0},
        {"end empty", {"5", "3", "", "15"}, 0, 0},
        {"start right of end", {"5", "30", "AA", "15"}, 0, 0},
        {"start by leading number", {"5", "26x", "AA", "15"}, 2, 27},
    };
    // A first column of 26x reads as 26 and gives columns 26 and 27; a first column right of the
    // last, or end letters that name no column, give no positions.
    for (const auto& c : rows) {
        const AreaLayout l = ExcelRowLayout(c.boxes);
        EXPECT_EQ(l.size(), c.count) << c.name;
        if (c.count) {
            EXPECT_EQ(l.back().codeColumn, c.last) << c.name;
        }
    }
    // A third box of −1 puts the last row above the first row, so the column layout is empty.
    EXPECT_EQ(ExcelColumnLayout({"5", "5", "-1", "7"}).size(), 0);

    // Boxes read as the numbers they hold; rows and columns off the sheet
    // are no positions, so they never use up the sheet's rows.
    const struct {
        const char* name;
        ColumnLayoutBoxes boxes;
        int count;
        int first, last;
    } columns[] = {
        {"text counts as 0, row 0 is off the sheet", {"x", "5", "2", "7"}, 2, 1, 2},
        {"first row far above the sheet", {"-70000", "5", "70010", "7"}, 10, 1, 10},
        {"total beyond any int", {"5", "5", "99999999999", "7"}, 65532, 5, 65536},
        {"first row below the sheet", {"65537", "5", "10", "7"}, 0, 0, 0},
        {"everything huge", {"1e300", "1e300", "1e300", "1e300"}, 0, 0, 0},
        {"first row hugely negative", {"-1e300", "5", "1e301", "7"}, 65536, 1, 65536},
    };
    // The expected counts fit a last row of first row plus third box, clipped to rows 1 to 65536:
    // −70000 + 70010 ends at row 10, leaving rows 1 to 10, and 5 + 99999999999 stops at 65536,
    // leaving 65532 rows.
    for (const auto& c : columns) {
        const AreaLayout l = ExcelColumnLayout(c.boxes);
        ASSERT_EQ(l.size(), c.count) << c.name;
        if (c.count) {
            EXPECT_EQ(l.front().codeRow, c.first) << c.name;
            EXPECT_EQ(l.back().codeRow, c.last) << c.name;
        }
    }
    // A first column of −1e12 clips to column 1, so A to Z gives 26 positions.
    const AreaLayout far = ExcelRowLayout({"5", "-1e12", "Z", "15"});
    ASSERT_EQ(far.size(), 26);
    EXPECT_EQ(far.front().codeColumn, 1);
    EXPECT_EQ(ExcelRowLayout({"5", "257", "ZZ", "15"}).size(), 0) << "columns beyond the sheet";
    // Columns stop at 256, so 250 to ZZ keeps only 250 to 256.
    EXPECT_EQ(ExcelRowLayout({"5", "250", "ZZ", "15"}).size(), 7) << "up to column 256";
    EXPECT_EQ(ExcelColumnLayout({"5", "300", "2", "7"}).front().codeColumn, 0) << "a column off the sheet addresses no cell";
}

// Codes match the cell's shown text after trimming both sides, exactly and case-sensitively; a
// number cell 5 reads as 5, so neither 5.0 nor 05 matches it, while the decimal 12.5 matches its
// own text.
TEST(AreaLayouts, PlacingMatchesTrimmedCodesExactly)
{
    const struct {
        const char* name;
        QVariant held;   // code cell E6
        const char* code;
        bool matches;
    } cases[] = {
        {"number 5, code with blanks", 5.0, " 5 ", true},
        {"number 5, code 5.0", 5.0, "5.0", false},
        {"number 5, code 05", 5.0, "05", false},
        {"number 11, code 011", 11.0, "011", false},
        {"text 011", QStringLiteral("011"), "011", true},
        {"text with blanks", QStringLiteral("  011 "), "011", true},
        {"case differs", QStringLiteral("a1"), "A1", false},
        {"decimal number", 12.5, "12.5", true},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        test::SheetOffice office(home.context);
        // E6 lies inside the default column layout, and E40, its last row, holds a code that no
        // case asks for.
        sheet::SheetHost& host = office.run({{"E6", c.held}, {"E40", QStringLiteral("other")}});
        const QString code = QString::fromUtf8(c.code);
        // One match returns 1 and writes the area into G6, while a miss returns 0, writes nothing
        // and reports the code once.
        EXPECT_EQ(PlaceLandClassArea(home.context, host, ExcelColumnLayout({}), code, QStringLiteral("356.8")),
                  c.matches ? 1 : 0)
            << c.name;
        // The area lands as the text passed in, not as a number.
        EXPECT_EQ(office.cell(6, 7), c.matches ? QVariant(QStringLiteral("356.8")) : QVariant()) << c.name;
        EXPECT_EQ(test::messageTexts(home), c.matches ? QStringList() : QStringList{notFound(code)}) << c.name;
    }
}

// The layout starts far above the sheet: rows 1 to 10 are still visited, and
// the code in E5 takes its area.
TEST(AreaLayouts, PlacingFromAFirstRowAboveTheSheet)
{
    test::TempHome home;
    test::SheetOffice office(home.context);
    // E5 is row 5, inside the rows 1 to 10 left after clipping.
    sheet::SheetHost& host = office.run({{"E5", QStringLiteral("011")}});
    EXPECT_EQ(PlaceLandClassArea(home.context, host, ExcelColumnLayout({"-70000", "5", "70010", "7"}), QStringLiteral("011"),
                                 QStringLiteral("9")),
              1);
    EXPECT_EQ(office.cell(5, 7), QVariant(QStringLiteral("9")));
    EXPECT_TRUE(test::messageTexts(home).isEmpty());
}

TEST(AreaLayouts, PlacingEveryMatchOutsideAndWithoutASheet)
{
    test::TempHome home;
    test::SheetOffice office(home.context);
    // E41 is one row below the default rows 5 to 40, and AB5 is one column right of AA, so both
    // lie outside their layouts.
    sheet::SheetHost& host = office.run({{"E5", QStringLiteral("011")},
                                         {"E9", QStringLiteral("011")},
                                         {"E41", QStringLiteral("012")},
                                         {"AB5", QStringLiteral("013")}});
    // Found twice: both cells, no box.
    EXPECT_EQ(PlaceLandClassArea(home.context, host, ExcelColumnLayout({}), QStringLiteral("011"), QStringLiteral("7")), 2);
    EXPECT_EQ(office.cell(5, 7), QVariant(QStringLiteral("7")));
    EXPECT_EQ(office.cell(9, 7), QVariant(QStringLiteral("7")));
    EXPECT_TRUE(test::messageTexts(home).isEmpty());
    // Below the column layout and right of the row layout: not found.
    PlaceLandClassArea(home.context, host, ExcelColumnLayout({}), QStringLiteral("012"), QStringLiteral("1"));
    PlaceLandClassArea(home.context, host, ExcelRowLayout({}), QStringLiteral("013"), QStringLiteral("1"));
    EXPECT_EQ(test::messageTexts(home), (QStringList{notFound(QStringLiteral("012")), notFound(QStringLiteral("013"))}));
    // Neither missed code wrote an area.
    EXPECT_FALSE(office.cell(41, 7).isValid());
    // Row 15 column 28 is where AB5's area would go in the row layout. The empty-code call below
    // counts 34, which is the 36 default rows less E5 and E9, since those hold 011.
    EXPECT_FALSE(office.cell(15, 28).isValid());
    // The empty code fills every empty code cell of the layout.
    EXPECT_EQ(PlaceLandClassArea(home.context, host, ExcelColumnLayout({}), QString(), QStringLiteral("0.5")), 34);

    // A host without a workbook refuses every cell: passed over, then not found.
    host.closeWorkbook();
    ClearAreaCells(host, ExcelColumnLayout({}));
    EXPECT_EQ(PlaceLandClassArea(home.context, host, ExcelColumnLayout({}), QStringLiteral("011"), QStringLiteral("1")), 0);
    EXPECT_EQ(test::messageTexts(home).last(), notFound(QStringLiteral("011")));
    // With no workbook there are no lines to list either.
    EXPECT_TRUE(LandClassAreaLines(host, ExcelColumnLayout({})).isEmpty());
}

// Each line is code,area for a position whose area is not zero, in layout order. Area texts count
// by their leading number, so 12.5m is listed as written and m12 counts as 0 and is left out,
// while an empty code with −3 still gives ,-3; G41 and AB15 lie outside their layouts and are
// ignored.
TEST(AreaList, WritingListsNonZeroAreasInPositionOrder)
{
    const struct {
        const char* name;
        bool rowLayout;
        std::initializer_list<std::pair<const char*, QVariant>> cells;
        QStringList lines;
    } cases[] = {
        {"column layout",
         false,
         {{"E5", QStringLiteral("011")}, {"E6", QStringLiteral("012")}, {"E7", QStringLiteral("013")},
          {"G5", 356.8}, {"G6", 0.0}, {"G7", 20.5}},
         {"011,356.8", "013,20.5"}},
        {"area texts by their leading number",
         false,
         {{"E5", 11.0}, {"G5", QStringLiteral("12.5m")}, {"E6", QStringLiteral("b")}, {"G6", QStringLiteral("m12")},
          {"G8", -3.0}, {"G41", 9.0}},
         {"11,12.5m", ",-3"}},
        {"row layout",
         true,
         {{"C5", QStringLiteral("011")}, {"C15", 1.5}, {"AA5", QStringLiteral("099")}, {"AA15", QStringLiteral("2")},
          {"AB15", 4.0}},
         {"011,1.5", "099,2"}},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        test::SheetOffice office(home.context);
        office.run(c.cells);
        // The third argument decides whether the list is also shown in a text window.
        WriteAreaList(home.context, c.rowLayout ? ExcelRowLayout({}) : ExcelColumnLayout({}), c.rowLayout);
        // The file holds GBK-encoded lines.
        EXPECT_EQ(test::readBytes(watchPath()), test::gbkLines(c.lines)) << c.name;
        const QJsonObject box = test::lastMessage(home);
        EXPECT_EQ(box.value(QStringLiteral("text")).toString(), QStringLiteral("输出成功！")) << c.name;
        EXPECT_EQ(box.value(QStringLiteral("title")).toString(), QStringLiteral("输出")) << c.name;
        EXPECT_EQ(box.value(QStringLiteral("icon")).toString(), QStringLiteral("exclamation")) << c.name;
        const bool shown = home.ui.events().contains(QJsonObject{{QStringLiteral("kind"), QStringLiteral("text_window")},
                                                                 {QStringLiteral("path"), watchPath()}});
        EXPECT_EQ(shown, c.rowLayout) << c.name << ": only the row layout's list is shown";
    }
}

// Every area cell of the layout is cleared before lines are placed, so E15's old text goes because
// 014 is not listed. Fields are trimmed and extra fields are ignored; a line without a comma and
// an empty line are skipped silently, while an unknown code is reported.
TEST(AreaList, ReadingPlacesEachLineAfterClearing)
{
    test::TempHome home;
    test::SheetOffice office(home.context);
    office.run({{"C5", QStringLiteral("011")}, {"D5", QStringLiteral("013")}, {"E5", QStringLiteral("014")},
                {"E15", QStringLiteral("old")}});
    test::writeGbkLines(watchPath(), {"011,356.8", "013 , 20.5 ,extra", "no comma", "", "099,1"});
    ReadAreaList(home.context, ExcelRowLayout({}));
    EXPECT_EQ(office.cell(15, 3), QVariant(QStringLiteral("356.8")));
    EXPECT_EQ(office.cell(15, 4), QVariant(QStringLiteral("20.5")));
    EXPECT_FALSE(office.cell(15, 5).isValid()) << "cleared: not in the list";
    EXPECT_EQ(test::messageTexts(home), QStringList{notFound(QStringLiteral("099"))}) << "short lines are skipped";
}

// Each block checks a failure that leaves the sheet and the list file as they were.
TEST(AreaList, FailuresLeaveTheSheet)
{
    {
        test::TempHome home;
        test::SheetOffice office(home.context);
        office.run({{"E5", QStringLiteral("011")}, {"G5", QStringLiteral("kept")}});
        // With the list gone, reading stops with a critical box that names the file by its windir
        // path, and G5 keeps its text.
        QFile::remove(watchPath());
        ReadAreaList(home.context, ExcelColumnLayout({}));
        const QJsonObject box = test::lastMessage(home);
        EXPECT_EQ(box.value(QStringLiteral("text")).toString(),
                  QStringLiteral("无法找到:") + paths::shown(paths::windir() + QStringLiteral("\\watch.txt"))
                      + QStringLiteral("文件！"));
        EXPECT_EQ(box.value(QStringLiteral("icon")).toString(), QStringLiteral("critical"));
        EXPECT_EQ(box.value(QStringLiteral("title")).toString(), applicationTitle());
        EXPECT_EQ(office.cell(5, 7), QVariant(QStringLiteral("kept")));
    }
    {
        test::TempHome home;
        test::SheetOffice office(home.context);
        office.run({{"E5", QStringLiteral("011")}, {"G5", 1.0}});
        QFile::remove(watchPath());
        QDir().mkpath(watchPath()); // a folder where the file should go
        // Writing where a folder stands fails with a critical box under the same title as the
        // success box.
        WriteAreaList(home.context, ExcelColumnLayout({}), false);
        const QJsonObject box = test::lastMessage(home);
        EXPECT_EQ(box.value(QStringLiteral("text")).toString(), QStringLiteral("输出失败！"));
        EXPECT_EQ(box.value(QStringLiteral("title")).toString(), QStringLiteral("输出"));
        EXPECT_EQ(box.value(QStringLiteral("icon")).toString(), QStringLiteral("critical"));
    }
    {
        // No spreadsheet at all: "err " and nothing else.
        test::TempHome home;
        test::SheetOffice office(home.context);
        // With no spreadsheet available, each of the two commands reports err once, and the list
        // file stays as written.
        office.office.sheets.available = false;
        test::writeGbkLines(watchPath(), {"keep"});
        WriteAreaList(home.context, ExcelColumnLayout({}), false);
        ReadAreaList(home.context, ExcelColumnLayout({}));
        EXPECT_EQ(test::messageTexts(home), (QStringList{QStringLiteral("err "), QStringLiteral("err ")}));
        EXPECT_EQ(test::readBytes(watchPath()), test::gbkLines({"keep"}));
    }
    for (const bool show : {false, true}) {
        // A host started by the command has no workbook: no list to write,
        // and no success to tell.
        SCOPED_TRACE(show ? "row layout" : "column layout");
        test::TempHome home;
        test::SheetOffice office(home.context);
        test::writeGbkLines(watchPath(), {"011,356.8"});
        // The host the command starts is left visible, its box carries no icon, and no text window
        // opens even for the row layout.
        WriteAreaList(home.context, show ? ExcelRowLayout({}) : ExcelColumnLayout({}), show);
        EXPECT_NE(office.host(), nullptr);
        EXPECT_TRUE(office.host()->visible());
        EXPECT_EQ(test::messageTexts(home), QStringList{QStringLiteral("err ")});
        EXPECT_EQ(test::lastMessage(home).value(QStringLiteral("icon")).toString(), QStringLiteral("none"));
        EXPECT_TRUE(home.ui.textWindowFiles().isEmpty());
        EXPECT_EQ(test::readBytes(watchPath()), test::gbkLines({"011,356.8"}));
    }
}

// A list that is not text, or whose area no sheet can compute with, is named
// before a cell is cleared.
TEST(AreaList, JunkIsNamedAndLeavesTheSheet)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"control bytes", QByteArray("011,356.8\r\n\x1B\x02\r\n")},
        {"an area too large for a number", test::gbkLines({"011,356.8", "013,1e400"})},
    };
    // In both cases the valid first line is not placed either: a single message names the file, G5
    // keeps its text and the file's bytes are untouched; 1e400 overflows a double.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        test::SheetOffice office(home.context);
        office.run({{"E5", QStringLiteral("011")}, {"G5", QStringLiteral("kept")}});
        test::writeBytes(watchPath(), c.bytes);
        ReadAreaList(home.context, ExcelColumnLayout({}));
        EXPECT_EQ(test::messageTexts(home), QStringList{paths::shownInText(badDataText(watchPath()))});
        EXPECT_EQ(office.cell(5, 7), QVariant(QStringLiteral("kept")));
        EXPECT_EQ(test::readBytes(watchPath()), c.bytes);
    }
}

// ConnectToExcel attaches to a running host or starts one, and leaves it visible either way.
TEST(SheetConnection, AttachStartWithoutWorkbookOrErr)
{
    test::TempHome home;
    test::SheetOffice office(home.context);
    // None runs: one starts, without a workbook, and is made visible.
    ExcelApplication* started = cad::ConnectToExcel(home.context, home.context.office());
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started, office.host());
    EXPECT_FALSE(started->hasActiveSheet());
    EXPECT_TRUE(office.host()->visible());
    // One runs: the same is attached.
    office.host()->setVisible(false);
    EXPECT_EQ(cad::ConnectToExcel(home.context, home.context.office()), started);
    EXPECT_TRUE(office.host()->visible());
    EXPECT_TRUE(test::messageTexts(home).isEmpty());
    // Neither: "err ", no icon, the program's title.
    office.office.sheets.end();
    office.office.sheets.available = false;
    EXPECT_EQ(cad::ConnectToExcel(home.context, home.context.office()), nullptr);
    const QJsonObject box = test::lastMessage(home);
    EXPECT_EQ(box.value(QStringLiteral("text")).toString(), QStringLiteral("err "));
    EXPECT_EQ(box.value(QStringLiteral("icon")).toString(), QStringLiteral("none"));
    EXPECT_EQ(box.value(QStringLiteral("title")).toString(), applicationTitle());
    // No office hosts wired in at all: the same.
    test::TempHome bare;
    EXPECT_EQ(cad::ConnectToExcel(bare.context, bare.context.office()), nullptr);
    EXPECT_EQ(test::lastMessage(bare).value(QStringLiteral("text")).toString(), QStringLiteral("err "));
}
