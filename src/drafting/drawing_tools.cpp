/*
 * Small editing commands, each of which attaches to the running host and acts on the active
 * drawing. Most steps run inside attempt, so a refused step is passed over and the command either
 * goes on or quietly stops. shengchenglinshikuai_Click is a pair chosen by index. Index 0 writes
 * the on-screen pick to kTemporaryBlock. Any other index inserts whatever file is at that path and
 * explodes it, so it has something to insert only once a file exists there.
 */
#include "drawing_tools.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "platform/context.h"
#include "platform/paths.h"

namespace kelvor::drafting {

using namespace cad;

namespace {

const QString kTemporaryBlock = QStringLiteral("d:\\bak1.dwg");

// The selection is filtered on group code 0, the entity type, against a comma-separated list of
// type names. Any failure gives an empty vector.
std::vector<Entity*> pick(Document& doc, const QString& types)
{
    std::vector<Entity*> out;
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(doc, QStringLiteral("text"));
        selectOnScreen(set, BuildFilter({0, types}));
        out = set.entities();
    });
    return out;
}

void prompt(Document& doc, const QString& text)
{
    attempt([&] { utilityOf(doc).Prompt(text); });
}

} // namespace

void shengchenglinshikuai_Click(Context& ctx, int index)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(
        ctx, app, index == 0 ? std::vector<Forward>{Forward::Visible, Forward::Maximise, Forward::Activate}
                             : std::vector<Forward>{Forward::Activate});
    if (!doc)
        return;
    if (index == 0) {
        SelectionSet* set = nullptr;
        const bool picked = attempt([&] {
            set = &ScratchSelectionSet(*doc, QStringLiteral("text"));
            attempt([&] { app->activate(app->Caption()); });
            selectOnScreen(*set);
        });
        // an empty pick writes nothing; a write that fails is named
        if (picked && !set->entities().empty())
            writeOrTell(*app, paths::toWindows(drawingPath(kTemporaryBlock)),
                        [&] { doc->Wblock(kTemporaryBlock, *set); });
        return;
    }
    Entity* ref = nullptr;
    // The file is inserted at the origin with scale 1 and rotation 0. The reference is exploded so
    // its contents remain as separate entities, and then it is removed.
    attempt([&] { ref = doc->ModelSpace().InsertBlock({0, 0, 0}, kTemporaryBlock, 1, 1, 1, 0); });
    if (!ref)
        return;
    attempt([&] { ref->Explode(); });
    attempt([&] { ref->Delete(); });
}

void polylinewidth_Click(Context& ctx)
{
    Document* doc = ConnectToDrawing(ctx, {Forward::Activate, Forward::Maximise});
    if (!doc)
        return;
    const std::vector<Entity*> lines = pick(*doc, QStringLiteral("LWPOLYLINE,POLYLINE"));
    if (lines.empty()) {
        prompt(*doc, QStringLiteral("没有选择任何线型！"));
        return;
    }
    double width = 0;
    // Enter reads as 0; Esc leaves every polyline as it was
    const Question q = Question::real(QStringLiteral("输入要修改的线宽值:")).whole().silent().orElse(0.0);
    // A negative width is treated like Esc: nothing changes and no prompt is written.
    if (!attempt([&] { width = *ask(utilityOf(*doc), q).number; }) || width < 0)
        return;
    for (Entity* e : lines)
        attempt([&] {
            e->setConstantWidth(width); // a 3D polyline or mesh has none: passed over
            e->Update();
        });
    prompt(*doc, QStringLiteral("已修改线型宽度为：") + NumberText(width));
}

void plineatspline_Click(Context& ctx, int index)
{
    Document* doc = ConnectToDrawing(ctx);
    if (!doc)
        return;
    // Index 0 sends the keyword d and any other index sends s as the PEDIT option for each picked
    // polyline. A polyline the command refuses is skipped, and the rest still run.
    const QString option = index == 0 ? QStringLiteral("d") : QStringLiteral("s");
    for (Entity* e : pick(*doc, QStringLiteral("POLYLINE,lwPOLYLINE")))
        attempt([&] { run(*doc, QStringLiteral("_PEDIT"), {given::entity(*e), given::keyword(option), given::enter()}); });
    prompt(*doc, QStringLiteral("已完成操作!"));
}

void tuxiangcaijian_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx, {Forward::Activate, Forward::Maximise});
    if (!app)
        return;
    try {
        Document& doc = app->ActiveDocument();
        Utility& u = utilityOf(doc);
        Entity* image = ask(u, Question::entity(QStringLiteral("请选择图片：")).askedOnce()).entity;
        if (!image)
            return;
        Entity* boundary = ask(u, Question::entity(QStringLiteral("请选择范围线：")).askedOnce()).entity;
        if (!boundary)
            return;
        const std::vector<double> xy = boundary->Coordinates();
        // The answers go in this order: the image, NEW, P, each boundary vertex, the first vertex
        // again to close the outline, then Enter. A rectangle with 8 coordinates gives 4 points
        // plus the repeated first one.
        std::vector<Given> answers{given::entity(*image), given::keyword(QStringLiteral("NEW")),
                                   given::keyword(QStringLiteral("P"))};
        for (size_t i = 0; i + 1 < xy.size(); i += 2)
            answers.push_back(given::point(xy[i], xy[i + 1]));
        // Without even one coordinate pair, no closing point is added, but Enter is still sent.
        if (xy.size() >= 2)
            answers.push_back(given::point(xy[0], xy[1]));
        answers.push_back(given::enter());
        run(doc, QStringLiteral("_imageclip"), answers);
    } catch (const RunError&) {
        // a cancelled pick sends nothing
    }
}

void tuxiangkuangjia_Click(Context& ctx)
{
    if (Document* doc = ConnectToDrawing(ctx, {Forward::Activate, Forward::Maximise}))
        attempt([&] { run(*doc, QStringLiteral("_imageframe")); });
}

void tuxiangtaomingtu_Click(Context& ctx)
{
    if (Document* doc = ConnectToDrawing(ctx, {Forward::Activate, Forward::Maximise}))
        attempt([&] { run(*doc, QStringLiteral(" _transparency")); });
}

} // namespace kelvor::drafting
