/*
 * Applies the Gauss projection correction to the sheet's measured distances. The approximate
 * eastings it uses are read from watch.txt. computeProjection first checks that watch.txt has one
 * line per station row plus the last station, with names matching the sheet. It then computes each
 * leg's Do from D and the two eastings and builds a text report, using placeAt to set out its
 * columns. The click handler writes that report to two files, puts each Do back into the sheet's
 * distance cells marked red, and opens the report.
 */
#include "projection.h"

#include "sheet.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace kelvor::traverse {

namespace {

// Rm is in kilometres, like the eastings in the formula, so the ratio in projectedDistance has no
// unit.
constexpr double kRm = 6363.7;

// Puts an item at a 1-based column; a line already past it moves the item
// to the same column of a new line.
void placeAt(QStringList& lines, int column, const QString& item)
{
    QString& line = lines.last();
    // A line already at or past the column cannot take the item there, so the item starts a new
    // line indented to the same column.
    if (line.size() >= column) {
        lines << QString(column - 1, QLatin1Char(' ')) + item;
        return;
    }
    // For example, a 3-character line and column 20 get 16 blanks, so the item starts at character
    // 20.
    line += QString(column - 1 - line.size(), QLatin1Char(' ')) + item;
}

QString dashes() { return QString(68, QLatin1Char('-')); }

} // namespace

double projectedDistance(double D, double y0, double y1)
{
    // Eastings come in metres and are turned into kilometres: y0 = y1 = 540000 gives ym = 40, and
    // for D = 1000 the factor 1 + 1600 / (2 * 6363.7²) gives Do ≈ 1000.020.
    const double ym = (y0 / 1000 + y1 / 1000) / 2 - 500;
    return D * (1 + ym * ym / (2 * kRm * kRm));
}

bool computeProjection(const TraverseSheet& sheet, const QStringList& watch, ProjectionResult& result)
{
    const int rows = sheet.rowsInUse();
    // watch.txt must hold exactly one line per row in use plus one for the last station; otherwise
    // nothing is computed and result is left untouched.
    if (watch.size() != rows + 1)
        return false;
    for (int k = 0; k < watch.size(); ++k) {
        const int name = k < rows ? stationCell(k, Column::Name) : LastStationName;
        const QString expected = TrimBlanks(sheet.stationText(name));
        // The first blank field of each line must equal the trimmed name of the matching station,
        // and a blank station name rejects the whole file.
        if (orEmpty(BlankField(watch[k], 1)) != expected || expected.isEmpty())
            return false;
    }

    std::vector<double> y;
    for (const QString& line : watch) {
        const QString easting = orEmpty(BlankField(line, 3));
        // The easting is the third blank field of each line.
        FigureOf(easting); // too large for a double: junk, not error 6
        y.push_back(StrictNumber(easting));
    }

    QStringList& L = result.report;
    L << QStringLiteral("成果报告：");
    L << QStringLiteral("--------------------------边 长 投 影 改 化 ------------------------");
    L << QString();
    placeAt(L, 1, QStringLiteral("     方  向"));
    placeAt(L, 20, QStringLiteral("( Y0 )"));
    placeAt(L, 31, QStringLiteral("( Y1 )"));
    placeAt(L, 42, QStringLiteral("( D )"));
    placeAt(L, 52, QStringLiteral("( Do )   ( v )"));

    result.distances.clear();
    // There is one leg per row: leg k runs from row k to row k+1, or to the last station for the
    // final row.
    for (int k = 0; k + 1 < watch.size(); ++k) {
        const double D = LeadingNumber(sheet.stationText(stationCell(k, Column::Distance)));
        const double Do = projectedDistance(D, y[size_t(k)], y[size_t(k + 1)]);
        const QString DoText = FormatPattern(Do, QStringLiteral("###.000"));
        // Do is kept as its three-decimal text, and this rounded text is what the click handler
        // writes back into the sheet.
        result.distances.push_back(DoText);

        const QString next = k + 1 < rows ? sheet.stationText(stationCell(k + 1, Column::Name))
                                      : TrimBlanks(sheet.stationText(LastStationName));
        L << QString();
        placeAt(L, 1, sheet.stationText(stationCell(k, Column::Name)));
        placeAt(L, 8, QStringLiteral("->"));
        placeAt(L, 12, next);
        placeAt(L, 18,
                QStringLiteral("   ") + FormatPattern(y[size_t(k)], QStringLiteral("0.0")) + QStringLiteral("   ")
                    + FormatPattern(y[size_t(k + 1)], QStringLiteral("0.0")) + QStringLiteral("   ")
                    + FormatPattern(D, QStringLiteral("0.000")) + QStringLiteral("   ") + DoText
                    + QStringLiteral("  ")
                    + FormatPattern(D - LeadingNumber(DoText), QStringLiteral("0.000")));
    }
    L << dashes();
    L << QStringLiteral("计算公式：Do=D*(1+((Y1+Y2)/2-500)^2)/(2*Rm^2))");
    L << QStringLiteral("          D:实测平距 Do:改正后平距 Rm=6363.700 v:边长改正量(单位:米)");
    L << QStringLiteral("          Y0、Y1为两点的概略Y坐标，以公里为单位计算");
    L << dashes();
    return true;
}

void bianchangtaoyinggai_Click(Context& ctx)
{
    Ui& ui = ctx.ui();
    const QString question = QStringLiteral("在进行投高斯投影改化前需使用“导线平差”计算后才能进行，是否继续？")
                             + QStringLiteral("\r\n") + QStringLiteral("计算公式：Do=D*(1+((Y1+Y2)/2-500)^2)/(2*Rm^2))")
                             + QStringLiteral("\r\n")
                             + QStringLiteral("D:实测平距 Do:改正后平距 Rm=6363.700  Y1、Y2以公里为单位");
    if (ui.message(question, QStringLiteral("重要提示"), Icon::Critical, Buttons::YesNo) != Answer::Yes)
        return;
    TraverseSheet* sheet = ctx.sheet();
    if (!sheet)
        return;
    try {
        const QString watchPath = paths::scratch(QStringLiteral("watch.txt"));
        const QStringList watch = readDataLines(watchPath);
        ProjectionResult result;
        if (!computeProjection(*sheet, watch, result)) {
            ui.message(QStringLiteral("watch.txt 中的点与导线表的测站不一致，请先进行“导线平差”计算！"),
                       QStringLiteral("错误"), Icon::Critical);
            return;
        }
        writeTextLines(QStringLiteral("d:\\bak.txt"), result.report);
        // watch.txt is overwritten by the report, so the eastings it held are gone once this
        // command has run.
        writeTextLines(watchPath, result.report);
        // There is one distance per row in use, so each row's distance cell gets its leg's Do.
        for (size_t k = 0; k < result.distances.size(); ++k) {
            const int cell = stationCell(int(k), Column::Distance);
            sheet->setStationText(cell, result.distances[k]);
            sheet->setCellRed(cell, true);
        }
        ui.openTextWindow(watchPath);
    } catch (const RunError& e) {
        // The error number is shown only when toldBadData returns false.
        if (!toldBadData(ui, e, paths::scratch(QStringLiteral("watch.txt"))))
            ui.message(QStringLiteral("错误号：") + SignedNumberText(e.number()), QStringLiteral("错误"),
                       Icon::Critical);
    }
}

void distgsty_Click(Context& ctx)
{
    bianchangtaoyinggai_Click(ctx);
}

} // namespace kelvor::traverse
