/*
 * These tests exercise the program's Qt dialogs through QtUi, FileDialog and dressFileDialog:
 * translated texts, the window a message box sits over, filter labels, file list columns, how
 * paths are displayed, sidebar places, and navigation above a drive. QtUi's calls open modal
 * dialogs and block until they close. So before each call a zero-delay timer is scheduled
 * (onModal, onModalClose or an inline one); it fires inside the dialog's own event loop, inspects
 * QApplication::activeModalWidget(), then closes it so the call can return. ModalLimit fails a row
 * and closes any dialog still open ten seconds after it was armed.
 */
#include "platform/doc/docx.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/sheet/sheet_host.h"
#include "platform/ui/document_window.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/qt_ui.h"
#include "platform/ui/sheet_window.h"
#include "../support/doc_builder.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kelvor;

// Run with LANG=C by ctest: the texts must not depend on the machine's locale.
TEST(QtDialogs, StandardButtonsAndFileDialogsSpeakChinese)
{
    // The texts checked below come only from the installed translations, so the test stops here
    // when they cannot be installed.
    ASSERT_TRUE(installChineseTranslations()) << "qt6-translations-l10n is not installed";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Only the start of each text is compared, so a trailing accelerator mark does not matter.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().startsWith(QStringLiteral("取消")));

    QFileDialog dialog;
    // Without the native dialog the widget tree is Qt's own, so findChild can reach the button
    // box.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QStringList texts;
    for (QAbstractButton* b : buttons->buttons())
        texts << b->text();
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("打开"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("取消"))) << texts.join('|').toStdString();
}

namespace {

// Schedules the closing of whatever modal dialog is active once the blocking call has opened it,
// without looking at it.
void onModalClose()
{
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->done(0);
    });
}

} // namespace

TEST(QtDialogs, AMessageSitsOverTheWindowThePersonWorksIn)
{
    QMainWindow main;
    QMainWindow drawing;
    main.show();
    drawing.show();
    QtUi ui(&main);
    struct Case {
        QWidget* working;
        QWidget* over;
    } cases[] = {{&drawing, &drawing}, {&main, &main}};
    for (const Case& c : cases) {
        // Activation is asynchronous, so events are processed and the active window is asserted
        // before the box is shown.
        QApplication::setActiveWindow(c.working);
        c.working->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), c.working);
        QWidget* parent = nullptr;
        // ui.message blocks until its box closes, so the box's parent is captured from inside its
        // event loop.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                parent = modal->parentWidget();
                static_cast<QDialog*>(modal)->done(0);
            }
        });
        ui.message(QStringLiteral("x"), QStringLiteral("t"), Icon::Information);
        EXPECT_EQ(parent, c.over);
    }
    // A dialog over the drawing window has just closed and no window is
    // active yet: the box that follows still belongs to the drawing window.
    QApplication::setActiveWindow(&drawing);
    QApplication::processEvents();
    onModalClose();
    ui.message(QStringLiteral("x"), QStringLiteral("t"), Icon::Information);
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(ui.dialogParent(), &drawing);
    // nothing active: the owner
    QApplication::setActiveWindow(nullptr);
    // With both windows hidden and none active, the fallback is the owner passed to the QtUi
    // constructor.
    drawing.hide();
    main.hide();
    EXPECT_EQ(ui.dialogParent(), &main);
}

namespace {

// Runs f on the modal dialog a call opens, then closes it.
template <typename Dialog>
void onModal(const std::function<void(Dialog*)>& f)
{
    // f is copied into the timer because the caller's lambda, bound to the reference parameter, is
    // gone by the time the timer fires.
    QTimer::singleShot(0, [f] {
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            f(d);
            // Rejecting makes the blocking call return as if cancelled.
            d->reject();
        }
    });
}

// The dialog shown, its detail list once it holds that many entries (null
// when it never does).
QTreeView* listing(QFileDialog& dialog, int entries)
{
    // The file system model fills rows asynchronously, so the list is polled up to 500 times at 10
    // ms, about five seconds.
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    for (int i = 0; view && i < 500 && view->model()->rowCount(view->rootIndex()) < entries; ++i)
        QTest::qWait(10);
    // Only an exact count counts, so extra entries also give null.
    return view && view->model()->rowCount(view->rootIndex()) == entries ? view : nullptr;
}

// A dialog left open would wait for a person for ever: after ten seconds
// every one still open is closed and the row fails, naming what it showed.
class ModalLimit {
public:
    explicit ModalLimit(std::string row)
        : row_(std::move(row))
    {
        timer_.setSingleShot(true);
        // Closes at most ten stacked modal widgets, recording each one as a failure with its class
        // and its box text or window title.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
                QWidget* w = QApplication::activeModalWidget();
                const auto* box = qobject_cast<QMessageBox*>(w);
                ADD_FAILURE() << row_ << ": still open after ten seconds: " << w->metaObject()->className() << " \""
                              << (box ? box->text() : w->windowTitle()).toStdString() << "\"";
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                else
                    w->close();
            }
        });
        // The timer is a member, so it stops when the ModalLimit goes out of scope at the end of
        // the row.
        timer_.start(10000);
    }

private:
    std::string row_;
    QTimer timer_;
};

// English a person would read: words of Latin letters, once accelerators
// ("(&N)") are taken out.
bool readsEnglish(QString text)
{
    // Accelerators like "(&O)" and lone '&' are removed first; then any two Latin letters in a row
    // count as English. For example "打开(&O)" becomes "打开" and is not English, while "Open" is.
    text.remove(QRegularExpression(QStringLiteral("\\(&[A-Za-z]\\)|&")));
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
}

} // namespace

// Each filter alternates label and pattern around '|'. The type combo must show each label exactly
// once, e.g. two items for the first row, in both the open and the save dialog.
TEST(QtDialogs, AFiltersLabelIsTheProgramsOwnOnce)
{
    QtUi ui;
    const struct {
        const char* filter;
        QStringList labels;
    } cases[] = {
        {"工作簿(*.xlsx;*.csv)|*.xlsx;*.csv|所有文件(*.*)|*.*", {QStringLiteral("工作簿(*.xlsx;*.csv)"), QStringLiteral("所有文件(*.*)")}},
        {"平差结果文件(*.CG)|*.CG", {QStringLiteral("平差结果文件(*.CG)")}},
    };
    for (const auto& c : cases) {
        FileDialogRequest r;
        r.filter = QString::fromUtf8(c.filter);
        for (bool saving : {false, true}) {
            QStringList labels;
            // The handler must be scheduled before each call, because the call does not return
            // until the dialog is closed.
            onModal<QFileDialog>([&](QFileDialog* d) {
                auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                for (int i = 0; types && i < types->count(); ++i)
                    labels << types->itemText(i);
            });
            if (saving)
                ui.saveFile(r);
            else
                ui.openFile(r);
            EXPECT_EQ(labels, c.labels) << c.filter << (saving ? " save" : " open");
        }
    }
}

TEST(QtDialogs, FileDialogsShowNoEnglish)
{
    ASSERT_TRUE(installChineseTranslations());
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("成果")));
    // One folder and one file give the two entries that listing waits for.
    QFile(dir.filePath(QStringLiteral("watch.txt"))).open(QIODevice::WriteOnly);
    QFileDialog dialog(nullptr, QStringLiteral("打开"), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    QTreeView* view = listing(dialog, 2);
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* files = view->model();

    QStringList shown;
    for (int c = 0; c < files->columnCount(view->rootIndex()); ++c)
        shown << files->headerData(c, Qt::Horizontal).toString();
    // the kinds of the entries (sizes and dates follow the system's locale)
    for (int r = 0; r < 2; ++r)
        shown << files->index(r, 2, view->rootIndex()).data().toString();
    // Tool tips are collected too, since a person sees them on hover.
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        shown << b->text() << b->toolTip();
    for (QLabel* l : dialog.findChildren<QLabel*>())
        shown << l->text();
    // Finding the folder kind in Chinese shows the kinds were read at all before the English check
    // runs over everything.
    EXPECT_TRUE(shown.contains(QStringLiteral("文件夹"))) << shown.join(u'|').toStdString();
    for (const QString& s : shown)
        EXPECT_FALSE(readsEnglish(s)) << s.toStdString();
}

// Under any locale of the machine (ctest runs this under C as well).
TEST(QtDialogs, FileDialogColumnsAsAChineseDesktopShowsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("成果")));
    const QString file = dir.filePath(QStringLiteral("图.dxf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 1500 bytes is expected as "2 KB": the size is rounded up to a whole kilobyte, not shown as
    // 1.46 KB.
    f.write(QByteArray(1500, 'x'));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
    f.close();
    QFileDialog dialog(nullptr, QStringLiteral("打开"), dir.path());
    dressFileDialog(dialog);
    QTreeView* view = listing(dialog, 2);
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* shown = view->model();
    QMap<QString, QStringList> rows; // name -> size, type, date
    for (int r = 0; r < 2; ++r) {
        const QModelIndex name = shown->index(r, 0, view->rootIndex());
        for (int c = 1; c < 4; ++c)
            rows[name.data().toString()] << name.siblingAtColumn(c).data().toString();
    }
    // The expected date is formatted from the file's own modification time in a Chinese short
    // format, so the row does not depend on the machine's locale or time zone.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const struct {
        const char* name;
        QStringList columns;
    } cases[] = {
        {"图.dxf", {QStringLiteral("2 KB"), QStringLiteral("DXF 文件"),
                    chinese.toString(QFileInfo(file).lastModified(), QLocale::ShortFormat)}},
        {"成果", {QString(), QStringLiteral("文件夹")}},
    };
    for (const auto& c : cases) {
        const QStringList got = rows.value(QString::fromUtf8(c.name));
        // Both rows must still yield three columns, even where fewer are compared.
        ASSERT_EQ(got.size(), 3) << c.name;
        for (qsizetype i = 0; i < c.columns.size(); ++i)
            EXPECT_EQ(got[i], c.columns[i]) << c.name << " column " << i + 1;
        // Each column must be at least as wide as its text, so nothing shown is elided.
        for (int col = 1; col < 4; ++col)
            EXPECT_GE(view->header()->sectionSize(col), view->fontMetrics().horizontalAdvance(got[col - 1]))
                << c.name << ": column " << col << " holds " << got[col - 1].toStdString();
    }
}

TEST(QtDialogs, AMessageShowsEachPathOneWay)
{
    test::TempHome home;
    QtUi ui;
    const struct {
        QString text, shown;
    } cases[] = {
        {QStringLiteral("无法找到:") + paths::windir() + QStringLiteral("\\watch.txt文件！"),
         QStringLiteral("无法找到:") + QDir::toNativeSeparators(paths::windir() + QStringLiteral("/watch.txt")) + QStringLiteral("文件！")},
        {QStringLiteral("已经生成") + home.path(QStringLiteral("d:\\jh.txt")) + QStringLiteral("\r需要查看吗？"),
         QStringLiteral("已经生成D:\\jh.txt\n需要查看吗？")},
    };
    for (const auto& c : cases) {
        QString shown;
        onModal<QMessageBox>([&](QMessageBox* box) { shown = box->text(); });
        ui.message(c.text, QStringLiteral("提示"), Icon::Critical);
        EXPECT_EQ(shown, c.shown);
    }
}

namespace {

// What a file dialog shows as its place: the 查找范围 text, and the entries
// of its list a person can pick.
struct Place {
    QString shown;
    QStringList listed;
};

// Returns an empty Place when there is no lookInCombo. Popup rows hidden from the list are
// skipped; if the popup is not a QListView, every row is taken.
Place placeOf(QFileDialog* d)
{
    Place p;
    auto* lookIn = d->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    if (!lookIn)
        return p;
    p.shown = lookIn->currentText();
    auto* list = qobject_cast<QListView*>(lookIn->view());
    for (int r = 0; r < lookIn->count(); ++r) {
        if (!list || !list->isRowHidden(r))
            p.listed << lookIn->itemText(r);
    }
    return p;
}

} // namespace

// Every window's 打开 and 另存为 is the program's one dialog, and its place
// is named as the path service names it, never by the machine's path.
TEST(QtDialogs, EveryWindowsFileDialogIsTheProgramsAndNamesItsPlaceByDrive)
{
    ASSERT_TRUE(installChineseTranslations());
    test::TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("d:\\maps"))));
    const QString docPath = home.path(QStringLiteral("d:\\maps\\a.docx"));
    writeFileBytes(docPath, doc::docxBytes(test::DocBuilder().para(QStringLiteral("甲")).build()));
    const QString csvPath = home.path(QStringLiteral("d:\\maps\\areas.csv"));
    writeFileBytes(csvPath, "1,2\r\n");

    QtUi ui;
    doc::Hosts hosts; // no port of its own: the window asks through its own
    DocumentWindow document(hosts);
    sheet::SheetHost sheetHost;
    SheetWindow sheet(sheetHost, ui);
    // For 另存为, `before` opens a file in d:\maps first, and the place expected is that file's
    // folder; 打开 starts at the drive.
    const struct {
        const char* name;
        QWidget* window;
        const char* action;
        std::function<void()> before;
        QString place;
    } cases[] = {
        {"document 打开", &document, "openDocument", [] {}, QStringLiteral("D:\\")},
        {"document 另存为", &document, "saveDocumentAs", [&] { document.openPath(docPath); },
         QStringLiteral("D:\\maps")},
        {"sheet 打开", &sheet, "openBook", [] {}, QStringLiteral("D:\\")},
        {"sheet 另存为", &sheet, "saveBookAs", [&] { sheetHost.open(csvPath); }, QStringLiteral("D:\\maps")},
    };
    for (const auto& c : cases) {
        c.before();
        auto* action = c.window->findChild<QAction*>(QLatin1String(c.action));
        ASSERT_NE(action, nullptr) << c.name;
        bool ours = false;
        Place place;
        onModal<QFileDialog>([&](QFileDialog* d) {
            // The check is for the program's FileDialog subclass, not just any QFileDialog.
            ours = qobject_cast<FileDialog*>(d) != nullptr;
            place = placeOf(d);
        });
        action->trigger();
        EXPECT_TRUE(ours) << c.name;
        EXPECT_EQ(place.shown, c.place) << c.name;
        // The combo must list something, and every entry must be a drive path, so no native folder
        // leaks into it.
        EXPECT_FALSE(place.listed.isEmpty()) << c.name;
        for (const QString& listed : place.listed)
            EXPECT_TRUE(listed.startsWith(QStringLiteral("D:\\"))) << c.name << ": " << listed.toStdString();
    }
}

// The places beside the list are the program's drives, named as the person
// knows them, in 打开, 另存为 and a folder's dialog alike: never the
// machine's root or its user's home.
TEST(QtDialogs, ThePlacesBesideTheListAreTheProgramsDrives)
{
    ASSERT_TRUE(installChineseTranslations());
    test::TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("c:\\"))));
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("d:\\maps"))));
    QtUi ui;
    FileDialogRequest request;
    request.initDir = QStringLiteral("d:\\maps");
    request.filter = QStringLiteral("数据文件(*.txt)|*.txt");
    const struct {
        const char* name;
        std::function<void()> show;
    } cases[] = {
        {"打开", [&] { ui.openFiles(request); }},
        {"另存为", [&] { ui.saveFile(request); }},
        {"folder", [&] { ui.pickFolder(QStringLiteral("数据序列")); }},
    };
    for (const auto& c : cases) {
        QStringList places;
        QList<QUrl> urls;
        onModal<QFileDialog>([&](QFileDialog* d) {
            urls = d->sidebarUrls();
            if (auto* sidebar = d->findChild<QListView*>(QStringLiteral("sidebar")))
                for (int r = 0; r < sidebar->model()->rowCount(); ++r)
                    places << sidebar->model()->index(r, 0).data().toString();
        });
        c.show();
        EXPECT_EQ(places, (QStringList{QStringLiteral("C:\\"), QStringLiteral("D:\\")})) << c.name;
        const QDir drives(paths::current().drivesRoot);
        EXPECT_EQ(urls, (QList<QUrl>{QUrl::fromLocalFile(drives.filePath(QStringLiteral("c"))),
                                     QUrl::fromLocalFile(drives.filePath(QStringLiteral("d")))}))
            << c.name;
    }
}

// A place typed as the program writes paths opens that folder (or is the
// one chosen, where a folder is asked for); a file typed so is the one
// chosen.
TEST(QtDialogs, APathTypedByDriveOpensItsFolderOrChoosesItsFile)
{
    test::TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("d:\\maps\\old"))));
    QtUi ui;
    const struct {
        const char* name;
        QString typed;
        bool folderPicker; // else the save dialog
        QString place;     // shown after typing
        QString chosen;    // Windows-style; "" when the dialog stays open
    } cases[] = {
        {"a folder", QStringLiteral("D:\\maps\\old"), false, QStringLiteral("D:\\maps\\old"), QString()},
        {"a folder, lower case", QStringLiteral("d:\\maps"), false, QStringLiteral("D:\\maps"), QString()},
        {"a new file", QStringLiteral("d:\\maps\\b.docx"), false, QString(), QStringLiteral("D:\\maps\\b.docx")},
        {"a folder asked for", QStringLiteral("d:\\maps\\old"), true, QString(), QStringLiteral("D:\\maps\\old")},
    };
    for (const auto& c : cases) {
        QString place;
        // This row types into the file name field and accepts, as the 保存 button does; a dialog
        // without that field is simply rejected.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = d ? d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name)
                return d ? d->reject() : void();
            name->setText(c.typed);
            static_cast<QDialog*>(d)->accept(); // as the 保存 button does
            // The place is read after accepting; if the dialog is still visible, a folder was
            // typed and opened, so it is rejected to end the call with nothing chosen.
            place = placeOf(d).shown;
            if (d->isVisible()) // a folder typed: the dialog stays
                d->reject();
        });
        // This guards the rows where a typed path could leave the dialog open.
        const ModalLimit limit(c.name);
        FileDialogRequest r;
        r.filter = QStringLiteral("所有文件(*.*)|*.*");
        // The save result is turned into the Windows form to compare, while pickFolder must
        // already return "D:\maps\old" in that form.
        const QString chosen =
            c.folderPicker ? ui.pickFolder(QStringLiteral("请选择要操作的目录")) : paths::toWindows(ui.saveFile(r));
        EXPECT_EQ(chosen, c.chosen) << c.name;
        // The place is only compared where the dialog stayed open.
        if (c.chosen.isEmpty()) {
            EXPECT_EQ(place, c.place) << c.name;
        }
    }
}

// The size column is headed as a Chinese desktop heads it, whatever Qt's
// own translation calls it.
TEST(QtDialogs, TheSizeColumnIsHeadedAsADesktopHeadsIt)
{
    ASSERT_TRUE(installChineseTranslations());
    QTemporaryDir dir;
    QFileDialog dialog(nullptr, QStringLiteral("打开"), dir.path());
    dressFileDialog(dialog);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    // Column 1 of the file list is the size column.
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("大小"));
}

// Above a drive is the list of the program's drives, by the up button or
// by a "/" typed as a place, never the machine's folders: the dialog shows
// the drives root, named as the drives, and goes no higher.
TEST(QtDialogs, AboveADriveIsTheListOfDrives)
{
    test::TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("c:\\"))));
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("d:\\maps"))));
    // This is made absolute so it can be compared with d->directory().absolutePath().
    const QString drives = QDir(paths::current().drivesRoot).absolutePath();
    const auto up = [](QFileDialog* d) {
        if (auto* b = d->findChild<QAbstractButton*>(QStringLiteral("toParentButton")))
            b->click();
    };
    const auto typed = [](QFileDialog* d, const QString& text) {
        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->setText(text);
            static_cast<QDialog*>(d)->accept(); // as the 打开 button does
        }
    };
    const struct {
        const char* name;
        QString start;
        std::function<void(QFileDialog*)> act;
    } cases[] = {
        {"up at D:\\", QStringLiteral("d:\\"), up},
        {"up twice", QStringLiteral("d:\\maps"), [&](QFileDialog* d) { up(d); QTest::qWait(50); up(d); QTest::qWait(50); up(d); }},
        {"/ typed", QStringLiteral("d:\\maps"), [&](QFileDialog* d) { typed(d, QStringLiteral("/")); }},
        {"up at the drives", QStringLiteral("d:\\"), [&](QFileDialog* d) { up(d); QTest::qWait(50); up(d); }},
    };
    QtUi ui;
    for (const auto& c : cases) {
        QString place;
        QStringList listed;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            c.act(d);
            auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            // Polls up to 200 times at 10 ms until the dialog is at the drives root and lists at
            // least the two drives.
            for (int i = 0; i < 200 && (d->directory().absolutePath() != drives || !view
                                        || view->model()->rowCount(view->rootIndex()) < 2); ++i)
                QTest::qWait(10);
            place = d->directory().absolutePath();
            for (int r = 0; view && r < view->model()->rowCount(view->rootIndex()); ++r)
                listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
            d->reject();
        });
        const ModalLimit limit(c.name);
        FileDialogRequest r;
        r.initDir = c.start;
        r.filter = QStringLiteral("所有文件(*.*)|*.*");
        ui.openFiles(r);
        // Sorting makes the comparison independent of the model's listing order.
        listed.sort();
        EXPECT_EQ(place, drives) << c.name;
        EXPECT_EQ(listed, (QStringList{QStringLiteral("C:\\"), QStringLiteral("D:\\")})) << c.name;
    }
}
