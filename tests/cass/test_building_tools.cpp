// Circles reversed, balconies, wall gates, three-point features and breaks,
// each carried out through the host's command line.
#include "cass/building_tools.h"
#include "cass_drawing.h"
#include "cad_host.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using test::codeOf;
using test::u;

namespace {

// Command host for these tests. It registers layers JMD and dmtz and linetypes x5 and 10421 before
// any command runs, because the test entities are put on these names and the created entities are
// expected to carry them.
struct ToolHost : test::CadHost {
    ToolHost()
    {
        test::addLayers(doc(), {"JMD", "dmtz"});
        test::addLinetypes(doc(), {"x5", "10421"});
    }
    // The handle the next new entity gets.
    QString nextHandle() { return QString::number(doc().handseed(), 16).toUpper(); }
    // The entity at index Count()-1. Tests call it only after a command has added an entity, so it
    // is the newest one.
    Entity* last() { return ms().Item(ms().Count() - 1); }
    // Queues one point answer for each pair, in the order given. The command meets them as
    // successive picks.
    void points(const std::vector<std::pair<double, double>>& ps)
    {
        for (const auto& [x, y] : ps)
            answerPoint(x, y);
    }
};

// Flattens each vertex to x, y, z and compares within 1e-9. The size is asserted first, so a wrong
// vertex count stops here before the loop indexes past the shorter list.
void expectVertices(const Entity& e, const std::vector<double>& xyz, const std::string& what)
{
    std::vector<double> got;
    for (const Vertex& v : e.vertices())
        got.insert(got.end(), {v.x, v.y, v.z});
    ASSERT_EQ(got.size(), xyz.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], xyz[i], 1e-9) << what << " at " << i;
}

// What every balcony must be: an open old-style Polyline2d on JMD with linetype x5 and colour
// ByLayer, tagged with code 140001 under "south". The circle test expects "South" instead.
void expectBalcony(const Entity& b, const std::string& what)
{
    EXPECT_EQ(b.kind(), EntityKind::Polyline2d) << what;
    EXPECT_FALSE(b.Closed()) << what;
    EXPECT_EQ(b.Layer(), QStringLiteral("JMD")) << what;
    EXPECT_EQ(b.Linetype(), QStringLiteral("x5")) << what;
    EXPECT_EQ(b.Color(), ColorByLayer) << what;
    EXPECT_EQ(b.GetXData(QString()), cass::cassRecord(QStringLiteral("south"), QStringLiteral("140001"))) << what;
}

} // namespace

TEST(ToolRules, RadiusCornersEdgesAndFourthCorner)
{
    // shownRadius rounds to two decimals. For example 2.346 gives 2.35, 2.344 gives 2.34, and
    // 0.005 rounds up to 0.01.
    const struct {
        double radius, shown;
    } radii[] = {{5, 5}, {2.346, 2.35}, {2.344, 2.34}, {0.005, 0.01}};
    for (const auto& c : radii)
        EXPECT_EQ(cass::shownRadius(c.radius), c.shown) << c.radius;
    // Centre (100,200), radius 5. The four quadrant points come top (100,205), right (105,200),
    // bottom (100,195), left (95,200), which is clockwise in the plan. Z of the centre is not
    // among them.
    EXPECT_EQ(cass::reversedCircle({100, 200, 10}, 5), (std::vector<double>{100, 205, 105, 200, 100, 195, 95, 200}));

    // pickedEdge and fourthCorner take a Utility. One built from nullptr is enough for these
    // calls.
    const Utility util(nullptr);
    // A closed 10 by 5 rectangle with its first point repeated. Edge i runs from point i to point
    // i+1, so edge 3 is the closing edge from (0,5) down to (0,0).
    const std::vector<Pt2> ring{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}};
    const struct {
        const char* name;
        Pt2 pick;
        std::optional<size_t> edge;
    } picks[] = {
        {"bottom", {5, 0}, 0},          {"right", {10, 2.5}, 1},        {"closing edge", {0, 2.5}, 3},
        {"inside", {5, 2.5}, std::nullopt}, {"before the first start", {-5, 0}, 0},
        {"beyond the first end", {15, 0}, std::nullopt}, {"before the closing edge's start", {0, 7}, 3},
    };
    // A pick on an edge's line before its start still finds that edge: (-5,0) gives 0 and (0,7)
    // gives 3. A pick past an edge's end, such as (15,0), finds none. A pick inside the ring finds
    // none.
    for (const auto& c : picks)
        EXPECT_EQ(cass::pickedEdge(ring, c.pick, util), c.edge) << c.name;

    // The fourth corner is p1 + p3 - p2. For example (0,0) + (13,4) - (10,0) = (3,4), and (5,5) +
    // (-3,-5) - (5,-5) = (-3,5).
    const struct {
        Point p1, p2, p3, p4;
    } corners[] = {{{0, 0}, {10, 0}, {13, 4}, {3, 4}}, {{0, 0}, {10, 0}, {10, 5}, {0, 5}},
                   {{5, 5}, {5, -5}, {-3, -5}, {-3, 5}}};
    for (const auto& c : corners) {
        const Point p = cass::fourthCorner(c.p1, c.p2, c.p3, util);
        // The case is named by p3.x, which differs in each row.
        EXPECT_NEAR(p.x, c.p4.x, 1e-9) << c.p3.x;
        EXPECT_NEAR(p.y, c.p4.y, 1e-9) << c.p3.x;
    }

    // The result is the wall start, then the offset line's points, then the wall end. This makes
    // an open U whose offset corners keep their own z of 2 while the wall ends keep 0.
    const std::vector<Point> two{{0, 0, 0}, {10, 0, 0}};
    EXPECT_EQ(cass::balconyVertices(two, {0, 1.5, 2, 10, 1.5, 2}),
              (std::vector<double>{0, 0, 0, 0, 1.5, 2, 10, 1.5, 2, 10, 0, 0}));
}

// The pick at (105,200) lies on the circle. Layer, linetype, colour and code are carried over, but
// the elevation is 0 although the centre's z is 10.
TEST(CircleReversal, ReplacesTheCircleByAFittedClockwisePolyline)
{
    ToolHost h;
    Entity* circle = h.ms().AddCircle({100, 200, 10}, 5);
    circle->setLayer(QStringLiteral("dmtz"));
    circle->setLinetype(QStringLiteral("10421"));
    circle->setColor(3);
    test::coded(circle, QStringLiteral("204201"));
    h.answerEntity(circle->Handle(), 105, 200);
    cass::circlechange_Click(h.home.context);

    EXPECT_TRUE(circle->isErased());
    Entity* p = h.last();
    ASSERT_EQ(p->kind(), EntityKind::LwPolyline);
    EXPECT_EQ(test::planVertices(*p), (std::vector<double>{100, 205, 105, 200, 100, 195, 95, 200}));
    EXPECT_TRUE(p->Closed());
    EXPECT_TRUE(p->LinetypeGeneration());
    EXPECT_EQ(p->Layer(), QStringLiteral("dmtz"));
    EXPECT_EQ(p->Linetype(), QStringLiteral("10421"));
    EXPECT_EQ(p->Color(), 3);
    EXPECT_EQ(p->Elevation(), 0);
    EXPECT_EQ(p->GetXData(QString()), cass::cassRecord(QStringLiteral("South"), QStringLiteral("204201")));
    // -0.41421 is -tan(22.5°). Each of the four segments is a quarter arc, and the minus sign
    // makes it run clockwise.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(p->GetBulge(i), -0.41421, 1e-5) << i;
    // The new polyline is handed to _PEDIT by its handle, with option f, and the command then ends
    // with two Returns.
    EXPECT_EQ(h.app.journal(), QStringLiteral("_PEDIT\r(handent \"%1\")\rf\r\r").arg(p->Handle()));
}

// Each case builds a fresh host so the entity count and journal start empty. An arc also becomes a
// full four-point polyline. The vertices use the rounded radius, e.g. 2.35 for 2.346.
TEST(CircleReversal, RadiusArcsAndCirclesWithoutData)
{
    const struct {
        const char* name;
        bool arc;
        double radius;
        bool data;
    } cases[] = {{"rounded radius", false, 2.346, true}, {"arc", true, 3, true}, {"no data", false, 4, false}};
    for (const auto& c : cases) {
        ToolHost h;
        Entity* e = c.arc ? h.ms().AddArc({0, 0, 0}, c.radius, 0, 1) : h.ms().AddCircle({0, 0, 0}, c.radius);
        if (c.data)
            test::coded(e, QStringLiteral("204201"));
        h.answerEntity(e->Handle());
        cass::circlechange_Click(h.home.context);
        EXPECT_TRUE(e->isErased()) << c.name;
        const Entity* p = h.last();
        ASSERT_EQ(p->kind(), EntityKind::LwPolyline) << c.name;
        const double r = cass::shownRadius(c.radius);
        EXPECT_EQ(test::planVertices(*p), (std::vector<double>{0, r, r, 0, 0, -r, -r, 0})) << c.name;
        // A source with no XData gives a polyline with none.
        EXPECT_EQ(p->GetXData(QString()).empty(), !c.data) << c.name;
        EXPECT_TRUE(h.app.journal().startsWith(QStringLiteral("_PEDIT\r"))) << c.name;
    }
}

TEST(CircleReversal, NoRadiusCancelOrRefusedDeleteChangesNothing)
{
    const struct {
        const char* name;
        // Kinds 2 and 3 both take the default branch. Each draws a coded circle on dmtz. Only kind
        // 3 gets it picked, and only after its layer is locked.
        int kind; // 0 polyline, 1 text, 2 Esc, 3 circle on a locked layer
    } cases[] = {{"polyline", 0}, {"text", 1}, {"Esc", 2}, {"locked circle", 3}};
    for (const auto& c : cases) {
        ToolHost h;
        Entity* e = nullptr;
        switch (c.kind) {
        case 0: e = test::lwPoly(h.ms(), {0, 0, 1, 0, 1, 1}); break;
        case 1: e = h.ms().AddText(QStringLiteral("a"), {0, 0, 0}, 1); break;
        default:
            e = test::coded(h.ms().AddCircle({0, 0, 0}, 2), QStringLiteral("204201"));
            e->setLayer(QStringLiteral("dmtz"));
            // The layer is locked after the circle is on it, so the circle exists but cannot be
            // deleted.
            h.doc().Layers().Item(QStringLiteral("dmtz")).Lock = true;
        }
        if (c.kind == 2)
            h.answer(QStringLiteral("esc"));
        else
            h.answerEntity(e->Handle());
        cass::circlechange_Click(h.home.context);
        EXPECT_FALSE(e->isErased()) << c.name;
        EXPECT_EQ(h.ms().Count(), 1) << c.name;
        // Nothing reaches the journal, so no _PEDIT ran in any of these cases.
        EXPECT_TRUE(h.app.journal().isEmpty()) << c.name;
    }
}

TEST(Balcony, MultiEdgeOffsetByAWidth)
{
    ToolHost h;
    const int before = h.ms().Count();
    // Read before the command runs: the temporary wall line the command draws takes this handle,
    // and the journal must name it.
    const QString wall = h.nextHandle();
    // Two picks, then Esc ends the picking. The width comes next, and the point (5,3) then chooses
    // the side.
    h.points({{0, 0}, {10, 0}});
    h.answer(QStringLiteral("esc"));
    h.answer(QStringLiteral("string"), QStringLiteral("1.5"));
    h.answerPoint(5, 3);
    cass::breakpolytype2_Click(h.home.context);

    EXPECT_EQ(h.app.journal(), QStringLiteral("_offset\r1.5\r(handent \"%1\")\r5,3,0\r\r").arg(wall));
    // Only one entity is added: the wall line drawn for the offset does not remain.
    ASSERT_EQ(h.ms().Count(), before + 1);
    expectVertices(*h.last(), {0, 0, 0, 0, 1.5, 0, 10, 1.5, 0, 10, 0, 0}, "width");
    expectBalcony(*h.last(), "width");
    EXPECT_TRUE(h.app.transcript().contains(u("阳台方向:")));
}

// An empty or blank width makes the offset go through the point, so the offset y equals the
// point's y (3 or -2). With eleven picks no Esc is queued, because picking stops by itself and the
// width 1 is then used.
TEST(Balcony, MultiEdgeThroughAPointAndElevenPicks)
{
    const struct {
        const char* name;
        int picks;
        const char* width;
        std::pair<double, double> point;
        double offsetY;
    } cases[] = {{"empty width", 2, "", {5, 3}, 3}, {"blank width", 2, "   ", {5, -2}, -2},
                 {"eleven picks", 11, "1", {5, 3}, 1}};
    for (const auto& c : cases) {
        ToolHost h;
        for (int i = 0; i < c.picks; ++i)
            h.answerPoint(10 * i, 0);
        if (c.picks < 11)
            h.answer(QStringLiteral("esc"));
        h.answer(QStringLiteral("string"), QString::fromLatin1(c.width));
        h.answerPoint(c.point.first, c.point.second);
        cass::breakpolytype2_Click(h.home.context);
        // Every queued answer was used, so the command asked exactly the scripted questions.
        EXPECT_TRUE(h.home.answers.empty()) << c.name;
        ASSERT_EQ(h.ms().Count(), 1) << c.name;
        // Expected shape: first pick, each pick moved to offsetY, last pick.
        std::vector<double> want{0, 0, 0};
        for (int i = 0; i < c.picks; ++i)
            want.insert(want.end(), {10.0 * i, c.offsetY, 0});
        want.insert(want.end(), {10.0 * (c.picks - 1), 0, 0});
        expectVertices(*h.last(), want, c.name);
        expectBalcony(*h.last(), c.name);
        const bool through = c.picks < 11;
        EXPECT_EQ(h.app.journal().startsWith(QStringLiteral("_offset\rtHrough\r")), through) << c.name;
        EXPECT_EQ(h.app.transcript().contains(u("阳台经过的点:")), through) << c.name;
    }
}

TEST(Balcony, MultiEdgeWithoutAnOffsetTouchesNothingElse)
{
    const struct {
        const char* name;
        // A "<esc>" entry queues Esc; any other entry is typed as a string.
        QStringList answers; // after the picks: "<esc>" or a width
        bool offsetSent;
        bool sideAsked; // the question after the width
    } cases[] = {{"refused width", {"abc"}, true, true},
                 // The person's Esc at the width ends the command there, as it
                 // does at every other question, rather than asking on.
                 {"Esc at the width", {"<esc>"}, false, false},
                 {"Esc at the point", {"2", "<esc>"}, false, true},
                 {"single pick", {}, false, false}};
    for (const auto& c : cases) {
        ToolHost h;
        // A polyline the command never picked; it must survive the command removing its own wall
        // line.
        Entity* bystander = test::oldPoly(h.ms(), {50, 50, 60, 50});
        h.answerPoint(0, 0);
        // Only the single-pick case skips the second point.
        if (QLatin1String(c.name) != QLatin1String("single pick"))
            h.answerPoint(10, 0);
        h.answer(QStringLiteral("esc"));
        for (const QString& a : c.answers) {
            if (a == QLatin1String("<esc>"))
                h.answer(QStringLiteral("esc"));
            else
                h.answer(QStringLiteral("string"), a);
        }
        if (c.offsetSent)
            h.answerPoint(5, 3);
        cass::breakpolytype2_Click(h.home.context);
        // The bystander is the only entity left in every case.
        EXPECT_EQ(h.ms().Count(), 1) << c.name;
        EXPECT_FALSE(bystander->isErased()) << c.name;
        EXPECT_EQ(h.app.journal().isEmpty(), !c.offsetSent) << c.name;
        EXPECT_EQ(h.app.transcript().contains(u("未能生成阳台平行线")), c.offsetSent) << c.name;
        const QString t = h.app.transcript();
        EXPECT_EQ(t.contains(u("阳台方向:")) || t.contains(u("阳台经过的点:")), c.sideAsked) << c.name;
    }
}

// The pick at (0,2.5) lies on the closing edge, which runs from (0,5) to (0,0). The through point
// (-1.5,2.5) offsets it left, so the balcony follows that direction: (0,5), (-1.5,5), (-1.5,0),
// (0,0). Esc at the next edge ends the command.
TEST(Balcony, SingleEdgeFoundByThePickDirection)
{
    for (bool lightweight : {true, false}) {
        ToolHost h;
        const std::vector<double> rect{0, 0, 10, 0, 10, 5, 0, 5};
        Entity* outline = lightweight ? test::lwPoly(h.ms(), rect, true) : test::oldPoly(h.ms(), rect, true);
        h.answerEntity(outline->Handle(), 0, 2.5);
        h.answerPoint(-1.5, 2.5);
        h.answer(QStringLiteral("esc"));
        cass::danbianyangtai_Click(h.home.context);
        const std::string what = lightweight ? "lightweight" : "old-style";
        ASSERT_EQ(h.ms().Count(), 2) << what;
        expectVertices(*h.last(), {0, 5, 0, -1.5, 5, 0, -1.5, 0, 0, 0, 0, 0}, what);
        expectBalcony(*h.last(), what);
        EXPECT_TRUE(h.app.journal().startsWith(QStringLiteral("_offset\rtHrough\r"))) << what;
        EXPECT_TRUE(h.app.transcript().endsWith(u("程序退出!"))) << what;
    }
}

TEST(Balcony, SingleEdgeMissOrCancelDrawsNothing)
{
    ToolHost h;
    Entity* outline = test::lwPoly(h.ms(), {0, 0, 10, 0, 10, 5, 0, 5}, true);
    // The pick (5,2.5) lies inside the outline on no edge, so no wall line is found.
    h.answerEntity(outline->Handle(), 5, 2.5);
    cass::danbianyangtai_Click(h.home.context);
    EXPECT_EQ(h.ms().Count(), 1);
    EXPECT_TRUE(h.app.transcript().endsWith(u("未捕捉到房屋边线!")));
    EXPECT_TRUE(h.app.journal().isEmpty());

    // The journal and transcript are cleared so the second run is checked alone.
    h.app.clearRecords();
    h.answerEntity(outline->Handle(), 0, 2.5);
    h.answer(QStringLiteral("esc"));
    cass::danbianyangtai_Click(h.home.context);
    // Only the outline remains after the Esc.
    EXPECT_EQ(h.ms().Count(), 1); // the wall line is gone again
    EXPECT_TRUE(h.app.transcript().endsWith(u("程序退出!")));
    EXPECT_TRUE(h.app.journal().isEmpty());
}

// Enter, Esc or a pick on nothing ends the balconies with a word; a word
// typed at the edge question ends them silently. No wall line stays.
TEST(Balcony, SingleEdgeEndingAnswers)
{
    const struct {
        const char* name;
        const char* kind; // at the edge question ("" picks the outline's edge)
        const char* text;
        const char* through; // at the through point, after the edge was picked
        bool quit;           // "程序退出!" said
    } cases[] = {
        {"esc at the edge", "esc", "", "", true},
        {"enter at the edge", "enter", "", "", true},
        {"a word at the edge", "keyword", "x", "", false},
        {"a pick on nothing", "entity", "", "", true},
        {"a handle of nothing", "entity", "FFFF", "", true},
        {"enter at the through point", "", "", "enter", true},
    };
    // An empty kind picks the outline's left edge. "entity" picks at (20,20), where nothing lies,
    // with an empty handle or FFFF. Other kinds are sent as plain answers.
    for (const auto& c : cases) {
        ToolHost h;
        Entity* outline = test::lwPoly(h.ms(), {0, 0, 10, 0, 10, 5, 0, 5}, true);
        if (!*c.kind)
            h.answerEntity(outline->Handle(), 0, 2.5);
        else if (QLatin1String(c.kind) == QLatin1String("entity"))
            h.answerEntity(QString::fromLatin1(c.text), 20, 20);
        else
            h.answer(QString::fromLatin1(c.kind), QString::fromLatin1(c.text));
        if (*c.through)
            h.answer(QString::fromLatin1(c.through));
        cass::danbianyangtai_Click(h.home.context);
        EXPECT_EQ(h.ms().Count(), 1) << c.name;
        EXPECT_EQ(h.app.transcript().endsWith(u("程序退出!")), c.quit) << c.name << qPrintable(h.app.transcript());
        EXPECT_TRUE(h.app.journal().isEmpty()) << c.name;
    }
}

// Picks (0,0) and (4,0) have midpoint 2 and length 4. Tripled about the midpoint, the gate runs 2
// ± 6, from -4 to 8.
TEST(WallGate, ThreeTimesThePicksAboutTheirMidpoint)
{
    ToolHost h;
    h.doc().SetVariable(QStringLiteral("osmode"), 33);
    h.answerTypedPoint(QStringLiteral("0,0"));
    h.answerTypedPoint(QStringLiteral("4,0"));
    cass::weiqiangmen_Click(h.home.context);
    ASSERT_EQ(h.ms().Count(), 1);
    const Entity* gate = h.last();
    EXPECT_EQ(gate->kind(), EntityKind::Polyline2d);
    expectVertices(*gate, {-4, 0, 0, 8, 0, 0}, "gate");
    EXPECT_EQ(gate->Layer(), QStringLiteral("JMD"));
    EXPECT_EQ(gate->GetXData(QString()), cass::cassRecord(QStringLiteral("south"), QStringLiteral("143601")));
    // osmode was 33 before the command and is 0 after it.
    EXPECT_EQ(h.doc().GetVariable(QStringLiteral("osmode")).toInt(), 0);

    // Case 1 queues Esc at the first point; case 2 answers the first point and queues Esc at the
    // second. Both draw nothing and both leave osmode at 0.
    for (int cancelled : {1, 2}) {
        ToolHost c;
        c.doc().SetVariable(QStringLiteral("osmode"), 33);
        if (cancelled == 2)
            c.answerTypedPoint(QStringLiteral("0,0"));
        c.answer(QStringLiteral("esc"));
        if (cancelled == 1)
            c.answer(QStringLiteral("esc"));
        cass::weiqiangmen_Click(c.home.context);
        EXPECT_EQ(c.ms().Count(), 0) << cancelled;
        EXPECT_EQ(c.doc().GetVariable(QStringLiteral("osmode")).toInt(), 0) << cancelled;
    }
}

// Only the first three vertices count; the fourth comes from fourthCorner. The five-vertex case
// therefore gives the same rectangle as the three-vertex one.
TEST(ThreePoint, ReplacesThePickedPolylineByAClosedParallelogram)
{
    const struct {
        const char* name;
        std::vector<double> xy;
        std::vector<double> want;
    } cases[] = {{"slanted", {0, 0, 10, 0, 13, 4}, {0, 0, 10, 0, 13, 4, 3, 4}},
                 {"rectangle", {0, 0, 10, 0, 10, 5}, {0, 0, 10, 0, 10, 5, 0, 5}},
                 {"five vertices", {0, 0, 10, 0, 10, 5, 20, 20, 30, 30}, {0, 0, 10, 0, 10, 5, 0, 5}}};
    for (const auto& c : cases) {
        ToolHost h;
        Entity* e = test::coded(test::lwPoly(h.ms(), c.xy), QStringLiteral("141111"));
        e->setLayer(QStringLiteral("JMD"));
        e->setLinetype(QStringLiteral("x5"));
        h.answerEntity(e->Handle());
        cass::sdcassobj_Click(h.home.context);
        EXPECT_TRUE(e->isErased()) << c.name;
        ASSERT_EQ(h.ms().Count(), 1) << c.name;
        const Entity* f = h.last();
        const std::vector<double> got = test::planVertices(*f);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.want[i], 1e-9) << c.name << " at " << i;
        EXPECT_TRUE(f->Closed()) << c.name;
        EXPECT_EQ(f->Layer(), QStringLiteral("JMD")) << c.name;
        EXPECT_EQ(f->Linetype(), QStringLiteral("x5")) << c.name;
        EXPECT_EQ(f->Color(), ColorByLayer) << c.name;
        // Layer and linetype are carried over, but the code 141111 is not: the new polyline has no
        // XData and colour ByLayer.
        EXPECT_TRUE(f->GetXData(QString()).empty()) << c.name;
    }
}

// An old-style polyline, a two-vertex polyline and a line are each left as they are.
TEST(ThreePoint, OtherEntitiesStay)
{
    const struct {
        const char* name;
        int kind; // 0 old-style, 1 two vertices, 2 line
    } cases[] = {{"old-style", 0}, {"two vertices", 1}, {"line", 2}};
    for (const auto& c : cases) {
        ToolHost h;
        Entity* e = c.kind == 0   ? test::oldPoly(h.ms(), {0, 0, 10, 0, 13, 4})
                    : c.kind == 1 ? test::lwPoly(h.ms(), {0, 0, 10, 0})
                                  : h.ms().AddLine({0, 0, 0}, {10, 0, 0});
        h.answerEntity(e->Handle());
        cass::sdcassobj_Click(h.home.context);
        EXPECT_FALSE(e->isErased()) << c.name;
        EXPECT_EQ(h.ms().Count(), 1) << c.name;
    }
}

// The pick (512.25,301.5) lies on the first segment. The break there gives a two-point head and a
// tail that keeps the corner at (520,301.5).
TEST(PolylineBreak, PartsThePolylineAtThePick)
{
    ToolHost h;
    Entity* p = test::coded(test::lwPoly(h.ms(), {500, 301.5, 520, 301.5, 520, 320}), QStringLiteral("164100"));
    const QString handle = p->Handle();
    h.answerEntity(handle, 512.25, 301.5);
    cass::breakpolytype_Click(h.home.context);
    EXPECT_EQ(h.app.journal(),
              QStringLiteral("_break\r(list(handent \"%1\")(list  512.25 301.5 0))\r512.25,301.5,0\r").arg(handle));
    EXPECT_TRUE(h.app.transcript().endsWith(u("已完成线的断开！")));
    std::vector<Entity*> halves;
    for (Entity* e : h.ms().entities())
        halves.push_back(e);
    ASSERT_EQ(halves.size(), 2u);
    const std::vector<double> a = test::planVertices(*halves[0]), b = test::planVertices(*halves[1]);
    // The two halves may come in either order, so the head is the one that starts at x 500.
    const bool firstHasStart = a.front() == 500;
    const std::vector<double>& head = firstHasStart ? a : b;
    const std::vector<double>& tail = firstHasStart ? b : a;
    EXPECT_EQ(head, (std::vector<double>{500, 301.5, 512.25, 301.5}));
    EXPECT_EQ(tail, (std::vector<double>{512.25, 301.5, 520, 301.5, 520, 320}));
    for (Entity* e : halves)
        EXPECT_EQ(codeOf(*e), QStringLiteral("164100"));

    h.app.clearRecords();
    h.answer(QStringLiteral("esc"));
    cass::breakpolytype_Click(h.home.context);
    EXPECT_TRUE(h.app.journal().isEmpty());
    // After Esc only the selection prompt appears in the transcript.
    EXPECT_EQ(h.app.transcript(), u("选择图元："));
}

TEST(BuildingTools, StoppedHost)
{
    const struct {
        const char* name;
        void (*run)(Context&);
        bool message;
    } cases[] = {
        {"circlechange", cass::circlechange_Click, false}, {"breakpolytype2", cass::breakpolytype2_Click, true},
        {"danbianyangtai", cass::danbianyangtai_Click, true}, {"weiqiangmen", cass::weiqiangmen_Click, false},
        {"sdcassobj", cass::sdcassobj_Click, false},         {"breakpolytype", cass::breakpolytype_Click, true},
    };
    for (const auto& c : cases) {
        ToolHost h;
        // With the host not running, each command adds nothing and sends nothing to the journal.
        // Three of them say so in one message; the other three stay silent.
        h.app.setRunning(false);
        c.run(h.home.context);
        EXPECT_EQ(h.home.ui.messages().size(), c.message ? 1 : 0) << c.name;
        EXPECT_EQ(h.ms().Count(), 0) << c.name;
        EXPECT_TRUE(h.app.journal().isEmpty()) << c.name;
    }
}
