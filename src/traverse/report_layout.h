#pragma once
#include <QString>
#include <QStringList>

#include <span>

namespace kelvor::traverse {

// The columns of the adjustment report (.CG): the widths its writer pads
// them to and the windows its readers cut values from, in one place so that
// a column cannot move for one side only. A reader's window is often wider
// than the column (a sign, a long name) and was fixed by the reports
// already on disk, so it is data of its own, not derived from the widths.
struct ReportColumn {
    int width = 0; // padded to this many characters; 0 leaves the row's last column as it is
    int from = 0;  // where a reader's window starts; negative: that many characters from the end
    int count = 0; // the window's length; 0 when no reader looks at the column
};

// One table of the report: its header line and the unit line under it, as
// written (readers find them trimmed), the blanks before a row's first
// column, and whether readers count their windows in the trimmed row.
struct ReportTable {
    const char16_t* header;
    const char16_t* units; // "" for a table without one
    int indent;
    std::span<const ReportColumn> columns;
    bool readTrimmed;
};

namespace report {

inline constexpr char16_t Title[] = u"导 线 平 差 计 算";
inline constexpr int TitleIndent = 32;
// The section rules: 32 dashes, the section's name, then dashes to the page's width.
inline constexpr int RuleLead = 32;
inline constexpr char16_t KnownSection[] = u"已知点数据";
inline constexpr int KnownSectionTail = 34;
// Known-point lines: the name, then these tokens each before its value.
inline constexpr char16_t XToken[] = u"X=";
inline constexpr char16_t YToken[] = u"Y=";
inline constexpr char16_t HToken[] = u"H=";

enum Observation { ObsName, ObsAngle, ObsDistance };
inline constexpr ReportColumn ObservationColumns[] = {{11, 0, 10}, {11, 10, 12}, {11, 22, 12}};
inline constexpr ReportTable Observations{u"                      [ Name ]    [   β   ]  [  S  ]  ", u"", 23,
                                          ObservationColumns, true};

enum Vertical { VName, VDistance, VForeVertical, VForeInstrument, VForeTarget, VBackVertical, VBackInstrument,
                VBackTarget };
inline constexpr ReportColumn VerticalColumns[] = {{9},         {11},        {11, 18, 11}, {10, 28, 10},
                                                   {9, 39, 9},  {11, 49, 11}, {9, 59, 9},  {4, 67, 13}};
inline constexpr ReportTable Verticals{
    u"[ Name ]   [ S ]      [V往]      [i]      [ ν ]     [V返]      [i]      [ν]", u"", 1, VerticalColumns, true};

enum Plane { PName, PDx, PVx, PDy, PVy, PX, PY };
inline constexpr ReportColumn PlaneColumns[] = {{9, 0, 10}, {13}, {7}, {12}, {9}, {15, 48, 17}, {0, 64, 16}};
inline constexpr ReportTable Planes{u"[ 点 号 ]  [ △X ]    [ Vx ]  [ △Y ]     [Vy ]     [  X  ]        [  Y  ]",
                                    u"  Name       (m)       (mm)     (m)       (mm)        (m)            (m)", 1,
                                    PlaneColumns, false};

enum Height { HName, HDistance, HR, HFore, HBack, HMean, HV, HHeight };
inline constexpr ReportColumn HeightColumns[] = {{9}, {10}, {9}, {10}, {10}, {10}, {9}, {0, -10, 10}};
inline constexpr ReportTable Heights{u"[点 号]    [ S ]    [ R ]    [△h往]   [△h返]   [△h中]   [ v ]    [ H ]",
                                     u" Name       (m)     (mm)       (m)       (m)      (m)      (mm)      (m)", 1,
                                     HeightColumns, true};

} // namespace report

// A section rule: RuleLead dashes, the title, `tail` dashes.
QString reportRule(const QString& title, int tail);
// The rule that opens the known points, trimmed as readers compare it.
QString knownPointsRule();
// A header or unit line as readers compare it.
QString reportMarker(const char16_t* line);

// A row of the table: its indent, then each cell padded to its column.
QString reportRow(const ReportTable& table, const QStringList& cells);
// The window of a column in a row as read from the file (trimmed first
// where the table's readers count in the trimmed row).
QString reportCell(const ReportTable& table, const QString& row, int column);

} // namespace kelvor::traverse
