/*
 * Drives the elevation-point and water-level note commands through a scripted host. Answers are
 * queued before each command runs and are consumed in order, so an answer left unread shows that
 * the command stopped earlier. ContourHost lays out two level contours that every interpolated
 * note falls between. The tests check the text, block and rule entities left in model space, and
 * the pure helpers that choose a note scale and lay out a water note.
 */
#include "cad_host.h"
#include "cass/cass_xdata.h"
#include "relief/height_points.h"

#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::relief;

namespace {

// Two contours 10 apart at 101 and 102, the layers of the notes and the
// elevation-point block.
struct ContourHost : test::CadHost {
    // Passing false leaves gc200 undefined; the last notes test uses this to show that the text is
    // still written with no block reference.
    explicit ContourHost(bool withBlock = true)
    {
        // Notes are expected on gcd and water notes on zj; a plain CadHost without zj shows the
        // water command stopping when its layer is refused.
        for (const char* l : {"dgx", "gcd", "zj"})
            doc().Layers().Add(QString::fromLatin1(l));
        // Height 101 at y 0 and 102 at y 10. A pick at y 2.5 lies a quarter of the way up, so it
        // gives 101 + 0.25 × 1 = 101.25.
        contour(101, 0);
        contour(102, 10);
        if (withBlock)
            doc().BlocksAdd({0, 0, 0}, QStringLiteral("gc200")).AddCircle({0, 0, 0}, 0.5);
    }
    void contour(double height, double y)
    {
        // A level horizontal line from x 0 to x 100, so any pass with x in that range crosses both
        // contours.
        cad::Entity* c = ms().AddLightWeightPolyline({0, y, 100, y});
        c->setElevation(height);
        c->setLayer(QStringLiteral("dgx"));
    }
    // A pass: the two contours at x, then a quarter of the way between.
    void pass(double x)
    {
        answerPoint(x, 0);
        answerPoint(x, 10);
        answerPoint(x, 2.5);
    }
    std::vector<cad::Entity*> all(const char* objectName)
    {
        std::vector<cad::Entity*> out;
        // Results keep model-space order, so tests can index them in the order the command added
        // them.
        for (cad::Entity* e : ms().entities())
            if (e->ObjectName() == QLatin1String(objectName))
                out.push_back(e);
        return out;
    }
};

} // namespace

TEST(ElevationPoints, ScaleAnswersComparedExactly)
{
    const struct {
        const char* answer;
        double height, block;
    } cases[] = {
        {"", 1, 0.5}, {"1", 1, 0.5}, {"a", 1, 0.5}, {"4", 1, 0.5}, {"B", 1, 0.5}, {" 2", 1, 0.5}, {"2 ", 1, 0.5},
        {"2", 2, 1},  {"b", 2, 1},   {"3", 4, 2},   {"c", 4, 2},   {"C", 1, 0.5},
    };
    // Only the exact answers 2 and b give 2, 1, and only 3 and c give 4, 2. A capital letter, a
    // padded digit, an empty answer or any other text falls back to 1, 0.5, so the comparison is
    // case-sensitive and untrimmed.
    for (const auto& c : cases) {
        const NoteScale s = noteScale(QString::fromLatin1(c.answer));
        EXPECT_EQ(s.textHeight, c.height) << '"' << c.answer << '"';
        EXPECT_EQ(s.blockScale, c.block) << '"' << c.answer << '"';
    }
}

TEST(ElevationPoints, NoteInterpolatedBetweenTwoContours)
{
    const struct {
        const char* kind;
        const char* answer;
        double height, block;
    } cases[] = {{"enter", "", 1, 0.5}, {"string", "b", 2, 1}, {"string", "c", 4, 2}, {"string", "B", 1, 0.5}};
    // Enter takes the default scale, as the empty string does. Each case runs in a fresh host, so
    // notes from one scale never count for the next.
    for (const auto& c : cases) {
        ContourHost h;
        h.answer(QString::fromLatin1(c.kind), QString::fromLatin1(c.answer));
        // One full pass, then Esc at the next contour pick, ends the command with exactly one
        // note.
        h.pass(20);
        h.answer(QStringLiteral("esc"));
        addgcd_Click(h.context);

        const auto texts = h.all("AcDbText");
        const auto blocks = h.all("AcDbBlockReference");
        ASSERT_EQ(texts.size(), 1u) << c.answer;
        ASSERT_EQ(blocks.size(), 1u) << c.answer;
        const cad::Entity* t = texts[0];
        // Interpolated as 101 + 2.5 / 10 × (102 − 101) = 101.25 and written with two decimals.
        EXPECT_EQ(t->TextString(), QStringLiteral("101.25")) << c.answer;
        EXPECT_EQ(t->Layer(), QStringLiteral("gcd")) << c.answer;
        EXPECT_EQ(t->Height(), c.height) << c.answer;
        EXPECT_EQ(t->Alignment(), cad::AlignMiddleLeft) << c.answer;
        // The text goes 0.6 right of the pick, at x 20.6, with the interpolated height as its z,
        // while its text height follows the chosen scale.
        EXPECT_EQ(t->TextAlignmentPoint(), (cad::Point{20.6, 2.5, 101.25})) << c.answer << ": 0.6 at every scale";
        EXPECT_EQ(t->ScaleFactor(), 0.8) << c.answer;
        // Text and block carry records that differ only in their second string, so the two kinds
        // of entity can be told apart by their extended data.
        EXPECT_EQ(t->GetXData(QString()), cass::cassRecord(QStringLiteral("south"), QStringLiteral("202111")))
            << c.answer;
        const cad::Entity* b = blocks[0];
        EXPECT_EQ(b->Name(), QStringLiteral("gc200")) << c.answer;
        EXPECT_EQ(b->InsertionPoint(), (cad::Point{20, 2.5, 101.25})) << c.answer;
        // The block scales in x and y with the answer, while its z scale stays 1.
        EXPECT_EQ(b->XScaleFactor(), c.block) << c.answer;
        EXPECT_EQ(b->YScaleFactor(), c.block) << c.answer;
        EXPECT_EQ(b->ZScaleFactor(), 1) << c.answer;
        EXPECT_EQ(b->Layer(), QStringLiteral("gcd")) << c.answer;
        EXPECT_EQ(b->GetXData(QString()), cass::cassRecord(QStringLiteral("south"), QStringLiteral("202101")))
            << c.answer;
        // OSMODE stands at 512 once the command ends, for every scale answer.
        EXPECT_EQ(h.doc().GetVariable(QStringLiteral("OSMODE")).toInt(), 512) << c.answer;
        EXPECT_TRUE(h.all("AcDbLine").empty()) << c.answer << ": the temporary line is gone";
        // The transcript ends with the prompt the Esc answered, so nothing was asked after the
        // cancel.
        EXPECT_TRUE(h.app.transcript().endsWith(QStringLiteral("选择等高线:"))) << c.answer;
    }
}

TEST(ElevationPoints, CancelsEndTheCommandAndKeepEarlierNotes)
{
    const struct {
        const char* name;
        int picksInLastPass; // before the Esc
    } cases[] = {{"first pick", 0}, {"second pick", 1}, {"third pick", 2}};
    // Esc lands at each of the three picks of a second pass; whichever pick it hits, only the
    // complete first pass leaves a note.
    for (const auto& c : cases) {
        ContourHost h;
        h.answer(QStringLiteral("enter"));
        h.pass(20);
        if (c.picksInLastPass > 0)
            h.answerPoint(60, 0);
        if (c.picksInLastPass > 1)
            h.answerPoint(60, 10);
        h.answer(QStringLiteral("esc"));
        // Queued after the Esc, this answer stays unread, which the answer-queue check below
        // relies on.
        h.answerPoint(80, 0); // never asked for
        addgcd_Click(h.context);
        EXPECT_EQ(h.all("AcDbText").size(), 1u) << c.name;
        EXPECT_EQ(h.all("AcDbBlockReference").size(), 1u) << c.name;
        // No temporary line survives a cancel at any of the three picks.
        EXPECT_TRUE(h.all("AcDbLine").empty()) << c.name;
        EXPECT_FALSE(h.home.answers.empty()) << c.name;
    }
}

TEST(ElevationPoints, WithoutTheBlockTheTextStandsAlone)
{
    // Without the block, the command still writes the interpolated text and inserts no reference
    // in place of the missing block.
    ContourHost h(false);
    h.answer(QStringLiteral("string"), QStringLiteral("1"));
    h.pass(40);
    h.answer(QStringLiteral("esc"));
    addgcd_Click(h.context);
    ASSERT_EQ(h.all("AcDbText").size(), 1u);
    EXPECT_EQ(h.all("AcDbText")[0]->TextString(), QStringLiteral("101.25"));
    EXPECT_TRUE(h.all("AcDbBlockReference").empty());
}

TEST(WaterNotes, RuleHeightAndDate)
{
    const struct {
        double x, y, h;
        QDate today;
        const char* height;
        const char* date;
    } cases[] = {
        {100, 200, 12.345, QDate(2007, 4, 25), "12.35", "2007.04.25"},
        {0, 0, -0.005, QDate(2021, 3, 5), "-0.01", "2021.03.05"},
        {-10, 5, 0, QDate(1999, 12, 31), "0.00", "1999.12.31"},
    };
    for (const auto& c : cases) {
        // The rule spans x ± 3.5 at y and z 0. The height text starts at (x − 1.8, y + 0.35), and
        // the date at (x − 3.3, y − 1.35) with the height as its z. Heights print with two
        // decimals, halves going away from zero (12.345 → 12.35, −0.005 → −0.01), and 0 prints as
        // 0.00. Dates print as year.month.day, zero-padded.
        const WaterNote n = waterNote(c.x, c.y, c.h, c.today);
        EXPECT_EQ(n.ruleStart, (cad::Point{c.x - 3.5, c.y, 0})) << c.height;
        EXPECT_EQ(n.ruleEnd, (cad::Point{c.x + 3.5, c.y, 0})) << c.height;
        EXPECT_EQ(n.heightAt, (cad::Point{c.x - 1.8, c.y + 0.35, 0})) << c.height;
        EXPECT_EQ(n.dateAt, (cad::Point{c.x - 3.3, c.y - 1.35, c.h})) << c.height << ": the date carries the height";
        EXPECT_EQ(n.height, QString::fromLatin1(c.height));
        EXPECT_EQ(n.date, QString::fromLatin1(c.date));
    }
}

TEST(WaterNotes, DrawnOnZjUntilCancelled)
{
    ContourHost h;
    // A typed 3D point carries the water height in its z. Because that height is not 0, the
    // command then asks for the note position, which the next point answers.
    h.answerTypedPoint(QStringLiteral("0,0,12.345"));
    h.answerPoint(100, 200);
    h.answerTypedPoint(QStringLiteral("300,400,0")); // at height 0: noted at the pick, no position asked
    h.answer(QStringLiteral("esc"));
    shuimiangaochenzj_Click(h.context);

    const auto lines = h.all("AcDbLine");
    const auto texts = h.all("AcDbText");
    // Each note gives one rule and two texts, the date first and then the height, so texts[2] is
    // the second note's date.
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(lines[0]->StartPoint(), (cad::Point{96.5, 200, 0}));
    EXPECT_EQ(lines[0]->EndPoint(), (cad::Point{103.5, 200, 0}));
    EXPECT_EQ(texts[0]->TextString(), QStringLiteral("2007.04.25"));
    // The date sits at 100 − 3.3, 200 − 1.35, raised to the height 12.345; the height text beside
    // it stays at z 0.
    EXPECT_EQ(texts[0]->InsertionPoint(), (cad::Point{96.7, 198.65, 12.345}));
    EXPECT_EQ(texts[1]->TextString(), QStringLiteral("12.35"));
    EXPECT_EQ(texts[1]->InsertionPoint(), (cad::Point{98.2, 200.35, 0}));
    EXPECT_EQ(texts[3]->TextString(), QStringLiteral("0.00"));
    // At height 0 the note is laid out around the pick itself: 300 − 1.8, 400 + 0.35.
    EXPECT_EQ(texts[3]->InsertionPoint(), (cad::Point{298.2, 400.35, 0}));
    EXPECT_EQ(lines[1]->StartPoint(), (cad::Point{296.5, 400, 0}));
    for (const cad::Entity* t : texts) {
        EXPECT_EQ(t->Height(), 1) << t->TextString().toStdString();
        EXPECT_EQ(t->ScaleFactor(), 0.8) << t->TextString().toStdString();
        EXPECT_EQ(t->Alignment(), cad::AlignLeft) << t->TextString().toStdString();
        EXPECT_EQ(t->Layer(), QStringLiteral("zj")) << t->TextString().toStdString();
        EXPECT_TRUE(t->GetXData(QString()).empty()) << t->TextString().toStdString();
    }
    EXPECT_EQ(lines[0]->Layer(), QStringLiteral("zj"));
    // Asked only once, because only the nonzero height needed a position.
    EXPECT_EQ(h.app.transcript().count(QStringLiteral("请输入注记位置:")), 1);
}

TEST(WaterNotes, FirstRefusalEndsTheCommand)
{
    {
        // No layer "zj": the rule is drawn, its layer refused, and nothing follows.
        test::CadHost h;
        h.answerTypedPoint(QStringLiteral("0,0,5"));
        h.answerPoint(10, 10);
        h.answerTypedPoint(QStringLiteral("0,0,6"));
        shuimiangaochenzj_Click(h.context);
        // One line and nothing else: after the refusal no text is added, the later answers stay
        // queued and no UI event is raised.
        ASSERT_EQ(h.ms().Count(), 1);
        EXPECT_EQ(h.ms().Item(0)->ObjectName(), QStringLiteral("AcDbLine"));
        EXPECT_FALSE(h.home.answers.empty());
        EXPECT_TRUE(h.ui.events().isEmpty());
    }
    for (const QString& ending : {QStringLiteral("esc"), QStringLiteral("enter")}) {
        // Esc or Enter at the note position: nothing drawn, no message.
        ContourHost h;
        // Counted after the host has added its contours, so the check below compares against what
        // was already there.
        const int before = h.ms().Count();
        h.answerTypedPoint(QStringLiteral("0,0,5"));
        h.answer(ending);
        h.answerPoint(10, 10); // never asked for
        shuimiangaochenzj_Click(h.context);
        EXPECT_EQ(h.ms().Count(), before) << ending.toStdString();
        EXPECT_TRUE(h.ui.events().isEmpty()) << ending.toStdString();
        // Only the point queued after Esc or Enter remains; the height pick and the ending were
        // both consumed.
        EXPECT_EQ(h.home.answers.remaining().size(), 1) << ending.toStdString();
    }
}
