#include "report_loader.h"

#include "report_layout.h"
#include "sheet.h"

#include "platform/common_dialog.h"
#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/text_file.h"

#include <array>
#include <optional>

namespace kelvor::traverse {

namespace {

using namespace report;

const QString kKnownMarker = knownPointsRule();
const QString kObservationMarker = reportMarker(Observations.header);
const QString kVerticalMarker = reportMarker(Verticals.header);
const QString kOpenFailed = QStringLiteral("文件打开错误！,请检查是否为正确的导线文件。");

struct NotAReport {};

// What a report puts into the sheet; cells without a value are not written.
struct Parsed {
    std::array<std::optional<QString>, KnownCells> known;
    std::array<std::optional<QString>, StationCells> stations;

    void setStation(int row, Column column, const QString& text) { stations[size_t(stationCell(row, column))] = text; }
};

// Position of a "X="-style token that starts the line or follows a blank,
// from `from` on; -1 when none.
qsizetype findToken(const QString& t, const QString& token, qsizetype from)
{
    qsizetype p = t.indexOf(token, from);
    while (p > 0 && t[p - 1] != QLatin1Char(' '))
        p = t.indexOf(token, p + 1);
    return p;
}

// The value after a token, up to the next blank. Returns the position after it.
qsizetype valueAfter(const QString& t, qsizetype tokenPos, QString& value)
{
    const qsizetype start = tokenPos + 2;
    qsizetype end = t.indexOf(QLatin1Char(' '), start);
    if (end < 0)
        end = t.size();
    value = t.mid(start, end - start);
    return end;
}

// A value the sheet takes as typed; one whose number is too large for a
// double is no report's.
const QString& figure(const QString& value)
{
    try {
        FigureOf(value);
    } catch (const RunError&) {
        throw NotAReport{};
    }
    return value;
}

// name, X, Y and (for the two stations) H of a known-point line.
void parseKnown(const QString& line, const KnownPointCells& cells, Parsed& out)
{
    const QString t = TrimBlanks(line);
    const qsizetype x = findToken(t, QString::fromUtf16(XToken), 0);
    if (x < 0)
        throw NotAReport{};
    QString xv, yv, hv;
    qsizetype pos = valueAfter(t, x, xv);
    const qsizetype y = findToken(t, QString::fromUtf16(YToken), pos);
    if (y < 0)
        throw NotAReport{};
    pos = valueAfter(t, y, yv);
    const bool withHeight = cells.h >= 0;
    if (withHeight) {
        const qsizetype h = findToken(t, QString::fromUtf16(HToken), pos);
        if (h < 0)
            throw NotAReport{};
        valueAfter(t, h, hv);
    }
    out.known[size_t(cells.name)] = TrimBlanks(t.left(x));
    out.known[size_t(cells.x)] = figure(xv);
    out.known[size_t(cells.y)] = figure(yv);
    if (withHeight)
        out.known[size_t(cells.h)] = figure(hv);
}

const QString& lineAt(const QStringList& lines, qsizetype i)
{
    if (i >= lines.size())
        throw NotAReport{}; // read past the end of the file
    return lines[i];
}

QString verticalAngle(const QString& window)
{
    return FormatFixed(LeadingNumber(figure(window)), 4, 0);
}

Parsed parse(const QStringList& lines)
{
    if (lines.isEmpty())
        throw NotAReport{};
    Parsed out;

    // Known points: a later block loads over an earlier one.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (TrimBlanks(lines[i]) != kKnownMarker)
            continue;
        const QString b = lineAt(lines, i + 2);
        const QString a = lineAt(lines, i + 3);
        const QString c = lineAt(lines, i + 4);
        const QString d = lineAt(lines, i + 5);
        parseKnown(b, StartStation, out);
        parseKnown(c, EndStation, out);
        parseKnown(a, StartOrientation, out);
        parseKnown(d, EndOrientation, out);
        i += 5;
    }

    // Observation rows: name, angle, distance by window; the first row
    // without a distance is the last station.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (TrimBlanks(lines[i]) != kObservationMarker)
            continue;
        int r = 0;
        for (;;) {
            const QString t = TrimBlanks(lineAt(lines, ++i));
            if (t.isEmpty()) {
                out.stations[LastStationName] = QString();
                out.stations[LastStationAngle] = QString();
                break;
            }
            const QString name = reportCell(Observations, t, ObsName);
            const QString angle = reportCell(Observations, t, ObsAngle);
            const QString distance = TrimBlanks(reportCell(Observations, t, ObsDistance));
            if (distance.isEmpty()) {
                out.stations[LastStationName] = name;
                out.stations[LastStationAngle] = figure(angle);
                break;
            }
            if (r == StationRows)
                throw NotAReport{}; // more stations than the sheet holds
            out.setStation(r, Column::Name, TrimBlanks(name));
            out.setStation(r, Column::Angle, figure(TrimBlanks(angle)));
            out.setStation(r, Column::Distance, figure(distance));
            ++r;
        }
    }

    // Vertical data: the first table only; its first row (station 1) has no leg.
    qsizetype i = 0;
    while (TrimBlanks(lineAt(lines, i)) != kVerticalMarker)
        ++i;
    lineAt(lines, ++i);
    int r = 0;
    for (++i; i < lines.size(); ++i) {
        const QString t = TrimBlanks(lines[i]);
        if (t.isEmpty())
            break;
        if (r == StationRows)
            throw NotAReport{};
        const auto cell = [&t](Vertical c) { return reportCell(Verticals, t, c); };
        out.setStation(r, Column::ForeVertical, verticalAngle(cell(VForeVertical)));
        out.setStation(r, Column::ForeInstrument, figure(TrimBlanks(cell(VForeInstrument))));
        out.setStation(r, Column::ForeTarget, figure(TrimBlanks(cell(VForeTarget))));
        out.setStation(r, Column::BackVertical, verticalAngle(cell(VBackVertical)));
        out.setStation(r, Column::BackInstrument, figure(TrimBlanks(cell(VBackInstrument))));
        out.setStation(r, Column::BackTarget, figure(TrimBlanks(cell(VBackTarget))));
        ++r;
    }
    return out;
}

void showLoadFailure(Context& ctx)
{
    ctx.ui().message(kOpenFailed, QStringLiteral("提示"), Icon::Critical);
}

} // namespace

LoadFailure LoadTraverseReport(TraverseSheet& sheet, const QString& path)
{
    QStringList lines;
    try {
        lines = readDataLines(path);
    } catch (const RunError& e) {
        return e.number() == err::FileNotFound || e.number() == err::PathNotFound ? LoadFailure::Missing
                                                                                   : LoadFailure::Other;
    }
    Parsed parsed;
    try {
        parsed = parse(lines);
    } catch (const NotAReport&) {
        return LoadFailure::Other;
    }

    for (int i = 0; i < KnownCells; ++i) {
        if (parsed.known[size_t(i)])
            sheet.setKnownText(i, *parsed.known[size_t(i)]);
    }
    // Rows of an earlier traverse must not survive below a shorter report.
    for (int i = 0; i < StationCells; ++i)
        sheet.setStationText(i, parsed.stations[size_t(i)].value_or(QString()));
    return LoadFailure::None;
}

void opencommandfile(Context& ctx, const QString& commandLine, const std::function<void()>& beforeMessage,
                     const std::function<void()>& afterMessage)
{
    if (TrimBlanks(commandLine).isEmpty() || !ctx.sheet())
        return;
    const QString path = commandLine.size() >= 2 ? commandLine.mid(1, commandLine.size() - 2) : QString();
    if (LoadTraverseReport(*ctx.sheet(), path) == LoadFailure::None)
        return;
    if (beforeMessage)
        beforeMessage();
    showLoadFailure(ctx);
    if (afterMessage)
        afterMessage();
}

void filelist_Click(Context& ctx)
{
    if (!ctx.sheet())
        return;
    switch (LoadTraverseReport(*ctx.sheet(), ctx.state().recentReport)) {
    case LoadFailure::None:
        break;
    case LoadFailure::Missing:
        ctx.ui().message(QStringLiteral("找不到该文件！"), QStringLiteral("错误"), Icon::Critical);
        break;
    case LoadFailure::Other:
        ctx.ui().message(QStringLiteral("未知的错误。"), QStringLiteral("错误"), Icon::Critical);
        break;
    }
}

void opendxfile_Click(Context& ctx)
{
    // No title of its own: the shared dialog shows the one the last command left.
    CommonDialog dialog(ctx);
    dialog.setFilter(QStringLiteral("平差结果文件(*.CG)|*.CG")).setFileName(QString());
    const QString path = dialog.showOpen();
    if (TrimBlanks(path).isEmpty())
        return;
    ctx.state().recentReport = path;
    ctx.settings().WriteSetting(QStringLiteral("Savelist1="), path);
    if (!ctx.sheet() || LoadTraverseReport(*ctx.sheet(), path) != LoadFailure::None)
        showLoadFailure(ctx);
}

} // namespace kelvor::traverse
