// How the host reads the person's picks and answers: the running object
// snaps of every OSMODE bit, keywords, and picks that take whole groups.
#include "cad/cad.h"
#include "cad/model/geom_snap.h"
#include "cad_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

// Two lines crossing at (5, 5), a circle, a point and a block reference,
// each with its own height.
struct SnapDrawing : test::CadHost {
    SnapDrawing()
    {
        Block& ms = this->ms();
        ms.AddLine({0, 0, 0}, {16, 16, 16});   // mid (8, 8)
        // This line runs at height 5, and the first line, whose z equals its x, also stands at z 5
        // where they cross at (5, 5), so the intersection case expects z 5 from either line.
        ms.AddLine({0, 10, 5}, {14, -4, 5});   // mid (7, 3)
        ms.AddCircle({30, 5, 2}, 5);
        ms.AddPoint({50, 5, 3});
        // The definition is made before the reference below names it, and its line runs from -1 to
        // 1 about the block's base (0, 0, 0).
        Block& b = doc().BlocksAdd({0, 0, 0}, QStringLiteral("mark"));
        b.AddLine({-1, 0, 0}, {1, 0, 0});
        // Scale 1 and no rotation leave the insertion snap at (70, 5, 4), and the block's line
        // runs from x 69 to 71 at y 5.
        ms.InsertBlock({70, 5, 4}, QStringLiteral("mark"), 1, 1, 1, 0);
        app.ZoomExtents(); // a reach of ten pixels of an 800-pixel view: about 1.2
    }
};

} // namespace

// Each row is checked twice: by findSnap with the row's bits, and by a scripted pick read through
// GetPoint under the same OSMODE. Both must land on the expected point, and a pick that snaps to
// nothing comes back as given, at z 0.
TEST(CadSnaps, EveryModeBitFindsItsCandidate)
{
    SnapDrawing h;
    const struct {
        const char* what;
        int osmode;
        double x, y;
        Point expected;
        // The bit findSnap reports, 0 for no snap, in which case expected is the pick itself.
        int mode;
    } cases[] = {
        {"endpoint", 1, 0.2, 0.3, {0, 0, 0}, 1},
        {"midpoint", 2, 7.2, 3.1, {7, 3, 5}, 2},
        {"centre of the circle", 4, 30.3, 5.2, {30, 5, 2}, 4},
        {"node", 8, 50.2, 5.1, {50, 5, 3}, 8},
        {"intersection of the crossing lines", 32, 5.3, 5.1, {5, 5, 5}, 32},
        {"insertion point of the reference", 64, 69.8, 5.3, {70, 5, 4}, 64},
        {"nearest on the sloping line", 512, 8, 8.4, {8.2, 8.2, 8.2}, 512},
        {"intersection wins the tie with nearest", 32 | 512, 5, 5, {5, 5, 5}, 32},
        {"midpoint with endpoints on too", 1 | 2, 7.6, 7.6, {8, 8, 8}, 2},
        {"perpendicular alone does nothing", 128, 8, 8.4, {8, 8.4, 0}, 0},
        {"the bits of 675: endpoint wins the tie with nearest", 675, 14.1, -4.1, {14, -4, 5}, 1},
        {"switched off", 16384 | 1, 0.2, 0.3, {0.2, 0.3, 0}, 0},
        {"nothing within reach", 1 | 512, 20, 40, {20, 40, 0}, 0},
    };
    for (const auto& c : cases) {
        // GetPoint snaps by the running OSMODE, so it takes the row's bits before the pick is
        // read, while findSnap gets them as an argument.
        h.doc().SetVariable(QStringLiteral("OSMODE"), c.osmode);
        // Worked through for nearest: the pick (8, 8.4) projects onto y = x at (8 + 8.4) / 2 =
        // 8.2, and that line's z equals its x, so the point is (8.2, 8.2, 8.2). The bits of 675
        // are 512 + 128 + 32 + 2 + 1.
        const Snap s = findSnap(h.doc(), {c.x, c.y, 0}, c.osmode, snapAperture(h.doc()));
        // With 16384 | 1, the endpoint (0, 0) is asked for and in reach, yet the mode is 0, so
        // findSnap itself honours that bit.
        EXPECT_EQ(s.mode, c.mode) << c.what;
        h.answerPoint(c.x, c.y);
        const Point p = utilityOf(h.doc()).GetPoint(QStringLiteral("pick:"));
        // The z is checked as well, and it comes from the object snapped to.
        for (const Point& got : {s.p, p}) {
            EXPECT_NEAR(got.x, c.expected.x, 1e-9) << c.what;
            EXPECT_NEAR(got.y, c.expected.y, 1e-9) << c.what;
            EXPECT_NEAR(got.z, c.expected.z, 1e-9) << c.what;
        }
    }
}

// PER lands on the foot of the line from the answer's base: inside a line
// piece, or where the ray from an arc's centre through the base meets it.
TEST(CadSnaps, PerpendicularFromTheBase)
{
    SnapDrawing h;
    const struct {
        const char* what;
        Point base;
        double x, y;
        Point expected;
        int mode;
    } cases[] = {
        {"foot on the sloping line", {0, 8, 0}, 4.1, 3.9, {4, 4, 4}, 128},
        {"foot on the circle, near side", {40, 5, 0}, 35.2, 5.1, {35, 5, 2}, 128},
        {"foot on the circle, far side", {40, 5, 0}, 25.1, 5.2, {25, 5, 2}, 128},
        {"a foot past the line's end is none", {-5, -3, 0}, 0.3, 0.2, {0.3, 0.2, 0}, 0},
    };
    // From base (0, 8), the foot on y = x is (4, 4), at z 4. The circle's feet lie a radius of 5
    // from (30, 5) along the line through (40, 5). From (-5, -3), the foot would be (-4, -4),
    // before the line's start, so there is none.
    for (const auto& c : cases) {
        const Snap s = findSnap(h.doc(), {c.x, c.y, 0}, 128, snapAperture(h.doc()), &c.base);
        EXPECT_EQ(s.mode, c.mode) << c.what;
        EXPECT_NEAR(s.p.x, c.expected.x, 1e-9) << c.what;
        EXPECT_NEAR(s.p.y, c.expected.y, 1e-9) << c.what;
        EXPECT_NEAR(s.p.z, c.expected.z, 1e-9) << c.what;
    }
}

// A snap takes the objects the pick reaches and, of their candidates, the
// one nearest the pick wherever it lies on its object.
TEST(CadSnaps, TheObjectUnderThePickGivesItsPointWhereverItLies)
{
    test::CadHost h;
    h.ms().AddLine({0, 0, 0}, {1000, 0, 0});
    h.ms().AddCircle({500, 300, 0}, 100);
    h.ms().AddArc({0, 300, 0}, 50, 0, M_PI / 2);
    const Point base{500, 500, 0};
    // The reach is fixed here rather than read from the view, so only objects within 10 units of
    // each pick count.
    const double reach = 10;
    const struct {
        const char* what;
        int osmode;
        double x, y;
        Point expected;
        int mode;
    } cases[] = {
        {"END: the nearer end of a long line", 1, 700, 4, {1000, 0, 0}, 1},
        {"MID: the middle, far from the pick", 2, 900, -6, {500, 0, 0}, 2},
        {"CEN: picked on the circle's edge", 4, 600, 305, {500, 300, 0}, 4},
        {"QUA: the nearer quadrant", 16, 550, 386.6, {500, 400, 0}, 16},
        {"QUA on an arc: only the quadrants it holds", 16, 5, 349, {0, 350, 0}, 16},
        {"TAN from the base: the nearer touching point", 256, 600, 300, {586.6025403784, 350, 0}, 256},
        {"PER from the base on the line", 128, 900, 3, {500, 0, 0}, 128},
        {"END on the arc", 1, 43.3, 325, {50, 300, 0}, 1},
        {"nothing the pick reaches", 1 | 2 | 4, 300, 150, {300, 150, 0}, 0},
        {"a centre pointed at", 4, 503, 302, {500, 300, 0}, 4},
        {"a circle's centre out of reach, its edge too", 4, 530, 300, {530, 300, 0}, 0},
    };
    // TAN worked through: the base (500, 500) is 200 from the centre, twice the radius, so the
    // touching points are at 30° and 150°, namely (586.60, 350) and (413.40, 350). The pick (600,
    // 300) is nearer the first. The QUA pick lies on the circle at 60°, nearer the 90° quadrant
    // than the 0° one.
    for (const auto& c : cases) {
        const Snap s = findSnap(h.doc(), {c.x, c.y, 0}, c.osmode, reach, &base);
        EXPECT_EQ(s.mode, c.mode) << c.what;
        EXPECT_NEAR(s.p.x, c.expected.x, 1e-6) << c.what;
        EXPECT_NEAR(s.p.y, c.expected.y, 1e-6) << c.what;
    }
}

// A scripted override that finds nothing says so and the next answer is
// snapped in its place: the raw point is never taken.
TEST(CadSnaps, AnOverrideThatFindsNothingTakesTheNextAnswer)
{
    test::CadHost h;
    h.ms().AddLine({0, 0, 0}, {1000, 0, 0});
    // After END, the answer 600,300 reaches nothing, so the message is shown once and 990,3 is
    // snapped to the end (1000, 0). The empty answer then ends PLINE.
    h.app.runCommandText(h.doc(), QStringLiteral("PLINE\r300,400\rEND\r600,300\r990,3\r\r"));
    EXPECT_EQ(h.app.transcript().count(QStringLiteral("未找到捕捉点")), 1) << h.app.transcript().toStdString();
    // This count is the line plus one polyline, and 600,300 never became a vertex.
    ASSERT_EQ(h.ms().Count(), 2) << h.app.transcript().toStdString();
    EXPECT_EQ(h.ms().Item(1)->Coordinates(), (std::vector<double>{300, 400, 1000, 0}));
}

TEST(CadSnaps, OverridesByTheirLeadingLetters)
{
    const struct {
        const char* typed;
        std::optional<int> mode;
    } cases[] = {
        {"end", 1},      {"ENDP", 1},     {"_mid", 2},    {"cen", 4},  {"int", 32}, {"per", 128},
        {"qua", 16},     {"Tangent", 256},
        {"nea", 512},    {"Nearest", 512}, {"non", 0},    {"NONE", 0}, {"en", {}}, {"endx", {}},
        {"1002,2", {}},  {"", {}},
    };
    // Three leading letters or the whole word match in any case, with an optional underscore. Two
    // letters, extra letters, a point or nothing give no override, and NON gives mode 0, so that
    // pick is not snapped.
    for (const auto& c : cases)
        EXPECT_EQ(snapOverride(QString::fromLatin1(c.typed)), c.mode) << c.typed;
}

// An override in a script's text, or among the scripted answers, lands the
// point after it as a pick there would, whatever the running mode (END);
// PER from the point the question measures from.
TEST(CadSnaps, EachOverrideInAScriptLandsOnItsPoint)
{
    const struct {
        const char* typed;
        double x, y;   // a couple of units off, as a hand puts it
        Point lands;
    } cases[] = {
        {"end", 998, 2, {1000, 0, 0}}, {"MID", 502, -2, {500, 0, 0}}, {"int", 202, 3, {200, 0, 0}},
        {"nea", 700, 3, {700, 0, 0}},  {"_per", 303, 2, {300, 0, 0}}, {"non", 998, 2, {998, 2, 0}},
    };
    // Each override runs in a fresh host twice: once typed within the command text, and once as a
    // keyword answer queued ahead of the point and a closing Enter.
    for (const auto& c : cases) {
        for (const bool scripted : {false, true}) {
            test::CadHost h;
            h.ms().AddLine({0, 0, 0}, {1000, 0, 0});
            // It crosses the long line at (200, 0), the target of the INT row.
            h.ms().AddLine({200, -100, 0}, {200, 100, 0});
            // With END running, the (998, 2) pick of the NON row would land on (1000, 0), but the
            // override leaves it where it was put.
            h.doc().SetVariable(QStringLiteral("OSMODE"), 1);
            const QString typed = QString::fromLatin1(c.typed);
            if (scripted) { // a pick among the answers
                h.answer(QStringLiteral("keyword"), typed);
                h.answerPoint(c.x, c.y);
                h.answer(QStringLiteral("enter"));
                // The text gives only the first vertex, and the rest comes from the queued
                // keyword, point and Enter. For PER, the base is that vertex (300, 400), whose
                // foot on the x axis is (300, 0).
                h.app.runCommandText(h.doc(), QStringLiteral("PLINE\r300,400\r"));
            } else {
                h.app.runCommandText(h.doc(), QStringLiteral("PLINE\r300,400\r%1\r%2,%3\r\r").arg(typed).arg(c.x).arg(c.y));
            }
            const std::string what = std::string(c.typed) + (scripted ? " answered" : " in the text");
            // Item 2 follows the two lines, and its four numbers are the first vertex and the
            // snapped one.
            ASSERT_EQ(h.ms().Count(), 3) << what << "\n" << h.app.transcript().toStdString();
            const std::vector<double> xy = h.ms().Item(2)->Coordinates();
            ASSERT_EQ(xy.size(), 4u) << what;
            EXPECT_NEAR(xy[2], c.lands.x, 1e-9) << what;
            EXPECT_NEAR(xy[3], c.lands.y, 1e-9) << what;
        }
    }
    // an entity question: NEA puts the pick point on the edge
    test::CadHost h;
    Entity* line = h.ms().AddLine({0, 0, 0}, {1000, 0, 0});
    h.answer(QStringLiteral("keyword"), QStringLiteral("Nea"));
    // The keyword is queued first, so NEA is in force when the entity pick (700, 3) arrives,
    // moving the pick point onto the line at (700, 0).
    h.answerEntity(line->Handle(), 700, 3);
    Point pick;
    EXPECT_EQ(utilityOf(h.doc()).GetEntity(pick, QStringLiteral("选择房层边线(请用Nea捕捉):")), line);
    EXPECT_NEAR(pick.x, 700, 1e-9);
    EXPECT_EQ(pick.y, 0);
}

TEST(CadSnaps, ApertureSetsTheReach)
{
    SnapDrawing h;
    // This is read before APERTURE changes, and setting 20 must double it, so the reach follows
    // APERTURE in proportion.
    const double ten = snapAperture(h.doc());
    h.doc().SetVariable(QStringLiteral("APERTURE"), 20);
    EXPECT_NEAR(snapAperture(h.doc()), 2 * ten, 1e-12);
    // a pick 1.5 from the endpoint: out of reach at 10 pixels, in at 20
    EXPECT_EQ(findSnap(h.doc(), {-1.5, 0, 0}, 1, ten).mode, 0);
    EXPECT_EQ(findSnap(h.doc(), {-1.5, 0, 0}, 1, snapAperture(h.doc())).mode, 1);
}

TEST(CadKeywords, OneMatcherForQuestionsAndTheCommandLine)
{
    // The double space gives an empty part that SkipEmptyParts drops for matchKeyword, while
    // InitializeUserInput receives the string as written.
    const QString textKeywords = QStringLiteral("Height Width Style Rotate ObliqueAngle  Change Insert Exit");
    const QString offsetKeywords = QStringLiteral("tHrough Erase Layer");
    const struct {
        const char* what;
        // An answer that fits two keywords counts as fitting none, unless it equals one of them
        // whole.
        QString keywords, answer, expected; // "" = asked again
    } cases[] = {
        {"first letter", textKeywords, QStringLiteral("O"), QStringLiteral("ObliqueAngle")},
        {"leading part in lower case", textKeywords, QStringLiteral("ob"), QStringLiteral("ObliqueAngle")},
        {"its capitals", textKeywords, QStringLiteral("OA"), QStringLiteral("ObliqueAngle")},
        {"whole keyword, any case", textKeywords, QStringLiteral("obliqueangle"), QStringLiteral("ObliqueAngle")},
        {"one letter keyword start", textKeywords, QStringLiteral("I"), QStringLiteral("Insert")},
        {"leading part of a keyword with an inner capital", offsetKeywords, QStringLiteral("t"),
         QStringLiteral("tHrough")},
        {"inner capital", offsetKeywords, QStringLiteral("h"), QStringLiteral("tHrough")},
        {"fits none", textKeywords, QStringLiteral("Q"), QString()},
        {"fits two", QStringLiteral("ON OFF"), QStringLiteral("o"), QString()},
        {"the whole keyword beats a longer one", QStringLiteral("ON ONCE"), QStringLiteral("on"),
         QStringLiteral("ON")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchKeyword(c.answer, c.keywords.split(QLatin1Char(' '), Qt::SkipEmptyParts)), c.expected)
            << c.what;
        test::CadHost h;
        Utility& u = utilityOf(h.doc());
        u.InitializeUserInput(0, c.keywords);
        h.answer(QStringLiteral("keyword"), c.answer);
        // When the first answer fits no keyword, the question is asked again and this Enter
        // answers it, giving the empty string the row expects.
        h.answer(QStringLiteral("enter"));
        EXPECT_EQ(u.GetKeyword(QStringLiteral("选择:")), c.expected) << c.what;
    }
}

TEST(CadPickStyle, APickTakesTheWholeGroupOnlyWithPickStyleOne)
{
    const struct {
        const char* what;
        int pickstyle;
        bool onScreen;
        int expected;
        bool memberErased = false;
    } cases[] = {
        {"pick style 1: the person's pick grows to the group", 1, true, 3},
        {"pick style 0: the member alone", 0, true, 1},
        {"a command's own selection never grows", 1, false, 1},
        {"a member erased stays out", 1, true, 2, true},
    };
    for (const auto& c : cases) {
        test::CadHost h;
        Block& ms = h.ms();
        std::vector<Entity*> lines;
        // The three lines at y 0, 1 and 2 form group G, and lines[1] is the one picked.
        for (int i = 0; i < 3; ++i)
            lines.push_back(ms.AddLine({0, double(i), 0}, {10, double(i), 0}));
        ms.AddLine({0, 20, 0}, {10, 20, 0}); // not in the group
        h.doc().GroupsAdd(QStringLiteral("G")).AppendItems(lines);
        // It is erased before the pick, so the group can grow to its two remaining members only.
        if (c.memberErased)
            lines[2]->Delete();
        h.doc().SetVariable(QStringLiteral("PICKSTYLE"), c.pickstyle);
        SelectionSet& set = h.doc().SelectionSets().Add(QStringLiteral("s"));
        if (c.onScreen) {
            h.answerSelect({lines[1]->Handle()});
            selectOnScreen(set);
        } else {
            // The window spans y 0.5 to 1.5, so it encloses lines[1] alone.
            set.Select(SelectWindow, {-1, 0.5, 0}, {11, 1.5, 0});
        }
        EXPECT_EQ(set.Count(), c.expected) << c.what;
        // pickedWithGroups grows by the group whatever the selection did, so the window rows, with
        // PICKSTYLE 1, still give all 3.
        EXPECT_EQ(pickedWithGroups(h.doc(), {lines[1]}).size(), size_t(c.onScreen ? c.expected : 3)) << c.what;
        if (!c.onScreen)
            continue;
        // a command's pick says what it will change
        h.app.runCommandText(h.doc(), QStringLiteral("ERASE\r5,1\r\r"));
        EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("找到 %1 个").arg(c.expected)))
            << c.what << "\n" << h.app.transcript().toStdString();
    }
}
