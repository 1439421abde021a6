/*
 * Measures distances and areas in the active drawing and reports them as drawn texts, command-line
 * prompts, message boxes or a scratch text file. Each command connects to the drawing first and
 * returns when that fails. Picked polylines come through pickPolylines, and areas come either from
 * the host (hostArea) or from the vertices (vertexArea); fengbixianzhuji_Click compares the two.
 * Host calls run inside attempt, so a failing call is passed over and leaves its variable at its
 * starting value.
 */
#include "measure.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "platform/context.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/ui.h"

#include <cmath>

namespace kelvor::drafting {

using namespace cad;

// Shoelace area of the polygon stored as flat value pairs. A trailing odd value is ignored, and
// fewer than three vertices give 0. The absolute value makes the winding direction irrelevant.
// Example: the unit square [0,0, 1,0, 1,1, 0,1] gives terms 0, 0, -1 and -1, so s = -2 and the
// area is 1.
double PolylineVertexArea(const std::vector<double>& coordinates)
{
    const size_t n = coordinates.size() / 2;
    if (n < 3)
        return 0;
    auto X = [&](size_t i) { return coordinates[2 * (i % n) + 1]; };
    auto Y = [&](size_t i) { return coordinates[2 * (i % n)]; };
    double s = 0;
    // The previous vertex is taken as i + n - 1, which the modulo wraps, so the unsigned index
    // never goes below zero at i = 0.
    for (size_t i = 0; i < n; ++i)
        s += X(i) * (Y(i + 1) - Y(i + n - 1));
    return std::fabs(s) / 2;
}

namespace {

// The area itself always gets two decimals. The mu figure is area times 0.0015 in muPattern, so
// 1000 square metres gives 1.5 before formatting.
QString squareMetresAndMu(double area, const QString& muPattern = QStringLiteral("0.00"))
{
    return FormatPattern(area, QStringLiteral("0.00")) + QStringLiteral("平方米(合")
        + FormatPattern(area * 0.0015, muPattern) + QStringLiteral("亩)");
}

// The lightweight polylines the user picks into a fresh set "text".
std::vector<Entity*> pickPolylines(Document& doc)
{
    // Assigned only as the last step, so any failure while selecting returns an empty list.
    std::vector<Entity*> out;
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(doc, QStringLiteral("text"));
        selectOnScreen(set, BuildFilter({0, QStringLiteral("LWPOLYLINE")}));
        out = set.entities();
    });
    return out;
}

double vertexArea(const Entity& e)
{
    std::vector<double> xy;
    // A failed read leaves xy empty, which gives an area of 0.
    attempt([&] { xy = e.Coordinates(); });
    return PolylineVertexArea(xy);
}

double hostArea(const Entity& e)
{
    double a = 0;
    attempt([&] { a = e.Area(); });
    return a;
}

} // namespace

void caldist_Click(Context& ctx)
{
    Document* doc = ConnectToDrawing(ctx, {Forward::Activate, Forward::Maximise});
    if (!doc)
        return;
    Utility& u = utilityOf(*doc);
    QString answer;
    attempt([&] { answer = ask(u, Question::string(QStringLiteral("是不注记距离(Y/N)<Y>")).asWord()).text.trimmed(); });
    // Enter, y or Y draws a label for each distance; any other answer prints the distance on the
    // command line instead.
    const bool annotate = answer.isEmpty() || answer == QLatin1String("y") || answer == QLatin1String("Y");
    double size = 0;
    if (annotate)
        attempt([&] {
            size = float(ask(u, Question::real(QStringLiteral("文字注记大小<0.7>")).whole().silent()).number.value_or(0));
        });
    // Enter, 0 or a failed question gives the default size 0.7.
    if (size == 0)
        size = 0.7;
    // Snap mode is 1 while the two points are picked and 0 before the label position, so the label
    // lands where clicked.
    auto osmode = [&](int v) { attempt([&] { doc->SetVariable(QStringLiteral("osmode"), v); }); };
    Block& ms = doc->ModelSpace();
    const Question one = Question::pointOrNone(QStringLiteral("\r\n选择点1:"));
    const Question two = Question::pointOrNone(QStringLiteral("选择点2"));
    const Question place = Question::pointOrNone(QStringLiteral("注记位置:"));
    // Only a real cancel ends the loop; a point at x = 0 is measured.
    while (true) {
        osmode(1);
        std::optional<Point> first, second, at;
        attempt([&] {
            if ((first = ask(u, one).point) && (second = ask(u, two).point) && annotate) {
                osmode(0);
                at = ask(u, place).point;
            }
        });
        // A cancelled or failed first point means the second is never asked, so testing the second
        // covers both. While labelling, a missing position also ends the loop.
        if (!second || (annotate && !at))
            break;
        const Point p1 = *first, p2 = *second, note = at.value_or(Point{});
        // Only x and y count: (0,0) and (3,4) give 5, shown as 5.00.
        const double d = std::hypot(p1.x - p2.x, p1.y - p2.y);
        const QString distance = FormatPattern(d, QStringLiteral("0.00"));
        if (annotate) {
            Entity* leader = nullptr;
            Entity* text = nullptr;
            // One polyline runs from point 1 through the label position to point 2, all at z = 0.
            attempt([&] { leader = ms.AddPolyline({p1.x, p1.y, 0, note.x, note.y, 0, p2.x, p2.y, 0}); });
            attempt([&] { text = ms.AddText(distance, {note.x, note.y, 0}, size); });
            if (text)
                attempt([&] { text->Update(); });
            if (leader)
                attempt([&] { leader->Update(); });
        } else {
            attempt([&] { u.Prompt(QStringLiteral("\r\n距离:") + distance + QStringLiteral("米\r")); });
        }
    }
}

// Totals the host areas of the picked polylines. Those whose area is exactly 0 count as invalid,
// and failed reads are among them. Without a document the message still appears, with zero counts.
void arealiangshan_Click(Context& ctx)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app, {Forward::Activate, Forward::Maximise});
    if (!app)
        return;
    int count = 0, invalid = 0;
    double sum = 0;
    if (doc)
        for (Entity* e : pickPolylines(*doc)) {
            ++count;
            const double a = hostArea(*e);
            sum += a;
            if (a == 0)
                ++invalid;
        }
    ctx.ui().message(QStringLiteral("共获取实体数:") + SignedNumberText(count) + QStringLiteral(" 个 : ")
                         + QStringLiteral("其中无效实体:") + SignedNumberText(invalid) + QStringLiteral("\r\n\r\n面积:")
                         + squareMetresAndMu(sum),
                     QStringLiteral("计算结果"), Icon::Exclamation);
}

void arealiangshan_coord_Click(Context& ctx)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app);
    if (!app)
        return;
    std::vector<double> areas;
    double total = 0;
    if (doc)
        for (Entity* e : pickPolylines(*doc)) {
            areas.push_back(vertexArea(*e));
            total += areas.back();
        }
    const QString totalLine = QStringLiteral(" 总面积:") + squareMetresAndMu(total);
    // Up to ten areas, numbered from 1, go into a message box. More go into the scratch file
    // watch.txt, which is then opened in a text window.
    if (areas.size() <= 10) {
        QString text;
        for (size_t k = 0; k < areas.size(); ++k)
            text += SignedNumberText(double(k + 1)) + QStringLiteral(":面积:") + squareMetresAndMu(areas[k])
                + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n") + totalLine;
        ctx.ui().message(text, QStringLiteral("根据坐标计算的面积结果"), Icon::Exclamation);
        return;
    }
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    // A write failure reports the path and returns without opening the text window.
    try {
        TextWriter out(watch);
        for (size_t k = 0; k < areas.size(); ++k)
            out.writeLine(SignedNumberText(double(k + 1)) + QStringLiteral(".面积:") + squareMetresAndMu(areas[k]));
        out.writeLine();
        out.writeLine(totalLine);
        out.commit();
    } catch (const RunError&) {
        showUnwritten(ctx.ui(), watch);
        return;
    }
    ctx.ui().openTextWindow(watch);
}

// Labels each picked polyline with its host area at the centre of its bounding box. Polylines
// whose host and vertex areas differ by more than the tolerance are reported one by one, drawn in
// colour 1 with width 2, and counted.
void fengbixianzhuji_Click(Context& ctx)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app);
    if (!app)
        return;
    int mismatches = 0;
    if (doc) {
        float tolerance = 0;
        const Question q = Question::real(QStringLiteral("请输入计算面积的限差(平方米):")).whole().silent();
        // Enter or a failure leaves the tolerance at 0, which flags any nonzero difference.
        // Example: a host area of 100.00 against a vertex area of 99.95 differs by 0.05, which is
        // flagged at tolerance 0 and passed at 0.1.
        attempt([&] { tolerance = float(ask(utilityOf(*doc), q).number.value_or(0)); });
        Block& ms = doc->ModelSpace();
        for (Entity* e : pickPolylines(*doc)) {
            const double s = vertexArea(*e);
            const double a = hostArea(*e);
            attempt([&] {
                Point lo, hi;
                e->GetBoundingBox(lo, hi);
                Entity* note = ms.AddText(FormatPattern(a, QStringLiteral("0.00")) + QStringLiteral("（平方米）"),
                                          {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0}, 4);
                note->Update();
            });
            const double diff = std::fabs(a - s);
            if (diff > tolerance) {
                ++mismatches;
                ctx.ui().message(QStringLiteral("差别:") + NumberText(diff) + QStringLiteral("平方米"), emptyTitle(),
                                 Icon::Exclamation);
                attempt([&] { e->setColor(1); });
                attempt([&] { e->setConstantWidth(2); });
            }
        }
    }
    if (mismatches == 0)
        ctx.ui().message(QStringLiteral("没有发现面积有错误！"), QStringLiteral("面积核对"), Icon::Exclamation);
    else
        ctx.ui().message(QStringLiteral("共发现:") + QString::number(mismatches) + QStringLiteral("个。红色线为面积不相符!"),
                         emptyTitle(), Icon::Exclamation);
}

// Until cancel, traces a boundary around each picked interior point with the host's -BOUNDARY
// command. Each boundary is coloured 3 and gets the extended data below; its area is written at
// the point when asked for.
void addareaatboxboundary_Click(Context& ctx)
{
    Document* doc = ConnectToDrawing(ctx, {Forward::Activate, Forward::Maximise});
    if (!doc)
        return;
    // The application name goes under code 1001, then two strings under code 1000.
    const XData codes{xstr(1001, QStringLiteral("south")), xstr(1000, QStringLiteral("310000")),
                      xstr(1000, QStringLiteral("112"))};
    Utility& u = utilityOf(*doc);
    QString answer;
    attempt([&] { answer = ask(u, Question::string(QStringLiteral("是否注记面积值？[Y/N]<N>:"))).text; });
    const bool note = answer == QLatin1String("Y") || answer == QLatin1String("y");
    attempt([&] { doc->SetVariable(QStringLiteral("osmode"), 0); });
    Block& ms = doc->ModelSpace();
    const Question inner = Question::pointOrNone(QStringLiteral("指定图形内部点: "));
    // Only a real cancel ends the loop; a point at x = 0 is traced.
    while (true) {
        const int before = ms.Count();
        std::optional<Point> inside;
        attempt([&] { inside = ask(u, inner).point; });
        if (!inside)
            break;
        const Point p = *inside;
        attempt([&] {
            run(*doc, QStringLiteral("_-Boundary"), {given::point(p.x, p.y), given::enter()});
        });
        // An unchanged model-space count means the command made no boundary.
        if (ms.Count() <= before) {
            attempt([&] { u.Prompt(QStringLiteral("\r\n未发现有效的边界。\r\n")); });
            continue;
        }
        Entity* boundary = nullptr;
        // The newest item is taken as the boundary. If the command added several, only the last is
        // coloured, labelled and tagged.
        attempt([&] { boundary = ms.Item(ms.Count() - 1); });
        if (!boundary)
            continue;
        if (note) {
            Entity* text = nullptr;
            attempt([&] { text = ms.AddText(squareMetresAndMu(boundary->Area(), QStringLiteral("0.000")), p, 2); });
            if (text) {
                attempt([&] { text->setColor(3); });
                attempt([&] { text->setAlignment(10); });
                attempt([&] { text->setTextAlignmentPoint(p); });
            }
        }
        attempt([&] { boundary->setColor(3); });
        attempt([&] { boundary->SetXData(codes); });
    }
}

void addnewgroup_Click(Context& ctx)
{
    if (!ConnectToAutoCAD(ctx, {Forward::Activate}, ConnectFailure::Silent))
        return;
    attempt([&] { AddRegFromPLline(ctx); });
}

} // namespace kelvor::drafting
