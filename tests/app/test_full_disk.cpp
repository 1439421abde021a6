// Writes on a full disk: a 64 KiB tmpfs, filled up, holds the files a
// command replaces. Every write must fail with the command's own message,
// leave the old file byte for byte and leave no temporary file. Mounting
// needs root (CI runs as root); elsewhere the test says it was skipped.
#include "app/startup.h"
#include "cad/cad.h"
#include "coords/pcy_exchange.h"
#include "platform/doc/docx.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/sheet/sheet_files.h"
#include "platform/text_file.h"
#include "../support/doc_builder.h"
#include "test_support.h"
#include "traverse/commands.h"
#include "traverse/sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace kelvor;

namespace {

// A home whose drives and settings file live on a small tmpfs; WINDIR and
// the program's folder stay on the ordinary disk.
class FullDiskHome {
public:
    // Mounts a 64 KiB tmpfs over disk_ only when running as root and the mount succeeds; otherwise
    // mounted_ stays false and the test skips the case.
    FullDiskHome()
    {
        disk_ = dir_.path() + QStringLiteral("/disk");
        QDir().mkpath(disk_);
        mounted_ = ::geteuid() == 0
                   && ::mount("tmpfs", QFile::encodeName(disk_).constData(), "tmpfs", 0, "size=64k") == 0;
        paths::Locations l;
        l.settingsFile = disk_ + QStringLiteral("/kelvorconfig.ini");
        l.drivesRoot = disk_ + QStringLiteral("/drives");
        l.windir = dir_.path() + QStringLiteral("/windir");
        l.programDir = dir_.path() + QStringLiteral("/program");
        // The settings file and the drives root sit under disk_, so every file a case replaces
        // lives on the tmpfs; WINDIR and the program folder stay under dir_ and keep their space.
        paths::configure(l);
    }
    ~FullDiskHome()
    {
        // Paths are reset before the unmount. MNT_DETACH lets the unmount go through even if a
        // file on it is still open. dir_ is removed only after this body, once the tmpfs is gone.
        paths::reset();
        if (mounted_)
            ::umount2(QFile::encodeName(disk_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QString disk() const { return disk_; }

    // Takes every free block of the disk.
    void fill() const
    {
        // O_TRUNC starts the filler empty, so each fill takes the free space from scratch.
        const int fd = ::open(QFile::encodeName(disk_ + QStringLiteral("/filler")).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'f');
        // Writes 4096-byte blocks until one fails. Each ENOSPC halves the size: 4096, 2048, … 1,
        // then 1/2 = 0 ends the loop. This way even the last partial block is taken, not just
        // whole blocks.
        for (qsizetype size = block.size(); size > 0;) {
            if (::write(fd, block.constData(), size_t(size)) < 0) {
                // Any error other than a full disk fails the case here instead of being halved
                // away.
                ASSERT_EQ(errno, ENOSPC);
                size /= 2;
            }
        }
        ::close(fd);
    }

private:
    QTemporaryDir dir_;
    QString disk_;
    bool mounted_ = false;
};

// The files of a folder, hidden ones included.
QStringList filesIn(const QString& folder)
{
    // Hidden files are included so a leftover dot-named temporary still shows. Sorting by name
    // makes the before and after lists comparable with ==.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The text of each message the scripted UI showed, in order. Callers use value(0), which is an
// empty string when nothing was shown.
QStringList messageTexts(const ScriptedUi& ui)
{
    QStringList l;
    for (const auto& m : ui.messages())
        l << m.toObject().value(QStringLiteral("text")).toString();
    return l;
}

} // namespace

TEST(FullDisk, WritesFailWithTheirMessageAndKeepTheOldFile)
{
    struct Case {
        const char* name;
        const char* target; // the file the command replaces
        QByteArray old;
        // Runs the command; gives the message it showed ("" when it raised
        // the error number instead, in raised).
        std::function<QString(SettingsStore&, ScriptedUi&, AnswerQueue&, int& raised)> run;
        // The message the case must show, compared after @settings is replaced by the real
        // settings path.
        QString message;
        // The error number errorOf must report; 0 for cases that only show a message.
        int raised;
    };
    const QByteArray oldReport = "old report\r\n";
    // An empty target means the settings file itself is replaced. Its old bytes are then read from
    // disk rather than taken from old.
    const Case cases[] = {
        {"adjustment report", "d:\\cg\\P1.CG", oldReport,
         [](SettingsStore& s, ScriptedUi& ui, AnswerQueue& answers, int&) {
             // The answer queued below is taken by selectdxfile_Click as the file to open. The
             // report it writes goes under d:\cg, from MydxfileSavepath, which is already on the
             // full disk.
             Context ctx(s, ui);
             traverse::TraverseSheet sheet;
             ctx.setSheet(&sheet);
             sheet.setGrade(QStringLiteral("一级图根"));
             sheet.setContourInterval(QStringLiteral("0.5"));
             ScriptedAnswer open;
             open.kind = AnswerKind::Open;
             open.list = {test::fixture(QStringLiteral("../traverse/fixtures/adjust/adjust_clean.dx"))};
             answers.push(open);
             traverse::selectdxfile_Click(ctx);
             return messageTexts(ui).value(0);
         },
         QStringLiteral("61"), 0},
        {"settings store", "", "[参数设定]\nQW_PM=4\n",
         [](SettingsStore& s, ScriptedUi&, AnswerQueue&, int& raised) {
             // errorOf runs the write and gives the error number it raised.
             raised = test::errorOf([&] { s.WriteSetting(QStringLiteral("QW_GC="), QStringLiteral("3")); });
             return QString();
         },
         QString(), 61},
        {"settings at start-up", "", "[参数设定]\nQW_PM=4\n",
         [](SettingsStore& s, ScriptedUi& ui, AnswerQueue&, int&) {
             app::applyFirstRun(ui, s); // the marker is blank: the defaults are due
             // the program goes on with the defaults, in memory
             EXPECT_TRUE(s.inMemory());
             EXPECT_EQ(s.ReadSetting(QStringLiteral("zyjd=")), QStringLiteral("114度30分"));
             return messageTexts(ui).value(0);
         },
         app::settingsUnusableText(QStringLiteral("@settings")), 0},
        {"small drawing", "d:\\plan.dxf", "0\r\nSECTION\r\n",
         [](SettingsStore&, ScriptedUi&, AnswerQueue&, int& raised) {
             cad::Application host;
             host.ActiveDocument().ModelSpace().AddLine({0, 0, 0}, {10, 0, 0});
             // The drawing save reports cad::fail::Failed rather than 61.
             raised = test::errorOf([&] { host.ActiveDocument().SaveAs(QStringLiteral("d:\\plan.dxf")); });
             return QString();
         },
         QString(), cad::fail::Failed},
        {"exchange file", "d:\\jh.txt", "old exchange\r\n",
         [](SettingsStore& s, ScriptedUi& ui, AnswerQueue& answers, int&) {
             Context ctx(s, ui);
             ScriptedAnswer open;
             open.kind = AnswerKind::Open;
             open.list = {test::fixture(QStringLiteral("../coords/fixtures/one_point.dxf"))};
             answers.push(open);
             ScriptedAnswer save;
             save.kind = AnswerKind::Save;
             save.text = QStringLiteral("d:\\jh.txt");
             answers.push(save);
             // The answers are used in the order pushed: first the file to open, then the exchange
             // file's name.
             coords::zhuobiaohuandai1scjhwj(ctx);
             return messageTexts(ui).value(0);
         },
         QStringLiteral("Err: 61"), 0},
        // the sheet and document windows say what their save raised
        {"workbook", "d:\\book.xlsx", "old workbook",
         [](SettingsStore&, ScriptedUi&, AnswerQueue&, int& raised) {
             raised = test::errorOf([] { sheet::writeWorkbook(sheet::Workbook(), paths::resolve(QStringLiteral("d:\\book.xlsx"))); });
             return QString();
         },
         QString(), 61},
        {"workbook as CSV", "d:\\book.csv", "old,csv\r\n",
         [](SettingsStore&, ScriptedUi&, AnswerQueue&, int& raised) {
             sheet::Workbook book;
             // Even an empty workbook cannot be written as CSV once the disk is full.
             raised = test::errorOf([&] { sheet::writeWorkbook(book, paths::resolve(QStringLiteral("d:\\book.csv"))); });
             return QString();
         },
         QString(), 61},
        {"document", "d:\\report.docx", "old document",
         [](SettingsStore&, ScriptedUi&, AnswerQueue&, int& raised) {
             const doc::Document d = test::DocBuilder().para(QStringLiteral("新")).build();
             raised = test::errorOf([&] { doc::writeDocx(paths::resolve(QStringLiteral("d:\\report.docx")), d); });
             return QString();
         },
         QString(), 61},
    };
    for (const Case& c : cases) {
        // A new home per case gives each case a freshly mounted, empty tmpfs. Skipping on the
        // first case skips the whole test.
        FullDiskHome home;
        if (!home.mounted())
            GTEST_SKIP() << "a tmpfs can be mounted only as root: full-disk writes not checked";
        const QString settingsFile = paths::current().settingsFile;
        SettingsStore settings(settingsFile);
        // These settings are written while space remains, so the settings file exists with known
        // content before the disk fills.
        settings.writeRaw(QStringLiteral("MydxfileSavepath="), QStringLiteral("d:\\cg"));
        settings.writeRaw(QStringLiteral("QW_PM="), QStringLiteral("3"));
        settings.writeRaw(QStringLiteral("QW_GC="), QStringLiteral("2"));
        QDir().mkpath(paths::resolve(QStringLiteral("d:\\cg")));
        const QString target = *c.target ? paths::resolve(QString::fromUtf8(c.target)) : settingsFile;
        const QByteArray old = *c.target ? c.old : test::readBytes(settingsFile);
        if (*c.target)
            test::writeBytes(target, old);
        // Filling comes after the old file is written, so only the command's own write meets the
        // full disk.
        home.fill();
        // The snapshot is taken after filling, so the filler is in both lists when the target sits
        // in the disk's root folder.
        const QStringList before = filesIn(QFileInfo(target).absolutePath());

        AnswerQueue answers;
        ScriptedUi ui(answers);
        int raised = 0;
        const QString message = c.run(settings, ui, answers, raised);
        QString expected = c.message;
        expected.replace(QStringLiteral("@settings"), settingsFile);
        EXPECT_EQ(message, expected) << c.name;
        EXPECT_EQ(raised, c.raised) << c.name;
        // The old file must be unchanged byte for byte.
        EXPECT_EQ(test::readBytes(target), old) << c.name;
        // A temporary file left beside the target would make this list differ.
        EXPECT_EQ(filesIn(QFileInfo(target).absolutePath()), before) << c.name;
    }
}
