/*
 * Redraws picked entities or draws new ones, often by scripting the host's own commands (OFFSET,
 * PEDIT, BREAK) and then reading what those commands left in model space. Small helpers build
 * coordinate lists, command answers and edge matches. The click handlers connect to the host, ask
 * the person, build the geometry and remove temporary construction lines. Steps wrapped in attempt
 * are passed over when refused, while try blocks end the whole command at the first RunError and
 * delete any half-made replacement. The offset path needs a fixed order: count model space, run
 * OFFSET, then look for exactly one new entity.
 */
#include "building_tools.h"

#include "cass_xdata.h"
#include "steps.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "cad/model/entity_kinds.h"
#include "platform/context.h"

#include <cmath>

namespace kelvor::cass {

using namespace cad;

namespace {

// Typed as OFFSET's option when no width is given, so the offset passes through the picked point
// rather than lying at a set distance.
const QString kThrough = QStringLiteral("tHrough");

// Where the offset could not be taken: the command draws nothing from it.
const QString kNoOffset = QStringLiteral("未能生成阳台平行线，未绘制阳台。");
// Said when the person ends the one-sided balconies.
const QString kQuit = QStringLiteral("程序退出!");

// The single new polyline the OFFSET text made of the wall line: of the
// wall's kind and vertex count, model space one longer than before.
Entity* offsetLine(Document& doc, int countBefore, const Entity& wall)
{
    Block& ms = doc.ModelSpace();
    // Any other growth gives null instead of a guess: an unchanged count means OFFSET made
    // nothing, and two or more new entities leave it unclear which one is the offset.
    if (ms.Count() != countBefore + 1)
        return nullptr;
    Entity* last = LastModelSpaceEntity(doc);
    // The last entity must differ from the wall and match its kind and vertex count, so an
    // unrelated entity appended by something else is not taken for the offset.
    if (!last || last == &wall || last->kind() != wall.kind() || last->vertexCount() != wall.vertexCount())
        return nullptr;
    return last;
}

// The balcony's properties, each passed over when refused.
void dressBalcony(Entity& b)
{
    // Each property sits in its own attempt, so a refused linetype still lets the layer, colour,
    // code and update go through.
    attempt([&] { b.setLinetype(QStringLiteral("x5")); });
    attempt([&] { b.setLayer(QStringLiteral("JMD")); });
    attempt([&] { b.setColor(ColorByLayer); });
    attempt([&] { writeFeatureCode(b, kSouthLower, QStringLiteral("140001")); });
    attempt([&] { b.Update(); });
}

// A cancelled prompt and an empty reply both count as the person ending the command; callers use
// this to decide whether kQuit is shown.
bool isCancel(const RunError& e)
{
    return e.number() == fail::Cancelled || e.number() == fail::NullInput;
}

} // namespace

// Formats to two decimals and parses the text back, so the polyline matches the radius as
// displayed: 2.3467 becomes "2.35", which becomes 2.35.
double shownRadius(double radius)
{
    return StrictNumber(FormatPattern(radius, QStringLiteral("0.00")));
}

// Four quarter points as x, y pairs: top, right, bottom, left. With centre (10, 20) and r 5 the
// list is (10, 25), (15, 20), (10, 15), (5, 20).
std::vector<double> reversedCircle(const Point& c, double r)
{
    return {c.x, c.y + r, c.x + r, c.y, c.x, c.y - r, c.x - r, c.y};
}

// The order follows OFFSET's prompts: distance or option, the object, the side or through point,
// then Enter to leave its repeat loop.
std::vector<Given> offsetAnswers(const QString& option, const Entity& wall, const Point& p)
{
    return {given::typed(option), given::entity(wall), given::point(p), given::enter()};
}

// Takes one offset vertex per pick, or fewer if the offset list runs short; picks must not be
// empty. Picks (0,0) and (5,0) with offset 0,2,0,5,2,0 give 0,0,0, 0,2,0, 5,2,0, 5,0,0.
std::vector<double> balconyVertices(const std::vector<Point>& picks, const std::vector<double>& offsetXyz)
{
    std::vector<double> out{picks.front().x, picks.front().y, 0};
    for (size_t k = 0; k < picks.size() && 3 * k + 2 < offsetXyz.size(); ++k)
        out.insert(out.end(), {offsetXyz[3 * k], offsetXyz[3 * k + 1], offsetXyz[3 * k + 2]});
    out.insert(out.end(), {picks.back().x, picks.back().y, 0});
    return out;
}

// Only direction is compared, so a pick anywhere on the edge's line behind v[k+1] matches,
// including beyond v[k]. For a ring starting (0,0), (10,0), a pick at (4,0) gives angle 0 for both
// and returns edge 0. Rounding to four decimals makes near-equal angles match only when they round
// alike.
std::optional<size_t> pickedEdge(const std::vector<Pt2>& v, const Pt2& pick, const Utility& u)
{
    auto angle = [&](const Pt2& from, const Pt2& to) {
        return FormatPattern(u.AngleFromXAxis({from.x, from.y, 0}, {to.x, to.y, 0}), QStringLiteral("0.0000"));
    };
    for (size_t k = 0; k + 1 < v.size(); ++k)
        if (angle(v[k], v[k + 1]) == angle(pick, v[k + 1]))
            return k;
    return std::nullopt;
}

// Steps through the flat list by the kind's stride and keeps the first two numbers of each vertex:
// stride 3 reads x, y and skips z, stride 2 reads plain pairs. A trailing group shorter than two
// numbers is dropped.
std::vector<Pt2> planPoints(const Entity& outline, const std::vector<double>& coordinates)
{
    const size_t stride = size_t(cad::kindRow(outline.kind()).stride);
    std::vector<Pt2> v;
    for (size_t i = 0; i + 1 < coordinates.size(); i += stride)
        v.push_back({coordinates[i], coordinates[i + 1]});
    return v;
}

// Repeating the first vertex lets pickedEdge test the closing edge from the last vertex back to
// the first; an empty outline stays empty, so no edge is found.
std::vector<Pt2> edgeRing(const Entity& outline)
{
    std::vector<Pt2> v = planPoints(outline, outline.Coordinates());
    if (!v.empty())
        v.push_back(v.front());
    return v;
}

// Walks from p3 in the direction from p2 to p1, by the length p1–p2. With p1 (0,10), p2 (0,0), p3
// (10,0): angle 90°, length 10, corner (10,10).
Point fourthCorner(const Point& p1, const Point& p2, const Point& p3, const Utility& u)
{
    return u.PolarPoint(p3, u.AngleFromXAxis(p2, p1), std::hypot(p1.x - p2.x, p1.y - p2.y));
}

void circlechange_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx, kFullForward, ConnectFailure::Silent);
    if (!app)
        return;
    // The first refused step ends the command; the circle goes only once its
    // replacement stands filled, and a half-made replacement is removed.
    Entity* replacement = nullptr;
    try {
        Document& doc = app->ActiveDocument();
        // A pick on nothing or an Enter yields no entity, and the command ends with the drawing
        // unchanged.
        Entity* circle = ask(utilityOf(doc), Question::entity(QStringLiteral("请选择目标:")).askedOnce()).entity;
        if (!circle)
            return;
        // Every property is read before anything is drawn, since the circle is deleted before the
        // layer is finally applied.
        const double r = shownRadius(circle->Radius());
        const Point centre = circle->Center();
        const int color = circle->Color();
        const QString linetype = circle->Linetype();
        const QString layer = circle->Layer();
        const XData data = circle->GetXData(QString());
        replacement = doc.ModelSpace().AddLightWeightPolyline(reversedCircle(centre, r));
        replacement->setClosed(true);
        replacement->setLinetypeGeneration(true);
        replacement->setColor(color);
        replacement->setLinetype(linetype);
        if (!data.empty()) // a circle without data keeps none: no empty write
            replacement->SetXData(data);
        circle->Delete();
        // From here on the circle is gone, so the replacement is no longer cleared on failure; the
        // drawing never loses both.
        Entity* fitted = replacement;
        replacement = nullptr;
        // the layer last: on a locked layer the replacement could not be removed again
        fitted->setLayer(layer);
        // PEDIT's fit option turns the closed four-vertex outline into a curve through the quarter
        // points.
        run(doc, QStringLiteral("_PEDIT"), {given::entity(*fitted), given::keyword(QStringLiteral("f")), given::enter()});
    } catch (const RunError&) {
        if (replacement)
            attempt([&] { replacement->Delete(); });
    }
}

void breakpolytype2_Click(Context& ctx)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app);
    if (!doc)
        return;
    Utility& u = utilityOf(*doc);
    std::vector<Point> picks;
    const Question wallPoint = Question::pointOrNone(QStringLiteral("选择通过房边的点:"));
    std::optional<Point> p;
    // Collects at most 11 wall points; the loop stops at an Enter, which gives no point, or at a
    // refused prompt.
    while (picks.size() < 11 && attempt([&] { p = ask(u, wallPoint).point; }) && p)
        picks.push_back({p->x, p->y, 0});
    if (picks.size() < 2)
        return; // a balcony needs two wall points
    // The picks become a temporary wall polyline for OFFSET to work on; it is deleted whatever
    // happens below.
    std::vector<double> wallXyz;
    for (const Point& p : picks)
        wallXyz.insert(wallXyz.end(), {p.x, p.y, 0});
    Entity* wall = nullptr;
    attempt([&] { wall = doc->ModelSpace().AddPolyline(wallXyz); });
    if (!wall)
        return;
    auto removeWall = [&] { attempt([&] { wall->Delete(); }); };

    QString option;
    std::optional<Point> side;
    // A blank reply picks the through option, and the next point is where the balcony passes; any
    // other text goes to OFFSET as the distance, and the point only chooses the side. If this
    // block is refused, side stays empty and the wall is removed.
    attempt([&] {
        const QString width = ask(u, Question::string(QStringLiteral("请输入宽度(回车则选阳台通过的点):"))).text;
        const bool through = TrimBlanks(width).isEmpty();
        option = through ? kThrough : width;
        const QString where = through ? QStringLiteral("阳台经过的点:") : QStringLiteral("阳台方向:");
        side = ask(u, Question::pointOrNone(where)).point;
    });
    if (!side) {
        removeWall();
        return;
    }
    // Counted just before OFFSET, so that offsetLine can check that exactly one entity was added.
    const int before = doc->ModelSpace().Count();
    attempt([&] { run(*doc, QStringLiteral("_offset"), offsetAnswers(option, *wall, *side)); });
    Entity* offset = nullptr;
    attempt([&] { offset = offsetLine(*doc, before, *wall); });
    // The wall goes before the offset is checked, so neither branch leaves it in the drawing.
    removeWall();
    if (!offset) {
        prompt(*app, kNoOffset);
        return;
    }
    std::vector<double> offsetXyz;
    attempt([&] { offsetXyz = offset->Coordinates(); });
    Entity* balcony = nullptr;
    // If reading the offset was refused, offsetXyz is empty and the balcony holds only the first
    // and last picks.
    attempt([&] { balcony = doc->ModelSpace().AddPolyline(balconyVertices(picks, offsetXyz)); });
    // The offset only supplies vertices and is deleted whether or not the balcony was drawn.
    attempt([&] { offset->Delete(); });
    if (balcony)
        dressBalcony(*balcony);
}

void danbianyangtai_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx);
    if (!app)
        return;
    // One balcony per pass; the first refused step ends the command.
    try {
        // One balcony per pass; the active document and its utility are fetched again on each
        // pass.
        while (true) {
            Document& doc = app->ActiveDocument();
            Utility& u = utilityOf(doc);
            const Reply picked =
                ask(u, Question::entityOnce(QStringLiteral("选择房层边线(请用Nea捕捉):")));
            if (!picked.entity) { // Enter or a pick on nothing ends as Esc does; a word typed, silently
                if (picked.given.kind != Input::Kind::Text)
                    prompt(*app, kQuit);
                return;
            }
            // The pick point chooses the edge by direction; if none matches, the command stops
            // rather than guessing an edge.
            const std::vector<Pt2> ring = edgeRing(*picked.entity);
            const std::optional<size_t> edge = pickedEdge(ring, {picked.pick.x, picked.pick.y}, u);
            if (!edge) {
                u.Prompt(QStringLiteral("未捕捉到房屋边线!"));
                return;
            }
            const Pt2 a = ring[*edge], b = ring[*edge + 1];
            // A temporary two-point wall on the picked edge, given as x, y, z triples; OFFSET
            // works on it and it is deleted afterwards.
            Entity* wall = doc.ModelSpace().AddPolyline({a.x, a.y, 0, b.x, b.y, 0});
            try {
                wall->setColor(5);
                wall->Update();
                const std::optional<Point> through =
                    ask(u, Question::pointOrNone(QStringLiteral("阳台经过点:"))).point;
                if (!through) // Enter ends as Esc does
                    fault(fail::Cancelled, QStringLiteral("cancelled"));
                const int before = doc.ModelSpace().Count();
                run(doc, QStringLiteral("_offset"), offsetAnswers(kThrough, *wall, *through));
                Entity* offset = offsetLine(doc, before, *wall);
                if (!offset) {
                    wall->Delete();
                    u.Prompt(kNoOffset);
                    return;
                }
                const std::vector<double> o = offset->Coordinates();
                offset->Delete();
                wall->Delete();
                Entity* balcony =
                    doc.ModelSpace().AddPolyline({a.x, a.y, 0, o[0], o[1], 0, o[3], o[4], 0, b.x, b.y, 0});
                dressBalcony(*balcony);
            } catch (const RunError&) {
                attempt([&] { wall->Delete(); }); // the construction line never stays
                // Rethrowing ends the loop; only the outer catch decides what is shown.
                throw;
            }
        }
    } catch (const RunError& e) {
        // Only a cancel shows kQuit; any other refusal ends the command silently.
        if (isCancel(e))
            prompt(*app, kQuit);
    }
}

void weiqiangmen_Click(Context& ctx)
{
    Document* doc = ConnectToDrawing(ctx, {Forward::Activate}, ConnectFailure::Silent);
    if (!doc)
        return;
    // Object snap is set for the two picks; no return lies between here and the reset to 0 at the
    // end, so the reset always runs.
    attempt([&] { doc->SetVariable(QStringLiteral("osmode"), 1); });
    std::optional<Point> p1, p2;
    const Question corner = Question::pointOrNone(QStringLiteral("插入点:"));
    attempt([&] { p1 = ask(utilityOf(*doc), corner).point; });
    attempt([&] { p2 = ask(utilityOf(*doc), corner).point; });
    if (p1 && p2) { // a missing point draws no gate
        Entity* gate = nullptr;
        attempt([&] { gate = doc->ModelSpace().AddPolyline({p1->x, p1->y, 0, p2->x, p2->y, 0}); });
        if (gate) {
            const Point mid{(p1->x + p2->x) / 2, (p1->y + p2->y) / 2, 0};
            // Scaling by 3 about the midpoint keeps the centre and triples the length: picks (0,0)
            // and (2,0) become (-2,0) and (4,0).
            attempt([&] { gate->ScaleEntity(mid, 3.0); });
            attempt([&] { writeFeatureCode(*gate, kSouthLower, QStringLiteral("143601")); });
            attempt([&] { gate->setLayer(QStringLiteral("JMD")); });
        }
    }
    attempt([&] { doc->SetVariable(QStringLiteral("osmode"), 0); });
}

void sdcassobj_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx, kFullForward, ConnectFailure::Silent);
    if (!app)
        return;
    // As for circles: the picked polyline goes only once its replacement
    // stands, and a half-made replacement is removed again.
    Entity* replacement = nullptr;
    try {
        Document& doc = app->ActiveDocument();
        Utility& u = utilityOf(doc);
        Entity* e = ask(u, Question::entity(QStringLiteral("请选择:")).askedOnce()).entity;
        if (!e)
            return;
        // Properties are read before the kind check, so a pick of another kind ends the command
        // with nothing drawn.
        const QString layer = e->Layer();
        const QString linetype = e->Linetype();
        const int color = e->Color();
        // only a lightweight polyline's list is read as pairs
        if (e->kind() != EntityKind::LwPolyline)
            return;
        const std::vector<double> c = e->Coordinates();
        // Needs at least three x, y pairs; any vertices after the third are not carried into the
        // replacement.
        if (c.size() < 6)
            return;
        const Point p1{c[0], c[1], 0}, p2{c[2], c[3], 0}, p3{c[4], c[5], 0};
        // The three kept vertices and this corner close a parallelogram.
        const Point p4 = fourthCorner(p1, p2, p3, u);
        replacement = doc.ModelSpace().AddLightWeightPolyline({p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y});
        replacement->setClosed(true);
        replacement->setLayer(layer);
        replacement->setLinetype(linetype);
        replacement->setColor(color);
        // The original is deleted last, after every property is set; if the delete is refused, the
        // catch removes the replacement and the original stays.
        e->Delete();
    } catch (const RunError&) {
        if (replacement) // a refused step leaves no half-made second outline
            attempt([&] { replacement->Delete(); });
    }
}

void breakpolytype_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx);
    if (!app)
        return;
    Document* doc = nullptr;
    Reply picked;
    // A refused connection or pick ends the command silently.
    try {
        doc = &app->ActiveDocument();
        picked = ask(utilityOf(*doc), Question::entity(QStringLiteral("选择图元：")).askedOnce());
    } catch (const RunError&) {
        return;
    }
    Entity* e = picked.entity;
    if (!e)
        return; // a cancelled pick sends nothing
    const Point pick = picked.pick;
    // BREAK gets the pick as its first point and the same point as its second, so the entity is
    // split there without removing a piece.
    attempt([&] { run(*doc, QStringLiteral("_break"), {given::entity(*e, pick), given::point(pick)}); });
    // Shown whatever BREAK did, since attempt keeps any refusal from reaching this line.
    prompt(*app, QStringLiteral("已完成线的断开！"));
}

} // namespace kelvor::cass
