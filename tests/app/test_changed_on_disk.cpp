// Two copies of the program on one shared drive: a drawing, a document or a
// sheet that the other copy saved after this one opened it is not saved
// over in silence. Its window asks; kelvor-run, where no window asks, fails
// the save; a file nobody else touched saves as ever.
#include "app/scenario.h"
#include "cad/cad.h"
#include "cad/ui/cad_window.h"
#include "platform/atomic_file.h"
#include "platform/doc/docx.h"
#include "platform/doc/host.h"
#include "platform/paths.h"
#include "platform/sheet/sheet_files.h"
#include "platform/sheet/sheet_host.h"
#include "platform/ui/document_window.h"
#include "platform/ui/sheet_window.h"

#include "../support/cad_host.h"
#include "../support/doc_builder.h"
#include "test_support.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace kelvor;
using test::u;

namespace {

// How one kind of file is made, read, edited in its window and named to
// kelvor-run.
struct Kind {
    const char* name;
    QString file; // its name on d:
    // A file of the kind holding the text.
    std::function<void(const QString& native, const QString& text)> write;
    // Whether the file holds the text.
    std::function<bool(const QString& native, const QString& text)> holds;
    // Opens the file in its window, adds the text, saves with the window's
    // save; `meanwhile` runs between the open and the save. What the save
    // returned.
    std::function<bool(test::TempHome&, const QString& native, const QString& text,
                       const std::function<void()>& meanwhile)>
        saveInWindow;
    // kelvor-run's keys that open the fixture and save it under its own name.
    std::function<QString(const QString& fixture)> scenario;
    // The window's question (%1 the file), and whether its 否 offers 另存为.
    QString question = QStringLiteral("文件“%1”已被其他程序修改，是否覆盖？");
    bool noOffersSaveAs = false;
};

bool drawingHolds(const QString& native, const QString& text)
{
    const std::unique_ptr<cad::Document> d = cad::readDxf(native);
    for (int i = 0; i < d->ModelSpace().Count(); ++i)
        if (d->ModelSpace().Item(i)->kind() == cad::EntityKind::Text && d->ModelSpace().Item(i)->TextString() == text)
            return true;
    return false;
}

bool sheetHolds(const QString& native, const QString& text)
{
    for (const sheet::Sheet::Cell& c : sheet::readWorkbook(native).activeSheet().cells())
        if (c.value == QVariant(text))
            return true;
    return false;
}

const Kind kinds[] = {
    {"drawing", u("x.dxf"),
     [](const QString& native, const QString& text) {
         cad::Document d;
         d.ModelSpace().AddText(text, {0, 0, 0}, 2.5);
         cad::writeDxf(d, native);
     },
     drawingHolds,
     [](test::TempHome& home, const QString& native, const QString& text, const std::function<void()>& meanwhile) {
         cad::Application app;
         CadHostWindow win(app, home.ui);
         app.DocumentsOpen(native).ModelSpace().AddText(text, {5, 5, 0}, 2.5);
         meanwhile();
         return win.saveDrawing();
     },
     [](const QString& fixture) {
         return u(R"("drawing": "%1", "save_drawing": "D:\\x.dxf")").arg(fixture);
     },
     QStringLiteral("文件“%1”已被其他程序修改。\r\r是：覆盖它\r否：另存为其他文件\r取消：不保存"), true},
    {"document", u("x.docx"),
     [](const QString& native, const QString& text) {
         test::writeBytes(native, doc::docxBytes(test::DocBuilder().para(text).build()));
     },
     [](const QString& native, const QString& text) {
         const doc::Document d = doc::readDocx(native);
         return d.text(0, d.length()).contains(text);
     },
     [](test::TempHome& home, const QString& native, const QString& text, const std::function<void()>& meanwhile) {
         doc::Hosts hosts(&home.ui);
         DocumentWindow win(hosts);
         win.askName = [](bool) { return QString(); }; // a name asked would be a fault
         win.tell = [](const QString& t) { ADD_FAILURE() << t.toStdString(); };
         if (!win.openPath(native))
             return false;
         win.instance().activeDocument().replace(0, 0, text);
         meanwhile();
         return win.save();
     },
     [](const QString& fixture) {
         return u(R"("document": "%1", "save_document": "D:\\x.docx")").arg(fixture);
     }},
    {"sheet", u("x.xlsx"),
     [](const QString& native, const QString& text) {
         sheet::Workbook book;
         book.activeSheet().setCell(1, 1, text);
         sheet::writeXlsx(book, native);
     },
     sheetHolds,
     [](test::TempHome& home, const QString& native, const QString& text, const std::function<void()>& meanwhile) {
         sheet::SheetHost host;
         SheetWindow win(host, home.ui);
         host.open(native);
         host.setCell(2, 1, text);
         meanwhile();
         win.save();
         return !host.workbook()->modified;
     },
     [](const QString& fixture) {
         return u(R"("workbook": {"file": "%1", "cells": {"A2": "mine"}}, "save_workbook": "D:\\x.xlsx")")
             .arg(fixture);
     }},
};

// What the other program does to the file while this one has it open.
enum class Meanwhile {
    Nothing,
    Writes,       // saves the file before this one saves
    Touches,      // gives it a new time, the bytes as they were
    WritesLate,   // saves it while this one's save is being written, before the rename
    WritesInside, // the same over a file with two names, written in place
};

std::function<void()> atStep;
WriteStep lateStep;
int runAtStep(WriteStep step)
{
    if (step == lateStep && atStep) {
        const std::function<void()> f = std::move(atStep);
        atStep = nullptr;
        setWriteFault(nullptr);
        f();
    }
    return 0;
}

// Does to the file at `native` what `m` says; theirs: what it holds then.
void otherProgram(Meanwhile m, const Kind& k, const QString& native, QByteArray& theirs)
{
    const auto write = [&k, native, &theirs] {
        k.write(native, u("theirs"));
        theirs = test::readBytes(native);
    };
    switch (m) {
    case Meanwhile::Nothing:
        return;
    case Meanwhile::Writes:
        write();
        return;
    case Meanwhile::Touches: {
        const struct timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(native).constData(), later, 0), 0);
        return;
    }
    case Meanwhile::WritesLate:
    case Meanwhile::WritesInside:
        if (m == Meanwhile::WritesInside) {
            ASSERT_EQ(::link(QFile::encodeName(native).constData(), QFile::encodeName(native + u(".also")).constData()),
                      0);
        }
        lateStep = m == Meanwhile::WritesLate ? WriteStep::Rename : WriteStep::Backup;
        atStep = write;
        setWriteFault(runAtStep);
        return;
    }
}

bool changes(Meanwhile m)
{
    return m != Meanwhile::Nothing && m != Meanwhile::Touches;
}

quint64 inodeOf(const QString& native)
{
    struct stat st {};
    ::stat(QFile::encodeName(native).constData(), &st);
    return quint64(st.st_ino);
}

// kelvor-run's windows, standing in for the other copy of the program: it
// saves the file once everything is open, before the first item runs.
class OtherCopy : public app::ScenarioWindows {
public:
    std::function<void()> meanwhile;
    void start(Context&, CommandRegistry&) override
    {
        if (meanwhile)
            meanwhile();
    }
    void opened(const QString&) override {}
    QJsonObject step(const app::WindowStep&) override { return {}; }
    void finish() override {}
};

} // namespace

TEST(ChangedOnDisk, AWindowAsksBeforeSavingOverAnotherProgramsSave)
{
    const struct {
        const char* what;
        Meanwhile meanwhile;
        const char* button; // the answer to the question, when asked
        bool mineWritten;
    } cases[] = {
        {"changed, 否", Meanwhile::Writes, "No", false},
        {"changed, 是", Meanwhile::Writes, "Yes", true},
        {"unchanged", Meanwhile::Nothing, nullptr, true},
        {"touched", Meanwhile::Touches, nullptr, true},
        {"changed during the save, 否", Meanwhile::WritesLate, "No", false},
        {"changed during the save, 是", Meanwhile::WritesLate, "Yes", true},
        {"changed during the save in place, 否", Meanwhile::WritesInside, "No", false},
    };
    for (const Kind& k : kinds) {
        for (const auto& c : cases) {
            const std::string name = std::string(k.name) + ", " + c.what;
            test::TempHome home;
            const QString native = home.path(u("d:\\") + k.file);
            k.write(native, u("original"));
            QByteArray theirs;
            const auto meanwhile = [&] { otherProgram(c.meanwhile, k, native, theirs); };
            if (c.button)
                home.answer(u("button"), QString::fromLatin1(c.button));
            if (c.button && k.noOffersSaveAs && QLatin1String(c.button) == QLatin1String("No"))
                home.answer(u("save"), QString()); // no other name given
            EXPECT_EQ(k.saveInWindow(home, native, u("mine"), meanwhile), c.mineWritten) << name;
            setWriteFault(nullptr);
            atStep = nullptr;
            const QJsonArray shown = home.ui.messages();
            if (changes(c.meanwhile)) {
                ASSERT_EQ(shown.size(), 1) << name;
                EXPECT_EQ(shown[0].toObject()[u("text")].toString(), k.question.arg(paths::shown(native))) << name;
                EXPECT_EQ(shown[0].toObject()[u("buttons")].toString(), u("YesNoCancel")) << name;
            } else {
                EXPECT_TRUE(shown.isEmpty()) << name;
            }
            EXPECT_EQ(k.holds(native, u("mine")), c.mineWritten) << name;
            if (!c.mineWritten) {
                EXPECT_EQ(test::readBytes(native), theirs) << name << ": their save kept byte for byte";
            }
        }
    }
}

TEST(ChangedOnDisk, KelvorRunFailsTheSaveOverAnotherProgramsSave)
{
    for (const Kind& k : kinds) {
        const struct {
            const char* what;
            Meanwhile meanwhile;
        } cases[] = {
            {"changed", Meanwhile::Writes},
            {"unchanged", Meanwhile::Nothing},
            {"touched", Meanwhile::Touches},
            {"changed during the save", Meanwhile::WritesLate},
            {"changed during the save in place", Meanwhile::WritesInside},
        };
        for (const auto& c : cases) {
            const std::string name = std::string(k.name) + ", " + c.what;
            QTemporaryDir fixtures;
            QTemporaryDir home;
            const QString fixture = fixtures.filePath(k.file);
            k.write(fixture, u("original"));
            QString target;
            quint64 opened = 0;
            QByteArray theirs;
            OtherCopy other;
            other.meanwhile = [&] {
                target = paths::resolve(u("D:\\") + k.file);
                opened = inodeOf(target);
                otherProgram(c.meanwhile, k, target, theirs);
            };
            const app::ScenarioResult r = app::runScenarioText(
                u(R"({"home": "%1", "settings": {"版本更新日期=": "20070405"}, "run": [], %2})")
                    .arg(home.path(), k.scenario(fixture))
                    .toUtf8(),
                &other);
            setWriteFault(nullptr);
            atStep = nullptr;
            const QString error = r.output.value(u("error")).toString();
            ASSERT_FALSE(target.isEmpty()) << name << ": " << error.toStdString();
            if (changes(c.meanwhile)) {
                EXPECT_EQ(r.exitCode, 1) << name;
                EXPECT_TRUE(error.contains(u(" failed with error 75: ")) && error.contains(u("已被其他程序修改")))
                    << name << ": " << error.toStdString();
                EXPECT_EQ(test::readBytes(target), theirs) << name << ": their save kept byte for byte";
            } else {
                EXPECT_EQ(r.exitCode, 0) << name << ": " << error.toStdString();
                EXPECT_NE(inodeOf(target), opened) << name << ": saved anew";
                EXPECT_FALSE(k.holds(target, u("theirs"))) << name;
                EXPECT_TRUE(k.holds(target, u("original"))) << name;
            }
        }
    }
}

// No DWG is ever written: kelvor-run asked to save the drawing onto the DWG
// it opened fails with that reason, not as a file changed on disk.
TEST(ChangedOnDisk, KelvorRunSavingOntoTheDwgItOpenedSaysWhy)
{
    const QString corpus = test::corpusFolder(u("dwg"));
    const cad::DwgConverter converter = cad::dwgConverter();
    if (corpus.isEmpty() || converter.node.isEmpty()
        || !QFileInfo::exists(QDir(converter.folder).filePath(u("dwg2dxf.mjs"))))
        GTEST_SKIP() << "no public test drawings (KELVOR_CORPUS) or no DWG converter";
    QTemporaryDir fixtures;
    QTemporaryDir home;
    const QString fixture = fixtures.filePath(u("x.dwg"));
    ASSERT_TRUE(QFile::copy(QDir(corpus).filePath(u("example_2000.dwg")), fixture));
    QString target;
    OtherCopy run; // writes nothing: only finds the home's D:\x.dwg
    run.meanwhile = [&] { target = paths::resolve(u("D:\\x.dwg")); };
    const app::ScenarioResult r = app::runScenarioText(
        u(R"({"home": "%1", "settings": {"版本更新日期=": "20070405"}, "run": [], "drawing": "%2",
              "save_drawing": "D:\\x.dwg"})")
            .arg(home.path(), fixture)
            .toUtf8(),
        &run);
    const QString error = r.output.value(u("error")).toString();
    EXPECT_EQ(r.exitCode, 1) << error.toStdString();
    EXPECT_TRUE(error.contains(u("不能保存为 DWG 图形，图形只保存为 DXF：")) && !error.contains(u("已被其他程序修改")))
        << error.toStdString();
    ASSERT_FALSE(target.isEmpty());
    EXPECT_EQ(test::readBytes(target), test::readBytes(fixture)) << "the DWG as it was";
}
