/*
 * Reads the plane-result sections of a GPS adjustment report and serves two menu commands with
 * them. readGpsAdjustmentResult finds each marker line, skips the heading and sorts the following
 * lines into point lines and baseline lines. gpsPlaneRows turns the point lines into list rows,
 * and gpsBaselines pairs each baseline line with the point line above it. planePass is shared by
 * both commands: it asks for the report, writes the rows to watch.txt and returns the section.
 * dwar_gpsjx_Click then looks up both ends of each baseline by name in those rows and draws one
 * polyline per baseline whose ends are both found.
 */
#include "gps_results.h"

#include "file_failure.h"
#include "platform/common_dialog.h"
#include "routines/routines.h"
#include "cad/cad.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace kelvor::coords {

namespace {

const QString Marker = QStringLiteral("二维平差最后的结果");
constexpr int HeadingLines = 5;
// Only the space counts as blank here. A line of 25 spaces followed by "G013" has a blank head, so
// it is a baseline line; a tab anywhere in the first 20 characters makes a point line.
constexpr int PointColumns = 20;

// Both callers pass an already trimmed line, so leading blanks never shift the field numbering.
QString field(const QString& line, int n)
{
    return orEmpty(BlankField(line, n));
}

bool isPointLine(const QString& line)
{
    // The untrimmed line is tested. A line shorter than 20 characters is tested whole, and since
    // blank lines end the section first, any such short line is a point line.
    const QString head = line.left(PointColumns);
    for (QChar c : head) {
        if (c != QLatin1Char(' '))
            return true;
    }
    return false;
}

} // namespace

std::vector<GpsResultLine> readGpsAdjustmentResult(const QStringList& lines, int limit)
{
    std::vector<GpsResultLine> out;
    // i survives across sections, so the next marker search resumes where the previous section
    // stopped, whether it ended at its limit or not.
    qsizetype i = 0;
    for (;;) {
        while (i < lines.size() && TrimBlanks(lines[i]) != Marker)
            ++i;
        // When no further marker is found, the sections collected so far are returned; this is
        // empty when no marker was found at all.
        if (i == lines.size())
            return out;
        // The heading lines are skipped unseen, so a blank heading line does not end the section.
        i += 1 + HeadingLines;
        // n counts lines within one section only. When it reaches limit without a blank line,
        // control returns to the marker search starting from the line after the cut.
        for (int n = 0; n < limit; ++n, ++i) {
            if (i >= lines.size())
                return out;
            const QString& line = lines[i];
            const QString t = TrimBlanks(line);
            // A blank line ends the whole read, not just this section, so markers after it are
            // never searched for.
            if (t.isEmpty())
                return out;
            GpsResultLine r;
            r.point = isPointLine(line);
            if (r.point) {
                r.name = field(t, 1);
                r.x = field(t, 2);
                r.y = field(t, 3);
                FigureOf(r.x); // copied on as typed: a number too large is junk
                FigureOf(r.y);
                // This is the first four characters of the trimmed line. For example, "G012
                // 3456.1 ..." gives "G012".
                r.from = TrimBlanks(t.left(4));
            } else {
                // This is the last four characters of the trimmed line. For example, "... G013"
                // gives "G013".
                r.to = TrimBlanks(t.right(4));
            }
            out.push_back(r);
        }
    }
}

QStringList gpsPlaneRows(const std::vector<GpsResultLine>& section)
{
    const QString pattern = QStringLiteral("#.000");
    const QString gap = QStringLiteral("   ");
    QStringList rows;
    for (const GpsResultLine& r : section) {
        // Baseline lines contribute no row.
        if (r.point)
            rows << r.name + gap + FormatPattern(r.x, pattern) + gap + FormatPattern(r.y, pattern);
    }
    return rows;
}

std::vector<GpsBaseline> gpsBaselines(const std::vector<GpsResultLine>& section)
{
    std::vector<GpsBaseline> out;
    // A baseline line that comes before any point line gets an empty from.
    QString from;
    for (const GpsResultLine& r : section) {
        if (r.point)
            from = r.from;
        else
            out.push_back({from, r.to});
    }
    return out;
}

std::optional<ListedPoint> findListedPoint(const QStringList& list, const QString& name)
{
    // The first row whose trimmed field 1 equals name wins. x and y are returned as the list text,
    // already in the "#.000" form, not as the report gave them.
    for (const QString& row : list) {
        const QString t = TrimBlanks(row);
        if (field(t, 1) == name)
            return ListedPoint{field(t, 1), field(t, 2), field(t, 3)};
    }
    return std::nullopt;
}

QString baselineTraceLine(const GpsBaseline& b, const ListedPoint& from, const ListedPoint& to)
{
    const QString five(5, QLatin1Char(' '));
    // The from name follows b.from with no gap. Five blanks separate the other fields, except two
    // before to.name and seven after it.
    return b.from + from.name + five + from.x + five + from.y + five + b.to + QStringLiteral("  ") + to.name
        + QString(7, QLatin1Char(' ')) + to.x + five + to.y;
}

namespace {

// The plane pass both commands make: the report chosen, read whole, and
// its point list written into watch.txt; the report's sections are
// returned as read up to `limit` lines, the network drawing's longer read.
// Nothing when the dialog is cancelled, nor after a report that is empty or
// not text, which is named before anything is written, nor when the
// network drawing's watch.txt cannot be written, which is said; a report
// that cannot be read, or the plane results' watch.txt that cannot be
// written, raises RunError.
std::optional<std::vector<GpsResultLine>> planePass(Context& ctx, int limit, QStringList* rows)
{
    const QString input = CommonDialog(ctx)
                              .setTitle(QStringLiteral("选择二维平差计算结果文件"))
                              .setFilter(QStringLiteral("数据文件|*.txt"))
                              .showOpen();
    // An empty or all-blank answer means the dialog was cancelled.
    if (TrimBlanks(input).isEmpty())
        return std::nullopt;
    std::vector<GpsResultLine> plane;
    std::vector<GpsResultLine> section;
    try {
        const QStringList lines = readDataLines(input);
        // A report that holds only blanks is treated as bad format. It is caught below and shown
        // like any other BadFileFormat.
        if (TrimBlanks(lines.join(QString())).isEmpty())
            raise(err::BadFileFormat);
        plane = readGpsAdjustmentResult(lines, GpsPlaneLineLimit);
        // For the baseline command the report is read twice: the 900-line read feeds the point
        // list and the longer read feeds the baselines. At limit 900, one read serves both.
        section = limit == GpsPlaneLineLimit ? plane : readGpsAdjustmentResult(lines, limit);
    } catch (const RunError& e) {
        // Any other RunError propagates to the command.
        if (e.number() != err::BadFileFormat)
            throw;
        showBadData(ctx.ui(), input);
        return std::nullopt;
    }
    *rows = gpsPlaneRows(plane);
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    try {
        writeTextLines(watch, *rows);
    } catch (const RunError&) {
        if (limit == GpsPlaneLineLimit)
            throw; // the plane results say every failure as its number
        showUnwritten(ctx.ui(), watch);
        return std::nullopt;
    }
    return section;
}

} // namespace

void dwar_gpsjx_pmcg_Click(Context& ctx)
{
    QStringList rows;
    try {
        if (!planePass(ctx, GpsPlaneLineLimit, &rows))
            return;
    } catch (const RunError& e) {
        // Only the error number is shown.
        ctx.ui().message(QString::number(e.number()));
        return;
    }
    ctx.ui().message(QStringLiteral("平面成果输出到Watch.txt文件中！"), QStringLiteral("提示"));
}

void dwar_gpsjx_Click(Context& ctx)
{
    QStringList rows;
    std::optional<std::vector<GpsResultLine>> section;
    try {
        section = planePass(ctx, GpsBaselineLineLimit, &rows);
    } catch (const RunError&) {
        return; // nothing to draw from a report that cannot be read
    }
    if (!section)
        return;
    cad::Application* app =
        cad::ConnectToAutoCAD(ctx, {cad::Forward::Visible, cad::Forward::Activate}, cad::ConnectFailure::Standard);
    if (!app)
        return;

    QStringList trace;
    int count = 0;
    // count includes the baselines skipped for a missing end, so the closing total can exceed the
    // number of polylines drawn.
    for (const GpsBaseline& b : gpsBaselines(*section)) {
        ++count;
        const std::optional<ListedPoint> from = findListedPoint(rows, b.from);
        const std::optional<ListedPoint> to = findListedPoint(rows, b.to);
        if (!from || !to) {
            cad::attempt([&] {
                utilityOf(app->ActiveDocument()).Prompt(QStringLiteral("基线") + b.from + QLatin1Char('-') + b.to
                                                       + QStringLiteral("的端点不在列表中\r\n"));
            });
            continue;
        }
        // The coordinates are read back from the formatted list text, not from the report.
        const double xf = LeadingNumber(from->x), yf = LeadingNumber(from->y);
        const double xt = LeadingNumber(to->x), yt = LeadingNumber(to->y);
        // Each point takes the list's Y as its first coordinate and its X as its second, the same
        // order the polyline uses below.
        cad::attempt([&] { app->ZoomWindow({yf, xf, 0}, {yt, xt, 0}); });
        cad::attempt([&] { app->ActiveDocument().ModelSpace().AddLightWeightPolyline({yf, xf, yt, xt}); });
        // Only drawn baselines reach the trace.
        trace << baselineTraceLine(b, *from, *to);
    }
    const QString tracePath = QStringLiteral("d:\\66.txt");
    cad::writeOrTell(*app, tracePath, [&] { writeTextLines(tracePath, trace); });
    cad::attempt([&] { app->ZoomExtents(); });
    cad::attempt([&] {
        utilityOf(app->ActiveDocument()).Prompt(QStringLiteral("\r\n共处理") + QLatin1Char(' ') + QString::number(count)
                                               + QStringLiteral(" 条基线!"));
    });
    cad::attempt([&] { app->ActiveDocument().Regen(); });
    ctx.ui().message(QStringLiteral("已经完成操作！,生成Watch.txt坐标文件。"), QStringLiteral("提示"), Icon::Exclamation);
}

} // namespace kelvor::coords
