/*
 * Writes and reads report rows through the column tables in report_layout.h, so the writer's
 * padding and the readers' windows share one layout. Rows are built by padding each cell to its
 * column's width, and cells are cut back out by each column's window.
 */
#include "report_layout.h"

#include "routines/routines.h"

namespace kelvor::traverse {

QString reportRule(const QString& title, int tail)
{
    return QString(report::RuleLead, QLatin1Char('-')) + title + QString(tail, QLatin1Char('-'));
}

QString knownPointsRule()
{
    return reportRule(QString::fromUtf16(report::KnownSection), report::KnownSectionTail);
}

QString reportMarker(const char16_t* line)
{
    return TrimBlanks(QString::fromUtf16(line));
}

QString reportRow(const ReportTable& table, const QStringList& cells)
{
    QString row(table.indent, QLatin1Char(' '));
    size_t i = 0;
    for (const QString& cell : cells) {
        const int width = table.columns[i++].width;
        // A width of 0 appends the cell as it is, which is used for a row's last column.
        row += width > 0 ? PadRight(cell, width) : cell;
    }
    return row;
}

QString reportCell(const ReportTable& table, const QString& row, int column)
{
    const ReportColumn& c = table.columns[size_t(column)];
    const QString line = table.readTrimmed ? TrimBlanks(row) : row;
    // A negative start takes characters from the end: the height column {0, -10, 10} reads
    // row.right(10), while the plane X column reads 17 characters from position 48.
    return c.from < 0 ? line.right(-c.from) : line.mid(c.from, c.count);
}

} // namespace kelvor::traverse
