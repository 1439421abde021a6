/*
 * Turns keys in the known-point boxes and station cells into focus moves and sheet edits, and
 * holds the sheet commands that clear it, shift target heights and round angles. The key handlers
 * return a SheetKeyEffect for the window to apply; they write to the sheet themselves only for
 * Shift+Delete, PageUp/PageDown, Escape and Enter's fill-in help. Focus moves consult
 * firstHiddenCell and cellVisible, so the focus does not land on a hidden row.
 * registerSheetCommands binds menu and button item names to their click handlers.
 */
#include "sheet_rules.h"

#include "data_file.h"
#include "known_points.h"
#include "list_output.h"
#include "sheet.h"
#include "temp_file.h"

#include "routines/routines.h"
#include "platform/commands.h"
#include "platform/context.h"
#include "platform/errors.h"

#include <utility>

namespace kelvor::traverse {

namespace {

SheetFocus focusKnown(int i, SheetFocus::Caret caret = SheetFocus::SelectAll)
{
    return {SheetFocus::Known, i, caret};
}

SheetFocus focusCell(int k, SheetFocus::Caret caret = SheetFocus::SelectAll)
{
    return {SheetFocus::Cell, k, caret};
}

// Marks the key as taken, so the box's own editing does not act on it as well.
SheetKeyEffect moveTo(const SheetFocus& f)
{
    return {f, true};
}

} // namespace

SheetFocus nextAfterKnown(int i)
{
    // Known cells go in index order, A 0..2, B 3..6, D 7..9, C 10..13, and then on to grid cell 0.
    return i < KnownCells - 1 ? focusKnown(i + 1) : focusCell(0);
}

SheetFocus nextAfterCell(const TraverseSheet& sheet, int k)
{
    // Within the grid the next cell is taken if shown; otherwise the focus jumps to the last
    // station. For example, with rows 0..2 shown, cell 26 goes to 108 because 27 is hidden.
    if (k < GridCells - 1 && sheet.cellVisible(k + 1))
        return focusCell(k + 1);
    if (k < GridCells)
        return focusCell(GridCells);
    if (k == GridCells)
        return focusCell(GridCells + 1);
    // From cell 109, or any index above it, the focus goes to the clear button.
    return {SheetFocus::ClearButton, -1, SheetFocus::SelectAll};
}

SheetKeyEffect knownBoxKey(TraverseSheet& sheet, int i, int key, bool shiftOnly)
{
    switch (key) {
    // Only Shift+Delete clears the whole sheet; a plain Delete is left to the box.
    case vk::Delete:
        if (shiftOnly) {
            sheet.clearSheet();
            return {{}, true};
        }
        break;
    case vk::Down:
        // Down moves from an orientation name to the station name of the same end (A to B, D to
        // C); Up, below, moves back.
        if (i == StartOrientation.name || i == EndOrientation.name)
            return moveTo(focusKnown(i == StartOrientation.name ? StartStation.name : EndStation.name,
                                     SheetFocus::Start));
        break;
    case vk::Up:
        if (i == StartStation.name || i == EndStation.name)
            return moveTo(focusKnown(i == StartStation.name ? StartOrientation.name : EndOrientation.name,
                                     SheetFocus::Start));
        break;
    case vk::PageUp:
    case vk::PageDown:
        // A name of the start (or end) pair empties both points' figures.
        for (const auto& [orientation, station] :
             {std::pair{StartOrientation, StartStation}, std::pair{EndOrientation, EndStation}}) {
            if (i != orientation.name && i != station.name)
                continue;
            // Only the figures are emptied: X and Y of the orientation point and X, Y and H of the
            // station. The names stay. From a non-name cell the key passes untaken.
            for (int c : {orientation.x, orientation.y, station.x, station.y, station.h})
                sheet.setKnownText(c, QString());
            return {{}, true};
        }
        break;
    case vk::Left:
        // Shift+Left and Shift+Right step through the known cells by index and stop at 0 and 13.
        if (shiftOnly && i > 0)
            return moveTo(focusKnown(i - 1));
        break;
    case vk::Right:
        if (shiftOnly && i < KnownCells - 1)
            return moveTo(focusKnown(i + 1));
        break;
    case vk::Enter:
        return moveTo(nextAfterKnown(i));
    default:
        break;
    }
    return {};
}

SheetKeyEffect cellKey(TraverseSheet& sheet, int k, int key, bool caretAtStart, bool caretAtEnd)
{
    // F bounds Right and Down to the shown rows.
    const int F = sheet.firstHiddenCell();
    const auto moveIfShown = [&](int target, SheetFocus::Caret caret) -> SheetKeyEffect {
        // A target that does not exist or is hidden leaves the key untaken, so the box handles it.
        if (target < 0 || target >= StationCells || !sheet.cellVisible(target))
            return {};
        return moveTo(focusCell(target, caret));
    };

    switch (key) {
    case vk::Left:
        // Left leaves a cell only with the caret at its start; from 108 it reaches 107 only when
        // row 11 is shown.
        if (k == 0 || !caretAtStart)
            return {};
        return moveIfShown(k - 1, SheetFocus::Start);
    case vk::Right:
        // Right stops at the last shown grid cell and at 109. With every row shown, 107 does not
        // move on to 108; 108 does move to 109.
        if (k == F - 1 || k == LastStationAngle || !caretAtEnd)
            return {};
        return moveIfShown(k + 1, SheetFocus::End);
    case vk::Up:
        // Up moves one row; from 108 or 109 it reaches 99 or 100 when row 11 is shown.
        if (k - StationColumns < 0)
            return {};
        return moveIfShown(k - StationColumns, SheetFocus::Start);
    case vk::Down:
        // Down is refused past F-1: with F = 36, cell 30 would go to 39 and stays put. From 108
        // and 109 it never moves.
        if (k + StationColumns > F - 1)
            return {};
        return moveIfShown(k + StationColumns, SheetFocus::Start);
    case vk::Escape:
        // Escape empties the cell and takes the key; the focus stays.
        sheet.setStationText(k, QString());
        return {{}, true};
    case vk::Enter:
        break;
    default:
        return {};
    }

    // Enter: the sheet's fill-in help first, then on as with Tab, so a row
    // shown here takes the focus.
    if (k < GridCells) {
        const int r = rowOf(k);
        const Column c = columnOf(k);
        // The value is copied over whatever fore instrument height the row already holds. Row 0
        // has no earlier row and gets nothing.
        if (c == Column::ForeVertical && r >= 1) // the last sight's back instrument height
            sheet.setStationText(stationCell(r, Column::ForeInstrument),
                                 sheet.stationText(stationCell(r - 1, Column::BackInstrument)));
        // Label index is row + 1, so finishing row 2 shows row 3 and paints label 4 red. Row 11
        // has no next row here.
        if (c == Column::BackTarget && r + 1 < StationRows) {
            const int next = r + 1;
            sheet.setRedLabel(next + 1);
            sheet.setRowVisible(next, true);
        }
    }
    // The advance runs after the fill-in, so a row just shown here is already visible to
    // nextAfterCell.
    return moveTo(nextAfterCell(sheet, k));
}

void Command9_Click(Context& ctx)
{
    TraverseSheet* sheet = ctx.sheet();
    // The question is asked even when there is no sheet to clear.
    const Answer a = ctx.ui().message(QStringLiteral("确定要清除所有的数据吗？"), QStringLiteral("清除"),
                                      Icon::Exclamation, Buttons::YesNo);
    if (!sheet)
        return;
    if (a == Answer::Yes)
        sheet->clearSheet();
    // This runs on Yes and No alike; a label of 0, the last station's line, is left red.
    if (sheet->redLabel() >= 1)
        sheet->setRedLabel(-1);
}

void newfile_Click(Context& ctx)
{
    // The same handler, question included.
    Command9_Click(ctx);
}

void Text21_DblClick(Context& ctx, int h)
{
    TraverseSheet* sheet = ctx.sheet();
    if (!sheet)
        return;
    int rows = StationRows;
    // rows becomes the count of leading rows whose ForeTarget cell is shown, counted before the
    // column is checked.
    for (int r = 0; r < StationRows; ++r) {
        if (!sheet->cellVisible(stationCell(r, Column::ForeTarget))) {
            rows = r;
            break;
        }
    }
    // Only column 5 (ForeTarget) and column 8 (BackTarget) are shifted.
    if (Column(h) != Column::ForeTarget && Column(h) != Column::BackTarget)
        return;

    const QString answer = ctx.ui().input(QStringLiteral("请输入要改正的常数(区分正负号，单位为米)！！ "),
                                          QStringLiteral("常数"), QStringLiteral("0.01"));
    const std::optional<double> v = ParseNumber(answer);
    if (!v) {
        ctx.ui().message(QStringLiteral("错误的数据输入！！！"), QStringLiteral("提示"), Icon::Critical);
        return;
    }
    // A constant above 10 is dropped without a message; negative constants of any size are
    // applied.
    if (*v > 10)
        return;
    for (int r = 0; r < rows; ++r) {
        const int cell = stationCell(r, Column(h));
        // Every shown row is rewritten, empty cells included, with three decimals.
        const double a = LeadingNumber(TrimBlanks(sheet->stationText(cell)));
        sheet->setStationText(cell, addling(a + *v, 3));
    }
}

void shuijiqiqwijjobj_Click(Context& ctx)
{
    TraverseSheet* sheet = ctx.sheet();
    if (!sheet)
        return;
    // The list covers 12 row angles, the last station's angle and 24 vertical angles, 37 cells in
    // all, whether shown or hidden.
    QList<int> cells;
    for (int r = 0; r < StationRows; ++r)
        cells << stationCell(r, Column::Angle);
    cells << LastStationAngle;
    for (Column c : {Column::ForeVertical, Column::BackVertical})
        for (int r = 0; r < StationRows; ++r)
            cells << stationCell(r, c);
    for (int cell : cells) {
        try {
            // A typed angle is never emptied: no result keeps the text.
            if (const std::optional<QString> r = jjobj(sheet->stationText(cell)))
                sheet->setStationText(cell, *r);
        } catch (const RunError&) {
            // no decimal point: the cell stays as typed
        }
    }
}

// Each name must match the window's item name for the click to reach its handler.
void registerSheetCommands(CommandRegistry& registry)
{
    registry.add(QStringLiteral("Command9"), Command9_Click);
    registry.add(QStringLiteral("Command10"), Command10_Click);
    registry.add(QStringLiteral("Command11"), Command11_Click);
    registry.add(QStringLiteral("Command34"), Command34_Click);
    registry.add(QStringLiteral("newfile"), newfile_Click);
    registry.add(QStringLiteral("printsj"), printsj_Click);
    registry.add(QStringLiteral("Label39"), Label39_DblClick);
    registry.add(QStringLiteral("tiquyizhidianshuiju"), tiquyizhidianshuiju_Click);
    registry.add(QStringLiteral("shuijiqiqwijjobj"), shuijiqiqwijjobj_Click);
}

} // namespace kelvor::traverse
