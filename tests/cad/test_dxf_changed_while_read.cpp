// A drawing another program cuts, rewrites or lengthens while it is read:
// the reader never dies of it, and never hands over a drawing made of the
// old bytes and the new.
#include "cad/cad.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

#include "../support/cad_host.h"
#include "test_support.h"

#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvor;
using namespace kelvor::cad;
using test::dxfGroups;
using test::u;

namespace {

// Lines enough for several megabytes: the reader reports its progress every
// megabyte, and that report is the seam where the file is changed.
QByteArray manyLines(int count)
{
    QByteArray out = dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}});
    for (int i = 0; i < count; ++i)
        out += dxfGroups({{0, "LINE"}, {8, "0"}, {10, QByteArray::number(i)}, {20, "0.0"}, {30, "0.0"}, {11, "1.0"},
                          {21, "1.0"}, {31, "0.0"}});
    return out + dxfGroups({{0, "ENDSEC"}, {0, "EOF"}});
}

void cutTo(const QString& path, qint64 size)
{
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
}

// Lines and a leading comment that make two megabytes exactly.
QByteArray twoMegabytes()
{
    const QByteArray lines = manyLines(30000);
    const QByteArray head = lines.left(lines.lastIndexOf("  0\r\nLINE", (2 << 20) - 4096));
    const QByteArray tail = dxfGroups({{0, "ENDSEC"}, {0, "EOF"}});
    const qsizetype comment = (2 << 20) - head.size() - tail.size() - dxfGroups({{999, ""}}).size();
    return dxfGroups({{999, QByteArray(comment, 'x')}}) + head + tail;
}

} // namespace

TEST(DxfChangedWhileRead, ADrawingChangedWhileReadIsRefusedAndTheProgramLives)
{
    const QByteArray bytes = manyLines(60000);
    ASSERT_GT(bytes.size(), 4 << 20);
    const struct {
        const char* what;
        std::function<void(const QString&)> change; // done once, when the first megabyte is read
        bool readsAfter; // what is there now is a whole drawing
    } cases[] = {
        // past the page being read: without a guard the next page kills the process
        {"cut a little ahead of the reader", [&](const QString& p) { cutTo(p, (1 << 20) + 300000); }, false},
        {"cut to nothing", [&](const QString& p) { cutTo(p, 0); }, false},
        {"cut mid-page far ahead", [&](const QString& p) { cutTo(p, (3 << 20) + 1000); }, false},
        {"rewritten in place, same length",
         [&](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(3 << 20);
             f.write(QByteArray(4096, ' '));
         },
         false},
        {"lengthened", [&](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("999\r\ncomment\r\n");
         },
         true}, // bytes after EOF are passed over
    };
    for (const auto& c : cases) {
        test::TempHome home;
        const QString path = home.path(QStringLiteral("d:\\shared.dxf"));
        test::writeBytes(path, bytes);
        // an old time, so that any change shows in it
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0), 0);
        bool changed = false;
        setFileProgress([&](qint64, qint64) {
            if (!changed)
                c.change(path);
            changed = true;
        });
        try {
            readDxf(path);
            ADD_FAILURE() << c.what << ": read";
        } catch (const UnreadableDrawing& e) {
            EXPECT_EQ(e.description(), u("读取期间文件已被其他程序修改")) << c.what;
        }
        setFileProgress(nullptr);
        EXPECT_TRUE(changed) << c.what;
        // what is there now is read, or refused, as any drawing would be
        EXPECT_EQ(whyUnreadable(path).isEmpty(), c.readsAfter) << c.what;
    }
}

TEST(DxfChangedWhileRead, ADrawingLeftAloneReadsWholeWithTheStampOfWhatWasRead)
{
    const QByteArray many = manyLines(30000), two = twoMegabytes();
    ASSERT_EQ(two.size(), 2 << 20);
    static const char binary[] = "AutoCAD Binary DXF\r\n\x1a\0"
                                 "\0\0SECTION\0\2\0ENTITIES\0\0\0LINE\0\x08\0"
                                 "0\0\0\0ENDSEC\0\0\0EOF\0";
    const struct {
        const char* what;
        QByteArray bytes;
        int entities;
    } cases[] = {
        {"several megabytes", many, 30000},
        {"less than a megabyte", manyLines(10), 10},
        {"two megabytes exactly", two, int(two.count("\r\nLINE\r\n"))},
        {"bytes past the end marker", many + QByteArray(3 << 20, ' '), 30000},
        {"binary", QByteArray(binary, sizeof binary - 1), 1},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        const QString path = home.path(QStringLiteral("d:\\calm.dxf"));
        test::writeBytes(path, c.bytes);
        int reports = 0;
        setFileProgress([&](qint64, qint64) { ++reports; });
        const auto doc = readDxf(path);
        setFileProgress(nullptr);
        EXPECT_EQ(reports > 0, c.bytes.size() > (1 << 20)) << c.what;
        EXPECT_EQ(doc->ModelSpace().Count(), c.entities) << c.what;
        EXPECT_EQ(doc->diskStamp(), stampOf(path)) << c.what;
    }
}

TEST(DxfChangedWhileRead, ASaveKilledMidwayIsUndoneWhenTheDrawingIsOpenedAgain)
{
    // A drawing with a second name is saved in place; the save is killed
    // after the first megabyte went into the file itself.
    test::CadHost host;
    const QString path = host.home.path(QStringLiteral("d:\\shared.dxf"));
    const QByteArray old = manyLines(30000);
    test::writeBytes(path, old);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + u(".also")).constData()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static int chunks = 0;
        setWriteFault([](WriteStep step) {
            if (step == WriteStep::InPlace && ++chunks == 2)
                ::raise(SIGKILL);
            return 0;
        });
        try {
            writeDxf(*readDxfBytes(manyLines(40000), nullptr, u("new.dxf")), path);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_NE(test::readBytes(path), old) << "the file itself cut";
    EXPECT_EQ(readDxf(path, &host.app)->ModelSpace().Count(), 30000);
    EXPECT_EQ(host.app.transcript().count(u("上次保存未完成，已恢复原文件：") + paths::shown(path)), 1);
    EXPECT_TRUE(test::readBytes(path) == old);
    EXPECT_EQ(readDxf(path, &host.app)->ModelSpace().Count(), 30000);
    EXPECT_EQ(host.app.transcript().count(u("上次保存未完成")), 1) << "said once";
}

TEST(DxfChangedWhileRead, ASaveOverADrawingRewrittenDuringItFailsAndTheDrawingStaysChanged)
{
    // Another program writes the same file without its lock while our save
    // goes into it (a drawing with a second name is saved in place): the
    // file holds neither save whole, and ours is said failed, the drawing
    // still open and changed, to be saved elsewhere.
    test::TempHome home;
    Application app;
    const QString path = home.path(QStringLiteral("d:\\shared.dxf"));
    test::writeBytes(path, manyLines(30000));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + u(".also")).constData()), 0);
    Document& mine = app.DocumentsOpen(path);
    const int open = app.DocumentsCount();
    mine.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
    static QString theirs;
    theirs = path + u(".also");
    static int chunks = 0;
    chunks = 0;
    setWriteFault([](WriteStep step) {
        if (step == WriteStep::InPlace && ++chunks == 2) {
            const int fd = ::open(QFile::encodeName(theirs).constData(), O_WRONLY | O_CLOEXEC);
            EXPECT_EQ(::pwrite(fd, "999\r\ntheirs\r\n", 13, 0), 13);
            ::close(fd);
        }
        return 0;
    });
    int number = 0;
    QString said;
    try {
        mine.Save();
    } catch (const RunError& e) {
        number = e.number();
        said = e.description();
    }
    setWriteFault(nullptr);
    EXPECT_EQ(number, 75);
    EXPECT_TRUE(said.contains(u("shared.dxf"))) << qPrintable(said);
    EXPECT_EQ(app.DocumentsCount(), open);
    EXPECT_FALSE(mine.Saved());
    EXPECT_EQ(mine.ModelSpace().Count(), 30001);
}

TEST(DxfChangedWhileRead, ADrawingWhoseSaveIsUnderWayIsNotReadButRefusedSayingSo)
{
    // A second copy opens the drawing while this one saves it in place:
    // it waits a short while for the save, then refuses, never reading the
    // file half written.
    test::TempHome home;
    const QString path = home.path(QStringLiteral("d:\\shared.dxf"));
    test::writeBytes(path, manyLines(30000));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + u(".also")).constData()), 0);
    static QString opened;
    opened = path;
    static QString said;
    said.clear();
    static int chunks = 0;
    chunks = 0;
    setWriteFault([](WriteStep step) {
        if (step == WriteStep::InPlace && ++chunks == 2) {
            try {
                readDxf(opened);
                said = u("read");
            } catch (const UnreadableDrawing& e) {
                said = e.description();
            }
        }
        return 0;
    });
    writeDxf(*readDxfBytes(manyLines(40000), nullptr, u("new.dxf")), path);
    setWriteFault(nullptr);
    EXPECT_EQ(said, u("该文件正在被另一程序保存，请稍后再试"));
    EXPECT_EQ(readDxf(path)->ModelSpace().Count(), 40000) << "the save went on";
}
