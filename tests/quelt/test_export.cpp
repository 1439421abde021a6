/*
 * Tests Command12_Click, which writes the rows of a traverse sheet into a plane input and a height
 * input. By default they go to PM.tmp and GC.tmp in the program folder. With the folder option set
 * in the context state, they go to a folder under the chosen root named by the second row's point
 * name, as <name>.IN and <name>G.IN. The Fixture links a TraverseSheet to the context and fills it
 * with one example. Each test changes cells, queues answers and reads back the files, messages and
 * text windows, and failures are checked for their message and for the files they leave unwritten.
 */
#include "quelt/commands.h"
#include "quelt/export.h"

#include "platform/commands.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "test_support.h"
#include "traverse/sheet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

using namespace kelvor;
using kelvor::test::TempHome;
using kelvor::traverse::TraverseSheet;
using kelvor::test::gbkLines;
using kelvor::traverse::Column;
using kelvor::traverse::EndOrientation;
using kelvor::traverse::LastStationAngle;
using kelvor::traverse::LastStationName;
using kelvor::traverse::StartOrientation;
using kelvor::traverse::StartStation;
using kelvor::traverse::stationCell;

namespace {

// A(100,200) B(300,400) D(500,600) C(700,800); rows B, P1, P2; last C.
void fillExample(TraverseSheet& s)
{
    // Known texts in index order: A's X and Y, B's X, Y and height, D's X and Y, C's X, Y and
    // height, so indices 6 and 13 hold the two heights.
    const QStringList known = {"A", "100", "200", "B", "300", "400", "10.5", "D", "500", "600", "C", "700", "800", "11.5"};
    for (int i = 0; i < known.size(); ++i)
        s.setKnownText(i, known[i]);
    // Three rows of name, angle and distance in columns 0 to 2; the last station C has its own
    // name and angle cells.
    const QStringList rows[] = {{"B", "90.0000", "100.000"}, {"P1", "180.0000", "150.000"}, {"P2", "270.0000", "120.000"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            s.setStationText(stationCell(r, Column(c)), rows[r][c]);
    s.setStationText(LastStationName, "C");
    s.setStationText(LastStationAngle, "45.0000");
}

// Plane input for the example: A, then the count with B's X,Y before A's, C's X,Y before D's, the
// count again with the rows, the last station with distance 0, then 1,2,3,4 and B. The count 4 is
// the three rows plus the last station, and the file has six lines besides the rows.
const QStringList examplePlane = {"A",
                                  "4,300,400,100,200",
                                  "700,800,500,600",
                                  "4,B,90.0000,100.000",
                                  "P1,180.0000,150.000",
                                  "P2,270.0000,120.000",
                                  "C,45.0000,0",
                                  "1,2,3,4",
                                  "B"};

struct Fixture {
    TempHome home;
    TraverseSheet sheet;
    Fixture()
    {
        // The context is given the sheet's address, so the sheet is a member living as long as the
        // home.
        home.context.setSheet(&sheet);
        fillExample(sheet);
    }
    QString program(const QString& name) const { return paths::programDir() + "/" + name; }
    QJsonArray messages() const { return home.ui.messages(); }
    QString lastMessage() const
    {
        const QJsonArray m = messages();
        return m.isEmpty() ? QString() : m.last().toObject().value("text").toString();
    }
    // Sets the option that sends the export to a folder below root instead of the program folder.
    void toFolder(const QString& root)
    {
        home.context.state().exportToFolder = true;
        home.context.state().exportFolder = root;
    }
};

TEST(QueltExport, WritesTheExampleTraverseIntoTheProgramFolder)
{
    Fixture f;
    // The only answer is Yes to the closing question, which opens both files in text windows.
    f.home.answer("button", "Yes");
    quelt::Command12_Click(f.home.context);

    EXPECT_EQ(test::readBytes(f.program("PM.tmp")), gbkLines(examplePlane));
    // Height input: A, then one line per row with its name, the next row's name (C after the last
    // row), the distance and six empty observation columns, then B.
    EXPECT_EQ(test::readBytes(f.program("GC.tmp")),
              gbkLines({"A", "B,P1,100.000,,,,,,", "P1,P2,150.000,,,,,,", "P2,C,120.000,,,,,,", "B"}));
    EXPECT_FALSE(QFileInfo::exists(f.program("read.tmp"))) << "the scratch list is removed";

    const QJsonObject q = f.messages().last().toObject();
    EXPECT_EQ(q.value("text").toString(), QStringLiteral("已经生成在本程序目录下的PM.tmp、GC.tmp数据文件,需要查看吗？"));
    EXPECT_EQ(q.value("title").toString(), QStringLiteral("程序处理结果"));
    EXPECT_EQ(f.home.ui.textWindowFiles(), (QStringList{f.program("PM.tmp"), f.program("GC.tmp")}));
}

// An old scratch list the person made read-only cannot be written; told
// so, they may go on, and the clean-up at the end must not delete it.
TEST(QueltExport, ReadOnlyScratchListOutlivesTheCleanUp)
{
    // Each case gives a file mode, whether read.tmp should survive, and a name for the trace.
    for (const auto& c : test::writableAndReadOnly()) {
        Fixture f;
        const QString scratch = f.program("read.tmp");
        // enough lines to be read as the rows' cells
        test::writeGbkLines(scratch, QStringList(100, QStringLiteral("0")));
        const QByteArray old = test::readBytes(scratch);
        // Only the read-only case keeps the file, with its old bytes and with the same question an
        // existing folder raises as the first message; the writable case is cleaned up like any
        // export.
        QFile::setPermissions(scratch, c.mode);
        f.home.answer("button", "Yes"); // go on past the failed write
        f.home.answer("button", "No");
        quelt::Command12_Click(f.home.context);
        EXPECT_EQ(QFileInfo::exists(scratch), c.kept) << c.name;
        if (c.kept) {
            EXPECT_EQ(test::readBytes(scratch), old) << c.name;
            EXPECT_EQ(f.messages().first().toObject().value("text").toString(),
                      QStringLiteral("目录或许已存在！检查是否有点名重复。是否覆盖？"))
                << c.name;
        }
        // In both cases the export itself completes.
        EXPECT_TRUE(QFileInfo::exists(f.program("PM.tmp"))) << c.name;
    }
}

TEST(QueltExport, HeightFileTakesEveryObservationColumnAndTheNextName)
{
    Fixture f;
    for (int r = 0; r < 3; ++r)
        for (int c = 3; c < 9; ++c)
            f.sheet.setStationText(stationCell(r, Column(c)), QStringLiteral(" %1%2 ").arg(r).arg(c)); // typed with blanks
    // No to the closing question, so no text window opens.
    f.home.answer("button", "No");
    quelt::Command12_Click(f.home.context);
    EXPECT_EQ(test::readBytes(f.program("GC.tmp")),
              gbkLines({"A", "B,P1,100.000,03,04,05,06,07,08", "P1,P2,150.000,13,14,15,16,17,18",
                    "P2,C,120.000,23,24,25,26,27,28", "B"}));
    EXPECT_TRUE(f.home.ui.textWindowFiles().isEmpty());
}

TEST(QueltExport, RowCountFollowsTheFirstBlankNameFromTheThirdRow)
{
    const struct {
        int filled; // rows with a name
        bool secondHidden; // the second row hidden before the export
        int planeLines;
        int heightLines;
        QString line4;
    } cases[] = {
        {1, true, 7, 3, "2,B,90.0000,100.000"},
        {1, false, 8, 4, "3,B,90.0000,100.000"}, // the second row is taken even when empty
        {2, false, 8, 4, "3,B,90.0000,100.000"},
        {3, false, 9, 5, "4,B,90.0000,100.000"},
        {12, false, 18, 14, "13,B,90.0000,100.000"},
    };
    for (const auto& c : cases) {
        Fixture f;
        // All twelve rows are rewritten, so those past filled become blank.
        for (int r = 0; r < 12; ++r)
            for (int col = 0; col < 3; ++col)
                f.sheet.setStationText(stationCell(r, Column(col)),
                                       r < c.filled ? (col == 0 ? QStringLiteral("Q%1").arg(r) : "1") : "");
        if (c.filled >= 1) {
            f.sheet.setStationText(stationCell(0, Column::Name), "B");
            f.sheet.setStationText(stationCell(0, Column::Angle), "90.0000");
            f.sheet.setStationText(stationCell(0, Column::Distance), "100.000");
        }
        if (c.secondHidden)
            f.sheet.setRowVisible(1, false);
        f.home.answer("button", "No");
        quelt::Command12_Click(f.home.context);
        const QStringList plane = readTextLines(f.program("PM.tmp"));
        const QStringList height = readTextLines(f.program("GC.tmp"));
        EXPECT_EQ(plane.size(), c.planeLines) << c.filled;
        EXPECT_EQ(height.size(), c.heightLines) << c.filled;
        EXPECT_EQ(plane.value(3), c.line4) << c.filled;
        // The last station's line is always third from the end.
        EXPECT_EQ(plane.value(plane.size() - 3), QStringLiteral("C,45.0000,0")) << c.filled;
        // After the export the sheet counts only the written rows as in use, at least two unless
        // the second is hidden.
        EXPECT_EQ(f.sheet.rowsInUse(), c.secondHidden ? 1 : std::max(2, c.filled)) << "rows after the last are hidden";
        if (c.filled == 1) {
            // With the second row hidden, B's next name is the last station C; otherwise it is the
            // second row's empty name.
            EXPECT_EQ(height.value(1), c.secondHidden ? QStringLiteral("B,C,100.000,,,,,,")
                                                      : QStringLiteral("B,,100.000,,,,,,"))
                << "the next name of the first row";
        }
    }
}

TEST(QueltExport, BlankCoordinatesBecomePlaceholdersAndTypedOnesKeepTheirBlanks)
{
    Fixture f;
    // An empty or blank-only coordinate is written as a placeholder label instead, while a typed
    // value keeps its blanks, as " 100 " shows.
    f.sheet.setKnownText(StartStation.x, "  ");   // B.X
    f.sheet.setKnownText(EndOrientation.y, "");     // D.Y
    f.sheet.setKnownText(StartOrientation.x, " 100 "); // A.X as typed
    f.home.answer("button", "No");
    quelt::Command12_Click(f.home.context);
    const QStringList plane = readTextLines(f.program("PM.tmp"));
    EXPECT_EQ(plane.value(1), QStringLiteral("4,测站X,400, 100 ,200"));
    EXPECT_EQ(plane.value(2), QStringLiteral("700,800,500,定向Y"));
}

TEST(QueltExport, TickedWritesIntoTheTraverseFolderAndAsksBeforeOverwriting)
{
    Fixture f;
    // The root must exist; the P1 folder below it, named by the second row, is made by the export.
    QDir().mkpath(f.home.path("d:\\quelt"));
    f.toFolder("d:\\quelt");
    const QString cwd = QDir::currentPath();
    f.home.answer("button", "No");
    quelt::Command12_Click(f.home.context);
    // The plane file is byte for byte what PM.tmp would hold.
    EXPECT_EQ(test::readBytes("d:\\quelt\\P1\\P1.IN"), gbkLines(examplePlane));
    EXPECT_FALSE(test::readBytes("d:\\quelt\\P1\\P1G.IN").isEmpty());
    EXPECT_EQ(f.lastMessage(),
              QStringLiteral("已经生成d:\\quelt\\P1\\P1.IN、d:\\quelt\\P1\\P1G.IN文件,需要查看吗？"));
    // The context's current folder is set to the root.
    EXPECT_EQ(f.home.context.state().currentFolder, QStringLiteral("d:\\quelt"));
    EXPECT_EQ(QDir::currentPath(), cwd) << "the process's working folder is not touched";

    // A second export with other data: No keeps the files, Yes replaces them.
    f.sheet.setStationText(stationCell(0, Column::Angle), "91.0000");
    f.home.answer("button", "No");
    quelt::Command12_Click(f.home.context);
    EXPECT_EQ(f.lastMessage(), QStringLiteral("目录或许已存在！检查是否有点名重复。是否覆盖？"));
    EXPECT_EQ(f.messages().last().toObject().value("title").toString(), QStringLiteral("警告"));
    EXPECT_EQ(readTextLines("d:\\quelt\\P1\\P1.IN").value(3), QStringLiteral("4,B,90.0000,100.000"));

    // Yes to the overwrite question, then No to viewing, and the new angle is written.
    f.home.answer("button", "Yes");
    f.home.answer("button", "No");
    quelt::Command12_Click(f.home.context);
    EXPECT_EQ(readTextLines("d:\\quelt\\P1\\P1.IN").value(3), QStringLiteral("4,B,91.0000,100.000"));
}

TEST(QueltExport, MissingRootOrDriveStopsBeforeAnythingIsWritten)
{
    const struct {
        QString root;
        QString message;
    } cases[] = {
        {"d:\\nowhere", QStringLiteral("目录没有找到或无法创建目录,检查是否建立了[d:\\nowhere]。")},
        {"", QStringLiteral("目录没有找到或无法创建目录,检查是否建立了[]。")},
        {"q:\\data", QStringLiteral("保存的目录名或驱动器错误！！！")},
    };
    for (const auto& c : cases) {
        Fixture f;
        // The d: drive exists in the home, so only the root folder is missing in the first two
        // cases; q: has no drive at all.
        QDir().mkpath(f.home.path("d:\\"));
        f.toFolder(c.root);
        quelt::Command12_Click(f.home.context);
        EXPECT_EQ(f.lastMessage(), c.message) << c.root.toStdString();
        // Each case stops at its one message with nothing made: neither the missing root nor a
        // folder for the q: drive.
        EXPECT_EQ(f.messages().size(), 1);
        EXPECT_FALSE(QFileInfo::exists(f.home.path("d:\\nowhere")));
        EXPECT_FALSE(QFileInfo(paths::current().drivesRoot + "/q").exists()) << "no drive is made up";
    }
}

TEST(QueltExport, UnusableTraverseNameIsRefusedBeforeAnyFolderIsMade)
{
    // Empty, blank-only and dot names, and names holding a path separator, a drive colon, a
    // wildcard, an angle bracket, a pipe or a quote, are each refused when exporting to a folder.
    for (const QString name : {"", "  ", "..", ".", "a/b", "a\\b", "a:b", "P*", "P?1", "<P>", "a|b", "a\"b"}) {
        Fixture f;
        QDir().mkpath(f.home.path("d:\\quelt"));
        f.toFolder("d:\\quelt");
        f.sheet.setStationText(stationCell(1, Column::Name), name);
        // keep the third row so the name row is no blank tail
        f.sheet.setStationText(stationCell(2, Column::Name), "P2");
        quelt::Command12_Click(f.home.context);
        // The message quotes the name in brackets, and the root stays empty.
        EXPECT_TRUE(f.lastMessage().startsWith(QStringLiteral("导线名（第二行点名）[") + name + "]"))
            << name.toStdString();
        EXPECT_TRUE(QDir(f.home.path("d:\\quelt")).isEmpty()) << name.toStdString();
    }
    // Unticked, the name makes no folder and is not checked.
    Fixture f;
    // Without the folder option, ".." in the second row still exports to the program folder.
    f.sheet.setStationText(stationCell(1, Column::Name), "..");
    f.home.answer("button", "No");
    quelt::Command12_Click(f.home.context);
    EXPECT_TRUE(QFileInfo::exists(f.program("PM.tmp")));
}

TEST(QueltExport, CommaInAWrittenCellRefusesTheExportNamingTheCell)
{
    // A comma in a cell that goes into the files stops the export with a message naming that cell:
    // known coordinates by station and axis, row cells by row number counted from 1 and by column.
    const struct {
        bool known;
        int index;
        QString named;
    } cases[] = {
        {true, StartStation.y, QStringLiteral("起始测站的Y坐标")},
        {true, EndOrientation.x, QStringLiteral("终止定向点的X坐标")},
        {false, stationCell(1, Column::Angle), QStringLiteral("第2行的水平角")},
        {false, stationCell(2, Column::BackTarget), QStringLiteral("第3行的后视觇标高")},
        {false, LastStationName, QStringLiteral("终点的点名")},
    };
    for (const auto& c : cases) {
        Fixture f;
        if (c.known)
            f.sheet.setKnownText(c.index, "1,5");
        else
            f.sheet.setStationText(c.index, "1,5");
        // No answer is queued, because the refusal asks no question.
        quelt::Command12_Click(f.home.context);
        EXPECT_TRUE(f.lastMessage().startsWith("[" + c.named + "]中含有逗号")) << f.lastMessage().toStdString();
        EXPECT_FALSE(QFileInfo::exists(f.program("PM.tmp")));
        EXPECT_FALSE(QFileInfo::exists(f.program("GC.tmp")));
    }
    // A comma in a cell the files do not take (a known height, a hidden row) is harmless.
    Fixture f;
    // StartStation.h and row 4 are not written: the example uses three rows, and known heights
    // appear in neither example file.
    f.sheet.setKnownText(StartStation.h, "1,5");
    f.sheet.setStationText(stationCell(4, Column::ForeInstrument), "1,5");
    f.home.answer("button", "No");
    quelt::Command12_Click(f.home.context);
    EXPECT_EQ(test::readBytes(f.program("PM.tmp")), gbkLines(examplePlane));
}

TEST(QueltExport, RegisteredUnderTheButtonName)
{
    Fixture f;
    CommandRegistry registry;
    // The command is found by its button name Command12 once the quelt commands are registered.
    quelt::registerQueltCommands(registry);
    f.home.answer("button", "No");
    ASSERT_TRUE(registry.run("Command12", f.home.context));
    EXPECT_TRUE(QFileInfo::exists(f.program("PM.tmp")));
}

} // namespace
