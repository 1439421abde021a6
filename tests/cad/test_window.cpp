// The CAD host's window: what it shows, and how clicks and typing answer
// the host's command-line questions.
#include "cad/cad.h"
#include "cad/model/geom_snap.h"
#include "cad/ui/cad_view.h"
#include "cad/ui/cad_window.h"
#include "cad/ui/command_help.h"
#include "platform/paths.h"
#include "platform/ui/qt_ui.h"
#include "cad_host.h"
#include "window_person.h"

#include <QDir>
#include <QFontInfo>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextLayout>
#include <QTextDocument>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::errorOf;
using kelvor::test::Host;
using kelvor::test::Person;

namespace {

// Returns true when any UTF-16 code unit is at or above 0x4e00, the first CJK unified ideograph,
// so one Chinese character anywhere is enough; an empty string gives false. The help test uses it
// to check that each command's description is in Chinese.
bool chinese(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar ch) { return ch.unicode() >= 0x4e00; });
}

// Where pixels of the colour lie in the image.
QRect litArea(const QImage& img, QRgb colour)
{
    // Starts as a null QRect, and OR-ing in each matching 1x1 pixel grows it to the bounding box
    // of all matches. If no pixel matches, it stays empty, and the tests assert on isEmpty before
    // they trust its edges.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                r |= QRect(x, y, 1, 1);
    return r;
}

// Compares only the RGB bits, so alpha never splits a match. Each comparison adds 0 or 1, so the
// result is the number of pixels of exactly that colour.
int litCount(const QImage& img, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return n;
}

// What a selection on screen takes, by the names the test gave its entities.
QStringList namesSelectedOnScreen(Host& h, std::map<QString, QString>& names)
{
    // The set's scratch name is "text". SelectOnScreen is answered by whatever the test queued on
    // the host's person before calling this, so callers must queue the clicks and the ending key
    // first.
    SelectionSet& set = ScratchSelectionSet(h.doc(), QStringLiteral("text"));
    set.SelectOnScreen();
    QStringList got;
    // std::map::operator[] inserts an empty name for a handle the test never registered, so an
    // unexpected entity still shows up in the list as an empty string and makes the comparison
    // fail.
    for (Entity* e : set.entities())
        got << names[e->Handle()];
    return got;
}

} // namespace

// Each case pairs a colour index with the RGB the table gives it. The index -1 is expected to come
// back red, as index 1 does.
TEST(CadWindowColours, IndexColoursFollowTheStandardTable)
{
    struct Case {
        int aci;
        QRgb rgb;
    } cases[] = {
        {1, qRgb(255, 0, 0)},      {2, qRgb(255, 255, 0)},   {5, qRgb(0, 0, 255)},      {7, qRgb(255, 255, 255)},
        {8, qRgb(128, 128, 128)},  {10, qRgb(255, 0, 0)},    {11, qRgb(255, 127, 127)}, {12, qRgb(204, 0, 0)},
        {18, qRgb(76, 0, 0)},      {20, qRgb(255, 63, 0)},   {30, qRgb(255, 127, 0)},   {50, qRgb(255, 255, 0)},
        {90, qRgb(0, 255, 0)},     {130, qRgb(0, 255, 255)}, {170, qRgb(0, 0, 255)},    {210, qRgb(255, 0, 255)},
        {250, qRgb(51, 51, 51)},   {255, qRgb(255, 255, 255)}, {-1, qRgb(255, 0, 0)},
    };
    // Alpha is masked off on both sides, and the index is streamed on failure so the failing row
    // can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(aciColour(c.aci) & 0xffffff, c.rgb & 0xffffff) << "ACI " << c.aci;
}

// A fresh host keeps its window hidden until a command connects. After the connect and one pass of
// the event loop, the window must be shown maximized and titled with the application's caption,
// which includes the drawing's name.
TEST(CadWindow, StartsHiddenAndCommandsBringItForward)
{
    Host h;
    EXPECT_FALSE(h.win.isVisible());
    ASSERT_NE(ConnectToAutoCAD(h.home.context), nullptr);
    // Lets any show or maximize that the connect queued run before visibility is checked.
    QApplication::processEvents();
    EXPECT_TRUE(h.win.isVisible());
    EXPECT_TRUE(h.win.isMaximized());
    EXPECT_EQ(h.win.windowTitle(), h.app.Caption());
    EXPECT_TRUE(h.win.windowTitle().contains(h.doc().Name()));
}

TEST(CadWindow, ClosingStopsTheHostUntilAStartingCommand)
{
    // A modified drawing makes the close ask to save. The queued "No" answers that question, so
    // the close goes ahead and stops the host.
    Host h;
    h.showing({0, 0}, {100, 100});
    h.ms().AddLine({0, 0, 0}, {10, 10, 0});
    h.home.answer(QStringLiteral("button"), QStringLiteral("No")); // the drawing is not saved
    h.win.close();
    EXPECT_FALSE(h.win.isVisible());
    EXPECT_EQ(ConnectToAutoCAD(h.home.context), nullptr);
    // Two messages are expected: the save question from the close, then the one the plain connect
    // shows when it finds the host stopped. Index 1 is that second message.
    const QJsonArray shown = h.home.ui.messages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].toObject()[QStringLiteral("text")].toString(), QStringLiteral("AutoCAD 没有运行或版本不符合！"));
    EXPECT_EQ(shown[1].toObject()[QStringLiteral("title")].toString(), QStringLiteral("本功能需先启动AutoCAD系统"));
    // Attaching directly while the host is stopped fails with error 429, as errorOf reports it.
    EXPECT_EQ(errorOf([&] { attachCad(h.home.context); }), 429);

    // the starting variant runs it again, with one new empty drawing
    Application* started = ConnectToAutoCAD(h.home.context, {Forward::Visible}, ConnectFailure::Start);
    ASSERT_EQ(started, &h.app);
    ASSERT_TRUE(h.app.hasDocument());
    EXPECT_EQ(h.doc().ModelSpace().Count(), 0);
    EXPECT_EQ(h.win.scene().document(), &h.doc());
    EXPECT_TRUE(h.win.isVisible());
}

TEST(CadWindow, StartOrShowRunsTheHostAndOpensADrawingOnce)
{
    Host h;
    // Records every runningChanged emission from here on, so the close below is the first emission
    // and the start the later one.
    QSignalSpy running(&h.win, &CadHostWindow::runningChanged);
    h.home.answer(QStringLiteral("button"), QStringLiteral("No"));
    h.win.close();
    ASSERT_FALSE(h.app.running());

    const QString file = h.home.root() + QStringLiteral("/Site.dxf");
    {
        Document other(nullptr);
        other.ModelSpace().AddLine({0, 0, 0}, {5, 5, 0});
        writeDxf(other, file);
    }
    // Must start the stopped host, show the window and read the single line.
    h.win.startOrShow(file);
    QApplication::processEvents();
    EXPECT_TRUE(h.app.running());
    EXPECT_TRUE(h.win.isVisible());
    ASSERT_TRUE(h.app.hasDocument());
    EXPECT_EQ(h.doc().ModelSpace().Count(), 1);
    // The count is kept so the second call can prove that no further document was opened.
    const int open = h.app.DocumentsCount();
    // the same file again, in other letter case: brought forward, not read twice
    h.win.startOrShow(h.home.root() + QStringLiteral("/site.DXF"));
    EXPECT_EQ(h.app.DocumentsCount(), open);
    EXPECT_EQ(h.doc().ModelSpace().Count(), 1);
    // a missing file is named and the window still shows
    h.win.startOrShow(h.home.root() + QStringLiteral("/none.dxf"));
    EXPECT_TRUE(test::lastMessage(h.home).value("text").toString().contains(QStringLiteral("无法打开图形文件")));
    EXPECT_TRUE(h.win.isVisible());
    // At least two emissions are expected, false from the close and true from the restart; first
    // and last are checked rather than exact positions.
    ASSERT_GE(running.size(), 2);
    EXPECT_FALSE(running.first().first().toBool());
    EXPECT_TRUE(running.last().first().toBool());
}

// The box of a refused 打开 belongs to the drawing window, not to the
// toolbox that owns the dialogs, also when no window is active yet as the
// file dialog closes.
TEST(CadWindow, TheBoxOfARefusedOpeningBelongsToTheDrawingWindow)
{
    // The Qt UI is parented to a separate toolbox window, so the dialogs it raises have that
    // toolbox as their natural owner. The test checks that the refusal box is re-parented to the
    // drawing window instead.
    test::CadHost host;
    QMainWindow toolbox;
    toolbox.show();
    QtUi ui(&toolbox);
    CadHostWindow win(host.app, ui);
    win.show();
    QApplication::setActiveWindow(&win);
    QApplication::processEvents();
    const QString bad = host.home.path(QStringLiteral("d:\\bad.dxf"));
    // Only a SECTION group with nothing after it, so the reader refuses the file and the window
    // must show a box.
    test::writeBytes(bad, "  0\r\nSECTION\r\n");
    QWidget* over = nullptr;
    // A zero-delay timer fires once openDrawing's file dialog is running its own modal loop. The
    // nested timer then fires inside the message box's loop, which starts only after the dialog is
    // accepted.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The box's parent widget is recorded before the box is accepted, since accepting
                // ends the modal loop and openDrawing returns.
                over = box->parentWidget();
                box->accept();
            }
        });
        dialog->selectFile(bad);
        // Clears the active window just before the dialog closes. This sets up the case where
        // there is no active window for the box to be placed over.
        QApplication::setActiveWindow(nullptr);
        static_cast<QDialog*>(dialog)->accept();
    });
    win.openDrawing();
    // If no box appeared, over is still null and this fails as well.
    EXPECT_EQ(over, &win);
}

// A drawing the reader refuses for bytes that are no text: the person
// reads why, decoded, once at the command line and once in a box that wraps
// its text and stays within the screen.
TEST(CadWindow, ARefusedDrawingSaysWhyOnceInAWrappedBoxAndAtTheCommandLine)
{
    test::CadHost host;
    QtUi ui;
    CadHostWindow win(host.app, ui);
    // Forward::Visible shows the window, so the box later has a real screen to be measured
    // against.
    ConnectToAutoCAD(host.home.context, {Forward::Visible});
    QApplication::processEvents();
    // a folder name long enough that the box must wrap
    const QString folder = host.home.root() + QStringLiteral("/") + QString(QStringLiteral("外业测量成果资料")).repeated(8);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/layer.dxf");
    ASSERT_TRUE(QFile::copy(test::fixture(QStringLiteral("fixtures/fuzz/dxf_layer_not_gbk.dxf")), file));

    QString text;
    bool wraps = false, fits = false, whole = false;
    // Fires inside the modal loop of the box that startOrShow raises. Everything is measured
    // there, because the box is destroyed once accepted.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        wraps = label->wordWrap();
        // The box's outer frame must be no wider than the screen's available area.
        fits = box->frameGeometry().width() <= box->screen()->availableGeometry().width();
        // the label is tall enough for every line of its wrapped text
        whole = label->height() >= label->heightForWidth(label->width());
        box->accept();
    });
    win.startOrShow(file);

    EXPECT_TRUE(text.startsWith(QStringLiteral("无法打开图形文件"))) << text.toStdString();
    // No escaped byte sequences may appear: the offending bytes must be shown decoded.
    EXPECT_FALSE(text.contains(QStringLiteral("\\x"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("字节乱码"))) << text.toStdString();
    EXPECT_TRUE(wraps);
    EXPECT_TRUE(fits);
    EXPECT_TRUE(whole);
    // The reason is taken as the last line of the box's text, and it must appear exactly once in
    // the command history as well.
    const QString why = text.section(QLatin1Char('\n'), -1);
    ASSERT_TRUE(why.contains(QStringLiteral("不是"))) << text.toStdString();
    EXPECT_EQ(win.commandHistory()->toPlainText().count(why), 1) << win.commandHistory()->toPlainText().toStdString();
}

namespace {

// What a long read or write shows while it runs, watched from a timer
// inside it: the progress panel in the drawing's own view, and any other
// window that appears.
struct ProgressWatch {
    // The zero-interval timer fires only when the event loop gets control, so look() runs during a
    // read or write only if that work keeps processing events.
    explicit ProgressWatch(CadHostWindow& win)
        : win_(win)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(0);
    }
    // Each tick samples the state once. Labels and bar values are appended in order, so first() is
    // the earliest seen and last() the latest.
    void look()
    {
        ++ticks;
        if (QWidget* panel = win_.view()->progressPanel(); panel && panel->isVisible()) {
            // These flags start true and are only AND-ed, so one bad sample clears them for good.
            // If the panel is never seen they stay true, which is why callers first assert that
            // labels is not empty.
            inWindow = inWindow && panel->window() == &win_ && !panel->isWindow();
            windowShown = windowShown && win_.isVisible();
            if (auto* label = panel->findChild<QLabel*>())
                labels << label->text();
            if (auto* bar = panel->findChild<QProgressBar*>())
                values << bar->value();
        }
        // Any other visible top-level widget is recorded by class name. The tests require this
        // list to stay empty, so progress must not open a window of its own.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &win_ && w->isVisible())
                others << QString::fromLatin1(w->metaObject()->className());
    }
    // A reference: the watch must not outlive the window it samples.
    CadHostWindow& win_;
    QTimer timer_;
    int ticks = 0;
    bool inWindow = true, windowShown = true;
    QStringList labels, others;
    QList<int> values;
};

} // namespace

TEST(CadWindow, LongOpensAndSavesShowProgressWithTheFileNameAndKeepPainting)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    const QString file = h.home.root() + QStringLiteral("/Big.dxf");
    {
        Document big(nullptr);
        // Thirty thousand short lines make the file large enough that reading and writing it take
        // many event-loop turns.
        for (int i = 0; i < 30000; ++i)
            big.ModelSpace().AddLine({double(i), 0, 0}, {double(i), 10, 0});
        writeDxf(big, file);
    }
    // Guards the premise that the file is over 3 MiB (3 << 20 = 3,145,728 bytes); a smaller file
    // might finish before any tick.
    ASSERT_GT(QFileInfo(file).size(), 3 << 20);
    // A delay of 0 means the panel is not held back, so even the first samples can find it.
    h.win.setProgressDelay(0);

    // The save case runs after the open case and saves the drawing that case opened. That is why
    // its label names Big.dxf.
    const struct {
        const char* what;
        std::function<void()> run;
        const char* says;
    } cases[] = {
        {"open", [&] {
             h.home.answerOpen({file});
             h.win.openDrawing();
             ASSERT_EQ(h.doc().ModelSpace().Count(), 30000);
         }, "正在打开 Big.dxf"},
        {"save", [&] { ASSERT_TRUE(h.win.saveDrawing()); }, "正在保存 Big.dxf"},
    };
    for (const auto& c : cases) {
        // A new watch for each case. It is destroyed at the end of the iteration, which stops its
        // timer before the next case starts.
        ProgressWatch watch(h.win);
        c.run();
        ASSERT_FALSE(watch.labels.isEmpty()) << c.what;
        EXPECT_TRUE(watch.labels.first().contains(QString::fromUtf8(c.says))) << c.what;
        EXPECT_TRUE(watch.inWindow) << c.what;
        EXPECT_GT(watch.ticks, 0) << c.what; // events ran during the read
        EXPECT_EQ(watch.others, QStringList()) << c.what << ": no window of its own";
        // the panel is gone once the file is done
        EXPECT_EQ(h.win.view()->progressPanel(), nullptr) << c.what;
        EXPECT_EQ(h.win.findChild<QWidget*>(QStringLiteral("drawingProgress")), nullptr) << c.what;
    }
}

TEST(CadWindow, ClickAnswersGetPointWithThePaintedCoordinates)
{
    Host h;
    // a cross whose centre is painted somewhere between pixels
    const Point c{123.4, 56.7, 0};
    h.ms().AddLine({c.x - 20, c.y, 0}, {c.x + 20, c.y, 0})->setColor(1);
    h.ms().AddLine({c.x, c.y - 20, 0}, {c.x, c.y + 20, 0})->setColor(3);
    h.showing({90, 30}, {160, 80});
    const QImage img = h.image();
    // Colour 1 paints pure red and colour 3 pure green, so each line's lit area can be found by
    // its colour alone.
    const QRect horizontal = litArea(img, qRgb(255, 0, 0)), vertical = litArea(img, qRgb(0, 255, 0));
    ASSERT_FALSE(horizontal.isEmpty());
    ASSERT_FALSE(vertical.isEmpty());
    // The pixel where the painted lines meet: the column from the vertical line's centre and the
    // row from the horizontal line's centre.
    const QPoint at(vertical.center().x(), horizontal.center().y());

    Point got;
    // The click is queued first and then answers the GetPoint that follows. asked records that
    // exactly one point question was put.
    h.person.click(at);
    got = h.doc().Utility().GetPoint(QStringLiteral("指定点:"));
    EXPECT_EQ(h.person.asked, std::vector<Asking>{Asking::Point});
    // Tolerance is just over one pixel in drawing units. h.pixel() is drawing units per pixel; its
    // inverse is used as pixels per unit elsewhere.
    EXPECT_NEAR(got.x, c.x, 1.01 * h.pixel());
    EXPECT_NEAR(got.y, c.y, 1.01 * h.pixel());
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("指定点:")));
    // Once answered, no question is pending.
    EXPECT_FALSE(h.win.asking());
}

TEST(CadWindow, ADrawingOpenedFromOutsideShowsItsProgressInItsOwnWindow)
{
    // The window is not yet shown. startOrShow must show it and also display progress inside it
    // while reading.
    Host h; // not shown yet: the toolbox asks for the drawing
    const QString file = h.home.root() + QStringLiteral("/Sheet.dxf");
    {
        Document big(nullptr);
        for (int i = 0; i < 50000; ++i)
            big.ModelSpace().AddLine({double(i), 0, 0}, {double(i), 10, 0});
        writeDxf(big, file);
    }
    h.win.setProgressDelay(0);
    // the window paints while the file is read
    struct Paints : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            n += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    h.win.view()->installEventFilter(&paints);
    ProgressWatch watch(h.win);
    h.win.startOrShow(file);
    // Stopping the timer straight after the read keeps later idle ticks from adding samples taken
    // when no read is running.
    watch.timer_.stop();
    // Captured at once, so paints after the read cannot make a read that never painted look fine.
    const int paintedWhileReading = paints.n;
    ASSERT_EQ(h.doc().ModelSpace().Count(), 50000);
    ASSERT_FALSE(watch.labels.isEmpty());
    EXPECT_TRUE(watch.labels.first().contains(QStringLiteral("正在打开 Sheet.dxf")));
    EXPECT_TRUE(watch.windowShown);
    EXPECT_TRUE(watch.inWindow);
    EXPECT_EQ(watch.others, QStringList());
    EXPECT_GT(paintedWhileReading, 0);
    // the bar moves as the reader reads
    ASSERT_GE(watch.values.size(), 2);
    EXPECT_LT(watch.values.first(), watch.values.last());
    EXPECT_TRUE(std::is_sorted(watch.values.begin(), watch.values.end()));
    EXPECT_EQ(h.win.view()->progressPanel(), nullptr);
}

TEST(CadWindow, PickedPointsEchoTheDecimalsAPixelResolves)
{
    const struct {
        const char* what;
        Point a, b; // the view
        int decimals;
    } cases[] = {
        {"a sheet corner, pixels of about 0.1", {0, 0, 0}, {100, 100, 0}, 1},
        {"a detail, pixels of about 0.001", {10, 10, 0}, {11, 11, 0}, 3},
        {"a whole map, pixels of tens of units", {0, 0, 0}, {20000, 20000, 0}, 0},
    };
    for (const auto& c : cases) {
        Host h;
        h.showing(c.a, c.b);
        // Object snaps are off, so the echoed point is the raw click and not a snapped one.
        h.doc().SetVariable(QStringLiteral("OSMODE"), 0);
        // Offsetting from the centre keeps the click off round values, so decimals are really
        // shown.
        const QPoint at = h.win.view()->rect().center() + QPoint(7, 3);
        h.person.click(at);
        const Point got = h.doc().Utility().GetPoint(QStringLiteral("指定点:"));
        // The echo is what follows the last prompt in the history, for example "12.3,45.6". It is
        // split at the comma into x and y.
        const QString echo = h.win.commandHistory()->toPlainText().section(QStringLiteral("指定点:"), -1).trimmed();
        const QStringList xy = echo.split(QLatin1Char(','));
        ASSERT_EQ(xy.size(), 2) << c.what << ": " << echo.toStdString();
        for (int i = 0; i < 2; ++i) {
            const qsizetype dot = xy[i].indexOf(QLatin1Char('.'));
            // Decimals are the characters after the dot, or 0 if there is none. For "45.67" the
            // dot is at 2 and the size is 5, so 5 - 2 - 1 = 2.
            EXPECT_EQ(dot < 0 ? 0 : xy[i].size() - dot - 1, c.decimals) << c.what << ": " << echo.toStdString();
            // The echoed numbers must also stay within a pixel of the point that GetPoint
            // returned.
            EXPECT_NEAR(xy[i].toDouble(), i == 0 ? got.x : got.y, h.pixel()) << c.what << ": " << echo.toStdString();
        }
    }
}

TEST(CadWindow, ObjectSnapFollowsOsmode)
{
    struct Case {
        int osmode;
        // The snaps are selected by OSMODE bits: 1 is the end point, 512 is the nearest point, 513
        // is both, and 16385 is switched off, as the case comments say.
        double offsetPx; // click this far right of and above the line's end
        bool endpoint;   // the answer is exactly the end point
        bool onLine;     // the answer lies on the line
    } cases[] = {
        {0, 4, false, false},
        {1, 4, true, true},
        {1, 30, false, false},   // beyond the aperture
        {512, 4, false, true},   // nearest: dropped onto the line
        {513, 4, false, true},   // both: the nearer candidate, the line here
        {513, -4, true, true},   // beyond the end both land on it: the end point
        {16385, 4, false, false}, // snaps switched off
    };
    for (const Case& c : cases) {
        Host h;
        h.ms().AddLine({10, 10, 0}, {60, 10, 0});
        h.showing({0, 0}, {100, 100});
        h.doc().SetVariable(QStringLiteral("OSMODE"), c.osmode);
        // a point near the line's start, inside the line's span for the nearest snap
        const QPointF end = h.win.view()->toScreen({10, 10, 0});
        // Rounded to a whole pixel, because a real click lands on one. The same point is later
        // given to findSnap, so both sides see the same input.
        const QPointF at = QPointF((end + QPointF(c.offsetPx, -c.offsetPx)).toPoint()); // a click lands on a pixel
        h.person.click(at);
        const Point got = h.doc().Utility().GetPoint();
        // The end-point case needs exact equality with 10,10. Being on the line needs y within
        // 1e-9 of 10.
        EXPECT_EQ(got.x == 10 && got.y == 10, c.endpoint) << "osmode " << c.osmode << " at " << c.offsetPx;
        EXPECT_EQ(std::abs(got.y - 10) < 1e-9, c.onLine) << "osmode " << c.osmode << " at " << c.offsetPx;
        // the window hands the raw click over: the model snaps it as it snaps a scripted pick
        const double reach = 10 / h.win.view()->view().scale;
        // Whatever the window returns must be exactly what the model's own snap gives for the same
        // raw point, mode and reach.
        EXPECT_EQ(got, findSnap(h.doc(), h.win.view()->toDrawing(at), c.osmode, reach).p) << "osmode " << c.osmode;
    }
}

TEST(CadWindow, ClickNearAPolylineAnswersGetEntity)
{
    Host h;
    // The polyline runs from 10,10 to 50,10 and then up to 50,40. The point 50,25 lies on its
    // vertical edge.
    Entity* pl = h.ms().AddLightWeightPolyline({10, 10, 50, 10, 50, 40});
    Entity* other = h.ms().AddLine({10, 20, 0}, {40, 20, 0});
    h.showing({0, 0}, {100, 60});
    const QPointF onEdge = h.win.view()->toScreen({50, 25, 0});
    // Clicks 2 pixels right and 1 pixel down of that edge. The picked point must still land within
    // 3 pixels of 50,25.
    h.person.click(onEdge + QPointF(2, 1));
    Point pick;
    Entity* got = h.doc().Utility().GetEntity(pick, QStringLiteral("选择对象:"));
    EXPECT_EQ(got, pl);
    EXPECT_NEAR(pick.x, 50, 3 * h.pixel());
    EXPECT_NEAR(pick.y, 25, 3 * h.pixel());

    // the nearer of two wins
    h.person.click(h.win.view()->toScreen({30, 19.8, 0}));
    EXPECT_EQ(h.doc().Utility().GetEntity(pick), other);

    // empty space: the pick fails as an empty pick does
    h.person.click(h.win.view()->toScreen({80, 50, 0}));
    // A click with nothing nearby fails with Cancelled, the same error an empty pick gives.
    EXPECT_EQ(errorOf([&] { h.doc().Utility().GetEntity(pick); }), fail::Cancelled);
}

// A selected entity shows dashed at any size: about six of every ten pixels
// of its outline stay lit (a circle's short pieces once each restarted the
// dash and showed solid).
TEST(CadWindow, SelectedEntitiesShowDashedAtAnySize)
{
    const struct {
        const char* what;
        std::function<Entity*(Block&)> make;
    } cases[] = {
        {"a circle of ordinary size", [](Block& ms) { return ms.AddCircle({50, 50, 0}, 6); }},
        {"a circle larger than the view", [](Block& ms) { return ms.AddCircle({50, -900, 0}, 940); }},
        {"an arc", [](Block& ms) { return ms.AddArc({50, 50, 0}, 20, 0.3, 2.8); }},
        {"a line", [](Block& ms) { return ms.AddLine({10, 10, 0}, {90, 60, 0}); }},
        {"a polyline of short pieces",
         [](Block& ms) {
             std::vector<double> xy;
             for (int i = 0; i <= 200; ++i)
                 xy.insert(xy.end(), {10 + 0.4 * i, 30 + 5 * std::sin(i * 0.05)});
             return ms.AddLightWeightPolyline(xy);
         }},
    };
    for (const auto& c : cases) {
        Host h;
        Entity* e = c.make(h.ms());
        h.showing({0, 0}, {100, 100});
        // pixels not of the background
        const auto drawn = [&h] {
            const QImage img = h.image();
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += img.pixel(x, y) != img.pixel(0, 0);
            return n;
        };
        const int plain = drawn();
        h.win.view()->setHighlighted({e});
        const int shown = drawn();
        // At least 50 drawn pixels are needed for the ratio to mean anything.
        ASSERT_GT(plain, 50) << c.what;
        // Highlighted, the outline must keep between 40% and 80% of its plain pixels: fewer would
        // mean it vanished, more would mean it stayed solid.
        EXPECT_LT(shown, plain * 0.8) << c.what << ": " << shown << " of " << plain;
        EXPECT_GT(shown, plain * 0.4) << c.what << ": " << shown << " of " << plain;
    }
}

// While a command asks for a point, a rubber band runs from the answer's
// base to the pointer and MOVE, ROTATE and SCALE show their selection where
// the pointer would put it; a selection too large to outline shows its box.
TEST(CadWindow, RubberBandAndGhostFollowThePointer)
{
    // The band and the ghost are told apart from the drawing by these two greys.
    const QRgb band = qRgb(230, 230, 230), ghost = qRgb(160, 160, 160);
    const struct {
        const char* what;
        const char* command;
        int lines; // short lines beside the circle, selected with it
        Point to; // where the pointer is at the question (the base is 20,20)
        // a point the ghost passes through for the pointer at `at` (to, as a pixel holds it)
        Point (*lit)(const Point& at);
    } cases[] = {
        // the circle's point 35,30 as each command would leave it
        {"MOVE", "MOVE", 0, {70, 30, 0}, [](const Point& at) { return Point{15 + at.x, 10 + at.y, 0}; }},
        {"ROTATE by about a quarter turn", "ROTATE", 0, {20, 60, 0},
         [](const Point& at) {
             // The rotation angle is the direction from the base to the pointer. For the pointer
             // at 20,60 it is a quarter turn, and 35,30 (offset 15,10 from the base) lands at
             // 10,35.
             const double a = std::atan2(at.y - 20, at.x - 20);
             return Point{20 + 15 * std::cos(a) - 10 * std::sin(a), 20 + 15 * std::sin(a) + 10 * std::cos(a), 0};
         }},
        {"SCALE by about two", "SCALE", 0, {22, 20, 0},
         [](const Point& at) {
             // The factor is the pointer's distance from the base. At 22,20 the factor is 2, so
             // the offset 15,10 doubles and the point lands at 50,40.
             const double f = std::hypot(at.x - 20, at.y - 20);
             return Point{20 + 15 * f, 20 + 10 * f, 0};
         }},
        // the box's corner 25,25
        {"MOVE of a large selection, as its box", "MOVE", 1200, {70, 30, 0},
         [](const Point& at) { return Point{5 + at.x, 5 + at.y, 0}; }},
    };
    for (const auto& c : cases) {
        Host h;
        h.ms().AddCircle({30, 30, 0}, 5);
        for (int i = 0; i < c.lines; ++i)
            h.ms().AddLine({26 + 0.0007 * i, 28, 0}, {26 + 0.0007 * i, 28.5, 0});
        h.showing({0, 0}, {100, 100});
        // Rounds to the pixel, as a real pointer position would be.
        const auto screen = [&h](const Point& p) { return h.win.view()->toScreen(p).toPoint(); };
        QImage seen;
        QPoint bandAt, ghostAt; // where the view shows them as the pointer waits
        // Queued answers: ALL and Return, then a second Return to end the selection; a click for
        // the base at 20,20; then, while the second point is asked, the view is captured and Esc
        // ends the command.
        h.person
            .then([&h] {
                h.win.commandInput()->insert(QStringLiteral("ALL"));
                QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
                QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            })
            .click(screen({20, 20, 0}))
            .then([&] {
            QTest::mouseMove(h.win.view(), screen(c.to));
            seen = h.win.view()->grab().toImage();
            const Point at = h.win.view()->toDrawing(screen(c.to));
            // The band runs from the base to the pointer, so its midpoint is expected to be lit.
            bandAt = screen({(20 + at.x) / 2, (20 + at.y) / 2, 0});
            // the base is where the click's pixel lies, a little off 20,20;
            // a scale's ghost grows that offset with its factor
            const Point base = h.win.view()->toDrawing(screen({20, 20, 0}));
            // The offset of the pointer from the click's true base is applied to the ideal base
            // 20,20. A scale's ghost grows this offset by its factor.
            ghostAt = screen(c.lit({at.x - base.x + 20, at.y - base.y + 20, 0}));
            QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
        });
        // The queued actions run inside the questions this command asks, and the Esc makes the
        // command return.
        h.win.commandInput()->setText(QString::fromLatin1(c.command));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        ASSERT_FALSE(seen.isNull()) << c.what;
        // Counts pixels of the colour in a 7x7 square centred on the expected point, so being a
        // few pixels off still passes.
        const auto near = [&seen](QPoint at, QRgb colour) {
            return litCount(seen.copy(QRect(at - QPoint(3, 3), QSize(7, 7))), colour);
        };
        EXPECT_GT(near(bandAt, band), 0) << c.what << ": the band";
        EXPECT_GT(near(ghostAt, ghost), 0) << c.what << ": the ghost";
    }
    // PLINE: the band runs from the last point
    Host h;
    h.showing({0, 0}, {100, 100});
    QImage seen;
    QPoint mid;
    // Two clicks give PLINE its first segment. With the pointer at 50,90, the band from the last
    // point 50,10 must pass through 50,50.
    h.person.click(h.win.view()->toScreen({10, 10, 0})).click(h.win.view()->toScreen({50, 10, 0})).then([&] {
        QTest::mouseMove(h.win.view(), h.win.view()->toScreen({50, 90, 0}).toPoint());
        seen = h.win.view()->grab().toImage();
        mid = h.win.view()->toScreen({50, 50, 0}).toPoint();
        QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
    });
    h.win.commandInput()->setText(QStringLiteral("PLINE"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    EXPECT_GT(litCount(seen.copy(QRect(mid - QPoint(3, 3), QSize(7, 7))), band), 0);
}

// A box by two clicks or dragged with the button held; a drag that starts
// on an entity is a box too, not a pick.
TEST(CadWindow, BoxesAndClicksAnswerSelectOnScreen)
{
    struct Case {
        const char* name;
        bool drag;
        // The first corner is the from point. A second corner to its left makes a crossing; to its
        // right, a window.
        Point from, to; // to the left: crossing
        QStringList expected;
    } cases[] = {
        {"crossing", false, {50, 40, 0}, {10, 10, 0}, {"inside", "crossing"}},
        {"window", false, {10, 10, 0}, {50, 40, 0}, {"inside"}},
        {"crossing dragged", true, {50, 40, 0}, {10, 10, 0}, {"inside", "crossing"}},
        {"window dragged", true, {10, 10, 0}, {50, 40, 0}, {"inside"}},
        {"window dragged from on the line", true, {25, 24.9, 0}, {75, 45, 0}, {"crossing"}},
    };
    for (const Case& c : cases) {
        Host h;
        std::map<QString, QString> names;
        names[h.ms().AddLine({20, 20, 0}, {30, 30, 0})->Handle()] = QStringLiteral("inside");
        // The polyline extends from x 35 to 70, past the right edge of the 10..50 box, so only a
        // crossing takes it.
        names[h.ms().AddLightWeightPolyline({35, 25, 70, 25, 70, 28})->Handle()] = QStringLiteral("crossing");
        names[h.ms().AddCircle({80, 80, 0}, 5)->Handle()] = QStringLiteral("outside");
        h.showing({0, 0}, {100, 100});
        const QPoint from = h.win.view()->toScreen(c.from).toPoint(), to = h.win.view()->toScreen(c.to).toPoint();
        // The case is captured by value, because the queued action runs after this iteration's
        // local references could change.
        h.person.then([&h, from, to, c] {
            if (c.drag) {
                // A press, two moves and a release with the button held make a single drag. The
                // clicks branch below makes the same box with separate clicks.
                QTest::mousePress(h.win.view(), Qt::LeftButton, {}, from);
                QTest::mouseMove(h.win.view(), (from + to) / 2);
                QTest::mouseMove(h.win.view(), to);
                QTest::mouseRelease(h.win.view(), Qt::LeftButton, {}, to);
            } else {
                QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, from);
                QTest::mouseMove(h.win.view(), (from + to) / 2);
                QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, to);
            }
            // Return ends the on-screen selection.
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        });
        EXPECT_EQ(namesSelectedOnScreen(h, names), c.expected) << c.name;
    }
}

// W and C force a window or a crossing whatever way the box is drawn; a box
// without them goes by its direction. Only a crossing takes the line that
// leaves the box.
TEST(CadWindow, WindowAndCrossingBoxesSelectWhatTheyForce)
{
    const struct {
        const char* what;
        const char* typed;
        bool leftward; // second corner left of the first
        QStringList expected;
    } cases[] = {
        {"W from right to left", "W", true, {"inside"}},
        {"C from left to right", "c", false, {"inside", "leaving"}},
        {"a box to the left", "", true, {"inside", "leaving"}},
        {"a box to the right", "", false, {"inside"}},
    };
    for (const auto& c : cases) {
        Host h;
        std::map<QString, QString> names;
        names[h.ms().AddLine({20, 20, 0}, {30, 30, 0})->Handle()] = QStringLiteral("inside");
        // The circle spans x 33 to 57 and y 13 to 37, so it leaves the 10..50 by 10..40 box on the
        // right.
        names[h.ms().AddCircle({45, 25, 0}, 12)->Handle()] = QStringLiteral("leaving");
        names[h.ms().AddCircle({80, 80, 0}, 5)->Handle()] = QStringLiteral("outside");
        h.showing({0, 0}, {100, 100});
        const QPointF left = h.win.view()->toScreen({10, 10, 0}), right = h.win.view()->toScreen({50, 40, 0});
        h.person.then([&h, &c, left, right] {
            // An empty typed string means no forcing keyword is typed, and the box goes by its
            // direction. The lower-case "c" checks that keywords are matched case-insensitively.
            if (*c.typed) {
                h.win.commandInput()->insert(QString::fromLatin1(c.typed));
                QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            }
            // The two corners are clicked in reversed order for a leftward box.
            QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, (c.leftward ? right : left).toPoint());
            QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, (c.leftward ? left : right).toPoint());
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        });
        EXPECT_EQ(namesSelectedOnScreen(h, names), c.expected) << c.what;
    }
}

TEST(CadWindow, SelectionClicksAddShiftRemovesAndEscLeavesTheSetAlone)
{
    Host h;
    Entity* a = h.ms().AddLine({10, 10, 0}, {20, 10, 0});
    Entity* b = h.ms().AddLine({10, 30, 0}, {20, 30, 0});
    h.showing({0, 0}, {40, 40});
    const QPointF onA = h.win.view()->toScreen({15, 10, 0}), onB = h.win.view()->toScreen({15, 30, 0});
    h.person.then([&] {
        // Clicks add a and b, the shift-click takes a out again, and the right button ends the
        // selection, leaving only b.
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onA.toPoint());
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onB.toPoint());
        QTest::mouseClick(h.win.view(), Qt::LeftButton, Qt::ShiftModifier, onA.toPoint());
        QTest::mouseClick(h.win.view(), Qt::RightButton, {}, onA.toPoint()); // the right button ends it
    });
    SelectionSet& set = ScratchSelectionSet(h.doc(), QStringLiteral("text"));
    set.SelectOnScreen();
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.Item(0), b);

    // A click on a followed by Esc must leave the set exactly as the previous selection left it.
    h.person.then([&] {
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onA.toPoint());
        QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
    });
    set.SelectOnScreen();
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.Item(0), b);
    (void)a;
}

TEST(CadWindow, TypedAnswers)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    Utility& u = h.doc().Utility();

    // Two numbers give a point with z 0; three numbers set z as well.
    h.person.type(QStringLiteral("12.5,30"));
    EXPECT_EQ(u.GetPoint(QStringLiteral("指定点:")), (Point{12.5, 30, 0}));
    h.person.type(QStringLiteral("1,2,3.5"));
    EXPECT_EQ(u.GetPoint(), (Point{1, 2, 3.5}));

    // Esc fails the question with Cancelled, while an empty Enter fails with NullInput.
    h.person.key(Qt::Key_Escape);
    EXPECT_EQ(errorOf([&] { u.GetPoint(); }), fail::Cancelled);
    h.person.key(Qt::Key_Return);
    EXPECT_EQ(errorOf([&] { u.GetPoint(); }), fail::NullInput);

    // GetString(true) keeps the space inside the answer. With false, an empty Enter gives an empty
    // string.
    h.person.type(QStringLiteral("两个 词"));
    EXPECT_EQ(u.GetString(true), QStringLiteral("两个 词"));
    h.person.key(Qt::Key_Return);
    EXPECT_EQ(u.GetString(false), QString());
    h.person.type(QStringLiteral("2.75"));
    EXPECT_EQ(u.GetReal(), 2.75);
    // not a number: asked again
    h.person.type(QStringLiteral("abc")).type(QStringLiteral("7"));
    EXPECT_EQ(u.GetInteger(), 7);

    // the caller's default for an empty answer
    h.person.key(Qt::Key_Return);
    EXPECT_EQ(askReal(u, CommandLinePrompt(QStringLiteral("距离"), QStringLiteral("1.5")), 1.5), 1.5);
    h.person.key(Qt::Key_Space); // the space bar is Enter too
    EXPECT_EQ(askInteger(u, QStringLiteral("个数<4>:"), 4), 4);

    // The keywords set here let "n" select "No".
    u.InitializeUserInput(0, QStringLiteral("Yes No"));
    h.person.type(QStringLiteral("n"));
    EXPECT_EQ(u.GetKeyword(QStringLiteral("是否注记面积值？[Y/N]<N>:")), QStringLiteral("No"));

    // a keyword where a point is asked
    u.InitializeUserInput(0, QStringLiteral("Close"));
    h.person.type(QStringLiteral("c"));
    EXPECT_EQ(errorOf([&] { u.GetPoint(); }), fail::Keyword);
    EXPECT_EQ(u.GetInput(), QStringLiteral("Close"));

    // After every question the prompt returns to the idle command prompt, and each prompt and its
    // answer stay on one history line.
    EXPECT_EQ(h.win.promptLabel()->text(), QStringLiteral("命令:"));
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("指定点:12.5,30")));
}

TEST(CadWindow, TypedNumbersADrawingCannotHoldAreAskedAgain)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    Utility& u = h.doc().Utility();
    // Each value is not finite or overflows a double, so it is refused and the valid answer after
    // it is taken.
    for (const char* bad : {"nan,5", "inf,0", "-inf,2", "1e400,0", "1e309,0", "0,-1e309", "1,2,nan"}) {
        h.person.type(QString::fromLatin1(bad)).type(QStringLiteral("3,4"));
        EXPECT_EQ(u.GetPoint(), (Point{3, 4, 0})) << bad;
    }
    for (const char* bad : {"nan", "inf", "-inf", "1e400", "-1e309"}) {
        h.person.type(QString::fromLatin1(bad)).type(QStringLiteral("2.5"));
        EXPECT_EQ(u.GetReal(), 2.5) << bad;
    }
    // Each bad value costs two questions, one refused and one answered: 7 points and 5 reals give
    // 12 × 2 = 24.
    EXPECT_EQ(h.person.asked.size(), 24u);
}

TEST(CadWindow, OtherWindowsTakeNoInputWhileAQuestionWaits)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    QPushButton other(QStringLiteral("别的窗口"));
    other.show();
    int pressed = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++pressed; });
    h.person.then([&] {
        // This click comes while the question waits and must not reach the button. The same click
        // after the answer counts once.
        QTest::mouseClick(&other, Qt::LeftButton);
        QTest::keyClicks(h.win.commandInput(), QStringLiteral("5,6"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    });
    EXPECT_EQ(h.doc().Utility().GetPoint(), (Point{5, 6, 0}));
    EXPECT_EQ(pressed, 0);
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
}

TEST(CadWindow, AQuestionShowsAHiddenWindow)
{
    Host h;
    ASSERT_FALSE(h.win.isVisible());
    // Runs at the moment the question is put. The window must already be visible then, although it
    // was hidden before.
    h.person.then([&] {
        EXPECT_TRUE(h.win.isVisible());
        QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
    });
    EXPECT_EQ(errorOf([&] { h.doc().Utility().GetPoint(); }), fail::Cancelled);
    EXPECT_TRUE(h.app.Visible());
}

TEST(CadWindow, ZoomWindowAndZoomExtentsSetTheView)
{
    Host h;
    h.ms().AddLine({1000, 2000, 0}, {1400, 2100, 0});
    ConnectToAutoCAD(h.home.context);
    QApplication::processEvents();

    struct Case {
        Box box;
        bool extents;
    } cases[] = {{{100, 200, 300, 260}, false}, {{-5, -5, 5, 50}, false}, {{1000, 2000, 1400, 2100}, true}};
    for (const Case& c : cases) {
        if (c.extents)
            h.app.ZoomExtents();
        else
            h.app.ZoomWindow({c.box.minX, c.box.minY, 0}, {c.box.maxX, c.box.maxY, 0});
        const Box v = h.win.view()->view().visible();
        const double px = h.pixel();
        // The asked box must fit in the visible area widened by one pixel on each side.
        EXPECT_TRUE(c.box.inside(Box{v.minX - px, v.minY - px, v.maxX + px, v.maxY + px}));
        // one side fills the view; the extents leave a small margin on it
        const double lo = c.extents ? 4 * px : 0, hi = c.extents ? 40 * px : 2 * px;
        const auto fills = [&](double shown, double wanted) { return shown - wanted >= lo && shown - wanted < hi; };
        EXPECT_TRUE(fills(v.maxX - v.minX, c.box.maxX - c.box.minX) || fills(v.maxY - v.minY, c.box.maxY - c.box.minY))
            << c.box.minX;
        // Both centres must agree within a pixel.
        EXPECT_NEAR((v.minX + v.maxX) / 2, (c.box.minX + c.box.maxX) / 2, px);
        EXPECT_NEAR((v.minY + v.maxY) / 2, (c.box.minY + c.box.maxY) / 2, px);
    }
    // the window stays after a resize
    h.win.showNormal();
    h.win.resize(500, 400);
    QApplication::processEvents();
    h.app.ZoomWindow({100, 200, 0}, {300, 260, 0});
    h.win.resize(800, 500);
    QApplication::processEvents();
    const Box v = h.win.view()->view().visible();
    // After the window grows, the asked area must still be visible, within one drawing unit.
    EXPECT_TRUE((Box{100, 200, 300, 260}).inside(Box{v.minX - 1, v.minY - 1, v.maxX + 1, v.maxY + 1}));
}

TEST(CadWindow, DrawingChangesShowAtOnce)
{
    Host h;
    // The layer is red, so an entity with its colour left ByLayer paints red.
    h.doc().Layers().Add(QStringLiteral("JMD")).Color = 1;
    h.showing({0, 0}, {100, 100});
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    EXPECT_EQ(litCount(h.image(), red), 0);

    Entity* line = h.ms().AddLine({10, 50, 0}, {90, 50, 0});
    line->setLayer(QStringLiteral("JMD"));
    EXPECT_GT(litCount(h.image(), red), 100);

    // An entity's own colour overrides the layer's: red goes and blue comes.
    line->setColor(5);
    EXPECT_EQ(litCount(h.image(), red), 0);
    EXPECT_GT(litCount(h.image(), blue), 100);

    line->Move({0, 0, 0}, {0, 30, 0});
    const QRect at = litArea(h.image(), blue);
    // The move adds 30 to y, so the line at y 50 must now be painted at y 80, within 1.5 pixels.
    EXPECT_NEAR(at.center().y(), h.win.view()->toScreen({0, 80, 0}).y(), 1.5);

    line->setColor(ColorByLayer);
    // Turning the layer off changes only the layer table, yet the view must repaint without the
    // line.
    h.doc().Layers().Item(QStringLiteral("JMD")).LayerOn = false; // a table change, no entity touched
    EXPECT_EQ(litCount(h.image(), red), 0);
    h.doc().Layers().Item(QStringLiteral("JMD")).LayerOn = true;
    EXPECT_GT(litCount(h.image(), red), 100);

    line->Delete();
    EXPECT_EQ(litCount(h.image(), red), 0);
}

TEST(CadWindow, BlocksWidthsAndTextsArePainted)
{
    Host h;
    Document& d = h.doc();
    Block& blk = d.BlocksAdd({0, 0, 0}, QStringLiteral("MARK"));
    // ByBlock gives the line the insert's colour, red, while the circle keeps its own green.
    blk.AddLine({-1, 0, 0}, {1, 0, 0})->setColor(ColorByBlock);
    blk.AddCircle({0, 0, 0}, 1)->setColor(3);
    Entity* ref = h.ms().InsertBlock({50, 50, 0}, QStringLiteral("MARK"), 10, 10, 1, M_PI / 2);
    ref->setColor(1);
    Entity* wide = h.ms().AddLightWeightPolyline({10, 10, 40, 10});
    wide->setConstantWidth(4);
    wide->setColor(5);
    Entity* text = h.ms().AddText(QStringLiteral("房屋"), {60, 10, 0}, 6);
    text->setColor(2);
    h.showing({0, 0}, {100, 100});
    const QImage img = h.image();
    // Pixels per drawing unit, the inverse of h.pixel().
    const double px = 1 / h.pixel();

    // the block's line, turned upright by the insertion, in the insert's colour
    const QRect redArea = litArea(img, qRgb(255, 0, 0));
    EXPECT_NEAR(redArea.height(), 20 * px, 2);
    // The turned line is upright, so its red area is at most 2 pixels wide.
    EXPECT_LE(redArea.width(), 2);
    EXPECT_NEAR(litArea(img, qRgb(0, 255, 0)).width(), 20 * px, 2);
    // a width of 4 drawing units
    EXPECT_NEAR(litArea(img, qRgb(0, 0, 255)).height(), 4 * px, 2);
    // the text inside its box: two characters of the height's width each
    const QRect yellow = litArea(img, qRgb(255, 255, 0));
    ASSERT_FALSE(yellow.isEmpty());
    // Two characters of height 6, each 6 wide, span 60..72 by 10..16. Taking the top-left corner
    // at y 16 accounts for screen y growing downwards.
    const QRectF box(h.win.view()->toScreen({60, 16, 0}), h.win.view()->toScreen({72, 10, 0}));
    EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(QRectF(yellow))) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height() << " vs " << yellow.x() << "," << yellow.y() << " " << yellow.width() << "x" << yellow.height();
    // The yellow text must fill more than 70% of that width, so it is not painted at a tiny size.
    EXPECT_GT(yellow.width(), box.width() * 0.7);
}

// Kept entities of kinds the host does not model are drawn, in their
// colours; the rest stays undrawn.
TEST(CadWindow, ForeignEntitiesAreDrawnWhereSimple)
{
    Host h;
    QByteArray dxf;
    // Writes each group as a right-justified three-character code and the value, each followed by
    // CR LF. Group 0 with SECTION gives "  0", then "SECTION".
    auto put = [&dxf](std::initializer_list<std::pair<int, const char*>> groups) {
        for (const auto& [code, value] : groups)
            dxf += QByteArray::number(code).rightJustified(3, ' ') + "\r\n" + value + "\r\n";
    };
    // Block *D1 holds a line from 70,60 to 90,70 with colour group 62 set to 0, ByBlock; the
    // dimension below refers to this block.
    put({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "*D1"}, {70, "1"}, {10, "0"}, {20, "0"}, {30, "0"},
         {3, "*D1"}, {0, "LINE"}, {8, "0"}, {62, "0"}, {10, "70"}, {20, "60"}, {11, "90"}, {21, "70"}, {0, "ENDBLK"},
         {8, "0"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    // a spline through its fit points; its control points lie far off
    put({{0, "SPLINE"}, {8, "0"}, {62, "1"}, {70, "8"}, {71, "3"}, {10, "10"}, {20, "90"}, {10, "30"}, {20, "95"},
         {11, "10"}, {21, "10"}, {11, "20"}, {21, "20"}, {11, "30"}, {21, "10"}});
    put({{0, "SPLINE"}, {8, "0"}, {62, "6"}, {10, "40"}, {20, "10"}, {10, "50"}, {20, "20"}, {10, "60"}, {20, "10"}});
    // Centre 20,40 with a major axis of 10 and a ratio of 0.5, over parameters 0 to 2π. That is a
    // full ellipse filling 10..30 by 35..45.
    put({{0, "ELLIPSE"}, {8, "0"}, {62, "3"}, {10, "20"}, {20, "40"}, {11, "10"}, {21, "0"}, {40, "0.5"}, {41, "0"},
         {42, "6.283185307179586"}});
    put({{0, "SOLID"}, {8, "0"}, {62, "4"}, {10, "40"}, {20, "35"}, {11, "60"}, {21, "35"}, {12, "40"}, {22, "45"},
         {13, "60"}, {23, "45"}});
    put({{0, "3DFACE"}, {8, "0"}, {62, "5"}, {10, "70"}, {20, "35"}, {11, "90"}, {21, "35"}, {12, "90"}, {22, "45"},
         {13, "70"}, {23, "45"}});
    put({{0, "HATCH"}, {8, "0"}, {62, "2"}, {10, "0"}, {20, "0"}, {2, "SOLID"}, {70, "1"}, {71, "0"}, {91, "1"},
         {92, "2"}, {72, "0"}, {73, "1"}, {93, "4"}, {10, "10"}, {20, "60"}, {10, "30"}, {20, "60"}, {10, "30"},
         {20, "70"}, {10, "10"}, {20, "70"}, {97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}});
    // edges: a line, the upper half circle and, clockwise, the lower half of a smaller one
    put({{0, "HATCH"}, {8, "0"}, {62, "8"}, {10, "0"}, {20, "0"}, {2, "ANSI31"}, {70, "0"}, {71, "0"}, {91, "1"},
         {92, "1"}, {93, "3"}, {72, "1"}, {10, "40"}, {20, "60"}, {11, "60"}, {21, "60"}, {72, "2"}, {10, "50"},
         {20, "60"}, {40, "10"}, {50, "0"}, {51, "180"}, {73, "1"}, {72, "2"}, {10, "50"}, {20, "60"}, {40, "5"},
         {50, "0"}, {51, "180"}, {73, "0"}, {97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}});
    put({{0, "DIMENSION"}, {8, "0"}, {62, "9"}, {2, "*D1"}, {10, "90"}, {20, "70"}, {70, "32"}});
    put({{0, "MLINE"}, {8, "0"}, {62, "30"}, {10, "50"}, {20, "85"}, {11, "50"}, {21, "85"}, {11, "60"}, {21, "90"}});
    put({{0, "ENDSEC"}, {0, "EOF"}});
    // paths::resolve maps the drive-letter path to a real folder, and the host opens the same
    // drive-letter name.
    QDir().mkpath(paths::resolve(QStringLiteral("d:\\maps")));
    QFile f(paths::resolve(QStringLiteral("d:\\maps\\shapes.dxf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dxf);
    f.close();
    h.app.DocumentsOpen(QStringLiteral("d:\\maps\\shapes.dxf"));
    // Nine entities are kept: two splines, the ellipse, solid, 3D face, two hatches, the dimension
    // and the multiline.
    ASSERT_EQ(h.ms().Count(), 9);
    h.showing({0, 0}, {100, 100});
    const QImage img = h.image();

    const struct {
        const char* what;
        int aci;
        cad::Box box; // drawing units
        // Most shapes must meet their box within 2 pixels. The pattern hatch is allowed 12,
        // because its lines touch its edges only where they cross them.
        int slack = 2; // pixels
    } drawn[] = {
        {"spline through its fit points", 1, {10, 10, 30, 20}},
        {"spline along its control points", 6, {40, 10, 60, 20}},
        {"ellipse", 3, {10, 35, 30, 45}},
        {"solid", 4, {40, 35, 60, 45}},
        {"3D face", 5, {70, 35, 90, 45}},
        {"hatch of a polyline path", 2, {10, 60, 30, 70}},
        // its pattern's lines reach its edges only where they cross them
        {"hatch of line and arc edges", 8, {40, 55, 60, 70}, 12},
        {"dimension by its block, ByBlock in its colour", 9, {70, 60, 90, 70}},
    };
    for (const auto& d : drawn) {
        const QRect lit = litArea(img, aciColour(d.aci));
        // Screen y grows downwards, so the box's top-left on screen comes from its minimum x and
        // maximum y.
        const QPointF lo = h.win.view()->toScreen({d.box.minX, d.box.maxY, 0});
        const QPointF hi = h.win.view()->toScreen({d.box.maxX, d.box.minY, 0});
        EXPECT_NEAR(lit.left(), lo.x(), d.slack) << d.what;
        EXPECT_NEAR(lit.top(), lo.y(), d.slack) << d.what;
        EXPECT_NEAR(lit.right(), hi.x(), d.slack) << d.what;
        EXPECT_NEAR(lit.bottom(), hi.y(), d.slack) << d.what;
    }
    // the solid is filled, the 3D face only edged
    const QPointF middle = h.win.view()->toScreen({50, 40, 0}), face = h.win.view()->toScreen({80, 40, 0});
    // The solid's centre is painted in its colour, while the 3D face's centre stays at RGB 0.
    EXPECT_EQ(img.pixel(middle.toPoint()) & 0xffffff, aciColour(4) & 0xffffff);
    EXPECT_EQ(img.pixel(face.toPoint()) & 0xffffff, 0u);
    EXPECT_EQ(litCount(img, aciColour(30)), 0) << "a multiline is not drawn";
}

TEST(CadWindow, FileMenuOpensSavesAndNamesTheDrawing)
{
    Host h;
    h.ms().AddLine({0, 0, 0}, {5, 5, 0});
    // The queued answer gives the save dialog a path, so saveDrawingAs succeeds and renames the
    // drawing.
    h.home.answer(QStringLiteral("save"), QStringLiteral("d:\\maps\\a.dxf"));
    QDir().mkpath(h.home.path(QStringLiteral("d:\\maps")));
    ASSERT_TRUE(h.win.saveDrawingAs());
    EXPECT_EQ(h.doc().Name(), QStringLiteral("a.dxf"));
    EXPECT_TRUE(h.win.windowTitle().contains(QStringLiteral("a.dxf")));

    // A new drawing adds a second document with no entities and becomes the current one.
    h.win.newDrawing();
    EXPECT_EQ(h.app.DocumentsCount(), 2);
    EXPECT_EQ(h.doc().ModelSpace().Count(), 0);

    // the drawing open already, named in other letters: shown and told, no
    // second copy and no error
    cad::Document& a = h.app.DocumentsItem(0);
    // The open dialog's answer names a.dxf in different letter case. It must switch back to that
    // document, log that it is already open in the history, and raise no message box.
    h.home.answerOpen({QStringLiteral("D:\\MAPS\\A.DXF")});
    h.win.openDrawing();
    EXPECT_EQ(h.app.DocumentsCount(), 2);
    EXPECT_EQ(&h.doc(), &a);
    EXPECT_EQ(h.win.scene().document(), &a);
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("图形已打开：D:\\maps\\a.dxf")))
        << h.win.commandHistory()->toPlainText().toStdString();
    EXPECT_EQ(h.home.ui.messages().size(), 0);

    // A copy has the same content under a new name, so opening it adds a third document with one
    // line, shown in the scene.
    ASSERT_TRUE(QFile::copy(paths::resolve(QStringLiteral("d:\\maps\\a.dxf")), h.home.path(QStringLiteral("d:\\maps\\b.dxf"))));
    h.home.answerOpen({QStringLiteral("d:\\maps\\b.dxf")});
    h.win.openDrawing();
    EXPECT_EQ(h.app.DocumentsCount(), 3);
    EXPECT_EQ(h.doc().ModelSpace().Count(), 1);
    EXPECT_EQ(h.win.scene().document(), &h.doc());
    EXPECT_EQ(h.win.scene().itemCount(), 1);

    // a file that is no drawing: a message, nothing opened
    test::writeGbk(QStringLiteral("d:\\maps\\bad.dxf"), QStringLiteral("  0\r\nSECTION\r\n  2\r\n"));
    h.home.answerOpen({QStringLiteral("d:\\maps\\bad.dxf")});
    h.win.openDrawing();
    EXPECT_EQ(h.app.DocumentsCount(), 3);
    const QJsonArray shown = h.home.ui.messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].toObject()[QStringLiteral("text")].toString().startsWith(QStringLiteral("无法打开图形文件")));

    // a cancelled dialog does nothing
    h.home.answerOpen({});
    h.win.openDrawing();
    EXPECT_EQ(h.app.DocumentsCount(), 3);
}

TEST(CadWindow, ClosingWhileACommandWaitsCancelsItOnlyWhenTheWindowCloses)
{
    const struct {
        const char* what;
        QString button;
        bool closes;
    } cases[] = {
        {"Cancel: the question still waits and is answered afterwards", QStringLiteral("Cancel"), false},
        {"No: the window closes and the question is cancelled", QStringLiteral("No"), true},
    };
    for (const auto& c : cases) {
        Host h;
        h.showing({0, 0}, {100, 100});
        // The drawing must be modified so that closing asks about saving, and the queued button
        // answers that question.
        h.ms().AddLine({0, 0, 0}, {10, 10, 0}); // a change to ask about
        h.home.answer(QStringLiteral("button"), c.button);
        bool waitedOn = false;
        h.person.then([&] {
            // Closes while GetPoint waits. With Cancel the question must still be pending so typed
            // input can answer it; with No the question is cancelled.
            h.win.close(); // while the point is asked
            waitedOn = h.win.asking() == Asking::Point;
            if (waitedOn) {
                h.win.commandInput()->setText(QStringLiteral("3,4"));
                QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            }
        });
        const int error = errorOf([&] { h.doc().Utility().GetPoint(QStringLiteral("指定点:")); });
        EXPECT_EQ(waitedOn, !c.closes) << c.what;
        EXPECT_EQ(error, c.closes ? fail::Cancelled : 0) << c.what;
        EXPECT_EQ(h.app.running(), !c.closes) << c.what;
        // Each queued answer must have been used up.
        EXPECT_TRUE(h.home.answers.empty()) << c.what;
    }
}

TEST(CadWindow, ClosingAsksToSaveModifiedDrawings)
{
    const QString file = QStringLiteral("d:\\maps\\m.dxf");
    enum Change { None, Entity, LayerColour, Variable };
    const struct {
        const char* what;
        bool named;
        Change change;
        QStringList answers; // button, then a save path when asked
        bool closes;
        // -1 means the save file must not exist at the end; otherwise it is the expected number of
        // entities read back.
        int entitiesInFile; // -1: no file
    } cases[] = {
        {"an unchanged drawing closes without a question", true, None, {}, true, 0},
        {"a new empty drawing too", false, None, {}, true, -1},
        {"No discards the change", true, Entity, {QStringLiteral("No")}, true, 0},
        {"Yes saves it to its file", true, Entity, {QStringLiteral("Yes")}, true, 1},
        {"Yes on a new drawing asks for a name", false, Entity, {QStringLiteral("Yes"), file}, true, 1},
        {"a cancelled name keeps the window open", false, Entity, {QStringLiteral("Yes"), QString()}, false, -1},
        {"Cancel keeps the window open", true, Entity, {QStringLiteral("Cancel")}, false, 0},
        {"a layer's colour is a change", true, LayerColour, {QStringLiteral("Cancel")}, false, 0},
        {"a saved variable is a change", true, Variable, {QStringLiteral("Cancel")}, false, 0},
    };
    for (const auto& c : cases) {
        Host h;
        QDir().mkpath(h.home.path(QStringLiteral("d:\\maps")));
        // Named cases save an empty drawing to the file, open it and close document 0. The file
        // therefore holds 0 entities until a Yes saves the added line.
        if (c.named) {
            Document fresh;
            fresh.SaveAs(file);
            h.app.DocumentsOpen(file);
            h.app.DocumentsItem(0).Close();
        }
        h.showing({0, 0}, {100, 100});
        if (c.change == Entity)
            h.ms().AddLine({0, 0, 0}, {10, 10, 0});
        else if (c.change == LayerColour)
            h.doc().Layers().Item(QStringLiteral("0")).Color = 1;
        else if (c.change == Variable)
            h.doc().SetVariable(QStringLiteral("USERR1"), 500.0);
        // The first answer is the button. A later empty entry cancels the save dialog as a Cancel
        // button; any other entry is the save path.
        for (qsizetype i = 0; i < c.answers.size(); ++i) {
            if (i == 0)
                h.home.answer(QStringLiteral("button"), c.answers[i]);
            else if (c.answers[i].isEmpty())
                h.home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
            else
                h.home.answer(QStringLiteral("save"), c.answers[i]);
        }
        // The name is taken before closing, since the expected question text quotes it.
        const QString name = h.doc().Name();
        h.win.close();
        QApplication::processEvents();
        EXPECT_EQ(h.win.isVisible(), !c.closes) << c.what;
        EXPECT_EQ(h.app.running(), !c.closes) << c.what;
        EXPECT_EQ(h.app.hasDocument(), !c.closes) << c.what;
        EXPECT_TRUE(h.home.answers.empty()) << c.what;
        const QJsonArray shown = h.home.ui.messages();
        // A message is shown only when answers were queued, which means only when something
        // changed.
        EXPECT_EQ(shown.size(), c.answers.isEmpty() ? 0 : 1) << c.what;
        if (!shown.isEmpty()) {
            const QString text = shown[0].toObject()[QStringLiteral("text")].toString();
            EXPECT_EQ(text, QStringLiteral("是否保存对“%1”的修改？").arg(name))
                << c.what;
            EXPECT_EQ(shown[0].toObject()[QStringLiteral("buttons")].toString(), QStringLiteral("YesNoCancel"));
        }
        const QString native = paths::resolve(file);
        if (c.entitiesInFile < 0) {
            EXPECT_FALSE(QFileInfo::exists(native)) << c.what;
        } else {
            EXPECT_EQ(readDxf(native)->ModelSpace().Count(), c.entitiesInFile) << c.what;
        }
        if (!c.closes) {
            // When the window stays open, the drawing must still count as unsaved.
            EXPECT_FALSE(h.doc().Saved()) << c.what << ": still to be saved";
        }
    }
}

TEST(CadWindow, MenusCommandsAddShowAndSendTheirMacros)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    // The menus the window has of its own, so the test can check that adding the host's menu adds
    // exactly one.
    const int ownMenus = h.win.menuBar()->actions().size();
    PopupMenu& m = h.app.MenuGroupsItem(0).MenusAdd(QStringLiteral("集成功能"));
    m.AddMenuItem(m.Count() + 1, QStringLiteral("&T图像透明度"), QStringLiteral("\x1b\x1b_transparency "))
        .HelpString = QStringLiteral("用来控制图像的透明/Kelvor");
    m.AddMenuItem(m.Count() + 1, QStringLiteral("&K图像框架"), QStringLiteral("\x1b\x1b_imageframe "));
    // The separator is the third item, which the test later checks by isSeparator.
    m.AddSeparator(m.Count());
    m.InsertInMenuBar(h.app.MenuBarCount() + 1);
    QApplication::processEvents();
    const QList<QAction*> bar = h.win.menuBar()->actions();
    ASSERT_EQ(bar.size(), ownMenus + 1) << "the host's own empty menus add nothing";
    EXPECT_EQ(bar.back()->text(), QStringLiteral("集成功能"));
    ASSERT_EQ(h.win.hostMenus().size(), 1u);
    const QList<QAction*> items = h.win.hostMenus().front()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("&T图像透明度"));
    EXPECT_EQ(items[0]->statusTip(), QStringLiteral("用来控制图像的透明/Kelvor"));
    EXPECT_TRUE(items[2]->isSeparator());

    // chosen, the macro goes to the command line and the command asks on
    h.person.type(QStringLiteral("2"));
    items[1]->trigger();
    EXPECT_EQ(h.person.asked, std::vector<Asking>{Asking::Keyword});
    EXPECT_TRUE(h.app.journal().contains(QStringLiteral("_imageframe\r")));
    EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("IMAGEFRAME = 2")));
    // The macro travels through the application's journal, while the command line's input box
    // stays empty.
    EXPECT_TRUE(h.win.commandInput()->text().isEmpty());

    // chosen while a command waits, it cancels that command first
    QStringList ran;
    h.app.registerCommand(QStringLiteral("MARKIT"), [&](CommandInput& in) {
        ran << axPoint2lspPoint(in.document().Utility().GetPoint(QStringLiteral("指定点:")));
    });
    // While MARKIT asks for a point, the first item is triggered and a Return follows. The point
    // question is cancelled, so nothing is recorded; the item's command then asks a selection,
    // answered by the Return.
    h.person.then([&] { items[0]->trigger(); }).key(Qt::Key_Return);
    h.win.commandInput()->setText(QStringLiteral("markit"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(ran.isEmpty());
    // The order of questions shows this: the keyword from the earlier item, MARKIT's point, then
    // the selection.
    EXPECT_EQ(h.person.asked, (std::vector<Asking>{Asking::Keyword, Asking::Point, Asking::Select}));
    EXPECT_TRUE(h.app.journal().endsWith(QStringLiteral("_transparency\r")));
    EXPECT_FALSE(h.win.asking());

    // items added later show too
    m.AddMenuItem(0, QStringLiteral("&L图层"), QStringLiteral("-layer "));
    QApplication::processEvents();
    ASSERT_EQ(h.win.hostMenus().size(), 1u);
    EXPECT_EQ(h.win.hostMenus().front()->actions().size(), 4);
}

TEST(CadWindow, TypedCommandsRunOnTheCommandLine)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    QStringList ran;
    h.app.registerCommand(QStringLiteral("MARKIT"), [&](CommandInput& in) {
        const Point p = in.document().Utility().GetPoint(QStringLiteral("指定点:"));
        ran << axPoint2lspPoint(p);
    });
    // The queued point answers the command's question, and the result is recorded as "3,4,0".
    h.person.type(QStringLiteral("3,4"));
    h.win.commandInput()->setText(QStringLiteral("markit"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    EXPECT_EQ(ran, QStringList{QStringLiteral("3,4,0")});
    h.win.commandInput()->setText(QStringLiteral("nosuch"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    // The unknown name is echoed upper-cased in the history.
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("未知命令“NOSUCH”")));
}

TEST(CadWindow, HelpListsTheHostsCommandsWhereverItIsAsked)
{
    // the hint after an unknown command sends the person to F1
    const struct {
        const char* way;
        std::function<void(Host&)> ask;
    } ways[] = {
        {"F1 on the command line", [](Host& h) { QTest::keyClick(h.win.commandInput(), Qt::Key_F1); }},
        {"F1 over the drawing", [](Host& h) { QTest::keyClick(h.win.view(), Qt::Key_F1); }},
        {"HELP typed",
         [](Host& h) {
             h.win.commandInput()->setText(QStringLiteral("help"));
             QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
         }},
        {"? typed",
         [](Host& h) {
             h.win.commandInput()->setText(QStringLiteral("?"));
             QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
         }},
    };
    for (const auto& w : ways) {
        Host h;
        h.showing({0, 0}, {100, 100});
        w.ask(h);
        const QStringList lines = h.win.commandHistory()->toPlainText().split(QLatin1Char('\n'));
        // every command the scripts send, on a line of its own with a Chinese description
        for (const CommandRow& r : hostCommands()) {
            const QString& n = r.name;
            const std::string name = n.toStdString();
            // A help line lists one command and its aliases, joined by ", ", before a tab. The
            // name is matched against that list after trimming.
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
                return l.trimmed().section(QLatin1Char('\t'), 0, 0).split(QStringLiteral(", ")).contains(n);
            });
            ASSERT_NE(line, lines.end()) << w.way << ": " << name;
            // The description is everything after the tab.
            EXPECT_TRUE(chinese(line->section(QLatin1Char('\t'), 1))) << w.way << ": " << name;
            // and in the list's own window
            ASSERT_NE(h.win.helpList(), nullptr) << w.way;
            const QTableWidget* list = h.win.helpList()->list();
            // MatchContains also finds cells that only contain the name, so each hit is narrowed
            // to an even column whose comma-split list holds the name exactly. The description is
            // in the next column.
            const auto shown = list->findItems(n, Qt::MatchContains);
            const auto row = std::find_if(shown.begin(), shown.end(), [&](const QTableWidgetItem* i) {
                return i->column() % 2 == 0 && i->text().split(QStringLiteral(", ")).contains(n);
            });
            ASSERT_NE(row, shown.end()) << w.way << ": " << name;
            EXPECT_TRUE(chinese(list->item((*row)->row(), (*row)->column() + 1)->text())) << w.way << ": " << name;
        }
        // and the command line is ready for the next command
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("命令:"))) << w.way;
        EXPECT_FALSE(h.win.asking()) << w.way;
        // the descriptions start in one column of the history as its font draws
        // them, whatever its pitch
        const qsizetype heading = lines.indexOf(QStringLiteral("命令行认得的命令："));
        ASSERT_GE(heading, 0) << w.way;
        QTextDocument* doc = h.win.commandHistory()->document();
        QSet<int> columns;
        for (QTextBlock b = doc->findBlockByNumber(int(heading)).next(); b.isValid() && b.text().startsWith(QStringLiteral("  "));
             b = b.next()) {
            // The call is needed for its side effect: the block must be laid out before b.layout()
            // has lines to measure.
            doc->documentLayout()->blockBoundingRect(b); // lays the block out
            const int at = int(b.text().indexOf(QLatin1Char('\t'))) + 1;
            ASSERT_GT(at, 0) << w.way << ": " << b.text().toStdString();
            // The pixel x just after the tab. Every row must give the same value, so the set holds
            // one entry.
            columns << qRound(b.layout()->lineForTextPosition(at).cursorToX(at));
        }
        EXPECT_EQ(columns.size(), 1) << w.way;
        // the list's window shows every row, none scrolled out of sight
        ASSERT_TRUE(h.win.helpList()->isVisible()) << w.way;
        QApplication::processEvents();
        const QTableWidget* table = h.win.helpList()->list();
        // Every row's cell must lie fully inside the viewport, with no vertical scroll bar.
        for (int r = 0; r < table->rowCount(); ++r)
            EXPECT_TRUE(table->viewport()->rect().contains(table->visualRect(table->model()->index(r, 0))))
                << w.way << ": row " << r;
        EXPECT_FALSE(table->verticalScrollBar()->isVisible()) << w.way;
        // and the history shows the list from its top
        const int top = h.win.commandHistory()->verticalScrollBar()->value();
        EXPECT_EQ(h.win.commandHistory()->document()->findBlockByNumber(top).text(), lines[heading]) << w.way;
    }
}

TEST(CadWindow, EveryCommandAsksWithItsChinesePrompt)
{
    // Each command must ask one question whose prompt holds a Chinese character and is echoed to
    // the history. The queued Esc ends it.
    for (const char* name : {"BOUNDARY", "BREAK", "DD", "DTEXT", "TEXT", "IMAGECLIP", "INSERT", "LAYER", "OFFSET",
                             "PEDIT", "SCRIPT", "STATDLJ"}) {
        Host h;
        h.showing({0, 0}, {100, 100});
        QString shown;
        h.person.then([&] {
            shown = h.win.promptLabel()->text();
            QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
        });
        h.win.commandInput()->setText(QString::fromLatin1(name));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        EXPECT_EQ(h.person.asked.size(), 1u) << name;
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](QChar ch) { return ch.unicode() >= 0x4e00; }))
            << name << ": " << shown.toStdString();
        EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(shown)) << name;
    }
}

TEST(CadWindow, AKeywordQuestionAsksAgainOnAnythingElse)
{
    const struct {
        const char* command;
        const char* prompt;
    } cases[] = {
        {"-PLOT", "是否需要详细打印配置？[是(Y)/否(N)] <否>:"},
        {"LAYER", "输入选项 [?/生成(M)/设置(S)/新建(N)/开(ON)/关(OFF)/颜色(C)/线型(L)/冻结(F)/解冻(T)/锁定(LO)/解锁(U)]:"},
    };
    for (const auto& c : cases) {
        Host h;
        h.showing({0, 0}, {100, 100});
        QStringList prompts;
        const auto note = [&] { prompts << h.win.promptLabel()->text(); };
        // The first answer is a path, which matches no keyword, so the same prompt must come
        // again. The second question is ended with Esc.
        h.person.then([&] {
            note();
            h.win.commandInput()->insert(QStringLiteral("d:\\out\\plan.pdf"));
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        });
        h.person.then([&] {
            note();
            QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
        });
        h.win.commandInput()->setText(QString::fromLatin1(c.command));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        const QString prompt = QString::fromUtf8(c.prompt);
        EXPECT_EQ(prompts, QStringList({prompt, prompt})) << c.command;
        EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("需要关键字。"))) << c.command;
        // No plot may have been made from the refused answer.
        EXPECT_TRUE(h.app.plots().empty()) << c.command;
    }
}

TEST(CadWindow, ZoomExtentsKeepsTheOutermostLinesInside)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    // A 300 by 100 red rectangle drawn after the view was set, so only the zoom below brings it
    // into sight.
    h.ms().AddLightWeightPolyline({0, 0, 300, 0, 300, 100, 0, 100, 0, 0})->setColor(1);
    h.win.zoomExtents();
    const QImage shot = h.win.view()->grab().toImage();
    const QRgb red = aciColour(1) & 0xffffff;
    // the frame's sides are lit a few pixels in from the window's edges, and
    // the edges themselves stay dark
    const int midX = shot.width() / 2, midY = shot.height() / 2;
    const QRect lit = litArea(shot, red);
    // The frame's sides must sit at least 3 pixels in from every edge of the view, and the middle
    // of each edge must not be red.
    EXPECT_GE(lit.left(), 3);
    EXPECT_LE(lit.right(), shot.width() - 4);
    EXPECT_GE(lit.top(), 3);
    EXPECT_LE(lit.bottom(), shot.height() - 4);
    for (const QPoint edge : {QPoint(0, midY), QPoint(shot.width() - 1, midY), QPoint(midX, 0),
                              QPoint(midX, shot.height() - 1)})
        EXPECT_NE(shot.pixel(edge) & 0xffffff, red) << edge.x() << "," << edge.y();
    // the two long sides are whole: lit at the middle column
    int hits = 0;
    // The middle column crosses both long sides, so at least two red pixels show that both are
    // painted.
    for (int y = 0; y < shot.height(); ++y)
        hits += (shot.pixel(midX, y) & 0xffffff) == red;
    EXPECT_GE(hits, 2);
    // what scripts read back of the zoom is the drawing's extents, unmargined
    h.app.ZoomExtents();
    EXPECT_EQ(h.app.view().minX, 0);
    EXPECT_EQ(h.app.view().maxX, 300);
    EXPECT_EQ(h.app.events().last(), QStringLiteral("ZoomExtents"));
}

// Save-as starts in the drawing's own folder; for a new drawing, in the
// folder of the last drawing opened or saved in the window, else in D:\\.
TEST(CadWindow, SaveAsStartsInTheDrawingsFolder)
{
    const struct {
        const char* name;
        bool saved;  // the drawing was saved in d:\\maps before
        bool opened; // a drawing of d:\\maps was opened in the window, then a new one made
        const char* folder;
    } cases[] = {
        {"drawing read from a file", true, false, "d:\\maps"},
        {"new drawing, nothing opened", false, false, "d:\\"},
        {"new drawing after an opening", false, true, "d:\\maps"},
    };
    for (const auto& c : cases) {
        test::CadHost h;
        // The recorder notes the file name the save dialog was opened with. The queued Cancel
        // button makes saveDrawingAs return false.
        test::SaveDialogRecorder ui(h.home.answers);
        CadHostWindow win{h.app, ui};
        const QString path = h.home.path(QStringLiteral("d:\\maps\\sheet 1.dxf"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (c.saved)
            h.doc().SaveAs(path);
        // Opening a drawing from the folder and then making a new one must carry that folder over
        // to the new drawing's save-as.
        if (c.opened) {
            cad::Document other;
            cad::writeDxf(other, path);
            h.home.answerOpen({QStringLiteral("d:\\maps\\sheet 1.dxf")});
            win.openDrawing();
            win.newDrawing();
        }
        h.home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
        EXPECT_FALSE(win.saveDrawingAs()) << c.name;
        // Only the folder is compared, after both sides are resolved to native paths.
        EXPECT_EQ(QFileInfo(paths::resolve(ui.asked.fileName)).absolutePath(),
                  QDir(paths::resolve(QString::fromUtf8(c.folder))).absolutePath())
            << c.name << ": " << ui.asked.fileName.toStdString();
        if (c.saved) {
            // A drawing read from a file is offered under its own full path.
            EXPECT_EQ(QFileInfo(paths::resolve(ui.asked.fileName)).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
        }
    }
}

TEST(CadWindow, DrawingAndModifyMenusRunTheCommands)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    QMap<QString, QMenu*> menus;
    for (QAction* a : h.win.menuBar()->actions())
        menus[a->text()] = a->menu();
    ASSERT_TRUE(menus.contains(QStringLiteral("绘图(&D)")));
    ASSERT_TRUE(menus.contains(QStringLiteral("修改(&M)")));
    // each menu holds exactly its rows, captioned as they say, a line between sections
    for (const auto& [menu, title] : {std::pair(CommandMenu::Draw, QStringLiteral("绘图(&D)")),
                                      std::pair(CommandMenu::Modify, QStringLiteral("修改(&M)"))}) {
        QStringList listed, rows;
        for (QAction* a : menus[title]->actions())
            listed << (a->isSeparator() ? QStringLiteral("|") : a->statusTip() + QLatin1Char(' ') + a->text());
        int section = -1;
        for (const CommandRow& row : hostCommands())
            if (row.menu.menu == menu) {
                if (section >= 0 && row.menu.section != section)
                    rows << QStringLiteral("|");
                section = row.menu.section;
                rows << row.name + QLatin1Char(' ') + row.menu.label;
            }
        EXPECT_EQ(listed, rows) << title.toStdString();
    }

    // 圆: a click for the centre, a typed radius
    QAction* circle = nullptr;
    for (QAction* a : menus[QStringLiteral("绘图(&D)")]->actions())
        if (a->statusTip() == QLatin1String("CIRCLE"))
            circle = a;
    ASSERT_NE(circle, nullptr);
    // The queued click gives the centre, and the typed 5 gives the radius.
    h.person.click(h.win.view()->toScreen({50, 50, 0})).type(QStringLiteral("5"));
    circle->trigger();
    ASSERT_EQ(h.ms().Count(), 1);
    EXPECT_DOUBLE_EQ(h.ms().Item(0)->Radius(), 5);
    EXPECT_NEAR(h.ms().Item(0)->Center().x, 50, 2 * h.pixel());

    // Ctrl+Z takes it back, Ctrl+Y gives it back, wherever the keys are typed
    QTest::keyClick(h.win.commandInput(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(h.ms().Count(), 0);
    QTest::keyClick(h.win.view(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(h.ms().Count(), 1);
}

// OSMODE typed takes the running snaps' bits, asks again for what it cannot
// take and keeps them at Enter; F3 turns them off and on, wherever typed.
TEST(CadWindow, OsmodeTypedAndF3SetTheRunningSnaps)
{
    const struct {
        const char* what;
        QStringList typed;
        int osmode;
        bool refused; // and asked again
    } cases[] = {
        {"a sum of bits", {QStringLiteral("513")}, 513, false},
        {"past the bits, then one", {QStringLiteral("40000"), QStringLiteral("1")}, 1, true},
        {"no number, then one", {QStringLiteral("abc"), QStringLiteral("675")}, 675, true},
        {"Enter keeps it", {QString()}, 4, false},
    };
    for (const auto& c : cases) {
        Host h;
        // Starting from 4 shows that Enter keeps the current value.
        h.doc().SetVariable(QStringLiteral("OSMODE"), 4);
        h.showing({0, 0}, {100, 100});
        for (const QString& t : c.typed)
            h.person.type(t);
        h.win.commandInput()->setText(QStringLiteral("osmode"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        EXPECT_EQ(h.doc().GetVariable(QStringLiteral("OSMODE")).toInt(), c.osmode) << c.what;
        EXPECT_EQ(h.win.commandHistory()->toPlainText().contains(QStringLiteral("需要 0 到 32767 之间的整数。")), c.refused)
            << c.what;
    }
    Host h;
    h.ms().AddLine({0, 0, 0}, {100, 0, 0});
    h.doc().SetVariable(QStringLiteral("OSMODE"), 1);
    h.showing({-10, -50}, {110, 50});
    // F3 adds 16384 to the current bits, so 1 becomes 16385. Pressing F3 again restores 1.
    QTest::keyClick(h.win.commandInput(), Qt::Key_F3);
    EXPECT_EQ(h.doc().GetVariable(QStringLiteral("OSMODE")).toInt(), 16385);
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("<对象捕捉 关>")));
    // off: a click 2 px from the corner stays where it is
    const QPointF near = h.win.view()->toScreen({100, 0, 0}) + QPointF(2, -1);
    h.person.click(near);
    Point off = h.doc().Utility().GetPoint(QStringLiteral("pick:"));
    // With snaps off, the point stays more than a pixel from the end.
    EXPECT_GT(std::hypot(off.x - 100, off.y), h.pixel());
    QTest::keyClick(h.win.view(), Qt::Key_F3);
    EXPECT_EQ(h.doc().GetVariable(QStringLiteral("OSMODE")).toInt(), 1);
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("<对象捕捉 开>")));
    h.person.click(near);
    const Point on = h.doc().Utility().GetPoint(QStringLiteral("pick:"));
    // With snaps on, the same click lands exactly on the end.
    EXPECT_EQ(on.x, 100);
    EXPECT_EQ(on.y, 0);
}

// The history starts four lines tall and takes what its splitter gives it.
// An object snap typed at a point question takes the next click alone where
// it says, whatever the running mode; PER from the answer's base point.
TEST(CadWindow, SnapOverridesTypedBeforeAClick)
{
    const struct {
        const char* typed;
        Point click; // a couple of pixels off, as a hand puts it
        Point lands;
    } cases[] = {
        {"end", {1000, 0, 0}, {1000, 0, 0}},  {"MID", {500, 0, 0}, {500, 0, 0}},
        {"int", {200, 0, 0}, {200, 0, 0}},    {"nea", {700, 0, 0}, {700, 0, 0}},
        {"per", {300, 0, 0}, {300, 0, 0}},    {"non", {1000, 0, 0}, {1000, 0, 0}},
    };
    for (const auto& c : cases) {
        Host h;
        h.ms().AddLine({0, 0, 0}, {1000, 0, 0});
        h.ms().AddLine({200, -100, 0}, {200, 100, 0});
        // Only the NON case runs with the end-point snap on. The test shows that NON still takes
        // the raw click, while the other cases snap through the typed override alone.
        h.doc().SetVariable(QStringLiteral("OSMODE"), QString::fromLatin1(c.typed) == QLatin1String("non") ? 1 : 0);
        h.showing({-100, -500}, {1100, 500});
        const QPointF off(2, -2);
        // PLINE from 300,400: the second point is asked from it as its base
        h.person.type(QStringLiteral("300,400")).then([&] {
            h.win.commandInput()->insert(QString::fromLatin1(c.typed));
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, (h.win.view()->toScreen(c.click) + off).toPoint());
        }).key(Qt::Key_Return);
        h.win.commandInput()->setText(QStringLiteral("PLINE"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        // The two lines and the new polyline. Its second vertex is at coordinates 2 and 3.
        ASSERT_EQ(h.ms().Count(), 3) << c.typed;
        const std::vector<double> xy = h.ms().Item(2)->Coordinates();
        ASSERT_EQ(xy.size(), 4u) << c.typed;
        const bool snapped = QString::fromLatin1(c.typed) != QLatin1String("non");
        if (snapped) {
            // the nearest point lies on the line, as far along it as the click
            const double along = QString::fromLatin1(c.typed) == QLatin1String("nea") ? 3 * h.pixel() : 1e-9;
            EXPECT_NEAR(xy[2], c.lands.x, along) << c.typed;
            EXPECT_NEAR(xy[3], c.lands.y, 1e-9) << c.typed;
        } else {
            EXPECT_GT(std::hypot(xy[2] - c.lands.x, xy[3] - c.lands.y), h.pixel()) << "NON takes the click as it is";
        }
    }
}

TEST(CadWindow, CommandHistoryGrowsWithItsSplitter)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    QPlainTextEdit* history = h.win.commandHistory();
    const int line = history->fontMetrics().lineSpacing();
    // The history starts between 3 and 7 lines tall.
    EXPECT_GE(history->height(), 3 * line);
    EXPECT_LE(history->height(), 7 * line);
    auto* dock = h.win.findChild<QDockWidget*>(QStringLiteral("commandLine"));
    ASSERT_NE(dock, nullptr);
    // Resizing the dock named "commandLine" to 20 lines must give the history at least 15 lines.
    h.win.resizeDocks({dock}, {20 * line}, Qt::Vertical);
    QApplication::processEvents();
    EXPECT_GE(history->height(), 15 * line);
}

TEST(CadWindow, EnterRepeatsTheLastCommandThePersonTyped)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    // The centre 1,1 and radius 2 answer the typed CIRCLE.
    h.person.type(QStringLiteral("1,1")).type(QStringLiteral("2"));
    h.win.commandInput()->setText(QStringLiteral("circle"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    // a toolbox's script in between is not what Enter repeats
    h.doc().SendCommand(QStringLiteral("PLINE\r0,0\r9,9\r\r"));
    h.person.type(QStringLiteral("3,3")).type(QStringLiteral("1"));
    // Return on the empty input repeats CIRCLE with 3,3 and 1. The third entity is that circle.
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    ASSERT_EQ(h.ms().Count(), 3);
    EXPECT_EQ(h.ms().Item(2)->kind(), EntityKind::Circle);
    EXPECT_DOUBLE_EQ(h.ms().Item(2)->Center().x, 3);
}

TEST(CadWindow, EnterAfterAnAliasRepeatsTheCommandTheAliasReached)
{
    Host h;
    // The alias file in the program folder maps pl to PLINE and E to ERASE.
    test::writeGbk(QDir(paths::programDir()).filePath(QStringLiteral("acad.pgp")),
                   QStringLiteral("pl, *pline\r\nE, *erase\r\n"));
    h.showing({0, 0}, {100, 100});
    const auto enter = [&h](const QString& typed) {
        h.win.commandInput()->setText(typed);
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    };
    // Two points, then an empty answer that ends the polyline.
    h.person.type(QStringLiteral("0,0")).type(QStringLiteral("5,5")).type(QString());
    enter(QStringLiteral("pl"));
    // a toolbox's script in between is not what Enter repeats
    h.doc().SendCommand(QStringLiteral("CIRCLE\r50,50\r1\r"));
    h.person.type(QStringLiteral("1,1")).type(QStringLiteral("6,6")).type(QString());
    // Enter after the script repeats PLINE, so the third entity is a polyline starting at 1,1.
    enter(QString());
    ASSERT_EQ(h.ms().Count(), 3);
    EXPECT_EQ(h.ms().Item(2)->kind(), EntityKind::LwPolyline);
    EXPECT_DOUBLE_EQ(h.ms().Item(2)->Coordinate(0).x, 1);
    // an alias of one letter, and Enter after it; L at 选择对象 takes the newest
    const auto last = [&h] {
        h.win.commandInput()->insert(QStringLiteral("L"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    };
    h.person.then(last);
    enter(QStringLiteral("E"));
    // E erased the newest polyline, leaving two entities.
    EXPECT_EQ(h.ms().Count(), 2);
    // the alias file changed since: Enter repeats the command E reached, not what E names now
    test::writeGbk(QDir(paths::programDir()).filePath(QStringLiteral("acad.pgp")),
                   QStringLiteral("pl, *pline\r\nE, *circle\r\n"));
    h.person.then(last);
    enter(QString());
    EXPECT_EQ(h.ms().Count(), 1) << h.app.transcript().toStdString();
}

TEST(CadWindow, DeleteErasesThePickedEntitiesEscForgetsThem)
{
    Host h;
    Entity* a = h.ms().AddLine({10, 10, 0}, {20, 10, 0});
    Entity* b = h.ms().AddLine({10, 30, 0}, {20, 30, 0});
    h.showing({0, 0}, {40, 40});
    const QPointF onA = h.win.view()->toScreen({15, 10, 0}), onB = h.win.view()->toScreen({15, 30, 0});
    // A pick followed by Esc forgets the pick, so the following Delete erases nothing.
    QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onA.toPoint());
    QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
    QTest::keyClick(h.win.commandInput(), Qt::Key_Delete);
    EXPECT_FALSE(a->isErased()) << "Esc forgot the pick";
    QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onA.toPoint());
    QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onB.toPoint());
    // Both picked lines are erased by one Delete, sent to the view.
    QTest::keyClick(h.win.view(), Qt::Key_Delete);
    EXPECT_TRUE(a->isErased());
    EXPECT_TRUE(b->isErased());
    // one command: one U gives both back
    QTest::keyClick(h.win.commandInput(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(a->isErased());
    EXPECT_FALSE(b->isErased());
}

TEST(CadWindow, SelectionKeywordsTypedAtTheOnScreenSelection)
{
    Host h;
    Entity* a = h.ms().AddLine({10, 10, 0}, {20, 10, 0});
    Entity* b = h.ms().AddLine({10, 30, 0}, {20, 30, 0});
    Entity* c = h.ms().AddCircle({30, 30, 0}, 2);
    h.showing({0, 0}, {40, 40});
    const QPointF onA = h.win.view()->toScreen({15, 10, 0});
    // ALL, R, a click removes a; W with corners right to left still a window
    h.person.then([&] {
        for (const char* t : {"ALL", "R"}) {
            h.win.commandInput()->insert(QString::fromLatin1(t));
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        }
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onA.toPoint());
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    });
    SelectionSet& set = ScratchSelectionSet(h.doc(), QStringLiteral("text"));
    set.SelectOnScreen();
    EXPECT_EQ(set.entities(), (std::vector<Entity*>{b, c}));
    // The history reports the 3 found, then 1 removed with 2 in total.
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("找到 3 个")));
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("删除 1 个，总计 2 个")));

    // W forces a window although the corners go from right to left. The box 5..25 by 5..35 holds
    // both lines but not the circle, which spans 28..32.
    h.person.then([&] {
        h.win.commandInput()->insert(QStringLiteral("W"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, h.win.view()->toScreen({25, 5, 0}).toPoint());
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, h.win.view()->toScreen({5, 35, 0}).toPoint());
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    });
    // The set is cleared first, so it holds only what the second selection takes.
    set.Clear();
    set.SelectOnScreen();
    EXPECT_EQ(set.entities(), (std::vector<Entity*>{a, b}));
}

TEST(CadWindow, ALargeCrossingGoesToTheCommandWholeAndIsCountedOnce)
{
    Host h;
    std::vector<Entity*> lines;
    // Line i starts at x i % 250 and y i / 250 and is 0.5 units long: 250 columns by 200 rows. The
    // last line starts at 249,199.
    for (int i = 0; i < 50000; ++i)
        lines.push_back(h.ms().AddLine({double(i % 250), double(i / 250), 0}, {i % 250 + 0.5, double(i / 250), 0}));
    h.showing({-10, -10}, {260, 210});
    const QPointF right = h.win.view()->toScreen({255, 205, 0}), left = h.win.view()->toScreen({-5, -5, 0});
    // A crossing from right to left takes every line. The displacement 0,0 to 5,0 then moves them,
    // so the last line's start goes from 249 to 254.
    h.person
        .then([&] {
            QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, right.toPoint());
            QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, left.toPoint());
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        })
        .type(QStringLiteral("0,0"))
        .type(QStringLiteral("5,0"));
    for (const char* command : {"MOVE", "U", "REDO"}) {
        h.win.commandInput()->setText(QString::fromLatin1(command));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        // After MOVE x is 254, after U it is back at 249, and after REDO it is 254 again.
        const double x = lines.back()->StartPoint().x;
        EXPECT_EQ(x, command == std::string("U") ? 249 : 254) << command;
    }
    const QString history = h.win.commandHistory()->toPlainText();
    // The history reports "找到" once, for all 50,000 lines, and holds no "(handent" text.
    EXPECT_EQ(history.count(QStringLiteral("找到")), 1) << history.toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("找到 50000 个"))) << history.toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("已放弃：MOVE"))) << history.toStdString();
    EXPECT_FALSE(history.contains(QStringLiteral("(handent"))) << history.toStdString();
}
