/*
 * Takes normal heights from a GPS height-fitting report and either merges them into a point list
 * written to watch.txt or stars the matching point-name texts in the active drawing. heightsIn and
 * residualTableNames walk the report's tables within the row limits; findGpsHeights and
 * mergeGpsHeights build the merged list on heightsIn. The two click handlers pick the files, run
 * these readers and report the names not found.
 */
#include "gps_heights.h"

#include "platform/common_dialog.h"
#include "routines/routines.h"
#include "cad/cad.h"
#include "file_failure.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

#include <functional>

namespace kelvor::coords {

namespace {

const QString ResidualHeader =
    QStringLiteral("点号            纬度              经度    大地高    正常高      差值");
const QString FittedHeader = QStringLiteral("点号           概略纬度           概略经度      大地高      正常高");

struct TableKind {
    const QString& header;
    int skipped;                                     // lines after the header
    std::function<QString(const QString&)> height;   // of the trimmed row
};

// Characters 52 to 62 of the trimmed row, trimmed again; a shorter row gives fewer characters or
// none.
const TableKind Residual{ResidualHeader, 0, [](const QString& t) { return TrimBlanks(t.mid(51, 11)); }};
const TableKind Fitted{FittedHeader, 1, [](const QString& t) { return TrimBlanks(t.right(8)); }};

// Reads the tables of one kind as the search for a name does: one match
// per table, an empty row ending the whole search, a table of more rows
// than its limit left for the next header. A table that runs out of the
// report while the name is looked for raises 62.
QStringList heightsIn(const QStringList& report, const TableKind& kind, const QString& name)
{
    const QString wanted = name.toUpper();
    QStringList found;
    qsizetype i = 0;
    // Reads inside a table go through next, so a table that runs off the report raises 62.
    auto next = [&]() -> const QString& {
        if (i >= report.size())
            raise(err::InputPastEnd);
        return report[i++];
    };
    while (i < report.size()) {
        if (TrimBlanks(report[i++]) != kind.header)
            continue;
        for (int n = 0; n < kind.skipped; ++n)
            next();
        // An empty row ends the whole search, even when later tables would match; a match ends
        // only this table, and the outer loop looks for the next header from the row after it, as
        // it does after 700 rows with neither.
        for (int n = 0; n < GpsHeightTableRows; ++n) {
            const QString t = TrimBlanks(next());
            if (t.isEmpty())
                return found;
            // Only four characters count: a row "P0123" matches the input name from "P0124", both
            // reading as "P012".
            if (gpsPointName(t).toUpper() == wanted) {
                found << kind.height(t);
                break;
            }
        }
    }
    return found;
}

} // namespace

QString gpsPointName(const QString& line)
{
    return TrimBlanks(TrimBlanks(line).left(4));
}

GpsHeights findGpsHeights(const QStringList& report, const QString& name)
{
    GpsHeights h;
    h.residual = heightsIn(report, Residual, name);
    // The fitted tables are searched only when no residual table gave a height.
    if (h.residual.isEmpty())
        h.fitted = heightsIn(report, Fitted, name);
    return h;
}

QStringList mergeGpsHeights(const QStringList& input, const QStringList& report, int decimals, QString* misses)
{
    const QString gap(4, QLatin1Char(' '));
    QStringList out;
    for (const QString& line : input) {
        const QString name = gpsPointName(line);
        const GpsHeights h = findGpsHeights(report, name);
        // All heights of a line are checked before any of its lines is emitted, so a refusal
        // aborts the whole merge with no partial result.
        for (const QString& height : h.residual + h.fitted)
            FigureOf(height); // a height too large for a double is junk, not 0 or text to copy
        for (const QString& r : h.residual)
            out << line + gap + r + QLatin1Char('*');
        for (const QString& f : h.fitted)
            out << line + gap + FormatFixed(f, decimals);
        if (h.residual.isEmpty() && h.fitted.isEmpty()) {
            // misses is dereferenced only here, so it must be non-null once a name goes unfound;
            // two misses give ";P01;P02".
            out << line + QStringLiteral("没找到高程值");
            *misses += QLatin1Char(';') + name;
        }
    }
    return out;
}

QStringList residualTableNames(const QStringList& report)
{
    QStringList names;
    qsizetype i = 0;
    for (;;) {
        while (i < report.size() && TrimBlanks(report[i]) != ResidualHeader)
            ++i;
        if (i == report.size())
            return names;
        ++i;
        // After 200 rows without an empty one, the outer loop looks for another header from the
        // next row.
        for (int n = 0; n < GpsMarkTableRows; ++n, ++i) {
            // Unlike heightsIn, running off the end returns the names so far instead of raising
            // 62.
            if (i >= report.size())
                return names;
            const QString t = TrimBlanks(report[i]);
            if (t.isEmpty())
                return names;
            names << gpsPointName(t);
        }
    }
}

void dwar_gpsjx_gc_Click(Context& ctx)
{
    Ui& ui = ctx.ui();
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    QString input;
    // Yes takes watch.txt itself as the point list, No asks for another file, and any other answer
    // ends the command.
    switch (ui.message(watch + QStringLiteral("是否为坐标文件？\r选择{ 否 }则另外选择坐标文件!"),
                       QStringLiteral("操作"), Icon::Exclamation, Buttons::YesNoCancel)) {
    case Answer::Yes:
        input = watch;
        break;
    case Answer::No:
        input = CommonDialog(ctx)
                    .setTitle(QStringLiteral("打开坐标文件"))
                    .setFilter(QStringLiteral("坐标文件|*.txt"))
                    .showOpen();
        if (TrimBlanks(input).isEmpty())
            return;
        break;
    default:
        return;
    }
    const QString heights = CommonDialog(ctx)
                                .setTitle(QStringLiteral("打开高程拟合数据文件"))
                                .setFilter(QStringLiteral("高程文件|*.txt"))
                                .showOpen();
    if (TrimBlanks(heights).isEmpty())
        return;

    QString misses;
    // reading follows the file being read so that a 321 names the right one; after both reads it
    // stays on the heights file, which is also where a too-large height from mergeGpsHeights comes
    // from.
    QString reading = input;
    try {
        const QStringList lines = readDataLines(input);
        reading = heights;
        const QStringList report = readDataLines(heights);
        // Checked only after both reads, so a faulty heights file is reported before an empty
        // point list.
        if (lines.isEmpty()) {
            ui.message(QStringLiteral("文件结构不正确！"), QStringLiteral("错误"), Icon::Critical);
            return;
        }
        // The setting's leading number gives the decimals, a negative one becoming 0.
        const int decimals = qMax(0, int(LeadingNumber(ctx.setting(setting::QW_GC))));
        const QStringList merged = mergeGpsHeights(lines, report, decimals, &misses);
        // A failed write is handled and returns here, so the outer handler never takes it for a
        // data fault.
        try {
            writeTextLines(watch, merged);
        } catch (const RunError&) {
            showUnwritten(ui, watch); // the old list stays, and is not shown as this one
            return;
        }
    } catch (const RunError& e) {
        // Error numbers other than 62 and 321 end the command without a message.
        if (e.number() == err::InputPastEnd)
            ui.message(QStringLiteral("文件结构不正确！"), QStringLiteral("错误"), Icon::Critical);
        else if (e.number() == err::BadFileFormat)
            showBadData(ui, reading);
        return; // watch.txt stays as it was
    }
    if (!TrimBlanks(misses).isEmpty())
        ui.message(QStringLiteral("不能找到点:") + TrimBlanks(misses));
    ui.openTextWindow(watch);
}

void dwar_gpsjx_nh_Click(Context& ctx)
{
    const QString input = CommonDialog(ctx)
                              .setTitle(QStringLiteral("选择GPS拟合数据文件"))
                              .setFilter(QStringLiteral("数据文件|*.txt"))
                              .showOpen();
    if (TrimBlanks(input).isEmpty())
        return;
    cad::Application* app =
        cad::ConnectToAutoCAD(ctx, {cad::Forward::Visible, cad::Forward::Activate}, cad::ConnectFailure::Standard);
    if (!app)
        return;
    std::vector<cad::Entity*> texts;
    cad::attempt([&] {
        cad::Document& doc = app->ActiveDocument();
        cad::SelectionSet& set = cad::ScratchSelectionSet(doc, QStringLiteral("text"));
        // Group code 0 filters on the DXF entity type, so only TEXT entities are gathered.
        set.Select(cad::SelectAll, {}, {}, cad::BuildFilter({0, QStringLiteral("text")}));
        texts = set.entities();
    });
    QStringList names;
    try {
        // When the read fails and toldBadData returns false, names stays empty, so nothing is
        // marked and count stays 0.
        names = residualTableNames(readDataLines(input));
    } catch (const RunError& e) {
        if (toldBadData(ctx.ui(), e, input))
            return; // nothing is marked from junk
    }
    ctx.ui().processEvents();
    cad::attempt([&] { utilityOf(app->ActiveDocument()).Prompt(QStringLiteral("计算机正在处理数据,请稍候......")); });

    int count = 0;
    QString missing;
    for (const QString& name : names) {
        bool marked = false;
        for (cad::Entity* t : texts) {
            cad::attempt([&] {
                // Each name stars at most one text, the first whose whole string matches it
                // without letter case. A starred text no longer matches, so a name listed twice
                // stars a second such text or goes to missing.
                if (marked || t->TextString().toUpper() != name.toUpper())
                    return;
                t->setTextString(t->TextString() + QLatin1Char('*'));
                marked = true;
                ++count;
                t->Update();
            });
            if (marked)
                break;
        }
        if (!marked)
            missing += QStringLiteral("   ") + name;
    }
    const QString n = QLatin1Char(' ') + QString::number(count);
    cad::attempt([&] { utilityOf(app->ActiveDocument()).Prompt(QStringLiteral("\r共处理了") + n + QStringLiteral("个数据")); });
    if (TrimBlanks(missing).isEmpty())
        ctx.ui().message(QStringLiteral("全部的数据已处理,共") + n + QStringLiteral(" 个！"), QStringLiteral("说明"),
                         Icon::Exclamation);
    else
        ctx.ui().message(QStringLiteral("共处理的数据有") + n + QStringLiteral(" 个！\r\n没找到的点号为:")
                             + TrimBlanks(missing),
                         QStringLiteral("说明"), Icon::Critical);
}

} // namespace kelvor::coords
