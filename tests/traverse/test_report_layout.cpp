#include "traverse/report_layout.h"

#include "routines/routines.h"

#include <gtest/gtest.h>


using namespace kelvor;
using namespace kelvor::traverse;

// A row written from the table and cut by the same table gives back every
// value a reader looks at, at the widest the report prints it: a width or a
// window changed on one side only fails here.
TEST(ReportLayout, RowsWrittenAreReadBack)
{
    const struct {
        const char* name;
        const ReportTable& table;
        QStringList cells;
    } cases[] = {
        {"observations", report::Observations, {"GPS-012345", "359.595999", "1234.567"}},
        {"verticals",
         report::Verticals,
         {"T12", "1234.567", "+89.5959", "1.555", "2.000", "-89.5959", "1.480", "1.500"}},
        {"verticals, first station", report::Verticals, {"T1", "", "", "", "", "", "", ""}},
        {"plane", report::Planes, {"T12", "-1234.5678", "+12.3", "+987.6543", "-7.5", "3456789.123", "512345.678"}},
        {"plane, first station", report::Planes, {"T1", "", "+0.0", "", "+0.0", "3456789.123", "512345.678"}},
        {"heights", report::Heights, {"T12", "1234.567", "+12.3", "+1.2345", "-1.2345", "[+1.2345]*", "-3.5", "1234.567"}},
    };
    for (const auto& c : cases) {
        const QString row = reportRow(c.table, c.cells);
        ASSERT_EQ(qsizetype(c.table.columns.size()), c.cells.size()) << c.name;
        EXPECT_TRUE(row.startsWith(QString(c.table.indent, QLatin1Char(' ')) + c.cells[0])) << c.name;
        for (qsizetype i = 0; i < c.cells.size(); ++i) {
            if (c.table.columns[size_t(i)].count > 0) {
                EXPECT_EQ(TrimBlanks(reportCell(c.table, row, int(i))), c.cells[i])
                    << c.name << ", column " << i << ": " << row.toStdString();
            }
        }
    }
}
