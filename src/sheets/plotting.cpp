/*
 * Lays a grid of print frames over a picked window. printFrameSize gives the frame size from a
 * paper choice and scale, and askFrameSize asks for them. printFrameGrid counts the columns and
 * rows that cover the window, tooMany guards that count, and printFrameTiles gives each frame's
 * lower-left corner. A second command turns the whole drawing so a picked line lies along the X
 * axis, then saves it as a plot copy.
 */
#include "plotting.h"

#include "pass_over.h"

#include "cad/cad.h"
#include "platform/context.h"
#include "routines/routines.h"

#include <cmath>

namespace kelvor::sheets {

std::optional<PrintFrameSize> printFrameSize(double paper, bool reversed, double denominator,
                                             std::optional<double> customW, std::optional<double> customH)
{
    PrintFrameSize s;
    // A3 is 400 by 285 and A4 is 279 by 201, scaled by denominator/1000. So A3 at 500 gives 200 by
    // 142.5, or 142.5 by 200 when reversed. Custom sizes are taken unscaled.
    if (paper == 1 || paper == 2) {
        s = paper == 1 ? PrintFrameSize{400, 285} : PrintFrameSize{279, 201};
        if (reversed)
            std::swap(s.w, s.h);
        const double k = denominator / 1000;
        s.w *= k;
        s.h *= k;
    } else if (paper == 3 && customW && customH) {
        s = {*customW, *customH};
    } else {
        return std::nullopt;
    }
    // A zero side, for example from denominator 0, gives no size.
    if (s.w == 0 || s.h == 0)
        return std::nullopt;
    return s;
}

PrintFrameGrid printFrameGrid(const cad::Point& lo, const cad::Point& hi, const PrintFrameSize& size)
{
    // One frame more than the span holds: a width of 1000 with frames of 400 gives floor(2.5)+1 =
    // 3 columns, and an exact 800 also gives 3. A window whose hi lies below lo gives a count
    // under 1.
    return {std::floor((hi.x - lo.x) / size.w) + 1, std::floor((hi.y - lo.y) / size.h) + 1};
}

bool PrintFrameGrid::tooMany() const
{
    // A count that is not a number (a window or frame of infinite size) is
    // no count anyone can draw.
    if (std::isnan(columns) || std::isnan(rows))
        return true;
    // Each count is checked alone as well, since a huge count times a negative one would not
    // exceed the limit.
    if (columns > MaxCountFromFigures || rows > MaxCountFromFigures)
        return true;
    // The product is tested only when both counts are at least 1; smaller counts draw nothing
    // instead.
    return columns >= 1 && rows >= 1 && columns * rows > MaxCountFromFigures;
}

std::int64_t PrintFrameGrid::frames() const
{
    if (tooMany() || columns < 1 || rows < 1)
        return 0;
    return std::int64_t(columns) * std::int64_t(rows);
}

std::vector<cad::Point> printFrameTiles(const cad::Point& lo, const cad::Point& hi, const PrintFrameSize& size)
{
    const PrintFrameGrid grid = printFrameGrid(lo, hi, size);
    std::vector<cad::Point> out;
    if (grid.frames() == 0)
        return out;
    const std::int64_t columns = std::int64_t(grid.columns), rows = std::int64_t(grid.rows);
    out.reserve(size_t(grid.frames()));
    // Column by column, bottom to top within each: 3 columns and 2 rows of 400 by 285 from (0,0)
    // give (0,0), (0,285), (400,0) and so on.
    for (std::int64_t i = 0; i < columns; ++i)
        for (std::int64_t j = 0; j < rows; ++j)
            out.push_back({lo.x + double(i) * size.w, lo.y + double(j) * size.h, 0});
    return out;
}

QString tooManyFramesText(const cad::Point& lo, const cad::Point& hi, const PrintFrameSize& size)
{
    const PrintFrameGrid grid = printFrameGrid(lo, hi, size);
    return QStringLiteral("打印图框过多：图框 %1×%2，范围 (%3,%4) 至 (%5,%6)，需 %7 列 × %8 行，超过 %9 个，未生成图框。")
        .arg(NumberText(size.w), NumberText(size.h), NumberText(lo.x), NumberText(lo.y), NumberText(hi.x),
             NumberText(hi.y), NumberText(grid.columns), NumberText(grid.rows), QString::number(MaxCountFromFigures));
}

namespace {

// A number question whose Enter or Esc means "not answered".
std::optional<double> askNumber(cad::Utility& u, const QString& prompt)
{
    std::optional<double> v;
    // A failed or unanswered question leaves v empty.
    attempt([&] { v = cad::ask(u, cad::Question::real(prompt).whole().silent()).number; });
    return v;
}

std::optional<PrintFrameSize> askFrameSize(cad::Utility& u)
{
    // No answer means A3, a missing reverse answer means N and a missing denominator means 1000;
    // any other paper number gives no size.
    const double paper = askNumber(u, QStringLiteral("请选择纸张[<1>.A3 <2>.A4 <3>.自定义纸张大小]/<1>:")).value_or(1);
    if (paper == 1 || paper == 2) {
        QString reverse = QStringLiteral("N");
        attempt([&] { reverse = cad::ask(u, cad::Question::string(QStringLiteral("是否反向[Y/N]<N>:")).asWord()).text; });
        const double denominator = askNumber(u, QStringLiteral("请输入打印的比例尺分母[1000]:")).value_or(1000);
        return printFrameSize(paper, cad::isYes(reverse), denominator);
    }
    if (paper == 3) {
        const std::optional<double> w = askNumber(u, QStringLiteral("请输入横向长度:"));
        const std::optional<double> h = askNumber(u, QStringLiteral("请输入纵向长度:"));
        // Both sides are asked even when the first is not answered; a missing one gives no size.
        return printFrameSize(paper, false, 1000, w, h);
    }
    return std::nullopt;
}

} // namespace

void greatusersize_Click(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {cad::Forward::Visible, cad::Forward::Activate});
    cad::Document* doc = nullptr;
    if (!app || !attempt([&] { doc = &app->ActiveDocument(); }))
        return;
    cad::Utility& u = utilityOf(*doc);
    const std::optional<PrintFrameSize> size = askFrameSize(u);
    const std::optional<cad::Point> low = cad::pickedPoint(u, QStringLiteral("\r\n点取所打印范围的左下角:"));
    // The size is asked before the points, so a paper choice that gives no size ends the command
    // only after both points are picked. The second point is asked only after a first.
    const std::optional<cad::Point> high = low ? cad::pickedPoint(u, QStringLiteral("\r\n点取所打印范围的右上角:")) : std::nullopt;
    if (!high || !size)
        return;
    const cad::Point lo = *low, hi = *high;
    if (printFrameGrid(lo, hi, *size).tooMany()) {
        ctx.ui().message(tooManyFramesText(lo, hi, *size), QStringLiteral("错误"), Icon::Critical);
        return;
    }
    for (const cad::Point& p : printFrameTiles(lo, hi, *size)) {
        attempt([&] {
            // One closed rectangle on layer 0 per tile; a failure drops that tile's remaining
            // steps.
            cad::Entity* frame = doc->ModelSpace().AddPolyline({p.x, p.y, 0, p.x + size->w, p.y, 0, p.x + size->w,
                                                                p.y + size->h, 0, p.x, p.y + size->h, 0});
            frame->setClosed(true);
            frame->setLayer(QStringLiteral("0"));
        });
    }
}

void rotatedwgfile_Click(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {cad::Forward::Activate, cad::Forward::Maximise});
    cad::Document* doc = nullptr;
    if (!app || !attempt([&] { doc = &app->ActiveDocument(); }))
        return;
    attempt([&] { doc->SetVariable(QStringLiteral("osmode"), 1); });
    cad::Utility& u = utilityOf(*doc);
    const std::optional<cad::Point> first = cad::pickedPoint(u, QStringLiteral("\r\n请输入起点："));
    const std::optional<cad::Point> second = first ? cad::pickedPoint(u, QStringLiteral("\r\n请输入起点：")) : std::nullopt;
    // A point with x exactly 0 also ends the command.
    if (!second || first->x == 0 || second->x == 0)
        return;
    const cad::Point p1 = *first, p2 = *second;
    const QString folder = doc->Path();
    if (folder.isEmpty()) {
        u.Prompt(QStringLiteral("\r\n图形尚未保存,无法生成打印文件\r\n"));
        return;
    }
    // Rotating every entity about p1 by minus this angle lays the line from p1 to p2 along the X
    // axis.
    const double a = u.AngleFromXAxis(p1, p2);
    cad::SelectionSet& all = cad::ScratchSelectionSet(*doc, QStringLiteral("text"));
    activateHost(*app);
    attempt([&] { all.Select(cad::SelectAll); });
    for (cad::Entity* e : all.entities()) {
        attempt([&] { e->Rotate(p1, -a); });
        attempt([&] { e->Update(); });
    }
    attempt([&] { app->ZoomExtents(); });
    const QString dir = folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\');
    // Folder D:\maps and name a.dwg give D:\maps\plota.dwg, saved in R14 format.
    const QString plotFile = dir + QStringLiteral("plot") + doc->Name();
    cad::writeOrTell(*app, plotFile, [&] { doc->SaveAs(plotFile, cad::DrawingFormat::R14); });
    u.Prompt(QStringLiteral("\r\n程序运行结束!\r\n"));
}

} // namespace kelvor::sheets
