// Answers at the drawing commands' questions: figures a drawing cannot
// hold and names it cannot keep are asked again with the reason, points
// typed at an object question pick there, and the command line says once
// what was cancelled, found or taken back.
#include "cad/cad.h"
#include "cad/dxf/dxf.h"
#include "cad_host.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

// The line is model space item 0 and the text item 1, so Item(2) in the checks is the first entity
// a command adds.
struct Host : test::CadHost {
    Entity* line = ms().AddLine({0, 0, 0}, {10, 0, 0});
    Entity* text = ms().AddText(QStringLiteral("old"), {0, 5, 0}, 1);
    Host() { doc().BlocksAdd({0, 0, 0}, QStringLiteral("mark")).AddLine({0, 0, 0}, {1, 0, 0}); }
    // The whole script runs as one command text; each "\r" ends one answer.
    void type(const QString& text) { app.runCommandText(doc(), text); }
    QString said() const { return app.transcript(); }
    // The drawing as saved and read back.
    std::unique_ptr<Document> saved()
    {
        // The drawing is written to disk and read back, so the checks see only what survives a DXF
        // round trip.
        const QString path = home.path(QStringLiteral("saved.dxf"));
        writeDxf(doc(), path);
        return readDxf(path);
    }
    // The entity added last; it is only meaningful when the drawing holds at least one entity.
    Entity* last(Document& d) { return d.ModelSpace().Item(d.ModelSpace().Count() - 1); }
};

} // namespace

TEST(CadAnswers, FiguresADrawingCannotHoldAreAskedAgainWithTheReason)
{
    // The message for a figure that cannot be used; most cases expect it.
    const QString invalid = QStringLiteral("数值无效，请重新输入。");
    const struct {
        const char* what;
        QString text;
        QString reason;
        // How many times the reason must appear in the transcript.
        int times; // the reason is said
        std::function<void(Document&)> check; // the saved drawing
    } cases[] = {
        {"PLINE keeps its points past an overflowing relative point",
         QStringLiteral("PLINE\r1e308,0\r@1e308,0\r1e308,5\r\r"), invalid, 1,
         [](Document& d) {
             Entity* p = d.ModelSpace().Item(2);
             ASSERT_EQ(p->kind(), EntityKind::LwPolyline);
             ASSERT_EQ(p->vertices().size(), 2u);
             EXPECT_EQ(p->vertices()[1].y, 5);
         }},
        {"CIRCLE radius nan", QStringLiteral("CIRCLE\r0,0\rnan\r2\r"), invalid, 1,
         [](Document& d) { EXPECT_EQ(d.ModelSpace().Item(2)->Radius(), 2); }},
        {"CIRCLE radius too small to keep its digits", QStringLiteral("CIRCLE\r0,0\r1e-320\r3\r"), invalid, 1,
         [](Document& d) { EXPECT_EQ(d.ModelSpace().Item(2)->Radius(), 3); }},
        {"ROTATE by junk and by 1e308", QStringLiteral("ROTATE\r(handent \"%L\")\r\r0,0\rabc\r1e308\r90\r"), invalid, 2,
         [](Document& d) { EXPECT_NEAR(d.ModelSpace().Item(0)->EndPoint().y, 10, 1e-9); }},
        {"INSERT scale nan and rotation 1e308", QStringLiteral("INSERT\rmark\r1,2\rnan\r2\r\r1e308\r30\r"), invalid, 2,
         [](Document& d) {
             Entity* r = d.ModelSpace().Item(2);
             EXPECT_EQ(r->XScaleFactor(), 2);
             EXPECT_EQ(r->YScaleFactor(), 2);
             EXPECT_NEAR(r->Rotation(), M_PI / 6, 1e-12);
         }},
        {"CHANGE thickness abc, 1e400, nan",
         QStringLiteral("CHANGE\r(handent \"%L\")\r\rP\rT\rabc\r1e400\rnan\r5\r\r"), invalid, 3,
         [](Document& d) { EXPECT_EQ(d.ModelSpace().Item(0)->Thickness(), 5); }},
        {"LAYER M a name past 255 characters",
         QStringLiteral("-LAYER\rM\r") + QString(300, QLatin1Char('n')) + QStringLiteral("\rgood\r\r"),
         QStringLiteral("名称不能超过 255 个字符。"), 1,
         [](Document& d) {
             EXPECT_TRUE(d.Layers().contains(QStringLiteral("good")));
             EXPECT_EQ(d.ActiveLayer(), QStringLiteral("good"));
         }},
        {"LAYER M a name the name rule refuses", QStringLiteral("-LAYER\rM\ra<b>c\rabc\r\r"),
         QStringLiteral("名称不能含有“<”。"), 1,
         [](Document& d) {
             EXPECT_TRUE(d.Layers().contains(QStringLiteral("abc")));
             EXPECT_FALSE(d.Layers().contains(QStringLiteral("a<b>c")));
         }},
    };
    // A fresh Host for each case, so the counts see only that case's transcript.
    for (const auto& c : cases) {
        Host h;
        QString text = c.text;
        // "%L" becomes the line's handle, so the selection picks the line.
        text.replace(QStringLiteral("%L"), h.line->Handle());
        h.type(text);
        EXPECT_EQ(h.said().count(c.reason), c.times) << c.what << "\n" << h.said().toStdString();
        // No cancel and no unknown-command text: a refused answer is asked again rather than
        // ending the command or being read as a command name.
        EXPECT_FALSE(h.said().contains(QStringLiteral("*取消*"))) << c.what << "\n" << h.said().toStdString();
        EXPECT_FALSE(h.said().contains(QStringLiteral("未知命令"))) << c.what << "\n" << h.said().toStdString();
        const std::unique_ptr<Document> back = h.saved();
        // Each case's check runs on the drawing as read back after the save.
        c.check(*back);
    }
}

TEST(CadAnswers, ViewsAndDistanceSayWhatIsOutOfRangeAndStay)
{
    Host h;
    // Of these answers only "1e-320x" is refused; ZOOM E both before and after must still work.
    h.type(QStringLiteral("ZOOM\rE\rZOOM\r1e-320x\rE\r"));
    EXPECT_EQ(h.said().count(QStringLiteral("数值无效，请重新输入。")), 1) << h.said().toStdString();
    // PAN adds exactly one more refusal, bringing the total to 2.
    h.type(QStringLiteral("PAN\r1e308,0\r-1e308,0\r1e308,5\r"));
    EXPECT_EQ(h.said().count(QStringLiteral("数值无效，请重新输入。")), 2) << h.said().toStdString();
    // The distance between x = 1e308 and x = -1e308 is beyond a double; DIST must print its
    // out-of-range text, never "inf", and must not cancel.
    h.type(QStringLiteral("DIST\r1e308,0\r-1e308,0\r"));
    EXPECT_TRUE(h.said().contains(QStringLiteral("距离 = 数值超出范围。"))) << h.said().toStdString();
    EXPECT_TRUE(h.said().contains(QStringLiteral("ΔX = 0.0000，ΔY = 数值超出范围。"))) << h.said().toStdString();
    EXPECT_FALSE(h.said().contains(QStringLiteral("inf"))) << h.said().toStdString();
    EXPECT_FALSE(h.said().contains(QStringLiteral("*取消*"))) << h.said().toStdString();
}

TEST(CadAnswers, ARadiusDefaultIsShownAsItWasTyped)
{
    Host h;
    // The radius is typed as "2.50"; the second CIRCLE takes it with Enter, and its prompt must
    // show "<2.50>" rather than a reformatted number.
    h.type(QStringLiteral("CIRCLE\r0,0\r2.50\rCIRCLE\r5,5\r\r"));
    EXPECT_TRUE(h.said().contains(QStringLiteral("<2.50>"))) << h.said().toStdString();
    EXPECT_EQ(h.ms().Item(h.ms().Count() - 1)->Radius(), 2.5);

    // another drawing keeps its own default; the first keeps its
    Document& first = h.doc();
    // clearRecords empties the transcript, so each check below sees only the next command.
    Document& other = h.app.DocumentsAdd();
    h.app.clearRecords();
    h.app.runCommandText(other, QStringLiteral("CIRCLE\r0,0\r\r"));
    // A new drawing starts from a default of 1, while the first one still offers 2.50.
    EXPECT_TRUE(h.said().contains(QStringLiteral("<1>"))) << h.said().toStdString();
    EXPECT_EQ(h.last(other)->Radius(), 1);
    h.app.clearRecords();
    h.app.runCommandText(first, QStringLiteral("CIRCLE\r9,9\r\r"));
    EXPECT_TRUE(h.said().contains(QStringLiteral("<2.50>"))) << h.said().toStdString();
    EXPECT_EQ(h.last(first)->Radius(), 2.5);
}

TEST(CadAnswers, APointTypedAtAnObjectQuestionPicksThere)
{
    // DDEDIT: nothing at the first point, the text at its insertion point
    Host h;
    // "50,50" finds nothing and is asked again once; "0,5" is the text's insertion point and picks
    // it, "new" replaces it and Enter ends DDEDIT.
    h.type(QStringLiteral("DDEDIT\r50,50\r0,5\rnew\r\r"));
    EXPECT_EQ(h.text->TextString(), QStringLiteral("new")) << h.said().toStdString();
    EXPECT_EQ(h.said().count(QStringLiteral("未选择对象。")), 1) << h.said().toStdString();
    EXPECT_FALSE(h.said().contains(QStringLiteral("未知命令"))) << h.said().toStdString();

    // ERASE: a point on the line picks it; on empty space it opens a window
    Host e;
    // (5,0) lies on the line from (0,0) to (10,0), so it is picked and the text at y = 5 is not.
    e.type(QStringLiteral("ERASE\r5,0\r\r"));
    EXPECT_TRUE(e.line->isErased());
    EXPECT_FALSE(e.text->isErased());
    Host w;
    // (-1,-1) touches nothing and starts a window; with (11,1) it encloses the line but not the
    // text at y = 5.
    w.type(QStringLiteral("ERASE\r-1,-1\r11,1\r\r"));
    EXPECT_TRUE(w.line->isErased());
    EXPECT_FALSE(w.text->isErased());
}

// ALL takes what lies on a locked layer too; ERASE then leaves it, says how
// many it left, and P brings back the selection as the command ended it.
TEST(CadAnswers, EraseLeavesWhatLiesOnALockedLayer)
{
    Host h;
    h.doc().Layers().Add(QStringLiteral("界址"));
    Entity* boundary[] = {h.ms().AddLine({0, 20, 0}, {5, 20, 0}), h.ms().AddPoint({9, 9, 0})};
    for (Entity* e : boundary)
        e->setLayer(QStringLiteral("界址"));
    h.doc().Layers().Item(QStringLiteral("界址")).Lock = true;
    // ALL finds four entities (the line, the text and both boundary entities), and the two on the
    // locked layer are left in place.
    h.type(QStringLiteral("ERASE\rALL\r\r"));
    EXPECT_TRUE(h.said().contains(QStringLiteral("找到 4 个\r\n2 个在锁定的图层上。\r\n"))) << h.said().toStdString();
    EXPECT_TRUE(h.line->isErased());
    EXPECT_TRUE(h.text->isErased());
    for (Entity* e : boundary)
        EXPECT_FALSE(e->isErased());
    // U restores the line and the text; ERASE P then takes the same four back, with the same
    // counts.
    h.type(QStringLiteral("U\rERASE\rP\r\r"));
    EXPECT_TRUE(h.said().endsWith(QStringLiteral("已放弃：ERASE\r\n找到 4 个\r\n2 个在锁定的图层上。\r\n")))
        << h.said().toStdString();
    EXPECT_TRUE(h.line->isErased());
    EXPECT_FALSE(boundary[0]->isErased());
}

TEST(CadAnswers, UndoSaysWhichCommandsItTookBack)
{
    Host h;
    // ZOOM, PAN and DIST come after MOVE, yet U must report MOVE, so these three are not what it
    // takes back.
    h.type(QStringLiteral("MOVE\r5,0\r\r0,0\r0,1\rZOOM\rE\rPAN\r0,0\r3,3\rDIST\r0,0\r1,1\rU\r"));
    EXPECT_TRUE(h.said().endsWith(QStringLiteral("已放弃：MOVE\r\n"))) << h.said().toStdString();
    EXPECT_EQ(h.line->StartPoint().y, 0);
    // UNDO 2 takes back the last two commands, newest first, which is why CIRCLE is named before
    // ERASE.
    h.type(QStringLiteral("ERASE\r5,0\r\rCIRCLE\r0,0\r1\rUNDO\r2\r"));
    EXPECT_TRUE(h.said().endsWith(QStringLiteral("已放弃：CIRCLE，ERASE\r\n"))) << h.said().toStdString();
    EXPECT_FALSE(h.line->isErased());
}

TEST(CadAnswers, CancelsAndRefusalsAreSaidOnce)
{
    Host h;
    h.answer(QStringLiteral("esc"));
    h.type(QStringLiteral("PLINE\r0,0\r"));
    // The cancel text must appear once for the PLINE run.
    EXPECT_EQ(h.said().count(QStringLiteral("*取消*")), 1) << h.said().toStdString();
    h.type(QStringLiteral("INSERT\rnosuch\r"));
    EXPECT_TRUE(h.said().endsWith(QStringLiteral("未找到块“nosuch”。\r\n"))) << h.said().toStdString();
    // COPY: every copy taken back, Enter leaves without one more
    const int before = h.ms().Count();
    // The copy to 0,10 is undone with U, and Enter then ends COPY, so model space has the same
    // count as before.
    h.type(QStringLiteral("COPY\r5,0\r\r0,0\r0,10\rU\r\r"));
    EXPECT_EQ(h.ms().Count(), before) << h.said().toStdString();
}

TEST(CadAnswers, AScriptedSelectionIsTakenWholeAndCountedOnce)
{
    Host h;
    QStringList handles;
    // Two thousand lines on top of the host's line and text; after ERASE only those two remain.
    for (int i = 0; i < 2000; ++i)
        handles << h.ms().AddLine({0, double(i), 0}, {1, double(i), 0})->Handle();
    h.answerSelect(handles);
    h.type(QStringLiteral("ERASE\r"));
    EXPECT_EQ(h.ms().Count(), 2);
    // The found line must appear once, with the full count, for the whole scripted set.
    EXPECT_EQ(h.said().count(QStringLiteral("找到")), 1) << h.said().left(400).toStdString();
    EXPECT_TRUE(h.said().contains(QStringLiteral("找到 2000 个"))) << h.said().left(400).toStdString();
}
