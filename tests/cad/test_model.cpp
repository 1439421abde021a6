// The embedded CAD host's model: entities, extended data, filters,
// selection, command-line questions and commands, shared drawing routines.
#include "cad/cad.h"
#include "cad/model/box_grid.h"
#include "cad/model/entity_kinds.h"
#include "cad/model/text_layout.h"
#include "cad/model/geom_boundary.h"
#include "cad/model/geom_spline.h"
#include "cad/model/handle_map.h"
#include "cad/model/undo.h"
#include "cad/ui/cad_scene.h"
#include "cad_host.h"
#include "platform/paths.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::errorOf;

namespace {

using Host = test::CadHost;

// Handles rather than pointers, so a failed comparison prints readable names; the order of `list`
// is kept, so comparisons also check order.
QStringList handlesOf(const std::vector<Entity*>& list)
{
    QStringList out;
    for (Entity* e : list)
        out << e->Handle();
    return out;
}

// What a query over `area` must find, by walking every entity of model space.
std::vector<Entity*> meetingByWalk(Host& h, const Box& area)
{
    // Every model-space entity whose box meets `area`, found without the spatial index, as the
    // reference answer for the index tests.
    std::vector<Entity*> out;
    for (Entity* e : h.ms().entities())
        if (e->box().intersects(area))
            out.push_back(e);
    // Sorted by pointer because the index returns its candidates in no set order; the callers sort
    // theirs the same way before comparing.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Each row pairs a call with the failure code it must raise; 0 marks a call that must succeed,
// such as closing a 3D polyline.
TEST(CadEntities, MembersTheKindLacksFail)
{
    Host h;
    Entity* line = h.ms().AddLine({0, 0, 0}, {1, 1, 0});
    Entity* p3 = h.ms().Add3DPoly({0, 0, 0, 1, 0, 1, 2, 2, 2});
    Entity* text = h.ms().AddText(QStringLiteral("测试"), {0, 0, 0}, 2);
    Entity* lw = h.ms().AddLightWeightPolyline({0, 0, 1, 0, 1, 1});
    struct Case {
        const char* what;
        std::function<void()> call;
        int expected;
    } cases[] = {
        {"line has no ConstantWidth", [&] { line->ConstantWidth(); }, fail::NoMember},
        {"3D polyline has no width", [&] { p3->setConstantWidth(1); }, fail::NoMember},
        {"3D polyline has no elevation", [&] { p3->Elevation(); }, fail::NoMember},
        {"3D polyline is closable", [&] { p3->setClosed(true); }, 0},
        {"text has no Coordinates", [&] { text->Coordinates(); }, fail::NoMember},
        {"polyline has no TextString", [&] { lw->TextString(); }, fail::NoMember},
        {"line has no Name", [&] { line->Name(); }, fail::NoMember},
        {"scale by zero", [&] { line->ScaleEntity({0, 0, 0}, 0); }, fail::Failed},
        {"scale by a negative factor", [&] { line->ScaleEntity({0, 0, 0}, -2); }, fail::Failed},
        {"colour out of range", [&] { line->setColor(257); }, fail::Failed},
        {"bulge of a missing vertex", [&] { lw->GetBulge(3); }, fail::Failed},
        {"left text has no alignment point", [&] { text->setTextAlignmentPoint({1, 1, 0}); }, fail::Failed},
    };
    // errorOf runs the call and gives its failure code, so one row's failure does not stop the
    // rows after it.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.call), c.expected) << c.what;
}

// A layer, linetype or text style must already exist in its table before an entity can take its
// name.
TEST(CadEntities, UndefinedNamesFailAndLeaveTheEntityUnchanged)
{
    Host h;
    h.doc().Layers().Add(QStringLiteral("JMD"));
    h.doc().Linetypes().Add(QStringLiteral("X5"));
    Entity* t = h.ms().AddText(QStringLiteral("a"), {0, 0, 0}, 1);
    EXPECT_EQ(errorOf([&] { t->setLayer(QStringLiteral("nosuch")); }), fail::Failed);
    EXPECT_EQ(errorOf([&] { t->setLinetype(QStringLiteral("dashdot")); }), fail::Failed);
    EXPECT_EQ(errorOf([&] { t->setStyleName(QStringLiteral("hz")); }), fail::Failed);
    // After the three refused setters the defaults are still in place, so a failed set changes
    // nothing, not even in part.
    EXPECT_EQ(t->Layer(), QStringLiteral("0"));
    EXPECT_EQ(t->Linetype(), QStringLiteral("ByLayer"));
    EXPECT_EQ(t->StyleName(), QStringLiteral("Standard"));
    t->setLayer(QStringLiteral("jmd")); // names compare without case; the table's spelling is kept
    t->setLinetype(QStringLiteral("x5"));
    EXPECT_EQ(t->Layer(), QStringLiteral("JMD"));
    EXPECT_EQ(t->Linetype(), QStringLiteral("X5"));
}

// Every change to an entity on a locked layer is refused, whether to geometry, colour or extended
// data, and so is erasing it.
TEST(CadEntities, LockedLayerRefusesChanges)
{
    Host h;
    Layer& l = h.doc().Layers().Add(QStringLiteral("tk"));
    Entity* line = h.ms().AddLine({0, 0, 0}, {10, 0, 0});
    line->setLayer(QStringLiteral("tk"));
    // The lock is set through the reference Add returned; reading it back through Item proves that
    // reference is the table's own record.
    l.Lock = true;
    Layer& locked = h.doc().Layers().Item(QStringLiteral("tk"));
    ASSERT_TRUE(locked.Lock);
    EXPECT_EQ(errorOf([&] { line->Move({0, 0, 0}, {5, 5, 0}); }), fail::LockedLayer);
    EXPECT_EQ(errorOf([&] { line->setColor(1); }), fail::LockedLayer);
    EXPECT_EQ(errorOf([&] { line->Delete(); }), fail::LockedLayer);
    EXPECT_EQ(errorOf([&] { line->SetXData({xstr(1001, "South"), xstr(1000, "1")}); }), fail::LockedLayer);
    // The end point and the count show the refused Move and Delete left the line and model space
    // as they were.
    EXPECT_EQ(line->EndPoint().x, 10);
    EXPECT_EQ(h.ms().Count(), 1);
}

TEST(CadEntities, TransformsAndCopies)
{
    Host h;
    Entity* lw = h.ms().AddLightWeightPolyline({0, 0, 10, 0, 10, 10});
    lw->setConstantWidth(0.5);
    // Move adds the offset from the first point to the second, (100,200), to each x,y pair.
    lw->Move({0, 0, 0}, {100, 200, 0});
    EXPECT_EQ(lw->Coordinates(), (std::vector<double>{100, 200, 110, 200, 110, 210}));
    // Scaling by 2 about the first vertex (100,200) doubles the width to 1.0 and sends vertex 2
    // from (110,210) to (120,220).
    lw->ScaleEntity({100, 200, 0}, 2);
    EXPECT_DOUBLE_EQ(lw->ConstantWidth(), 1.0);
    EXPECT_DOUBLE_EQ(lw->Coordinate(2).y, 220);
    Entity* text = h.ms().AddText(QStringLiteral("x"), {1, 0, 0}, 2);
    // A quarter turn about the origin takes the insertion (1,0) to (0,1) and adds π/2 to the
    // text's own rotation.
    text->Rotate({0, 0, 0}, M_PI / 2);
    EXPECT_NEAR(text->InsertionPoint().x, 0, 1e-12);
    EXPECT_NEAR(text->InsertionPoint().y, 1, 1e-12);
    EXPECT_NEAR(text->Rotation(), M_PI / 2, 1e-12);
    // A copy gets a new handle, the same vertices, and becomes the last entity of model space.
    Entity* copy = lw->Copy();
    EXPECT_NE(copy->Handle(), lw->Handle());
    EXPECT_EQ(copy->Coordinates(), lw->Coordinates());
    EXPECT_EQ(LastModelSpaceEntity(h.doc()), copy);
    lw->Delete();
    // Once erased, an entity refuses even a read of its properties with Erased.
    EXPECT_EQ(errorOf([&] { lw->Layer(); }), fail::Erased);
    EXPECT_EQ(errorOf([&] { h.doc().HandleToObject(lw->handleValue() ? QStringLiteral("0") : QString()); }),
              fail::NotFound);
    // Two are left, the text and the copy; the text, made before the copy, is now item 0.
    EXPECT_EQ(h.ms().Count(), 2);
    EXPECT_EQ(h.ms().Item(0), text);
}

TEST(CadEntities, TextBoundingBoxFollowsTheWidthRule)
{
    Host h;
    // each Latin letter as wide as the sans font sets it, a Chinese character
    // a height, times the width factor: the measure of a note's letters
    Entity* t = h.ms().AddText(QStringLiteral("AB房屋"), {10, 20, 0}, 2);
    // The width factor scales only the widths of the letters, not the height of the box.
    t->setScaleFactor(0.8);
    Point lo, hi;
    t->GetBoundingBox(lo, hi);
    EXPECT_DOUBLE_EQ(lo.x, 10);
    EXPECT_DOUBLE_EQ(lo.y, 20);
    // Worked: 2 × 0.8 × (0.938 + 0.941 + 2) = 6.2064, so hi.x is 16.2064; hi.y is 20 plus the
    // height 2.
    EXPECT_NEAR(hi.x, 10 + 2 * 0.8 * (0.938 + 0.941 + 2), 1e-12);
    EXPECT_DOUBLE_EQ(hi.y, 22);
    // centred on its alignment point
    t->setAlignment(AlignMiddleCenter);
    t->setTextAlignmentPoint({0, 0, 0});
    t->GetBoundingBox(lo, hi);
    EXPECT_DOUBLE_EQ(lo.x, -(hi.x));
    EXPECT_DOUBLE_EQ(lo.y, -1);
    EXPECT_EQ(t->Alignment(), AlignMiddleCenter);
}

TEST(CadEntities, MTextBoxIsThatOfItsDrawnLetters)
{
    // Format codes are no letters: the box and the drawn lines hold only
    // the text, each Latin letter as wide as the sans font sets it, a
    // Chinese one a height, lines 5/3 heights apart, hanging from the
    // insertion at the top left.
    const struct {
        const char* name;
        QString raw;
        QStringList lines;
        // The sum of the letter widths of the widest line, given in text heights; it is multiplied
        // by h for the box's width.
        double units; // the widest line, in heights
    } cases[] = {
        {"plain", QStringLiteral("ABC"), {QStringLiteral("ABC")}, 0.938 + 0.941 + 0.958},
        {"a font code", QStringLiteral("{\\fSimSun|b0;ABC}"), {QStringLiteral("ABC")}, 0.938 + 0.941 + 0.958},
        {"a colour code and a paragraph", QStringLiteral("{\\C1;J1-J2}\\P宗地"),
         {QStringLiteral("J1-J2"), QStringLiteral("宗地")}, 0.405 + 0.873 + 0.495 + 0.405 + 0.873},
    };
    const double h = 2;
    for (const auto& c : cases) {
        QStringList drawn;
        // The lines actually drawn hold only the text; the format codes are stripped before
        // layout.
        for (const TextLine& l : layMText(c.raw, {10, 20}, h, 0, 1, 0))
            drawn << l.text;
        EXPECT_EQ(drawn, c.lines) << c.name;
        // corners()[0] is the lower left and [2] the upper right, as the checks below read them.
        const std::array<Pt2, 4> box = mtextBox(c.raw, {10, 20}, h, 0, 1, 0).corners();
        // Worked for two lines at h = 2: 2 + 5/3 × 2 × 1 = 5.333, so the box runs from y 20 down
        // to 14.667.
        const double tall = h + 5.0 / 3.0 * h * double(c.lines.size() - 1);
        EXPECT_NEAR(box[0].x, 10, 1e-9) << c.name;
        EXPECT_NEAR(box[0].y, 20 - tall, 1e-9) << c.name;
        EXPECT_NEAR(box[2].x, 10 + c.units * h, 1e-9) << c.name;
        EXPECT_NEAR(box[2].y, 20, 1e-9) << c.name;
    }
}

// Where each run of an mtext stands (its lower left from the insertion,
// in heights of 1): wrapped between words at its box's width, lines 5/3
// of their height times the spacing factor apart, heights and places in
// the line by their codes, fractions stacked.
TEST(CadEntities, MTextLaysItsRunsOut)
{
    // The width of "aa bb" at height 1, which the middle-centre case halves to centre its first
    // line.
    const double aabb = 2 * 0.841 + 0.436 + 2 * 0.871; // "aa bb"
    const struct {
        const char* name;
        QString raw;
        double width, spacing;
        int attachment;
        QStringList texts;
        // The expected lower left of each run in turn, from the insertion at the origin.
        std::vector<Pt2> at;
    } cases[] = {
        {"wrapped at the width", QStringLiteral("aa bb cc"), 5, 1, 1,
         {QStringLiteral("aa bb"), QStringLiteral("cc")}, {{0, -1}, {0, -1 - 5.0 / 3}}},
        {"a word past the width alone", QStringLiteral("aabbccaabbcc dd"), 2, 1, 1,
         {QStringLiteral("aabbccaabbcc"), QStringLiteral("dd")}, {{0, -1}, {0, -1 - 5.0 / 3}}},
        {"no break at a space kept together", QStringLiteral("aa\\~bb cc"), 4, 1, 1,
         {QStringLiteral("aa\u00a0bb"), QStringLiteral("cc")}, {{0, -1}, {0, -1 - 5.0 / 3}}},
        {"paragraphs 1.5 times as far apart", QStringLiteral("aa\\Pbb"), 0, 1.5, 1,
         {QStringLiteral("aa"), QStringLiteral("bb")}, {{0, -1}, {0, -1 - 2.5}}},
        {"an empty paragraph keeps its line", QStringLiteral("aa\\P\\Pbb"), 0, 1, 1,
         {QStringLiteral("aa"), QString(), QStringLiteral("bb")}, {{0, -1}, {0, -1 - 5.0 / 3}, {0, -1 - 10.0 / 3}}},
        {"a taller group lowers its line", QStringLiteral("{\\H2x;aa} bb\\Pcc"), 0, 1, 1,
         {QStringLiteral("aa"), QStringLiteral(" bb"), QStringLiteral("cc")},
         {{0, -2}, {2 * 0.841 * 2, -2}, {0, -5.0 / 3 * 2 - 1}}},
        {"a run set in the middle of its line", QStringLiteral("{\\H2x;aa}\\A1; bb"), 0, 1, 1,
         {QStringLiteral("aa"), QStringLiteral(" bb")}, {{0, -2}, {2 * 0.841 * 2, -1.5}}},
        {"a run set at the top of its line", QStringLiteral("{\\H2x;aa}\\A2; bb"), 0, 1, 1,
         {QStringLiteral("aa"), QStringLiteral(" bb")}, {{0, -2}, {2 * 0.841 * 2, -1}}},
        {"a fraction over its bar", QStringLiteral("\\S1/22;"), 0, 1, 1,
         {QStringLiteral("1"), QStringLiteral("22")}, {{0.873 / 2, -1}, {0, -2.4}}},
        {"hung by its middle centre", QStringLiteral("aa bb\\Pcc"), 10, 1, 5,
         {QStringLiteral("aa bb"), QStringLiteral("cc")},
         {{-aabb / 2, (1 + 5.0 / 3) / 2 - 1}, {-0.730, (1 + 5.0 / 3) / 2 - 1 - 5.0 / 3}}},
    };
    for (const auto& c : cases) {
        // The options are, in order, height 1, the wrap width, the attachment point, a rotation of
        // 0 and the line spacing factor; a width of 0 means no wrapping.
        const MTextLayout l = layMTextWhole(c.raw, {0, 0}, {1, c.width, c.attachment, 0, c.spacing});
        QStringList texts;
        for (const TextLine& r : l.runs)
            texts << r.text;
        EXPECT_EQ(texts, c.texts) << c.name;
        // Only the places both lists have are compared; a run too many or too few is already
        // caught by the texts above.
        for (size_t i = 0; i < std::min(l.runs.size(), c.at.size()); ++i) {
            EXPECT_NEAR(l.runs[i].x0, c.at[i].x, 1e-9) << c.name << " " << i;
            EXPECT_NEAR(l.runs[i].y0, c.at[i].y, 1e-9) << c.name << " " << i;
        }
    }
}

// Chinese has no spaces: a note breaks between any two of its characters,
// and on either side of one beside Latin text, but never before a closing
// mark nor after an opening one, and never inside a Latin word. Each
// character here is a height wide.
TEST(CadEntities, ChineseNotesWrapBetweenCharacters)
{
    const struct {
        const char* name;
        QString raw;
        double width;
        QStringList lines;
    } cases[] = {
        {"between any two", QStringLiteral("宗地界址点坐标"), 3,
         {QStringLiteral("宗地界"), QStringLiteral("址点坐"), QStringLiteral("标")}},
        {"a closing mark takes the character before it along", QStringLiteral("宗地界，址"), 3,
         {QStringLiteral("宗地"), QStringLiteral("界，址")}},
        {"an opening mark goes with the character after it", QStringLiteral("宗地《测量》"), 3,
         {QStringLiteral("宗地"), QStringLiteral("《测"), QStringLiteral("量》")}},
        {"after Latin text", QStringLiteral("J12宗地"), 3, {QStringLiteral("J12"), QStringLiteral("宗地")}},
        {"a Latin word whole after Chinese", QStringLiteral("宗地J12号"), 3,
         {QStringLiteral("宗地"), QStringLiteral("J12"), QStringLiteral("号")}},
        {"a Latin comma stays with its character", QStringLiteral("宗地界,址"), 3,
         {QStringLiteral("宗地"), QStringLiteral("界,址")}},
        {"across a change of colour", QStringLiteral("宗地{\\C1;界址}点"), 2,
         {QStringLiteral("宗地"), QStringLiteral("界址"), QStringLiteral("点")}},
        {"spaces still break", QStringLiteral("宗地 界址"), 3, {QStringLiteral("宗地"), QStringLiteral("界址")}},
        {"no width, no wrapping", QStringLiteral("宗地界址点坐标"), 0, {QStringLiteral("宗地界址点坐标")}},
    };
    for (const auto& c : cases) {
        // Width c.width, attachment 1 and spacing 1; each Chinese character is one unit wide, so a
        // width of 3 holds three of them.
        const MTextLayout l = layMTextWhole(c.raw, {0, 0}, {1, c.width, 1, 0, 1});
        QStringList lines;
        // y starts above any baseline, so the first run always opens a line; later a run lower
        // than the last opens a new one.
        double y = 1;
        for (const TextLine& r : l.runs) {
            if (r.y0 < y - 1e-9)
                lines << QString();
            y = r.y0;
            // Runs on one baseline are joined, because a colour change splits a line into several
            // runs; "宗地{\\C1;界址}点" at width 2 gives three lines.
            lines.back() += r.text;
        }
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// Codes colour what follows to the end of their group; under- and
// overlines and a fraction's bar are drawn in their text's colour.
TEST(CadEntities, MTextCodesColourAndRule)
{
    // The default options, so there is no width and no wrapping: the whole note is one line.
    const MTextLayout l = layMTextWhole(QStringLiteral("{\\C1;\\Lred\\l} plain \\c255;\\Oblue\\o \\S1/2;"), {0, 0}, {});
    ASSERT_EQ(l.runs.size(), 6u); // red, plain, blue, the space after, the fraction's two parts
    // \C sets the first member of the colour and \c the second, each leaving the other at −1.
    EXPECT_EQ(l.runs[0].colour, (TextColour{1, -1}));
    // The plain run after the group's end has no colour code of its own.
    EXPECT_TRUE(l.runs[1].colour.own());
    EXPECT_EQ(l.runs[2].colour, (TextColour{-1, 255}));
    ASSERT_EQ(l.rules.size(), 3u);
    EXPECT_EQ(l.rules[0].colour, (TextColour{1, -1}));
    EXPECT_NEAR(l.rules[0].a.y - l.runs[0].y0, -0.2, 1e-9); // a fifth of the height below the baseline
    EXPECT_NEAR(l.rules[1].a.y - l.runs[2].y0, 1.2, 1e-9);  // and above the letters
    EXPECT_NEAR(l.rules[2].a.y - l.runs[5].y0, 1.2, 1e-9); // between the fraction's parts
}

// A pick on a wrapped note's second line, or on its last letter, finds
// it, on screen and in the drawing; one beside its lines finds nothing.
TEST(CadEntities, APickOnAWrappedNotesLaterLineFindsIt)
{
    // A width of 20 makes the nineteen letters wrap into more than one line.
    Host h;
    Entity* m = h.ms().AddMText({0, 0, 0}, 20, QStringLiteral("aaaa bbbb cccc dddd"));
    DrawingScene scene;
    scene.setDocument(&h.doc());
    // The test lays the note out itself, with the entity's own height and width, to know where its
    // second line stands.
    const MTextLayout l = layMTextWhole(m->TextString(), {0, 0}, {m->Height(), 20, 1, 0, 1});
    ASSERT_GE(l.runs.size(), 2u);
    // Corners [0] and [2] are opposite, so their midpoint lies inside the run's box.
    const auto second = l.runs[1].corners();
    const struct {
        const char* where;
        Point at;
        bool hit;
    } cases[] = {
        {"in the second line", {(second[0].x + second[2].x) / 2, (second[0].y + second[2].y) / 2, 0}, true},
        {"on the last letter", {second[1].x - 0.01, second[1].y + 0.01, 0}, true},
        {"past the second line's end", {second[1].x + 5, second[1].y + 0.01, 0}, false},
        {"where the one line would run on", {30, -0.5, 0}, false},
    };
    for (const auto& c : cases) {
        // Both the scene's pick and the drawing's own entityAt must agree, with the same tolerance
        // of 0.001.
        EXPECT_EQ(scene.pick(c.at, 0.001) == m, c.hit) << c.where;
        EXPECT_EQ(entityAt(h.doc(), c.at, 0.001) == m, c.hit) << c.where;
    }
}

// The box of what a note shows, by a layout of its own.
Box drawnBox(const MTextLayout& l)
{
    // Empty runs, such as an empty paragraph's, are skipped because they draw no letters.
    Box b;
    for (const TextLine& r : l.runs)
        if (!r.text.isEmpty())
            for (const Pt2& q : r.corners())
                b.add(q.x, q.y);
    // Under- and overlines and fraction bars are drawn too, so their ends widen the box.
    for (const MTextLayout::Rule& r : l.rules) {
        b.add(r.a.x, r.a.y);
        b.add(r.b.x, r.b.y);
    }
    return b;
}

// A note is laid out once for all that asks where its letters stand: the
// open measuring it, the extents, a paint, picks on screen and in the
// drawing and a crossing share one layout. A change of its text or form
// lays it out once more, and each of them then sees the new one; carried
// or turned it keeps its own, and U gives back the one it had.
TEST(CadEntities, ANoteIsLaidOutOncePerChange)
{
    Host h;
    // The height is set after the add so the note carries a height other than its default into the
    // file.
    h.ms().AddMText({100, 200, 0}, 12, QStringLiteral("{\\C1;J12} 宗地界址点经外业实测\\P面积 \\S2^;"))->setHeight(2.5);
    // Written to DXF bytes and read back, so that the counted layouts start with an open.
    const QByteArray file = dxfBytes(h.doc());
    // NoteLayout::made counts layouts for the whole process, so only differences of it are
    // compared.
    const quint64 beforeOpen = NoteLayout::made();
    const std::unique_ptr<Document> doc = readDxfBytes(file);
    EXPECT_EQ(NoteLayout::made() - beforeOpen, 1u) << "the open";
    Entity* m = doc->ModelSpace().entities().at(0);
    DrawingScene scene;
    scene.setDocument(doc.get());
    QImage image(400, 300, QImage::Format_RGB32);
    SelectionSet& crossing = doc->SelectionSets().Add(QStringLiteral("crossing"));
    // A change of text, height or scale must lay the note out once; a move or a turn must not;
    // undoing the scale must restore the earlier layout without making a new one.
    const struct {
        const char* change;
        std::function<void(Entity&)> make;
        quint64 layouts;
    } changes[] = {
        {"none", [](Entity&) {}, 0},
        {"its text", [](Entity& e) { e.setTextString(QStringLiteral("界址点坐标成果表经检查无误，{\\L可以提交}")); }, 1},
        {"its height", [](Entity& e) { e.setHeight(4); }, 1},
        {"carried", [](Entity& e) { e.Move({0, 0, 0}, {30, -20, 0}); }, 0},
        {"turned", [](Entity& e) { e.setRotation(0.5); }, 0},
        {"scaled", [](Entity& e) { e.ScaleEntity({100, 200, 0}, 2); }, 1},
        {"scaled and taken back", [&doc](Entity&) { doc->history().undo(1); }, 0},
    };
    for (const auto& c : changes) {
        // Each change is its own history step, so undo(1) in the last row takes back only the
        // scale.
        doc->history().begin(QString::fromLatin1(c.change));
        c.make(*m);
        doc->history().end();
        // No host view is wired here, so the scene is told of the change directly.
        scene.entityChanged(m, false);
        const Point at = m->InsertionPoint();
        const MTextLayout fresh = layMTextWhole(m->TextString(), {at.x, at.y},
                                                {m->Height(), m->Width(), m->AttachmentPoint(), m->Rotation(), 1});
        ASSERT_GE(fresh.runs.size(), 2u) << c.change;
        // the middle of its last line's widest run
        const TextLine* run = &fresh.runs.front();
        for (const TextLine& r : fresh.runs)
            if (r.y0 < run->y0 - 1e-9 || (r.y0 < run->y0 + 1e-9 && r.w > run->w))
                run = &r;
        const std::array<Pt2, 4> q = run->corners();
        const Point inLast{(q[0].x + q[2].x) / 2, (q[0].y + q[2].y) / 2, 0};
        const Box expected = drawnBox(fresh);

        // Taken after the test's own layout, so everything counted from here on is the document's
        // and the scene's work.
        const quint64 before = NoteLayout::made();
        const Box box = m->box();
        const Box extents = doc->modelExtents();
        ViewTransform view;
        view.width = image.width();
        view.height = image.height();
        view.fit(extents);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            scene.render(painter, view);
        }
        EXPECT_EQ(scene.pick(inLast, 0.001), m) << c.change;
        EXPECT_EQ(entityAt(*doc, inLast, 0.001), m) << c.change;
        crossing.Clear();
        // A crossing window from inside the last line to past the drawn box's top right corner,
        // which takes only the note.
        crossing.Select(SelectCrossing, {inLast.x, inLast.y, 0}, {expected.maxX + 1, expected.maxY + 1, 0});
        EXPECT_EQ(crossing.Count(), 1) << c.change;
        EXPECT_EQ(NoteLayout::made() - before, c.layouts) << c.change;

        // The note is the only entity, so both its box and the drawing's extents must equal the
        // box of what is drawn.
        for (const auto& [what, got] : {std::pair{"its box", box}, {"the extents", extents}}) {
            EXPECT_NEAR(got.minX, expected.minX, 1e-9) << c.change << ": " << what;
            EXPECT_NEAR(got.minY, expected.minY, 1e-9) << c.change << ": " << what;
            EXPECT_NEAR(got.maxX, expected.maxX, 1e-9) << c.change << ": " << what;
            EXPECT_NEAR(got.maxY, expected.maxY, 1e-9) << c.change << ": " << what;
        }
    }
}

TEST(CadEntities, PolylineAreaAndLengthCountBulges)
{
    Host h;
    // a unit square whose top edge bulges out into a half circle of radius 0.5
    Entity* lw = h.ms().AddLightWeightPolyline({0, 0, 1, 0, 1, 1, 0, 1});
    lw->setClosed(true);
    lw->SetBulge(2, 1);
    // Worked: the square's area 1 plus the half disc's π × 0.25 / 2 = π/8.
    EXPECT_NEAR(lw->Area(), 1 + M_PI / 8, 1e-9);
    // Three straight sides give 3 and the half circle's arc π × 0.5 = π/2.
    EXPECT_NEAR(lw->Length(), 3 + M_PI / 2, 1e-9);
}

TEST(CadXData, ReadReplaceAndRefuse)
{
    Host h;
    Entity* e = h.ms().AddLine({0, 0, 0}, {1, 0, 0});
    // Each application's data starts with a 1001 item naming it; the second call adds "Other"
    // beside "South" rather than replacing it.
    e->SetXData({xstr(1001, "South"), xstr(1000, "141111")});
    e->SetXData({xstr(1001, "Other"), {1070, 5}, {1040, 2.5}});
    // Setting data under a new application name also registers that name in the drawing.
    EXPECT_TRUE(h.doc().RegisteredApplications().contains(QStringLiteral("Other")));

    const XData all = e->GetXData(QString());
    // Five items: two for South and three for Other, in the order set.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], xstr(1001, "South"));
    EXPECT_EQ(all[2], xstr(1001, "Other"));

    // replacing one application leaves the other alone and keeps its place
    e->SetXData({xstr(1001, "south"), xstr(1000, "141200"), xstr(1000, "112")});
    const XData after = e->GetXData(QString());
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after[0], xstr(1001, "south"));
    EXPECT_EQ(after[2], xstr(1000, "112"));
    EXPECT_EQ(after[3], xstr(1001, "Other"));
    // Lookup by name also ignores case and gives only that application's three items.
    EXPECT_EQ(e->GetXData(QStringLiteral("SOUTH")).size(), 3u);
    EXPECT_TRUE(e->GetXData(QStringLiteral("none")).empty());

    // An empty list, or one that does not start with an application name, is refused and leaves
    // all six items.
    EXPECT_EQ(errorOf([&] { e->SetXData({}); }), fail::Failed);
    EXPECT_EQ(errorOf([&] { e->SetXData({xstr(1000, "no application")}); }), fail::Failed);
    EXPECT_EQ(e->GetXData(QString()).size(), 6u);

    // the name alone removes that application's data, the others keep theirs
    e->SetXData({xstr(1001, "SOUTH")});
    EXPECT_EQ(e->GetXData(QString()), (XData{xstr(1001, "Other"), {1070, 5}, {1040, 2.5}}));
    // Naming an application the entity holds no data for changes nothing.
    e->SetXData({xstr(1001, "none")});
    EXPECT_EQ(e->GetXData(QString()).size(), 3u);
}

// Entities given the same extended data one after another hold one packed
// block of it: each keeps its own through a change to another and the end
// of another's drawing.
TEST(CadXData, SharedDataStaysEachEntitysOwn)
{
    // Two separate drawings: kept lives in the outer one and the other two in the inner one, which
    // is destroyed at the closing brace.
    const XData code{xstr(1001, "South"), xstr(1000, "141111")};
    Host h;
    Entity* kept = h.ms().AddLine({0, 0, 0}, {1, 0, 0});
    kept->SetXData(code);
    {
        Host other;
        Entity* changed = other.ms().AddLine({0, 0, 0}, {1, 0, 0});
        Entity* same = other.ms().AddLine({0, 0, 0}, {1, 0, 0});
        changed->SetXData(code);
        same->SetXData(code);
        // changed gets new data after it and same were both given code; neither same nor kept may
        // see it.
        changed->SetXData({xstr(1001, "South"), xstr(1000, "141200")});
        EXPECT_EQ(kept->GetXData(QString()), code);
        EXPECT_EQ(same->GetXData(QString()), code);
    }
    // kept still reads its data after the other drawing and all its entities are gone.
    EXPECT_EQ(kept->GetXData(QString()), code);
}

// An entity holds its extended data packed: each value comes back as the
// very value, of the very type, it was given.
TEST(CadXData, ValuesComeBackAsGivenOfTheirType)
{
    Host h;
    Entity* e = h.ms().AddLine({0, 0, 0}, {1, 0, 0});
    const struct {
        const char* what;
        XDataItem item;
    } cases[] = {
        {"plain text", xstr(1000, "141111")},
        {"Latin-1 signs", xstr(1000, QStringLiteral("±5°"))},
        {"Chinese", xstr(1000, QStringLiteral("房屋 141111"))},
        {"empty text", xstr(1000, QString())},
        {"a long text", xstr(1000, QString(300, QChar(u'界')))},
        {"a negative zero", {1040, -0.0}},
        {"the least double", {1041, std::numeric_limits<double>::denorm_min()}},
        {"an integer", {1071, std::numeric_limits<int>::min()}},
        {"a point", {1010, QVariantList{1.5, -2.25, 1e300}}},
        {"a 64-bit integer", {1071, QVariant(qint64(1) << 40)}},
        {"a handle", xstr(1005, "2F")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The value sits between the name and a 1070 item, so both of its packed edges are
        // checked.
        e->SetXData({xstr(1001, "South"), c.item, {1070, 3}});
        const XData back = e->GetXData(QString());
        ASSERT_EQ(back.size(), 3u);
        EXPECT_EQ(back[0], xstr(1001, "South"));
        EXPECT_EQ(back[1].code, c.item.code);
        // The type must be kept too, for example a qint64 must not come back as an int.
        EXPECT_EQ(back[1].value.typeId(), c.item.value.typeId());
        EXPECT_EQ(back[1].value, c.item.value);
        // −0.0 equals 0.0 under ==, so its sign is compared separately.
        if (c.item.value.typeId() == QMetaType::Double) {
            EXPECT_EQ(std::signbit(back[1].value.toDouble()), std::signbit(c.item.value.toDouble()));
        }
        EXPECT_EQ(back[2], (XDataItem{1070, 3}));
    }
}

// Groups kept as read come back from their packing as the very bytes and
// codes they were, in order, whatever their size or code.
TEST(CadKeptGroups, PackedGroupsComeBackAsRead)
{
    const struct {
        const char* what;
        KeptGroups groups;
    } cases[] = {
        {"none", {}},
        {"a hatch's few", {{100, "AcDbHatch"}, {10, "0.0"}, {2, "ANSI31"}, {70, "     0"}}},
        {"an empty value", {{1, ""}, {3, QByteArray()}}},
        {"a value of 254 and 255 bytes", {{1, QByteArray(254, 'a')}, {3, QByteArray(255, 'b')}}},
        {"a long body", {{1, QByteArray(70000, 'x')}}},
        {"GBK bytes", {{1, QByteArray("\xb7\xbf\xce\xdd")}}},
        {"codes beyond 16 bits and below zero", {{-5, "x"}, {40000, "y"}, {-32768, "z"}, {1071, "3"}}},
        {"a curve's points, knots and weights about 31 bytes long",
         {{10, QByteArray(31, '1')},
          {20, QByteArray(32, '2')},
          {30, ""},
          {40, "12.0"},
          {41, QByteArray(300, '4')},
          {11, "-6989.721"},
          {21, QByteArray(30, '5')},
          {31, QByteArray(31, '6')},
          {31, QByteArray(30, '7')},
          {32, "0.0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases cover values of 254 and 255 bytes, a 70000-byte value, empty values, non-UTF-8
        // bytes and codes below zero or past 16 bits.
        const PackedGroups packed(c.groups);
        EXPECT_EQ(packed.size(), c.groups.size());
        EXPECT_EQ(packed.empty(), c.groups.empty());
        EXPECT_EQ(packed.unpacked(), c.groups);
        // Iterating a copy checks the copy holds the same groups as the original.
        const PackedGroups copy = packed;
        size_t i = 0;
        for (const KeptView& k : copy) {
            ASSERT_LT(i, c.groups.size());
            EXPECT_EQ(k.code, c.groups[i].code);
            // Each iterated item is a view onto bytes, compared byte for byte with the original
            // value.
            EXPECT_EQ(k.value, QByteArrayView(c.groups[i].value));
            ++i;
        }
        EXPECT_EQ(i, c.groups.size());
    }
}

// A point's, knot's or weight's value comes back as the very bytes it was,
// whether its text is a number's or not, of any length; walked, copied
// while walked, unpacked or held all at once.
TEST(CadKeptGroups, NumbersComeBackAsTheirText)
{
    const struct {
        const char* what;
        QByteArray value;
    } cases[] = {
        {"a plain decimal", "534123.4567"},
        {"a negative one", "-2551300.125"},
        {"blanks before", "   12.5"},
        {"blanks after", "12.5   "},
        {"an exponent", "1.0E+05"},
        {"a small exponent", "1e-7"},
        {"a plus", "+1"},
        {"a negative zero", "-0.0"},
        {"an odd number of characters", "0.5"},
        {"one character", "7"},
        {"every character a number's text has", "0123456789.-+Ee "},
        {"31 characters", QByteArray(30, '9') + "."},
        {"32 characters", QByteArray(31, '1') + "."},
        {"300 characters", QByteArray(300, '4')},
        {"empty", ""},
        {"no number", "AcDbSpline"},
        {"a comma", "1,5"},
        {"a tab", "\t1.5"},
        {"a line's end", "1.5\r"},
        {"GBK bytes", "\xb7\xbf" "1"},
        {"a byte whose low bits are a digit's", "\xb1\x30"},
    };
    // Every value is tried under each code, so a code read as a number and one read as text must
    // give the same bytes back.
    for (const int code : {10, 20, 30, 40, 41, 11, 21, 31, 42, 1, 40000}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << code << ": " << c.what);
            // The value appears twice around a "2.25" and between groups of other codes, so its
            // neighbours are checked as well.
            const KeptGroups groups{{70, "     8"}, {code, c.value}, {code, "2.25"}, {code, c.value}, {20, "-1"}};
            const PackedGroups packed(groups);
            EXPECT_EQ(packed.unpacked(), groups);
            size_t i = 0;
            for (const KeptView& k : packed) {
                ASSERT_LT(i, groups.size());
                EXPECT_EQ(k.code, groups[i].code);
                EXPECT_EQ(k.value, QByteArrayView(groups[i].value));
                ++i;
            }
            EXPECT_EQ(i, groups.size());
            // a copy of a walk sees its group after the walk has moved on
            PackedGroups::const_iterator walk = std::next(packed.begin());
            const PackedGroups::const_iterator copy = walk;
            PackedGroups::const_iterator later;
            later = ++walk;
            EXPECT_EQ(copy->value, QByteArrayView(c.value));
            EXPECT_EQ(later->value, QByteArrayView("2.25"));
            ++walk;
            EXPECT_EQ(later->value, QByteArrayView("2.25"));
            KeptGroups walked;
            // Held::text takes a 32-byte buffer it may write into; toByteArray copies the result
            // before that buffer leaves scope.
            packed.walk([&walked](const PackedGroups::Held& k) {
                char room[32];
                walked.push_back({k.code, k.text(room).toByteArray()});
            });
            EXPECT_EQ(walked, groups);
            // held starts with one item, so heldGroups must replace its contents: the size check
            // would fail if it appended.
            std::vector<PackedGroups::Held> held{{}};
            packed.heldGroups(held);
            ASSERT_EQ(held.size(), groups.size());
            // Read from the last to the first with a fresh buffer each time, so no item's text
            // depends on reading order.
            for (size_t j = groups.size(); j-- > 0;) {
                char room[32];
                EXPECT_EQ(held[j].code, groups[j].code);
                EXPECT_EQ(held[j].text(room), QByteArrayView(groups[j].value)) << j;
            }
        }
    }
}

// A change to packed groups is kept, and a copy keeps the groups it had.
TEST(CadKeptGroups, AnEditIsPackedAgain)
{
    PackedGroups packed(KeptGroups{{10, "1.0"}, {20, "2.0"}});
    const PackedGroups before = packed;
    // edit hands over the unpacked list to change; the groups are packed again afterwards.
    packed.edit([](KeptGroups& g) {
        g[0].value = "5.5";
        g.push_back({30, QByteArray(300, '9')});
    });
    EXPECT_EQ(packed.unpacked(), (KeptGroups{{10, "5.5"}, {20, "2.0"}, {30, QByteArray(300, '9')}}));
    // The copy made before the edit keeps the old groups.
    EXPECT_EQ(before.unpacked(), (KeptGroups{{10, "1.0"}, {20, "2.0"}}));
}

// A kept group's number is the double nearest its text, to the last bit,
// whatever the text's length or form; a text that is no finite number
// gives none.
TEST(CadKeptGroups, NumbersAreTheNearestDoubles)
{
    const struct {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"6989.721", 6989.721},
        {"0.1", 0.1},
        {"-172.61", -172.61},
        {"+3.25", 3.25},
        {"-0.0", -0.0},
        {"997", 997.0},
        {"123456789012345", 123456789012345.0},
        {"0.000000000000001", 1e-15},
        {"95142426273599.37", 95142426273599.38}, // sixteen digits: a double rounding would give .36
        {"43591.010316006538", 43591.01031600654},
        {"76.54519064075202004", 76.54519064075203},
        {"0.00000000000000000000925347", 9.25347e-21},
        {"1.5e3", 1500.0},
        {" 2.5 ", 2.5},
        {"\t-7.5\r", -7.5},
        {"5.", 5.0},
        {".5", 0.5},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1.2.3", std::nullopt},
        {"12a", std::nullopt},
        {"1,5", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt}, // a plus then a minus is no number
        {"1e400", std::nullopt},
        {"nan", std::nullopt},
        {"-.5", -0.5},
        {"+5.", 5.0},
        {"-1.5E+2", -150.0},
        {"1234567890123456", 1234567890123456.0},
        {"12345678901234567.5", 12345678901234567.5},
        {"+", std::nullopt},
        {"1-2", std::nullopt},
        {"1.0e", std::nullopt},
        {"  ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // keptNumber parses the text of a group; nullopt marks text that is not a finite number.
        const std::optional<double> v = keptNumber(KeptView{10, QByteArrayView(c.text)});
        ASSERT_EQ(v.has_value(), c.number.has_value());
        if (v) {
            EXPECT_EQ(*v, *c.number);
            // Compared by sign as well, so "-0.0" must give −0.0 and not 0.0.
            EXPECT_EQ(std::signbit(*v), std::signbit(*c.number));
        }
        // read where it is packed, the same
        PackedGroups(KeptGroups{{10, c.text}}).walk([&v](const PackedGroups::Held& k) {
            const std::optional<double> held = keptNumber(k);
            ASSERT_EQ(held.has_value(), v.has_value());
            if (held) {
                EXPECT_EQ(*held, *v);
                EXPECT_EQ(std::signbit(*held), std::signbit(*v));
            }
        });
    }
}

TEST(CadFilters, WildcardsFollowTheDrawingProgramsRules)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"LWPOLYLINE", "*POLYLINE", true},   {"POLYLINE", "*POLYLINE", true},
        {"LWPOLYLINE", "POLYLINE", false},   {"TEXT", "text", true},
        {"MTEXT", "text", false},            {"dgx", "JMD,DGX", true},
        {"JMD", "jmd , dgx", false},         {"A12", "A##", true},
        {"A1B", "A##", false},               {"ab", "@@", true},
        {"a-", "a.", true},                  {"ab", "a.", false},
        {"GCD", "~GCD", false},              {"DGX", "~GCD", true},
        {"K7", "[A-K]#", true},              {"L7", "[A-K]#", false},
        {"L7", "[~A-K]#", true},             {"A*B", "A`*B", true},
        {"AxB", "A`*B", false},              {"a,b", "a`,b", true},
        {"x", "?", true},                    {"", "*", true},
        {"ACDJTK6B", "ACDJTK6B,ACDJTK8B", true},
    };
    // The cases show the rules: matching ignores case, a comma separates alternatives with spaces
    // kept literal, # is a digit, @ a letter, . any other sign, ~ negates, [ ] a class and `
    // escapes the next sign.
    for (const Case& c : cases)
        EXPECT_EQ(wildcardMatch(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.match)
            << c.text << " ~ " << c.pattern;
}

TEST(CadFilters, GroupCodesMatchTheirOwnProperties)
{
    Host h;
    Document& d = h.doc();
    d.Layers().Add(QStringLiteral("JMD"));
    d.Layers().Add(QStringLiteral("dgx"));
    d.Linetypes().Add(QStringLiteral("X5"));
    // The block holds one line, so a reference to it has content.
    d.BlocksAdd({0, 0, 0}, QStringLiteral("ACDJTK6B")).AddLine({0, 0, 0}, {1, 1, 0});
    Entity* lw = h.ms().AddLightWeightPolyline({0, 0, 1, 1});
    Entity* old = h.ms().AddPolyline({0, 0, 0, 1, 1, 0});
    Entity* p3 = h.ms().Add3DPoly({0, 0, 0, 1, 1, 1});
    Entity* text = h.ms().AddText(QStringLiteral("t"), {0, 0, 0}, 1);
    Entity* mtext = h.ms().AddMText({0, 0, 0}, 5, QStringLiteral("m"));
    Entity* ref = h.ms().InsertBlock({5, 5, 0}, QStringLiteral("ACDJTK6B"), 1, 1, 1, 0);
    lw->setLayer(QStringLiteral("JMD"));
    lw->setLinetype(QStringLiteral("X5"));
    old->setLayer(QStringLiteral("dgx"));
    // ByLayer is set on the text explicitly; the mtext gets colour 1.
    text->setColor(ColorByLayer);
    mtext->setColor(1);
    struct Case {
        const char* what;
        QVariantList pairs;
        std::vector<Entity*> expected;
    } cases[] = {
        {"POLYLINE is old-style 2D and 3D", {0, "POLYLINE"}, {old, p3}},
        {"*POLYLINE is all three", {0, "*POLYLINE"}, {lw, old, p3}},
        {"comma list of types", {0, "LWPOLYLINE,polyline"}, {lw, old, p3}},
        {"text is not mtext", {0, "text"}, {text}},
        {"layer without case", {8, "jmd,DGX"}, {lw, old}},
        {"own linetype, ByLayer never matches a name", {6, "X5"}, {lw}},
        {"explicit ByLayer colour only", {62, "256"}, {lw, old, p3, text, ref}},
        {"colour number", {62, "1"}, {mtext}},
        {"block name only for references", {2, "ACDJTK6B,ACDJTK8B"}, {ref}},
        {"all pairs must hold", {0, "*POLYLINE", 8, "dgx"}, {old}},
    };
    for (Case& c : cases) {
        // The same named scratch set is reused for each row and comes back empty, so each row sees
        // only its own selection.
        SelectionSet& s = ScratchSelectionSet(d, QStringLiteral("text"));
        s.Select(SelectAll, {}, {}, BuildFilter(c.pairs));
        EXPECT_EQ(handlesOf(s.entities()), handlesOf(c.expected)) << c.what;
    }
    mtext->setColor(ColorByLayer); // ByLayer is 256 once set explicitly
    SelectionSet& s = ScratchSelectionSet(d, QStringLiteral("text"));
    s.Select(SelectAll, {}, {}, BuildFilter({62, "256"}));
    // Six: every entity, now that the mtext is ByLayer too.
    EXPECT_EQ(s.Count(), 6);
}

TEST(CadSelection, ModesTakeWhatTheyShould)
{
    Host h;
    Block& ms = h.ms();
    Entity* inside = ms.AddLine({1, 1, 0}, {2, 2, 0});
    Entity* crossing = ms.AddLine({5, 1, 0}, {15, 1, 0});
    Entity* outside = ms.AddLine({20, 20, 0}, {30, 30, 0});
    // The text's box starts at x 10, on the window's right edge.
    Entity* touching = ms.AddText(QStringLiteral("字"), {10, 3, 0}, 1); // box starts on the window's edge
    Entity* circle = ms.AddCircle({5, 5, 0}, 20);                       // encloses the window, never meets it
    // A triangle (0,0), (10,0), (0,10); the crossing line from (5,1) to (15,1) leaves it across
    // the long side at x = 9.
    const std::vector<double> triangle{0, 0, 0, 10, 0, 0, 0, 10, 0};
    struct Case {
        const char* what;
        std::function<void(SelectionSet&)> select;
        std::vector<Entity*> expected;
    } cases[] = {
        {"window", [](SelectionSet& s) { s.Select(SelectWindow, {0, 0, 0}, {10, 10, 0}); }, {inside}},
        {"crossing takes touching text", [](SelectionSet& s) { s.Select(SelectCrossing, {10, 10, 0}, {0, 0, 0}); },
         {inside, crossing, touching}},
        {"window polygon: wholly inside only",
         [&](SelectionSet& s) { s.SelectByPolygon(SelectWindowPolygon, triangle); }, {inside}},
        {"crossing polygon", [&](SelectionSet& s) { s.SelectByPolygon(SelectCrossingPolygon, triangle); },
         {inside, crossing}},
        {"fence", [](SelectionSet& s) { s.SelectByPolygon(SelectFence, {6, 0, 0, 6, 20, 0}); }, {crossing}},
        {"fence meets the circle", [](SelectionSet& s) { s.SelectByPolygon(SelectFence, {6, 0, 0, 6, 30, 0}); },
         {crossing, circle}},
        {"all in creation order", [](SelectionSet& s) { s.Select(SelectAll); },
         {inside, crossing, outside, touching, circle}},
    };
    for (Case& c : cases) {
        SelectionSet& s = ScratchSelectionSet(h.doc(), QStringLiteral("text"));
        c.select(s);
        EXPECT_EQ(handlesOf(s.entities()), handlesOf(c.expected)) << c.what;
    }
}

TEST(CadSelection, IndexFollowsChangedEntities)
{
    Host h;
    // 500 points along the diagonal give the index enough entries to lay out a grid.
    for (int i = 0; i < 500; ++i)
        h.ms().AddPoint({double(i), double(i), 0});
    Entity* mover = h.ms().AddLine({0, 100, 0}, {1, 100, 0});
    SelectionSet& s = h.doc().SelectionSets().Add(QStringLiteral("a"));
    s.Select(SelectWindow, {-1, 99, 0}, {2, 101, 0});
    EXPECT_EQ(s.Count(), 1); // builds the index
    // The line moves to x 1000–1001, so the index must refile it from its old cells to its new
    // ones.
    mover->Move({0, 0, 0}, {1000, 0, 0});
    s.Clear();
    s.Select(SelectWindow, {-1, 99, 0}, {2, 101, 0});
    EXPECT_EQ(s.Count(), 0);
    s.Select(SelectCrossing, {999, 99, 0}, {1002, 101, 0});
    EXPECT_EQ(handlesOf(s.entities()), QStringList{mover->Handle()});
    // Item 3 is the point at (3,3); after it is erased a window around it must find nothing.
    h.ms().Item(3)->Delete();
    s.Clear();
    s.Select(SelectCrossing, {2.5, 2.5, 0}, {3.5, 3.5, 0});
    EXPECT_EQ(s.Count(), 0);
}

// Changes between queries are filed where they now lie, however many there
// are and however far beyond the first grid they go: queries after each of
// them, and after enough of them to lay the grid anew, find what is there.
TEST(CadSelection, IndexFindsEntitiesAfterManyChangesBeyondItsGrid)
{
    Host h;
    std::vector<Entity*> pts;
    for (int i = 0; i < 300; ++i)
        pts.push_back(h.ms().AddPoint({double(i % 20), double(i / 20), 0}));
    SelectionSet& s = h.doc().SelectionSets().Add(QStringLiteral("a"));
    auto count = [&s](double x0, double y0, double x1, double y1) {
        s.Clear();
        s.Select(SelectWindow, {x0, y0, 0}, {x1, y1, 0});
        return s.Count();
    };
    ASSERT_EQ(count(-1, -1, 20, 20), 300); // lays the grid
    for (int i = 0; i < 300; ++i) {
        // Each point goes to its own place far outside the first grid, at x = 5000 + i, y = −3000.
        pts[i]->Move(pts[i]->Coordinate3(), {5000.0 + i, -3000, 0});
        // A window one unit wide around the new place must find exactly that point, after every
        // single move.
        ASSERT_EQ(count(4999.5 + i, -3000.5, 5000.5 + i, -2999.5), 1) << "moved " << i;
    }
    EXPECT_EQ(count(-1, -1, 20, 20), 0) << "left behind";
    EXPECT_EQ(count(4999, -3001, 5300, -2999), 300) << "all moved";
    h.ms().AddPoint({-9000, 9000, 0});
    pts[7]->Delete();
    // The window spans the added point at (−9000, 9000) and the moved points; 300 moved, less the
    // erased one, plus the added one, makes 300.
    EXPECT_EQ(count(-9001, -3001, 5300, 9001), 300) << "one added, one erased";
}

// After every kind of change the index answers what a walk of every entity
// does, each entity once: one moved away and back to the cells it was laid
// in is not met twice, an erased one is not met at all.
TEST(CadSelection, IndexAnswersAsAWalkThroughMovesAndErasures)
{
    Host h;
    std::vector<Entity*> made;
    for (int i = 0; i < 400; ++i)
        made.push_back(h.ms().AddPoint({double(i % 20), double(i / 20), 0}));
    for (int i = 0; i < 20; ++i) // over several cells
        made.push_back(h.ms().AddLine({0, i + 0.5, 0}, {12, i + 0.5, 0}));
    const auto walk = [&h](const Box& area) { return meetingByWalk(h, area); };
    const auto found = [&](const Box& area) {
        std::vector<Entity*> out = h.doc().modelCandidates(area);
        std::sort(out.begin(), out.end());
        return out;
    };
    // The whole grid, an inner area, a thin box over a line's start, and the far area the moved
    // point visits.
    const Box areas[] = {{-1, -1, 21, 21}, {2.5, 2.5, 6.5, 4.5}, {0, 0.4, 0.1, 0.6}, {900, 900, 1100, 1100}};
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"laid", [] {}},
        {"a point away", [&] { made[42]->Move({0, 0, 0}, {1000, 1000, 0}); }},
        {"the point back", [&] { made[42]->Move({0, 0, 0}, {-1000, -1000, 0}); }},
        {"a line back and forth", [&] {
             // Moved away and straight back, so the line returns to the cells it was first filed
             // in and must be met only once.
             made[401]->Move({0, 0, 0}, {0, 3, 0});
             made[401]->Move({0, 0, 0}, {0, -3, 0});
         }},
        {"a point within its cell", [&] { made[45]->Move({0, 0, 0}, {0.01, 0, 0}); }},
        {"a line erased", [&] { made[403]->Delete(); }},
        {"a point copied", [&] { made[60]->Copy(); }},
        {"a line grown", [&] { made[405]->ScaleEntity({6, 5.5, 0}, 3); }},
    };
    for (const auto& c : cases) {
        c.change();
        for (const Box& a : areas)
            EXPECT_EQ(found(a), walk(a)) << c.what << " in " << a.minX << "," << a.minY << " " << a.maxX << "," << a.maxY;
    }
}

// A query after many changes looks at the boxes near its area, not at every
// changed one: the changes are filed where they now lie, so a selection
// after each step of a long edit stays as cheap as the first.
TEST(CadSelection, AQueryAfterManyChangesLooksOnlyNearItsArea)
{
    Host h;
    std::vector<Entity*> made;
    for (int i = 0; i < 10000; ++i)
        made.push_back(h.ms().AddCircle({10.0 * (i % 100), 10.0 * (i / 100), 0}, 1));
    const auto walk = [&h](const Box& area) { return meetingByWalk(h, area); };
    // The first query lays the grid; every move after it is a change to file.
    h.doc().modelCandidates(Box{0, 0, 1, 1}); // lays the grid
    // Every other circle moves by (3,2), 5000 changes in all.
    for (size_t i = 0; i < made.size(); i += 2)
        made[i]->Move({0, 0, 0}, {3, 2, 0});
    const quint64 before = BoxGrid::boxesLookedAt();
    int queries = 0;
    for (int i = 0; i < 10000; i += 97, ++queries) {
        // Worked for circle i at (x,y): the area runs from x − 1.5 to x + 4.5, holding the unmoved
        // circle's box (x ± 1) and the moved one's (x + 2 to x + 4).
        const Box area{10.0 * (i % 100) - 1.5, 10.0 * (i / 100) - 1.5, 10.0 * (i % 100) + 4.5, 10.0 * (i / 100) + 3.5};
        std::vector<Entity*> found = h.doc().modelCandidates(area);
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, walk(area)) << "around circle " << i;
        ASSERT_FALSE(found.empty()) << "around circle " << i;
    }
    // a few cells a query, each holding a few boxes: 5,000 were changed
    EXPECT_LE(BoxGrid::boxesLookedAt() - before, quint64(queries) * 40) << queries << " queries";
}

namespace {

// The one entity of a drawing holding the entity record `record` (its
// type and groups), as the drawing's reader keeps it.
Entity* keptEntity(Host& h, const char* record)
{
    // paths::resolve maps the drive-letter path to a real file; its folder is made first.
    QFile f(paths::resolve(QStringLiteral("d:\\kept.dxf")));
    QDir().mkpath(QFileInfo(f).absolutePath());
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // A file holding only an ENTITIES section, with CRLF line ends; record supplies the entity's
    // type name, which follows the "  0" group, and its groups.
    f.write(QByteArray("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\n") + record + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    f.close();
    // Opened through the host as a new document; the one entity is item 0 of its model space.
    return h.app.DocumentsOpen(QStringLiteral("d:\\kept.dxf")).ModelSpace().Item(0);
}

} // namespace

// Every kind's box is where the window draws it: the box equals the bounds
// of the scene's own parts for it, and a window just around those picks it,
// both on screen and through a selection set. The mtext of a format code
// once had a box as wide as its codes while only "ABC" was drawn.
TEST(CadKinds, BoxIsWhatIsDrawnAndAWindowAroundItPicksIt)
{
    const struct {
        const char* what;
        std::function<Entity*(Host&)> make;
    } cases[] = {
        {"line", [](Host& h) { return h.ms().AddLine({1, 2, 0}, {40, -7, 0}); }},
        {"point", [](Host& h) { return h.ms().AddPoint({3, 4, 0}); }},
        {"circle", [](Host& h) { return h.ms().AddCircle({10, 10, 0}, 4); }},
        {"arc", [](Host& h) { return h.ms().AddArc({10, 10, 0}, 4, 0.3, 2.5); }},
        {"text", [](Host& h) { return h.ms().AddText(QStringLiteral("房屋A1"), {5, 6, 0}, 2.5); }},
        {"text centred and turned",
         [](Host& h) {
             Entity* t = h.ms().AddText(QStringLiteral("J12"), {5, 6, 0}, 2);
             t->setAlignment(AlignMiddleCenter);
             t->setTextAlignmentPoint({20, 30, 0});
             t->setRotation(0.7);
             return t;
         }},
        {"aligned text",
         [](Host& h) {
             Entity* t = h.ms().AddText(QStringLiteral("界址"), {0, 0, 0}, 1.5);
             t->setAlignment(AlignAligned);
             t->setTextAlignmentPoint({12, 5, 0});
             return t;
         }},
        {"mtext of a format code", [](Host& h) { return h.ms().AddMText({0, 0, 0}, 0, QStringLiteral("{\\fSimSun|b0;ABC}")); }},
        {"mtext wrapped at its width, spaced by its factor",
         [](Host& h) {
             Entity* m = h.ms().AddMText({7, 3, 0}, 20, QStringLiteral("J12 to J14 closed within 1:15000 {\\H2x;checked}"));
             // A 44 group of "1.5" is added to the kept data, setting the note's line spacing
             // factor.
             m->data().rareMut().extra.push_back({44, QStringLiteral("1.5")});
             return m;
         }},
        {"mtext of two paragraphs",
         [](Host& h) { return h.ms().AddMText({7, 3, 0}, 0, QStringLiteral("\\H2;宗地\\P{\\C1;J1-J2}")); }},
        {"lightweight polyline, bulged and closed",
         [](Host& h) {
             Entity* p = h.ms().AddLightWeightPolyline({0, 0, 10, 0, 10, 10});
             p->SetBulge(0, 0.4);
             p->setClosed(true);
             return p;
         }},
        {"old-style polyline", [](Host& h) { return h.ms().AddPolyline({0, 0, 0, 5, 8, 0, -3, 2, 0}); }},
        {"3D polyline", [](Host& h) { return h.ms().Add3DPoly({0, 0, 1, 5, 8, 2, 9, -2, 3}); }},
        {"block reference, scaled",
         [](Host& h) {
             Block& b = h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("B"));
             b.AddLine({0, 0, 0}, {4, 2, 0});
             b.AddCircle({4, 2, 0}, 1);
             return h.ms().InsertBlock({30, 40, 0}, QStringLiteral("B"), 2, 3, 1, 0);
         }},
        {"region",
         [](Host& h) {
             Entity* c = h.ms().AddCircle({50, 50, 0}, 6);
             // The circle is erased once the region is made, so the region is the only entity
             // left.
             Entity* r = h.ms().AddRegion({c}).front();
             c->Delete();
             return r;
         }},
        {"raster image without its picture",
         [](Host& h) { return h.ms().AddRaster(QStringLiteral("a.png"), {-20, -10, 0}, 12, 0); }},
        {"a kind kept as read (a solid)",
         [](Host& h) {
             return keptEntity(h, "SOLID\r\n  8\r\n0\r\n 10\r\n40\r\n 20\r\n35\r\n 11\r\n60\r\n 21\r\n35\r\n"
                                  " 12\r\n40\r\n 22\r\n45\r\n 13\r\n60\r\n 23\r\n45\r\n");
         }},
        // a bulged polyline path and a path of a line and a half circle
        {"hatch",
         [](Host& h) {
             return keptEntity(h, "HATCH\r\n  8\r\n0\r\n100\r\nAcDbHatch\r\n 10\r\n0\r\n 20\r\n0\r\n 30\r\n0\r\n"
                                  "210\r\n0\r\n220\r\n0\r\n230\r\n1\r\n  2\r\nSOLID\r\n 70\r\n1\r\n 71\r\n0\r\n"
                                  " 91\r\n2\r\n 92\r\n2\r\n 72\r\n1\r\n 73\r\n1\r\n 93\r\n3\r\n"
                                  " 10\r\n0\r\n 20\r\n0\r\n 42\r\n0.5\r\n 10\r\n4\r\n 20\r\n0\r\n 42\r\n0\r\n"
                                  " 10\r\n4\r\n 20\r\n3\r\n 42\r\n0\r\n 97\r\n0\r\n"
                                  " 92\r\n1\r\n 93\r\n2\r\n 72\r\n1\r\n 10\r\n10\r\n 20\r\n0\r\n 11\r\n12\r\n 21\r\n0\r\n"
                                  " 72\r\n2\r\n 10\r\n11\r\n 20\r\n0\r\n 40\r\n1\r\n 50\r\n0\r\n 51\r\n180\r\n 73\r\n1\r\n"
                                  " 97\r\n0\r\n 75\r\n0\r\n 76\r\n1\r\n 98\r\n0\r\n");
         }},
        // ANSI31 named only, in a triangle whose top its lines miss: bounded
        // by its boundary, not by its strokes
        {"hatch in a pattern",
         [](Host& h) {
             return keptEntity(h, "HATCH\r\n  8\r\n0\r\n100\r\nAcDbHatch\r\n 10\r\n0\r\n 20\r\n0\r\n 30\r\n0\r\n"
                                  "210\r\n0\r\n220\r\n0\r\n230\r\n1\r\n  2\r\nANSI31\r\n 70\r\n0\r\n 71\r\n0\r\n"
                                  " 91\r\n1\r\n 92\r\n2\r\n 72\r\n0\r\n 73\r\n1\r\n 93\r\n3\r\n"
                                  " 10\r\n0\r\n 20\r\n0\r\n 10\r\n10\r\n 20\r\n0\r\n 10\r\n5\r\n 20\r\n8\r\n"
                                  " 97\r\n0\r\n 75\r\n0\r\n 76\r\n1\r\n 52\r\n0\r\n 41\r\n1\r\n 77\r\n0\r\n"
                                  " 78\r\n0\r\n 98\r\n0\r\n");
         }},
    };
    for (const auto& c : cases) {
        Host h;
        Entity* e = c.make(h);
        // The document is read from the entity, since keptEntity opens a new document apart from
        // h's own.
        Document& doc = e->document();
        DrawingScene scene;
        scene.setDocument(&doc);
        // The bounds of the scene's own drawn parts, with nothing but this entity in the drawing.
        const Box drawn = scene.extents();
        const Box box = e->box();
        ASSERT_TRUE(drawn.valid()) << c.what;
        // A tolerance relative to the entity's size, so large and small cases are judged alike.
        const double tol = 1e-9 * std::max(drawn.maxX - drawn.minX, drawn.maxY - drawn.minY);
        EXPECT_NEAR(box.minX, drawn.minX, tol) << c.what;
        EXPECT_NEAR(box.minY, drawn.minY, tol) << c.what;
        EXPECT_NEAR(box.maxX, drawn.maxX, tol) << c.what;
        EXPECT_NEAR(box.maxY, drawn.maxY, tol) << c.what;

        // A margin of 0.01 plus 1% of the size, so the window lies just outside what is drawn.
        const double pad = 0.01 + 0.01 * std::max(drawn.maxX - drawn.minX, drawn.maxY - drawn.minY);
        Box around = drawn;
        around.add(drawn.minX - pad, drawn.minY - pad);
        around.add(drawn.maxX + pad, drawn.maxY + pad);
        SelectionSet& s = doc.SelectionSets().Add(QStringLiteral("w"));
        s.Select(SelectWindow, {around.minX, around.minY, 0}, {around.maxX, around.maxY, 0});
        // A window around what is drawn must take exactly this entity.
        EXPECT_EQ(s.entities(), std::vector<Entity*>{e}) << c.what;
    }
}

// A spline drawn through its fit points may swing out past them and past
// what control points it has: its box holds the curve drawn, so that views
// and windows of boxes find it whole.
TEST(CadKinds, ASplineThroughItsFitPointsIsBoxedWhole)
{
    // The middle point at (2,10) makes the curve overshoot; a curve through these points dips
    // below y = 0.
    const std::vector<Pt2> fit{{0, 0}, {1, 0}, {2, 10}, {3, 0}, {4, 0}};
    const std::optional<geom::Nurbs> drawn = geom::curveThrough(fit, {0, 0}, {0, 0});
    ASSERT_TRUE(drawn);
    const Box curve = geom::curveBox(*drawn);
    // Without the dip the check below could pass with a box of the fit points alone.
    ASSERT_LT(curve.minY, -0.01) << "the curve dips below its points";
    const struct {
        const char* what;
        const char* controls; // too few for a curve of degree 3
    } cases[] = {
        {"fit points alone", ""},
        {"fit points beside two control points", " 10\r\n1\r\n 20\r\n1\r\n 10\r\n3\r\n 20\r\n1\r\n"},
    };
    for (const auto& c : cases) {
        // A SPLINE of degree 3 with five fit points, with no control points or with two.
        QByteArray record = QByteArray("SPLINE\r\n  8\r\n0\r\n 70\r\n8\r\n 71\r\n3\r\n 74\r\n5\r\n") + c.controls;
        for (const Pt2& p : fit)
            record += " 11\r\n" + QByteArray::number(p.x) + "\r\n 21\r\n" + QByteArray::number(p.y) + "\r\n";
        Host h;
        const Box box = keptEntity(h, record.constData())->box();
        // The entity's box must hold the whole curve drawn through the fit points, including its
        // dip below them.
        EXPECT_TRUE(curve.inside(box)) << c.what << ": " << box.minY << " above " << curve.minY;
    }
}

// The extents kept as entities change equal a walk over the drawing after
// every step: widening, shrinking from an edge, erasing, a block's content
// changing under its references, and changes taken back and made again.
// The window's scene keeps the extents of what it shows the same way: they
// equal those of a scene made afresh. The curves' extents (the boundary
// search's) equal a walk over the curves, and their reach past the boxes
// is never short of the walk's.
TEST(CadExtents, KeptExtentsEqualAFullWalk)
{
    // A host view that passes each entity change on to its scene, so the scene's kept extents
    // follow the edits.
    struct SceneView : HostView {
        DrawingScene scene;
        void hostChanged(Change) override {}
        void entityChanged(Document&, Entity* e, bool gone) override { scene.entityChanged(e, gone); }
        void transcriptAppended(const QString&) override {}
    };
    struct Drawing {
        Entity *line, *circle, *text, *poly, *insert;
    };
    const struct {
        const char* what;
        std::function<void(Document&, Drawing&)> step;
    } cases[] = {
        {"a line added beyond the edge", [](Document& d, Drawing&) { d.ModelSpace().AddLine({0, 0, 0}, {500, -40, 0}); }},
        {"the entity on the right edge moved inward", [](Document&, Drawing& x) { x.circle->Move({0, 0, 0}, {-150, 0, 0}); }},
        {"an inner entity moved outward", [](Document&, Drawing& x) { x.text->Move({0, 0, 0}, {0, 900, 0}); }},
        {"an inner entity moved inside", [](Document&, Drawing& x) { x.poly->Move({0, 0, 0}, {1, 1, 0}); }},
        {"the radius of the edge circle made smaller", [](Document&, Drawing& x) { x.circle->setRadius(1); }},
        {"the entity on the left edge erased", [](Document&, Drawing& x) { x.line->Delete(); }},
        {"an inner entity erased", [](Document&, Drawing& x) { x.poly->Delete(); }},
        {"a change taken back and made again",
         [](Document& d, Drawing& x) {
             x.circle->Move({0, 0, 0}, {300, 0, 0});
             // The circle at x 200 with radius 10 reaches 210; moved by 300 it reaches 510, and
             // moved back it is below 400 again.
             EXPECT_GT(d.modelExtents().maxX, 400);
             x.circle->Move({300, 0, 0}, {0, 0, 0});
             EXPECT_LT(d.modelExtents().maxX, 400);
             x.circle->Move({0, 0, 0}, {300, 0, 0});
         }},
        {"an entity added and erased again",
         [](Document& d, Drawing&) {
             // A point far to the left must widen the extents at once, before it is erased.
             Entity* far = d.ModelSpace().AddPoint({-700, 0, 0});
             EXPECT_EQ(d.modelExtents().minX, -700);
             far->Delete();
         }},
        {"an entity added far off and erased before a question",
         [](Document& d, Drawing&) { d.ModelSpace().AddPoint({-700, 0, 0})->Delete(); }},
        {"copies moved and recoloured one by one",
         [](Document& d, Drawing&) {
             for (Entity* e : d.ModelSpace().entities()) {
                 Entity* copy = e->Copy();
                 copy->Move({0, 0, 0}, {2, 0, 0});
                 copy->setColor(1);
                 // Extents are asked for after each copy, so each change is filed before the next.
                 d.modelExtents();
             }
         }},
        {"a large arc added",
         [](Document& d, Drawing&) { d.ModelSpace().AddArc({0, 0, 0}, 40, 0.1, 1.4); }},
        {"the highest curve, below a block reference, erased",
         [](Document& d, Drawing&) {
             // A line at y 55 is then the highest curve; the block reference reaches 63 but does
             // not count among the curves.
             Entity* top = d.ModelSpace().AddLine({20, 55, 0}, {30, 55, 0});
             EXPECT_EQ(d.curveExtents().box.maxY, 55);
             top->Delete();
         }},
        {"a block grown under its reference",
         [](Document& d, Drawing&) { d.BlocksItem(QStringLiteral("B")).AddLine({0, 0, 0}, {0, 800, 0}); }},
        {"many changes without a question between",
         [](Document&, Drawing& x) {
             // 3000 moves of one unit alternating right and left leave the text where it was.
             for (int i = 0; i < 3000; ++i)
                 x.text->Move({0, 0, 0}, {i % 2 ? -1.0 : 1.0, 0, 0});
         }},
    };
    for (const auto& c : cases) {
        Host h;
        Document& d = h.doc();
        // Block B holds a circle of radius 3, which the reference at (50,60) draws at 57–63.
        d.BlocksAdd({0, 0, 0}, QStringLiteral("B")).AddCircle({0, 0, 0}, 3);
        Drawing x{h.ms().AddLine({-100, 0, 0}, {0, 50, 0}), h.ms().AddCircle({200, 20, 0}, 10),
                  h.ms().AddText(QStringLiteral("房屋"), {10, 10, 0}, 2),
                  h.ms().AddLightWeightPolyline({0, 0, 10, 0, 10, 10}),
                  h.ms().InsertBlock({50, 60, 0}, QStringLiteral("B"), 1, 1, 1, 0)};
        SceneView view;
        view.scene.setDocument(&d);
        // Registered before the step so that every change reaches the view's scene.
        h.app.setHostView(&view);
        d.modelExtents(); // settled before the step, as a zoom leaves them
        d.curveExtents(); // and a boundary search
        view.scene.extents();
        c.step(d, x);
        Box walk, curvesWalk;
        double reach = 0;
        for (Entity* e : h.ms().entities()) {
            walk.add(e->box());
            // Only the kinds the boundary search uses count toward the curves' extents and reach.
            if (geom::boundaryKind(e->kind())) {
                curvesWalk.add(e->box());
                reach = std::max(reach, geom::reachPastBox(*e));
            }
        }
        const Document::CurveExtents curves = d.curveExtents();
        // The kept reach may be larger than the walk's, never smaller.
        EXPECT_GE(curves.reach, reach) << c.what;
        DrawingScene fresh;
        fresh.setDocument(&d);
        const struct {
            const char* what;
            Box kept, walked;
        } pairs[] = {{"model", d.modelExtents(), walk},
                     {"curves", curves.box, curvesWalk},
                     {"scene", view.scene.extents(), fresh.extents()}};
        for (const auto& p : pairs) {
            // Compared exactly, not within a tolerance: kept and walked extents must be the very
            // same numbers.
            EXPECT_EQ(p.kept.minX, p.walked.minX) << c.what << ", " << p.what;
            EXPECT_EQ(p.kept.minY, p.walked.minY) << c.what << ", " << p.what;
            EXPECT_EQ(p.kept.maxX, p.walked.maxX) << c.what << ", " << p.what;
            EXPECT_EQ(p.kept.maxY, p.walked.maxY) << c.what << ", " << p.what;
        }
        // Unhooked before the view is destroyed at the end of the loop body, since the host would
        // otherwise keep a pointer to it.
        h.app.setHostView(nullptr);
    }
}

TEST(CadSelection, SetsByNameAndOnScreenPicks)
{
    Host h;
    SelectionSets& sets = h.doc().SelectionSets();
    sets.Add(QStringLiteral("Text"));
    // Set names ignore case, so "text" clashes with "Text".
    EXPECT_EQ(errorOf([&] { sets.Add(QStringLiteral("text")); }), fail::Duplicate);
    EXPECT_EQ(errorOf([&] { sets.Item(QStringLiteral("text1")); }), fail::NotFound);
    Entity* a = h.ms().AddLine({0, 0, 0}, {1, 0, 0});
    Entity* b = h.ms().AddLine({0, 1, 0}, {1, 1, 0});
    Entity* hidden = h.ms().AddLine({0, 2, 0}, {1, 2, 0});
    hidden->setVisible(false);
    SelectionSet& s = sets.Item(QStringLiteral("TEXT"));
    // Queues an on-screen pick of three entities in this order; the hidden one is not taken.
    h.answerSelect({b->Handle(), hidden->Handle(), a->Handle()});
    selectOnScreen(s);
    EXPECT_EQ(handlesOf(s.entities()), (QStringList{b->Handle(), a->Handle()})); // pick order, hidden not taken
    // The next selection is answered with Esc, which leaves the set empty.
    h.answer(QStringLiteral("esc"));
    SelectionSet& other = sets.Add(QStringLiteral("t2"));
    selectOnScreen(other);
    EXPECT_EQ(other.Count(), 0);
    // CreateSelectionSet returns an existing set emptied
    SelectionSet* again = CreateSelectionSet(h.home.context, QStringLiteral("text"));
    ASSERT_EQ(again, &s);
    EXPECT_EQ(s.Count(), 0);
    s.Delete();
    // Deleting the set removes it from the collection.
    EXPECT_EQ(sets.find(QStringLiteral("text")), nullptr);
}

TEST(CadUtility, AnswersEscEnterAndEmptyPicks)
{
    Host h;
    // Each question reads its answer from the queue that h.answer and its kin fill.
    Utility& u = utilityOf(h.doc());
    Entity* line = h.ms().AddLine({0, 0, 0}, {1, 0, 0});
    struct Case {
        const char* what;
        std::function<void()> queue;
        std::function<QString()> ask;
        QString result;
        // 0 means the question must return its result; any other code is the failure it must raise
        // instead.
        int failure;
    } cases[] = {
        {"point", [&] { h.answerPoint(3, 4); },
         [&] { Point p = u.GetPoint(QStringLiteral("点:")); return QStringLiteral("%1,%2").arg(p.x).arg(p.y); },
         "3,4", 0},
        {"point, Esc", [&] { h.answer("esc"); }, [&] { u.GetPoint(); return QString(); }, {}, fail::Cancelled},
        {"point, Enter", [&] { h.answer("enter"); }, [&] { u.GetPoint(); return QString(); }, {}, fail::NullInput},
        {"entity", [&] { h.answerEntity(line->Handle(), 0.5, 0); },
         [&] { Point p; return u.GetEntity(p)->Handle(); }, line->Handle(), 0},
        {"entity, empty pick", [&] { h.answerEntity(QString()); },
         [&] { Point p; u.GetEntity(p); return QString(); }, {}, fail::Cancelled},
        {"string without blanks ends at the first blank", [&] { h.answer("string", "141 111"); },
         [&] { return u.GetString(false); }, "141", 0},
        {"string with blanks", [&] { h.answer("string", "141 111"); }, [&] { return u.GetString(true); },
         "141 111", 0},
        {"string, Enter", [&] { h.answer("enter"); }, [&] { return u.GetString(false); }, "", 0},
        {"real, Enter", [&] { h.answer("enter"); }, [&] { return QString::number(u.GetReal()); }, {},
         fail::NullInput},
        {"real", [&] { h.answer("real", "2.5"); }, [&] { return QString::number(u.GetReal()); }, "2.5", 0},
        {"integer, Esc", [&] { h.answer("esc"); }, [&] { return QString::number(u.GetInteger()); }, {},
         fail::Cancelled},
        {"keyword by its capitals", [&] { u.InitializeUserInput(1, "Yes No tHrough"); h.answer("keyword", "h"); },
         [&] { return u.GetKeyword(); }, "tHrough", 0},
        {"keyword refused, asked again", [&] { u.InitializeUserInput(0, "Y N"); h.answer("keyword", "x"); h.answer("keyword", "n"); },
         [&] { return u.GetKeyword(); }, "N", 0},
        {"default through askReal", [&] { h.answer("enter"); },
         [&] { return QString::number(askReal(u, "d<5>:", 5)); }, "5", 0},
    };
    for (Case& c : cases) {
        c.queue();
        QString got;
        const int f = errorOf([&] { got = c.ask(); });
        EXPECT_EQ(f, c.failure) << c.what;
        if (!c.failure) {
            EXPECT_EQ(got, c.result) << c.what;
        }
        // Every queued answer must be used up, so no row leaves input for the next.
        EXPECT_TRUE(h.home.answers.empty()) << c.what;
    }
    u.Prompt(QStringLiteral("\r\n共处理 3 条"));
    EXPECT_TRUE(h.app.transcript().endsWith(QStringLiteral("\r\n共处理 3 条")));
    // The angle is given in [0, 2π): straight down from the origin is 3π/2, not −π/2.
    EXPECT_NEAR(u.AngleFromXAxis({0, 0, 0}, {0, -1, 0}), 3 * M_PI / 2, 1e-12);
    // Two units at π/2 from (1,1) lands at (1,3).
    const Point p = u.PolarPoint({1, 1, 0}, M_PI / 2, 2);
    EXPECT_NEAR(p.x, 1, 1e-12);
    EXPECT_NEAR(p.y, 3, 1e-12);
}

TEST(CadCommandLine, JournalInterpreterAndLastEntity)
{
    Host h;
    Entity* pl = h.ms().AddLightWeightPolyline({0, 0, 10, 0});
    Entity* seen = nullptr;
    Point pick, through;
    // Replaces the OFFSET command with a handler that reads the script's tokens.
    h.app.substituteCommand(QStringLiteral("OFFSET"), [&](CommandInput& in) {
        // The first token after the command name comes through as written.
        EXPECT_EQ(in.nextText(), QStringLiteral("tHrough"));
        const Reply picked = ask(in, Question::entity(QString()).orFail());
        seen = picked.entity;
        pick = picked.pick;
        // The copy moves up by the picked point's y, 2, giving (0,2)–(10,2).
        through = *ask(in, Question::point(QString()).askedOnce().orFail()).point;
        Entity* c = seen->Copy();
        c->Move({0, 0, 0}, {0, through.y, 0});
    });
    // The script holds the command, a keyword, an entity pick, a point and an empty Enter, then an
    // unknown command.
    const QString script = scriptText({QStringLiteral("_offset"), QStringLiteral("tHrough"),
                                       GetDoubleEntTable(*pl, {5, -0.5, 0}), QStringLiteral("5,2"), QString()})
        + QStringLiteral("_nosuch\r");
    h.doc().SendCommand(script);
    // The journal records the sent script exactly.
    EXPECT_EQ(h.app.journal(), script);
    EXPECT_EQ(seen, pl);
    EXPECT_DOUBLE_EQ(pick.y, -0.5);
    EXPECT_EQ(h.ms().Count(), 2);
    EXPECT_EQ(LastModelSpaceEntity(h.doc())->Coordinates(), (std::vector<double>{0, 2, 10, 2}));
    // The unknown command is reported in the transcript in capitals.
    EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("NOSUCH")));
    // The handent expression names the entity it came from.
    EXPECT_EQ(entityFromExpression(h.doc(), axEnt2lspEnt(*pl)), pl);
}

TEST(CadRoutines, CommandLineTexts)
{
    Host h;
    Entity* e = h.ms().AddLine({0, 0, 0}, {1, 0, 0});
    // The handle is written as upper-case hex "2F3".
    h.doc().assignHandle(e, 0x2F3);
    EXPECT_EQ(axEnt2lspEnt(*e), QStringLiteral("(handent \"2F3\")"));
    EXPECT_EQ(GetDoubleEntTable(*e, {100.5, -20, 0}), QStringLiteral("(list(handent \"2F3\")(list  100.5 -20 0))"));
    // Leading zeros are dropped: 0.5 becomes ".5" and −0.25 "-.25".
    EXPECT_EQ(GetDoubleEntTable(*e, {0.5, -0.25, 3}), QStringLiteral("(list(handent \"2F3\")(list  .5 -.25 3))"));
    EXPECT_EQ(axPoint2lspPoint(Point{2551200.125, 534500, 0}), QStringLiteral("2551200.125,534500,0"));
    // A small value is written in exponent form, −1E-05.
    EXPECT_EQ(axPoint2lspPoint(Point{512.25, 301.5, -1e-5}), QStringLiteral("512.25,301.5,-1E-05"));
    // A list of two numbers is refused with TypeMismatch.
    EXPECT_EQ(errorOf([] { axPoint2lspPoint(std::vector<double>{1, 2}); }), err::TypeMismatch);
    // The default is put in angle brackets after the question, followed by a colon.
    EXPECT_EQ(CommandLinePrompt(QStringLiteral("是否注记面积值？[Y/N]"), QStringLiteral("N")),
              QStringLiteral("是否注记面积值？[Y/N]<N>:"));
}

TEST(CadRoutines, BuildFilterAndScale)
{
    Host h;
    SelectionFilter f;
    // The pairs split into group codes and values, in order.
    BuildFilter(f, {0, QStringLiteral("*POLYLINE")});
    EXPECT_EQ(f.types, std::vector<int>{0});
    EXPECT_EQ(f.values.at(0).toString(), QStringLiteral("*POLYLINE"));
    // A code without its value is refused with SubscriptOutOfRange.
    EXPECT_EQ(errorOf([&] { BuildFilter(f, {0}); }), err::SubscriptOutOfRange);
    struct Case {
        double userr1;
        double k;
    } cases[] = {{0, 1}, {1000, 2}, {500, 1}, {2000, 4}};
    for (const Case& c : cases) {
        h.doc().SetVariable(QStringLiteral("userr1"), c.userr1);
        EXPECT_DOUBLE_EQ(DrawingScaleFactor(h.doc()), c.k) << c.userr1;
    }
    // Variable names ignore case: "USERR1" and "userr1" are the same variable.
    h.doc().SetVariable(QStringLiteral("USERR1"), 0);
    // With the second argument false, an unset USERR1 gives 0 instead of 1.
    EXPECT_DOUBLE_EQ(DrawingScaleFactor(h.doc(), false), 0);
    EXPECT_EQ(errorOf([&] { h.doc().GetVariable(QStringLiteral("nosuchvar")); }), fail::Failed);
    // CLAYER only takes the name of an existing layer.
    EXPECT_EQ(errorOf([&] { h.doc().SetVariable(QStringLiteral("CLAYER"), QStringLiteral("nolayer")); }), fail::Failed);
}

TEST(CadRoutines, NewEntityTakesCurrentLinetypeScale)
{
    Host h;
    const struct {
        double celtscale;
        double want;
    } cases[] = {{2.5, 2.5}, {0.5, 0.5}, {0, 1e-12}};
    for (const auto& c : cases) {
        h.doc().SetVariable(QStringLiteral("CELTSCALE"), c.celtscale);
        EXPECT_DOUBLE_EQ(h.ms().AddLine({0, 0, 0}, {1, 0, 0})->LinetypeScale(), c.want) << c.celtscale;
    }
}

TEST(CadRoutines, DrawingHelpers)
{
    Host h;
    // Corner (10,20,5), 3.5 wide and 2 high; the box is drawn from there to the right and
    // downward.
    addbox(h.home.context, {10, 20, 5}, 3.5f, 2);
    Entity* box = LastModelSpaceEntity(h.doc());
    EXPECT_EQ(box->ObjectName(), QStringLiteral("AcDb2dPolyline"));
    EXPECT_TRUE(box->Closed());
    EXPECT_EQ(box->Coordinates(), (std::vector<double>{10, 20, 5, 13.5, 20, 0, 13.5, 18, 0, 10, 18, 0}));
    // A vertical line at x = 7 from y 0 to 9.
    AddLocatorLine(h.doc(), 7, 9);
    EXPECT_EQ(LastModelSpaceEntity(h.doc())->Coordinates(), (std::vector<double>{7, 0, 0, 7, 9, 0}));
    // regions from picked polylines: the open one is passed over
    Entity* open = h.ms().AddLightWeightPolyline({0, 0, 1, 0, 1, 1});
    // Both polylines are picked; a region is made only from the closed box.
    h.answerSelect({box->Handle(), open->Handle()});
    AddRegFromPLline(h.home.context);
    EXPECT_EQ(LastModelSpaceEntity(h.doc())->ObjectName(), QStringLiteral("AcDbRegion"));
    // The box's area, 3.5 × 2 = 7.
    EXPECT_DOUBLE_EQ(LastModelSpaceEntity(h.doc())->Area(), 7);
    // Four: the box, the locator line, the open polyline and the one region.
    EXPECT_EQ(h.ms().Count(), 4);
}

TEST(CadConnect, StoppedHostShowsOneMessageAndDrawsNothing)
{
    Host h;
    h.app.setRunning(false);
    // The connect call gives null and shows one message box.
    EXPECT_EQ(ConnectToAutoCAD(h.home.context), nullptr);
    const QJsonArray boxes = h.home.ui.messages();
    ASSERT_EQ(boxes.size(), 1);
    const QJsonObject m = boxes.at(0).toObject();
    EXPECT_EQ(m.value("text").toString(), QStringLiteral("AutoCAD 没有运行或版本不符合！"));
    EXPECT_EQ(m.value("title").toString(), QStringLiteral("本功能需先启动AutoCAD系统"));
    EXPECT_EQ(m.value("icon").toString(), QStringLiteral("critical"));
    // A drawing helper then fails with NoServer and adds nothing.
    EXPECT_EQ(errorOf([&] { addbox(h.home.context, {0, 0, 0}, 1, 1); }), err::NoServer);
    EXPECT_EQ(h.ms().Count(), 0);
    // no host wired at all behaves the same
    h.home.context.setCad(nullptr);
    EXPECT_EQ(ConnectToAutoCAD(h.home.context, kFullForward, ConnectFailure::Silent), nullptr);
    EXPECT_EQ(h.home.ui.messages().size(), 1);
}

TEST(CadConnect, RunningHostIsBroughtForward)
{
    Host h;
    // The host starts hidden and in window state 2.
    h.app.setWindowState(2);
    h.app.setVisible(false);
    // Earlier records are cleared, so only the connect's own events are checked.
    h.app.clearRecords();
    Application* app = ConnectToAutoCAD(h.home.context);
    ASSERT_EQ(app, &h.app);
    EXPECT_TRUE(app->Visible());
    EXPECT_EQ(app->WindowState(), 3);
    // In order: shown, activated by its caption, then put in window state 3.
    EXPECT_EQ(app->events(), (QStringList{QStringLiteral("Visible 1"), QStringLiteral("Activate ") + app->Caption(),
                                          QStringLiteral("WindowState 3")}));
    EXPECT_TRUE(h.home.ui.messages().isEmpty());
}

TEST(CadMenus, PopupMenuOnTheMenuBar)
{
    Host h;
    const int before = h.app.MenuBarCount();
    // The menu is added to the first menu group.
    PopupMenu& m = h.app.MenuGroupsItem(0).MenusAdd(QStringLiteral("集成功能"));
    // Item positions are 1-based, so Count() + 1 appends after the last item.
    m.AddMenuItem(m.Count() + 1, QStringLiteral("&T图像透明度"), QStringLiteral("\x1b\x1b_transparency "))
        .HelpString = QStringLiteral("用来控制图像的透明/Kelvor");
    m.AddMenuItem(m.Count() + 1, QStringLiteral("&K图像框架"), QStringLiteral("\x1b\x1b_imageframe "));
    m.AddSeparator(-1);
    // Inserted at MenuBarCount() + 1, after the last menu; MenuBarItem counts from 0, so it is
    // found at `before`.
    m.InsertInMenuBar(h.app.MenuBarCount() + 1);
    EXPECT_EQ(h.app.MenuBarCount(), before + 1);
    EXPECT_EQ(h.app.MenuBarItem(before), &m);
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m.items()[0].HelpString, QStringLiteral("用来控制图像的透明/Kelvor"));
    EXPECT_TRUE(m.items()[2].separator);
}

// The flat handle table against a node map, through runs of sequential file
// handles, handles that share a home slot, erasures inside runs and regrowth.
TEST(HandleTable, AgreesWithAMapThroughInsertsErasuresAndGrowth)
{
    HandleMap table;
    std::unordered_map<quint64, Entity*> model;
    // Pointers made from the handle times 16, only compared and never dereferenced.
    auto entity = [](quint64 h) { return reinterpret_cast<Entity*>(h * 16); };
    unsigned seed = 7;
    // A fixed linear congruential generator, so every run sees the same sequence.
    auto rnd = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 20000; ++round) {
        // A third of the rounds walk handles in order, a third fall in a crowded range up to 600,
        // and a third differ only in high bits.
        const quint64 h = round % 3 == 0 ? quint64(round / 3 + 1) // a file's handles, in order
                        : round % 3 == 1 ? quint64(rnd(600) + 1)  // a small crowded range
                                         : (quint64(rnd(40)) << 40) + 1; // high bits only
        // About a third of the rounds erase, often a handle that is not there.
        if (rnd(3) == 0) {
            table.erase(h);
            model.erase(h);
        } else {
            table.set(h, entity(h));
            model[h] = entity(h);
        }
        // Regrown every 997 rounds while the table is in use.
        if (round % 997 == 0)
            table.reserve(model.size() * 2);
    }
    EXPECT_EQ(table.size(), model.size());
    for (const auto& [h, e] : model)
        EXPECT_EQ(table.find(h), e) << h;
    size_t seen = 0;
    table.forEach([&](quint64 h, Entity* e) {
        ++seen;
        EXPECT_EQ(model.count(h) ? model.at(h) : nullptr, e) << h;
    });
    EXPECT_EQ(seen, model.size());
    // Every handle below 8000 is probed, absent ones included, which must come back null.
    for (quint64 h = 1; h < 8000; ++h)
        EXPECT_EQ(table.find(h), model.count(h) ? model.at(h) : nullptr) << h;
    // Handle 0 is never found.
    EXPECT_EQ(table.find(0), nullptr);
}

// Names are found without regard to case however the records changed: added,
// pushed or erased through items(), removed, or put back whole.
TEST(CadTables, NamesAreFoundAfterEveryKindOfChange)
{
    Document doc;
    Table<Layer>& layers = doc.Layers();
    for (int i = 0; i < 50; ++i)
        layers.Add(QStringLiteral("Wall%1").arg(i)).Color = i;
    EXPECT_EQ(layers.find(QStringLiteral("wALL7"))->Color, 7);
    EXPECT_EQ(layers.find(QStringLiteral("Wall7"))->Color, 7) << "the name as written";
    const Layer pushed{QStringLiteral("plan|Wall"), 3};
    // Records pushed straight into items() bypass Add, so lookups must notice the change
    // themselves.
    layers.items().push_back(pushed); // as a file's reader keeps a name no person may type
    layers.items().push_back(Layer{QStringLiteral("PLAN|WALL"), 4});
    // Two names equal without case: either spelling finds the first.
    EXPECT_EQ(layers.find(QStringLiteral("Plan|wall"))->Color, 3) << "the first of two equal names";
    EXPECT_EQ(layers.find(QStringLiteral("PLAN|WALL"))->Color, 3) << "the second's own name finds the first too";
    // Erases Wall3, Wall13 and every other name ending in 3 through items() directly.
    std::erase_if(layers.items(), [](const Layer& l) { return l.Name.endsWith(QLatin1Char('3')); });
    EXPECT_EQ(layers.find(QStringLiteral("wall3")), nullptr);
    EXPECT_EQ(layers.find(QStringLiteral("Wall3")), nullptr);
    EXPECT_EQ(layers.find(QStringLiteral("wall49"))->Color, 49) << "records after an erased one";
    layers.remove(QStringLiteral("WALL48"));
    EXPECT_EQ(layers.find(QStringLiteral("wall48")), nullptr);
    EXPECT_EQ(layers.find(QStringLiteral("Wall48")), nullptr);
    EXPECT_EQ(layers.find(QStringLiteral("Wall49"))->Color, 49);
    EXPECT_EQ(layers.find(QStringLiteral("wall49"))->Color, 49);
    // The whole list is replaced, and names from the old list must no longer be found.
    layers.items() = {Layer{QStringLiteral("0")}, Layer{QStringLiteral("Road"), 5}};
    // The const find must see the replaced records too.
    EXPECT_EQ(std::as_const(layers).find(QStringLiteral("ROAD"))->Color, 5);
    EXPECT_EQ(layers.find(QStringLiteral("wall49")), nullptr);
    EXPECT_EQ(layers.find(QStringLiteral("Wall49")), nullptr);
    layers.Add(QStringLiteral("Pond")).Color = 6;
    EXPECT_EQ(layers.find(QStringLiteral("Pond"))->Color, 6) << "added after the lookups were laid";
    EXPECT_EQ(errorOf([&] { layers.Item(QStringLiteral("wall1")); }), fail::NotFound);

    doc.BlocksAdd({0, 0, 0}, QStringLiteral("Tree"));
    EXPECT_EQ(doc.findBlock(QStringLiteral("TREE")), doc.blocks().front());
    EXPECT_EQ(doc.findBlock(QStringLiteral("*model_space")), &doc.ModelSpace());
    doc.PurgeAll(); // an unused block goes
    EXPECT_EQ(doc.findBlock(QStringLiteral("tree")), nullptr);
}
