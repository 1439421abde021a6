/*
 * Draws a boundary-point coordinate table and writes a plot script for its pages. jzdbgxxxxx_Click
 * asks for a template drawing and a point file and checks that both can be read. It then asks for
 * a start point and a first page number, reads the points, lays them out with boundaryTable into
 * page origins, cells and texts, and inserts, boxes and writes those in model space.
 * jzdtoprints_Click takes the top-left corners of the first and last page, the number of copies
 * and the order. It checks the count with PlotPages::tooMany and writes the -PLOT answers from
 * plotScriptLines to jzd.scr beside the program. Pages sit kPageStep apart along x.
 */
#include "landuse/boundary_table.h"

#include "cad/cad.h"
#include "platform/common_dialog.h"
#include "platform/context.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "routines/routines.h"

#include <cmath>

namespace kelvor::landuse {

using namespace cad;

// This name is the output device in every -PLOT block.
const QString kPlotDevice = QStringLiteral("HP Deskjet 5700 Series");

namespace {

// kRowHeight is both the row pitch and the box height given to addbox.
constexpr double kRowHeight = 3;
constexpr double kTextHeight = 1.2;
// Each plot window reaches this far below the first page's top-left y.
constexpr double kPageHeight = 148.5;

QString shown(double v)
{
    return FormatPattern(v, QStringLiteral("0.000"));
}

QString pageNumberText(double page)
{
    // A non-negative page number gets a leading space, so 3 gives " 3".
    return page >= 0 ? QLatin1Char(' ') + NumberText(page) : NumberText(page);
}

// The cells and texts of one row; n counts lines from 1.
void addRow(BoundaryTable& t, const Point& o, int r, int n, const TablePoint& p, const QString& side)
{
    // Row r counts down from the page top: r 2 gives a top at o.y − 6.
    const double top = o.y - kRowHeight * r;
    t.cells.push_back({{o.x, top, 0}, 9});
    t.cells.push_back({{o.x + 9, top, 0}, 19});
    t.cells.push_back({{o.x + 28, top, 0}, 19});
    // The side cell straddles this row and the next, whose side it holds.
    if (n % kRowsPerPage != 0)
        t.cells.push_back({{o.x + 47, top - 1.5, 0}, 14});
    t.cells.push_back({{o.x + 61, top, 0}, 14});
    // Texts sit 2 below the row top: the name first, then x, then y.
    t.texts.push_back({{o.x + 2.5, top - 2, 0}, p.name});
    t.texts.push_back({{o.x + 13, top - 2, 0}, shown(p.x)});
    t.texts.push_back({{o.x + 32, top - 2, 0}, shown(p.y)});
    if (!side.isEmpty())
        t.texts.push_back({{o.x + 51, top - 0.5, 0}, side});
}

QString corner(double x, double y)
{
    return NumberText(x) + QLatin1Char(',') + NumberText(y);
}

// The 14 answers of -PLOT for one window.
QStringList plotBlock(double x1, double y1, double x2, double y2)
{
    // Each string becomes one script line; the cr entries, and the one ending the second corner,
    // add a carriage return.
    const QString cr = QStringLiteral("\r");
    return {QStringLiteral("-PLOT Y "), QStringLiteral("model"), kPlotDevice, QString(), QStringLiteral("m"),
            QStringLiteral("p"), QStringLiteral(" W"), corner(x1, y1), corner(x2, y2) + cr, QStringLiteral("0,10"),
            cr, cr, cr, QStringLiteral("Y")};
}

} // namespace

std::optional<TablePoint> tablePointOf(const QString& line)
{
    // A line needs at least name, x and y, which means two commas.
    if (line.count(QLatin1Char(',')) < 2)
        return std::nullopt;
    const std::optional<double> x = ParseNumber(CommaField(line, 2));
    const std::optional<double> y = ParseNumber(CommaField(line, 3));
    // Infinite or NaN coordinates would break the side lengths and positions, so such lines are
    // dropped.
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y))
        return std::nullopt;
    return TablePoint{CommaField(line, 1), *x, *y};
}

std::vector<TablePoint> readBoundaryPointFile(const QString& path)
{
    std::vector<TablePoint> out;
    for (const QString& line : readDataLines(path))
        if (std::optional<TablePoint> p = tablePointOf(line))
            out.push_back(*p);
    return out;
}

BoundaryTable boundaryTable(const std::vector<TablePoint>& points, const Point& origin, double firstPage)
{
    BoundaryTable t;
    // The first page origin is always added, even when there are no points.
    Point page{origin.x, origin.y, 0};
    t.pages.push_back(page);
    double lastX = 0, lastY = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const int n = int(i) + 1;
        // Point i goes on page i / kRowsPerPage at row i % kRowsPerPage, and each new page's
        // origin moves kPageStep to the right with the same y.
        const int r = int(i % kRowsPerPage);
        const int index = int(i / kRowsPerPage);
        if (r == 0 && index > 0) {
            page.x += kPageStep;
            t.pages.push_back(page);
        }
        // Sides come from the values as the table shows them.
        const double x = ParseNumber(shown(points[i].x)).value_or(points[i].x);
        const double y = ParseNumber(shown(points[i].y)).value_or(points[i].y);
        // shown rounds to three decimals, so (0,0) followed by (3.0004,4) gives a side of 5.000.
        const QString side = n > 1 ? shown(std::hypot(x - lastX, y - lastY)) : QString();
        addRow(t, page, r, n, points[i], side);
        // The page number is written once per page, at its first row, as firstPage plus the page
        // index.
        if (r == 0)
            t.texts.push_back({{page.x + 36, page.y - 126, 0}, pageNumberText(firstPage + index)});
        lastX = x;
        lastY = y;
    }
    return t;
}

void jzdbgxxxxx_Click(Context& ctx)
{
    const QString templ = CommonDialog(ctx)
                              .setTitle(QStringLiteral("界址点坐标表模板文件"))
                              .setFilter(QStringLiteral("模板文件(*.DWG)|*.DWG"))
                              .showOpen();
    // An empty answer, as from Cancel, ends the command before anything else is asked.
    if (TrimBlanks(templ).isEmpty())
        return;
    const QString coordinates = CommonDialog(ctx)
                                    .setTitle(QStringLiteral("界址点坐标文件"))
                                    .setFilter(QStringLiteral("坐标文件(*.txt)|*.txt"))
                                    .showOpen();
    if (TrimBlanks(coordinates).isEmpty())
        return;
    // a template or point file that cannot be read would only leave a table without content
    if (const QString file = drawingToOpen(templ), why = whyUnreadable(file); !why.isEmpty()) {
        ctx.ui().message(isDwgName(file) ? unreadableDwgText(file, why) : unreadableDrawingText(templ, why),
                         QStringLiteral("错误"), Icon::Critical);
        return;
    }
    if (!holdsTextData(coordinates)) {
        ctx.ui().message(badDataText(coordinates), QStringLiteral("错误"), Icon::Critical);
        return;
    }
    Document* doc = ConnectToDrawing(ctx, {Forward::Activate}, ConnectFailure::Silent);
    if (!doc)
        return;
    Utility& u = utilityOf(*doc);
    std::optional<Point> at;
    attempt([&] {
        at = ask(u, Question::pointOrNone(QStringLiteral("\r\n请输入起点："))).point;
    });
    // A point at exactly (0,0) is treated like no answer.
    if (!at || (at->x == 0 && at->y == 0))
        return;
    const Point start = *at;
    double firstPage = 0; // Enter or Esc: no table
    attempt([&] {
        firstPage = ask(u, Question::real(QStringLiteral("输入起始页码:")).whole().silent()).number.value_or(0);
    });
    if (firstPage == 0)
        return;
    std::vector<TablePoint> points;
    // If reading fails, points stays empty and only the first template page is inserted.
    attempt([&] { points = readBoundaryPointFile(coordinates); });
    const BoundaryTable table = boundaryTable(points, start, firstPage);
    Block& ms = doc->ModelSpace();
    for (const Point& p : table.pages)
        attempt([&] { ms.InsertBlock(p, templ, 1, 1, 1, 0); });
    for (const TableCell& c : table.cells)
        attempt([&] { addbox(ctx, c.corner, float(c.width), float(kRowHeight)); });
    for (const TableText& t : table.texts)
        attempt([&] { ms.AddText(t.text, t.at, kTextHeight); });
    attempt([&] { u.Prompt(QStringLiteral("\r\n程序运行结束!")); });
}

PlotPages plotPages(const Pt2& p1, const Pt2& pn, int copies)
{
    // The distance is measured between the two corners: 2.5 kPageStep apart gives floor(2.5) + 1 =
    // 3 pages.
    return {std::floor(std::hypot(pn.x - p1.x, pn.y - p1.y) / kPageStep) + 1, copies};
}

bool PlotPages::tooMany() const
{
    // A distance too large for a number has no page count.
    if (!(pages <= double(MaxCountFromFigures)))
        return true;
    // Copies below 1 are not multiplied in; with such a count the copy loop in plotScriptLines
    // never runs and no lines are produced.
    return copies >= 1 && double(copies) * pages > double(MaxCountFromFigures);
}

QStringList plotScriptLines(const Pt2& p1, const Pt2& pn, int copies, bool lastFirst)
{
    const PlotPages count = plotPages(p1, pn, copies);
    if (count.tooMany())
        return {};
    // The conversion comes only after tooMany has bounded pages by MaxCountFromFigures.
    const std::int64_t pages = std::int64_t(count.pages);
    QStringList lines;
    for (int copy = 1; copy <= copies; ++copy) {
        for (std::int64_t j = 1; j <= pages; ++j) {
            // With p1.x 0, pn.x 2S (S = kPageStep) and 3 pages, forward order gives windows [0,S],
            // [S,2S], [2S,3S], and last-first gives [2S,3S], [S,2S], [0,S]. Every window runs from
            // p1.y down kPageHeight; pn.y is not used.
            const double x1 = lastFirst ? pn.x - kPageStep * double(j - 1) : p1.x + kPageStep * double(j - 1);
            const double x2 = lastFirst ? pn.x - kPageStep * double(j - 2) : p1.x + kPageStep * double(j);
            lines << plotBlock(x1, p1.y, x2, p1.y - kPageHeight);
        }
    }
    return lines;
}

QString tooManyPagesText(const Pt2& p1, const Pt2& pn, int copies)
{
    const PlotPages count = plotPages(p1, pn, copies);
    return QStringLiteral("打印页数过多：第一页左上角 (%1,%2) 至最后页左上角 (%3,%4)，需 %5 页 × %6 份，超过 %7 页，未生成文件。")
        .arg(NumberText(p1.x), NumberText(p1.y), NumberText(pn.x), NumberText(pn.y), NumberText(count.pages),
             QString::number(copies), QString::number(MaxCountFromFigures));
}

QString jzdScrPath()
{
    return paths::programDir() + QStringLiteral("/jzd.scr");
}

void jzdtoprints_Click(Context& ctx)
{
    Document* doc = ConnectToDrawing(ctx, {Forward::Activate}, ConnectFailure::Silent);
    if (!doc)
        return;
    Utility& u = utilityOf(*doc);
    const std::optional<Point> first = pickedPoint(u, QStringLiteral("第一页左上角:"));
    // The last corner is asked for only when the first was given.
    const std::optional<Point> last = first ? pickedPoint(u, QStringLiteral("最后页左上角:")) : std::nullopt;
    if (!last)
        return;
    const Point p1 = *first, pn = *last;
    int copies = 1;
    attempt([&] {
        // A failed or empty answer keeps one copy.
        copies = ask(u, Question::integer(QStringLiteral("打印份数<1>:")).whole().silent().orElse(1)).integer();
    });
    QString order;
    attempt([&] { order = ask(u, Question::string(QStringLiteral("是否顺序排列[Y/N]<Y>:")).asWord()).text; });
    // Only N plots the first page first; any other answer takes the default.
    const bool lastFirst = order.compare(QLatin1String("N"), Qt::CaseInsensitive) != 0;
    // The check comes before the write, so nothing is written when the count is too large.
    if (plotPages({p1.x, p1.y}, {pn.x, pn.y}, copies).tooMany()) {
        attempt([&] { u.Prompt(tooManyPagesText({p1.x, p1.y}, {pn.x, pn.y}, copies)); });
        return;
    }
    const QString path = jzdScrPath();
    const QStringList lines = plotScriptLines({p1.x, p1.y}, {pn.x, pn.y}, copies, lastFirst);
    // A failed write reports the path and skips the success prompt.
    if (!attempt([&] { writeTextLines(path, lines); })) {
        attempt([&] { u.Prompt(QStringLiteral("不能建立文件：") + path); });
        return;
    }
    attempt([&] { u.Prompt(QStringLiteral("已经生成文件(调用命令[Script])：") + path); });
}

} // namespace kelvor::landuse
