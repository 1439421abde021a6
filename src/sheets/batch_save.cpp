/*
 * Two folder-wide drawing commands built on DwgFolderListing and visitDrawing. The first sets
 * layer 0 current and changes every object's color to BYLAYER in each drawing; the second purges
 * each drawing. Both save every drawing they open and add each outcome to a tally. Each call runs
 * inside attempt, so one failing call does not stop work on the file.
 */
#include "batch_save.h"

#include "folder_batch.h"
#include "pass_over.h"

#include "cad/cad.h"
#include "platform/context.h"

namespace kelvor::sheets {

void tongyituyanse_Click(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {});
    if (!app)
        return;
    BatchTally tally;
    const BatchEnd end = DwgFolderListing(
        ctx, kFolderPrompt,
        [&](const QString& path) {
            // Here the host is brought forward and its window state set before every file, not
            // once after the folder picker as in zoomalldwg_Click.
            activateHost(*app);
            attempt([&] { app->setWindowState(3); });
            tally.add(visitDrawing(*app, path, [](cad::Document& doc) {
                attempt([&] { cad::run(doc, "-layer", {cad::given::keyword("s"), cad::given::typed("0"), cad::given::enter()}); });
                attempt([&] {
                    using namespace cad::given;
                    cad::run(doc, "change",
                             {keyword("all"), enter(), keyword("p"), keyword("color"), keyword("bylayer"), enter()});
                });
                return VisitEnd::Save;
            }));
            return true;
        },
        {}, [&](const QString& path) { tally.add(tellNotListed(*app, path)); });
    // No closing text of its own: the count is the command line's last line.
    if (end == BatchEnd::Done)
        tellBatchTrouble(*app, tally);
}

void zoomalldwg_Click(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {});
    if (!app)
        return;
    BatchTally tally;
    const BatchEnd end = DwgFolderListing(
        ctx, kFolderPrompt,
        [&](const QString& path) {
            tally.add(visitDrawing(*app, path, [](cad::Document& doc) {
                attempt([&] { doc.PurgeAll(); });
                return VisitEnd::Save;
            }));
            return true;
        },
        [&](const QString&) { activateHost(*app); }, [&](const QString& path) { tally.add(tellNotListed(*app, path)); });
    // Nothing is reported when the listing was cancelled, failed or stopped.
    if (end == BatchEnd::Done)
        ctx.ui().message(withDxfCount(tally.allDone() ? QStringLiteral("已完成对图形文件的全图显示保存！")
                                                      : batchTroubleText(tally),
                                      tally, QStringLiteral("\r")),
                         QStringLiteral("提示"), Icon::Exclamation);
}

} // namespace kelvor::sheets
