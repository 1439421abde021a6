/*
 * Tests a text window that shows a GBK file with any mix of CR, CRLF and LF endings as LF text and
 * saves it back as GBK with CRLF. It also checks that QtUi opens the window without blocking, that
 * a missing file is reported in a message box instead of an empty window, and how filter texts
 * become Qt name filters.
 */
#include "platform/text_file.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/host_texts.h"
#include "platform/ui/qt_ui.h"
#include "platform/ui/text_window.h"
#include "test_support.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace kelvor;

TEST(TextWindow, ShowsGbkAndSavesCrLfGbk)
{
    test::TempHome home;
    const QString path = QStringLiteral("d:\\watch.txt");
    // The file mixes all three line endings: CRLF after the first line, a lone CR after the
    // second, and LF after the third.
    test::writeGbk(path, QStringLiteral("点名  X\r\nK1  100\rK2  200\n"));
    TextWindow w(path);
    EXPECT_EQ(w.editor()->toPlainText(), QStringLiteral("点名  X\nK1  100\nK2  200\n"));
    // The text already ends in a newline, so the appended paragraph adds an empty line before K3.
    w.editor()->appendPlainText(QStringLiteral("K3  300"));
    ASSERT_TRUE(w.save());
    // Each editor newline, the empty line included, is saved as CRLF, and nothing is added after
    // K3 because the text ends there.
    EXPECT_EQ(test::readBytes(path), encodeGbk(QStringLiteral("点名  X\r\nK1  100\r\nK2  200\r\n\r\nK3  300")));
}

TEST(TextWindow, OpeningReturnsAtOnce)
{
    test::TempHome home;
    writeTextLines(QStringLiteral("d:\\a.txt"), {QStringLiteral("x")});
    QtUi ui;
    // The count is taken before opening because windows from earlier tests may still be listed.
    const int before = int(TextWindow::openWindows().size());
    ui.openTextWindow(QStringLiteral("d:\\a.txt"));
    ASSERT_EQ(TextWindow::openWindows().size(), before + 1);
    TextWindow* w = TextWindow::openWindows().last();
    EXPECT_TRUE(w->isVisible());
    // A non-modal window means openTextWindow returned without waiting for it to close.
    EXPECT_FALSE(w->isModal());
    w->close();
}

TEST(TextWindow, AMissingFileIsSaidInsteadOfAnEmptyWindow)
{
    test::TempHome home;
    const int windows = int(TextWindow::openWindows().size());
    EXPECT_EQ(TextWindow::showFile(QStringLiteral("d:\\gone.txt")), nullptr);
    EXPECT_EQ(TextWindow::openWindows().size(), windows);
    QMessageBox* box = nullptr;
    // The box is not owned by a window, so it is looked for among the visible top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            box = b;
    ASSERT_NE(box, nullptr);
    // The drive letter is shown upper-cased even though the path was given as d:.
    EXPECT_EQ(box->text(), QStringLiteral("找不到文件：D:\\gone.txt"));
    box->close();

    // a window whose file went away keeps its text on reload and says so
    writeTextLines(QStringLiteral("d:\\a.txt"), {QStringLiteral("kept")});
    TextWindow* w = TextWindow::showFile(QStringLiteral("d:\\a.txt"));
    ASSERT_NE(w, nullptr);
    QFile::remove(home.path(QStringLiteral("d:\\a.txt")));
    w->reload();
    EXPECT_EQ(w->editor()->toPlainText(), QStringLiteral("kept\n"));
    // On reload the box belongs to the window, so it is found as a child rather than at top level.
    auto* said = w->findChild<QMessageBox*>();
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->text(), QStringLiteral("找不到文件：D:\\a.txt"));
    said->close();
    w->close();
}

TEST(QtUi, FilterTextsBecomeQtFilters)
{
    // A description and its pattern are split at the bar, and the pattern is offered in both upper
    // and lower case.
    EXPECT_EQ(qtNameFilters(QStringLiteral("平差结果文件(*.CG)|*.CG")),
              QStringList{QStringLiteral("平差结果文件(*.CG) (*.CG *.cg)")});
    // Two description-pattern pairs give two filters; the semicolon-joined patterns stay within
    // one filter.
    EXPECT_EQ(qtNameFilters(QStringLiteral("a|*.dx;*.txt|b|*.*")).size(), 2);
    EXPECT_EQ(qtNameFilters(QStringLiteral("模板文件(*.DWG)|*.DWG")),
              QStringList{QStringLiteral("模板文件(*.DWG) (*.DWG *.dxf *.DXF *.dwg)")})
        << "a drawing's DXF beside it";
    // Both a lone CR and CRLF become LF for display.
    EXPECT_EQ(displayText(QStringLiteral("a\rb\r\nc")), QStringLiteral("a\nb\nc"));
}
