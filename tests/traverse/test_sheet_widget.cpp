/*
 * Tests that drive a real, shown SheetWidget with Qt Test key and mouse events and check both its
 * widget tree and the TraverseSheet model it edits. Each test builds a Frame, which points a
 * temporary home's context at a fresh sheet, registers one command, builds the widget and waits
 * until its window is active so focus and key clicks reach it. Checks run both ways: keystrokes
 * must land in the model, and model setters must show in the boxes. Answers queued on the home
 * decide what the clear button's question and the header prompt return.
 */
#include "traverse/sheet.h"
#include "traverse/ui/sheet_widget.h"

#include "platform/commands.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::traverse;

namespace {

// A shown, active sheet frame over a scripted home.
struct Frame {
    test::TempHome home;
    TraverseSheet sheet;
    CommandRegistry registry;
    // Names of registry commands that ran, in order; only the lambda registered below appends to
    // it.
    QStringList ran;
    std::unique_ptr<SheetWidget> w;

    Frame()
    {
        // The context is pointed at this sheet before the widget exists, so whatever the widget
        // reaches through the context sees the same model the test inspects.
        home.context.setSheet(&sheet);
        registry.add(QStringLiteral("Command37"), [this](Context&) { ran << QStringLiteral("Command37"); });
        w = std::make_unique<SheetWidget>(sheet, home.context, &registry);
        w->show();
        w->activateWindow();
        // Without an active window, setFocus and key clicks would not move focus; a timeout only
        // fails the expectation and construction goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void showRows(int rows)
    {
        // All twelve rows are set each time, e.g. showRows(3) shows rows 0 to 2 and hides rows 3
        // to 11.
        for (int r = 0; r < 12; ++r)
            sheet.setRowVisible(r, r < rows);
    }
    void focus(QLineEdit* e)
    {
        e->setFocus();
        // Lets the focus change be handled before the test reads focusWidget.
        QApplication::processEvents();
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    bool red(int label) const
    {
        // The red marker is detected only by the label's WindowText colour being exactly pure red.
        return w->label5(label)->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
    }
};

} // namespace

TEST(SheetWidget, ControlsCarryTheirNames)
{
    Frame f;
    for (const char* name : {"Text1(0)", "Text1(13)", "Text5(0)", "Text5(109)", "Text21(5)", "Label5(0)",
                             "Label5(12)", "Combo1", "Combo2", "Command9", "Command37", "Label39"})
        EXPECT_NE(f.w->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    // A fresh frame marks label 1 red.
    EXPECT_TRUE(f.red(1));
    // On a fresh frame the first label reads "13".
    EXPECT_EQ(f.w->findChild<QLabel*>(QStringLiteral("Label5(0)"))->text(), QStringLiteral("13"));
}

TEST(SheetWidget, EnterInLastColumnShowsNextRowAndMovesThere)
{
    Frame f;
    f.showRows(1);
    EXPECT_TRUE(f.w->text5(9)->isHidden());
    // With only row 0 shown, box 8 ends that row; Return shows just the next row (box 9 on, not
    // box 18), moves the red marker from label 1 to label 2 and focuses box 9.
    f.focus(f.w->text5(8));
    QTest::keyClick(f.w->text5(8), Qt::Key_Return);
    EXPECT_FALSE(f.w->text5(9)->isHidden());
    EXPECT_TRUE(f.w->text5(18)->isHidden());
    EXPECT_TRUE(f.red(2));
    EXPECT_FALSE(f.red(1));
    EXPECT_EQ(f.focused(), f.w->text5(9));
}

TEST(SheetWidget, ArrowKeysFollowTheShownRows)
{
    Frame f;
    f.showRows(3);
    f.focus(f.w->text5(20));
    // Box 20 is in the last shown row, so Down has nowhere to go and focus stays.
    QTest::keyClick(f.w->text5(20), Qt::Key_Down);
    EXPECT_EQ(f.focused(), f.w->text5(20));
    f.focus(f.w->text5(10));
    // Down from box 10 lands nine boxes on, at box 19 in the next shown row.
    QTest::keyClick(f.w->text5(10), Qt::Key_Down);
    EXPECT_EQ(f.focused(), f.w->text5(19));

    // Left moves only from the start of the text.
    f.sheet.setStationText(stationCell(2, Column::Angle), QStringLiteral("12"));
    // The cell set above is box 19; with the cursor at 1 the first Left only moves the cursor to
    // 0, and the second leaves for box 18.
    f.w->text5(19)->setCursorPosition(1);
    QTest::keyClick(f.w->text5(19), Qt::Key_Left);
    EXPECT_EQ(f.focused(), f.w->text5(19));
    EXPECT_EQ(f.w->text5(19)->cursorPosition(), 0);
    QTest::keyClick(f.w->text5(19), Qt::Key_Left);
    EXPECT_EQ(f.focused(), f.w->text5(18));
}

TEST(SheetWidget, TypingReachesTheModelAndEscapeEmpties)
{
    Frame f;
    f.focus(f.w->text5(4));
    // Box 4 is row 0's fore-instrument cell; the model holds the typed text as soon as it is
    // typed.
    QTest::keyClicks(f.w->text5(4), QStringLiteral("1.5"));
    EXPECT_EQ(f.sheet.stationText(stationCell(0, Column::ForeInstrument)), QStringLiteral("1.5"));
    // Escape empties both the model cell and the box.
    QTest::keyClick(f.w->text5(4), Qt::Key_Escape);
    EXPECT_EQ(f.sheet.stationText(stationCell(0, Column::ForeInstrument)), QString());
    EXPECT_EQ(f.w->text5(4)->text(), QString());
    // And back: the model's changes show.
    f.sheet.setKnownText(StartOrientation.y, QStringLiteral("200"));
    // Known box 2 shows the start orientation's y as soon as the model changes.
    EXPECT_EQ(f.w->text1(2)->text(), QStringLiteral("200"));
}

TEST(SheetWidget, ShiftDeleteInKnownBoxClearsWithoutQuestion)
{
    Frame f;
    f.sheet.setKnownText(StartOrientation.name, QStringLiteral("A"));
    f.sheet.setStationText(stationCell(5, Column::ForeTarget), QStringLiteral("x"));
    f.showRows(2);
    f.focus(f.w->text1(3));
    // Shift+Delete in a known box clears known and station texts alike, asks nothing, and
    // afterwards box 100 is shown although only two rows were.
    QTest::keyClick(f.w->text1(3), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(f.sheet.knownText(StartOrientation.name), QString());
    EXPECT_EQ(f.sheet.stationText(stationCell(5, Column::ForeTarget)), QString());
    EXPECT_FALSE(f.w->text5(100)->isHidden());
    EXPECT_TRUE(f.home.ui.messages().isEmpty());
}

TEST(SheetWidget, ClearButtonAnsweredNo)
{
    Frame f;
    f.sheet.setKnownText(StartOrientation.name, QStringLiteral("A"));
    f.showRows(2);
    f.sheet.setRedLabel(2);
    // The clear button's question is answered No, so the click must leave the text and the hidden
    // rows as they were.
    f.home.answer(QStringLiteral("button"), QStringLiteral("No"));
    QTest::mouseClick(f.w->findChild<QPushButton*>(QStringLiteral("Command9")), Qt::LeftButton);
    EXPECT_EQ(f.sheet.knownText(StartOrientation.name), QStringLiteral("A"));
    EXPECT_TRUE(f.w->text5(18)->isHidden());
    EXPECT_FALSE(f.red(2));
}

TEST(SheetWidget, HeaderDoubleClickAddsTheConstant)
{
    Frame f;
    f.showRows(1);
    f.sheet.setStationText(stationCell(0, Column::ForeTarget), QStringLiteral("1.500"));
    // The header prompt returns -0.02, which is added to row 0's cell 5: 1.500 - 0.02 shows as
    // 1.480, keeping three decimals.
    f.home.answer(QStringLiteral("input"), QStringLiteral("-0.02"));
    QTest::mouseDClick(f.w->text21(5), Qt::LeftButton);
    EXPECT_EQ(f.w->text5(5)->text(), QStringLiteral("1.480"));
}

TEST(SheetWidget, OtherCommandsRunThroughTheRegistry)
{
    Frame f;
    QTest::mouseClick(f.w->findChild<QPushButton*>(QStringLiteral("Command37")), Qt::LeftButton);
    EXPECT_EQ(f.ran, QStringList{QStringLiteral("Command37")});
    // Not registered: nothing happens.
    QTest::mouseClick(f.w->findChild<QPushButton*>(QStringLiteral("Command38")), Qt::LeftButton);
    EXPECT_EQ(f.ran.size(), 1);
}

TEST(SheetWidget, GradeBoxesFollowTheModel)
{
    Frame f;
    // The grade list fills Combo1 and setGrade selects one of its entries.
    f.sheet.setGradeList({QStringLiteral("8秒导线"), QStringLiteral("一级图根")});
    f.sheet.setGrade(QStringLiteral("一级图根"));
    auto* combo1 = f.w->findChild<QComboBox*>(QStringLiteral("Combo1"));
    EXPECT_EQ(combo1->count(), 2);
    EXPECT_EQ(combo1->currentText(), QStringLiteral("一级图根"));
    // Editing the combo's text writes straight back to the model's grade.
    combo1->setEditText(QStringLiteral("自定义"));
    EXPECT_EQ(f.sheet.grade(), QStringLiteral("自定义"));
}
