/*
 * Runs menu commands on the connected drawing: copying colour, linetype, layer and extended data
 * from one picked entity to others, showing a picked entity's feature code, writing fixed feature
 * codes to filtered selections, moving vegetation boundary polylines between layers, and dropping
 * locator lines on selected entities. Each command returns at once when connecting gives no
 * application. Drawing calls are mostly wrapped one by one in attempt, so a refused call leaves
 * its value as it was and the loop goes on. The helpers above the commands hold the tables and
 * choices the commands read.
 */
#include "attributes.h"

#include "cass_xdata.h"
#include "steps.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "platform/context.h"
#include "platform/ui.h"

#include <algorithm>
#include <array>

namespace kelvor::cass {

using namespace cad;

namespace {

// Name of the scratch selection set used by addassist_Click and biaojiwushuxingdiwu_Click.
const QString kText = QStringLiteral("text");

// Resolves the active document on every call, so each question goes to whichever document is
// active at that moment.
Utility& utilityOf(Application& app)
{
    return utilityOf(app.ActiveDocument());
}

} // namespace

const std::vector<CompletionPass>& completionPasses()
{
    // Built once on first call, and the returned reference stays valid afterwards. Passes run and
    // show their messages in this order; the last entry's empty code marks it as the contour pass.
    static const std::vector<CompletionPass> passes{
        {6, QStringLiteral("10421"), QStringLiteral("204201"), QStringLiteral("处理陡坎线无属性状态...")},
        {6, QStringLiteral("10422"), QStringLiteral("204202"), QStringLiteral("处理加固坎无属性状态...")},
        {6, QStringLiteral("444"), QStringLiteral("144400"), QStringLiteral("处理栏杆无属性状态...")},
        {6, QStringLiteral("445"), QStringLiteral("144500"), QStringLiteral("处理篱笆无属性状态...")},
        {6, QStringLiteral("447"), QStringLiteral("144700"), QStringLiteral("处理铁丝网无属性状态...")},
        {6, QStringLiteral("8352"), QStringLiteral("183501"), QStringLiteral("处理干沟无属性状态...")},
        {8, QStringLiteral("dgx"), QString(), QStringLiteral("处理等高线无属性状态...")},
    };
    return passes;
}

QString contourCode(int color)
{
    // Only exactly 3 gives the first code; ByLayer, 1 or any other value gives the second.
    return color == 3 ? QStringLiteral("201102") : QStringLiteral("201101");
}

bool isVegetationBoundary(const std::optional<QString>& code)
{
    static constexpr std::array<double, 12> codes{211300, 211100, 211200, 211400, 212100, 212500,
                                                  213100, 213201, 213500, 214100, 213901, 172001};
    // The code is compared as the number numericCode reads from it, not as text; an absent or
    // unreadable code gives false.
    const std::optional<double> n = numericCode(code);
    return n && std::find(codes.begin(), codes.end(), *n) != codes.end();
}

std::optional<VegetationMove> vegetationMove(const QString& answer)
{
    // Plain Enter (an empty answer) is treated the same as "1"; the search value names two layers,
    // so both are searched.
    if (answer.isEmpty() || answer == QLatin1String("1"))
        return VegetationMove{QStringLiteral("Zbtz,gxyz"), QStringLiteral("ASSIST")};
    if (answer == QLatin1String("2"))
        return VegetationMove{QStringLiteral("Assist"), QStringLiteral("ZBTZ")};
    // Any other text, even "1" with a blank around it, gives no move.
    return std::nullopt;
}

Pt2 markedPoint(const Entity& entity)
{
    const EntityKind kind = entity.kind();
    // Only polylines with at least one x, y pair use their first vertex; shorter lists fall
    // through to the bounding box.
    if (kind == EntityKind::LwPolyline || kind == EntityKind::Polyline2d) {
        const std::vector<double> c = entity.Coordinates();
        if (c.size() >= 2)
            return {c[0], c[1]};
    }
    if (kind == EntityKind::Line) {
        const Point s = entity.StartPoint();
        return {s.x, s.y};
    }
    Point lo, hi;
    entity.GetBoundingBox(lo, hi);
    return {lo.x, lo.y};
}

void addcassshuxing_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx, kFullForward, ConnectFailure::Silent);
    if (!app)
        return;
    // The first refused step ends the copy; targets done so far keep their changes.
    try {
        Utility& u = utilityOf(*app);
        const Entity* source = ask(u, Question::entity(QStringLiteral("请选择源目标:")).askedOnce()).entity;
        if (!source)
            return;
        // Colour, linetype, layer and extended data are all read once from the source, and every
        // target gets these same values.
        const int color = source->Color();
        const QString linetype = source->Linetype();
        const QString layer = source->Layer();
        const XData data = source->GetXData(QString());
        // Ends only when a pick returns no entity or a RunError is caught below.
        while (true) {
            Entity* target =
                ask(utilityOf(*app), Question::entity(QStringLiteral("选择要更改的目标:")).askedOnce()).entity;
            if (!target)
                return;
            target->setColor(color);
            target->setLinetype(linetype);
            target->setLayer(layer);
            target->SetXData(data);
            target->Update();
        }
    } catch (const RunError&) {
    }
}

void huaoqikuang_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx, {Forward::Activate, Forward::Maximise});
    if (!app)
        return;
    SelectionSet* set = selectOnScreen(*app);
    for (Entity* e : members(set)) {
        std::optional<QString> code;
        attempt([&] { code = featureCode(*e); });
        // One message box per selected entity; an entity without a code shows the prefix with
        // nothing after it.
        ctx.ui().message(QStringLiteral("CASS地物的属性为：") + code.value_or(QString()), QString(), Icon::None,
                         Buttons::OK);
        attempt([&] { e->Update(); });
    }
    // The selection set is deleted only when the on-screen selection produced one.
    if (set)
        attempt([&] { set->Delete(); });
}

void fdsfdsfdsfdsf_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx, {Forward::Activate, Forward::Maximise});
    if (!app)
        return;
    bool first = true;
    for (const CompletionPass& pass : completionPasses()) {
        const std::vector<Entity*> found = selectAll(*app, SelectionFilter{}.add(pass.group, pass.value));
        // The heading goes out before the first pass only, even when that pass finds nothing.
        if (first)
            prompt(*app, QStringLiteral("[地形图属性完善]\r\n"));
        first = false;
        prompt(*app, pass.message + QStringLiteral("\r\n"));
        // Only the contour pass picks the code per entity from its colour, and only that pass
        // calls Update afterwards.
        const bool contour = pass.code.isEmpty();
        for (Entity* e : found) {
            attempt([&] { writeFeatureCode(*e, kSouth, contour ? contourCode(e->Color()) : pass.code); });
            if (contour)
                attempt([&] { e->Update(); });
        }
    }
    prompt(*app, QStringLiteral("OK！已恢复以上地物所丢失的属性。"));
}

void fengchengxiansx_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx, {Forward::Visible, Forward::Activate, Forward::Maximise});
    if (!app)
        return;
    SelectionSet* set = selectOnScreen(*app, SelectionFilter{}.add(0, QStringLiteral("POLYLINE,lwPOLYLINE")));
    int count = 0;
    prompt(*app, QStringLiteral("处理中..."));
    for (Entity* e : members(set)) {
        ++count; // a refused write still counts
        attempt([&] { writeFeatureCode(*e, kSouth, QStringLiteral("141101-1")); });
    }
    // Reports every member of the selection, whether or not its write went through.
    prompt(*app, QStringLiteral("已完成，共处理%1个").arg(count));
}

void addassist_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx, {Forward::Activate, Forward::Maximise});
    if (!app)
        return;
    prompt(*app, QStringLiteral("[植被填充层处理]\r\n"));
    // A refused question leaves the answer empty, which moves to ASSIST.
    QString answer;
    const Question q = Question::string(QStringLiteral("<1>.将植被边界线放入Assist图层<2>.还原:"));
    attempt([&] { answer = ask(utilityOf(*app), q).text; });
    const std::optional<VegetationMove> move = vegetationMove(answer);
    if (!move) {
        scratchSet(*app, kText); // any other answer searches no layer
    } else {
        const SelectionFilter filter =
            SelectionFilter{}.add(8, move->searchLayers).add(0, QStringLiteral("LWPOLYLINE"));
        // Only lightweight polylines on the search layers whose code is a vegetation boundary move
        // to the target layer; the rest stay where they are.
        for (Entity* e : selectAll(*app, filter)) {
            std::optional<QString> code;
            attempt([&] { code = featureCode(*e); });
            if (isVegetationBoundary(code))
                attempt([&] {
                    e->setLayer(move->target);
                    e->Update();
                });
        }
    }
    prompt(*app, QStringLiteral("OK！finish。"));
}

void biaojiwushuxingdiwu_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx, {Forward::Visible, Forward::Maximise, Forward::Activate});
    if (!app)
        return;
    SelectionSet* set = nullptr;
    attempt([&] { set = &ScratchSelectionSet(app->ActiveDocument(), kText, true); });
    attempt([&] { app->activate(app->Caption()); });
    // The on-screen selection runs only when the scratch set could be obtained, after the
    // application window has been activated.
    if (set)
        attempt([&] { selectOnScreen(*set); });
    // markedPoint runs inside attempt, so an entity whose bounding box can't be read gets no
    // locator line and the loop goes on.
    for (Entity* e : members(set))
        attempt([&] {
            const Pt2 p = markedPoint(*e);
            AddLocatorLine(app->ActiveDocument(), p.x, p.y);
        });
}

} // namespace kelvor::cass
