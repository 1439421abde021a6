/*
 * Marks standard sheets. One command draws a sheet's frame for each picked point, and another puts
 * a circle at the place of each sheet file of a folder. A third labels selected frames with their
 * sheet numbers. Corners come from the picked point, the file's name or the frame's bounding box.
 */
#include "sheet_marks.h"

#include "folder_batch.h"
#include "pass_over.h"

#include "cad/cad.h"
#include "platform/context.h"

namespace kelvor::sheets {

// Vertices run counter-clockwise from the lower-left corner of the sheet holding the point, as x,
// y, z triples with z 0.
std::vector<double> sheetFrameVertices(double x, double y)
{
    const SheetCorner c = StandardSheetGrid(x, y);
    const double e = c.e + kSheetWidth, n = c.n + kSheetHeight;
    return {c.e, c.n, 0, e, c.n, 0, e, n, 0, c.e, n, 0};
}

void add250200tk_Click(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {cad::Forward::Activate}, cad::ConnectFailure::Silent);
    if (!app)
        return;
    try {
        cad::Document& doc = app->ActiveDocument();
        // Each pick draws one closed frame, until the pick is cancelled.
        cad::PickUntilCancel(utilityOf(doc), QStringLiteral("\r\n图幅内点:"), [&](const cad::Point& p) {
            cad::Entity* frame = doc.ModelSpace().AddPolyline(sheetFrameVertices(p.x, p.y));
            frame->setClosed(true);
            frame->Update();
        });
    } catch (const RunError&) {
        // any failure ends the command; the frames drawn stay
    }
}

void biaohuitufushu_Click(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {}, cad::ConnectFailure::Silent);
    // Always returns true, so no file stops the batch. The file is never opened: its name gives
    // the corner, and the circle goes into the drawing active now.
    const auto mark = [&](const QString& path) {
        if (!app)
            return true;
        const std::optional<SheetCorner> c = sheetCornerOfFile(path);
        if (!c) {
            attempt([&] { utilityOf(app->ActiveDocument()).Prompt(QStringLiteral("\r\n不是图幅文件:") + path + QStringLiteral("\r\n")); });
            return true;
        }
        attempt([&] {
            // Centred 125 east and 100 north of the corner, with radius 30 and colour 6.
            cad::Entity* circle = app->ActiveDocument().ModelSpace().AddCircle({c->e + 125, c->n + 100, 0}, 30);
            circle->setColor(6);
        });
        return true;
    };
    BatchTally tally;
    const BatchEnd end = DwgFolderListing(
        ctx, kFolderPrompt, mark,
        [&](const QString&) {
            if (app)
                activateHost(*app);
        },
        [&](const QString& path) {
            if (app)
                tally.add(tellNotListed(*app, path));
        });
    // No closing text of its own: the count is the command line's last line.
    if (app && end == BatchEnd::Done)
        tellBatchTrouble(*app, tally);
}

void zhutufuhao_Click(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {cad::Forward::Visible});
    cad::Document* doc = nullptr;
    if (!app || !attempt([&] { doc = &app->ActiveDocument(); }))
        return;
    const cad::SelectionFilter filter = cad::SelectionFilter{}.add(0, QStringLiteral("LWPOLYLINE,polyline"));
    cad::SelectionSet& set = cad::ScratchSelectionSet(*doc, QStringLiteral("text"));
    activateHost(*app);
    attempt([&] { app->setWindowState(3); });
    attempt([&] { selectOnScreen(set, filter); });
    for (cad::Entity* frame : set.entities()) {
        // A failure on one frame skips only that frame.
        attempt([&] {
            cad::Point lo, hi;
            frame->GetBoundingBox(lo, hi);
            // The number comes from the lower-left of the frame's bounding box; the label sits 25
            // east and 90 north of it, with height 20.
            cad::Entity* label = doc->ModelSpace().AddText(StandardSheetNumber({lo.x, lo.y}),
                                                           {lo.x + 25, lo.y + 90, lo.z}, 20);
            label->setScaleFactor(0.8);
            label->setColor(4);
            label->Update();
        });
    }
    attempt([&] { utilityOf(*doc).Prompt(QStringLiteral("程序运行结束")); });
}

} // namespace kelvor::sheets
