/*
 * Carries land-class codes and areas between the drawing and the spreadsheet's active sheet. The
 * two drawing commands connect to the CAD application, then the spreadsheet, then the active
 * document, and stop at the first that is missing. They then read texts from the person's
 * on-screen pick and pass each code/area pair to PlaceLandClassArea, after ClearAreaCells has
 * emptied the layout's area cells. The two list commands use only the spreadsheet: WriteAreaList
 * turns the layout's cells into lines of watch.txt in the scratch directory, and ReadAreaList
 * parses those lines back and places them. Failing drawing and cell steps run inside cad::attempt
 * and are passed over.
 */
#include "landuse/area_commands.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "cad/kit/drawing_kit.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

#include <functional>

namespace kelvor::landuse {
namespace {

// The sizes of the table the land-class area command draws, per row height.
constexpr double kCodeWidth = 3.333333;
// Both widths are multiples of the picked line's length h. A row 3 units high gives a code window
// about 10 units wide and an area window about 17.5 wide that starts where the code window ends.
constexpr double kAreaWidth = 5.833333;

// Every command here reaches the spreadsheet through this one call, and each caller returns at
// once on null.
ExcelApplication* connectSheet(Context& ctx)
{
    return cad::ConnectToExcel(ctx, ctx.office());
}

// The last text delivered of the entities lying wholly inside the window.
QString lastTextInside(cad::Document& doc, const QString& setName, double x, double y, double w, double h)
{
    // Each Text entity found overwrites text, so the result is the last one in the set's order. It
    // stays empty when nothing matched or the selection itself failed.
    QString text;
    cad::attempt([&] {
        cad::SelectionSet& set = cad::ScratchSelectionSet(doc, setName, true);
        // The four corners run counter-clockwise from the lower-left (x, y), each with z 0.
        set.SelectByPolygon(cad::SelectWindowPolygon, {x, y, 0, x + w, y, 0, x + w, y + h, 0, x, y + h, 0});
        for (cad::Entity* e : set.entities())
            if (e->kind() == cad::EntityKind::Text)
                cad::attempt([&] { text = e->TextString(); });
    });
    return text;
}

// The person's on-screen pick into the set "text", filtered to one type.
std::vector<cad::Entity*> pickOnScreen(cad::Application& app, cad::Document& doc, const QString& type)
{
    std::vector<cad::Entity*> picked;
    cad::attempt([&] {
        // The set is named "text" whatever type is being picked.
        cad::SelectionSet& set = cad::ScratchSelectionSet(doc, QStringLiteral("text"));
        // The host window is brought forward before the pick so the person can select in it;
        // either call may fail without stopping the pick.
        cad::attempt([&] { app.activate(app.Caption()); });
        cad::attempt([&] { app.setWindowState(3); });
        selectOnScreen(set, cad::SelectionFilter().add(0, type));
        picked = set.entities();
    });
    return picked;
}

} // namespace

void TableToColumnLayout(Context& ctx, const AreaLayout& layout)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {cad::Forward::Visible});
    if (!app)
        return;
    ExcelApplication* sheet = connectSheet(ctx);
    if (!sheet)
        return;
    cad::Document* doc = cad::activeDocument(*app);
    if (!doc)
        return;
    // Each picked line is taken as the left border of one table row, and its length is used as the
    // row height.
    const std::vector<cad::Entity*> lines = pickOnScreen(*app, *doc, QStringLiteral("line"));
    if (lines.empty())
        return;
    // All rows are read before the sheet is touched. A row whose measuring failed still goes in,
    // with an empty code and area.
    QList<LandClassArea> rows;
    for (cad::Entity* line : lines) {
        LandClassArea row;
        cad::attempt([&] {
            const double h = line->Length();
            cad::Point low;
            cad::Point high;
            // low is the bounding box's lower-left corner, so both windows start at the line's
            // bottom. For example, a vertical line from (100,50) to (100,53) gives h 3, a code
            // window from x 100 to about 110 and an area window from there to about 127.5, both
            // spanning y 50..53.
            line->GetBoundingBox(low, high);
            const double w1 = h * kCodeWidth;
            const double w2 = h * kAreaWidth;
            // Each window uses its own named scratch set, so the two searches don't disturb each
            // other.
            row.code = lastTextInside(*doc, QStringLiteral("text1"), low.x, low.y, w1, h);
            row.area = lastTextInside(*doc, QStringLiteral("text2"), low.x + w1, low.y, w2, h);
        });
        rows.append(row);
    }
    // The cells are cleared once, so codes missing from this pick end with empty area cells.
    ClearAreaCells(*sheet, layout);
    for (const LandClassArea& row : rows)
        PlaceLandClassArea(ctx, *sheet, layout, row.code, row.area);
}

void TextsToRowLayout(Context& ctx, const AreaLayout& layout)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {cad::Forward::Visible});
    if (!app)
        return;
    ExcelApplication* sheet = connectSheet(ctx);
    if (!sheet)
        return;
    cad::Document* doc = cad::activeDocument(*app);
    if (!doc)
        return;
    const std::vector<cad::Entity*> texts = pickOnScreen(*app, *doc, QStringLiteral("text"));
    if (texts.empty()) {
        cad::attempt([&] { utilityOf(*doc).Prompt(QStringLiteral("没有选择的文字")); });
        return;
    }
    ClearAreaCells(*sheet, layout);
    QString area;
    // Even indices are held as the area, and each odd index is the code that receives it. Picks A,
    // B, C, D place A at code B and C at code D; a trailing odd text is an area with no code and
    // is dropped.
    for (size_t m = 0; m < texts.size(); ++m) {
        QString text;
        // A text that can't be read stays empty but still takes its slot in the pairing.
        cad::attempt([&] { text = texts[m]->TextString(); });
        if (m % 2 == 0)
            area = text;
        else
            PlaceLandClassArea(ctx, *sheet, layout, text, area);
    }
}

void WriteAreaList(Context& ctx, const AreaLayout& layout, bool show)
{
    ExcelApplication* sheet = connectSheet(ctx);
    if (!sheet)
        return;
    if (!sheet->hasActiveSheet()) {
        // no cells to read: an empty list would pass for a sheet without areas
        ctx.ui().message(QStringLiteral("err "));
        return;
    }
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    try {
        // Only a RunError from building or writing the lines is caught; on it the success message
        // and the text window are skipped.
        writeTextLines(watch, LandClassAreaLines(*sheet, layout));
    } catch (const RunError&) {
        ctx.ui().message(QStringLiteral("输出失败！"), QStringLiteral("输出"), Icon::Critical);
        return;
    }
    if (show)
        ctx.ui().openTextWindow(watch);
    ctx.ui().message(QStringLiteral("输出成功！"), QStringLiteral("输出"), Icon::Exclamation);
}

void ReadAreaList(Context& ctx, const AreaLayout& layout)
{
    ExcelApplication* sheet = connectSheet(ctx);
    if (!sheet)
        return;
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    QList<LandClassArea> rows;
    try {
        // Both reading the file and parsing an area can raise RunError, and both end up in the
        // same handler.
        rows = ParseLandClassAreaList(readDataLines(watch));
    } catch (const RunError& e) {
        // When toldBadData returns true the command ends there; any other failure is reported as a
        // missing file.
        if (toldBadData(ctx.ui(), e, watch))
            return; // the sheet keeps its areas
        ctx.ui().message(QStringLiteral("无法找到:") + watch + QStringLiteral("文件！"),
                         QString(), Icon::Critical);
        return;
    }
    // The clear comes only after the whole list has parsed, so a failed read never empties the
    // sheet.
    ClearAreaCells(*sheet, layout);
    for (const LandClassArea& row : rows)
        PlaceLandClassArea(ctx, *sheet, layout, row.code, row.area);
}

} // namespace kelvor::landuse
