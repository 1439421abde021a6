/*
 * Checks how SheetWindow shows and edits the workbook held by a SheetHost. The window follows the
 * host's workbook, cells, active cell and visibility. Typed text goes back to the host through the
 * table's model. Host cells count from 1 while model indexes count from 0, so host cell (r, c)
 * appears at model index (r-1, c-1). Other tests cover closing the window, the messages for
 * workbooks that fail to open, text running over empty cells, window placement on small screens,
 * columns widening for long numbers, and the folder that save-as starts in.
 */
#include "platform/paths.h"
#include "platform/scripted.h"
#include "platform/sheet/sheet_host.h"
#include "platform/ui/sheet_window.h"
#include "platform/zip_package.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::sheet;

TEST(SheetWindow, ShowsAndEditsTheActiveSheet)
{
    // Each test gets its own temporary home. home.ui is the interface the window asks and tells
    // through, and the test's answers and recorded messages pass through home.
    test::TempHome home;
    SheetHost host;
    SheetWindow w(host, home.ui);
    auto* stack = w.findChild<QStackedWidget*>();
    // Before any workbook, the stack shows the page named noWorkbook and the table's model has no
    // rows.
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("noWorkbook"));
    EXPECT_EQ(w.table()->model()->rowCount(), 0);

    Workbook book;
    book.sheets().append(Sheet(QStringLiteral("第二")));
    book.setActiveIndex(1);
    book.activeSheet().setCell(5, 5, QStringLiteral("011"));
    book.activeSheet().setActiveCell(7, 2);
    // The window follows the host. Once the host has a workbook, the empty page goes and the model
    // takes the full sheet size, not just the used range.
    host.setWorkbook(book);
    EXPECT_NE(stack->currentWidget()->objectName(), QStringLiteral("noWorkbook"));
    QAbstractItemModel* m = w.table()->model();
    EXPECT_EQ(m->rowCount(), MaxRows);
    EXPECT_EQ(m->columnCount(), MaxColumns);
    // Zero-based header 26 is the 27th column, so the letters roll over from Z to AA.
    EXPECT_EQ(m->headerData(26, Qt::Horizontal).toString(), QStringLiteral("AA"));
    // Host cell (5, 5) is model index (4, 4). The text 011 keeps its leading zero.
    EXPECT_EQ(m->data(m->index(4, 4)).toString(), QStringLiteral("011"));
    EXPECT_EQ(w.findChild<QTabBar*>(QStringLiteral("sheets"))->currentIndex(), 1);
    // setActiveCell(7, 2) means row 7, column 2. So the address box reads B7 and the table's
    // current index is model (6, 1).
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("address"))->text(), QStringLiteral("B7"));
    EXPECT_EQ(w.table()->currentIndex(), m->index(6, 1));

    // What a person types: numbers as numbers, other texts as they stand.
    const struct {
        const char* typed;
        QVariant held;
    } cases[] = {{"12.5", 12.5}, {"011", QStringLiteral("011")}, {"12.50", QStringLiteral("12.50")},
                 {"-3", -3.0},   {"地类", QStringLiteral("地类")}, {"", QVariant()}};
    // Each entry is typed into model (0, 0), which is host cell (1, 1). 12.5 and -3 are held as
    // doubles. 011 and 12.50 stay texts, so their written form is kept. Empty text leaves an
    // invalid QVariant.
    for (const auto& c : cases) {
        EXPECT_TRUE(m->setData(m->index(0, 0), QString::fromUtf8(c.typed), Qt::EditRole)) << c.typed;
        EXPECT_EQ(host.cell(1, 1), c.held) << c.typed;
    }

    // A command's write shows at once; the person's choice of cell is the active cell.
    host.setCell(3, 3, 45.23);
    // Host (3, 3) is model (2, 2). The model reads the host's write at once, with no reload of the
    // workbook.
    EXPECT_EQ(m->data(m->index(2, 2)).toString(), QStringLiteral("45.23"));
    // Model (9, 27) is host row 10, column 28. Column 28 is AB (Z is 26, AA 27, AB 28), so the
    // address reads AB10.
    w.table()->setCurrentIndex(m->index(9, 27));
    EXPECT_EQ(host.activeRow(), 10);
    EXPECT_EQ(host.activeColumn(), 28);
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("address"))->text(), QStringLiteral("AB10"));

    // Visibility is driven from the host: showing the host shows its window.
    host.setVisible(true);
    EXPECT_TRUE(w.isVisible());
}

TEST(SheetWindow, ClosingTheWindowEndsTheHost)
{
    test::TempHome home;
    SheetHosts hosts;
    // Wires the host set so that a host started afterwards gets a SheetWindow. The test then looks
    // for that window among the top-level widgets.
    showSheetWindows(hosts, home.ui);
    SheetHost* host = hosts.start();
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->hasWorkbook());
    host->setVisible(true);
    // A QPointer turns null once the widget it holds is deleted, which lets the check after the
    // close see the window gone.
    QPointer<QWidget> window;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<SheetWindow*>(w))
            window = w;
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    window->close();
    // Deletion after a close is posted as a DeferredDelete event. Sending those events now runs
    // it, so both the pointer and the host set can be checked here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    // Closing the window leaves the host set with no running host.
    EXPECT_EQ(hosts.running(), nullptr);
}

TEST(SheetWindow, AFileThatCannotBeReadIsToldInChinese)
{
    // each failure opening a workbook: the file once, then why in Chinese,
    // never the library's own words
    const struct {
        const char* name;
        const char* file;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"damaged workbook", "book_broken.xlsx", "PK but no zip", "不是有效的 .xlsx 文件"},
        {"zip without a workbook", "other.xlsx", buildZipPackage({{QStringLiteral("a.xml"), "<a/>"}}),
         "不是有效的 .xlsx 文件：没有工作簿部件"},
        {"broken sheet XML", "xml.xlsx",
         buildZipPackage({{QStringLiteral("xl/workbook.xml"), "<workbook><sheets><sheet"}}),
         "不是有效的 .xlsx 文件：xl/workbook.xml 第 1 行的 XML 有误"},
        {"quote without end", "open.csv", "a,\"b\r\n", "不是有效的 CSV 文件：引号没有结束"},
        {"missing file", "none.xlsx", QByteArray(), "文件未找到"},
    };
    // A fresh home for each case, so lastMessage sees only the message from this case's open.
    for (const auto& c : cases) {
        test::TempHome home;
        SheetHost host;
        SheetWindow w(host, home.ui);
        const QString path = home.path(QString::fromLatin1(c.file));
        // Empty bytes mean nothing is written, which gives the missing-file case.
        if (!c.bytes.isEmpty())
            test::writeBytes(path, c.bytes);
        // Supplies the path the open dialog will return, so openWorkbook runs with no person
        // present.
        home.answerOpen({path});
        w.openWorkbook();
        const QString text = test::lastMessage(home).value(QStringLiteral("text")).toString();
        // The expected message is a fixed prefix, then the full path, then a newline and the
        // case's reason.
        EXPECT_EQ(text, QStringLiteral("打开失败：") + path + QLatin1Char('\n') + QString::fromUtf8(c.reason)) << c.name;
    }
}

TEST(SheetWindow, ALongTextRunsOnOverEmptyCells)
{
    test::TempHome home;
    SheetHost host;
    SheetWindow w(host, home.ui);
    const QString longText = QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM 地类面积统计");
    Workbook book;
    book.activeSheet().setCell(1, 1, longText); // B1 and C1 empty: runs on
    book.activeSheet().setCell(2, 1, longText); // B2 holds a text: cut at A2's edge
    book.activeSheet().setCell(2, 2, QStringLiteral("x"));
    book.activeSheet().setCell(3, 1, 123456789012.0); // a number stays in its cell
    book.activeSheet().setActiveCell(10, 6);
    host.setWorkbook(book);
    // A fixed size and a shown window, so the viewport is really painted and grab returns its
    // pixels.
    w.resize(900, 600);
    w.show();
    QApplication::processEvents();

    QTableView* t = w.table();
    QAbstractItemModel* m = t->model();
    const QImage shot = t->viewport()->grab().toImage();
    const auto cell = [&](int row, int column) { return t->visualRect(m->index(row, column)); };
    // Cell (6, 3) is far from every text, so its centre gives the paper colour. Its right and
    // bottom edges must differ from paper, which shows the grid is drawn where nothing covers it.
    const QRgb paper = shot.pixel(cell(6, 3).center());
    // Counts dark pixels (grey below 128) inside a cell. It skips a margin of one or two pixels so
    // the cell's own grid lines are not counted as ink.
    const auto inked = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
            for (int x = r.left() + 1; x < r.right() - 1; ++x)
                n += qGray(shot.pixel(x, y)) < 128;
        return n;
    };
    // the grid is drawn where nothing runs over it
    EXPECT_NE(shot.pixel(cell(6, 3).right(), cell(6, 3).center().y()), paper);
    EXPECT_NE(shot.pixel(cell(6, 3).center().x(), cell(6, 3).bottom()), paper);
    // row 1: the text goes on into B1 and C1, with no line between A1 and B1 above it
    EXPECT_GT(inked(cell(0, 1)), 10);
    EXPECT_GT(inked(cell(0, 2)), 0);
    // Sampled two pixels below the top, on the right edges of A1 and B1. Paper colour there means
    // the vertical grid line was left out under the running text.
    EXPECT_EQ(shot.pixel(cell(0, 0).right(), cell(0, 0).top() + 2), paper);
    EXPECT_EQ(shot.pixel(cell(0, 1).right(), cell(0, 1).top() + 2), paper);
    // row 2: B2's own text only, the line before it drawn
    EXPECT_NE(shot.pixel(cell(1, 0).right(), cell(1, 0).top() + 2), paper);
    EXPECT_EQ(inked(cell(1, 2)), 0);
    // row 3: nothing of the number past A3
    EXPECT_EQ(inked(cell(2, 1)), 0);
    // a repaint of B1 alone shows the same
    t->viewport()->repaint(cell(0, 1));
    // A repaint of B1 alone must match the full paint. So the run-on text from A1 is also drawn
    // when only B1's area is repainted.
    const QImage again = t->viewport()->grab(cell(0, 1)).toImage();
    EXPECT_EQ(again, shot.copy(cell(0, 1)));
}

TEST(SheetWindow, OpensWithinTheScreensFreeArea)
{
    // Frame margins of 4 px left, right and bottom, and 30 px for the title above.
    const QMargins frame(4, 30, 4, 4);
    const struct {
        const char* name;
        QRect available;
        QRect placed;
    } cases[] = {
        {"room to spare: centred", QRect(0, 0, 1920, 1040), QRect(510, 233, 900, 600)},
        {"a screen just too low", QRect(0, 0, 1366, 600), QRect(233, 30, 900, 566)},
        {"a small screen beside another", QRect(1920, 0, 800, 600), QRect(1924, 30, 792, 566)},
    };
    for (const auto& c : cases) {
        // Centres the framed window in the free area and shrinks it to fit. For 1920x1040 the
        // framed size is 908x634, so the frame starts at (506, 203) and the client at (510, 233).
        // On a 600-high screen the client height is 600-34=566 at y 30, and x is
        // (1366-908)/2+4=233.
        const QRect placed = windowPlacement(QSize(900, 600), frame, c.available);
        EXPECT_EQ(placed, c.placed) << c.name;
        // In each case the frame added back around the client area must lie inside the available
        // area.
        EXPECT_TRUE(c.available.contains(placed.marginsAdded(frame))) << c.name;
    }

    // shown by its host, on the offscreen screen that is smaller than the window's usual size
    test::TempHome home;
    SheetHost host;
    SheetWindow w(host, home.ui);
    // Shown through its host on the offscreen platform, the real window must also fit within the
    // screen's free area, frame included.
    host.setVisible(true);
    QApplication::processEvents();
    ASSERT_TRUE(w.isVisible());
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w.frameGeometry())) << screen.height() << " " << w.frameGeometry().bottom();
    EXPECT_TRUE(screen.contains(w.geometry()));
}

TEST(SheetWindow, AColumnWidensToShowANumberWhole)
{
    test::TempHome home;
    SheetHost host;
    SheetWindow w(host, home.ui);
    Workbook book;
    book.activeSheet().setCell(1, 1, 3381500.123456789); // read with the workbook
    book.activeSheet().setCell(1, 3, QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM")); // a text runs on instead
    book.activeSheet().setCell(1, 4, 12.5);
    host.setWorkbook(book);
    host.setVisible(true);
    QTableView* t = w.table();
    QAbstractItemModel* m = t->model();
    // The usual width is read before any paint has had the chance to widen a column.
    const int usual = t->columnWidth(0);
    ASSERT_EQ(t->columnWidth(2), usual);
    // typed by a person, and written by a command
    ASSERT_TRUE(m->setData(m->index(1, 1), QStringLiteral("-519256.78912345"), Qt::EditRole));
    // The first edit types a long number into model (1, 1), host B2. This command write goes to
    // host (3, 5), which is model row 2, column E (index 4).
    host.setCell(3, 5, 1234567890123.25);

    // Paints the viewport by grabbing it, then runs posted events, so any widening asked for while
    // painting is applied.
    const auto settle = [&] {
        t->viewport()->grab();
        QApplication::processEvents();
    };
    settle();
    settle(); // widened once: painting again asks for nothing more
    const struct {
        const char* name;
        int column;
        bool wider;
    } cases[] = {
        {"a number read", 0, true},       {"a number typed", 1, true},   {"a long text", 2, false},
        {"a short number", 3, false},     {"a number a command wrote", 4, true},
    };
    // Column C's long text runs on into empty cells instead of widening, and column D's 12.5
    // already fits.
    for (const auto& c : cases) {
        const int width = t->columnWidth(c.column);
        EXPECT_EQ(width > usual, c.wider) << c.name;
        for (int row = 0; row < 3; ++row) {
            const QModelIndex i = m->index(row, c.column);
            const QString text = i.data().toString();
            if (text.isEmpty() || !c.wider)
                continue;
            // A widened column must hold each of its numbers' text in the table font, plus 4
            // pixels.
            EXPECT_GE(width, t->fontMetrics().horizontalAdvance(text) + 4) << c.name;
        }
    }
    // never narrowed by a shorter number
    const int wide = t->columnWidth(0);
    host.setCell(1, 1, 1.5);
    settle();
    EXPECT_EQ(t->columnWidth(0), wide);
}

TEST(SheetWindow, SaveAsStartsInTheWorkbooksFolder)
{
    test::TempHome home;
    // Records the file name the save dialog was asked with, so the starting place can be checked
    // after a cancel.
    test::SaveDialogRecorder ui(home.answers);
    SheetHost host;
    SheetWindow w(host, ui);
    // home.path turns the drive-letter path into a file under the temporary home, and the test
    // opens it as a CSV workbook.
    const QString path = home.path(QStringLiteral("d:\\maps\\areas.csv"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    test::writeBytes(path, "1,2\r\n");
    host.open(path);
    home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
    // The dialog answers Cancel, so saveAs only records where it would have started.
    w.saveAs();
    // The suggested name, once resolved, lies in the open workbook's own folder and keeps the
    // workbook's file name.
    EXPECT_EQ(QFileInfo(paths::resolve(ui.asked.fileName)).absolutePath(), QFileInfo(path).absolutePath());
    EXPECT_EQ(QFileInfo(ui.asked.fileName).fileName(), QStringLiteral("areas.csv"));
}
