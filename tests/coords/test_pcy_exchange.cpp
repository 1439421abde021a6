/*
 * Tests two routes: one exports a DXF drawing's coordinate pairs to an exchange text file, the
 * other merges a result file back into a copy of the drawing. Export, through
 * zhuobiaohuandai1scjhwj or writePcyExchangeFile, writes rows of "line, y, x" between the
 * [EARTHKNOWNDATA] and [EARTHUNKNOWNDATA] headings. Merge, through zhuobiaohuandai1schdhwj or
 * readPcyResult followed by mergePcyResult, replaces values on the lines a row names. Each test
 * runs in a TempHome: answerOpen and answer queue dialog replies in the order the commands ask for
 * them, and lastMessage reads the last message box shown. Failure cases check the message, the
 * untouched source and the absent output.
 */
#include "coords/pcy_exchange.h"
#include "cad/dxf/dxf.h"
#include "platform/commands.h"
#include "coords/commands.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>

using namespace kelvor;
using namespace kelvor::coords;
using kelvor::test::TempHome;
using kelvor::test::fixture;
using kelvor::test::readBytes;
using kelvor::test::lastMessage;
using kelvor::test::linesOf;
using kelvor::test::writeBytes;

namespace {

TEST(PcyExport, WritesEntityPairsWithNonZeroValues)
{
    TempHome home;
    home.answerOpen({fixture("fixtures/one_point.dxf")});
    home.answer("save", "d:\\jh.txt");
    zhuobiaohuandai1scjhwj(home.context);
    EXPECT_EQ(readTextLines("d:\\jh.txt"),
              (QStringList{"[EARTHKNOWNDATA]", "22,3381234.5670,519256.7890,", "[EARTHUNKNOWNDATA]"}));
    EXPECT_TRUE(readBytes("d:\\jh.txt").endsWith("[EARTHUNKNOWNDATA]\r\n"));
    // The message text puts the Windows form of the saved path between its two sentences, and the
    // file itself ends with the closing heading and CR LF.
    const QJsonObject m = lastMessage(home);
    EXPECT_EQ(m.value("text").toString(), QStringLiteral("已经生成平差易交数据文件") + paths::toWindows(home.path("d:\\jh.txt"))
                                              + QStringLiteral("\r\n请在使用[平差易->工具->大地正反算]调入该文件。"));
    EXPECT_EQ(m.value("title").toString(), QStringLiteral("提示"));
    EXPECT_EQ(m.value("icon").toString(), QStringLiteral("exclamation"));
    const QJsonArray ev = home.ui.events();
    EXPECT_EQ(ev[0].toObject().value("title").toString(), QStringLiteral("打开DXF文件"));
    EXPECT_EQ(ev[1].toObject().value("title").toString(), QStringLiteral("需保存的平差易坐标转换源文件"));
    EXPECT_EQ(ev[1].toObject().value("filter").toString(), QStringLiteral("平差易文件(*.txt)|*.txt|所有文件(*.*)|*.*"));
}

TEST(PcyExport, RowsFollowTheSectionsAndTheValues)
{
    const struct {
        const char* name;
        QStringList dxf;
        QStringList rows;
    } cases[] = {
        {"formats four decimals, text kept when not a number",
         {"ENTITIES", " 10", "519256.78945", " 20", "3381234.5678", " 11", "12abc", " 21", "7"},
         {"3,3381234.5678,519256.7895,", "7,7.0000,12abc,"}},
        {"nothing after ENDSEC until a further ENTITIES",
         {"ENTITIES", "ENDSEC", " 10", "1", " 20", "2", "ENTITIES", " 10", "3", " 20", "4"},
         {"9,4.0000,3.0000,"}},
        {"the y code line is not examined",
         {"ENTITIES", " 10", "5", "  8", "6"},
         {"3,6.0000,5.0000,"}},
        {"no ENTITIES, no rows", {" 10", "1", " 20", "2"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        QByteArray in;
        for (const QString& l : c.dxf)
            in += l.toLatin1() + "\r\n";
        writeBytes(home.path("in.dxf"), in);
        // Both headings are written even when no pair is found, so the last case still expects
        // them.
        writePcyExchangeFile(home.path("in.dxf"), home.path("jh.txt"));
        QStringList expected{"[EARTHKNOWNDATA]"};
        expected << c.rows << "[EARTHUNKNOWNDATA]";
        EXPECT_EQ(readTextLines(home.path("jh.txt")), expected);
    }
}

TEST(PcyMerge, PutsResultValuesOnTheirLines)
{
    TempHome home;
    writeBytes(home.path("d:\\out.txt"),
               "[EARTHKNOWNDATA]\r\n22,3381234.5670,519256.7890,\r\n[EARTHUNKNOWNDATA]\r\n"
               "22, 3384554.8950 ,231352.4669,extra\r\n");
    home.answerOpen({fixture("fixtures/one_point.dxf")});
    home.answerOpen({home.path("d:\\out.txt")});
    home.answer("save", "d:\\new.dxf");
    zhuobiaohuandai1schdhwj(home.context);

    const QList<QByteArray> before = linesOf(readBytes(fixture("fixtures/one_point.dxf")));
    const QList<QByteArray> after = linesOf(readBytes("d:\\new.dxf"));
    // Merging replaces values but never adds or removes lines, so the line counts must agree
    // before the lines are compared one by one.
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        if (i + 1 == 22)
            EXPECT_EQ(after[i], QByteArray("231352.4669"));
        else if (i + 1 == 24)
            EXPECT_EQ(after[i], QByteArray("3384554.8950"));
        else
            EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
    }
    const QJsonObject m = lastMessage(home);
    EXPECT_EQ(m.value("text").toString(),
              QStringLiteral("已经转换完成！在Autocad中使用Dxfin命令调入：") + paths::toWindows(home.path("d:\\new.dxf")));
    EXPECT_EQ(m.value("title").toString(), QStringLiteral("提示"));
}

// Exporting and then merging the same exchange file puts every value back where it came from, so
// the copy must equal the drawing byte for byte.
TEST(PcyMerge, TheExchangeFileItselfGivesAnIdenticalCopy)
{
    TempHome home;
    writePcyExchangeFile(fixture("fixtures/one_point.dxf"), home.path("jh.txt"));
    mergePcyResult(fixture("fixtures/one_point.dxf"), readPcyResult(home.path("jh.txt")), home.path("copy.dxf"));
    EXPECT_EQ(readBytes(home.path("copy.dxf")), readBytes(fixture("fixtures/one_point.dxf")));
}

TEST(PcyMerge, RowsApplyInOrderAndAMissingLineHoldsTheRest)
{
    // lines: 1 ENTITIES, 2 " 10", 3 x, 4 " 20", 5 y, 6 " 10", 7 x, 8 " 20", 9 y
    const QByteArray dxf = "ENTITIES\r\n 10\r\n1\r\n 20\r\n2\r\n 10\r\n3\r\n 20\r\n4\r\n";
    const struct {
        const char* name;
        const char* result;
        QList<QByteArray> lines;
    } cases[] = {
        {"both rows", "[EARTHUNKNOWNDATA]\r\n3,20,10\r\n7,40,30\r\n",
         {"ENTITIES", " 10", "10", " 20", "20", " 10", "30", " 20", "40"}},
        {"a row whose line was taken by the pair before holds the next",
         "[EARTHUNKNOWNDATA]\r\n3,20,10\r\n5,99,99\r\n7,40,30\r\n",
         {"ENTITIES", " 10", "10", " 20", "20", " 10", "3", " 20", "4"}},
        {"a row beyond the file", "[EARTHUNKNOWNDATA]\r\n30,20,10\r\n",
         {"ENTITIES", " 10", "1", " 20", "2", " 10", "3", " 20", "4"}},
        {"rows stop at a blank line", "[EARTHUNKNOWNDATA]\r\n3,20,10\r\n  \r\n7,40,30\r\n",
         {"ENTITIES", " 10", "10", " 20", "20", " 10", "3", " 20", "4"}},
        {"no header, no rows", "3,20,10\r\n",
         {"ENTITIES", " 10", "1", " 20", "2", " 10", "3", " 20", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        writeBytes(home.path("in.dxf"), dxf);
        writeBytes(home.path("r.txt"), c.result);
        mergePcyResult(home.path("in.dxf"), readPcyResult(home.path("r.txt")), home.path("o.dxf"));
        EXPECT_EQ(linesOf(readBytes(home.path("o.dxf"))), c.lines);
    }
}

// Each case must show its message, keep the source's bytes and leave no d:\o.txt. "d:\IN.DXF"
// differs from the source only in case and still gets the busy message. A row of two fields gives
// "Err: 9" under the application title. Values such as 1e400 or 1E999, which overflow a double,
// count as bad data.
TEST(PcyRoute, FailuresShowTheirMessages)
{
    const QString busy = QStringLiteral("文件正在使用！");
    const QString empty = QStringLiteral("文件数据为空或格式不对！");
    const struct {
        const char* name;
        bool merge;
        QByteArray dxf;
        QByteArray result;
        bool sameTarget;
        QString text;
        QString title;
    } cases[] = {
        {"export onto its own source", false, "ENTITIES\r\n", "", true, busy, QStringLiteral("错误")},
        {"empty dxf", false, "", "", false, empty, QStringLiteral("错误")},
        {"dxf ends after a code", false, "ENTITIES\r\n 10\r\n", "", false, empty, QStringLiteral("错误")},
        {"merge onto its own source", true, "ENTITIES\r\n", "[EARTHUNKNOWNDATA]\r\n", true, busy,
         QStringLiteral("错误")},
        {"empty result", true, "ENTITIES\r\n", "", false, empty, QStringLiteral("错误")},
        {"row of two fields", true, "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n",
         "[EARTHUNKNOWNDATA]\r\n2,3\r\n", false, QStringLiteral("Err: 9"),
         applicationTitle()},
        {"dxf ends inside a row's pair", true, "ENTITIES\r\n 10\r\n1\r\n", "[EARTHUNKNOWNDATA]\r\n3,20,10\r\n", false,
         empty, QStringLiteral("错误")},
        // numbers too large for a double are junk, neither skipped as 0 nor copied on
        {"dxf value too large", false, "ENTITIES\r\n 10\r\n1e400\r\n 20\r\n5\r\n", "", false, empty,
         QStringLiteral("错误")},
        {"result value too large", true, "ENTITIES\r\n 10\r\n1\r\n 20\r\n2\r\n",
         "[EARTHUNKNOWNDATA]\r\n3,20,1E999\r\n", false, empty, QStringLiteral("错误")},
        {"dxf of control bytes", false, "ENTITIES\r\n\x1B\x01\r\n", "", false, empty, QStringLiteral("错误")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        writeBytes(home.path("d:\\in.dxf"), c.dxf);
        writeBytes(home.path("d:\\r.txt"), c.result);
        home.answerOpen({home.path("d:\\in.dxf")});
        const QString target = c.sameTarget ? QStringLiteral("d:\\IN.DXF") : QStringLiteral("d:\\o.txt");
        if (c.merge) {
            home.answerOpen({home.path("d:\\r.txt")});
            home.answer("save", target);
            zhuobiaohuandai1schdhwj(home.context);
        } else {
            home.answer("save", target);
            zhuobiaohuandai1scjhwj(home.context);
        }
        const QJsonObject m = lastMessage(home);
        EXPECT_EQ(m.value("text").toString(), c.text);
        EXPECT_EQ(m.value("title").toString(), c.title);
        EXPECT_EQ(readBytes(home.path("d:\\in.dxf")), c.dxf);
        EXPECT_FALSE(QFile::exists(home.path("d:\\o.txt")));
    }
}

// Drawings as they arrive from elsewhere: the DXF reader alone decides which
// can be read. Both items take what it takes, lines as they stand, and
// refuse what it refuses before anything is written.
TEST(PcyRoute, TheDxfReaderDecidesWhichDrawingsAreExchanged)
{
    // Each group is a code right-justified to three characters, followed on the next line by its
    // value. For example, code 10 with 496508.0 gives " 10\r\n496508.0\r\n".
    auto groups = [](std::initializer_list<std::pair<int, QByteArray>> list) {
        QByteArray out;
        for (const auto& [code, value] : list)
            out += QByteArray::number(code).rightJustified(3, ' ') + "\r\n" + value + "\r\n";
        return out;
    };
    const QByteArray houseGbk = "\xb7\xbf\xce\xdd"; // 房屋
    const QByteArray good = groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"},
                                    {3, "ANSI_936"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "TEXT"},
                                    {5, "2A"}, {8, houseGbk}, {10, "496508.0"}, {20, "2532105.0"}, {30, "0.0"},
                                    {40, "2.5"}, {1, "K7"}, {0, "LINE"}, {5, "2B"}, {8, "0"}, {10, "496540.0"},
                                    {20, "2532100.0"}, {30, "0.0"}, {11, "496560.0"}, {21, "2532110.0"}, {31, "0.0"},
                                    {0, "ENDSEC"}, {0, "EOF"}});
    auto with = [&](const QByteArray& from, const QByteArray& to) { return QByteArray(good).replace(from, to); };
    // The line of the text's x value, counted from 1.
    const int textX = int(good.left(good.indexOf("496508.0")).count('\n')) + 1;
    // Twelve groups, 24 lines in all, come before the text's code 10, so textX is 26. The LINE's
    // first x value lies 16 lines further on, at 42, and its second x at 48.
    const QStringList rows{QStringLiteral("%1,2532105.0000,496508.0000,").arg(textX),
                           QStringLiteral("%1,2532100.0000,496540.0000,").arg(textX + 16),
                           QStringLiteral("%1,2532110.0000,496560.0000,").arg(textX + 22)};
    // A case counts as readable when the DXF reader accepts it, even with bytes after EOF, control
    // bytes inside a text or a repeated handle. Refused drawings must give the bad-data message
    // and write nothing.
    const struct {
        const char* what;
        QByteArray dxf;
        bool readable;
    } cases[] = {
        {"a good drawing", good, true},
        {"a UTF-8 mark before the first group", "\xEF\xBB\xBF" + good, true},
        {"0x1A after EOF", good + "\x1A", true},
        {"0x1A on the EOF line", good.chopped(2) + "\x1A", true},
        {"control bytes after EOF", good + QByteArray("\x00\x04\x1A padding\r\n", 13), true},
        {"a control byte inside a text", with("K7", "K\x01" "7"), true},
        {"UTF-8 names under ANSI_936", with(houseGbk, QStringLiteral("房屋").toUtf8()), true},
        {"cut short", good.left(good.lastIndexOf("  0\r\nENDSEC")), false},
        {"a handle twice", with("  5\r\n2B", "  5\r\n2A"), true},
        {"a name valid in no code page", with(houseGbk, "K7\xb7"), false},
        {"a value that is no number", with("2532100.0", "2532100.0abc"), false},
    };
    for (const auto& c : cases) {
        for (const bool merge : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (merge ? ", merged" : ", exported"));
            TempHome home;
            writeBytes(home.path("d:\\in.dxf"), c.dxf);
            writeBytes(home.path("d:\\r.txt"), QStringLiteral("[EARTHUNKNOWNDATA]\r\n%1,1.5,2.5\r\n").arg(textX).toLatin1());
            home.answerOpen({home.path("d:\\in.dxf")});
            if (merge) {
                home.answerOpen({home.path("d:\\r.txt")});
                home.answer("save", "d:\\o.dxf");
                zhuobiaohuandai1schdhwj(home.context);
            } else {
                home.answer("save", "d:\\o.txt");
                zhuobiaohuandai1scjhwj(home.context);
            }
            const QJsonObject m = lastMessage(home);
            const QString out = home.path(merge ? "d:\\o.dxf" : "d:\\o.txt");
            if (!c.readable) {
                EXPECT_EQ(m.value("text").toString(), QStringLiteral("文件数据为空或格式不对！"));
                EXPECT_EQ(m.value("title").toString(), QStringLiteral("错误"));
                EXPECT_FALSE(QFile::exists(out));
                continue;
            }
            EXPECT_EQ(m.value("title").toString(), QStringLiteral("提示")) << m.value("text").toString().toStdString();
            if (!QFile::exists(out)) {
                ADD_FAILURE() << "nothing written";
                continue;
            }
            if (!merge) {
                EXPECT_EQ(readTextLines(out), QStringList{"[EARTHKNOWNDATA]"} + rows + QStringList{"[EARTHUNKNOWNDATA]"});
                continue;
            }
            // the copy is the drawing with the text moved, and the reader takes it
            const QList<QByteArray> lines = linesOf(readBytes(out));
            ASSERT_GT(lines.size(), textX + 2);
            EXPECT_EQ(lines[textX - 1], QByteArray("2.5"));
            EXPECT_EQ(lines[textX + 1], QByteArray("1.5"));
            EXPECT_EQ(cad::whyUnreadable(out), QString());
        }
    }
}

// The merge asks for a drawing, then a result file, then a save path. Cancelling at each of these
// three steps, after 0, 1 or 2 answered opens, must end with no message. The export is cancelled
// at its save dialog, after one open.
TEST(PcyRoute, CancelledDialogsEndSilently)
{
    for (int answered = 0; answered < 3; ++answered) {
        TempHome home;
        for (int i = 0; i < answered; ++i)
            home.answerOpen({fixture("fixtures/one_point.dxf")});
        home.answer("button", "Cancel");
        zhuobiaohuandai1schdhwj(home.context);
        EXPECT_TRUE(home.ui.messages().isEmpty());
    }
    TempHome home;
    home.answerOpen({fixture("fixtures/one_point.dxf")});
    home.answer("button", "Cancel");
    zhuobiaohuandai1scjhwj(home.context);
    EXPECT_TRUE(home.ui.messages().isEmpty());
}

// The instructions item shows seven lines separated by CR LF, with no icon, under the application
// title. fangshi2zbzh opens the HuanDaiJiSuan window through context.openWindow.
TEST(PcyRoute, InstructionsAndRegisteredItems)
{
    TempHome home;
    CommandRegistry registry;
    registerCoordsCommands(registry);
    ASSERT_TRUE(registry.run("zhuobiaohuandai1czsm", home.context));
    const QJsonObject m = lastMessage(home);
    const QStringList lines = m.value("text").toString().split("\r\n");
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("--------本功能利用平差易的坐标换带功能，对DXF文件进行换带计算------"));
    EXPECT_EQ(lines[6], QStringLiteral("5.生成的[out.dxf]，在AutoCAD中使用Dxfin命令调入。"));
    EXPECT_EQ(m.value("icon").toString(), QStringLiteral("none"));
    EXPECT_EQ(m.value("title").toString(), applicationTitle());

    QStringList opened;
    home.context.openWindow = [&](const QString& form) { opened << form; };
    ASSERT_TRUE(registry.run("fangshi2zbzh", home.context));
    EXPECT_EQ(opened, QStringList{"HuanDaiJiSuan"});
    EXPECT_TRUE(registry.has("zhuobiaohuandai1scjhwj"));
    EXPECT_TRUE(registry.has("zhuobiaohuandai1schdhwj"));
}

} // namespace
