/*
 * Checks map elevation notes against check texts on layer gcd1 and writes the results into the
 * active Excel sheet. For each check text, the command highlights it, zooms to it, and asks the
 * user to pick the matching map note. When the pick is a text with a non-zero leading number, one
 * row is written, starting at the sheet's active row. heightCheckRow formats that row.
 */
#include "relief/height_check.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "cad/kit/drawing_kit.h"
#include "platform/context.h"
#include "platform/errors.h"

#include <cmath>
#include <functional>

namespace kelvor::relief {
namespace {

constexpr double kZoomHalf = 20; // drawing units each side of the check text

} // namespace

HeightCheckRow heightCheckRow(const QString& check, const QString& map, double pickX, double pickY)
{
    // The gap is multiplied by 100 and shown to one decimal: check 12.34 against map 12.31 gives
    // 3.0. The pick coordinates are also shown to one decimal.
    const double difference = std::fabs(LeadingNumber(check) - LeadingNumber(map)) * 100;
    const QString tenths = QStringLiteral("0.0");
    return {check, map, FormatPattern(difference, tenths), FormatPattern(pickX, tenths), FormatPattern(pickY, tenths)};
}

void laheightcheck_Click(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {});
    if (!app)
        return;
    if (ctx.ui().message(QStringLiteral("检测的高程点图层应为Gcd1，是否确定？"), QStringLiteral("提示"),
                         Icon::Exclamation, Buttons::OKCancel) != Answer::OK)
        return;
    cad::attempt([&] { app->activate(app->Caption()); });
    cad::attempt([&] { app->setWindowState(3); });

    cad::Document* doc = nullptr;
    std::vector<cad::Entity*> checks;
    cad::attempt([&] {
        doc = &app->ActiveDocument();
        cad::SelectionSet& set = cad::ScratchSelectionSet(*doc, QStringLiteral("text"));
        set.Select(cad::SelectAll, {}, {},
                   cad::SelectionFilter().add(0, QStringLiteral("text")).add(8, QStringLiteral("gcd1")));
        checks = set.entities();
    });

    ExcelApplication* sheet = cad::ConnectToExcel(ctx, ctx.office());
    if (!sheet)
        return;
    int row = 0; // no active cell: every write is refused
    cad::attempt([&] { row = sheet->activeRow(); });

    for (cad::Entity* t : checks) {
        // The text's own colour is saved here and restored at the end of each pass, so the
        // highlight marks only the current check.
        int colour = cad::ColorByLayer;
        cad::attempt([&] { colour = t->Color(); });
        cad::attempt([&] { t->setColor(3); });
        cad::Point at;
        cad::attempt([&] { at = t->InsertionPoint(); });
        cad::attempt([&] {
            app->ZoomWindow({at.x - kZoomHalf, at.y - kZoomHalf, 0}, {at.x + kZoomHalf, at.y + kZoomHalf, 0});
        });
        cad::Point pick;
        QString map;
        cad::attempt([&] {
            const cad::Reply r = cad::ask(
                utilityOf(*doc), cad::Question::entityOnce(QStringLiteral("高程注记:")));
            // A pick on anything but text leaves map empty and pick at its default.
            if (r.entity && r.entity->kind() == cad::EntityKind::Text) {
                pick = r.pick;
                map = r.entity->TextString();
            }
        });
        QString check;
        cad::attempt([&] { check = t->TextString(); });
        // Only a map note whose leading number isn't zero makes a row, and the row advances only
        // then, so skipped checks leave no gaps in the sheet.
        if (LeadingNumber(map) != 0) {
            const HeightCheckRow r = heightCheckRow(check, map, pick.x, pick.y);
            // Column 4 is left untouched; columns 5 and 6 take the pick point.
            const std::pair<int, QString> cells[] = {{1, r.check}, {2, r.map}, {3, r.difference}, {5, r.x}, {6, r.y}};
            for (const auto& cell : cells)
                cad::attempt([&] { sheet->setCell(row, cell.first, cell.second); });
            cad::attempt([&] { utilityOf(*doc).Prompt(QStringLiteral("差值:") + r.difference); });
            ++row;
        }
        cad::attempt([&] { t->setColor(colour); });
    }
}

} // namespace kelvor::relief
