// Accuracy figures of the traverses of a sequence file, gathered in watch.txt.
#include "quelt/accuracy_stats.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

using namespace kelvor;
using namespace kelvor::quelt;
using kelvor::test::TempHome;

namespace {

// The fixtures hold a plane result (T1.ou) and a height result (T1H.ou) whose table and route
// lines the tests edit.
QStringList planeLines() { return readTextLines(test::fixture("fixtures/q2/T1.ou")); }
QStringList heightLines() { return readTextLines(test::fixture("fixtures/q2/T1H.ou")); }

// The fixture's table: header on line 14, its closing line 15 lines below.
constexpr int kHeader = 13;

// Stats sets up one run: a temporary home, the open-dialog request that Command14_Click fills in,
// the sequence file, and watch.txt in the scratch folder.
struct Stats {
    TempHome home;
    FileDialogRequest dialog;
    QString sequence = home.path("d:\\seq.txt");
    QString watch = paths::scratch(QStringLiteral("watch.txt"));

    // The setting gives d:\q as the root under which each traverse's folder is looked up.
    Stats() { home.settings.WriteSetting(QStringLiteral("MydxfileSavepath="), QStringLiteral("d:\\q")); }
    // Each traverse is a folder under d:\q holding NAME.ou (plane) and NAMEH.ou (height), so a
    // test can vary either file.
    void traverse(const QString& name, const QStringList& plane = planeLines(),
                  const QStringList& height = heightLines())
    {
        QDir().mkpath(paths::resolve("d:\\q\\" + name));
        writeTextLines(paths::resolve("d:\\q\\" + name + "\\" + name + ".ou"), plane);
        writeTextLines(paths::resolve("d:\\q\\" + name + "\\" + name + "H.ou"), height);
    }
    // Writes the names one per line as the sequence file, queues the answers for the open dialog
    // and the input box, then runs the command.
    void run(const QStringList& names, const QString& item)
    {
        writeTextLines(sequence, names);
        home.answerOpen({sequence});
        home.answer("input", item);
        Command14_Click(home.context, dialog);
    }
    QStringList watchLines() const { return readTextLines(watch); }
    // Returns an empty object when nothing was said, so tests can compare text and title without
    // checking first.
    QJsonObject message() const
    {
        const QJsonArray m = home.ui.messages();
        return m.isEmpty() ? QJsonObject() : m.last().toObject();
    }
};

} // namespace

// Each item picks one figure of the traverse. Its line is the traverse's number in the sequence, "
// 1", padded, followed by the value as the command formats it.
TEST(AccuracyStats, EachItemOfOneTraverse)
{
    const struct {
        const char* item;
        QString value;
    } cases[] = {
        {"1", QStringLiteral("A→B…C→D")}, {"2", QStringLiteral(" 452.3")}, {"3", QStringLiteral(" 5")},
        {"4", QStringLiteral(" 123.4")},   {"5", QStringLiteral("+3.20")},  {"6", QStringLiteral("14.97")},
        {"7", QStringLiteral("   1/25123")}, {"8", QStringLiteral("-12.3")}, {"9", QStringLiteral("±40.0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Stats s;
        s.traverse(QStringLiteral("T1"));
        // The spaces around the name are ignored when the folder is looked up.
        s.run({QStringLiteral("  T1  ")}, QString::fromLatin1(c.item));
        EXPECT_TRUE(s.home.ui.messages().isEmpty());
        EXPECT_EQ(s.watchLines(), QStringList{QStringLiteral(" 1   ") + c.value});
        // watch.txt is opened in a text window after a successful run.
        EXPECT_EQ(s.home.ui.textWindowFiles(), QStringList{s.watch});
    }
}

TEST(AccuracyStats, AskedAsThePromptSays)
{
    Stats s;
    s.traverse(QStringLiteral("T1"));
    s.run({QStringLiteral("T1")}, QStringLiteral("3"));
    EXPECT_EQ(s.dialog.title, QStringLiteral("打开导线目录数列文件"));
    EXPECT_EQ(s.dialog.filter, QStringLiteral("数据序列文件(*.*)|*.*"));
    QJsonObject input;
    for (const auto& e : s.home.ui.events())
        if (e.toObject().value("kind").toString() == QLatin1String("input"))
            input = e.toObject();
    EXPECT_EQ(input.value("title").toString(), QStringLiteral("生成的数据项"));
    EXPECT_EQ(input.value("prompt").toString(), QStringLiteral("请输入输出的项目类型！\r"
                                                               "1-导线起闭点点名 2-导线总长 3-导线边数\r"
                                                               "4-平均边长 5-方位角闭合差 6-闭合差限差\r"
                                                               "7-相对闭合差 8-高程闭合差 9-闭合差限差"));
}

TEST(AccuracyStats, SeveralTraversesAndMissingSections)
{
    Stats s;
    // T2: a shorter route (four points) with other values.
    QStringList t2 = planeLines();
    // Removing twice at the same index drops two consecutive lines, so the route has two fewer
    // points and three sides.
    t2.removeAt(kHeader + 3); // P1
    t2.removeAt(kHeader + 3); // P2
    // The misclosure line moved up by two after the removals; -1.5 is written as -1.50.
    t2[kHeader + 6] = QStringLiteral("  方位角闭合差 =     -1.5\"");
    QStringList h2 = heightLines();
    // When the route line has two F values, the later one is used: 0.85 cm is written as +8.5, and
    // ±3.00 cm as ±30.0.
    h2[2] = QStringLiteral("[路线 2]  F= 0.50  (cm)  F允=±3.00 (cm)  F= 0.85  (cm)");
    // T3: no table header and no route line - its figures are empty, not T2's.
    QStringList t3 = planeLines();
    // T3 has no table header and no route line, and its line must stay empty rather than repeat
    // T2's figures.
    t3[kHeader] = QStringLiteral("表头缺失");
    QStringList h3 = heightLines();
    h3.removeAt(2);
    s.traverse(QStringLiteral("T1"));
    s.traverse(QStringLiteral("T2"), t2, h2);
    s.traverse(QStringLiteral("T3"), t3, h3);

    const struct {
        const char* item;
        QStringList lines;
    } cases[] = {
        {"1", {" 1   A→B…C→D", " 2   A→B…C→D", " 3   "}},
        {"3", {" 1    5", " 2    3", " 3   "}},
        {"5", {" 1   +3.20", " 2   -1.50", " 3   "}},
        {"8", {" 1   -12.3", " 2   +8.5", " 3   "}},
        {"9", {" 1   ±40.0", " 2   ±30.0", " 3   "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // The record is cleared so the message check sees only this run.
        s.home.ui.clearRecord();
        s.run({QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")}, QString::fromLatin1(c.item));
        EXPECT_TRUE(s.home.ui.messages().isEmpty());
        EXPECT_EQ(s.watchLines(), c.lines);
    }
}

TEST(AccuracyStats, ItemAnswers)
{
    // halves go to the even neighbour
    {
        Stats s;
        s.traverse(QStringLiteral("T1"));
        // 2.5 rounds to 2, its even neighbour, which selects the total length.
        s.run({QStringLiteral("T1")}, QStringLiteral("2.5"));
        EXPECT_EQ(s.watchLines(), QStringList{QStringLiteral(" 1    452.3")});
    }
    // no item: nothing written, nothing said
    for (const char* answer : {"0", "10", "0.5", "9.5"}) {
        SCOPED_TRACE(answer);
        Stats s;
        s.traverse(QStringLiteral("T1"));
        writeTextLines(s.watch, {QStringLiteral("earlier")});
        s.run({QStringLiteral("T1")}, QString::fromLatin1(answer));
        EXPECT_TRUE(s.home.ui.messages().isEmpty());
        EXPECT_EQ(s.watchLines(), QStringList{QStringLiteral("earlier")});
        EXPECT_TRUE(s.home.ui.textWindowFiles().isEmpty());
    }
    // no number (an empty or cancelled box too) is a failure
    for (const char* answer : {"", "abc"}) {
        SCOPED_TRACE(answer);
        Stats s;
        s.traverse(QStringLiteral("T1"));
        s.run({QStringLiteral("T1")}, QString::fromLatin1(answer));
        EXPECT_EQ(s.message().value("text").toString(),
                  QStringLiteral("处理时发生错误,请检查目录及文件名的正确性,发生在第 1 行的。错误号： 13"));
        EXPECT_EQ(s.message().value("title").toString(), QStringLiteral("提示"));
    }
}

TEST(AccuracyStats, FailuresStopWithTheLineAndName)
{
    // Nine lines inserted inside the table move the closing line from 15 to 24 lines after the
    // header.
    QStringList late = planeLines(); // closing line 24th after the header
    for (int i = 0; i < 9; ++i)
        late.insert(kHeader + 7, QStringLiteral("  附加行"));
    QStringList early = planeLines(); // closing line 9th after the header
    // Erasing six table lines moves the closing line to 9 lines after the header.
    early.erase(early.begin() + kHeader + 1, early.begin() + kHeader + 7);
    QStringList cut = planeLines().mid(0, kHeader + 5); // ends inside the table
    QStringList shortField = planeLines();
    // The field is too short for four characters to be dropped from it, which gives error 5.
    shortField[kHeader + 10] = QStringLiteral("km"); // 导线总长 too short to drop 4

    const struct {
        const char* what;
        QStringList second; // plane result of the second traverse; empty: no folder
        QString name;
        QString message;
        QString title;
    } cases[] = {
        {"missing folder", {}, QStringLiteral("X"), QStringLiteral("文件路径不正确！！发生在第 2 行的X。"),
         QStringLiteral("错误")},
        {"closing line too late", late, QStringLiteral("T2"),
         QStringLiteral("处理时发生错误,请检查目录及文件名的正确性,发生在第 2 行的T2。错误号： 9"),
         QStringLiteral("提示")},
        {"closing line too early", early, QStringLiteral("T2"),
         QStringLiteral("处理时发生错误,请检查目录及文件名的正确性,发生在第 2 行的T2。错误号： 9"),
         QStringLiteral("提示")},
        {"file ends in the table", cut, QStringLiteral("T2"),
         QStringLiteral("处理时发生错误,请检查目录及文件名的正确性,发生在第 2 行的T2。错误号： 62"),
         QStringLiteral("提示")},
        {"field too short", shortField, QStringLiteral("T2"),
         QStringLiteral("处理时发生错误,请检查目录及文件名的正确性,发生在第 2 行的T2。错误号： 5"),
         QStringLiteral("提示")},
        {"empty sequence line", {}, QString(),
         QStringLiteral("处理时发生错误,请检查目录及文件名的正确性,发生在第 2 行的。错误号： 53"),
         QStringLiteral("提示")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stats s;
        s.traverse(QStringLiteral("T1"));
        if (!c.second.isEmpty())
            s.traverse(c.name, c.second);
        s.run({QStringLiteral("T1"), c.name, QStringLiteral("T1")}, QStringLiteral("3"));
        EXPECT_EQ(s.message().value("text").toString(), c.message);
        EXPECT_EQ(s.message().value("title").toString(), c.title);
        // Every failure uses the critical icon; only the missing folder is titled 错误, and the
        // others 提示.
        EXPECT_EQ(s.message().value("icon").toString(), QStringLiteral("critical"));
        // the first traverse's line stays; the list is not opened
        EXPECT_EQ(s.watchLines(), QStringList{QStringLiteral(" 1    5")});
        EXPECT_TRUE(s.home.ui.textWindowFiles().isEmpty());
    }

    // a missing first folder names line 1
    Stats s;
    s.run({QStringLiteral("X")}, QStringLiteral("1"));
    EXPECT_EQ(s.message().value("text").toString(), QStringLiteral("文件路径不正确！！发生在第 1 行的X。"));
}

// A result that is not text, or holds a figure too large for a double, is
// named by the path the setting gives (stored upper-cased); watch.txt keeps
// what it held, with no line of the run.
TEST(AccuracyStats, JunkResultsAreNamedAndWriteNothing)
{
    QStringList huge = planeLines();
    // The last 12 characters are replaced with a figure of 1e400, which is beyond the range of a
    // double.
    huge[kHeader + 10] = huge[kHeader + 10].left(huge[kHeader + 10].size() - 12) + QStringLiteral("   1e400  km");
    QStringList control = heightLines();
    // Control characters make the height result not text.
    control.append(QStringLiteral("\x01\x02"));
    const struct {
        const char* what;
        QStringList plane, height;
        QString junk;
    } cases[] = {
        {"plane figure too large", huge, heightLines(), QStringLiteral("D:\\Q\\T2\\T2.ou")},
        {"height result not text", planeLines(), control, QStringLiteral("D:\\Q\\T2\\T2H.ou")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stats s;
        writeTextLines(s.watch, {QStringLiteral("old")});
        s.traverse(QStringLiteral("T1"));
        s.traverse(QStringLiteral("T2"), c.plane, c.height);
        s.run({QStringLiteral("T1"), QStringLiteral("T2")}, QStringLiteral("2"));
        // The message is built from the bad file's path in the same way the command builds it.
        EXPECT_EQ(s.message().value("text").toString(), paths::shownInText(badDataText(c.junk)));
        EXPECT_EQ(s.watchLines(), QStringList{QStringLiteral("old")});
        EXPECT_TRUE(s.home.ui.textWindowFiles().isEmpty());
    }
}

TEST(AccuracyStats, RouteLineValues)
{
    const struct {
        QString line;
        QString misclosure, tolerance;
    } cases[] = {
        // the last occurrence in the file wins
        {QStringLiteral("[路 1] F= 1.00 (cm) F= -0.25 (cm) F允=±2.50 (cm)"), QStringLiteral("-2.5"),
         QStringLiteral("±25.0")},
        {QStringLiteral("  [路 2]  F=  0.04 (cm)  F允=±  1.2 (cm)"), QStringLiteral("+0.4"), QStringLiteral("±12.0")},
        // lines that do not begin with "[路" are free text
        {QStringLiteral("F= 9.99 (cm) F允=±9.99 (cm)"), QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The line is fed as GBK bytes with CRLF, as a result file would hold it.
        TextReader in = TextReader::fromBytes(encodeGbk(c.line + "\r\n"));
        Figures f;
        // Presetting f[8] shows that a file with no route line clears both figures rather than
        // keeping what was there. In the first case the last F, -0.25 cm, becomes -2.5 and F允
        // ±2.50 cm becomes ±25.0. In the second case 0.04 becomes +0.4, and a space after ± is
        // accepted, giving ±12.0.
        f[8] = QStringLiteral("stale");
        readHeightFigures(in, f);
        EXPECT_EQ(f[8], c.misclosure);
        EXPECT_EQ(f[9], c.tolerance);
    }
}
