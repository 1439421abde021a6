/*
 * Writes one sheet file per selected outline polyline, and places a frame drawing on outlines.
 * WriteOutlineSheets connects to the CAD application, asks for a folder, lets the person pick
 * outlines and hands each one to writeOutline. writeOutline zooms to the outline, names the file
 * through the SheetFileRule and writes everything in or crossing the polygon of its first four
 * vertices. The two menu handlers differ only in the filter text and the naming rule, while
 * tukuang2000_Click inserts the common frame file at each outline instead.
 */
#include "sheet_output.h"

#include "pass_over.h"
#include "sheet_numbers.h"

#include "platform/common_file.h"
#include "routines/routines.h"
#include "cad/cad.h"
#include "platform/context.h"

namespace kelvor::sheets {

QString standardSheetFileRule(const QString& folder, const cad::Point& boxMin, int)
{
    // The counter is ignored and the name comes from the unsnapped box minimum, so an outline
    // drawn off the grid gets a number off the grid too.
    return StandardSheetFile(TrimBlanks(folder), StandardSheetNumber({boxMin.x, boxMin.y}));
}

QString StripSheetFile(const QString& folder, int counter)
{
    const QString dir = TrimBlanks(folder);
    // The separator is added only when the trimmed folder lacks a trailing backslash.
    return dir + (dir.endsWith(QLatin1Char('\\')) ? QStringLiteral("Trim") : QStringLiteral("\\Trim"))
        + QString::number(counter) + QStringLiteral(".dwg");
}

namespace {

// Writes one outline's file; a note on the command line when it cannot.
void writeOutline(cad::Application& app, cad::Document& doc, cad::Entity& outline, const QString& folder,
                  const SheetFileRule& rule, int& counter)
{
    std::vector<double> xy;
    cad::Point lo, hi;
    // Each CAD call is attempted on its own, so a failing one leaves its default (no coordinates,
    // a default box) and the rest still run.
    attempt([&] { xy = outline.Coordinates(); });
    attempt([&] { outline.GetBoundingBox(lo, hi); });
    attempt([&] { app.ZoomWindow(lo, hi); });
    // The outline is counted before any check, so one skipped below still uses up its number and
    // counts toward the final total.
    ++counter;
    const QString file = rule(folder, lo, counter);
    if (xy.size() < 8) {
        utilityOf(doc).Prompt(QStringLiteral("\r\n分幅线不足四个顶点,未输出文件:") + file + QStringLiteral("\r\n"));
        return;
    }
    cad::SelectionSet& set = cad::ScratchSelectionSet(doc, QStringLiteral("text1"));
    std::vector<double> polygon;
    // Only vertices 0 to 3 make the polygon, each with z 0; these need eight coordinates, hence
    // the check above.
    for (int i = 0; i < 4; ++i)
        polygon.insert(polygon.end(), {xy[2 * i], xy[2 * i + 1], 0});
    attempt([&] { set.SelectByPolygon(cad::SelectCrossingPolygon, polygon); });
    utilityOf(doc).Prompt(QStringLiteral("正在输出文件:") + file);
    if (!attempt([&] { doc.Wblock(file, set); }))
        utilityOf(doc).Prompt(QStringLiteral("\r\n无法输出文件:") + file + QStringLiteral("\r\n"));
    // The scratch set is removed once per outline, whether or not the write worked.
    set.Delete();
}

} // namespace

void WriteOutlineSheets(Context& ctx, const QString& filterValue, const SheetFileRule& rule)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {});
    if (!app)
        return;
    const QString folder = TrimBlanks(cad::getpath(ctx, QStringLiteral("请选择要存放分幅图的目录")));
    if (folder.isEmpty())
        return;
    attempt([&] { app->setVisible(true); });
    attempt([&] { app->setWindowState(3); });
    attempt([&] { app->activate(app->Caption()); });
    cad::Document* doc = nullptr;
    if (!attempt([&] { doc = &app->ActiveDocument(); }))
        return;
    cad::SelectionSet& outlines = cad::ScratchSelectionSet(*doc, QStringLiteral("text"));
    attempt([&] { app->activate(app->Caption()); });
    // Filter code 0 is the entity type, so only entities of filterValue's type can be picked.
    attempt([&] { selectOnScreen(outlines, cad::SelectionFilter{}.add(0, filterValue)); });
    int counter = 0;
    for (cad::Entity* outline : outlines.entities())
        writeOutline(*app, *doc, *outline, folder, rule, counter);
    utilityOf(*doc).Prompt(QStringLiteral("\r\nfinish:") + SignedNumberText(counter));
}

void zhengguifenfu_Click(Context& ctx)
{
    WriteOutlineSheets(ctx, QStringLiteral("lwPOLYLINE"), standardSheetFileRule);
}

void piliangfenfu_Click(Context& ctx)
{
    WriteOutlineSheets(ctx, QStringLiteral("LWPOLYLINE"),
                       [](const QString& folder, const cad::Point&, int n) { return StripSheetFile(folder, n); });
}

void tukuang2000_Click(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {}, cad::ConnectFailure::Silent);
    const QString frame = commonFile(ctx);
    if (frame.isEmpty()) {
        ctx.ui().message(QStringLiteral("请在[输出]菜单中的[通用文件名为空]下选择所需的文件！"), QStringLiteral("错误"),
                         Icon::Critical);
        return;
    }
    cad::Document* doc = nullptr;
    // The frame file is checked before the connection, so an empty common file is reported even
    // when no CAD application is reached.
    if (!app || !attempt([&] { doc = &app->ActiveDocument(); }))
        return;
    cad::SelectionSet& outlines = cad::ScratchSelectionSet(*doc, QStringLiteral("text"));
    attempt([&] { app->activate(app->Caption()); });
    attempt([&] { selectOnScreen(outlines, cad::SelectionFilter{}.add(0, QStringLiteral("LWPOLYLINE"))); });
    for (cad::Entity* outline : outlines.entities()) {
        std::vector<double> xy;
        attempt([&] { xy = outline->Coordinates(); });
        if (xy.size() < 4)
            continue;
        const cad::Point p0{xy[0], xy[1], 0}, p1{xy[2], xy[3], 0};
        // The first edge's angle from the x axis turns the frame to lie along the outline.
        const double rotation = utilityOf(*doc).AngleFromXAxis(p0, p1);
        cad::Entity* ref = nullptr;
        try {
            ref = doc->ModelSpace().InsertBlock(p0, frame, 1, 1, 1, rotation);
        } catch (const RunError&) {
            utilityOf(*doc).Prompt(QStringLiteral("\r\n无法插入图框文件:") + frame + QStringLiteral("\r\n"));
            continue;
        }
        // The reference is exploded, then it and the outline are deleted; a failure in one of
        // these steps does not stop the others.
        attempt([&] { ref->Explode(); });
        attempt([&] { ref->Delete(); });
        attempt([&] { outline->Delete(); });
    }
}

} // namespace kelvor::sheets
