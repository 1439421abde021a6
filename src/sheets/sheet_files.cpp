/*
 * Two commands on sheet files: one brings the common file into the active drawing as loose
 * entities, the other opens the standard sheet file of the sheet holding a picked point.
 */
#include "sheet_files.h"

#include "pass_over.h"
#include "sheet_numbers.h"

#include "platform/common_file.h"
#include "cad/cad.h"
#include "platform/context.h"

namespace kelvor::sheets {

void insertdwgfiles_Click(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {}, cad::ConnectFailure::Silent);
    const QString file = commonFile(ctx);
    // The common file is checked before the host, so its message shows even when no host is
    // connected.
    if (file.isEmpty()) {
        ctx.ui().message(QStringLiteral("请在[输出]菜单中的[通用文件名为空]下选择所需的文件！"), QStringLiteral("错误"),
                         Icon::Critical);
        return;
    }
    if (!app)
        return;
    attempt([&] { app->activate(app->Caption()); });
    cad::Entity* ref = nullptr;
    try {
        // Inserted at the origin with scale 1 and no rotation, then exploded and the reference
        // deleted, which leaves its entities in model space.
        ref = app->ActiveDocument().ModelSpace().InsertBlock({0, 0, 0}, file, 1, 1, 1, 0);
    } catch (const cad::UnreadableDrawing& e) {
        ctx.ui().message(cad::unreadableDrawingText(file, e.description()), QStringLiteral("错误"), Icon::Critical);
        return;
    } catch (const RunError&) {
        return; // refused by the host, as any step here
    }
    attempt([&] { ref->Explode(); });
    attempt([&] { ref->Delete(); });
}

void openzhidingtufu_Click(Context& ctx)
{
    bool opened = false; // Enter at the point fails as a refused open does
    // Any failure inside, from attaching to opening, leaves opened false and gives the one
    // message.
    attempt([&] {
        cad::Application& app = cad::attachCad(ctx);
        app.activate(app.Caption());
        const std::optional<cad::Point> p =
            cad::ask(utilityOf(app.ActiveDocument()),
                     cad::Question::pointOrNone(QStringLiteral("\r\n图幅内点:")))
                .point;
        if (!p)
            return;
        const QString folder = ctx.setting(setting::Queltdxfilesavepath);
        // the sheet's DWG, or our own newer DXF of it
        app.DocumentsOpen(StandardSheetFile(folder, StandardSheetNumber(StandardSheetGrid(p->x, p->y))));
        opened = true;
    });
    if (!opened)
        ctx.ui().message(QStringLiteral("无法找到文件或其它错误!"), QStringLiteral("提示"), Icon::Critical);
}

} // namespace kelvor::sheets
