// A save killed at any instant: whatever moment the kill lands on, the file
// as the program next opens it is the old one or the new one, whole, and
// nothing of the interrupted write is left beside it.
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvor;

namespace {

constexpr int kMoments = 30;

// The size of our temporary file beside the target, -1 while there is none.
qint64 temporarySize(const QString& target)
{
    const QDir folder(QFileInfo(target).absolutePath());
    for (const QString& e : folder.entryList(QDir::Files | QDir::Hidden))
        if (e.startsWith(QStringLiteral(".kelvor-tmp-")))
            return QFileInfo(folder.filePath(e)).size();
    return -1;
}

// Whether the byte at `at` of the target is `byte` now.
bool byteIs(const QString& target, qint64 at, char byte)
{
    QFile f(target);
    char c = 0;
    return f.open(QIODevice::ReadOnly) && f.seek(at) && f.getChar(&c) && c == byte;
}

// The chunk of a write in place before which the child kills itself; 0: none.
int killBeforeChunk = 0;

int killAtChunk(WriteStep step)
{
    static int chunks = 0;
    if (step == WriteStep::InPlace && ++chunks == killBeforeChunk)
        ::kill(::getpid(), SIGKILL);
    return 0;
}

// A child process writes `fresh` over the target and is killed as soon as
// `reached` says its write got that far (or it ended first), or by itself
// before chunk `selfKill` of a write in place goes in.
void writeInChild(const QString& target, const QByteArray& fresh, const std::function<bool()>& reached,
                  int selfKill = 0)
{
    const pid_t child = ::fork();
    if (child == 0) {
        killBeforeChunk = selfKill;
        if (selfKill)
            setWriteFault(killAtChunk);
        try {
            writeFileBytes(target, fresh);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    while (!reached() && ::waitpid(child, &status, WNOHANG) == 0) {
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
}

} // namespace

TEST(AtomicWriteKilled, AtAnyMomentTheNextOpenFindsTheOldFileOrTheNewWhole)
{
    const QByteArray old = QByteArray(3 << 20, 'o') + "old end";
    const QByteArray fresh = QByteArray(5 << 19, 'n') + "new end";
    const struct {
        const char* what;
        bool inPlace; // a second name makes the write go into the file itself
    } cases[] = {
        {"renamed over", false},
        {"written in place", true},
    };
    for (const auto& c : cases) {
        const auto prepare = [&](test::TempHome& home) {
            const QString target = home.path(QStringLiteral("d:\\drawing.dxf"));
            test::writeBytes(target, old);
            if (c.inPlace) {
                EXPECT_EQ(::link(QFile::encodeName(target).constData(),
                                 QFile::encodeName(home.path(QStringLiteral("d:\\also.dxf"))).constData()),
                          0);
            }
            return target;
        };
        // Moment i: the write got i/30 of the way through the new bytes, in
        // the temporary file or in the file itself.
        const auto reachedIn = [&](const QString& target, qint64 at) -> std::function<bool()> {
            if (c.inPlace)
                return [target, at] { return byteIs(target, at, 'n'); };
            return [target, at] { return temporarySize(target) >= at; };
        };
        // Moments past kMoments: the child kills itself between the 1 MB chunks of
        // a write in place, so a cut file is met however the racing kills fall.
        const int selfKills = c.inPlace ? 2 : 0;
        int olds = 0, news = 0, cut = 0;
        for (int i = 0; i < kMoments + selfKills; ++i) {
            test::TempHome home;
            const QString target = prepare(home);
            const bool self = i >= kMoments;
            if (self)
                writeInChild(target, fresh, [] { return false; }, i - kMoments + 2);
            else
                writeInChild(target, fresh, reachedIn(target, fresh.size() * i / kMoments));
            const QByteArray left = test::readBytes(target);
            cut += left != old && left != fresh;
            if (self) {
                EXPECT_TRUE(left != old && left != fresh) << c.what << ", moment " << i << ": the write was not cut";
            }
            QFile opened(target);
            ASSERT_TRUE(openRegularFile(opened)) << c.what << ", moment " << i;
            const QByteArray now = opened.readAll();
            EXPECT_TRUE(now == old || now == fresh) << c.what << ", moment " << i << ": " << now.size() << " bytes";
            olds += now == old;
            news += now == fresh;
            if (c.inPlace) {
                EXPECT_TRUE(test::readBytes(home.path(QStringLiteral("d:\\also.dxf"))) == now)
                    << c.what << ", moment " << i;
            }
            for (const QString& e : QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden))
                EXPECT_FALSE(e.startsWith(QStringLiteral(".kelvor-old-"))) << c.what << ", moment " << i << ": kept";
        }
        std::printf("%s: %d old, %d new, %d cut before the open\n", c.what, olds, news, cut);
    }
}
