/*
 * Checks that makeCoordinateTable joins a traverse plane result and a height result into a
 * coordinate table in the plane file's folder, a watch list in the scratch folder and a plot
 * script in the program folder. Each test builds a Fixture, which writes the two decimal settings
 * and copies both fixture results into a temporary home. It queues the answers to the two yes/no
 * questions in the order they are asked, then runs the command. The expectations are read back
 * from the three outputs and from the messages and text windows the fake UI recorded. Failing
 * inputs are checked for their message and for which outputs they leave behind.
 */
#include "quelt/coordinate_table.h"

#include "platform/paths.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

using namespace kelvor;
using kelvor::test::TempHome;

namespace {

// Paths as typed into the two boxes; home.path maps them into the temporary home, and the table is
// expected at Table, beside the plane file.
const QString Plane = QStringLiteral("d:\\q\\P1\\P1.OU");
const QString Height = QStringLiteral("d:\\q\\P1\\P1H.OUT");
const QString Table = QStringLiteral("d:\\q\\P1\\P1.XYH");

struct Fixture {
    TempHome home;
    // The height fixture can be swapped, as the missing-point test does, while the plane fixture
    // is always P1.OU.
    Fixture(const QString& heightFixture = QStringLiteral("P1H.OUT"))
    {
        // QW_PM= sets the decimals of the X and Y columns and QW_GC= those of the height column,
        // as the decimals test shows; with 3 and 2 the expected rows have three and two decimals.
        home.settings.WriteSetting("QW_PM=", "3");
        home.settings.WriteSetting("QW_GC=", "2");
        put(Plane, QStringLiteral("P1.OU"));
        put(Height, heightFixture);
    }
    void put(const QString& to, const QString& fixtureName)
    {
        QDir().mkpath(QFileInfo(home.path(to)).absolutePath());
        // QFile::copy does not overwrite an existing file, so any earlier one is removed first; a
        // failing ASSERT_TRUE ends only this helper, not the calling test.
        QFile::remove(home.path(to));
        ASSERT_TRUE(QFile::copy(test::fixture("fixtures/" + fixtureName), home.path(to)));
    }
    void run(const QString& orientation, const QString& header, const QString& plane = Plane,
             const QString& height = Height)
    {
        // Queued answers are handed out in order: the first goes to the question about orientation
        // points, the second to the one about the header line.
        home.answer("button", orientation);
        home.answer("button", header);
        quelt::makeCoordinateTable(home.context, plane, height);
    }
    // The plot script is read from the program folder and the watch list from the scratch folder,
    // both as lines.
    QStringList script() const { return readTextLines(paths::programDir() + "/ZD.scr"); }
    QStringList watch() const { return readTextLines(paths::scratch("watch.txt")); }
    // Text of the most recent message, which after a failure is the error shown.
    QString lastMessage() const { return home.ui.messages().last().toObject().value("text").toString(); }
};

// Expected table and watch lines for the fixtures: the name left-justified to ten characters, then
// X, Y and height, the first two each followed by five blanks, with three decimals for X and Y and
// two for the height.
const QStringList rows = {
    "B         3300.000     2300.000     10.50", // the later of B's two height lines
    "P1        3456.124     789.200     12.35",
    "P2        3600.500     900.250     13.00",
    "C         3700.000     1000.000     14.50",
};

// Five script lines per labelled point: the TEXt command, its position, then 10, 0 and the
// ten-character name.
QStringList labels(const QString& at, const QString& name)
{
    return {"TEXt", at, "10", "0", name};
}

TEST(QueltCoordinateTable, RowsWatchListAndPlotScriptFromTheResults)
{
    Fixture f;
    f.run("No", "No");
    EXPECT_EQ(readTextLines(Table), rows);
    EXPECT_EQ(f.watch(), rows);
    // The script draws a pline through every point after the first, each as Y,X in the file's own
    // text (789.2,3456.1237 rather than the rounded table value), closes it with an empty line,
    // then labels those same points; B, the first row, appears in neither part.
    EXPECT_EQ(f.script(), QStringList({"pline", "789.2,3456.1237", "900.25,3600.5", "1000.000,3700.000", ""}) +
                              labels("789.2,3456.1237", "P1        ") + labels("900.25,3600.5", "P2        ") +
                              labels("1000.000,3700.000", "C         "));
    // Even with both answers No the table opens in a text window.
    EXPECT_EQ(f.home.ui.textWindowFiles(), QStringList{Table});
    // The first message is the orientation question; only its closing line is compared.
    const QJsonObject q = f.home.ui.messages().first().toObject();
    EXPECT_EQ(q.value("title").toString(), QStringLiteral("定向点"));
    EXPECT_TRUE(q.value("text").toString().endsWith(QStringLiteral("\r是否生成定向点的数据！！！(不推荐)")));
}

TEST(QueltCoordinateTable, HeaderAndOrientationLinesFrameTheRows)
{
    // With the answers Yes, A's line goes before the rows and D's after them, and the header goes
    // above both.
    const QString header = QStringLiteral(" 点名          X坐标         Y坐标          H高程");
    const QString start = QStringLiteral("A    3100.000    2100.000    (定向点)");
    const QString end = QStringLiteral("D    3500.000     2500.000      (定向点)");
    const struct {
        QString orientation, header;
        QStringList table;
    } cases[] = {
        {"No", "Yes", QStringList{header} + rows},
        {"Yes", "No", QStringList{start} + rows + QStringList{end}},
        {"Yes", "Yes", QStringList{header, start} + rows + QStringList{end}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.run(c.orientation, c.header);
        EXPECT_EQ(readTextLines(Table), c.table) << c.orientation.toStdString() << c.header.toStdString();
        EXPECT_EQ(f.watch(), c.table);
        // One pline line, three points and one closing blank line make 5, then five label lines
        // for each of three points make 15, whatever the answers.
        EXPECT_EQ(f.script().size(), 5 + 15) << "the script never takes the orientation points";
    }
}

TEST(QueltCoordinateTable, DecimalsFollowTheSettingsWhileTheScriptKeepsTheFileTexts)
{
    Fixture f;
    f.home.settings.WriteSetting("QW_PM=", "2");
    f.home.settings.WriteSetting("QW_GC=", "3");
    f.run("No", "No");
    // With QW_PM=2 the X 3456.1237 becomes 3456.12 and the Y 789.2 becomes 789.20 in the table,
    // QW_GC=3 gives the height three decimals, while the script line keeps the file's texts.
    EXPECT_EQ(readTextLines(Table).value(1), QStringLiteral("P1        3456.12     789.20     12.346"));
    EXPECT_EQ(f.script().value(1), QStringLiteral("789.2,3456.1237"));
}

TEST(QueltCoordinateTable, HeightFileNamedInAnyCaseIsFound)
{
    Fixture f;
    // The height box names the file in other letter cases than the copied P1H.OUT, and the lookup
    // still finds it.
    f.run("No", "No", Plane, QStringLiteral("d:\\Q\\p1\\P1H.ouT"));
    EXPECT_EQ(readTextLines(Table), rows);
}

TEST(QueltCoordinateTable, HeightFileMissingAPointStopsAfterTheRowsBeforeIt)
{
    // This height fixture has no line for P2.
    Fixture f(QStringLiteral("P1H_noP2.OUT"));
    f.run("No", "No");
    EXPECT_EQ(f.lastMessage(), QStringLiteral("系统检测到该文件不是正确的高程数据文件，请核准！！"));
    // Rows before the missing point are kept: B and P1 are written, P2 and C are not.
    EXPECT_EQ(readTextLines(Table), rows.mid(0, 2));
    EXPECT_EQ(f.watch(), rows.mid(0, 2));
    // The script stops after P1's pline point, with no closing line and no labels, and no text
    // window opens.
    EXPECT_EQ(f.script(), QStringList({"pline", "789.2,3456.1237"}));
    EXPECT_TRUE(f.home.ui.textWindowFiles().isEmpty());
}

TEST(QueltCoordinateTable, FirstPointWithoutHeightGetsAnEmptyOne)
{
    Fixture f;
    // These height lines name P1, P2 and C but not B.
    writeTextLines(Height, {"P1         0.003   12.3456", "P2        -0.002   13.0004", "C          0.000   14.5000"});
    f.run("No", "No");
    // B's row keeps its trailing blanks with nothing after them.
    EXPECT_EQ(readTextLines(Table).value(0), QStringLiteral("B         3300.000     2300.000     "));
}

// Keeps the fixture up to and including the results heading, then appends the given section: a
// name line, a "--" line for every point after the first, and an X= Y= line.
QStringList planeWith(const QStringList& section)
{
    QStringList l = readTextLines(test::fixture("fixtures/P1.OU"));
    l = l.mid(0, l.indexOf(QStringLiteral("                 平  差  成  果")) + 1);
    return l + section;
}

TEST(QueltCoordinateTable, SectionShapes)
{
    // One point: its row, and a script with no points.
    {
        Fixture f;
        writeTextLines(Plane, planeWith({"B", "X= 1.5  Y=  2.5"}));
        f.run("No", "No");
        // The single point's coordinates get three decimals; its height 10.50 comes from the
        // copied height file.
        EXPECT_EQ(readTextLines(Table), QStringList{"B         1.500     2.500     10.50"});
        // With one point the pline has nothing to draw: only its opening and closing lines, and no
        // labels.
        EXPECT_EQ(f.script(), QStringList({"pline", ""}));
    }
    // Blank lines after the results are no further point.
    {
        Fixture f;
        // Empty and blank-only lines after the last point are skipped, leaving the two rows B and
        // C.
        writeTextLines(Plane, planeWith({"B", "X= 1.5  Y=  2.5", "C", "--", "X= 3  Y=  4", "", "   ", ""}));
        f.run("No", "No");
        EXPECT_EQ(readTextLines(Table).size(), 2);
        EXPECT_EQ(f.home.ui.textWindowFiles(), QStringList{Table});
    }
    // More than twenty points all reach the table and the script.
    {
        Fixture f;
        QStringList section{"B", "X= 1  Y=  1"};
        QStringList heights{"B          0.000   10.0000"};
        for (int i = 1; i <= 25; ++i) {
            section << QStringLiteral("N%1").arg(i) << "--" << QStringLiteral("X= %1  Y=  %2").arg(100 + i).arg(i);
            // Height names are padded to eight characters, the width the ten-character-name test
            // relies on.
            heights << QStringLiteral("N%1").arg(i).leftJustified(8, ' ') + "   0.000   10.0000";
        }
        writeTextLines(Plane, planeWith(section));
        writeTextLines(Height, heights);
        f.run("No", "No");
        EXPECT_EQ(readTextLines(Table).size(), 26);
        // N25 has X 100 + 25 and Y 25.
        EXPECT_EQ(readTextLines(Table).last(), QStringLiteral("N25       125.000     25.000     10.00"));
        // One pline line, 25 points, one closing line and five label lines for each of the 25
        // points: 152.
        EXPECT_EQ(f.script().size(), 1 + 25 + 1 + 25 * 5);
    }
}

TEST(QueltCoordinateTable, NameOfTenCharactersIsFollowedAtOnceByX)
{
    Fixture f;
    // GPS1234567 is ten characters long, while the height line carries only GPS12345.
    writeTextLines(Plane, planeWith({"B", "X= 1.5  Y=  2.5", "GPS1234567", "--", "X= 3  Y=  4"}));
    writeTextLines(Height, {"B          0.000   10.0000", "GPS12345   0.000   11.0000"});
    // The height result names only eight characters: no match for the long name.
    f.run("No", "No");
    EXPECT_EQ(f.lastMessage(), QStringLiteral("系统检测到该文件不是正确的高程数据文件，请核准！！"));

    // A ten-character name fills its column, so X follows without a blank; as the first point, it
    // gets an empty height when the height file lacks it.
    Fixture g;
    writeTextLines(Plane, planeWith({"ABCDEFGHIJ", "X= 1.5  Y=  2.5"}));
    g.run("No", "No");
    EXPECT_EQ(readTextLines(Table), QStringList{"ABCDEFGHIJ1.500     2.500     "});
}

TEST(QueltCoordinateTable, FaultyInputsStopWithTheirMessages)
{
    // The general message for a bad file or file name.
    const QString general = QStringLiteral("错误的文件或文件名！");
    const struct {
        QString plane;          // the box's text
        QStringList planeLines; // written when not empty
        QString message;
        int questions; // asked before the message
    } cases[] = {
        {"", {}, QStringLiteral("文件名不能为空！"), 0},
        {"   ", {}, QStringLiteral("文件名不能为空！"), 0},
        {"d:\\q\\P1\\P1", {}, general, 0},
        {"d:\\q\\P1\\missing.OU", {}, general, 2},
        {Plane, {"导 线 平 差 计 算", "no results here"}, QStringLiteral("系统检测到该文件不是正确的导线文件，请核准！！"), 2},
        {Plane, planeWith({"B", "X= 1.5  Y=  2.5", "C", "--"}), general, 2},
        {Plane, planeWith({"B", "X= 1.5  Z=  2.5"}), general, 2},
    };
    // An empty or blank-only name and a name without extension stop before any question; a missing
    // file, a plane file without the results heading, a point with "--" but no coordinate line and
    // a Z in place of Y each stop after both questions.
    for (const auto& c : cases) {
        Fixture f;
        if (!c.planeLines.isEmpty())
            writeTextLines(Plane, c.planeLines);
        // Two No answers are queued only for cases that reach the questions, and the message count
        // checks that nothing else was asked.
        if (c.questions) {
            f.home.answer("button", "No");
            f.home.answer("button", "No");
        }
        quelt::makeCoordinateTable(f.home.context, c.plane, Height);
        EXPECT_EQ(f.lastMessage(), c.message) << c.plane.toStdString();
        EXPECT_EQ(f.home.ui.messages().size(), c.questions + 1) << c.plane.toStdString();
        // In every one of these cases the script file's first line is pline.
        EXPECT_EQ(f.script().value(0), QStringLiteral("pline"));
        EXPECT_TRUE(f.home.ui.textWindowFiles().isEmpty());
    }
}

// Junk in either result (bytes no text holds, a value too large for a
// double) gets that file's own message, and no output changes.
TEST(QueltCoordinateTable, JunkIsRefusedBeforeAnyOutputChanges)
{
    const QString notPlane = QStringLiteral("系统检测到该文件不是正确的导线文件，请核准！！");
    const QString notHeight = QStringLiteral("系统检测到该文件不是正确的高程数据文件，请核准！！");
    const struct {
        const char* what;
        QStringList plane; // written when not empty
        QStringList height;
        QString message;
    } cases[] = {
        {"plane value too large", planeWith({"B", "X= 1e400  Y=  2.5"}), {}, notPlane},
        {"plane not text", planeWith({"B", "X= 1.5  Y=  2.5\x01"}), {}, notPlane},
        {"height value too large", planeWith({"B", "X= 1.5  Y=  2.5"}), {"B          1e400"}, notHeight},
        {"height not text", {}, {"B\x1B[0m      10.5"}, notHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        // An empty plane list keeps the copied fixture, as in the height-not-text case.
        if (!c.plane.isEmpty())
            writeTextLines(Plane, c.plane);
        if (!c.height.isEmpty())
            writeTextLines(Height, c.height);
        // Both outputs are seeded with "old", so any write to them would show.
        writeTextLines(paths::scratch("watch.txt"), {"old"});
        writeTextLines(paths::programDir() + "/ZD.scr", {"old"});
        f.run("No", "Yes");
        EXPECT_EQ(f.lastMessage(), c.message);
        EXPECT_EQ(f.watch(), QStringList{"old"});
        EXPECT_EQ(f.script(), QStringList{"old"});
        // The table file is not even made.
        EXPECT_FALSE(QFile::exists(f.home.path(Table)));
    }
}

TEST(QueltCoordinateTable, DecimalsSettingThatIsNoNumberStops)
{
    Fixture f;
    // An empty QW_PM= is no number: the run stops with the general message and no table rows are
    // read back.
    f.home.settings.WriteSetting("QW_PM=", "");
    f.run("No", "No");
    EXPECT_EQ(f.lastMessage(), QStringLiteral("错误的文件或文件名！"));
    EXPECT_TRUE(readTextLines(Table).isEmpty());
}

} // namespace
