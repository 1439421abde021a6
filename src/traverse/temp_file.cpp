/*
 * Saves the sheet to a fixed scratch file and loads it back. The file is a flat list of lines: the
 * last station's name and angle, the fourteen known-point cells, and then the grid cells of the
 * rows in use, nine per row, each padded to ten characters. Command10 writes this layout and
 * Command11 reads it, so tempFileLines and loadTempFileLines must change together.
 */
#include "temp_file.h"

#include "sheet.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace kelvor::traverse {

namespace {

// Two last-station lines plus fourteen known-point lines come before the first grid cell.
constexpr int HeaderLines = 16;
constexpr int CellWidth = 10;

} // namespace

QString tempFilePath()
{
    return paths::scratch(QStringLiteral("read.tmp"));
}

QString tempCellLine(const QString& text)
{
    const QString t = TrimBlanks(text);
    // Shorter text is padded to ten characters, e.g. "12.5" gets six blanks; text of ten or more
    // characters gets one trailing blank.
    const qsizetype pad = t.size() < CellWidth ? CellWidth - t.size() : 1;
    return t + QString(pad, QLatin1Char(' '));
}

QStringList tempFileLines(const TraverseSheet& sheet)
{
    QStringList lines;
    lines << sheet.stationText(LastStationName) << sheet.stationText(LastStationAngle);
    for (int i = 0; i < KnownCells; ++i)
        lines << sheet.knownText(i);
    // Only rows before the first hidden row are written: three rows in use give 27 cell lines and
    // 43 lines in all.
    const int cells = sheet.rowsInUse() * StationColumns;
    for (int m = 0; m < cells; ++m)
        lines << tempCellLine(sheet.stationText(m));
    return lines;
}

std::optional<QStringList> checkTempFileLines(const QStringList& lines)
{
    // 16 header lines, then at least one cell; cells 0..109 at most.
    if (lines.size() <= 20 || lines.size() > HeaderLines + StationCells)
        return std::nullopt;
    return lines;
}

void loadTempFileLines(TraverseSheet& sheet, const QStringList& lines)
{
    // Everything is emptied and every row shown first, so nothing of the previous sheet survives a
    // shorter file.
    for (int i = 0; i < KnownCells; ++i)
        sheet.setKnownText(i, QString());
    for (int k = 0; k < StationCells; ++k)
        sheet.setStationText(k, QString());
    sheet.showAllRows();

    sheet.setStationText(LastStationName, TrimBlanks(lines.value(0)));
    sheet.setStationText(LastStationAngle, TrimBlanks(lines.value(1)));
    for (int i = 0; i < KnownCells; ++i)
        sheet.setKnownText(i, TrimBlanks(lines.value(2 + i)));
    // Lines 125 and 126, where present, land in the last station's cells.
    for (int m = 0; HeaderLines + m < lines.size() && m < StationCells; ++m)
        sheet.setStationText(m, TrimBlanks(lines.at(HeaderLines + m)));
    // Rows from the first blank name on are hidden again, starting at row 1 so that row 0 stays
    // shown.
    sheet.hideRowsFromFirstBlankName(1);
}

void Command10_Click(Context& ctx)
{
    TraverseSheet* sheet = ctx.sheet();
    if (!sheet)
        return;
    // Saving is refused only when the first orientation name and the first row's name are both
    // empty.
    if (sheet->knownText(StartOrientation.name).isEmpty()
        && sheet->stationText(stationCell(0, Column::Name)).isEmpty()) {
        ctx.ui().message(QStringLiteral("数据格式的不正确性及不完整！不能保存。"), QStringLiteral("保存"),
                         Icon::Information);
        return;
    }
    // Hiding first makes rowsInUse leave out the trailing blank rows, so they are not written.
    sheet->hideRowsFromFirstBlankName(1);
    const QString path = tempFilePath();
    try {
        writeTextLines(path, tempFileLines(*sheet));
    } catch (const RunError&) {
        ctx.ui().message(QStringLiteral("错误！！"));
        return;
    }
    ctx.ui().message(QStringLiteral("临时文件存为:") + path + QStringLiteral("。"), QStringLiteral("成功保存"),
                     Icon::Information);
}

void Command11_Click(Context& ctx)
{
    TraverseSheet* sheet = ctx.sheet();
    if (!sheet)
        return;
    std::optional<QStringList> lines;
    try {
        // A read failure and a line count out of range lead to the same message.
        lines = checkTempFileLines(readDataLines(tempFilePath()));
    } catch (const RunError&) {
        lines.reset();
    }
    if (!lines) {
        ctx.ui().message(QStringLiteral("格式不对或找不到该文件，请核对后再试"), emptyTitle(), Icon::Exclamation);
        return;
    }
    loadTempFileLines(*sheet, *lines);
}

} // namespace kelvor::traverse
