// A write in place meets other programs: one that saves the file after our
// write was killed, one whose save lands while ours is under way, in place
// or by renaming onto the name. Theirs is never undone or overwritten in
// silence, and nothing of ours is left beside the file.
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvor;

namespace {

// kOld is 3 MiB of 'o' and kFresh is 2.5 MiB (5 << 19) of 'n', each with a distinct end. A write
// of kFresh over kOld therefore shortens the file and spans several pieces, so a kill at the
// second InPlace step leaves bytes that are neither whole.
const QByteArray kOld = QByteArray(3 << 20, 'o') + "old end";
const QByteArray kFresh = QByteArray(5 << 19, 'n') + "new end";

// A drawing with a second name, so that a save writes into the file itself.
struct Shared {
    test::TempHome home;
    QString target = home.path(QStringLiteral("d:\\drawing.dxf"));
    QString also = home.path(QStringLiteral("d:\\also.dxf"));
    // Writes kOld and hard-links the second name to it, so both names share one file and a test
    // can check the bytes through either name.
    Shared()
    {
        test::writeBytes(target, kOld);
        EXPECT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(also).constData()), 0);
    }
    // A third name of the file, in a folder of its own.
    QString linkInAnotherFolder() const
    {
        // The sub folder has to exist before link can make a name in it.
        QDir().mkpath(home.path(QStringLiteral("d:\\sub")));
        const QString linked = home.path(QStringLiteral("d:\\sub\\linked.dxf"));
        EXPECT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(linked).constData()), 0);
        return linked;
    }
    // Lists the writer's leftovers beside the target, meaning any name starting with ".kelvor-".
    // QDir::Hidden is needed because names starting with a dot are hidden on Unix, and every test
    // expects this list to be empty.
    QStringList ours() const
    {
        QStringList out;
        for (const QString& e : QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden))
            if (e.startsWith(QStringLiteral(".kelvor-")))
                out << e;
        return out;
    }
};

// Each name a file of `Shared` is opened by.
const struct {
    // The third name exists only after linkInAnotherFolder has been called on the Shared in use.
    const char* name;
    const char* opens;
} kNamesOfTheFile[] = {
    {"by the name written", "d:\\drawing.dxf"},
    {"by its other name", "d:\\also.dxf"},
    {"by a link in another folder", "d:\\sub\\linked.dxf"},
};

// A write's error number and what it says; 0 and nothing where it succeeds.
std::pair<int, QString> failureOf(const std::function<void()>& write)
{
    try {
        write();
    } catch (const RunError& e) {
        return {e.number(), e.description()};
    }
    return {0, QString()};
}

// A countdown that goes down only when the step met is killAtStep. With call 2 and InPlace, the
// first InPlace step takes it from 2 to 1 and the second raises SIGKILL.
int killAtCall = 0;
WriteStep killAtStep;
int killWhenMet(WriteStep step)
{
    if (step == killAtStep && --killAtCall == 0)
        ::raise(SIGKILL);
    return 0;
}

// A child process writes kFresh over the target and is killed at the
// call-th meeting of the step.
void killedWhileWriting(const QString& target, WriteStep step, int call)
{
    // The kill is done in a forked child so the test process survives and can then inspect what
    // the killed write left.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        killAtStep = step;
        killAtCall = call;
        // The fault hook and its counters are set only in the child, so the parent's writes are
        // unaffected.
        setWriteFault(killWhenMet);
        // Errors are swallowed, so a write that never reaches its step exits normally, and the
        // status check below then fails the test.
        try {
            writeFileBytes(target, kFresh);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Only death by SIGKILL counts, which proves the child was stopped at the chosen step and not
    // by some other error.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed at its step";
}

// Holds every Settled report the recovery listener hears, in order.
std::vector<Settled> heard;
void hear(const Settled& what)
{
    heard.push_back(what);
}

// Each case makes its own Listening, so heard starts empty and the listener is removed when the
// case ends, before the next Shared is built.
struct Listening {
    Listening()
    {
        heard.clear();
        setRecoveryListener(hear);
    }
    ~Listening() { setRecoveryListener(nullptr); }
};

// Opening the file through openRegularFile is what makes a leftover journal get acted on; the
// tests check heard right after this call.
QByteArray openedBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(openRegularFile(f)) << qPrintable(path);
    return f.readAll();
}

// Another program's save: the same file rewritten, or a new one renamed
// onto the name.
void theirSaveInPlace(const QString& target, const QByteArray& bytes)
{
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Renaming a new file onto the name gives the name a different file, so the other hard link keeps
// the bytes it had before.
void theirSaveByRename(const QString& target, const QByteArray& bytes)
{
    const QString copy = target + QStringLiteral(".theirs");
    test::writeBytes(copy, bytes);
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(target).constData()), 0);
}

} // namespace

TEST(WriteJournal, AKilledWriteIsUndoneOnlyOverWhatItLeft)
{
    // longer has the same length as kFresh and differs only at byte 200000. This checks that
    // recovery compares the content and not only the length.
    QByteArray longer = kFresh;
    longer[200000] = 'x';
    const struct {
        const char* name;
        std::function<QByteArray()> theirs; // null: nobody saved after the kill
        Recovery said;
    } cases[] = {
        {"nobody saved since", nullptr, Recovery::Recovered},
        {"their small save in place", [] { return QByteArray("their drawing\r\n"); }, Recovery::SetAside},
        {"their save as long as ours, one byte apart", [&] { return longer; }, Recovery::SetAside},
        {"their save as long as the old one", [] { return QByteArray(kOld.size(), 't'); }, Recovery::SetAside},
    };
    for (const auto& c : cases) {
        Shared s;
        // Killed at the second InPlace step, after the first piece of kFresh went in.
        killedWhileWriting(s.target, WriteStep::InPlace, 2);
        // When nobody saved after the kill, recovery is expected to bring back kOld.
        const QByteArray theirs = c.theirs ? c.theirs() : kOld;
        if (c.theirs)
            theirSaveInPlace(s.target, theirs);
        const Listening listening;
        // The first open settles the journal, either by restoring kOld or by setting it aside when
        // the file has changed since.
        EXPECT_TRUE(openedBytes(s.target) == theirs) << c.name;
        ASSERT_EQ(heard.size(), 1u) << c.name << ": said once";
        EXPECT_EQ(heard[0].what, c.said) << c.name;
        EXPECT_EQ(heard[0].file, QFileInfo(s.target).canonicalFilePath()) << c.name;
        // The other name shows the same bytes, so recovery or setting aside did not split the two
        // names apart.
        EXPECT_TRUE(test::readBytes(s.also) == theirs) << c.name;
        EXPECT_EQ(s.ours(), QStringList()) << c.name;
        // the old bytes set aside as a drawing a person can open
        const QString aside = s.home.path(QStringLiteral("d:\\drawing-原文件.dxf"));
        EXPECT_EQ(QFileInfo::exists(aside), c.said == Recovery::SetAside) << c.name;
        if (c.said == Recovery::SetAside) {
            EXPECT_TRUE(test::readBytes(aside) == kOld) << c.name;
            EXPECT_EQ(heard[0].kept, QFileInfo(aside).canonicalFilePath()) << c.name;
            EXPECT_TRUE(recoveryText(heard[0]).contains(QStringLiteral("drawing-原文件.dxf"))) << c.name;
        }
        // A second open hears nothing new because the journal was removed after the first.
        EXPECT_TRUE(openedBytes(s.target) == theirs) << c.name;
        EXPECT_EQ(heard.size(), 1u) << c.name << ": not said again";
    }
}

TEST(WriteJournal, AKilledWriteIsFoundByAnyNameOfTheFileAndLeavesNothingBehind)
{
    // Only the inPlace cases add the second name. Without it the write is expected to go by a
    // temporary file and a rename, so a kill leaves kOld in place and nothing is reported. The
    // Journal case is killed as the old bytes are being kept, before any new byte goes in, yet it
    // is still reported once.
    const struct {
        const char* name;
        WriteStep step;
        int call;
        bool opensOtherName;
        bool inPlace;
    } cases[] = {
        {"renamed over, killed before its first byte", WriteStep::Write, 1, false, false},
        {"renamed over, killed before the rename", WriteStep::Rename, 1, false, false},
        {"in place, killed after the first piece", WriteStep::InPlace, 2, false, true},
        {"in place, opened by the other name", WriteStep::InPlace, 2, true, true},
        {"in place, killed as the old bytes were kept", WriteStep::Journal, 1, true, true},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        const QString target = home.path(QStringLiteral("d:\\drawing.dxf"));
        const QString also = home.path(QStringLiteral("d:\\also.dxf"));
        test::writeBytes(target, kOld);
        if (c.inPlace) {
            ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(also).constData()), 0);
        }
        killedWhileWriting(target, c.step, c.call);
        const Listening listening;
        EXPECT_TRUE(openedBytes(c.opensOtherName ? also : target) == kOld) << c.name;
        EXPECT_EQ(heard.size(), c.inPlace ? 1u : 0u) << c.name;
        QStringList left;
        // The check is inlined here because these cases build their files without Shared.
        for (const QString& e : QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden))
            if (e.startsWith(QStringLiteral(".kelvor-")))
                left << e;
        EXPECT_EQ(left, QStringList()) << c.name;
    }
}

namespace {

// landTheirs runs `landing` at the call-th meeting of landAt. It then counts our InPlace steps in
// piecesAfter, where -1 means theirs has not landed yet. With Journal and call 1, theirs lands as
// the journal is made and piecesAfter becomes 0; any later InPlace step would raise it.
std::function<void()> landing;
WriteStep landAt;
int landAtCall = 0;
int piecesAfter = -1; // of ours, once theirs landed
int landTheirs(WriteStep step)
{
    // The count comes before the landing check, so the step that lands theirs is not counted as
    // one of ours after it.
    if (step == WriteStep::InPlace && piecesAfter >= 0)
        ++piecesAfter;
    if (step == landAt && --landAtCall == 0) {
        landing();
        piecesAfter = 0;
    }
    return 0;
}

} // namespace

TEST(WriteJournal, ASaveLandingWhileOursIsWrittenIsKeptAndOursFailsWithThePath)
{
    const QByteArray theirs = "their drawing\r\n";
    const struct {
        const char* name;
        WriteStep step;
        int call;
        bool byRename;
        bool expects; // a save over the file as it was read
    } cases[] = {
        {"in place as our journal is made", WriteStep::Journal, 1, false, true},
        {"by rename as our journal is made", WriteStep::Journal, 1, true, true},
        {"by rename as our journal is made, nothing expected", WriteStep::Journal, 1, true, false},
        {"by rename while our bytes go in", WriteStep::InPlace, 2, true, false},
        {"by rename as our temporary file is made", WriteStep::Backup, 1, true, false},
    };
    for (const auto& c : cases) {
        Shared s;
        // The lambda captures the current case's Shared by reference, so it is replaced on every
        // iteration before the fault hook is set.
        landing = [&] { c.byRename ? theirSaveByRename(s.target, theirs) : theirSaveInPlace(s.target, theirs); };
        landAt = c.step;
        landAtCall = c.call;
        piecesAfter = -1;
        // Set again for each case because the previous case removed it after its write.
        setWriteFault(landTheirs);
        // With expects, the stamp of the file as read is passed, and FileStamp{} passes none. The
        // third case shows that a rename landing as the journal is made fails our write even with
        // no stamp.
        const auto [number, said] = failureOf([&] { writeFileBytes(s.target, kFresh, c.expects ? stampOf(s.target) : FileStamp{}); });
        setWriteFault(nullptr);
        // Every case fails with error number 75, and the message names the file and says it was
        // changed by another program.
        EXPECT_EQ(number, 75) << c.name;
        EXPECT_TRUE(said.contains(QStringLiteral("drawing.dxf"))) << c.name << ": " << qPrintable(said);
        EXPECT_TRUE(said.contains(QStringLiteral("已被其他程序修改"))) << c.name << ": " << qPrintable(said);
        EXPECT_TRUE(test::readBytes(s.target) == theirs) << c.name << ": theirs kept";
        // After their rename the other name still holds the untouched old file; after their save
        // in place it shares their bytes.
        EXPECT_TRUE(test::readBytes(s.also) == (c.byRename ? kOld : theirs)) << c.name << ": the other name";
        EXPECT_EQ(s.ours(), QStringList()) << c.name;
        // Only landings at the Journal step happen before any of our bytes, so only they can
        // promise that none of ours followed.
        if (c.step == WriteStep::Journal) {
            EXPECT_EQ(piecesAfter, 0) << c.name << ": not a byte of ours written after theirs";
        }
    }
}

namespace {

// At the first InPlace step only, tryTheirLock opens the target separately and tries a
// non-blocking exclusive flock. lockRefused becomes 1 when the lock is held elsewhere and 0
// otherwise.
QString lockedTarget;
int lockRefused = -1;
int tryTheirLock(WriteStep step)
{
    if (step != WriteStep::InPlace || lockRefused >= 0)
        return 0;
    const int fd = ::open(QFile::encodeName(lockedTarget).constData(), O_RDONLY | O_CLOEXEC);
    // flock locks belong to an open file description, so this second open conflicts with the
    // writer's lock even within the same process.
    lockRefused = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return 0;
}

} // namespace

TEST(WriteJournal, AWriteInPlaceHoldsTheFilesLockSoCarefulProgramsWait)
{
    Shared s;
    lockedTarget = s.target;
    lockRefused = -1;
    setWriteFault(tryTheirLock);
    writeFileBytes(s.target, kFresh);
    setWriteFault(nullptr);
    EXPECT_EQ(lockRefused, 1) << "another program's lock while ours wrote";
    // The write still finishes after the refused lock attempt, as the other name shows kFresh.
    EXPECT_TRUE(test::readBytes(s.also) == kFresh);
}

TEST(WriteJournal, AJournalCutShortIsNeverPutBack)
{
    // Damage to the journal (a disk that lost its end): the file stays as
    // the killed write left it rather than taking a part of the old bytes.
    const struct {
        const char* name;
        // The last case cuts off as many bytes as kOld holds.
        qint64 cut; // bytes taken off the journal's end
    } cases[] = {
        {"a byte short", 1},
        {"a page short", 4096},
        {"no old bytes at all", qint64(kOld.size())},
    };
    for (const auto& c : cases) {
        Shared s;
        killedWhileWriting(s.target, WriteStep::InPlace, 2);
        const QByteArray left = test::readBytes(s.target);
        // The kill must have left the file neither old nor new, or the test would prove nothing.
        ASSERT_TRUE(left != kOld && left != kFresh) << c.name << ": the kill cut the file";
        // The journal of the old bytes is the only leftover whose name carries ".kelvor-old-".
        const QStringList journals = s.ours().filter(QStringLiteral(".kelvor-old-"));
        ASSERT_EQ(journals.size(), 1) << c.name;
        const QString journal = QFileInfo(s.target).absolutePath() + QLatin1Char('/') + journals[0];
        ASSERT_TRUE(QFile::resize(journal, QFileInfo(journal).size() - c.cut)) << c.name;
        const Listening listening;
        // A journal shorter than expected is not applied, so the cut file stays as it was and
        // nothing is reported.
        EXPECT_TRUE(openedBytes(s.target) == left) << c.name << ": left as the kill left it";
        EXPECT_TRUE(heard.empty()) << c.name;
    }
}

namespace {

// The journal a killed write left beside the target.
QString journalOf(const Shared& s)
{
    // Exactly one journal is expected; an empty path is returned when none is found.
    const QStringList journals = s.ours().filter(QStringLiteral(".kelvor-old-"));
    EXPECT_EQ(journals.size(), 1);
    return journals.isEmpty() ? QString() : QFileInfo(s.target).absolutePath() + QLatin1Char('/') + journals[0];
}

} // namespace

TEST(WriteJournal, AJournalNotOursBeyondDoubtIsLeftAloneAndSaid)
{
    // Anyone who may read a file can make a journal that passes every check
    // of its bytes: only one made by this user, and kept from others, is
    // put back.
    const struct {
        const char* name;
        std::function<void(const QString& journal)> make;
    } cases[] = {
        {"owned by another user",
         [](const QString& j) { ASSERT_EQ(::chown(QFile::encodeName(j).constData(), 4242, 4242), 0); }},
        {"writable by others", [](const QString& j) { ASSERT_EQ(::chmod(QFile::encodeName(j).constData(), 0666), 0); }},
        {"a second link to it",
         [](const QString& j) {
             ASSERT_EQ(::link(QFile::encodeName(j).constData(), QFile::encodeName(j + QStringLiteral(".2")).constData()),
                       0);
         }},
    };
    // Each case makes the journal doubtful in one way: another owner, write access for others, or
    // a second hard link.
    for (const auto& c : cases) {
        Shared s;
        killedWhileWriting(s.target, WriteStep::InPlace, 2);
        const QByteArray left = test::readBytes(s.target);
        ASSERT_TRUE(left != kOld) << c.name << ": the kill cut the file";
        const QString journal = journalOf(s);
        c.make(journal);
        const Listening listening;
        // The file is read through the other name to show that neither name was restored.
        EXPECT_TRUE(openedBytes(s.also) == left) << c.name << ": the file untouched";
        EXPECT_TRUE(QFileInfo::exists(journal)) << c.name << ": the journal left alone";
        ASSERT_EQ(heard.size(), 1u) << c.name;
        EXPECT_EQ(heard[0].what, Recovery::NotOurs) << c.name;
        // The report names the journal left in place, and its text gives the journal's file name.
        EXPECT_EQ(heard[0].kept, QFileInfo(journal).canonicalFilePath()) << c.name;
        EXPECT_TRUE(recoveryText(heard[0]).contains(QFileInfo(journal).fileName())) << c.name;
    }
}

TEST(WriteJournal, AnotherWriterRewritingTheFileDuringOurWriteFailsOursWithThePath)
{
    // A program that writes the same file without its lock while ours goes
    // in: the file holds neither save whole, and ours says so.
    const struct {
        // Their writer opens the other name write-only without taking the lock, and acts at our
        // second InPlace step.
        const char* name;
        std::function<void(int fd)> theirs; // on the file, as our middle chunk goes in
    } cases[] = {
        {"their first bytes over ours", [](int fd) { ASSERT_EQ(::pwrite(fd, "their drawing\r\n", 15, 0), 15); }},
        {"cut to nothing, their bytes written",
         [](int fd) {
             ASSERT_EQ(::ftruncate(fd, 0), 0);
             ASSERT_EQ(::pwrite(fd, "their drawing\r\n", 15, 0), 15);
         }},
        {"one byte of our first chunk changed", [](int fd) { ASSERT_EQ(::pwrite(fd, "x", 1, 4095), 1); }},
    };
    for (const auto& c : cases) {
        Shared s;
        landing = [&] {
            const int fd = ::open(QFile::encodeName(s.also).constData(), O_WRONLY | O_CLOEXEC);
            c.theirs(fd);
            ::close(fd);
        };
        landAt = WriteStep::InPlace;
        landAtCall = 2;
        piecesAfter = -1;
        setWriteFault(landTheirs);
        const auto [number, said] = failureOf([&] { writeFileBytes(s.target, kFresh); });
        setWriteFault(nullptr);
        EXPECT_EQ(number, 75) << c.name;
        EXPECT_TRUE(said.contains(QStringLiteral("drawing.dxf"))) << c.name << ": " << qPrintable(said);
        // Even on this failure the journal and any temporary file are removed.
        EXPECT_EQ(s.ours(), QStringList()) << c.name;
    }
}

namespace {

// readWhileWritten counts our InPlace steps and, at the second, tries to open and read the file by
// readerName. It records the error number, and readerGot is filled only if the open succeeds.
QString readerName;
int readerChunks = 0, readerError = -1;
QByteArray readerGot;
int readWhileWritten(WriteStep step)
{
    if (step != WriteStep::InPlace || ++readerChunks != 2)
        return 0;
    readerError = test::errorOf([] {
        QFile f(readerName);
        if (openRegularFile(f))
            readerGot = f.readAll();
    });
    return 0;
}

} // namespace

TEST(WriteJournal, AReaderMeetingALiveWriterRefusesWithinItsWait)
{
    // The reader meets our own write in place at its middle chunk: its
    // journal locked, the file half new.
    for (const auto& c : kNamesOfTheFile) {
        Shared s;
        // The sub-folder link is made so that all three entries of kNamesOfTheFile name an
        // existing file.
        s.linkInAnotherFolder();
        readerName = s.home.path(QString::fromLatin1(c.opens));
        readerChunks = 0;
        readerError = -1;
        readerGot.clear();
        setWriteFault(readWhileWritten);
        writeFileBytes(s.target, kFresh);
        setWriteFault(nullptr);
        EXPECT_EQ(readerError, 75) << c.name;
        EXPECT_TRUE(readerGot.isEmpty()) << c.name << ": read " << readerGot.size() << " bytes mid-write";
        // The reader's refusal does not stop the writer, which goes on to finish kFresh.
        EXPECT_TRUE(test::readBytes(s.also) == kFresh) << c.name << ": the writer went on";
        EXPECT_EQ(s.ours(), QStringList()) << c.name;
    }
}

TEST(WriteJournal, AKilledWriteIsRecoveredByAnyLinkAndLeavesNothingInAnyFolder)
{
    for (const auto& c : kNamesOfTheFile) {
        Shared s;
        // With this link the file has three names before the kill.
        const QString linked = s.linkInAnotherFolder();
        killedWhileWriting(s.target, WriteStep::InPlace, 2);
        ASSERT_TRUE(test::readBytes(s.target) != kOld) << c.name << ": the kill cut the file";
        const Listening listening;
        EXPECT_TRUE(openedBytes(s.home.path(QString::fromLatin1(c.opens))) == kOld) << c.name;
        EXPECT_TRUE(test::readBytes(linked) == kOld) << c.name;
        ASSERT_EQ(heard.size(), 1u) << c.name;
        EXPECT_EQ(heard[0].what, Recovery::Recovered) << c.name;
        EXPECT_EQ(s.ours(), QStringList()) << c.name;
        // The link's folder is checked too, since a reader opening by that name must not leave
        // anything there.
        for (const QString& e : QDir(QFileInfo(linked).absolutePath()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(e.startsWith(QStringLiteral(".kelvor-"))) << c.name << ": " << qPrintable(e);
    }
}
