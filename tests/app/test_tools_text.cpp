#include "app/tools/commands.h"
#include "app/tools/text_tools.h"
#include "platform/commands.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::tools;
using kelvor::test::TempHome;
using kelvor::test::readBytes;
using kelvor::test::writeGbk;

namespace {

QString pad30(const QString& key)
{
    // leftJustified pads with blanks but does not cut, so a key longer than 30 keeps its length
    // here.
    return key.leftJustified(30, QLatin1Char(' '));
}

QStringList lines(const QString& path)
{
    // Thin wrapper so tests read report and list files line by line.
    return readTextLines(path);
}

// The duplicate report over these lines, one entry per pair.
QStringList reportOf(const QStringList& lines, bool wholeLines)
{
    // The lines are fed as GBK bytes, the way a data file would hold them. The first callback is
    // ignored. The second appends the line once per pair, so the report's size is the number of
    // pairs.
    TextReader in = TextReader::fromBytes(test::gbkLines(lines));
    QStringList report;
    duplicateReport(in, wholeLines, [](const QString&) {}, [&](const QString& line, qint64 times) {
        for (qint64 n = 0; n < times; ++n)
            report.append(line);
    });
    return report;
}

// Runs 查重复数据 on the text with the answer to the whole-line question.
struct DuplicateRun {
    // Declared first, so the home exists before the constructor writes into it.
    TempHome home;
    DuplicateRun(const QString& text, const QString& answer, const QString& view = QStringLiteral("OK"))
    {
        writeGbk(home.path(QStringLiteral("d:\\data\\pts.txt")), text);
        home.answerOpen({QStringLiteral("d:\\data\\pts.txt")});
        home.answer(QStringLiteral("button"), answer);
        // An empty view queues no third answer, for runs where the viewing question is never
        // reached.
        if (!view.isEmpty())
            home.answer(QStringLiteral("button"), view);
        checkshu_Click(home.context);
    }
};

TEST(DuplicateSearch, WholeLinesAndFirstFields)
{
    const QString text = QStringLiteral("A 1\r\nB 2\r\nA 3\r\nA 1\r\n");
    DuplicateRun yes(text, QStringLiteral("Yes"));
    // The duplicate search writes watch.txt at d:\, not in the scratch folder.
    EXPECT_EQ(lines(QStringLiteral("d:\\watch.txt")), QStringList{pad30(QStringLiteral("A 1")) + "数据重复"});
    EXPECT_EQ(messageTexts(yes.home),
              (QStringList{QStringLiteral("按整行比较请选择'是'\r\n按第一列比较请选择'否'！"),
                           QStringLiteral("共发现 1个重复数据！"),
                           QStringLiteral("已经生成数据文件d:\\watch.txt\r需要查看吗？")}));
    // Answering OK to the viewing question opens the report.
    EXPECT_EQ(yes.home.ui.textWindowFiles(), QStringList{paths::resolve(QStringLiteral("d:\\watch.txt"))});
    // the scan under a busy cursor, off before the results are told
    EXPECT_EQ(yes.home.ui.busySpells(), 1);
    EXPECT_FALSE(yes.home.ui.busy());
    // The whole-line question offers Yes, No and Cancel, with 2 as its default.
    const QJsonObject question = yes.home.ui.messages()[0].toObject();
    EXPECT_EQ(question.value("title").toString(), QStringLiteral("选项"));
    EXPECT_EQ(question.value("buttons").toString(), QStringLiteral("YesNoCancel"));
    EXPECT_EQ(question.value("default").toInt(), 2);
    EXPECT_EQ(yes.home.ui.messages()[1].toObject().value("title").toString(), QStringLiteral("查找结果"));
    EXPECT_EQ(yes.home.ui.messages()[2].toObject().value("title").toString(), QStringLiteral("重要提示"));
    EXPECT_EQ(yes.home.ui.messages()[2].toObject().value("buttons").toString(), QStringLiteral("OKCancel"));

    // First fields A, B, A, A: every pair of equal keys, (1, 3), (1, 4), (3, 4).
    DuplicateRun no(text, QStringLiteral("No"), QStringLiteral("Cancel"));
    const QString a = pad30(QStringLiteral("A")) + "数据重复";
    EXPECT_EQ(lines(QStringLiteral("d:\\watch.txt")), (QStringList{a, a, a}));
    EXPECT_EQ(messageTexts(no.home).value(1), QStringLiteral("共发现 3个重复数据！"));
    EXPECT_TRUE(no.home.ui.textWindowFiles().isEmpty());
    // the record file stays behind, its copy does not
    EXPECT_EQ(readBytes(QStringLiteral("d:\\bakbak1.txt")),
              QByteArray(pad30("A").toLatin1() + pad30("B").toLatin1() + pad30("A").toLatin1()
                         + pad30("A").toLatin1()));
    EXPECT_FALSE(QFile::exists(paths::resolve(QStringLiteral("d:\\bakbak2.txt"))));

    // Whole lines are keyed by their first 29 characters: the record is
    // those and a blank, and lines that differ after them are a pair.
    const QString head = QStringLiteral("K1 2532163.233 496573.073 27.");
    DuplicateRun cut(head + "24\r\n" + head + "31\r\n", QStringLiteral("Yes"), QStringLiteral("Cancel"));
    EXPECT_EQ(lines(QStringLiteral("d:\\watch.txt")), QStringList{head + " 数据重复"});
    // A cut whole line still gives a 30-character record, 29 characters and a blank, the same
    // width pad30 gives a short key.
    EXPECT_EQ(readBytes(QStringLiteral("d:\\bakbak1.txt")), QByteArray(head.toLatin1() + " " + head.toLatin1() + " "));
}

TEST(DuplicateSearch, PairRules)
{
    const QString longA = QStringLiteral("K1 2532163.233 496573.073 27.24 a");
    const QString longB = QStringLiteral("K1 2532163.233 496573.073 27.24 b");
    struct Case {
        QStringList lines;
        bool whole;
        int pairs;
    };
    const Case cases[] = {
        // differing only after the 29th character: the same key
        {{longA, longB}, true, 1},
        {{longA, longB}, false, 1},
        {{longA, longA}, true, 1},
        // trailing blanks never count
        {{QStringLiteral("A 1"), QStringLiteral("A 1   ")}, true, 1},
        {{QStringLiteral("A 1"), QStringLiteral("A 1   ")}, false, 1},
        // letter case does
        {{QStringLiteral("a1"), QStringLiteral("A1")}, true, 0},
        {{QStringLiteral("a1"), QStringLiteral("A1")}, false, 0},
        // blank lines are a pair in both modes
        {{QString(), QStringLiteral("x"), QString()}, true, 1},
        {{QString(), QStringLiteral("x"), QString()}, false, 1},
        // a key occurring k times gives k(k-1)/2 lines, one per pair
        {{"P", "P", "P", "P"}, true, 6},
        {{"P", "Q", "P", "Q", "P"}, true, 4},
        {{"P", "Q", "P", "Q", "P"}, false, 4},
        {{}, true, 0},
    };
    for (const Case& c : cases) {
        const QStringList report = reportOf(c.lines, c.whole);
        // The failure names the lines and the mode, since several cases share the same lines.
        EXPECT_EQ(report.size(), c.pairs) << c.lines.join('|').toStdString() << (c.whole ? " whole" : " field");
    }
    // Two blank lines give one entry: thirty blanks, then the marker.
    EXPECT_EQ(reportOf({QString(), QString()}, true), QStringList{pad30(QString()) + "数据重复"});
    // in the order of the pairs (i, j): (1, 3), (1, 5), (2, 4), (3, 5)
    EXPECT_EQ(reportOf({"B 1", "A 1", "B 2", "A 2", "B 3"}, false),
              (QStringList{pad30("B") + "数据重复", pad30("B") + "数据重复", pad30("A") + "数据重复",
                           pad30("B") + "数据重复"}));
    // a long line's record is its first 29 characters and a blank; a long
    // first field is cut at 30
    EXPECT_EQ(reportOf({longA, longA}, true), QStringList{longA.left(29) + " 数据重复"});
    const QString field = QString(32, QLatin1Char('F'));
    // The keys, 32 F's and 33 characters ending in G, agree in their first 30 characters, so they
    // pair. A field record is cut at 30 with no added blank, unlike a whole-line record.
    EXPECT_EQ(reportOf({field + " 1", field + "G 2"}, false), QStringList{field.left(30) + "数据重复"});
}

TEST(DuplicateSearch, NothingFoundOrCancelled)
{
    {
        TempHome home;
        writeGbk(home.path(QStringLiteral("d:\\a.txt")), QStringLiteral("A\r\nB\r\n"));
        writeGbk(home.path(QStringLiteral("d:\\watch.txt")), QStringLiteral("old\r\n"));
        home.answerOpen({QStringLiteral("d:\\a.txt")});
        home.answer(QStringLiteral("button"), QStringLiteral("Yes"));
        checkshu_Click(home.context);
        // Nothing found still empties an existing watch.txt, asks no viewing question, and leaves
        // no queued answer unused.
        EXPECT_EQ(messageTexts(home).last(), QStringLiteral("没发现重复数据！"));
        EXPECT_EQ(readBytes(QStringLiteral("d:\\watch.txt")), QByteArray());
        EXPECT_TRUE(home.answers.empty());
    }
    {
        TempHome home;
        writeGbk(home.path(QStringLiteral("d:\\a.txt")), QString());
        home.answerOpen({QStringLiteral("d:\\a.txt")});
        // An empty file in first-field mode is also reported as nothing found.
        home.answer(QStringLiteral("button"), QStringLiteral("No"));
        checkshu_Click(home.context);
        EXPECT_EQ(messageTexts(home).last(), QStringLiteral("没发现重复数据！"));
    }
    {
        TempHome home;
        writeGbk(home.path(QStringLiteral("d:\\a.txt")), QStringLiteral("A\r\nA\r\n"));
        writeGbk(home.path(QStringLiteral("d:\\watch.txt")), QStringLiteral("old\r\n"));
        home.answerOpen({QStringLiteral("d:\\a.txt")});
        home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
        checkshu_Click(home.context);
        // Cancel at the whole-line question ends the search after that one message, leaving
        // watch.txt as it was.
        EXPECT_EQ(messageTexts(home).size(), 1);
        EXPECT_EQ(readBytes(QStringLiteral("d:\\watch.txt")), QByteArray("old\r\n"));
    }
    {
        TempHome home;
        // This Cancel answers the file dialog, so no question is asked at all.
        home.answer(QStringLiteral("button"), QStringLiteral("Cancel")); // the file dialog
        checkshu_Click(home.context);
        EXPECT_TRUE(home.ui.messages().isEmpty());
    }
}

TEST(DuplicateSearch, AFileOrReportThatFailsIsSaidSo)
{
    {
        // a missing file: its error, not "nothing found"
        TempHome home;
        home.answerOpen({QStringLiteral("d:\\none.txt")});
        checkshu_Click(home.context);
        // The file is checked before the whole-line question: the error message is the only one.
        EXPECT_EQ(messageTexts(home), QStringList{QStringLiteral("错误号: 53")});
    }
    {
        // a report that cannot be written: its error, no count, no question
        TempHome home;
        writeGbk(home.path(QStringLiteral("d:\\a.txt")), QStringLiteral("A\r\nA\r\n"));
        // A folder in place of watch.txt makes the report unwritable.
        QDir().mkpath(home.path(QStringLiteral("d:\\watch.txt")));
        home.answerOpen({QStringLiteral("d:\\a.txt")});
        home.answer(QStringLiteral("button"), QStringLiteral("Yes"));
        checkshu_Click(home.context);
        // The whole-line question, then the error. Neither the count nor the viewing question
        // follows.
        EXPECT_EQ(messageTexts(home).value(1), QStringLiteral("错误号: 75"));
        EXPECT_EQ(messageTexts(home).size(), 2);
    }
}

// c.mode sets each file's permissions, c.kept is whether the old files survive, and c.name labels
// the case.
TEST(DuplicateSearch, ReadOnlyTemporaryFilesAreKept)
{
    // The clean-up at the start deletes its old temporary files; one the
    // person made read-only fails to go, is passed over, and the search goes on.
    for (const auto& c : test::writableAndReadOnly()) {
        TempHome home;
        for (const char* name : {"d:\\bakbak1.txt", "d:\\bakbak2.txt"}) {
            writeGbk(home.path(QString::fromLatin1(name)), QStringLiteral("old\r\n"));
            QFile::setPermissions(home.path(QString::fromLatin1(name)), c.mode);
        }
        writeGbk(home.path(QStringLiteral("d:\\a.txt")), QStringLiteral("A\r\nA\r\n"));
        home.answerOpen({QStringLiteral("d:\\a.txt")});
        home.answer(QStringLiteral("button"), QStringLiteral("Yes"));
        home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
        checkshu_Click(home.context);
        // Whatever happens to the temporary files, the search still finds the one pair.
        EXPECT_EQ(messageTexts(home).value(1), QStringLiteral("共发现 1个重复数据！")) << c.name;
        EXPECT_EQ(readBytes(QStringLiteral("d:\\bakbak1.txt")) == "old\r\n", c.kept) << c.name;
        EXPECT_EQ(QFile::exists(home.path(QStringLiteral("d:\\bakbak2.txt"))), c.kept) << c.name;
    }
}

TEST(Numbering, NumbersInFiveColumns)
{
    // The number is padded to five columns, then three blanks follow: 7 becomes 7 and seven
    // blanks. A sixth digit widens the line, as 123456 shows.
    EXPECT_EQ(numberedLine(7, QStringLiteral("K1 100.0")), QStringLiteral("7       K1 100.0"));
    EXPECT_EQ(numberedLine(12345, QStringLiteral("x")), QStringLiteral("12345   x"));
    EXPECT_EQ(numberedLine(123456, QStringLiteral("x")), QStringLiteral("123456   x"));
    // 3000000000 exceeds a 32-bit int, so the number must be handled as 64 bits.
    EXPECT_EQ(numberedLine(3000000000LL, QStringLiteral("x")), QStringLiteral("3000000000   x")) << "past an int";

    TempHome home;
    // A blank line is still numbered, and leading blanks in a line are kept.
    writeGbk(home.path(QStringLiteral("d:\\s.txt")), QStringLiteral("a\r\n\r\n  c 测\r\n"));
    home.answerOpen({QStringLiteral("d:\\s.txt")});
    setnumber_Click(home.context);
    EXPECT_EQ(lines(QStringLiteral("d:\\watch.txt")),
              (QStringList{QStringLiteral("1       a"), QStringLiteral("2       "), QStringLiteral("3         c 测")}));
    EXPECT_EQ(home.ui.textWindowFiles(), QStringList{paths::resolve(QStringLiteral("d:\\watch.txt"))});
}

TEST(Numbering, EmptyOrMissingSource)
{
    TempHome home;
    writeGbk(home.path(QStringLiteral("d:\\watch.txt")), QStringLiteral("old\r\n"));
    writeGbk(home.path(QStringLiteral("d:\\e.txt")), QString());
    home.answerOpen({QStringLiteral("d:\\e.txt")});
    setnumber_Click(home.context);
    // An empty source empties an existing watch.txt and opens no window.
    EXPECT_EQ(readBytes(QStringLiteral("d:\\watch.txt")), QByteArray());
    EXPECT_TRUE(home.ui.textWindowFiles().isEmpty());

    writeGbk(home.path(QStringLiteral("d:\\watch.txt")), QStringLiteral("old\r\n"));
    home.answerOpen({QStringLiteral("d:\\missing.txt")});
    setnumber_Click(home.context);
    // A missing source leaves watch.txt as it was and raises no message, unlike the duplicate
    // search, which reports it.
    EXPECT_EQ(readBytes(QStringLiteral("d:\\watch.txt")), QByteArray("old\r\n"));
    EXPECT_TRUE(home.ui.messages().isEmpty());
}

// A folder with a.txt, b.TXT, c.dwg, a hidden file and a subfolder d.
void makeFolder(TempHome& home)
{
    // The hidden file and the subfolder are never listed by any filter below.
    for (const char* name : {"a.txt", "b.TXT", "c.dwg", ".hidden.txt"})
        writeGbk(home.path(QStringLiteral("d:\\f\\") + QString::fromUtf8(name)), QStringLiteral("x\r\n"));
    QDir().mkpath(home.path(QStringLiteral("d:\\f\\d")));
}

TEST(FolderList, ExtensionFilter)
{
    struct Case {
        const char* folder;
        const char* answer;
        QStringList listed;
    };
    // Blanks around the answer are trimmed and a leading dot is dropped, so "  .TXT " lists both
    // .txt files, and case never matters. A bare "*.*" or an empty answer lists every file.
    // "*.dwg" lists nothing, so only the exact "*.*" acts as a wildcard. A trailing backslash on
    // the folder does not double in the listed paths.
    const Case cases[] = {
        {"d:\\f", "txt", {"d:\\f\\a.txt", "d:\\f\\b.TXT"}},
        {"d:\\f\\", "  .TXT ", {"d:\\f\\a.txt", "d:\\f\\b.TXT"}},
        {"d:\\f", "*.*", {"d:\\f\\a.txt", "d:\\f\\b.TXT", "d:\\f\\c.dwg"}},
        {"d:\\f", "", {"d:\\f\\a.txt", "d:\\f\\b.TXT", "d:\\f\\c.dwg"}},
        {"d:\\f", "Dwg", {"d:\\f\\c.dwg"}},
        {"d:\\f", "*.dwg", {}},
    };
    for (const Case& c : cases) {
        TempHome home;
        makeFolder(home);
        home.answer(QStringLiteral("folder"), QString::fromUtf8(c.folder));
        home.answer(QStringLiteral("input"), QString::fromUtf8(c.answer));
        shengchengfilespath_Click(home.context);
        EXPECT_EQ(lines(paths::scratch(QStringLiteral("watch.txt"))), c.listed) << c.answer;
        EXPECT_EQ(home.ui.textWindowFiles(), QStringList{paths::scratch(QStringLiteral("watch.txt"))});
        // The folder picker is the first event, so the extension box is the second.
        const QJsonObject input = home.ui.events()[1].toObject();
        EXPECT_EQ(input.value("title").toString(), QStringLiteral("文件扩展名"));
        EXPECT_EQ(input.value("default").toString(), QStringLiteral("*.*"));
    }
}

// Names as archives made on other machines unpack them: bytes, not always
// UTF-8. Each is listed by its GBK reading, or named when it has none.
TEST(FolderList, EveryNameIsListedOrNamed)
{
    // Each case lists the readable names matching its filter. The unreadable ones appear only in
    // the message, and only when the filter would have taken them: dwg raises no message because
    // both unreadable names end in .dxf.
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    const QString gbkTest = u("d:\\g\\测试.dxf"), gbkSheet = u("d:\\g\\图幅.DWG"), utf8 = u("d:\\g\\名.dxf");
    const QString unreadable = u("以下文件名无法识别，未列入文件列表：\r\nd:\\g\\\\xFF\\xFE.dxf\r\nd:\\g\\caf\\xE9.dxf");
    const struct {
        const char* answer;
        QStringList listed;
        QStringList messages;
    } cases[] = {
        {"*.*", {u("d:\\g\\plain.txt"), utf8, gbkSheet, gbkTest}, {unreadable}},
        {"dwg", {gbkSheet}, {}},
        {"dxf", {utf8, gbkTest}, {unreadable}},
    };
    for (const auto& c : cases) {
        TempHome home;
        const QByteArray folder = QFile::encodeName(home.path(QStringLiteral("d:\\g"))) + '/';
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
        // Raw byte names, created with open() because not all of them pass through QString.
        const char* const names[] = {"\xB2\xE2\xCA\xD4.dxf", "\xCD\xBC\xB7\xF9.DWG", "caf\xE9.dxf", "\xFF\xFE.dxf",
                                     "\xE5\x90\x8D.dxf", "plain.txt", ".\xB2\xE2.dxf"};
        for (const char* name : names)
            ASSERT_EQ(::close(::open((folder + name).constData(), O_WRONLY | O_CREAT, 0644)), 0) << name;
        ASSERT_EQ(::mkdir((folder + "\xB2\xE2.dxf").constData(), 0755), 0); // a folder is no file
        home.answer(QStringLiteral("folder"), QStringLiteral("d:\\g"));
        home.answer(QStringLiteral("input"), QString::fromUtf8(c.answer));
        shengchengfilespath_Click(home.context);
        EXPECT_EQ(lines(paths::scratch(QStringLiteral("watch.txt"))), c.listed) << c.answer;
        EXPECT_EQ(messageTexts(home), c.messages) << c.answer;
        EXPECT_EQ(home.ui.textWindowFiles(), QStringList{paths::scratch(QStringLiteral("watch.txt"))}) << c.answer;
        // Qt's removal of the home passes over names that are no UTF-8
        for (const char* name : names)
            ::unlink((folder + name).constData());
        ::rmdir((folder + "\xB2\xE2.dxf").constData());
    }
}

TEST(FolderList, CancelledPickerStillAsks)
{
    TempHome home;
    home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
    home.answer(QStringLiteral("input"), QStringLiteral("txt"));
    shengchengfilespath_Click(home.context);
    // The extension box is still asked after the cancelled folder picker, since its queued answer
    // is used. Nothing is written and nothing is opened.
    EXPECT_TRUE(home.answers.empty());
    EXPECT_FALSE(QFile::exists(paths::scratch(QStringLiteral("watch.txt"))));
    EXPECT_TRUE(home.ui.textWindowFiles().isEmpty());
}

TEST(FolderList, MissingFolderIsReported)
{
    TempHome home;
    writeGbk(paths::scratch(QStringLiteral("watch.txt")), QStringLiteral("old\r\n"));
    home.answer(QStringLiteral("folder"), QStringLiteral("d:\\nowhere"));
    home.answer(QStringLiteral("input"), QStringLiteral("*.*"));
    shengchengfilespath_Click(home.context);
    // The error-number message is the only one, and the old watch.txt is kept.
    EXPECT_EQ(messageTexts(home), QStringList{QStringLiteral("错误号: 76")});
    EXPECT_EQ(readBytes(paths::scratch(QStringLiteral("watch.txt"))), QByteArray("old\r\n"));
}

TEST(BatchJoin, FileAfterFile)
{
    TempHome home;
    writeGbk(home.path(QStringLiteral("d:\\a.txt")), QStringLiteral("a1\r\na2\r\n"));
    writeGbk(home.path(QStringLiteral("d:\\b.txt")), QStringLiteral("b1\r\nb2\r\nb3\r\n"));
    writeGbk(home.path(QStringLiteral("d:\\c.txt")), QString());
    QDir().mkpath(home.path(QStringLiteral("d:\\dir.txt")));
    // The files are joined in the order the dialog returns them, so b comes before a. Unlike the
    // merge window's join, the empty file, the folder and the missing file are passed over without
    // a message.
    home.answerOpen({QStringLiteral("d:\\b.txt"), QStringLiteral("d:\\c.txt"), QStringLiteral("d:\\dir.txt"),
                     QStringLiteral("d:\\missing.txt"), QStringLiteral("d:\\a.txt")});
    addfilepl_Click(home.context);
    EXPECT_EQ(lines(paths::scratch(QStringLiteral("watch.txt"))),
              (QStringList{"b1", "b2", "b3", "a1", "a2"}));
    EXPECT_EQ(home.ui.textWindowFiles(), QStringList{paths::scratch(QStringLiteral("watch.txt"))});
    EXPECT_TRUE(home.ui.messages().isEmpty());
    // The dialog is left in multi-select mode, with its title as the first event.
    EXPECT_TRUE(home.context.state().commonDialog.multiSelect);
    EXPECT_EQ(home.ui.events()[0].toObject().value("title").toString(), QStringLiteral("选择坐标文件"));

    TempHome cancelled;
    cancelled.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
    addfilepl_Click(cancelled.context);
    // Cancelling the dialog writes no watch.txt.
    EXPECT_FALSE(QFile::exists(paths::scratch(QStringLiteral("watch.txt"))));
}

// Kilobytes of this process's memory named by /proc/self/status ("VmRSS",
// "VmHWM"), or -1.
qint64 memoryKb(const char* what)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Each line has the form "VmRSS:", blanks, a number and "kB". Cutting after the name and its
    // colon, trimming and splitting on blanks leaves the number first, for example 1234.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(what) + ':'))
            return line.mid(qsizetype(std::strlen(what)) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// A large file is joined by lines: the memory it takes stays far below the
// file (a quarter of a gigabyte keeps the sanitized run to seconds). The
// peak is measured, not an address-space limit set: a sanitized build
// reserves terabytes of addresses from the start.
TEST(BatchJoin, ALargeFileTakesTheMemoryOfALine)
{
    TempHome home;
    // 256 chunks of 1 MiB make a 256 MiB file.
    constexpr qint64 kChunk = 1 << 20, kChunks = 256;
    QByteArray chunk;
    // The loop stops at 1,023 lines of 1,024 bytes, 1,047,552 in all, and the last line fills the
    // remaining 1,024 bytes. Every line is the same length and the chunk is exactly 1 MiB.
    while (chunk.size() + 2048 <= kChunk)
        chunk += QByteArray(1022, 'x') + "\r\n";
    chunk += QByteArray(kChunk - chunk.size() - 2, 'y') + "\r\n";
    {
        QFile big(home.path(QStringLiteral("d:\\big.txt")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_EQ(big.write("\xB2\xE2\xCA\xD4\r\n"), 6); // 测试 in GBK: the file reads as GBK
        for (qint64 i = 0; i < kChunks; ++i)
            ASSERT_EQ(big.write(chunk), kChunk);
    }
    QFile peak(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to clear_refs resets the process's peak resident size, VmHWM, so the peak measured
    // next belongs to the join alone.
    if (!peak.open(QIODevice::WriteOnly) || peak.write("5") != 1)
        GTEST_SKIP() << "the peak of this process's memory cannot be reset here";
    peak.close();
    const qint64 before = memoryKb("VmRSS");
    home.answerOpen({QStringLiteral("d:\\big.txt")});
    addfilepl_Click(home.context);
    const qint64 grown = memoryKb("VmHWM") - before;
    // The 64 MiB limit is a quarter of the joined file.
    EXPECT_LT(grown, 64 * 1024) << "kilobytes taken while joining a file of " << kChunk * kChunks / 1024 << " KB";
    // too large for the text window, which says so rather than show it empty
    EXPECT_EQ(messageTexts(home),
              QStringList{QStringLiteral("文件过大：") + paths::toWindows(paths::scratch(QStringLiteral("watch.txt")))});

    QFile joined(paths::scratch(QStringLiteral("watch.txt")));
    ASSERT_TRUE(joined.open(QIODevice::ReadOnly));
    // 6 bytes of the first line plus 256 MiB of chunks.
    EXPECT_EQ(joined.size(), 6 + kChunk * kChunks) << "every line, byte for byte";
    // The GBK line comes through unchanged, followed by the first x line. The last three bytes end
    // the final y line.
    EXPECT_EQ(joined.read(8), QByteArray("\xB2\xE2\xCA\xD4\r\nxx"));
    ASSERT_TRUE(joined.seek(joined.size() - 3));
    EXPECT_EQ(joined.read(3), QByteArray("y\r\n"));
    joined.close();
    // Removed here rather than left to the home's clean-up, because the file is 256 MiB.
    QFile::remove(joined.fileName());
}

TEST(OpenAndNew, TextWindow)
{
    TempHome home;
    home.context.state().commonDialog.title = QStringLiteral("left over");
    home.answerOpen({QStringLiteral("d:\\x.txt")});
    opentextfile_Click(home.context);
    EXPECT_EQ(home.ui.textWindowFiles(), QStringList{paths::resolve(QStringLiteral("d:\\x.txt"))});
    const QJsonObject dlg = home.ui.events()[0].toObject();
    // The dialog keeps whatever title the shared state already holds, and this test checks that it
    // is not reset.
    EXPECT_EQ(dlg.value("title").toString(), QStringLiteral("left over"));
    EXPECT_EQ(dlg.value("filter").toString(), QStringLiteral("text files(*.txt)|*.txt"));

    home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
    opentextfile_Click(home.context);
    // A cancelled dialog opens nothing more.
    EXPECT_EQ(home.ui.textWindowFiles().size(), 1);

    newfiles_Click(home.context);
    // A new file opens the text window with an empty path.
    EXPECT_EQ(home.ui.textWindowFiles().last(), QString());
}

TEST(ToolCommands, RegisteredByItemName)
{
    CommandRegistry r;
    registerToolCommands(r);
    for (const char* item : {"checkshu", "setnumber", "shengchengfilespath", "addfilepl", "opentextfile", "newfiles"}) {
        EXPECT_TRUE(r.has(QString::fromUtf8(item))) << item;
        // Each of the six item names is a real command, not a placeholder.
        EXPECT_FALSE(r.isPlaceholder(QString::fromUtf8(item))) << item;
    }
    TempHome home;
    // Running newfiles through the registry returns true and opens the same empty window as
    // calling it directly.
    EXPECT_TRUE(r.run(QStringLiteral("newfiles"), home.context));
    EXPECT_EQ(home.ui.textWindowFiles(), QStringList{QString()});
}

} // namespace
