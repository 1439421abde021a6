// The drawing window's files and status bar: starting and closing the
// window, opening (refused, from outside, with progress), saving says where,
// closing asks to save, the question over a file changed on disk does what
// each answer says, 关闭 closes the active drawing, the status bar reads the
// pointer's place.
#include "cad/cad.h"
#include "platform/paths.h"
#include "platform/ui/qt_ui.h"
#include "window_person.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::errorOf;
using kelvor::test::Host;

namespace {

// What a long read or write shows while it runs, watched from a timer
// inside it: the progress panel in the drawing's own view, and any other
// window that appears.
struct ProgressWatch {
    // A 0 ms timer fires each time the event loop gets control, so looks happen only while the
    // long operation lets events run. ticks counts them.
    explicit ProgressWatch(CadHostWindow& win)
        : win_(win)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(0);
    }
    void look()
    {
        ++ticks;
        // These flags are updated only while the panel is visible. inWindow stays true only while
        // the panel sits inside win and is not a window of its own; windowShown only while win is
        // visible. Both start true, and because of the &&, once false they stay false.
        if (QWidget* panel = win_.view()->progressPanel(); panel && panel->isVisible()) {
            inWindow = inWindow && panel->window() == &win_ && !panel->isWindow();
            windowShown = windowShown && win_.isVisible();
            // Every look records the label's text and the bar's value, so values shows how the bar
            // moved from one look to the next.
            if (auto* label = panel->findChild<QLabel*>())
                labels << label->text();
            if (auto* bar = panel->findChild<QProgressBar*>())
                values << bar->value();
        }
        // Records the class of every other visible top-level widget seen in any look. An empty
        // list means the operation showed no window besides win.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &win_ && w->isVisible())
                others << QString::fromLatin1(w->metaObject()->className());
    }
    CadHostWindow& win_;
    QTimer timer_;
    int ticks = 0;
    bool inWindow = true, windowShown = true;
    QStringList labels, others;
    QList<int> values;
};

// Finds the first menu whose caption starts with "文件" and has a submenu, then returns that
// submenu's first action whose caption starts with text. A prefix is enough, so an earlier action
// sharing the prefix would be returned instead. Returns nullptr when nothing matches.
QAction* fileAction(CadHostWindow& w, const QString& text)
{
    for (QAction* menu : w.menuBar()->actions())
        if (menu->text().startsWith(QStringLiteral("文件")) && menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text().startsWith(text))
                    return a;
    return nullptr;
}

// d:\maps\m.dxf, open and changed in the window.
struct SavedSheet : Host {
    const QString file = QStringLiteral("d:\\maps\\m.dxf");
    QString native;
    // Saves an empty drawing at file, opens it and closes document 0. After showing, the added
    // line leaves the drawing changed since its last save.
    SavedSheet()
    {
        QDir().mkpath(home.path(QStringLiteral("d:\\maps")));
        Document fresh;
        fresh.SaveAs(file);
        app.DocumentsOpen(file);
        app.DocumentsItem(0).Close();
        showing({0, 0}, {100, 100});
        ms().AddLine({0, 0, 0}, {10, 10, 0});
        // native is the path the drive-letter name resolves to on this machine; the tests read and
        // write the file's bytes through it.
        native = paths::resolve(file);
    }
    QString history() const { return win.commandHistory()->toPlainText(); }
};

} // namespace

// Each save adds one more "已保存：" line naming the shown path, so after save n the line is counted n
// times. A line is added before each save so that the drawing has changed every time.
TEST(CadWindowFiles, CtrlSSaysWhereTheDrawingWentAtEverySave)
{
    SavedSheet h;
    QAction* save = fileAction(h.win, QStringLiteral("保存"));
    ASSERT_NE(save, nullptr);
    // The item uses the platform's standard Save key sequence.
    EXPECT_EQ(save->shortcut(), QKeySequence(QKeySequence::Save));
    const QString line = QStringLiteral("已保存：%1").arg(paths::shown(h.native));
    for (int n = 1; n <= 2; ++n) {
        h.ms().AddLine({0, 0, 0}, {double(n), 0, 0});
        save->trigger();
        EXPECT_TRUE(h.doc().Saved()) << n;
        EXPECT_EQ(h.history().count(line), n) << h.history().toStdString();
    }
    EXPECT_TRUE(h.history().endsWith(QStringLiteral("命令: "))) << "the prompt follows on its own line";
}

// Another program saved the file since it was read: the question says what
// each answer does, and the answer does it, in a save and in a close.
TEST(CadWindowFiles, TheChangedOnDiskQuestionDoesWhatItsAnswersSay)
{
    // These bytes stand for what the other program wrote. The file then differs from what was
    // read, which raises the changed-on-disk question.
    const QByteArray theirs = "  0\r\nEOF\r\n";
    const struct {
        const char* what;
        bool closing;
        const char* button;
        const char* saveAs; // the other name 否 offers in a save; "" to cancel that too
        bool overwritten, savedElsewhere, closed;
        const char* said;
    } cases[] = {
        {"save, 是 saves over", false, "Yes", "", true, false, false, "已保存：%1"},
        {"save, 否 offers another name", false, "No", "d:\\maps\\n.dxf", false, true, false, "未覆盖：%1"},
        {"save, 否 and no other name", false, "No", "", false, false, false, "未覆盖：%1"},
        {"save, 取消 does nothing", false, "Cancel", "", false, false, false, "未保存：%1"},
        {"close, 是 saves over and closes", true, "Yes", "", true, false, true, "已保存：%1"},
        {"close, 否 closes without saving", true, "No", "", false, false, true, "未保存：%1"},
        {"close, 取消 goes back", true, "Cancel", "", false, false, false, "未关闭：%1"},
    };
    // A close first asks whether to save, answered Yes, and then asks the changed-on-disk question
    // with the case's button. A save asks only the latter, so a close shows two messages and a
    // save one.
    for (const auto& c : cases) {
        SavedSheet h;
        test::writeBytes(h.native, theirs); // another copy on the shared drive saved meanwhile
        if (c.closing)
            h.home.answer(QStringLiteral("button"), QStringLiteral("Yes")); // save the changes
        h.home.answer(QStringLiteral("button"), QString::fromLatin1(c.button));
        // Only 否 during a save leads to the dialog for another name, and an empty name there
        // cancels that too.
        if (!c.closing && QString::fromLatin1(c.button) == QLatin1String("No"))
            h.home.answer(QStringLiteral("save"), QString::fromLatin1(c.saveAs));
        if (c.closing)
            fileAction(h.win, QStringLiteral("关闭"))->trigger();
        else
            h.win.saveDrawing();
        const QJsonArray shown = h.home.ui.messages();
        ASSERT_EQ(shown.size(), c.closing ? 2 : 1) << c.what;
        const QString question = shown.last().toObject()[QStringLiteral("text")].toString();
        // The question names the file as it is shown to the person and explains each of 是, 否 and
        // 取消.
        EXPECT_TRUE(question.startsWith(QStringLiteral("文件“%1”已被其他程序修改。").arg(paths::shown(h.native))))
            << c.what << ": " << question.toStdString();
        for (const char* each : {"是：", "否：", "取消："})
            EXPECT_TRUE(question.contains(QString::fromUtf8(each))) << c.what << ": " << question.toStdString();
        EXPECT_EQ(shown.last().toObject()[QStringLiteral("buttons")].toString(), QStringLiteral("YesNoCancel"))
            << c.what;
        // overwritten is read from the file's bytes: anything other than theirs means the drawing
        // was written over them.
        EXPECT_EQ(test::readBytes(h.native) != theirs, c.overwritten) << c.what;
        const QString elsewhere = paths::resolve(QStringLiteral("d:\\maps\\n.dxf"));
        EXPECT_EQ(QFileInfo::exists(elsewhere), c.savedElsewhere) << c.what;
        EXPECT_EQ(h.app.DocumentsCount() == 0, c.closed) << c.what;
        EXPECT_TRUE(h.history().contains(QString::fromUtf8(c.said).arg(paths::shown(h.native))))
            << c.what << "\n" << h.history().toStdString();
        if (c.savedElsewhere) {
            EXPECT_TRUE(h.history().contains(QStringLiteral("已保存：%1").arg(paths::shown(elsewhere)))) << c.what;
        }
        // A drawing that was neither written nor closed must still count as unsaved.
        if (!c.closed && !c.overwritten && !c.savedElsewhere) {
            EXPECT_FALSE(h.doc().Saved()) << c.what << ": still to be saved";
        }
    }
}

// Close takes the active drawing, which here is the second one added. A changed drawing first asks
// whether to save; an unchanged one closes without a message. After a close, one drawing remains
// and the window shows a drawing other than the closed one.
TEST(CadWindowFiles, CloseTakesTheActiveDrawingWithTheSaveQuestion)
{
    const struct {
        const char* what;
        const char* button; // to "是否保存…"; "" when the drawing is unchanged
        bool closed;
    } cases[] = {
        {"unchanged: closed without a question", "", true},
        {"否: closed, the changes let go", "No", true},
        {"取消: kept", "Cancel", false},
    };
    for (const auto& c : cases) {
        Host h;
        h.showing({0, 0}, {100, 100});
        h.app.DocumentsAdd();
        Document& second = h.app.ActiveDocument();
        const QString name = second.Name();
        // An empty button string marks the unchanged case: no line is added and no answer is
        // queued.
        if (*c.button) {
            second.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
            h.home.answer(QStringLiteral("button"), QString::fromLatin1(c.button));
        }
        QAction* close = fileAction(h.win, QStringLiteral("关闭"));
        ASSERT_NE(close, nullptr);
        // Ctrl+W is the close item's key.
        EXPECT_EQ(close->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
        close->trigger();
        EXPECT_EQ(h.home.ui.messages().size(), *c.button ? 1 : 0) << c.what;
        EXPECT_EQ(h.app.DocumentsCount(), c.closed ? 1 : 2) << c.what;
        if (c.closed) {
            EXPECT_NE(h.win.scene().document(), &second) << c.what << ": the window shows another drawing";
            EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("已关闭：%1").arg(name)))
                << c.what;
        }
    }
}

// LUPREC sets the number of decimals. At 4 places 12.34567 reads 12.3457, and at 2 places 12.35.
// At 0 places, 12.6 rounds to 13 and 56.2 to 56.
TEST(CadWindowFiles, TheStatusBarReadsThePointerAtTheDrawingsPrecision)
{
    const struct {
        const char* what;
        int luprec;
        Point at;
        const char* reads;
    } cases[] = {
        {"four places", 4, {12.34567, 56.78912, 0}, "12.3457, 56.7891"},
        {"two places", 2, {12.34567, 56.78912, 0}, "12.35, 56.79"},
        {"no places", 0, {12.6, 56.2, 0}, "13, 56"},
    };
    for (const auto& c : cases) {
        Host h;
        h.showing({0, 0}, {100, 100});
        // a view where the point lies on the pixel (100, 100): the pointer is known to a pixel only
        ViewTransform v = h.win.view()->view();
        // With 4 pixels to a unit, pixel x maps to cx + (x − width/2)/4 and pixel y to cy +
        // (height/2 − y)/4, with y growing upward. Solving both for pixel (100, 100) gives these
        // cx and cy; in a 200×200 view they reduce to cx = at.x and cy = at.y.
        v.scale = 4;
        v.cx = c.at.x - (100 - v.width / 2.0) / 4;
        v.cy = c.at.y - (v.height / 2.0 - 100) / 4;
        h.win.view()->setView(v);
        h.doc().SetVariable(QStringLiteral("LUPREC"), c.luprec);
        const QPoint at(100, 100);
        // A move with no buttons, sent straight to the view, updates the readout without a real
        // pointer.
        QMouseEvent move(QEvent::MouseMove, at, h.win.view()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(h.win.view(), &move);
        EXPECT_EQ(h.win.coordinateReadout()->text(), QString::fromLatin1(c.reads)) << c.what;
    }
    // the snapped point while the marker shows
    Host h;
    h.ms().AddLine({10, 10, 0}, {60, 10, 0});
    h.showing({0, 0}, {100, 100});
    // OSMODE 1 turns on endpoint snapping. While a point is asked, the pointer lands 4 pixels
    // right of and 3 above the line's endpoint (10,10), and the readout shows the snapped point
    // instead of the pointer's. Escape then makes GetPoint throw.
    h.doc().SetVariable(QStringLiteral("OSMODE"), 1);
    QString read;
    h.person.then([&] {
        const QPoint at = (h.win.view()->toScreen({10, 10, 0}) + QPointF(4, -3)).toPoint();
        QMouseEvent move(QEvent::MouseMove, at, h.win.view()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(h.win.view(), &move);
        read = h.win.coordinateReadout()->text();
        QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
    });
    EXPECT_THROW(utilityOf(h.doc()).GetPoint(QStringLiteral("指定点:")), RunError);
    EXPECT_EQ(read, QStringLiteral("10.0000, 10.0000"));
}

// The window starts hidden. ConnectToAutoCAD brings it up maximized once events run, with the
// application's caption as its title, and that title names the drawing.
TEST(CadWindow, StartsHiddenAndCommandsBringItForward)
{
    Host h;
    EXPECT_FALSE(h.win.isVisible());
    ASSERT_NE(ConnectToAutoCAD(h.home.context), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(h.win.isVisible());
    EXPECT_TRUE(h.win.isMaximized());
    EXPECT_EQ(h.win.windowTitle(), h.app.Caption());
    EXPECT_TRUE(h.win.windowTitle().contains(h.doc().Name()));
}

// Closing the window and discarding the change stops the host. ConnectToAutoCAD then returns null
// and shows a second message after the save question, and attachCad fails with 429. The variant
// given ConnectFailure::Start runs the same application again, with one new empty drawing in the
// window.
TEST(CadWindow, ClosingStopsTheHostUntilAStartingCommand)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    h.ms().AddLine({0, 0, 0}, {10, 10, 0});
    h.home.answer(QStringLiteral("button"), QStringLiteral("No")); // the drawing is not saved
    h.win.close();
    EXPECT_FALSE(h.win.isVisible());
    EXPECT_EQ(ConnectToAutoCAD(h.home.context), nullptr);
    const QJsonArray shown = h.home.ui.messages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].toObject()[QStringLiteral("text")].toString(), QStringLiteral("AutoCAD 没有运行或版本不符合！"));
    EXPECT_EQ(shown[1].toObject()[QStringLiteral("title")].toString(), QStringLiteral("本功能需先启动AutoCAD系统"));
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
    // Records every runningChanged emission. The first must be false, from the close, and the last
    // true, after startOrShow.
    QSignalSpy running(&h.win, &CadHostWindow::runningChanged);
    h.home.answer(QStringLiteral("button"), QStringLiteral("No"));
    h.win.close();
    ASSERT_FALSE(h.app.running());

    const QString file = h.home.root() + QStringLiteral("/Site.dxf");
    {
        // This scoped Document is written to file and destroyed before the window reads the file.
        Document other(nullptr);
        other.ModelSpace().AddLine({0, 0, 0}, {5, 5, 0});
        writeDxf(other, file);
    }
    h.win.startOrShow(file);
    QApplication::processEvents();
    EXPECT_TRUE(h.app.running());
    EXPECT_TRUE(h.win.isVisible());
    ASSERT_TRUE(h.app.hasDocument());
    EXPECT_EQ(h.doc().ModelSpace().Count(), 1);
    const int open = h.app.DocumentsCount();
    // the same file again, in other letter case: brought forward, not read twice
    h.win.startOrShow(h.home.root() + QStringLiteral("/site.DXF"));
    EXPECT_EQ(h.app.DocumentsCount(), open);
    EXPECT_EQ(h.doc().ModelSpace().Count(), 1);
    // a missing file is named and the window still shows
    h.win.startOrShow(h.home.root() + QStringLiteral("/none.dxf"));
    EXPECT_TRUE(test::lastMessage(h.home).value("text").toString().contains(QStringLiteral("无法打开图形文件")));
    EXPECT_TRUE(h.win.isVisible());
    ASSERT_GE(running.size(), 2);
    EXPECT_FALSE(running.first().first().toBool());
    EXPECT_TRUE(running.last().first().toBool());
}

// The box of a refused 打开 belongs to the drawing window, not to the
// toolbox that owns the dialogs, also when no window is active yet as the
// file dialog closes.
TEST(CadWindow, TheBoxOfARefusedOpeningBelongsToTheDrawingWindow)
{
    test::CadHost host;
    QMainWindow toolbox;
    toolbox.show();
    // The UI's dialogs belong to toolbox, a separate main window.
    QtUi ui(&toolbox);
    CadHostWindow win(host.app, ui);
    win.show();
    QApplication::setActiveWindow(&win);
    QApplication::processEvents();
    const QString bad = host.home.path(QStringLiteral("d:\\bad.dxf"));
    test::writeBytes(bad, "  0\r\nSECTION\r\n");
    QWidget* over = nullptr;
    // The outer single shot runs once the file dialog's own event loop starts: it chooses the bad
    // file, leaves no window active and accepts. The nested single shot then runs inside the
    // refusal's message box loop, records the box's parent and accepts it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                over = box->parentWidget();
                box->accept();
            }
        });
        dialog->selectFile(bad);
        // No window is active as the dialog closes, yet the box must still be parented to win.
        QApplication::setActiveWindow(nullptr);
        static_cast<QDialog*>(dialog)->accept();
    });
    win.openDrawing();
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
    ConnectToAutoCAD(host.home.context, {Forward::Visible});
    QApplication::processEvents();
    // a folder name long enough that the box must wrap
    const QString folder = host.home.root() + QStringLiteral("/") + QString(QStringLiteral("外业测量成果资料")).repeated(8);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/layer.dxf");
    // The fixture is a DXF file that the reader refuses.
    ASSERT_TRUE(QFile::copy(test::fixture(QStringLiteral("fixtures/fuzz/dxf_layer_not_gbk.dxf")), file));

    QString text;
    bool wraps = false, fits = false, whole = false;
    // Runs inside the message box's loop. It records the box's text, whether the label wraps,
    // whether the box fits the screen's available width, and whether the label is at least as tall
    // as its text needs at its width, then closes the box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        wraps = label->wordWrap();
        fits = box->frameGeometry().width() <= box->screen()->availableGeometry().width();
        // the label is tall enough for every line of its wrapped text
        whole = label->height() >= label->heightForWidth(label->width());
        box->accept();
    });
    win.startOrShow(file);

    EXPECT_TRUE(text.startsWith(QStringLiteral("无法打开图形文件"))) << text.toStdString();
    // The reason is shown decoded, with no "\x" escape sequences in it.
    EXPECT_FALSE(text.contains(QStringLiteral("\\x"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("字节乱码"))) << text.toStdString();
    EXPECT_TRUE(wraps);
    EXPECT_TRUE(fits);
    EXPECT_TRUE(whole);
    // The reason is the text after the last line break, and it must appear exactly once in the
    // history.
    const QString why = text.section(QLatin1Char('\n'), -1);
    ASSERT_TRUE(why.contains(QStringLiteral("不是"))) << text.toStdString();
    EXPECT_EQ(win.commandHistory()->toPlainText().count(why), 1) << win.commandHistory()->toPlainText().toStdString();
}

// 30000 vertical lines make a file over 3 MiB (3 << 20 = 3145728 bytes). setProgressDelay(0) shows
// the panel at once, so both the open and the save show progress.
TEST(CadWindow, LongOpensAndSavesShowProgressWithTheFileNameAndKeepPainting)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    const QString file = h.home.root() + QStringLiteral("/Big.dxf");
    {
        Document big(nullptr);
        for (int i = 0; i < 30000; ++i)
            big.ModelSpace().AddLine({double(i), 0, 0}, {double(i), 10, 0});
        writeDxf(big, file);
    }
    ASSERT_GT(QFileInfo(file).size(), 3 << 20);
    h.win.setProgressDelay(0);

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
        // A fresh watch per case, whose timer starts before the operation and looks while it runs.
        ProgressWatch watch(h.win);
        c.run();
        ASSERT_FALSE(watch.labels.isEmpty()) << c.what;
        EXPECT_TRUE(watch.labels.first().contains(QString::fromUtf8(c.says))) << c.what;
        EXPECT_TRUE(watch.inWindow) << c.what;
        EXPECT_GT(watch.ticks, 0) << c.what; // events ran during the read
        EXPECT_EQ(watch.others, QStringList()) << c.what << ": no window of its own";
        // the panel is gone once the file is done
        EXPECT_EQ(h.win.view()->progressPanel(), nullptr) << c.what;
        // No widget named "drawingProgress" is left under the window either.
        EXPECT_EQ(h.win.findChild<QWidget*>(QStringLiteral("drawingProgress")), nullptr) << c.what;
    }
}

TEST(CadWindow, ADrawingOpenedFromOutsideShowsItsProgressInItsOwnWindow)
{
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
        // Counts Paint events reaching the view without consuming any, since the filter returns
        // false.
        bool eventFilter(QObject*, QEvent* e) override
        {
            n += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    h.win.view()->installEventFilter(&paints);
    // The watch starts before startOrShow, so it looks throughout the read of a window that is not
    // shown yet.
    ProgressWatch watch(h.win);
    h.win.startOrShow(file);
    // Stopping the timer right after the open freezes what the watch gathered, so later events add
    // nothing.
    watch.timer_.stop();
    // Read now, before later events repaint the view.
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
    // At least two samples, rising from first to last and never falling between.
    EXPECT_LT(watch.values.first(), watch.values.last());
    EXPECT_TRUE(std::is_sorted(watch.values.begin(), watch.values.end()));
    EXPECT_EQ(h.win.view()->progressPanel(), nullptr);
}

TEST(CadWindow, FileMenuOpensSavesAndNamesTheDrawing)
{
    Host h;
    h.ms().AddLine({0, 0, 0}, {5, 5, 0});
    // The answer for the save dialog is queued before saveDrawingAs asks. The drawing takes the
    // file's name, and the title shows it.
    h.home.answer(QStringLiteral("save"), QStringLiteral("d:\\maps\\a.dxf"));
    QDir().mkpath(h.home.path(QStringLiteral("d:\\maps")));
    ASSERT_TRUE(h.win.saveDrawingAs());
    EXPECT_EQ(h.doc().Name(), QStringLiteral("a.dxf"));
    EXPECT_TRUE(h.win.windowTitle().contains(QStringLiteral("a.dxf")));

    // newDrawing adds a second, empty drawing and makes it the one shown.
    h.win.newDrawing();
    EXPECT_EQ(h.app.DocumentsCount(), 2);
    EXPECT_EQ(h.doc().ModelSpace().Count(), 0);

    // the drawing open already, named in other letters: shown and told, no
    // second copy and no error
    cad::Document& a = h.app.DocumentsItem(0);
    // The upper-case name matches the open a.dxf. The count stays at 2, a becomes the active and
    // shown drawing, the history names it by its saved spelling "D:\maps\a.dxf", and no message
    // box appears.
    h.home.answerOpen({QStringLiteral("D:\\MAPS\\A.DXF")});
    h.win.openDrawing();
    EXPECT_EQ(h.app.DocumentsCount(), 2);
    EXPECT_EQ(&h.doc(), &a);
    EXPECT_EQ(h.win.scene().document(), &a);
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("图形已打开：D:\\maps\\a.dxf")))
        << h.win.commandHistory()->toPlainText().toStdString();
    EXPECT_EQ(h.home.ui.messages().size(), 0);

    // A copy under another name is a different file. Opening it adds a third drawing with the one
    // line, shown in the scene as one item.
    ASSERT_TRUE(QFile::copy(paths::resolve(QStringLiteral("d:\\maps\\a.dxf")), h.home.path(QStringLiteral("d:\\maps\\b.dxf"))));
    h.home.answerOpen({QStringLiteral("d:\\maps\\b.dxf")});
    h.win.openDrawing();
    EXPECT_EQ(h.app.DocumentsCount(), 3);
    EXPECT_EQ(h.doc().ModelSpace().Count(), 1);
    EXPECT_EQ(h.win.scene().document(), &h.doc());
    EXPECT_EQ(h.win.scene().itemCount(), 1);

    // a file that is no drawing: a message, nothing opened
    test::writeGbk(QStringLiteral("d:\\maps\\bad.dxf"), QStringLiteral("  0\r\nSECTION\r\n  2\r\n"));
    // The truncated file gives one message starting with "无法打开图形文件" and no new drawing.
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

// The close is asked for while a point question waits. With Cancel to the save question, the
// window stays, the question still waits and takes the typed 3,4, so there is no error. With No,
// the window closes, the question ends with fail::Cancelled and the host stops running.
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
        h.ms().AddLine({0, 0, 0}, {10, 10, 0}); // a change to ask about
        h.home.answer(QStringLiteral("button"), c.button);
        bool waitedOn = false;
        h.person.then([&] {
            h.win.close(); // while the point is asked
            waitedOn = h.win.asking() == Asking::Point;
            if (waitedOn) {
                h.win.commandInput()->setText(QStringLiteral("3,4"));
                QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            }
        });
        const int error = errorOf([&] { utilityOf(h.doc()).GetPoint(QStringLiteral("指定点:")); });
        EXPECT_EQ(waitedOn, !c.closes) << c.what;
        EXPECT_EQ(error, c.closes ? fail::Cancelled : 0) << c.what;
        EXPECT_EQ(h.app.running(), !c.closes) << c.what;
        // Every queued answer was used.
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
        // A named case saves an empty drawing at file and opens it, so the drawing starts
        // unchanged and with a name. The layer colour and USERR1 cases show that these count as
        // changes too.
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
        // The first answer goes to the save question's button, a later non-empty one to the save
        // dialog as the file name. An empty one is queued as a Cancel button answer, which the
        // case table calls a cancelled name.
        for (qsizetype i = 0; i < c.answers.size(); ++i) {
            if (i == 0)
                h.home.answer(QStringLiteral("button"), c.answers[i]);
            else if (c.answers[i].isEmpty())
                h.home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
            else
                h.home.answer(QStringLiteral("save"), c.answers[i]);
        }
        // Read before the close, because the expected save question names the drawing by this
        // name.
        const QString name = h.doc().Name();
        h.win.close();
        QApplication::processEvents();
        // A closed window means running and hasDocument are false too, while a kept window keeps
        // all three true.
        EXPECT_EQ(h.win.isVisible(), !c.closes) << c.what;
        EXPECT_EQ(h.app.running(), !c.closes) << c.what;
        EXPECT_EQ(h.app.hasDocument(), !c.closes) << c.what;
        EXPECT_TRUE(h.home.answers.empty()) << c.what;
        const QJsonArray shown = h.home.ui.messages();
        EXPECT_EQ(shown.size(), c.answers.isEmpty() ? 0 : 1) << c.what;
        if (!shown.isEmpty()) {
            const QString text = shown[0].toObject()[QStringLiteral("text")].toString();
            EXPECT_EQ(text, QStringLiteral("是否保存对“%1”的修改？").arg(name))
                << c.what;
            EXPECT_EQ(shown[0].toObject()[QStringLiteral("buttons")].toString(), QStringLiteral("YesNoCancel"));
        }
        // entitiesInFile of -1 means the file must not exist. Otherwise the file is read back and
        // its entity count compared: 0 for the empty drawing first saved, 1 once the added line is
        // saved.
        const QString native = paths::resolve(file);
        if (c.entitiesInFile < 0) {
            EXPECT_FALSE(QFileInfo::exists(native)) << c.what;
        } else {
            EXPECT_EQ(readDxf(native)->ModelSpace().Count(), c.entitiesInFile) << c.what;
        }
        if (!c.closes) {
            EXPECT_FALSE(h.doc().Saved()) << c.what << ": still to be saved";
        }
    }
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
        // The recorder keeps the file name the save dialog opened with and takes its answers from
        // the same queue.
        test::SaveDialogRecorder ui(h.home.answers);
        CadHostWindow win{h.app, ui};
        const QString path = h.home.path(QStringLiteral("d:\\maps\\sheet 1.dxf"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (c.saved)
            h.doc().SaveAs(path);
        if (c.opened) {
            cad::Document other;
            cad::writeDxf(other, path);
            h.home.answerOpen({QStringLiteral("d:\\maps\\sheet 1.dxf")});
            win.openDrawing();
            win.newDrawing();
        }
        // Cancel closes the save dialog, so saveDrawingAs returns false after the dialog has
        // recorded its starting name.
        h.home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
        EXPECT_FALSE(win.saveDrawingAs()) << c.name;
        // Only the folder of the proposed name is compared. For a drawing read from a file, the
        // proposed name is its own full path, "sheet 1.dxf" included.
        EXPECT_EQ(QFileInfo(paths::resolve(ui.asked.fileName)).absolutePath(),
                  QDir(paths::resolve(QString::fromUtf8(c.folder))).absolutePath())
            << c.name << ": " << ui.asked.fileName.toStdString();
        if (c.saved) {
            EXPECT_EQ(QFileInfo(paths::resolve(ui.asked.fileName)).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
        }
    }
}
