// Values a drawing cannot hold (NaN, infinities, overflow): refused where
// they are typed, where they enter the model and where they are computed;
// entities whose extent overflows kept apart from extents and the index.
#include "cad/cad.h"
#include "cad_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::errorOf;

namespace {

using Host = test::CadHost;

// kNan, kInf and -kInf are the three values fed to every front-door member below; std::abs in some
// calls turns -kInf into kInf, while NaN stays NaN.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Texts numberOf must refuse: NaN and infinity in several spellings, values past the double range
// such as 1e400, and a value below the smallest normal double.
const char* const kHostileNumbers[] = {"nan", "NaN", "inf", "-inf", "+INF", "infinity", "1e400", "-1e309", "1e-320"};
// A bad coordinate may stand first, second or third, and "1e400" alone has no comma at all;
// pointOf must refuse every one.
const char* const kHostilePoints[] = {"nan,5", "5,nan", "inf,0", "-inf,2", "1e309,0", "0,-1e400", "1,2,nan", "1e400"};

} // namespace

// Each hostile text must make numberOf or pointOf return an empty result; the finite texts after
// them show the limits that still pass. For example, "1e-320" is refused even though
// 2.2250738585072014e-308, the smallest normal double, is accepted below.
TEST(CadFiniteAnswers, NumberAndPointTextsHoldOnlyFiniteNumbers)
{
    for (const char* t : kHostileNumbers)
        EXPECT_FALSE(numberOf(QString::fromLatin1(t))) << t;
    for (const char* t : kHostilePoints)
        EXPECT_FALSE(pointOf(QString::fromLatin1(t))) << t;
    const struct {
        const char* text;
        double value;
    } numbers[] = {{" 2.5 ", 2.5}, {"-1e308", -1e308}, {"1.7976931348623157e308", 1.7976931348623157e308},
                   {"2.2250738585072014e-308", 2.2250738585072014e-308}, {"-0", 0}};
    for (const auto& c : numbers) {
        ASSERT_TRUE(numberOf(QString::fromLatin1(c.text))) << c.text;
        EXPECT_EQ(*numberOf(QString::fromLatin1(c.text)), c.value) << c.text;
    }
    // Blanks after the comma are taken, and ±1e308 stays finite, so this point is held as typed
    // with z filled in as 0.
    EXPECT_EQ(pointOf(QStringLiteral("1e308, -1e308")), (Point{1e308, -1e308, 0}));
    EXPECT_EQ(pointOf(QStringLiteral("1,2,3")), (Point{1, 2, 3}));
    // Three coordinates is the most a point text holds; a fourth refuses the whole text.
    EXPECT_FALSE(pointOf(QStringLiteral("1,2,3,4")));
}

// Each hostile answer is queued before a good one: GetReal returns 2.5 only if the bad answer was
// consumed and the question asked again. The empty answer queue shows both answers were used.
TEST(CadFiniteAnswers, ScriptedQuestionsAskAgainAfterANonFiniteAnswer)
{
    Host h;
    Utility& u = utilityOf(h.doc());
    for (const char* t : kHostileNumbers) {
        h.answer("real", QString::fromLatin1(t));
        h.answer("real", "2.5");
        // If the bad text were taken as a value, GetReal would return it instead of 2.5, and the
        // 2.5 answer would stay in the queue.
        EXPECT_EQ(u.GetReal(), 2.5) << t;
        EXPECT_TRUE(h.home.answers.empty()) << t;
    }
    for (const char* t : kHostilePoints) {
        h.answerTypedPoint(QString::fromLatin1(t));
        h.answerTypedPoint(QStringLiteral("3,4"));
        EXPECT_EQ(u.GetPoint(), (Point{3, 4, 0})) << t;
        EXPECT_TRUE(h.home.answers.empty()) << t;
    }
    // a pick that is no place is no answer either
    h.answerPoint(kInf, 0);
    h.answerPoint(1, 2);
    EXPECT_EQ(u.GetPoint(), (Point{1, 2, 0}));
    // and asked again means asked: with no answer left the question is still open
    h.answer("real", "nan");
    // Only "nan" is queued, so the repeated question finds no answer left and the script run
    // throws ScriptMismatch.
    EXPECT_THROW(u.GetReal(), ScriptMismatch);
}

// Each member is called with NaN, +inf and -inf. It must report InvalidArgument, and the drawing's
// DXF bytes must match those taken before any call.
TEST(CadFrontDoor, MembersRefuseNonFiniteValuesAndLeaveTheDrawingAsItWas)
{
    Host h;
    Block& ms = h.ms();
    // Entities built once, as the targets of the setter and transform cases; a refused call must
    // leave them as they were.
    Entity* line = ms.AddLine({0, 0, 0}, {10, 0, 0});
    Entity* circle = ms.AddCircle({5, 5, 0}, 2);
    Entity* arc = ms.AddArc({5, 5, 0}, 2, 0, 1);
    Entity* text = ms.AddText(QStringLiteral("字"), {1, 1, 0}, 2.5);
    Entity* mid = ms.AddText(QStringLiteral("中"), {1, 1, 0}, 2.5);
    // Middle-centre alignment gives the text an alignment point, which setTextAlignmentPoint
    // needs.
    mid->setAlignment(AlignMiddleCenter);
    Entity* lw = ms.AddLightWeightPolyline({0, 0, 10, 0, 10, 5});
    Entity* pl = ms.AddPolyline({0, 0, 0, 10, 0, 0});
    Entity* point = ms.AddPoint({2, 2, 0});
    h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("B")).AddLine({0, 0, 0}, {1, 1, 0});
    Entity* ref = ms.InsertBlock({0, 0, 0}, QStringLiteral("B"), 1, 1, 1, 0);
    Entity* image = ms.AddRaster(QStringLiteral("a.png"), {0, 0, 0}, 1, 0);
    // xd[0], the 1001 group, leads each SetXData case, so only the real or point group that
    // follows carries the bad value.
    XData xd{xstr(1001, QStringLiteral("south"))};
    using Call = std::function<void(double)>;
    const struct {
        const char* member;
        Call call;
    } cases[] = {
        {"AddLine", [&](double v) { ms.AddLine({v, 0, 0}, {1, 1, 0}); }},
        {"AddPoint", [&](double v) { ms.AddPoint({0, v, 0}); }},
        {"AddCircle centre", [&](double v) { ms.AddCircle({0, 0, v}, 1); }},
        {"AddCircle radius", [&](double v) { ms.AddCircle({0, 0, 0}, std::abs(v)); }},
        {"AddArc centre", [&](double v) { ms.AddArc({v, 0, 0}, 1, 0, 1); }},
        {"AddArc radius", [&](double v) { ms.AddArc({0, 0, 0}, std::abs(v), 0, 1); }},
        {"AddArc start angle", [&](double v) { ms.AddArc({0, 0, 0}, 1, v, 1); }},
        {"AddArc end angle", [&](double v) { ms.AddArc({0, 0, 0}, 1, 0, v); }},
        {"AddText height", [&](double v) { ms.AddText(QStringLiteral("x"), {0, 0, 0}, std::abs(v)); }},
        {"AddText place", [&](double v) { ms.AddText(QStringLiteral("x"), {v, 0, 0}, 1); }},
        {"AddMText insertion", [&](double v) { ms.AddMText({0, v, 0}, 1, QStringLiteral("x")); }},
        {"AddMText width", [&](double v) { ms.AddMText({0, 0, 0}, v, QStringLiteral("x")); }},
        {"AddLightWeightPolyline", [&](double v) { ms.AddLightWeightPolyline({0, 0, v, 1}); }},
        {"AddPolyline", [&](double v) { ms.AddPolyline({0, 0, 0, 1, v, 0}); }},
        {"Add3DPoly", [&](double v) { ms.Add3DPoly({0, 0, 0, 1, 1, v}); }},
        {"InsertBlock point", [&](double v) { ms.InsertBlock({0, 0, v}, QStringLiteral("B"), 1, 1, 1, 0); }},
        {"InsertBlock x scale", [&](double v) { ms.InsertBlock({0, 0, 0}, QStringLiteral("B"), v, 1, 1, 0); }},
        {"InsertBlock y scale", [&](double v) { ms.InsertBlock({0, 0, 0}, QStringLiteral("B"), 1, v, 1, 0); }},
        {"InsertBlock z scale", [&](double v) { ms.InsertBlock({0, 0, 0}, QStringLiteral("B"), 1, 1, v, 0); }},
        {"InsertBlock rotation", [&](double v) { ms.InsertBlock({0, 0, 0}, QStringLiteral("B"), 1, 1, 1, v); }},
        {"AddRaster insertion", [&](double v) { ms.AddRaster(QStringLiteral("a.png"), {v, 0, 0}, 1, 0); }},
        {"AddRaster scale", [&](double v) { ms.AddRaster(QStringLiteral("a.png"), {0, 0, 0}, std::abs(v), 0); }},
        {"AddRaster rotation", [&](double v) { ms.AddRaster(QStringLiteral("a.png"), {0, 0, 0}, 1, v); }},
        {"BlocksAdd", [&](double v) { h.doc().BlocksAdd({v, 0, 0}, QStringLiteral("C")); }},
        {"setStartPoint", [&](double v) { line->setStartPoint({v, 0, 0}); }},
        {"setEndPoint", [&](double v) { line->setEndPoint({0, 0, v}); }},
        {"setThickness", [&](double v) { line->setThickness(v); }},
        {"setLinetypeScale", [&](double v) { line->setLinetypeScale(std::abs(v)); }},
        {"Move from", [&](double v) { line->Move({0, v, 0}, {0, 0, 0}); }},
        {"Move to", [&](double v) { line->Move({0, 0, 0}, {v, 0, 0}); }},
        {"Rotate base", [&](double v) { line->Rotate({v, 0, 0}, 1); }},
        {"Rotate angle", [&](double v) { line->Rotate({0, 0, 0}, v); }},
        {"ScaleEntity base", [&](double v) { line->ScaleEntity({0, v, 0}, 2); }},
        {"ScaleEntity factor", [&](double v) { line->ScaleEntity({0, 0, 0}, std::abs(v)); }},
        {"setCenter", [&](double v) { circle->setCenter({v, 0, 0}); }},
        {"setRadius", [&](double v) { circle->setRadius(std::abs(v)); }},
        {"setAngles start", [&](double v) { arc->setAngles(v, 1); }},
        {"setAngles end", [&](double v) { arc->setAngles(0, v); }},
        {"setInsertionPoint", [&](double v) { text->setInsertionPoint({0, v, 0}); }},
        {"setTextAlignmentPoint", [&](double v) { mid->setTextAlignmentPoint({v, 0, 0}); }},
        {"setHeight", [&](double v) { text->setHeight(std::abs(v)); }},
        {"setScaleFactor", [&](double v) { text->setScaleFactor(std::abs(v)); }},
        {"setRotation", [&](double v) { text->setRotation(v); }},
        {"setObliqueAngle", [&](double v) { text->setObliqueAngle(v); }},
        {"setCoordinates", [&](double v) { lw->setCoordinates({0, 0, 1, v}); }},
        {"setCoordinate", [&](double v) { lw->setCoordinate(1, {v, 0, 0}); }},
        {"AddVertex", [&](double v) { lw->AddVertex(1, {0, v, 0}); }},
        {"SetBulge", [&](double v) { lw->SetBulge(0, v); }},
        {"SetWidth start", [&](double v) { lw->SetWidth(0, std::abs(v), 0); }},
        {"SetWidth end", [&](double v) { lw->SetWidth(0, 0, std::abs(v)); }},
        {"setConstantWidth", [&](double v) { lw->setConstantWidth(std::abs(v)); }},
        {"setVertices", [&](double v) { lw->setVertices({Vertex{0, 0}, Vertex{1, v}}); }},
        {"setElevation", [&](double v) { pl->setElevation(v); }},
        {"setCoordinate3", [&](double v) { point->setCoordinate3({0, 0, v}); }},
        {"setScaleFactors x", [&](double v) { ref->setScaleFactors(v, 1, 1); }},
        {"setScaleFactors y", [&](double v) { ref->setScaleFactors(1, v, 1); }},
        {"setScaleFactors z", [&](double v) { ref->setScaleFactors(1, 1, v); }},
        {"setClipBoundary", [&](double v) { image->setClipBoundary(2, {Pt2{0, 0}, Pt2{v, 1}}); }},
        {"SetWindowToPlot", [&](double v) { h.doc().ActiveLayout().SetWindowToPlot({0, 0}, {1, v}); }},
        {"SetXData real", [&](double v) { line->SetXData({xd[0], {1040, v}}); }},
        {"SetXData point", [&](double v) { line->SetXData({xd[0], {1010, QVariantList{0, v, 0}}}); }},
        {"SetVariable", [&](double v) { h.doc().SetVariable(QStringLiteral("USERR1"), v); }},
        {"SetVariable whole number", [&](double v) { h.doc().SetVariable(QStringLiteral("OSMODE"), v); }},
        {"PolarPoint point", [&](double v) { utilityOf(h.doc()).PolarPoint({0, v, 0}, 0, 1); }},
        {"PolarPoint angle", [&](double v) { utilityOf(h.doc()).PolarPoint({0, 0, 0}, v, 1); }},
        {"PolarPoint distance", [&](double v) { utilityOf(h.doc()).PolarPoint({0, 0, 0}, 0, v); }},
        {"AngleFromXAxis from", [&](double v) { utilityOf(h.doc()).AngleFromXAxis({v, 0, 0}, {1, 1, 0}); }},
        {"AngleFromXAxis to", [&](double v) { utilityOf(h.doc()).AngleFromXAxis({0, 0, 0}, {1, v, 0}); }},
    };
    // Writing the whole document to DXF gives one byte string that covers every entity, table and
    // variable; any partial change shows up as a difference.
    const QByteArray before = dxfBytes(h.doc());
    for (const auto& c : cases)
        for (double bad : {kNan, kInf, -kInf}) {
            // errorOf returns the error code the call reports, and 0 when the call succeeds.
            EXPECT_EQ(errorOf([&] { c.call(bad); }), err::InvalidArgument) << c.member << " " << bad;
            // Comparing the bytes after every bad value catches a member that reports the error
            // but has already changed part of the drawing.
            EXPECT_EQ(dxfBytes(h.doc()), before) << c.member << " " << bad;
        }
    // the same members take ordinary values
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { c.call(1); }), 0) << c.member;
}

// Here every input is finite but the result is not. For example, scaling the ±1e308 line by 3
// gives ±3e308, past the largest double of about 1.8e308.
TEST(CadFrontDoor, ResultsThatOverflowAreRefusedAndChangeNothing)
{
    Host h;
    Block& ms = h.ms();
    // The endpoints sit at ±1e308, so both scaling by 3 and moving by another 1e308 overflow.
    Entity* far = ms.AddLine({1e308, 0, 0}, {-1e308, 0, 0});
    Entity* tall = ms.AddText(QStringLiteral("高程点"), {0, 0, 0}, 1e308);
    Entity* mid = ms.AddText(QStringLiteral("中"), {1e308, 0, 0}, 1);
    mid->setAlignment(AlignMiddleCenter);
    mid->setTextAlignmentPoint({1e308, 0, 0});
    Block& def = h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("B"));
    def.AddLine({0, 0, 0}, {1, 0, 0});
    def.AddLine({0, 0, 0}, {1e300, 0, 0});
    // The block holds a line to x = 1e300; at an x scale of 1e10 its exploded end would be at
    // 1e310, which overflows.
    Entity* ref = ms.InsertBlock({0, 0, 0}, QStringLiteral("B"), 1e10, 1e10, 1, 0);
    // Count is taken before the cases so that each refusal can be checked to add no entity.
    const int count = ms.Count();
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"a line three times as long as ±1e308", [&] { far->ScaleEntity({0, 0, 0}, 3); }},
        {"a text height three times 1e308", [&] { tall->ScaleEntity({0, 0, 0}, 3); }},
        {"moved past the largest number", [&] { far->Move({0, 0, 0}, {1e308, 0, 0}); }},
        {"the far corner of a parallelogram", [&] { utilityOf(h.doc()).PolarPoint({1e308, 0, 0}, 0, 1e308); }},
        {"an aligned text's insertion point follows past it",
         [&] { mid->setTextAlignmentPoint({-1e308, 0, 0}); }},
        {"a rotation no file can hold in degrees", [&] { mid->setRotation(1e307); }},
    };
    // The bytes are taken after the setup, so only the cases' own changes would show.
    const QByteArray before = dxfBytes(h.doc());
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf(c.call), err::InvalidArgument) << c.what;
        // Counting entities also catches a refused call that adds an entity, as a half-finished
        // explode might.
        EXPECT_EQ(ms.Count(), count) << c.what;
        EXPECT_EQ(dxfBytes(h.doc()), before) << c.what;
    }
    // the parts already placed go again (their handles stay used)
    EXPECT_EQ(errorOf([&] { ref->Explode(); }), err::InvalidArgument);
    // The refused explode still leaves the model space with the same number of entities as before.
    EXPECT_EQ(ms.Count(), count);
    // The far line and the tall text keep their values through the refused scale and move.
    EXPECT_EQ(far->StartPoint(), (Point{1e308, 0, 0}));
    EXPECT_EQ(tall->Height(), 1e308);
}

// A block reference's scales may be far past what an angle in degrees can
// hold: they are no angles, and a change to it is kept.
TEST(CadFrontDoor, ABlockReferenceOfAVastScaleStillChanges)
{
    // Scale factors are plain numbers, not angles in degrees, so 1e307 must not be refused by the
    // check that refuses the rotation of 1e307 above.
    Host h;
    Block& ms = h.ms();
    h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("B")).AddLine({0, 0, 0}, {1, 0, 0});
    // The x scale is 1 while y and z are 1e307; only the y scale is checked below.
    Entity* ref = ms.InsertBlock({0, 0, 0}, QStringLiteral("B"), 1, 1e307, 1e307, 0);
    const struct {
        const char* what;
        std::function<void()> call;
        double yScale;
    } cases[] = {
        {"moved", [&] { ref->Move({0, 0, 0}, {5, 0, 0}); }, 1e307},
        {"turned", [&] { ref->Rotate({0, 0, 0}, 0.5); }, 1e307},
        {"scaled", [&] { ref->ScaleEntity({0, 0, 0}, 1.5); }, 1.5e307},
    };
    // The cases run in order on the same reference. Moving and turning keep the y scale at 1e307,
    // then scaling by 1.5 gives 1.5e307, still finite.
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf(c.call), 0) << c.what;
        EXPECT_EQ(ref->YScaleFactor(), c.yScale) << c.what;
    }
}

// The tall text's extent overflows to infinity, so the extents must leave it out. The spatial
// lookup must still return it wherever its box reaches.
TEST(CadExtents, AnEntityWhoseExtentOverflowsIsKeptApartAndStillFound)
{
    Host h;
    Block& ms = h.ms();
    Entity* a = ms.AddLine({0, 0, 0}, {10, 10, 0});
    Entity* b = ms.AddCircle({50, 50, 0}, 5);
    Entity* tall = ms.AddText(QStringLiteral("高程点"), {20, 20, 0}, 1e308); // three heights wide: infinity
    for (int i = 0; i < 200; ++i) // enough for a grid of many cells
        ms.AddPoint({100.0 + i, 100.0 + i, 0});
    // maxX comes from the last point, 100 + 199 = 299; minX comes from the line's start at 0. The
    // tall text would make both infinite.
    const Box ext = ms.extents();
    EXPECT_EQ(ext.minX, 0);
    EXPECT_EQ(ext.maxX, 299);
    EXPECT_TRUE(ext.finite());

    // The result is sorted so that comparisons do not depend on the order the lookup returns.
    const auto found = [&](const Box& area) {
        std::vector<Entity*> out = h.doc().modelCandidates(area);
        std::sort(out.begin(), out.end());
        return out;
    };
    // The box from -1 to 11 holds the line (0..10) but not the circle, whose box runs from 45 to
    // 55.
    const std::vector<Entity*> near = found(Box{-1, -1, 11, 11});
    EXPECT_NE(std::find(near.begin(), near.end(), a), near.end());
    EXPECT_EQ(std::find(near.begin(), near.end(), b), near.end());
    // met one by one: the tall text is there where its box reaches
    const std::vector<Entity*> above = found(Box{21, 1e200, 22, 1e201});
    // The only entity returned so far above the origin is the tall text.
    EXPECT_EQ(above, (std::vector<Entity*>{tall}));
    // areas no grid can measure neither fail nor lose anything
    for (const Box& area : {Box{-kInf, -kInf, kInf, kInf}, Box{-1e308, -1e308, 1e308, 1e308}}) {
        // Every entity must come back: the line, the circle, the tall text and the 200 points, so
        // 203 in all.
        const std::vector<Entity*> all = found(area);
        EXPECT_EQ(all.size(), size_t(ms.Count()));
    }
    // A box with a NaN corner contains nothing, and the lookup returns an empty list instead of
    // failing.
    EXPECT_TRUE(found(Box{kNan, 0, 1, 1}).empty());

    // it saves and opens again, and stays apart there too
    std::unique_ptr<Document> back = readDxfBytes(dxfBytes(h.doc()));
    // Reading the saved bytes back keeps every entity, and the tall text still stays out of the
    // extents, so maxX is again 299.
    EXPECT_EQ(back->ModelSpace().Count(), ms.Count());
    EXPECT_EQ(back->ModelSpace().extents().maxX, 299);
}

// Points at -1e308 and +1e308 stretch any grid across the whole double range. Each must still be
// found on its own, and the 100 points near the origin must stay apart.
TEST(CadExtents, EntitiesAtBothEndsOfTheNumbersShareOneCell)
{
    Host h;
    Entity* left = h.ms().AddPoint({-1e308, -1e308, 0});
    Entity* right = h.ms().AddPoint({1e308, 1e308, 0});
    for (int i = 0; i < 100; ++i)
        h.ms().AddPoint({double(i), 0, 0});
    EXPECT_EQ(h.doc().modelCandidates(Box{-1e308, -1e308, -1e307, -1e307}), (std::vector<Entity*>{left}));
    EXPECT_EQ(h.doc().modelCandidates(Box{1e307, 1e307, 1e308, 1e308}), (std::vector<Entity*>{right}));
    // The box from 4.5 to 5.5 around the x axis holds only the point at (5, 0).
    EXPECT_EQ(h.doc().modelCandidates(Box{4.5, -1, 5.5, 1}).size(), 1u);
}

// The boundary search widens around the point until the region lies inside;
// the drawing's extents bound it, so a point far off or beyond the numbers
// ends the search with nothing found.
TEST(CadBoundary, TheSearchEndsForPointsFarOutside)
{
    // A closed 10 by 10 square gives the boundary search a region around an inside point.
    Host h;
    Entity* square = h.ms().AddLightWeightPolyline({0, 0, 10, 0, 10, 10, 0, 10});
    square->setClosed(true);
    const struct {
        const char* point;
        int added;
    } cases[] = {{"5,5", 1}, {"1e308,1e308", 0}, {"-1e308,1e308", 0}, {"1e300,0", 0}, {"nan,5", 0}};
    for (const auto& c : cases) {
        const int before = h.ms().Count();
        // The command text supplies the point, then an empty line that ends the command.
        h.doc().SendCommand(QStringLiteral("_-Boundary\r%1\r\r").arg(QLatin1String(c.point)));
        EXPECT_EQ(h.ms().Count() - before, c.added) << c.point;
    }
}
