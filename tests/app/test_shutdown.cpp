/*
 * Tests how quitting the toolbox and closing the host windows end the process. Desk builds a
 * temporary home and its context, the command registry, the CAD host and its window, the office
 * with its sheet hosts, the document hosts and window, and Form1. Form1::programEnded is connected
 * to Shutdown::endToolbox, and the Shutdown callback only counts process ends. Quitting hides the
 * toolbox and stores its settings but leaves host windows with unsaved edits open. Closing each
 * host window then asks Yes/No/Cancel once per edited file, and closing the last window ends the
 * process.
 */
#include "app/registry.h"
#include "app/ui/form1.h"
#include "app/ui/shutdown.h"
#include "cad/cad.h"
#include "cad/dxf/dxf.h"
#include "cad/ui/cad_window.h"
#include "platform/commands.h"
#include "platform/doc/docx.h"
#include "platform/doc/host.h"
#include "platform/paths.h"
#include "platform/sheet/sheet_files.h"
#include "platform/ui/document_window.h"
#include "platform/ui/sheet_window.h"
#include "platform/windows.h"
#include "traverse/sheet.h"

#include "../support/doc_builder.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kelvor;
using kelvor::test::u;

namespace {

// The toolbox with a drawing, a workbook and a document open in their host
// windows, each with an edit not yet saved.
struct Desk {
    test::TempHome home;
    traverse::TraverseSheet sheet;
    CommandRegistry registry;
    WindowRegistry windows;
    cad::Application cadHost;
    // Built after cadHost and home, whose members it takes.
    CadHostWindow cadWindow{cadHost, home.ui};
    sheet::Office office;
    doc::Hosts docHosts{&home.ui};
    DocumentWindow docWindow{docHosts};
    // Held by pointer so the form is made in the constructor body, after the context holds the
    // sheet, CAD host and office.
    std::unique_ptr<app::Form1> form;
    // Counts calls of the Shutdown callback: 0 while anything stays open, 1 once the process has
    // ended.
    int processEnded = 0;
    app::Shutdown shutdown{[this] { ++processEnded; }};
    QString drawing, workbook, document;

    Desk()
    {
        // The progress delay is set to 1 << 30, out of reach of a test's run.
        cadWindow.setProgressDelay(1 << 30);
        home.context.setSheet(&sheet);
        home.context.setCad(&cadHost);
        app::registerAllCommands(registry);
        showSheetWindows(office.sheets, home.ui);
        docHosts.setSpreadsheetHosts(&office);
        home.context.setOffice(&docHosts);
        form = std::make_unique<app::Form1>(home.context, registry, windows);
        // shutdown is the context object of this connection, so the connection goes away with it.
        QObject::connect(form.get(), &app::Form1::programEnded, &shutdown, [this] { shutdown.endToolbox(*form); });
        form->show();

        // Three files to edit: an empty drawing, an empty workbook, and a document with one
        // paragraph "甲".
        QDir().mkpath(home.path(u("work")));
        drawing = home.path(u("work/m.dxf"));
        cad::Document().SaveAs(drawing);
        workbook = home.path(u("work/b.xlsx"));
        sheet::writeWorkbook(sheet::Workbook(), workbook);
        document = home.path(u("work/c.docx"));
        doc::writeDocx(document, test::DocBuilder().para(u("甲")).build());
    }

    ~Desk()
    {
        // the sheet window outlives no host: it goes before the office
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete sheetWindow();
    }

    // Each host opens its file and takes an edit.
    void editAll()
    {
        cadWindow.startOrShow(drawing);
        cadHost.ActiveDocument().ModelSpace().AddLine({0, 0, 0}, {10, 10, 0});
        sheet::SheetHost* s = office.sheets.start();
        ASSERT_NE(s, nullptr);
        s->open(workbook);
        s->setVisible(true);
        ASSERT_NE(sheetWindow(), nullptr);
        QAbstractItemModel* cells = sheetWindow()->table()->model();
        // Model index (4, 2) counts from zero; the same cell reads back as cell(5, 3), counting
        // from one, holding the number 123.0 and not the text.
        cells->setData(cells->index(4, 2), u("123"), Qt::EditRole);
        ASSERT_TRUE(docWindow.openPath(document));
        docWindow.show();
        docWindow.instance().insertBreak(7);
        // Lets queued work finish, so the window titles show the edits before the test checks
        // them.
        QApplication::processEvents();
    }
    SheetWindow* sheetWindow() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<SheetWindow*>(w))
                return s;
        // Null when no sheet window is open.
        return nullptr;
    }
    void quit()
    {
        form->action(u("quit"))->trigger();
        // Lets the queued work of the quit action run before the checks.
        QApplication::processEvents();
    }
    // The folder of the files becomes a file: every save there fails.
    void spoilFolder()
    {
        QDir(home.path(u("work"))).removeRecursively();
        // A file now stands at the folder's path.
        test::writeBytes(home.path(u("work")), "not a folder");
    }

    // Counts 1 after a save that keeps the added line and 0 for the empty drawing left unsaved.
    int drawingLines() const { return cad::readDxf(paths::resolve(drawing))->ModelSpace().Count(); }
    QVariant workbookCell() const { return sheet::readWorkbook(workbook).activeSheet().cell(5, 3); }
    bool documentHasBreak() const
    {
        // kept whole: a range over the units of a temporary outlives it
        const auto read = doc::readDocx(document);
        for (const doc::Unit& unit : read.units())
            if (unit.ch == doc::PageBreakChar)
                return true;
        return false;
    }
};

QStringList questions(const test::TempHome& home)
{
    QStringList out;
    for (const QJsonValue& m : home.ui.messages())
        if (m.toObject()[QStringLiteral("buttons")].toString() == QLatin1String("YesNoCancel"))
            out << m.toObject()[QStringLiteral("text")].toString();
    return out;
}

} // namespace

TEST(Shutdown, QuitEndsTheToolboxButNotTheHostWindowsWithTheirWork)
{
    Desk d;
    d.sheet.setGrade(u("一级图根"));
    d.home.context.state().recentReport = u("d:\\r.cg");
    ASSERT_NO_FATAL_FAILURE(d.editAll());
    SheetWindow* sheet = d.sheetWindow();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(d.cadWindow.windowTitle().contains(u("m.dxf*"))) << d.cadWindow.windowTitle().toStdString();
    EXPECT_TRUE(sheet->windowTitle().startsWith(u("b.xlsx*"))) << sheet->windowTitle().toStdString();
    EXPECT_TRUE(d.docWindow.windowTitle().startsWith(u("c.docx*"))) << d.docWindow.windowTitle().toStdString();

    d.quit();
    EXPECT_FALSE(d.form->isVisible());
    // The grade and the recent report are stored at quit, and the report path is upper-cased.
    EXPECT_EQ(d.home.settings.ReadSetting(u("DXdj=")), u("一级图根"));
    EXPECT_EQ(d.home.settings.ReadSetting(u("Savelist1=")), u("D:\\R.CG"));
    EXPECT_TRUE(questions(d.home).isEmpty()) << "退出 asks nothing";
    EXPECT_TRUE(d.cadWindow.isVisible());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(d.docWindow.isVisible());
    EXPECT_FALSE(d.cadHost.ActiveDocument().Saved());
    // The workbook host still runs and its cell still holds the edit.
    ASSERT_NE(d.office.sheets.running(), nullptr);
    EXPECT_EQ(d.office.sheets.running()->cell(5, 3), QVariant(123.0));
    EXPECT_EQ(d.processEnded, 0);
}

TEST(Shutdown, ClosingAHostWindowAsksOncePerFileAndTheLastEndsTheProcess)
{
    const struct {
        const char* what;
        const char* button;
        bool spoiled; // every save fails
        bool closes;
        bool saved;
    } cases[] = {
        {"取消 keeps each window and its edit", "Cancel", false, false, false},
        {"否 drops the edits", "No", false, true, false},
        {"是 saves each file", "Yes", false, true, true},
        {"a failed save keeps the window", "Yes", true, false, false},
    };
    // Each case builds its own Desk, so no window or answer carries over.
    for (const auto& c : cases) {
        Desk d;
        ASSERT_NO_FATAL_FAILURE(d.editAll()) << c.what;
        SheetWindow* sheet = d.sheetWindow();
        ASSERT_NE(sheet, nullptr) << c.what;
        d.quit();
        // Spoiled after quit, so only the host saves meet the broken folder.
        if (c.spoiled)
            d.spoilFolder();
        const QList<QWidget*> hosts{&d.cadWindow, sheet, &d.docWindow};
        for (QWidget* w : hosts) {
            // One answer is queued before each close; all three must be used, one per question.
            d.home.answer(u("button"), QString::fromLatin1(c.button));
            w->close();
            QApplication::processEvents();
        }
        const QStringList asked = questions(d.home);
        EXPECT_EQ(asked, (QStringList{u("是否保存对“m.dxf”的修改？"), u("是否保存对“b.xlsx”的修改？"),
                                      u("是否保存对“c.docx”的修改？")}))
            << c.what;
        EXPECT_TRUE(d.home.answers.empty()) << c.what;
        EXPECT_EQ(d.cadWindow.isVisible(), !c.closes) << c.what;
        EXPECT_EQ(d.sheetWindow() != nullptr && d.sheetWindow()->isVisible(), !c.closes) << c.what;
        EXPECT_EQ(d.docWindow.isVisible(), !c.closes) << c.what;
        EXPECT_EQ(d.processEnded, c.closes ? 1 : 0) << c.what;
        if (c.spoiled) {
            // the person was told why, and each edit is still there
            EXPECT_GE(test::messageTexts(d.home).size(), 6) << c.what;
            EXPECT_FALSE(d.cadHost.ActiveDocument().Saved()) << c.what;
            ASSERT_NE(d.office.sheets.running(), nullptr) << c.what;
            EXPECT_EQ(d.office.sheets.running()->cell(5, 3), QVariant(123.0)) << c.what;
            continue;
        }
        // Only "是" writes the files; "否" closes without saving, and "取消" leaves each file as
        // written at set-up.
        EXPECT_EQ(d.drawingLines(), c.saved ? 1 : 0) << c.what;
        EXPECT_EQ(d.workbookCell(), c.saved ? QVariant(123.0) : QVariant()) << c.what;
        EXPECT_EQ(d.documentHasBreak(), c.saved) << c.what;
    }
}

TEST(Shutdown, WindowsWithoutChangesCloseWithoutAQuestion)
{
    Desk d;
    // Both files are opened but not edited.
    d.cadWindow.startOrShow(d.drawing);
    ASSERT_TRUE(d.docWindow.openPath(d.document));
    d.docWindow.show();
    d.quit();
    EXPECT_EQ(d.processEnded, 0);
    d.cadWindow.close();
    QApplication::processEvents();
    // The process ends only when the last host window shown has closed.
    EXPECT_EQ(d.processEnded, 0) << "the document window is still open";
    d.docWindow.close();
    QApplication::processEvents();
    EXPECT_TRUE(questions(d.home).isEmpty());
    EXPECT_EQ(d.processEnded, 1);
}

TEST(Shutdown, WithNoHostWindowShownTheProcessEndsAtOnce)
{
    // The toolbox is ended both ways: by closing the form, and by the floating bar, which marks
    // the state as ended and then emits programEnded.
    for (bool floatingBar : {false, true}) {
        SCOPED_TRACE(floatingBar);
        Desk d;
        // a hidden host with a drawing ends with the toolbox
        d.cadHost.setRunning(true);
        d.cadHost.ActiveDocument().ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
        if (floatingBar) {
            d.home.context.state().ended = true; // the bar's exit
            emit d.form->programEnded();
        } else {
            d.form->close();
        }
        QApplication::processEvents();
        EXPECT_FALSE(d.form->isVisible());
        EXPECT_EQ(d.processEnded, 1);
        EXPECT_TRUE(questions(d.home).isEmpty());
    }
}
