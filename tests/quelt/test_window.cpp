/*
 * Drives the quelt tool window through its named child controls as a user would, with a TempHome
 * supplying the context, the settings and a UI that records boxes and dialogs. The slope reduction
 * rewrites Text6 whenever Text3 or Text4 changes. The height difference button reads Text2(2) to
 * Text2(5), reports one message and clears them. Clicking a file label fills Text2(0) or Text2(1)
 * from the open dialog, and choosing the plane result also proposes a height result path. Further
 * tests cover the blinking labels, the known-points path and heights taken from settings and the
 * traverse sheet, and how Enter moves focus.
 */
#include "quelt/calculators.h"
#include "quelt/ui/quelt_window.h"

#include "test_support.h"
#include "traverse/sheet.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kelvor;
using namespace kelvor::quelt;
using kelvor::test::TempHome;
using kelvor::traverse::EndStation;
using kelvor::traverse::StartStation;

namespace {

// Looks a control up by object name and records a test failure naming it when there is none.
template <typename T>
T* child(QWidget& w, const QString& name)
{
    T* c = w.findChild<T*>(name);
    if (!c)
        ADD_FAILURE() << "no control " << name.toStdString();
    return c;
}

QLineEdit* box(QWidget& w, const QString& name)
{
    return child<QLineEdit>(w, name);
}

// The angle is degrees, then minutes and seconds after the point. So 10.1000 is 10°10′, and 100 ×
// cos 10°10′ = 98.430. Likewise 2.3000 is 2°30′, giving 99.905.
TEST(QueltWindow, SlopeDistanceReductionInDoublePrecision)
{
    TempHome home;
    QueltWindow w(home.context);
    const struct {
        QString angle, distance, horizontal;
    } cases[] = {
        {"10.1000", "100", "98.430"},
        {"2.3000", "100", "99.905"}, // 2 deg 30 min, not 2 deg 29 min 99.9995 s
        {" 10.1000 ", "100m", "98.430"},
        {"", "100", "100.000"},
        {"abc", "", "0.000"},
    };
    // Setting the text alone recalculates, with no button pressed. Surrounding spaces are ignored,
    // 100m reads as 100, and an empty or unreadable value counts as 0. The result is shown to
    // three decimals.
    for (const auto& c : cases) {
        box(w, "Text3")->setText(c.angle);
        box(w, "Text4")->setText(c.distance);
        EXPECT_EQ(box(w, "Text6")->text(), c.horizontal) << c.angle.toStdString();
    }
}

// With angle 10°10′ and distance 100, the rise is 100 × sin 10°10′ ≈ 17.651. Adding the third
// value 1.5 and subtracting the fourth 1.7 gives 17.451.
TEST(QueltWindow, HeightDifferenceShowsItsResultAndEmptiesTheBoxes)
{
    TempHome home;
    QueltWindow w(home.context);
    const QStringList values = {"10.1000", "100", "1.5", "1.7"};
    for (int i = 0; i < 4; ++i)
        box(w, QStringLiteral("Text2(%1)").arg(i + 2))->setText(values[i]);
    // Filling the height boxes also fills the reduction boxes, so Text3 repeats the angle and
    // Text6 already shows 98.430.
    EXPECT_EQ(box(w, "Text3")->text(), "10.1000") << "the reduction follows the calculator";
    EXPECT_EQ(box(w, "Text6")->text(), "98.430");

    child<QPushButton>(w, "Command1")->click();
    const QJsonArray m = home.ui.messages();
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].toObject().value("text").toString(), QStringLiteral("高差:17.451"));
    EXPECT_EQ(m[0].toObject().value("icon").toString(), "exclamation");
    // After the message, all four inputs and the angle box are emptied, and the reduction falls
    // back to 0.000.
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(box(w, QStringLiteral("Text2(%1)").arg(i))->text().isEmpty()) << i;
    EXPECT_TRUE(box(w, "Text3")->text().isEmpty());
    EXPECT_EQ(box(w, "Text6")->text(), "0.000");
}

// An unreadable value in any one of the four boxes makes the button do nothing: no message and no
// clearing.
TEST(QueltWindow, HeightDifferenceWithAMissingValueDoesNothing)
{
    for (int missing : {2, 3, 4, 5}) {
        TempHome home;
        QueltWindow w(home.context);
        const QStringList values = {"10.1000", "100", "1.5", "1.7"};
        for (int i = 0; i < 4; ++i)
            box(w, QStringLiteral("Text2(%1)").arg(i + 2))->setText(i + 2 == missing ? "x" : values[i]);
        child<QPushButton>(w, "Command1")->click();
        EXPECT_TRUE(home.ui.messages().isEmpty()) << missing;
        EXPECT_EQ(box(w, "Text2(2)")->text(), missing == 2 ? "x" : "10.1000") << missing;
    }
}

TEST(QueltWindow, ChoosingThePlaneResultProposesItsHeightResult)
{
    TempHome home;
    QueltWindow w(home.context);
    // The dialog hands over the path as the file system has it.
    const QString chosen = home.path("D:\\Q\\P1\\P1.OUT");
    // Dropping the six characters of P1.OUT and appending P1H.ouT gives the proposed height result
    // in the same folder.
    const QString proposed = chosen.left(chosen.size() - 6) + "P1H.ouT";
    home.answerOpen({"D:\\Q\\P1\\P1.OUT"});
    w.Label2_Click(0);
    EXPECT_EQ(box(w, "Text2(0)")->text(), chosen);
    EXPECT_EQ(box(w, "Text2(1)")->text(), proposed);
    const QJsonObject dlg = home.ui.events().first().toObject();
    EXPECT_EQ(dlg.value("title").toString(), QStringLiteral("选择文件"));
    EXPECT_TRUE(dlg.value("filter").toString().endsWith("|*.OUT;*.OU")) << "both .out and .ou are listed";

    home.answerOpen({});
    // A cancelled dialog empties the plane box but keeps the earlier height proposal.
    w.Label2_Click(0); // cancelled
    EXPECT_TRUE(box(w, "Text2(0)")->text().isEmpty());
    EXPECT_EQ(box(w, "Text2(1)")->text(), proposed);

    home.answerOpen({"D:\\Q\\P2\\P2H.OUT"});
    // Label 1 fills the height box straight from the dialog.
    w.Label2_Click(1);
    EXPECT_EQ(box(w, "Text2(1)")->text(), home.path("D:\\Q\\P2\\P2H.OUT"));
}

// The proposal trims the path, keeps everything before the last dot of the file name and appends
// H.ouT. With no dot in the file name, or no text, there is no proposal.
TEST(QueltWindow, HeightResultProposal)
{
    const struct {
        QString plane;
        std::optional<QString> height;
    } cases[] = {
        {"D:\\Q\\P1\\P1.OUT", QString("D:\\Q\\P1\\P1H.ouT")},
        {" P1.a.ou ", QString("P1.aH.ouT")},
        {"D:\\Q.1\\P1", std::nullopt}, // a "." in the folder is no extension
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proposedHeightResult(c.plane), c.height) << c.plane.toStdString();
}

TEST(QueltWindow, LabelsBlinkEverySecond)
{
    TempHome home;
    QueltWindow w(home.context);
    QLabel* plane = child<QLabel>(w, "Label2(0)");
    QLabel* height = child<QLabel>(w, "Label2(1)");
    EXPECT_EQ(plane->text(), QStringLiteral("导线文件"));
    // Each tick flips both labels, so one shows its file kind while the other shows the shared
    // prompt.
    const QStringList expected[] = {{"平面文件", "点此选择"}, {"点此选择", "高程文件"}, {"平面文件", "点此选择"}};
    for (const auto& e : expected) {
        w.Timer2_Timer();
        EXPECT_EQ((QStringList{plane->text(), height->text()}), e);
    }
    // The timer itself drives it.
    const QString before = plane->text();
    // Waiting up to 5000 ms shows that the running timer itself, and not only direct Timer2_Timer
    // calls, changes the text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return plane->text() != before; }, 5000));
}

TEST(QueltWindow, KnownPointsPathAndKnownHeights)
{
    TempHome home;
    {
        QueltWindow w(home.context);
        EXPECT_TRUE(box(w, "Text25")->text().isEmpty()) << "no setting, no design default";
    }
    // The settings key includes the trailing "=", and the stored path is shown uppercased.
    home.settings.WriteSetting(QStringLiteral("已知点成果="), "d:\\kp.txt");
    traverse::TraverseSheet sheet;
    // Known heights are copied as text, so the leading space of " 12.345" survives.
    sheet.setKnownText(StartStation.h, " 12.345");
    sheet.setKnownText(EndStation.h, "15.5");
    home.context.setSheet(&sheet);
    QueltWindow w(home.context);
    EXPECT_EQ(box(w, "Text25")->text(), "D:\\KP.TXT");
    child<QPushButton>(w, "Command40")->click();
    EXPECT_EQ(box(w, "Text7")->text(), " 12.345");
    EXPECT_EQ(box(w, "Text8")->text(), "15.5");
}

TEST(QueltWindow, EnterMovesThroughTheCalculators)
{
    TempHome home;
    QueltWindow w(home.context);
    w.show();
    // QWidget::hasFocus needs an active window, hence show and setActiveWindow before any focus
    // check.
    QApplication::setActiveWindow(&w);
    box(w, "Text3")->setFocus();
    QTest::keyClicks(box(w, "Text3"), "10.1000");
    QTest::keyClick(box(w, "Text3"), Qt::Key_Return);
    EXPECT_TRUE(box(w, "Text4")->hasFocus());
    QTest::keyClicks(box(w, "Text4"), "100");
    EXPECT_EQ(box(w, "Text6")->text(), "98.430");
    // Enter in the distance box clears the angle, resets the result to 0.000 and returns to the
    // angle box for the next pair.
    QTest::keyClick(box(w, "Text4"), Qt::Key_Return);
    EXPECT_TRUE(box(w, "Text3")->text().isEmpty());
    EXPECT_EQ(box(w, "Text6")->text(), "0.000");
    EXPECT_TRUE(box(w, "Text3")->hasFocus());

    box(w, "Text2(4)")->setFocus();
    // In the height boxes, Enter moves to the next box, and from Text2(5) it only focuses the
    // button.
    QTest::keyClick(box(w, "Text2(4)"), Qt::Key_Return);
    EXPECT_TRUE(box(w, "Text2(5)")->hasFocus());
    QTest::keyClick(box(w, "Text2(5)"), Qt::Key_Return);
    EXPECT_TRUE(child<QPushButton>(w, "Command1")->hasFocus());
    EXPECT_TRUE(home.ui.messages().isEmpty()) << "Enter in a box presses no button";
}

} // namespace
