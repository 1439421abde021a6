/*
 * Checks the text and file layer: reading text with its line ends and encoding guessed from the
 * bytes, spotting binary content, the size limit for whole-file reads, and refusing anything that
 * is not a regular file. The second half checks atomic writes, which go to a temporary file beside
 * the target and replace it only on commit. Hard-linked and foreign-owned files are written in
 * place with the old bytes kept for recovery. Failures are forced through a process-wide hook set
 * by setWriteFault, through a real file-size limit, or by killing a forked child at a chosen step.
 * The leftover scan is checked with an inotify watch and a counter AtomicFile keeps.
 */
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"
#include "platform/text_limit.h"
#include "platform/doc/host.h"
#include "platform/sheet/sheet_files.h"
#include "platform/zip_package.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvor;

TEST(TextFile, LineEndsCrCrLfAndLfReadAlike)
{
    const QStringList expected = {QStringLiteral("导线 A"), QString(), QStringLiteral("12.5,3")};
    for (const char* sep : {"\r\n", "\r", "\n"}) {
        // The lines are joined with the separator and one more separator is added at the end. So
        // CR alone, CR LF and LF must each split into the same three lines, with the empty middle
        // line kept.
        const QByteArray bytes = encodeGbk(expected.join(QString::fromLatin1(sep))) + sep;
        TextReader r = TextReader::fromBytes(bytes);
        QStringList got;
        while (!r.atEnd())
            got << r.readLine();
        EXPECT_EQ(got, expected) << "separator " << QByteArray(sep).toHex().constData();
    }
}

TEST(TextFile, LastLineWithoutEndAndReadingPastEnd)
{
    // A last line with no line end is still returned whole. After atEnd, one more readLine throws
    // error 62.
    TextReader r = TextReader::fromBytes("a\r\nb");
    EXPECT_EQ(r.readLine(), QStringLiteral("a"));
    EXPECT_FALSE(r.atEnd());
    EXPECT_EQ(r.readLine(), QStringLiteral("b"));
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(test::errorOf([&] { r.readLine(); }), 62);
}

TEST(TextFile, GbkBothWaysAndCharactersOutsideGbk)
{
    const QString text = QStringLiteral("一级图根 K12 ±40.0″");
    EXPECT_EQ(decodeGbk(encodeGbk(text)), text);
    // One Chinese character takes two bytes in GBK. Further down, a lone lead byte 0x81 must
    // decode to the replacement character U+FFFD rather than fail.
    EXPECT_EQ(encodeGbk(QStringLiteral("点")).size(), 2);
    // An emoji has no GBK code: it becomes "?" and the rest survives.
    EXPECT_EQ(encodeGbk(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));
    // Stray bytes never crash the decoder.
    EXPECT_EQ(decodeGbk(QByteArray("\x81", 1)), QString(QChar(0xFFFD)));
}

TEST(TextFile, EncodingIsTakenFromTheBytes)
{
    const QString chinese = QStringLiteral("界址点 J1");
    const struct {
        const char* what;
        QByteArray bytes;
        TextEncoding encoding;
        QString text;
    } cases[] = {
        {"ASCII reads as it always has", "K1 100.5\r\n", TextEncoding::Gbk, QStringLiteral("K1 100.5\r\n")},
        {"GBK", encodeGbk(chinese), TextEncoding::Gbk, chinese},
        {"UTF-8 without a mark", chinese.toUtf8(), TextEncoding::Utf8, chinese},
        {"UTF-8 mark, ASCII after it", "\xEF\xBB\xBF" "A1", TextEncoding::Utf8, QStringLiteral("A1")},
        {"UTF-16 little-endian", QByteArray("\xFF\xFE" "A\0" "1\0", 6), TextEncoding::Utf16, QStringLiteral("A1")},
        {"UTF-16 big-endian", QByteArray("\xFE\xFF\0" "A\0" "1", 6), TextEncoding::Utf16, QStringLiteral("A1")},
        // GBK bytes that are not valid UTF-8 stay GBK
        {"GBK that is no UTF-8", encodeGbk(QStringLiteral("水田")), TextEncoding::Gbk, QStringLiteral("水田")},
        // D7 A9 is valid UTF-8 too; the program's own lists must read back
        {"GBK that is also UTF-8", encodeGbk(QStringLiteral("砖2")), TextEncoding::Gbk, QStringLiteral("砖2")},
        // without Chinese and without a mark, two-byte UTF-8 is GBK as well
        {"UTF-8 of Latin-1 signs only", QStringLiteral("40° ±2").toUtf8(), TextEncoding::Gbk,
         decodeGbk(QStringLiteral("40° ±2").toUtf8())},
        {"UTF-8 of Latin-1 signs, marked", "\xEF\xBB\xBF" + QStringLiteral("40° ±2").toUtf8(), TextEncoding::Utf8,
         QStringLiteral("40° ±2")},
        {"UTF-8 of a Latin-1 sign beside Chinese", QStringLiteral("α=30° 楼").toUtf8(), TextEncoding::Utf8,
         QStringLiteral("α=30° 楼")},
    };
    // Each case is checked three ways that must agree: the guessed encoding, a whole decode, and a
    // reader's readRest. Pure ASCII counts as GBK, which reads it unchanged. A byte-order mark
    // overrides the guess, so the same Latin-1 signs read as GBK unmarked but as UTF-8 marked.
    for (const auto& c : cases) {
        EXPECT_EQ(textEncodingOf(c.bytes), c.encoding) << c.what;
        EXPECT_EQ(decodeText(c.bytes), c.text) << c.what;
        TextReader r = TextReader::fromBytes(c.bytes);
        EXPECT_EQ(r.readRest(), c.text) << c.what;
    }
    // Ten bytes: the FF FE mark, then a, CR, LF and b as two-byte little-endian units.
    TextReader lines = TextReader::fromBytes(QByteArray("\xFF\xFE" "a\0\r\0\n\0" "b\0", 10));
    EXPECT_EQ(lines.readLine(), QStringLiteral("a")) << "UTF-16 lines end at CR LF too";
    EXPECT_EQ(lines.readLine(), QStringLiteral("b"));
}

// Point names whose GBK bytes are valid UTF-8 too (C2/C3 leads) read as
// written in every encoding a person's editor saves.
TEST(TextFile, NamesReadAsWrittenInEveryEncoding)
{
    const QString names = QStringLiteral("楼1\r\n卢1\r\n鲁2\r\n");
    // The mark FF FE followed by the QString's own 16-bit units, two bytes for each unit.
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2)
                             + QByteArray(reinterpret_cast<const char*>(names.utf16()), names.size() * 2);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"GBK", encodeGbk(names)},
        {"UTF-8 without a mark", names.toUtf8()},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + names.toUtf8()},
        {"UTF-16", utf16},
        {"GBK of 楼 alone, no line end", encodeGbk(QStringLiteral("楼1\r\n卢1\r\n鲁2"))},
    };
    test::TempHome home;
    const QString path = home.path(QStringLiteral("d:\\names.txt"));
    const QStringList expected = {QStringLiteral("楼1"), QStringLiteral("卢1"), QStringLiteral("鲁2")};
    for (const auto& c : cases) {
        test::writeBytes(path, c.bytes);
        // Both the file reader and decodeText must give the three names. SkipEmptyParts drops the
        // empty piece after the last CR LF.
        EXPECT_EQ(readDataLines(path), expected) << c.what;
        EXPECT_EQ(decodeText(c.bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), expected) << c.what;
    }
    EXPECT_EQ(textEncodingOf(encodeGbk(names)), TextEncoding::Gbk) << "GBK that is valid UTF-8 stays GBK";
    EXPECT_EQ(textEncodingOf(QStringLiteral("界址点 楼1").toUtf8()), TextEncoding::Utf8)
        << "Chinese UTF-8 without a mark";
}

TEST(TextFile, ControlBytesInALineAreBinary)
{
    const struct {
        const char* what;
        QByteArray bytes;
        bool binary;
    } cases[] = {
        {"text with tabs and both line ends", "a\tb\r\nc\n", false},
        {"empty", "", false},
        {"NUL", QByteArray("a\0b\r\n", 5), true},
        {"bell", "a\x07\r\n", true},
        {"escape", "\x1B[0m", true},
        {"delete", "a\x7F", true},
        {"a DOS end mark after the last line", "a\r\n\x1A", false},
        {"a DOS end mark after a last line without its end", "K1 1 2\x1A", false},
        {"Ctrl-Z with text after it", "a\x1A\r\nb\r\n", true},
        {"good UTF-16", QByteArray("\xFF\xFE" "a\0\t\0", 6), false},
        {"UTF-16 holding a control", QByteArray("\xFF\xFE" "a\0\x01\0", 6), true},
        {"UTF-16 with a lone surrogate", QByteArray("\xFF\xFE" "\x00\xD8" "a\0", 6), true},
        {"UTF-16 of an odd length", QByteArray("\xFF\xFE" "a\0b", 5), true},
    };
    // holdsBinary takes NUL, bell, escape and delete as binary, but tab, CR and LF as text. Ctrl-Z
    // (0x1A) is allowed only as the very last byte; with text after it the content is binary.
    // UTF-16 of odd length, with a lone surrogate or with a control unit is binary too.
    for (const auto& c : cases)
        EXPECT_EQ(TextReader::fromBytes(c.bytes).holdsBinary(), c.binary) << c.what;
    EXPECT_EQ(TextReader::fromBytes("K1 1 2\r\n\x1A").readRest(), QStringLiteral("K1 1 2\r\n"))
        << "the end mark is no line of its own";

    test::TempHome home;
    const QString junk = home.path(QStringLiteral("d:\\junk.txt"));
    // Twelve bytes: a good data line, then a line made of two NUL bytes.
    test::writeBytes(junk, QByteArray("K1 1 2\r\n\0\0\r\n", 12));
    EXPECT_EQ(test::errorOf([&] { readDataLines(junk); }), err::BadFileFormat);
    EXPECT_EQ(readTextLines(junk).size(), 2) << "plain reading still takes it";
    // holdsTextData is false for binary content, for a file holding only blanks and empty lines,
    // and for a missing file. One non-blank line in the same file makes it true.
    EXPECT_FALSE(holdsTextData(junk));
    const QString blank = home.path(QStringLiteral("d:\\blank.txt"));
    test::writeBytes(blank, " \r\n\r\n");
    EXPECT_FALSE(holdsTextData(blank));
    EXPECT_FALSE(holdsTextData(home.path(QStringLiteral("d:\\gone.txt"))));
    test::writeBytes(blank, " \r\nK1\r\n");
    EXPECT_TRUE(holdsTextData(blank));
}

TEST(TextFile, MissingFileIs53AndFolderIs75)
{
    test::TempHome home;
    // TextReader::unchecked throws 53 for a missing path and 75 for a folder.
    EXPECT_EQ(test::errorOf([&] { TextReader::unchecked(home.path("none.txt")); }), 53);
    EXPECT_EQ(test::errorOf([&] { TextReader::unchecked(home.root()); }), 75);
}

// A file is read whole only up to the limit; past it, every whole-file
// reader refuses it before reading, and the refusal names the file.
TEST(TextFile, AFileTooLargeToReadWholeIsRefusedByName)
{
    test::TempHome home;
    const QString path = home.path("big.txt");
    // Makes a file of exactly the given size by truncating and resizing it, without writing any
    // bytes itself.
    const auto sized = [&](qint64 size) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(size);
    };
    ASSERT_TRUE(sized(kWholeTextLimit));
    // Error 0 means nothing was thrown: a file exactly kWholeTextLimit bytes long is still read.
    EXPECT_EQ(test::errorOf([&] { TextReader::unchecked(path); }), 0) << "at the limit";

    // One byte past the limit, each reader below must throw before reading.
    ASSERT_TRUE(sized(kWholeTextLimit + 1));
    const struct {
        const char* reader;
        std::function<void()> read;
    } cases[] = {
        {"checked", [&] { TextReader::checked(path); }},
        {"unchecked", [&] { TextReader::unchecked(path); }},
        {"readDataLines", [&] { readDataLines(path); }},
        {"readTextFileUnchecked", [&] { readTextFileUnchecked(path); }},
    };
    for (const auto& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << c.reader << ": read";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), err::BadFileFormat) << c.reader;
            // The refusal is told to the ui as bad data naming the path, and the too-large message
            // with the path is the only message. The record is then cleared so each reader's
            // message is checked on its own.
            EXPECT_TRUE(toldBadData(home.ui, e, path)) << c.reader;
            EXPECT_EQ(test::messageTexts(home), QStringList{QStringLiteral("文件过大：") + path}) << c.reader;
            home.ui.clearRecord();
        }
    }
}

TEST(TextFile, WriterWritesCrLfGbkAndReplacesOnlyOnCommit)
{
    test::TempHome home;
    // Passed without home.path: the write functions and test::readBytes resolve the drive path
    // themselves, and paths::resolve gives the real folder for the listing at the end.
    const QString path = QStringLiteral("d:\\out.txt");
    writeTextLines(path, {QStringLiteral("旧"), QStringLiteral("old")});
    const QByteArray before = test::readBytes(path);
    // Lines are encoded as GBK and each one ends in CR LF, the last line too.
    EXPECT_EQ(before, encodeGbk(QStringLiteral("旧")) + "\r\nold\r\n");
    {
        TextWriter w(path);
        w.writeLine(QStringLiteral("new"));
        // destroyed without commit: the old file stays whole
    }
    EXPECT_EQ(test::readBytes(path), before);
    // In Append mode the new line goes after the old bytes, and the target changes only at commit.
    TextWriter a(path, TextWriter::Append);
    a.writeLine(QStringLiteral("more"));
    a.commit();
    EXPECT_EQ(test::readBytes(path), before + "more\r\n");
    // No temporary file is left beside the target.
    EXPECT_EQ(QDir(QFileInfo(paths::resolve(path)).absolutePath()).entryList(QDir::Files).size(), 1);
}

TEST(TextFile, AppendingCopiesEveryByteOfTheOldFileWhateverItsSize)
{
    const struct {
        const char* name;
        qsizetype size;
    } cases[] = {
        {"within the buffer", 100},
        {"exactly the buffer", 1 << 20},
        {"past the buffer, copied in pieces", (3 << 20) + 7},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        const QString target = home.path("d:\\watch.txt");
        // Digits are planted every 4093 bytes. That step does not divide 1 << 20, so a piece
        // copied at a wrong offset changes the result.
        QByteArray old(c.size, 'a');
        for (qsizetype i = 0; i < old.size(); i += 4093)
            old[i] = char('0' + i % 10); // a misplaced piece shows
        writeFileBytes(target, old);
        TextWriter w(target, TextWriter::Append);
        w.writeLine(QStringLiteral("末行"));
        // Before commit the target keeps its old size: the appended copy is not yet in place.
        EXPECT_EQ(test::readBytes(target).size(), c.size) << c.name << " (untouched before commit)";
        w.commit();
        EXPECT_TRUE(test::readBytes(target) == old + encodeGbk(QStringLiteral("末行")) + "\r\n") << c.name;
        // Hidden files are counted too, so a temporary file left behind (its name starts with a
        // dot) would show.
        EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1) << c.name;
    }
}

TEST(TextFile, WritingIntoMissingFolderFailsWithoutCreatingIt)
{
    test::TempHome home;
    // Writing into a folder that does not exist throws 76, and the folder is not made along the
    // way.
    EXPECT_EQ(test::errorOf([] { writeTextLines(QStringLiteral("d:\\nofolder\\a.txt"), {QStringLiteral("x")}); }), 76);
    EXPECT_FALSE(QDir(home.path("d:\\nofolder")).exists());
}

namespace {

// Files beside a target, hidden ones included: the writer's temporary
// files start with a dot.
QStringList filesBeside(const QString& nativePath)
{
    // Sorted by name, so two listings compare equal whatever order the folder returns them in.
    return QDir(QFileInfo(nativePath).absolutePath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Shared with injectFault and set by FaultScope: the step to fail and the errno it reports.
WriteStep failingStep;
int failingErrno;
// The hook the writer calls at each step. It returns the chosen errno at the chosen step, at every
// meeting of that step, and 0 elsewhere.
int injectFault(WriteStep step)
{
    return step == failingStep ? failingErrno : 0;
}

// Installs injectFault for its lifetime and removes the hook when destroyed, so the fault is gone
// after the scope however the scope is left.
struct FaultScope {
    FaultScope(WriteStep step, int e)
    {
        failingStep = step;
        failingErrno = e;
        setWriteFault(injectFault);
    }
    ~FaultScope() { setWriteFault(nullptr); }
};

// Counts the readings of a folder's names, as the kernel reports them to a
// watch on it: any reader's, whatever it counts itself.
class FolderListings {
public:
    // Non-blocking, so take() stops once no more events are queued. IN_ONLYDIR refuses a path that
    // is not a folder, and a failed init or watch leaves watching() false.
    explicit FolderListings(const QString& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Creations and moves keep one listing's report apart from the
        // next: the kernel folds a report into a like one just before it.
        if (fd_ >= 0)
            watch_ = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                                         IN_ACCESS | IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR);
    }
    ~FolderListings()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderListings(const FolderListings&) = delete;
    FolderListings& operator=(const FolderListings&) = delete;
    // A negative watch means either the init or the add failed.
    bool watching() const { return watch_ >= 0; }
    // Listings since the last call.
    int take()
    {
        // Reads until the non-blocking read returns nothing. Each event is a header plus len name
        // bytes, so the next event starts sizeof(inotify_event)+len further on. Only IN_ACCESS
        // events with no name are counted.
        int listings = 0;
        // Aligned for inotify_event so each header can be read in place inside the buffer.
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + ev->len);
                listings += (ev->mask & IN_ACCESS) && ev->len == 0; // the folder itself, not a file in it
            }
        return listings;
    }

private:
    int fd_ = -1;
    int watch_ = -1;
};

} // namespace

TEST(TextFile, NoRegularFileIsEverOpened)
{
    // A FIFO would hold an opening reader until a writer came: each is
    // refused at once, the FIFO, a link to it and a folder alike.
    test::TempHome home;
    const QString fifo = home.path(QStringLiteral("d:\\f.txt"));
    const QString link = home.path(QStringLiteral("d:\\l.txt"));
    const QString folder = home.path(QStringLiteral("d:\\dir.txt"));
    // A FIFO, a symbolic link to it and a folder with a .txt name; each reader is tried on all
    // three.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(fifo, link));
    QDir().mkpath(folder);
    const struct {
        const char* name;
        std::function<void(const QString&)> read;
        int error;
    } cases[] = {
        {"a person's data", [](const QString& p) { readDataLines(p); }, 321},
        {"a checked reader", [](const QString& p) { TextReader::checked(p); }, 321},
        {"a plain reader", [](const QString& p) { TextReader::unchecked(p); }, 75},
        {"a copy", [&](const QString& p) { copyFileAtomically(p, home.path(QStringLiteral("d:\\copy.txt"))); }, 53},
        {"a zip package", [](const QString& p) { ZipPackage::open(p); }, 75},
        {"the document host", [](const QString& p) {
             doc::Shared shared;
             doc::openDocument(p, shared);
         }, 5174},
        {"a CSV workbook", [](const QString& p) { sheet::readCsv(p); }, 75},
    };
    for (const auto& c : cases)
        for (const QString& path : {fifo, link, folder}) {
            // a reader that opened the FIFO would wait for ever: freed, it fails the test
            test::FifoWatchdog watchdog({fifo});
            // A reader throws its case's error whichever of the three paths it is given.
            EXPECT_EQ(test::errorOf([&] { c.read(path); }), c.error) << c.name << ": " << path.toStdString();
            EXPECT_FALSE(watchdog.stop()) << c.name << ": " << path.toStdString() << " was opened and waited on";
        }
    // None of the refused copies created its target.
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("d:\\copy.txt"))));
}

TEST(TextFile, AFileCutShortWhileMappedReadsZerosAndSaysSo)
{
    // Another program cuts the file while it is read: the pages past its new
    // end read as zeros instead of ending the process, and the reader is told.
    const struct {
        const char* name;
        qint64 keep; // bytes left of three pages
        bool cut;
    } cases[] = {
        {"untouched", 3 * 4096, false},
        {"cut to one page", 4096, true},
        {"cut to nothing", 0, true},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        const QString path = home.path(QStringLiteral("d:\\read.dxf"));
        test::writeBytes(path, QByteArray(3 * 4096, 'x'));
        QFile f(path);
        // openRegularFile opens the file only if it is a regular file; GuardedBytes then maps its
        // three pages.
        ASSERT_TRUE(openRegularFile(f)) << c.name;
        const GuardedBytes bytes(f, 3 * 4096);
        ASSERT_TRUE(bytes.mapped()) << c.name;
        // The file is cut after mapping. With keep 4096, the byte read at offset 8199 lies in the
        // third page, past the new end.
        ASSERT_TRUE(QFile::resize(path, c.keep)) << c.name;
        EXPECT_EQ(bytes.bytes().at(2 * 4096 + 7), c.cut ? '\0' : 'x') << c.name;
        EXPECT_EQ(bytes.cut(), c.cut) << c.name;
    }
}

TEST(AtomicWrite, AFailingStepKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const struct {
        const char* name;
        WriteStep step;
        int errnoValue;
        qsizetype size; // a write step is met only once the buffer spills
        int error;
    } cases[] = {
        {"write, disk full", WriteStep::Write, ENOSPC, 3 << 20, 61},
        {"write, quota", WriteStep::Write, EDQUOT, 3 << 20, 61},
        {"flush, disk full", WriteStep::Flush, ENOSPC, 100, 61},
        {"flush, i/o error", WriteStep::Flush, EIO, 100, 75},
        {"sync, i/o error", WriteStep::Sync, EIO, 100, 75},
        {"sync, disk full", WriteStep::Sync, ENOSPC, 3 << 20, 61},
        {"rename, other device", WriteStep::Rename, EXDEV, 100, 75},
        {"rename, refused", WriteStep::Rename, EACCES, 3 << 20, 75},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        const QString target = home.path("d:\\report.CG");
        writeFileBytes(target, "old\r\n");
        const QStringList before = filesBeside(target);
        {
            FaultScope fault(c.step, c.errnoValue);
            // The same fault is tried on writeFileBytes and on a TextWriter, and both must throw
            // the case's error. In the table, ENOSPC and EDQUOT give 61 and the other errno values
            // give 75.
            EXPECT_EQ(test::errorOf([&] { writeFileBytes(target, QByteArray(c.size, 'x')); }), c.error) << c.name;
            EXPECT_EQ(test::errorOf([&] {
                          TextWriter w(target);
                          w.writeRaw(QByteArray(c.size, 'y'));
                          w.commit();
                      }),
                      c.error)
                << c.name << " (text writer)";
        }
        // After either failure the old bytes are whole and the folder holds the same files as
        // before.
        EXPECT_EQ(test::readBytes(target), QByteArray("old\r\n")) << c.name;
        EXPECT_EQ(filesBeside(target), before) << c.name;
        // Once FaultScope has ended, a plain write goes through, so the failure left nothing that
        // blocks the next write.
        writeFileBytes(target, "new");
        EXPECT_EQ(test::readBytes(target), QByteArray("new")) << c.name << " (afterwards)";
    }
}

namespace {

// The system's own refusal rather than an injected one: past a file-size
// limit ::write writes part of the bytes, then fails with EFBIG, as it does
// on a disk that fills up, and no root is needed to set one.
class FileSizeLimit {
public:
    // Saves the old limit and ignores SIGXFSZ, so passing the limit makes write fail with EFBIG
    // instead of ending the process. set() reports whether the new soft limit took.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = old_;
        l.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &l) == 0;
    }
    // Puts back the saved limit first, then the saved signal handler.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool set() const { return set_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool set_ = false;
};

} // namespace

TEST(AtomicWrite, ARealWriteFailureKeepsTheOldFile)
{
    const struct {
        const char* name;
        rlim_t limit;
        qsizetype size;
    } cases[] = {
        {"nothing fits", 0, 100},
        {"part of a small file fits", 64, 100},
        {"part of a spilled buffer fits", 1 << 19, 3 << 20},
        {"the first spill fits, a later one does not", 3 << 19, 3 << 20},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        const QString target = home.path("d:\\report.CG");
        writeFileBytes(target, "old\r\n");
        const QStringList before = filesBeside(target);
        int plain = 0, text = 0;
        bool limited = false;
        {
            // nothing is checked inside: a failure told here would meet the limit too
            FileSizeLimit limit(c.limit);
            limited = limit.set();
            if (limited) {
                plain = test::errorOf([&] { writeFileBytes(target, QByteArray(c.size, 'x')); });
                text = test::errorOf([&] {
                    TextWriter w(target);
                    w.writeRaw(QByteArray(c.size, 'y'));
                    w.commit();
                });
            }
        }
        ASSERT_TRUE(limited) << c.name;
        // Whether nothing fits or only part of the bytes does, each failed write is reported as
        // 61.
        EXPECT_EQ(plain, 61) << c.name;
        EXPECT_EQ(text, 61) << c.name << " (text writer)";
        EXPECT_EQ(test::readBytes(target), QByteArray("old\r\n")) << c.name;
        EXPECT_EQ(filesBeside(target), before) << c.name;
    }
}

TEST(AtomicWrite, TemporaryNamesHaveOneLengthWhateverTheTarget)
{
    test::TempHome home;
    const struct {
        const char* name;
        QString file;
    } cases[] = {
        {"short name", QStringLiteral("P1.CG")},
        {"250-byte Chinese name", QString(82, QChar(0x6D4B)) + QStringLiteral("a.dx")},
        {"255-byte Chinese name", QString(85, QChar(0x6D4B))},
    };
    // 82 copies of a three-byte UTF-8 character plus a.dx give 250 bytes, and 85 copies give 255.
    for (const auto& c : cases) {
        const QString target = home.path(QStringLiteral("d:\\") + c.file);
        {
            // The temporary file exists while the AtomicFile lives. It sits in the target's folder
            // and is named from temporaryPrefix of the target's file name.
            AtomicFile f(target);
            const QString temp = QFileInfo(f.temporaryPath()).fileName();
            EXPECT_EQ(QFileInfo(f.temporaryPath()).absolutePath(), QFileInfo(target).absolutePath()) << c.name;
            EXPECT_TRUE(temp.startsWith(temporaryPrefix(c.file))) << c.name;
            // The temporary name is 35 bytes in each case, so it stays the same length even when
            // the target's own name is 255 bytes long.
            EXPECT_EQ(QFile::encodeName(temp).size(), 35) << c.name;
            EXPECT_TRUE(QFile::exists(f.temporaryPath())) << c.name;
        }
        EXPECT_EQ(filesBeside(target), QStringList()) << c.name << ": an uncommitted write leaves nothing";
        // saved, then saved over itself
        EXPECT_EQ(test::errorOf([&] { writeFileBytes(target, "first"); }), 0) << c.name;
        EXPECT_EQ(test::errorOf([&] { writeFileBytes(target, test::readBytes(target) + " again"); }), 0) << c.name;
        EXPECT_EQ(test::readBytes(target), QByteArray("first again")) << c.name;
        EXPECT_EQ(filesBeside(target), QStringList{QFileInfo(target).fileName()}) << c.name;
        QFile::remove(target);
    }
    // The prefix differs with the case of the name, so a.txt and A.txt get different temporary
    // names.
    EXPECT_NE(temporaryPrefix(QStringLiteral("a.txt")), temporaryPrefix(QStringLiteral("A.txt")));
}

TEST(AtomicWrite, AWriteRemovesOldLeftoversOfEveryTargetInItsFolder)
{
    test::TempHome home;
    const QString target = home.path("d:\\P1.CG");
    const QString folder = QFileInfo(target).absolutePath();
    const QString other = home.path("d:\\sub\\x.txt");
    QDir().mkpath(QFileInfo(other).absolutePath());
    // Writes a file and sets its modification time ageSeconds back, so hour-old leftovers can be
    // told from a write still at work.
    const auto leftover = [](const QString& folder, const QString& name, int ageSeconds) {
        const QString p = folder + QLatin1Char('/') + name;
        test::writeBytes(p, "partial");
        QFile f(p);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    };
    const QString mine = temporaryPrefix(QStringLiteral("P1.CG"));
    const QString another = temporaryPrefix(QStringLiteral("Q.CG"));
    // The folder is known to this process before the leftovers appear: they
    // are planted between two writes, as another process would leave them.
    writeFileBytes(target, "first");
    leftover(folder, mine + QStringLiteral("aB3dE9"), 3600);
    leftover(folder, another + QStringLiteral("xxxxxx"), 3600);
    leftover(folder, QStringLiteral(".kelvor-tmp-notes.txt"), 3600);  // a person's own file
    leftover(folder, mine + QStringLiteral("aB3dE9.txt"), 3600);      // ours, and more: the person's
    leftover(folder, mine + QStringLiteral("fresh1"), 0);               // another writer at work
    leftover(folder, QStringLiteral("notes.txt"), 3600);
    leftover(QFileInfo(other).absolutePath(), another + QStringLiteral("inside"), 3600);
    // Writing another file into the same folder removes both hour-old leftovers of the exact
    // temporary shape, the target's own and another target's. It keeps the fresh one, the names
    // with more after the six characters, the person's dot file, and the leftover in another
    // folder.
    writeFileBytes(home.path("d:\\unrelated.txt"), "data");
    EXPECT_EQ(filesBeside(target),
              (QStringList{mine + QStringLiteral("aB3dE9.txt"), mine + QStringLiteral("fresh1"),
                           QStringLiteral(".kelvor-tmp-notes.txt"), QStringLiteral("P1.CG"), QStringLiteral("notes.txt"),
                           QStringLiteral("unrelated.txt")}));
    EXPECT_EQ(filesBeside(other), QStringList{another + QStringLiteral("inside")}) << "another folder's stay";
}

TEST(AtomicWrite, ATargetTheUserMayNotWriteIsKept)
{
    test::TempHome home;
    const QString target = home.path("d:\\locked.txt");
    writeFileBytes(target, "old\r\n");
    // Read bits only, for owner, group and others.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Drops root's bypass of access checks, so the file's mode is what decides.
    test::WithoutRootOverride plainUser;
    ASSERT_TRUE(plainUser.active()) << "root's override could not be dropped";
    // A replacing write and an append both throw 75 and leave the old bytes.
    EXPECT_EQ(test::errorOf([&] { writeFileBytes(target, "new"); }), 75);
    EXPECT_EQ(test::errorOf([&] {
                  TextWriter w(target, TextWriter::Append);
                  w.writeLine(QStringLiteral("more"));
                  w.commit();
              }),
              75);
    EXPECT_EQ(test::readBytes(target), QByteArray("old\r\n"));
    // The refused writes leave no temporary file beside the target.
    EXPECT_EQ(filesBeside(target), QStringList{QStringLiteral("locked.txt")});
    // a file it may write is replaced as ever
    const QString open = home.path("d:\\open.txt");
    writeFileBytes(open, "old");
    EXPECT_EQ(test::errorOf([&] { writeFileBytes(open, "new"); }), 0);
    EXPECT_EQ(test::readBytes(open), QByteArray("new"));
}

TEST(AtomicWrite, LargeTextStreamsAndKeepsPermissions)
{
    test::TempHome home;
    const QString target = home.path("d:\\big.txt");
    writeFileBytes(target, "old");
    // Mode 640 set before the write must survive the replace.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    TextWriter w(target);
    // At 27 bytes or more per line, the 200000 lines come to over 5 MB, written while the
    // TextWriter is still open.
    for (int i = 0; i < 200000; ++i)
        w.writeLine(QStringLiteral("K%1,2532163.233,496573.073").arg(i));
    // Past the buffer the lines are on their way to the temporary file,
    // while the target is still the old one.
    EXPECT_EQ(filesBeside(target).size(), 2);
    EXPECT_EQ(test::readBytes(target), QByteArray("old"));
    w.commit();
    const QByteArray bytes = test::readBytes(target);
    EXPECT_TRUE(bytes.startsWith("K0,2532163.233,496573.073\r\nK1,"));
    EXPECT_TRUE(bytes.endsWith("K199999,2532163.233,496573.073\r\n"));
    const QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                              | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Only the nine permission bits are compared, so file-type bits play no part.
    EXPECT_EQ(QFile::permissions(target) & modeBits,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(filesBeside(target), QStringList{QStringLiteral("big.txt")});
}

TEST(AtomicWrite, AWriteDoesNotListItsFolderAgain)
{
    // A batch writing into a folder of many files: the leftover scan looks
    // only at names of its own shape, found in the kept entries.
    test::TempHome home;
    const QString folder = home.path(QStringLiteral("d:\\batch"));
    QDir().mkpath(folder);
    // 2000 files, so a full listing of the folder on each write would show in the counts below.
    for (int i = 0; i < 2000; ++i)
        test::writeBytes(folder + QStringLiteral("/p%1.dxf").arg(i), "x");
    // A dot file that starts like the writer's names but is a person's file; it must survive the
    // 200 writes.
    test::writeBytes(folder + QStringLiteral("/.kelvor-tmp-notes.txt"), "mine");
    FolderListings listings(folder);
    ASSERT_TRUE(listings.watching()) << "no watch on the folder: " << std::strerror(errno);
    // A running count kept by AtomicFile. Its difference over the writes is how many names they
    // looked at.
    const quint64 before = AtomicFile::leftoverNamesSeen();
    for (int i = 0; i < 200; ++i)
        writeFileBytes(folder + QStringLiteral("/p%1.dxf").arg(i), "saved");
    // At most one name per write is looked at, and at most one listing of the folder is made for
    // all 200 writes.
    EXPECT_LE(AtomicFile::leftoverNamesSeen() - before, 200u) << "names looked at by 200 writes";
    EXPECT_LE(listings.take(), 1) << "the folder listed by 200 writes";
    EXPECT_EQ(test::readBytes(folder + QStringLiteral("/.kelvor-tmp-notes.txt")), QByteArray("mine"));
}

TEST(AtomicWrite, WhatIsNoRegularFileIsKept)
{
    using test::SpecialFile;
    const SpecialFile kinds[] = {SpecialFile::Fifo,         SpecialFile::Socket,       SpecialFile::Device,
                                 SpecialFile::LinkToFifo,   SpecialFile::LinkToSocket, SpecialFile::LinkToDevice,
                                 SpecialFile::Folder,       SpecialFile::Loop,         SpecialFile::Dangling};
    const struct {
        const char* name;
        std::function<void(const QString&)> write;
    } writers[] = {
        {"bytes", [](const QString& p) { writeFileBytes(p, "new"); }},
        {"text", [](const QString& p) { writeTextLines(p, {QStringLiteral("新")}); }},
        {"copy",
         [](const QString& p) {
             // The source is written one level above the target's folder, so it adds no entry to
             // the folder being compared.
             const QString from = QFileInfo(p).absolutePath() + QStringLiteral("/../source.txt");
             test::writeBytes(from, "copied");
             copyFileAtomically(from, p);
         }},
    };
    bool passedOver = false;
    for (const SpecialFile kind : kinds) {
        for (const auto& w : writers) {
            const std::string name = std::string(w.name) + " over " + test::nameOf(kind);
            test::TempHome home;
            const QString folder = home.path(QStringLiteral("d:\\out"));
            const QString target = folder + QStringLiteral("/watch.txt");
            // Returns false where a kind cannot be made, such as device nodes without root. Those
            // rows are passed over and the whole test is marked skipped at the end.
            if (!test::plantSpecialFileForRow(kind, target, name)) {
                passedOver = true;
                continue;
            }
            const QMap<QString, QString> before = test::entriesOf(folder);
            // Each writer throws 75 over each kind, and entriesOf shows the folder unchanged.
            EXPECT_EQ(test::errorOf([&] { w.write(target); }), 75) << name;
            EXPECT_EQ(test::entriesOf(folder), before) << name << ": nothing made or replaced";
        }
    }
    if (passedOver)
        GTEST_SKIP() << "device nodes need root: their rows were passed over";
}

TEST(AtomicWrite, ALinkToAFileWritesThroughToIt)
{
    test::TempHome home;
    const QString file = home.path(QStringLiteral("d:\\real.txt"));
    const QString link = home.path(QStringLiteral("d:\\link.txt"));
    test::writeBytes(file, "old");
    ASSERT_TRUE(QFile::link(file, link));
    // Writing to a symbolic link keeps the link itself and replaces the content of the file it
    // points to.
    writeFileBytes(link, "new");
    EXPECT_EQ(QFile::symLinkTarget(link), file);
    EXPECT_EQ(test::readBytes(file), QByteArray("new"));
}

// Another program reading the file while it is saved over reads the old
// bytes to their end: the new file takes the name, the old one is never
// written over.
TEST(AtomicWrite, AReaderOfTheOldFileReadsItWhole)
{
    test::TempHome home;
    const QString target = home.path(QStringLiteral("d:\\shared.dxf"));
    const QByteArray old(3 << 20, 'o'); // past the writer's buffer
    test::writeBytes(target, old);
    QFile reader(target);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    const QByteArray start = reader.read(1000);
    // The reader already holds the old file open. The write gives the name to new bytes, so the
    // rest of the read still returns the old ones.
    writeFileBytes(target, QByteArray(100, 'n'));
    EXPECT_TRUE(start + reader.readAll() == old) << "the old file written over while read";
    EXPECT_EQ(test::readBytes(target), QByteArray(100, 'n'));
}

// A rename the system refuses is a failed write, said, with nothing left
// behind: here another program put a folder where the file was meanwhile.
TEST(AtomicWrite, ARefusedRenameFailsTheWrite)
{
    test::TempHome home;
    const QString target = home.path(QStringLiteral("d:\\out.txt"));
    test::writeBytes(target, "old");
    // Between the write and the commit, the target is removed and a folder is made in its place
    // holding another program's file.
    const int error = test::errorOf([&] {
        AtomicFile f(target);
        f.write("new");
        QFile::remove(target);
        QDir().mkpath(target);
        test::writeBytes(target + QStringLiteral("/inside.txt"), "theirs");
        f.commit();
    });
    // The rename onto the folder is reported as 75. The folder's file is untouched and the
    // temporary file is gone.
    EXPECT_EQ(error, 75);
    EXPECT_EQ(test::readBytes(target + QStringLiteral("/inside.txt")), QByteArray("theirs"));
    EXPECT_EQ(filesBeside(target), QStringList()) << "no temporary file left";
}

TEST(AtomicWrite, AFileWithoutWriteBitsIsKeptEvenForRoot)
{
    // root passes every access check: the mode itself decides
    test::TempHome home;
    const struct {
        const char* name;
        mode_t mode;
        bool written;
    } cases[] = {
        {"444", 0444, false},
        {"400", 0400, false},
        {"000", 0000, false},
        {"644", 0644, true},
        {"464, a group's to write", 0464, true},
    };
    for (const auto& c : cases) {
        const QString target = home.path(QStringLiteral("d:\\kept.txt"));
        QFile::remove(target);
        test::writeBytes(target, "old");
        // Mode 0464 has no owner write bit but does have a group one. Any write bit lets the write
        // go ahead, while none at all gives 75.
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.mode), 0) << c.name;
        EXPECT_EQ(test::errorOf([&] { writeFileBytes(target, "new"); }), c.written ? 0 : 75) << c.name;
        ::chmod(QFile::encodeName(target).constData(), 0644);
        // The mode is first set back to 0644, so the file can be read back and removed for the
        // next case.
        EXPECT_EQ(test::readBytes(target), QByteArray(c.written ? "new" : "old")) << c.name;
        EXPECT_EQ(filesBeside(target), QStringList{QStringLiteral("kept.txt")}) << c.name;
    }
}

namespace {

// If stat fails, the zero-initialised struct is returned.
struct stat statOf(const QString& path)
{
    struct stat st{};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

TEST(AtomicWrite, ARewriteKeepsOwnerGroupModeAndLinks)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    // Another user's file, rewritten by root: by a rename where root can
    // give the owner back, in place where it cannot or where a second name
    // shares the file.
    const struct {
        const char* name;
        bool hardLink;
        bool withoutChown;
        bool inPlace;
    } cases[] = {
        {"another user's file", false, false, false},
        {"one with a second name", true, false, true},
        {"one whose owner cannot be given back", false, true, true},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        const QString target = home.path(QStringLiteral("d:\\theirs.txt"));
        const QString second = home.path(QStringLiteral("d:\\also.txt"));
        test::writeBytes(target, QByteArray(3 << 20, 'o'));
        // The file is given uid 4321, gid 4322 and mode 02640 (setgid included), and all three are
        // checked again after the write.
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 4321, 4322), 0) << c.name;
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 02640), 0) << c.name;
        if (c.hardLink) {
            ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(second).constData()), 0);
        }
        const struct stat before = statOf(target);
        {
            // Held in an optional, so the chown block is set up only for its case and lifted at
            // the end of this scope, before the checks.
            std::optional<test::WithoutRootChown> noChown;
            if (c.withoutChown) {
                noChown.emplace();
                ASSERT_TRUE(noChown->active()) << c.name;
            }
            EXPECT_EQ(test::errorOf([&] { writeFileBytes(target, "new"); }), 0) << c.name;
        }
        const struct stat after = statOf(target);
        EXPECT_EQ(test::readBytes(target), QByteArray("new")) << c.name;
        EXPECT_EQ(after.st_uid, 4321u) << c.name;
        EXPECT_EQ(after.st_gid, 4322u) << c.name;
        EXPECT_EQ(after.st_mode & 07777, 02640u) << c.name;
        // The inode tells the two ways apart: a new inode means a rename over the name, the same
        // inode means the file was written in place.
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace) << c.name << ": renamed over, or written in place";
        if (c.hardLink) {
            EXPECT_EQ(test::readBytes(second), QByteArray("new")) << c.name << ": one file, two names";
        }
        // The second hard link is dropped from the list; only the target may remain.
        QStringList left = filesBeside(target);
        left.removeAll(QStringLiteral("also.txt"));
        EXPECT_EQ(left, QStringList{QStringLiteral("theirs.txt")}) << c.name << ": no copy or temporary file left";
    }
}

namespace {

// Fails the step at its n-th meeting.
WriteStep failAtStep;
// failAtCall counts down at each meeting of failAtStep. failWith is the errno returned when the
// count reaches zero.
int failAtCall = 0, failWith = 0;
// Fails only at the n-th meeting of the step; earlier and later meetings return 0.
int failWhenMet(WriteStep step)
{
    return step == failAtStep && --failAtCall == 0 ? failWith : 0;
}

} // namespace

TEST(AtomicWrite, AFailedWriteInPlacePutsTheOldBytesBack)
{
    const struct {
        const char* name;
        WriteStep step;
        int call;
        int errnoValue;
        int error;
    } cases[] = {
        {"the copy of the old bytes refused", WriteStep::Backup, 1, EACCES, 75},
        {"disk full before the first piece", WriteStep::InPlace, 1, ENOSPC, 61},
        {"disk full after the first piece", WriteStep::InPlace, 2, ENOSPC, 61},
        {"the rename of an ordinary write", WriteStep::Rename, 1, EIO, 75},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        const QString target = home.path(QStringLiteral("d:\\shared.txt"));
        const QString second = home.path(QStringLiteral("d:\\also.txt"));
        // 3 MiB followed by end, so a copy cut short or padded out would differ from it.
        const QByteArray old = QByteArray(3 << 20, 'o') + "end";
        test::writeBytes(target, old);
        // A second hard link sends the write down the in-place path. The rename case has none, so
        // it takes the ordinary path through a temporary file.
        if (c.step != WriteStep::Rename) {
            ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(second).constData()), 0);
        }
        failAtStep = c.step;
        failAtCall = c.call;
        failWith = c.errnoValue;
        setWriteFault(failWhenMet);
        EXPECT_EQ(test::errorOf([&] { writeFileBytes(target, QByteArray(3 << 20, 'n')); }), c.error) << c.name;
        setWriteFault(nullptr);
        // In each case the target reads the old bytes again, and apart from the second name only
        // the target remains.
        EXPECT_TRUE(test::readBytes(target) == old) << c.name;
        QStringList left = filesBeside(target);
        left.removeAll(QStringLiteral("also.txt"));
        EXPECT_EQ(left, QStringList{QStringLiteral("shared.txt")}) << c.name;
    }
}

namespace {

// killAtCall counts down the meetings of killAtStep.
int killAtCall = 0;
WriteStep killAtStep;
// Ends the process with SIGKILL at the n-th meeting of the step, so no destructor or cleanup runs;
// at other meetings the step goes on.
int killWhenMet(WriteStep step)
{
    if (step == killAtStep && --killAtCall == 0)
        ::raise(SIGKILL);
    return 0;
}

// The files for which a recovery was announced, in the order heard.
std::vector<QString> recovered;
void hearRecovered(const Settled& what)
{
    if (what.what == Recovery::Recovered)
        recovered.push_back(what.file);
}

} // namespace

TEST(AtomicWrite, KilledWhileWritingInPlaceIsUndoneByTheNextOpen)
{
    // A file with two names is written in place: killed at any step, the
    // next open finds the file whole, puts the old bytes back when the file
    // was cut, says so once and keeps nothing beside it.
    const struct {
        const char* name;
        WriteStep step;
        int call; // killed at this meeting of the step
        bool cut; // the file itself is cut
        bool begun; // the old bytes were kept: the next open puts them back
    } cases[] = {
        {"before the copy of the old bytes", WriteStep::Backup, 1, false, false},
        {"before the first piece", WriteStep::InPlace, 1, false, true},
        {"after the first piece", WriteStep::InPlace, 2, true, true},
        {"after the last piece", WriteStep::InPlace, 4, true, true},
    };
    const QByteArray old = QByteArray(3 << 20, 'o') + "end";
    const QByteArray fresh = QByteArray(3 << 20, 'n');
    // The listener is installed for the whole test and removed at its end.
    setRecoveryListener(hearRecovered);
    for (const auto& c : cases) {
        test::TempHome home;
        const QString target = home.path(QStringLiteral("d:\\shared.txt"));
        const QString second = home.path(QStringLiteral("d:\\also.txt"));
        test::writeBytes(target, old);
        ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(second).constData()), 0);
        // The write runs in a forked child, so the SIGKILL ends only the child and the parent
        // checks what it left.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            killAtStep = c.step;
            killAtCall = c.call;
            setWriteFault(killWhenMet);
            // A throw in the child is swallowed and _exit(0) ends it without running exit
            // handlers. Only a SIGKILL at the chosen step satisfies the parent's wait check.
            try {
                writeFileBytes(target, fresh);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child) << c.name;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.name << ": killed at its step";
        const QByteArray left = test::readBytes(target);
        // The file counts as cut when it matches neither the old bytes nor the new ones.
        EXPECT_EQ(c.cut, left != old && left != fresh) << c.name << ": cut in the middle";
        recovered.clear();
        // Opening with openRegularFile is what puts the old bytes back and announces the recovery.
        QFile opened(target);
        ASSERT_TRUE(openRegularFile(opened)) << c.name;
        EXPECT_TRUE(opened.readAll() == old) << c.name << ": the old bytes whole";
        EXPECT_EQ(recovered, c.begun ? std::vector<QString>{QFileInfo(target).canonicalFilePath()} : std::vector<QString>{})
            << c.name << ": said once";
        // A second open finds nothing left to recover, so the count must stay the same.
        QFile again(target);
        ASSERT_TRUE(openRegularFile(again)) << c.name;
        EXPECT_EQ(recovered.size(), c.begun ? 1u : 0u) << c.name << ": not said again";
        // Names starting with .kelvor-old- must not remain beside the file after the recovery.
        for (const QString& e : filesBeside(target))
            EXPECT_FALSE(e.startsWith(QStringLiteral(".kelvor-old-"))) << c.name << ": " << qPrintable(e) << " kept";
        // and the next write is whole again
        writeFileBytes(target, "again");
        // Reading through the second name shows the next write still reaches both names of the one
        // file.
        EXPECT_EQ(test::readBytes(second), QByteArray("again")) << c.name;
    }
    setRecoveryListener(nullptr);
}
