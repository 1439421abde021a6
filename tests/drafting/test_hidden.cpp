// The trial commands kept out of sight.
#include "drafting/hidden.h"
#include "drafting_host.h"

#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using test::u;

// The table command draws 32 entities from one picked point, and each must be a closed POLYLINE.
// With the pick at (100, 50), the lowest edge is expected at y 18 and the rightmost at x 156. So
// the drawing reaches 32 below the pick (50 - 18) and 56 to its right (156 - 100).
TEST(TableGrid, EightRowsOfFourClosedRectangles)
{
    test::DraftingHost h;
    h.answerPoint(100, 50);
    drafting::jlbg_fss_Click(h.context);
    ASSERT_EQ(h.ms().Count(), 32);
    // Both extremes start past any coordinate the grid can have, so the first bounding box sets
    // them.
    double bottom = 1e9, right = -1e9;
    for (Entity* e : h.added(0)) {
        EXPECT_EQ(e->dxfName(), QStringLiteral("POLYLINE"));
        EXPECT_TRUE(e->Closed());
        Point lo, hi;
        e->GetBoundingBox(lo, hi);
        bottom = std::min(bottom, lo.y);
        right = std::max(right, hi.x);
    }
    EXPECT_DOUBLE_EQ(bottom, 18);
    EXPECT_DOUBLE_EQ(right, 156);
    // The run must close the transcript with its final line, preceded by a CR LF pair.
    EXPECT_TRUE(h.app.transcript().endsWith(u("\r\n程序运行结束!\r\n")));

    // A fresh host whose only answer is esc: cancelling at the point prompt must leave model space
    // empty.
    test::DraftingHost esc;
    esc.answer(QStringLiteral("esc"));
    drafting::jlbg_fss_Click(esc.context);
    EXPECT_EQ(esc.ms().Count(), 0);
}

// Both texts go and the plain line stays as the only entity. The selection set named "text" must
// also be gone, so the command cannot leave its working set behind in the document.
TEST(SelectionTrial, ErasesEveryText)
{
    test::DraftingHost h;
    h.text(QStringLiteral("A"));
    h.text(QStringLiteral("B"), 5, 5);
    Entity* line = h.ms().AddLine({0, 0, 0}, {1, 1, 0});
    drafting::selecterr_Click(h.context);
    ASSERT_EQ(h.ms().Count(), 1);
    EXPECT_EQ(h.ms().Item(0), line);
    EXPECT_EQ(h.doc().SelectionSets().find(QStringLiteral("text")), nullptr);
}

TEST(SystemVariable, OsmodeFour)
{
    test::DraftingHost h;
    drafting::setgetvariable_Click(h.context);
    // The value is reported in one message and also left in the document, read back through the
    // upper-case name.
    EXPECT_EQ(test::messageTexts(h.home), QStringList{u("系统变量 Osmode 为: 4")});
    EXPECT_EQ(h.doc().GetVariable(QStringLiteral("OSMODE")).toInt(), 4);
}

// The copy is appended as item 1, shifted by (2, 0, 0) and given colour 1. The source keeps its
// start point, so the entity is copied rather than moved.
TEST(ObjectCopy, RedCopiesTwoToTheRight)
{
    test::DraftingHost h;
    Entity* a = h.ms().AddLine({0, 0, 0}, {1, 1, 0});
    h.select({a});
    drafting::objectcopy_Click(h.context);
    ASSERT_EQ(h.ms().Count(), 2);
    Entity* copy = h.ms().Item(1);
    EXPECT_EQ(copy->StartPoint(), (Point{2, 0, 0}));
    EXPECT_EQ(copy->Color(), 1);
    EXPECT_EQ(a->StartPoint(), (Point{0, 0, 0}));
}

TEST(LayerTrial, MessagesWhateverTheSteps)
{
    test::DraftingHost h;
    h.doc().Layers().Add(QStringLiteral("dgx"));
    drafting::layer_Click(h.context);
    const QStringList texts = test::messageTexts(h.home);
    // At least three messages are required, because more may follow depending on which steps run.
    // Only the first two are fixed, and one of the others must read "yd".
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts[0], u("已成功创建YD层。"));
    EXPECT_EQ(texts[1], u("已删除YD层。"));
    EXPECT_TRUE(texts.contains(QStringLiteral("yd")));
    EXPECT_FALSE(h.doc().Layers().contains(QStringLiteral("dgx")));

    // With no host, exactly the two fixed messages appear, so they do not depend on the layer
    // steps.
    test::TempHome none;
    drafting::layer_Click(none.context);
    EXPECT_EQ(test::messageTexts(none), (QStringList{u("已成功创建YD层。"), u("已删除YD层。")}));
}

TEST(PointSort, DescendingByTheFirstFieldInThirtyCharacterRecords)
{
    test::TempHome home;
    test::writeGbkLines(home.path(QStringLiteral("d:\\1.txt")),
                        {QStringLiteral("3,a"), QStringLiteral(" 10,b "), QStringLiteral("7,c"),
                         QStringLiteral("7,d,") + QString(31, QLatin1Char('x')), QStringLiteral("x,no number"),
                         QStringLiteral("\t4,tab")}); // trimming takes blanks only: the tab stays in the field
    // The input records: sorting is descending by the number before the first comma, and equal
    // keys (7,c and 7,d) keep their input order. "x,no number" sorts after every numbered record.
    // Each record is trimmed of blanks, cut to 30 characters (7,d, plus 31 x's, 35 characters,
    // keeps 26 x's) and written with the prefix "0000 ".
    drafting::shandianpaixu_Click(home.context);
    EXPECT_EQ(test::readBytes(home.path(QStringLiteral("d:\\2.txt"))),
              test::gbkLines({QStringLiteral("0000 10,b"), QStringLiteral("0000 7,c"),
                              QStringLiteral("0000 7,d,") + QString(26, QLatin1Char('x')),
                              QStringLiteral("0000 \t4,tab"), QStringLiteral("0000 3,a"),
                              QStringLiteral("0000 x,no number")}));
    // The second output holds one fixed 30-byte record per input line: 6 × 30 = 180 bytes.
    EXPECT_EQ(test::readBytes(home.path(QStringLiteral("d:\\x.txt"))).size(), 6 * 30);
}
