// A point a script gives at an object question picks as a click there
// would: with the pick box a click has at the view shown, a text or MTEXT
// anywhere in its box.
#include "cad/cad.h"
#include "window_person.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::Host;

TEST(CadWindowTypedPicks, AScriptsPointPicksATextInItsBoxWithTheClicksPickBox)
{
    Host h;
    Entity* t3 = h.ms().AddText(QStringLiteral("T3"), {36, 400, 0}, 2.5);
    Entity* m1 = h.ms().AddMText({40, 404, 0}, 4, QStringLiteral("M1"));
    h.showing({30, 395}, {45, 405});
    const double px = h.pixel();
    const Box mbox = m1->box();
    const struct {
        const char* name;
        Point at;
        Entity* picked; // null: nothing there
    } cases[] = {
        {"inside the text's box, off its insertion", {36.8, 401, 0}, t3},
        {"inside the MTEXT's box", {(mbox.minX + mbox.maxX) / 2, (mbox.minY + mbox.maxY) / 2, 0}, m1},
        {"two pixels left of the text, in the pick box", {36 - 2 * px, 401, 0}, t3},
        {"six pixels left of the text, past the pick box", {36 - 6 * px, 401, 0}, nullptr},
    };
    for (const auto& c : cases) {
        t3->setTextString(QStringLiteral("T3"));
        m1->setTextString(QStringLiteral("M1"));
        h.app.clearRecords();
        h.win.runMenuMacro(QStringLiteral("DDEDIT;%1,%2;T4;;").arg(c.at.x, 0, 'f', 6).arg(c.at.y, 0, 'f', 6));
        EXPECT_EQ(t3->TextString(), c.picked == t3 ? QStringLiteral("T4") : QStringLiteral("T3")) << c.name;
        EXPECT_EQ(m1->TextString(), c.picked == m1 ? QStringLiteral("T4") : QStringLiteral("M1")) << c.name;
        EXPECT_EQ(h.app.transcript().contains(QStringLiteral("未选择对象。")), c.picked == nullptr)
            << c.name << "\n" << h.app.transcript().toStdString();
    }
}

// Where a line crosses a text's box, the one drawn later is picked, as on screen.
TEST(CadWindowTypedPicks, TheNewestOfATextAndALineThroughItsBoxIsPicked)
{
    Host h;
    Entity* older = h.ms().AddLine({30, 401, 0}, {45, 401, 0});
    Entity* t = h.ms().AddText(QStringLiteral("T3"), {36, 400, 0}, 2.5);
    Entity* newer = h.ms().AddLine({30, 402, 0}, {45, 402, 0});
    h.showing({30, 395}, {45, 405});
    const double reach = pickReach(h.doc());
    EXPECT_DOUBLE_EQ(reach, 3 * h.pixel()) << "a click's pick box";
    EXPECT_EQ(entityAt(h.doc(), {36.8, 401, 0}, reach), t);
    EXPECT_EQ(entityAt(h.doc(), {36.8, 402, 0}, reach), newer);
    older->Delete();
    EXPECT_EQ(entityAt(h.doc(), {36.8, 401, 0}, reach), t);
}

// With no window (scripted answers), a typed point reaches as far as a click
// would in a view some 700 pixels tall: PICKBOX pixels, three at the least.
TEST(CadWindowTypedPicks, WithNoWindowATypedPointHasTheClicksLeastPickBox)
{
    const struct {
        int pickbox;
        int pixels;
    } cases[] = {{1, 3}, {3, 3}, {5, 5}};
    for (const auto& c : cases) {
        test::CadHost h;
        h.ms().AddLine({0, 0, 0}, {100, 0, 0});
        h.app.ZoomWindow({0, -35}, {100, 35});
        h.doc().SetVariable(QStringLiteral("PICKBOX"), c.pickbox);
        const std::optional<Box> view = h.app.shownView(h.doc());
        ASSERT_TRUE(view && view->valid()) << c.pickbox;
        EXPECT_DOUBLE_EQ(pickReach(h.doc()), c.pixels * (view->maxY - view->minY) / 700) << "PICKBOX " << c.pickbox;
    }
}

// Under OSMODE 1 the running snap acts on clicks alone: a point typed beside
// an end lands where typed, a click beside it on the end, and a typed
// override on the click after it.
TEST(CadWindowTypedPicks, ATypedPointUnderRunningSnapsLandsWhereTyped)
{
    const struct {
        const char* name;
        const char* typed;  // before the click, or the point itself
        bool click;         // a click two pixels beside the line's far end
        Point lands;
    } cases[] = {
        {"typed beside an end", "9.98,0.01", false, {9.98, 0.01, 0}},
        {"clicked beside an end", "", true, {10, 0, 0}},
        {"MID typed, then the click", "MID", true, {5, 0, 0}},
    };
    for (const auto& c : cases) {
        Host h;
        h.ms().AddLine({0, 0, 0}, {10, 0, 0});
        h.doc().SetVariable(QStringLiteral("OSMODE"), 1);
        h.showing({-1, -5}, {11, 5});
        const QPoint beside = (h.win.view()->toScreen({10, 0, 0}) + QPointF(-2, -2)).toPoint();
        h.person.type(QStringLiteral("0,3")).then([&] {
            if (*c.typed) {
                h.win.commandInput()->insert(QString::fromLatin1(c.typed));
                QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            }
            if (c.click)
                QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, beside);
        }).key(Qt::Key_Return);
        h.win.commandInput()->setText(QStringLiteral("PLINE"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        ASSERT_EQ(h.ms().Count(), 2) << c.name;
        const std::vector<double> xy = h.ms().Item(1)->Coordinates();
        ASSERT_EQ(xy.size(), 4u) << c.name;
        EXPECT_EQ(xy[2], c.lands.x) << c.name;
        EXPECT_EQ(xy[3], c.lands.y) << c.name;
    }
}
