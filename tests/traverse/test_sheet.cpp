/*
 * Tests the traverse sheet model and its rules: layout constants, which rows are in use and shown,
 * and key handling in grid cells and known-point boxes. It also tests the commands that clear the
 * sheet, add a constant to target heights and round angles. The grid has twelve rows of nine
 * columns (cells 0 to 107), followed by the last station's name and angle at 108 and 109. Key
 * tests call cellKey or knownBoxKey with the caret position and compare the returned focus.
 * Command tests attach the sheet to a temporary home and queue answers before each click.
 */
#include "traverse/sheet.h"
#include "traverse/sheet_rules.h"

#include "platform/commands.h"
#include "test_support.h"

#include <QJsonObject>
#include <array>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::traverse;

namespace {

// Shows rows 0 to rows-1 and hides every other grid row; for example, rows=3 leaves cells 0 to 26
// shown.
void showRows(TraverseSheet& s, int rows)
{
    for (int r = 0; r < StationRows; ++r)
        s.setRowVisible(r, r < rows);
}

// A focus on grid cell k; by default the move selects the whole text, as Enter does.
SheetFocus cell(int k, SheetFocus::Caret caret = SheetFocus::SelectAll)
{
    return {SheetFocus::Cell, k, caret};
}

SheetFocus known(int i, SheetFocus::Caret caret = SheetFocus::SelectAll)
{
    return {SheetFocus::Known, i, caret};
}

// A default SheetFocus means the key leaves focus where it is.
const SheetFocus stay{};

// Fails the test unless exactly one message was shown. The empty object on no message keeps later
// lookups from indexing an empty array.
QJsonObject onlyMessage(const test::TempHome& home)
{
    const QJsonArray m = home.ui.messages();
    EXPECT_EQ(m.size(), 1);
    return m.isEmpty() ? QJsonObject() : m[0].toObject();
}

} // namespace

// Every cell has exactly one name: the four known points share out the
// fourteen known-point cells, and the station grid maps both ways.
TEST(SheetLayout, EveryCellNamedOnce)
{
    // Counts how often each known-point cell index is used by the four known points; an index of
    // -1 marks a missing cell and is skipped.
    std::array<int, KnownCells> uses{};
    for (const KnownPointCells& p : {StartOrientation, StartStation, EndOrientation, EndStation})
        for (int i : {p.name, p.x, p.y, p.h})
            if (i >= 0)
                ++uses.at(size_t(i));
    for (int i = 0; i < KnownCells; ++i)
        EXPECT_EQ(uses[size_t(i)], 1) << "known-point cell " << i;
    // Orientation points have no height cell, so 4 names, 4 X, 4 Y and 2 H make up the fourteen
    // cells.
    EXPECT_EQ(StartOrientation.h, -1);
    EXPECT_EQ(EndOrientation.h, -1);

    // rowOf and columnOf invert stationCell for every grid cell; for example, cell 40 is row 4,
    // column 4.
    for (int k = 0; k < GridCells; ++k)
        EXPECT_EQ(stationCell(rowOf(k), columnOf(k)), k) << "station cell " << k;
    // The last station's name directly follows the last grid cell and its angle ends the station
    // cells, at 108 and 109.
    EXPECT_EQ(stationCell(StationRows - 1, Column::BackTarget) + 1, LastStationName);
    EXPECT_EQ(LastStationAngle + 1, StationCells);
}

TEST(SheetModel, RowsInUseAndHidingFromFirstBlankName)
{
    // A new sheet hides nothing. The first hidden cell is the grid end at 108, and all twelve rows
    // are in use. The station count is the rows plus the last station, and the red label starts at
    // 1.
    TraverseSheet s;
    EXPECT_EQ(s.firstHiddenCell(), 108);
    EXPECT_EQ(s.rowsInUse(), 12);
    EXPECT_EQ(s.stationCount(), 13);
    EXPECT_EQ(s.redLabel(), 1);

    for (int r : {0, 1, 2, 3, 4, 6})
        s.setStationText(stationCell(r, Column::Name), QStringLiteral("P%1").arg(r));
    s.setStationText(stationCell(5, Column::Name), QStringLiteral("   ")); // blanks only count as empty
    // The search starts at row 1. Rows 0 to 4 have names and row 5 holds only blanks, so five rows
    // stay in use and everything from row 5 is hidden.
    s.hideRowsFromFirstBlankName(1);
    EXPECT_EQ(s.rowsInUse(), 5);
    EXPECT_FALSE(s.cellVisible(stationCell(5, Column::Name)));
    EXPECT_FALSE(s.rowVisible(6)); // named, but after the blank row
    // The last-station cells stay shown whatever this hides.
    EXPECT_TRUE(s.cellVisible(LastStationName));
    EXPECT_TRUE(s.cellVisible(LastStationAngle));
    EXPECT_EQ(s.stationText(stationCell(6, Column::Name)), QStringLiteral("P6")); // hidden texts stay

    // A tab is not a blank: the name counts.
    TraverseSheet t;
    // Row 0 is empty but is kept, because the search starts at row 1. The tab in row 1 counts as a
    // name, so the first blank is row 2 and two rows stay in use.
    t.setStationText(stationCell(1, Column::Name), QStringLiteral("\t"));
    t.hideRowsFromFirstBlankName(1);
    EXPECT_EQ(t.rowsInUse(), 1 + 1);

    // Clearing shows all rows again, empties every text and removes the red label (-1).
    s.clearSheet();
    EXPECT_EQ(s.rowsInUse(), 12);
    EXPECT_EQ(s.stationText(stationCell(6, Column::Name)), QString());
    EXPECT_EQ(s.redLabel(), -1);
}

TEST(SheetKeys, EnterInLastColumnShowsTheNextRow)
{
    TraverseSheet s;
    showRows(s, 1);
    // Cell 8 is row 0's last column. Enter there shows row 1 only, moves the red label to 2, and
    // goes to row 1's first cell.
    const SheetKeyEffect e = cellKey(s, 8, vk::Enter, true, true);
    EXPECT_TRUE(s.rowVisible(1));
    EXPECT_FALSE(s.rowVisible(2));
    EXPECT_EQ(s.redLabel(), 2);
    EXPECT_EQ(e.focus, cell(9));

    // Cell 107 has no next row: on to the last station.
    TraverseSheet all;
    // From 107, the last grid cell, Enter goes to the last station name without changing the red
    // label, then to its angle, then to the clear button.
    all.setRedLabel(5);
    EXPECT_EQ(cellKey(all, 107, vk::Enter, true, true).focus, cell(108));
    EXPECT_EQ(all.redLabel(), 5);
    EXPECT_EQ(cellKey(all, 108, vk::Enter, true, true).focus, cell(109));
    EXPECT_EQ(cellKey(all, 109, vk::Enter, true, true).focus.box, SheetFocus::ClearButton);
}

TEST(SheetKeys, EnterInForeVerticalCopiesLastBackInstrumentHeight)
{
    TraverseSheet s;
    // The trailing blank must be copied as it is.
    s.setStationText(stationCell(0, Column::BackInstrument), QStringLiteral("1.45 "));
    s.setStationText(stationCell(0, Column::ForeInstrument), QStringLiteral("x"));
    s.setStationText(stationCell(1, Column::ForeInstrument), QStringLiteral("old"));
    // Cell 12 is row 1's fore vertical. Enter there copies row 0's back instrument height into row
    // 1's fore instrument height, overwriting "old".
    cellKey(s, 12, vk::Enter, true, true);
    EXPECT_EQ(s.stationText(stationCell(1, Column::ForeInstrument)), QStringLiteral("1.45 "));
    // An empty back instrument height is copied too.
    s.setStationText(stationCell(2, Column::ForeInstrument), QStringLiteral("old"));
    // Cell 21 is row 2's fore vertical. Row 1's back instrument height is empty, so row 2's fore
    // instrument height becomes empty.
    cellKey(s, 21, vk::Enter, true, true);
    EXPECT_EQ(s.stationText(stationCell(2, Column::ForeInstrument)), QString());
    // Row 0 copies nothing.
    cellKey(s, 3, vk::Enter, true, true);
    // Cell 3 is row 0's fore vertical, which has no earlier row to copy from.
    EXPECT_EQ(s.stationText(stationCell(0, Column::ForeInstrument)), QStringLiteral("x"));
}

TEST(SheetKeys, MovesStayInsideShownCells)
{
    TraverseSheet s;
    showRows(s, 3); // F = 27
    // Left and Right move only with the caret at the start or end of the text, and land at the
    // near end of the next cell. Up and Down move nine cells whatever the caret. A move into a
    // hidden or missing cell stays. For example, 25 Right needs atEnd, 10 Left needs atStart, and
    // 14 Up reaches 5 with neither.
    const struct {
        int k;
        int key;
        bool atStart, atEnd;
        SheetFocus to;
    } cases[] = {
        {20, vk::Down, true, true, stay},
        {10, vk::Down, true, true, cell(19, SheetFocus::Start)},
        {26, vk::Right, true, true, stay},
        {25, vk::Right, false, true, cell(26, SheetFocus::End)},
        {25, vk::Right, true, false, stay},
        {10, vk::Left, true, false, cell(9, SheetFocus::Start)},
        {10, vk::Left, false, true, stay},
        {0, vk::Left, true, true, stay},
        {5, vk::Up, true, true, stay},
        {14, vk::Up, false, false, cell(5, SheetFocus::Start)},
        {109, vk::Right, true, true, stay},
        {108, vk::Right, true, true, cell(109, SheetFocus::End)},
        {108, vk::Left, true, true, stay}, // row 11 hidden
        {108, vk::Up, true, true, stay},
        {109, vk::Up, true, true, stay},
        {108, vk::Down, true, true, stay},
        {26, vk::Enter, true, true, cell(27)}, // row 3 shown by the Enter itself
    };
    for (const auto& c : cases) {
        // Each case gets a fresh sheet, because the Enter case shows row 3 and would change the
        // other cases.
        TraverseSheet t;
        showRows(t, 3);
        SCOPED_TRACE(testing::Message() << "cell " << c.k << " key " << c.key);
        const SheetKeyEffect e = cellKey(t, c.k, c.key, c.atStart, c.atEnd);
        EXPECT_EQ(e.focus, c.to);
        // A key counts as taken exactly when it moves the focus.
        EXPECT_EQ(e.taken, c.to.box != SheetFocus::Stay);
    }

    TraverseSheet all;
    // Right from 107 stays, and Down from row 11 does not reach the last station. Up and Left from
    // 108 still go back to 99 and 107.
    EXPECT_EQ(cellKey(all, 107, vk::Right, true, true).focus, stay); // never on to the last station
    EXPECT_EQ(cellKey(all, 99, vk::Down, true, true).focus, stay);
    EXPECT_EQ(cellKey(all, 108, vk::Up, true, true).focus, cell(99, SheetFocus::Start));
    EXPECT_EQ(cellKey(all, 108, vk::Left, true, true).focus, cell(107, SheetFocus::Start));
}

TEST(SheetKeys, EscapeEmptiesTheCell)
{
    // Escape empties the cell wherever the caret is, and the key is taken.
    TraverseSheet s;
    s.setStationText(stationCell(4, Column::ForeInstrument), QStringLiteral("12"));
    EXPECT_TRUE(cellKey(s, 40, vk::Escape, false, true).taken);
    EXPECT_EQ(s.stationText(stationCell(4, Column::ForeInstrument)), QString());
}

TEST(SheetKeys, KnownPointBoxes)
{
    // Down moves three boxes, from an orientation name to its station name (0 to 3, 7 to 10), and
    // Up moves back. Left and Right move one box only with Shift. Enter moves one box, and from
    // box 13 into grid cell 0. Box 1 Down stays.
    const struct {
        int i;
        int key;
        bool shift;
        SheetFocus to;
    } moves[] = {
        {0, vk::Down, false, known(3, SheetFocus::Start)},
        {7, vk::Down, true, known(10, SheetFocus::Start)},
        {1, vk::Down, false, stay},
        {3, vk::Up, false, known(0, SheetFocus::Start)},
        {10, vk::Up, false, known(7, SheetFocus::Start)},
        {0, vk::Left, true, stay},
        {5, vk::Left, true, known(4)},
        {5, vk::Left, false, stay},
        {13, vk::Right, true, stay},
        {12, vk::Right, true, known(13)},
        {4, vk::Enter, false, known(5)},
        {13, vk::Enter, false, cell(0)},
    };
    for (const auto& m : moves) {
        TraverseSheet s;
        SCOPED_TRACE(testing::Message() << "box " << m.i << " key " << m.key);
        EXPECT_EQ(knownBoxKey(s, m.i, m.key, m.shift).focus, m.to);
    }

    // Page Up / Page Down on a name empty that side's coordinates.
    for (int i : {0, 3, 7, 10}) {
        for (int key : {vk::PageUp, vk::PageDown}) {
            TraverseSheet s;
            for (int c = 0; c < 14; ++c)
                s.setKnownText(c, QString::number(c));
            knownBoxKey(s, i, key, false);
            const bool left = i < 7;
            // The start side's coordinates are cells 1, 2, 4, 5 and 6, and the end side's are 8,
            // 9, 11, 12 and 13; the names 0, 3, 7 and 10 are never cleared.
            for (int c = 0; c < 14; ++c) {
                const bool cleared = left ? (c == 1 || c == 2 || (c >= 4 && c <= 6))
                                          : (c == 8 || c == 9 || c >= 11);
                EXPECT_EQ(s.knownText(c).isEmpty(), cleared) << "box " << i << " cell " << c;
            }
        }
    }
}

TEST(SheetKeys, ShiftDeleteClearsWithoutQuestionDeleteAloneDoesNot)
{
    TraverseSheet s;
    s.setKnownText(StartStation.x, QStringLiteral("1"));
    s.setStationText(stationCell(11, Column::Angle), QStringLiteral("2"));
    showRows(s, 2);
    // Delete alone is not taken and clears nothing. With Shift it clears every known and station
    // cell without a question, hidden row 11 included, and shows all twelve rows again.
    EXPECT_FALSE(knownBoxKey(s, 4, vk::Delete, false).taken);
    EXPECT_EQ(s.knownText(StartStation.x), QStringLiteral("1"));
    EXPECT_TRUE(knownBoxKey(s, 4, vk::Delete, true).taken);
    EXPECT_EQ(s.knownText(StartStation.x), QString());
    EXPECT_EQ(s.stationText(stationCell(11, Column::Angle)), QString());
    EXPECT_EQ(s.rowsInUse(), 12);
}

TEST(SheetClear, NoKeepsEverythingButTheRedLabel)
{
    // Both answers show the same question. Only Yes clears the texts and rows; either answer
    // resets the red label, and the grade survives.
    for (const char* button : {"No", "Yes"}) {
        test::TempHome home;
        TraverseSheet s;
        home.context.setSheet(&s);
        s.setKnownText(StartOrientation.name, QStringLiteral("A"));
        s.setStationText(LastStationAngle, QStringLiteral("90"));
        showRows(s, 3);
        s.setRedLabel(3);
        s.setGrade(QStringLiteral("一级图根"));
        home.answer(QStringLiteral("button"), QString::fromLatin1(button));
        Command9_Click(home.context);

        const QJsonObject m = onlyMessage(home);
        EXPECT_EQ(m[QStringLiteral("text")].toString(), QStringLiteral("确定要清除所有的数据吗？"));
        EXPECT_EQ(m[QStringLiteral("title")].toString(), QStringLiteral("清除"));
        EXPECT_EQ(m[QStringLiteral("icon")].toString(), QStringLiteral("exclamation"));
        EXPECT_EQ(m[QStringLiteral("buttons")].toString(), QStringLiteral("YesNo"));
        const bool yes = QString::fromLatin1(button) == QStringLiteral("Yes");
        EXPECT_EQ(s.knownText(StartOrientation.name).isEmpty(), yes);
        EXPECT_EQ(s.stationText(LastStationAngle).isEmpty(), yes);
        // Yes brings back all twelve rows; No keeps the three shown.
        EXPECT_EQ(s.rowsInUse(), yes ? 12 : 3);
        EXPECT_EQ(s.redLabel(), -1);
        EXPECT_EQ(s.grade(), QStringLiteral("一级图根"));
    }
}

TEST(SheetHeaderConstant, AddsToEveryShownTargetHeight)
{
    // h is a target-height column: 5 and 8 open the constant box, 4 does not. The answer is added
    // to each shown row's value, and an empty or non-number cell counts as 0. The result has three
    // decimals unless the cell had more, e.g. 1.23456+0.001=1.23556. An answer of 10.5 changes
    // nothing.
    const struct {
        int h;
        const char* answer; // nullptr: no box
        const char* before;
        const char* after;
        bool error;
    } cases[] = {
        {5, "-0.02", "1.500", "1.480", false},
        {8, "0.01", "", "0.010", false},
        {5, "10", " 1.2 ", "11.200", false},
        {5, "10.5", "1.500", "1.500", false},
        {5, "0.001", "1.23456", "1.23556", false}, // more decimals stay
        {5, "0.1", "abc", "0.100", false},
        {5, "abc", "1.500", "1.500", true},
        {8, "", "1.500", "1.500", true}, // cancelled
        {4, nullptr, "1.500", "1.500", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << (c.answer ? c.answer : "-"));
        test::TempHome home;
        TraverseSheet s;
        home.context.setSheet(&s);
        showRows(s, 2);
        // Rows 2 to 11 get the same text but are hidden, so they must keep it.
        for (int r = 0; r < 12; ++r)
            s.setStationText(stationCell(r, Column(c.h)), QString::fromUtf8(c.before));
        if (c.answer)
            home.answer(QStringLiteral("input"), QString::fromUtf8(c.answer));
        Text21_DblClick(home.context, c.h);

        for (int r = 0; r < 12; ++r)
            EXPECT_EQ(s.stationText(stationCell(r, Column(c.h))), QString::fromUtf8(r < 2 ? c.after : c.before))
                << "row " << r;
        const QJsonArray events = home.ui.events();
        // When an answer is queued, the first event is the input box with the constant's title.
        if (c.answer) {
            ASSERT_FALSE(events.isEmpty());
            const QJsonObject in = events[0].toObject();
            EXPECT_EQ(in[QStringLiteral("title")].toString(), QStringLiteral("常数"));
        }
        const QJsonArray m = home.ui.messages();
        // Only a non-number answer or a cancelled box shows the critical error message.
        EXPECT_EQ(m.size(), c.error ? 1 : 0);
        if (c.error) {
            EXPECT_EQ(m[0].toObject()[QStringLiteral("text")].toString(), QStringLiteral("错误的数据输入！！！"));
            EXPECT_EQ(m[0].toObject()[QStringLiteral("title")].toString(), QStringLiteral("提示"));
            EXPECT_EQ(m[0].toObject()[QStringLiteral("icon")].toString(), QStringLiteral("critical"));
        }
    }
}

// Mends a rounding that emptied a cell it could not round, losing the typed angle.
TEST(SheetAngleRounding, RoundsEveryAngleCellAndKeepsWhatItCannotTreat)
{
    test::TempHome home;
    TraverseSheet s;
    home.context.setSheet(&s);
    showRows(s, 1); // hidden rows are treated too
    // Angles are in degrees, minutes and seconds: 12.34595 is 12°34'59.5", which rounds up to
    // 12°35' and prints 12.3500, not 12.3460. 12.34565 becomes 12.3456 while -12.34575 becomes
    // -12.3458, so a half second goes to the even second. The other cells, and the distance, stay
    // as typed.
    const struct {
        int cell;
        const char* before;
        const char* after;
    } cases[] = {
        {stationCell(0, Column::Angle), "123.45175", "123.4518"},
        {stationCell(1, Column::Angle), "12.34565", "12.3456"},
        {LastStationAngle, "12.34595", "12.3500"},
        {stationCell(0, Column::ForeVertical), "-12.34575", "-12.3458"},
        {stationCell(11, Column::BackVertical), "45.3", "45.3"},
        {stationCell(0, Column::BackVertical), "", ""},
        {stationCell(1, Column::BackVertical), "90", "90"},
        {stationCell(2, Column::BackVertical), "12.34561", "12.34561"}, // no result: kept, so no typed angle is lost
        {stationCell(3, Column::BackVertical), "0.00000", "0.00000"},
        {stationCell(0, Column::Distance), "1.23455", "1.23455"}, // a distance is no angle
    };
    for (const auto& c : cases)
        s.setStationText(c.cell, QString::fromUtf8(c.before));
    // The command treats every angle cell, shown or hidden, and asks nothing, so no event is
    // recorded.
    shuijiqiqwijjobj_Click(home.context);
    for (const auto& c : cases)
        EXPECT_EQ(s.stationText(c.cell), QString::fromUtf8(c.after)) << "cell " << c.cell;
    EXPECT_TRUE(home.ui.events().isEmpty());
}

TEST(SheetCommands, RegisteredByItemName)
{
    // Each menu item name must have a command after registerSheetCommands.
    CommandRegistry registry;
    registerSheetCommands(registry);
    for (const char* item : {"Command9", "Command10", "Command11", "Command34", "newfile", "printsj", "Label39",
                             "tiquyizhidianshuiju", "shuijiqiqwijjobj"})
        EXPECT_TRUE(registry.has(QString::fromLatin1(item))) << item;

    // 新建导线文件 asks as 清空 does.
    test::TempHome home;
    TraverseSheet s;
    home.context.setSheet(&s);
    s.setKnownText(StartOrientation.name, QStringLiteral("A"));
    home.answer(QStringLiteral("button"), QStringLiteral("Yes"));
    // newfile, run by name and answered Yes, empties the sheet as Command9 does.
    EXPECT_TRUE(registry.run(QStringLiteral("newfile"), home.context));
    EXPECT_EQ(s.knownText(StartOrientation.name), QString());
}
