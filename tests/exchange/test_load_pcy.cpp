/*
 * Tests the PCY loader in three layers. reducedPcyDistance turns a slope distance and a vertical
 * angle into a three-decimal distance, or posts an error message. fillSheetFromPcy maps the
 * [OBSER] lines onto a TraverseSheet. The APPLOADPCY command asks for a file, loads it under a
 * busy cursor and then looks up known point coordinates in the file named by a setting. The obs
 * and pairs helpers build synthetic observation sections, and FiveStations holds the cells
 * expected from the pcy_five fixture, shared by the direct load test and the command test.
 */
#include "exchange/load_pcy.h"
#include "exchange/loaders_commands.h"

#include "platform/commands.h"
#include "platform/text_file.h"
#include "sheet_cells.h"
#include "test_support.h"
#include "traverse/sheet.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace kelvor;
using kelvor::exchange::fillSheetFromPcy;
using kelvor::exchange::reducedPcyDistance;
using namespace kelvor::test::sheet_names;

namespace {

// An observation line: station, target, angle, distance, -, slope, vertical,
// instrument, target height and five more fields.
QString obs(const QString& st, const QString& tg, const QString& angle, const QString& slope = QString(),
            const QString& vertical = QStringLiteral("0"))
{
    // The distance field is left empty and slope defaults to empty, so a line carries a distance
    // only when slope is given; for example obs("S1","A","0") yields
    // S1,A,0,,0,,0,1.5,1.6,0,0,0,0,0.
    return QStringList{st, tg, angle, QString(), QStringLiteral("0"), slope, vertical, QStringLiteral("1.5"),
                       QStringLiteral("1.6"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("0"), QStringLiteral("0")}
        .join(QLatin1Char(','));
}

// A PCY file of n pairs S1..Sn: each station's back sight, then its forward
// sight with angle "<i>.1000" and slope distance "<i>00".
QStringList pairs(int n)
{
    // The header puts one station line and a blank before [OBSER], so observation lines start at
    // index 4; the tests rely on this when they replace lines[4] (S1's back sight) and lines[5]
    // (S1's forward sight).
    QStringList lines{QStringLiteral("[STATION]"), QStringLiteral("S1,11,0,0,0,0,0,0"), QString(),
                      QStringLiteral("[OBSER]")};
    for (int i = 1; i <= n; ++i) {
        const QString st = QStringLiteral("S%1").arg(i);
        // The first back target is A and the last forward target is D, so pairs(3) gives S1
        // sighting A then S2, S2 sighting S1 then S3, and S3 sighting S2 then D, with slopes 100,
        // 200 and 300 at vertical 0 that reduce to 100.000, 200.000 and 300.000.
        lines << obs(st, i == 1 ? QStringLiteral("A") : QStringLiteral("S%1").arg(i - 1), QStringLiteral("0"))
              << obs(st, i == n ? QStringLiteral("D") : QStringLiteral("S%1").arg(i + 1),
                     QStringLiteral("%1.1000").arg(i), QString::number(i * 100));
    }
    return lines;
}

// These values depend on the pcy_five fixture; row 2's ".400" shows that a reduced distance below
// one keeps no leading zero, as in the 0.4 case of the distance test.
const std::vector<Cell> FiveStations = {
    knownIs(StartStation.name, "B"), knownIs(StartOrientation.name, "A"), knownIs(EndStation.name, "C"),
    knownIs(EndOrientation.name, "D"),
    // rows 0 to 3: names and angles
    stationIs(0, Name, "B"), stationIs(0, Angle, "123.4500"), stationIs(1, Name, "P1"), stationIs(1, Angle, "200.1230"),
    stationIs(2, Name, "P2"), stationIs(2, Angle, "150.0000"), stationIs(3, Name, "P3"),
    stationIs(3, Angle, "190.1010"),
    // C moved to the last station; its forward data stay in row 4
    stationIs(LastStationName, "C"), stationIs(LastStationAngle, "95.3020"), stationIs(4, Name, ""),
    stationIs(4, Angle, ""),
    stationIs(4, ForeVertical, "0.0510"), stationIs(4, ForeInstrument, "1.480"), stationIs(4, ForeTarget, "2.000"),
    // distances reduced from the forward slope distances
    stationIs(0, Distance, "125.281"), stationIs(1, Distance, "125.281"), stationIs(2, Distance, ".400"),
    stationIs(3, Distance, "199.970"), stationIs(4, Distance, ""),
    // fore sights from the second line of each pair
    stationIs(0, ForeVertical, "2.3000"), stationIs(0, ForeInstrument, "1.450"), stationIs(0, ForeTarget, "1.600"),
    stationIs(1, ForeVertical, "-2.3000"), stationIs(1, ForeInstrument, "1.520"), stationIs(1, ForeTarget, "1.620"),
    // back sights from the first line of the next pair
    stationIs(0, BackVertical, "-2.2950"), stationIs(0, BackInstrument, "1.520"), stationIs(0, BackTarget, "1.610"),
    stationIs(1, BackVertical, "2.2955"), stationIs(1, BackInstrument, "1.530"), stationIs(1, BackTarget, "1.630"),
    stationIs(2, BackVertical, "0.0010"), stationIs(2, BackInstrument, "1.540"), stationIs(2, BackTarget, "1.650"),
    stationIs(3, BackVertical, "-0.5959"), stationIs(3, BackInstrument, "1.480"), stationIs(3, BackTarget, "1.670"),
};

} // namespace

TEST(PcyDistance, ReducesSlopeDistancesWithThreeDecimals)
{
    // message is true when the call must post exactly one error message into the test UI.
    struct Case {
        const char* slope;
        const char* vertical;
        const char* expected;
        bool message;
    };
    // The first two cases show that the sign of the vertical angle gives the same 125.281. A
    // vertical that is no number, or an empty one, returns the slope unreduced with three decimals
    // plus a message, while a slope that is no number returns an empty string and no message.
    const Case cases[] = {
        {"125.4", "2.3000", "125.281", false},
        {"125.4", "-2.3000", "125.281", false},
        {"0.4", "0", ".400", false},
        {"1250", "-0.3000", "1249.952", false},
        {"100", "abc", "100.000", true}, // no angle: unreduced, after the message
        {"100", "", "100.000", true},
        {"abc", "0", "", false},
    };
    // A fresh TempHome per case keeps the message count to the one call under test.
    for (const Case& c : cases) {
        test::TempHome home;
        EXPECT_EQ(reducedPcyDistance(QString::fromUtf8(c.slope), QString::fromUtf8(c.vertical), &home.ui),
                  QString::fromUtf8(c.expected))
            << c.slope << " at " << c.vertical;
        const QJsonArray messages = home.ui.messages();
        // ASSERT stops the case before messages[0] is read when the count is wrong.
        ASSERT_EQ(messages.size(), c.message ? 1 : 0) << c.slope << " at " << c.vertical;
        if (c.message) {
            EXPECT_EQ(messages[0].toObject()[QStringLiteral("text")].toString(), QStringLiteral("错误！！"));
            EXPECT_EQ(messages[0].toObject()[QStringLiteral("title")].toString(), QStringLiteral("错误"));
        }
    }
}

TEST(PcyLoad, FiveStationsFillTheSheet)
{
    TraverseSheet sheet;
    // Row 4 must come back blank while row 5 keeps "kept", so the load clears only the rows its
    // traverse reaches.
    sheet.setStationText(stationCell(4, Name), QStringLiteral("old"));
    sheet.setStationText(stationCell(5, Name), QStringLiteral("kept"));
    // The fixture has five stations and the call returns that count.
    const int loaded = fillSheetFromPcy(sheet, readTextLines(test::fixture("fixtures/loaders/pcy_five.txt")), nullptr);
    EXPECT_EQ(loaded, 5);
    expectCells(sheet, FiveStations);
    EXPECT_EQ(sheet.stationText(stationCell(5, Name)), QStringLiteral("kept")); // rows after the traverse stay
    // Every station row ends up visible after a load.
    for (int r = 0; r < traverse::StationRows; ++r)
        EXPECT_TRUE(sheet.rowVisible(r)) << r;

    // A second load gives the same sheet.
    fillSheetFromPcy(sheet, readTextLines(test::fixture("fixtures/loaders/pcy_five.txt")), nullptr);
    expectCells(sheet, FiveStations);
}

TEST(PcyLoad, FilesWithoutObservationsChangeNothing)
{
    // The cases are: a station section only; an empty [OBSER]; an [OBSER] with only blank and
    // whitespace lines; a lowercase [obser] header, which is not taken as the section; and no
    // lines at all.
    const QStringList files[] = {
        {QStringLiteral("[STATION]"), QStringLiteral("B,11,1,2,3,0,0,0")},
        {QStringLiteral("[STATION]"), QString(), QStringLiteral("[OBSER]")},
        {QStringLiteral("[OBSER]"), QString(), QStringLiteral("   ")},
        {QStringLiteral("[obser]"), obs(QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("0")),
         obs(QStringLiteral("B"), QStringLiteral("P1"), QStringLiteral("1.0000"))},
        {},
    };
    // Each file must return 0 and leave the preset start name, row 0 name and last-station name as
    // they were, with the end station name still empty.
    for (const QStringList& lines : files) {
        TraverseSheet sheet;
        sheet.setKnownText(StartStation.name, QStringLiteral("K1"));
        sheet.setStationText(stationCell(0, Name), QStringLiteral("B"));
        sheet.setStationText(LastStationName, QStringLiteral("C"));
        EXPECT_EQ(fillSheetFromPcy(sheet, lines, nullptr), 0) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(sheet.knownText(StartStation.name), QStringLiteral("K1"));
        EXPECT_EQ(sheet.stationText(stationCell(0, Name)), QStringLiteral("B"));
        EXPECT_EQ(sheet.stationText(LastStationName), QStringLiteral("C"));
        EXPECT_EQ(sheet.knownText(EndStation.name), QString());
    }
}

TEST(PcyLoad, IncompleteLastPairIsIgnored)
{
    // Three pairs and one line of a fourth, with blank lines in between and
    // at the end: the last whole pair is the last station.
    QStringList lines = pairs(3);
    // Index 6 falls between S1's pair and S2's pair, so a whitespace-only line sits inside the
    // observations.
    lines.insert(6, QStringLiteral("  "));
    // S4 has only its back sight line, so the load stops at three stations.
    lines << QString() << obs(QStringLiteral("S4"), QStringLiteral("S3"), QStringLiteral("0")) << QString();
    TraverseSheet sheet;
    EXPECT_EQ(fillSheetFromPcy(sheet, lines, nullptr), 3);
    // S3 moves to the last-station row with its angle 3.1000, and row 2 is cleared; distances 100
    // to 300 fill rows 0 to 2 and row 3 gets none.
    expectCells(sheet, {stationIs(0, Name, "S1"), stationIs(1, Name, "S2"), stationIs(2, Name, ""),
                        stationIs(2, Angle, ""), stationIs(LastStationName, "S3"),
                        stationIs(LastStationAngle, "3.1000"),
                        knownIs(EndStation.name, "S3"), knownIs(EndOrientation.name, "D"), stationIs(3, Name, ""),
                        stationIs(0, Distance, "100.000"), stationIs(1, Distance, "200.000"),
                        stationIs(2, Distance, "300.000"), stationIs(3, Distance, "")});
}

TEST(PcyLoad, DistancesFollowTheLinesThatCarryThem)
{
    // The first back sight also carries a distance: it takes row 0 and the
    // forward distances move down one row.
    QStringList lines = pairs(3);
    // Distances are placed in the order their lines appear, not by pair: the back sight's 50 takes
    // row 0 and 100, 200 and 300 shift to rows 1 to 3.
    lines[4] = obs(QStringLiteral("S1"), QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("50"));
    TraverseSheet sheet;
    fillSheetFromPcy(sheet, lines, nullptr);
    expectCells(sheet, {stationIs(0, Distance, "50.000"), stationIs(1, Distance, "100.000"),
                        stationIs(2, Distance, "200.000"), stationIs(3, Distance, "300.000")});

    // A slope distance that is no number keeps its cell but uses its row.
    lines = pairs(3);
    // S1's forward slope "x" writes nothing, yet the next distance, 200, still goes to row 1.
    lines[5] = obs(QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("1.1000"), QStringLiteral("x"));
    // Row 0 held "50.000" from the first load; setting "old" shows the cell is left untouched
    // rather than cleared.
    sheet.setStationText(stationCell(0, Distance), QStringLiteral("old"));
    fillSheetFromPcy(sheet, lines, nullptr);
    expectCells(sheet, {stationIs(0, Distance, "old"), stationIs(1, Distance, "200.000"),
                        stationIs(2, Distance, "300.000")});

    // Short lines: missing fields leave their cells, no distance is taken.
    lines = pairs(2);
    // A line with only station and target leaves angle and vertical cells as typed; row 0's
    // distance then comes from S2's forward slope of 200.
    lines[5] = QStringLiteral("S1,S2");
    TraverseSheet shortSheet;
    shortSheet.setStationText(stationCell(0, Angle), QStringLiteral("typed"));
    shortSheet.setStationText(stationCell(0, ForeVertical), QStringLiteral("v"));
    fillSheetFromPcy(shortSheet, lines, nullptr);
    expectCells(shortSheet, {stationIs(0, Name, "S1"), stationIs(0, Angle, "typed"), stationIs(0, ForeVertical, "v"),
                             stationIs(0, Distance, "200.000"), knownIs(EndOrientation.name, "D")});
}

TEST(PcyLoad, StationsBeyondTheSheetAreDropped)
{
    TraverseSheet sheet;
    // Thirteen stations fill rows 0 to 11 with S1 to S12 and put S13 in the last-station row.
    fillSheetFromPcy(sheet, pairs(13), nullptr);
    expectCells(sheet, {stationIs(11, Name, "S12"), stationIs(11, Angle, "12.1000"), stationIs(LastStationName, "S13"),
                        stationIs(LastStationAngle, "13.1000"),
                        stationIs(11, Distance, "1200.000"), knownIs(EndStation.name, "S13"),
                        knownIs(EndOrientation.name, "D")});

    TraverseSheet longer;
    // With fifteen pairs the rows and last-station row are the same as for thirteen, but the known
    // end station names S15 from the file's final pair.
    fillSheetFromPcy(longer, pairs(15), nullptr);
    expectCells(longer, {stationIs(11, Name, "S12"), stationIs(LastStationName, "S13"),
                         stationIs(LastStationAngle, "13.1000"), knownIs(EndStation.name, "S15"),
                         knownIs(EndOrientation.name, "D"),
                         stationIs(11, BackVertical, "0"), stationIs(11, Distance, "1200.000")});
}

TEST(PcyLoad, ShorterTraverseLeavesTheLongerOnesLaterRows)
{
    TraverseSheet sheet;
    // Six stations are loaded first, so rows 3 and 4 hold S4 and S5 and row 5 is blank because S6
    // went to the last-station row.
    fillSheetFromPcy(sheet, pairs(6), nullptr);
    // The three-station load rewrites rows 0 to 2 and the last row; rows 3 and 4 keep S4 and S5
    // from the earlier load.
    fillSheetFromPcy(sheet, pairs(3), nullptr);
    expectCells(sheet, {stationIs(LastStationName, "S3"), stationIs(2, Name, ""), stationIs(3, Name, "S4"),
                        stationIs(4, Name, "S5"), stationIs(5, Name, ""), knownIs(EndStation.name, "S3")});
}

TEST(PcyCommand, LoadsTheChosenFileThenLooksUpKnownPoints)
{
    test::TempHome home;
    TraverseSheet sheet;
    home.context.setSheet(&sheet);
    // The setting names the known point file that the lookup reads after the load.
    home.settings.WriteSetting(QStringLiteral("已知点成果="), QStringLiteral("d:\\yzdcg.txt"));
    // Each line of the known file is a name followed by x, y and h, written in GBK.
    test::writeGbk(QStringLiteral("d:\\yzdcg.txt"),
                   QStringLiteral("A 1000.000 2000.000 10.0\r\nB 1100.000 2100.000 50.000\r\n"
                                  "C 1500.000 2600.000 55.500\r\nD 1600.000 2700.000 0\r\n"));
    // The queued answer is what the open dialog returns when the command asks for a file.
    home.answerOpen({test::fixture("fixtures/loaders/pcy_five.txt")});

    CommandRegistry registry;
    exchange::registerLoaderCommands(registry);
    ASSERT_TRUE(registry.run(QStringLiteral("APPLOADPCY"), home.context));

    // The first UI event is the open dialog, checked for its title and filter.
    const QJsonObject dialog = home.ui.events()[0].toObject();
    EXPECT_EQ(dialog[QStringLiteral("title")].toString(), QStringLiteral("选择南方控制精灵数据"));
    EXPECT_EQ(dialog[QStringLiteral("filter")].toString(), QStringLiteral("文本文件(*.txt)|*.txt"));
    expectCells(sheet, FiveStations);
    // The lookup fills x and y for both orientation points and x, y and h for both stations from
    // the A, B, C and D lines.
    expectCells(sheet, {knownIs(StartOrientation.x, "1000.000"), knownIs(StartOrientation.y, "2000.000"),
                        knownIs(StartStation.x, "1100.000"), knownIs(StartStation.y, "2100.000"),
                        knownIs(StartStation.h, "50.000"), knownIs(EndOrientation.x, "1600.000"),
                        knownIs(EndOrientation.y, "2700.000"), knownIs(EndStation.x, "1500.000"),
                        knownIs(EndStation.y, "2600.000"), knownIs(EndStation.h, "55.500")});
    EXPECT_TRUE(home.ui.messages().isEmpty());
}

TEST(PcyCommand, FileWithoutObservationsStillRunsTheLookup)
{
    test::TempHome home;
    TraverseSheet sheet;
    home.context.setSheet(&sheet);
    sheet.setKnownText(StartStation.name, QStringLiteral("b"));
    sheet.setStationText(stationCell(0, Name), QStringLiteral("B"));
    home.settings.WriteSetting(QStringLiteral("已知点成果="), QStringLiteral("d:\\yzdcg.txt"));
    test::writeGbk(QStringLiteral("d:\\yzdcg.txt"), QStringLiteral("B 1 2 3\r\n"));
    // The chosen file has a station section but no observations, so the load writes no cell.
    test::writeGbk(QStringLiteral("d:\\empty.txt"), QStringLiteral("[STATION]\r\nB,11,0,0,0,0,0,0\r\n"));
    home.answerOpen({home.path(QStringLiteral("d:\\empty.txt"))});
    // The handler is called directly rather than through the registry.
    exchange::callcassdx_Click(home.context);
    // The start name stays lowercase "b" while its coordinates come from the known file's B line,
    // so the lookup ran even though the load found nothing.
    expectCells(sheet, {knownIs(StartStation.name, "b"), knownIs(StartStation.x, "1"), knownIs(StartStation.y, "2"),
                        knownIs(StartStation.h, "3"), stationIs(0, Name, "B")});
}

TEST(PcyCommand, CancelOrMissingFile)
{
    // Cancel: nothing runs, not even the lookup (whose file is missing).
    test::TempHome home;
    TraverseSheet sheet;
    home.context.setSheet(&sheet);
    // The known point file is missing on purpose, so any lookup would post a message.
    home.settings.WriteSetting(QStringLiteral("已知点成果="), QStringLiteral("d:\\none.txt"));
    // An empty answer stands for a cancelled dialog.
    home.answerOpen({});
    exchange::APPLOADPCY_Click(home.context);
    // No message shows that cancelling skipped the lookup as well as the load.
    EXPECT_TRUE(home.ui.messages().isEmpty());

    // A file that cannot be read changes no cell; the lookup reports its
    // own missing file.
    sheet.setStationText(stationCell(0, Name), QStringLiteral("B"));
    // The chosen file does not exist.
    home.answerOpen({home.path(QStringLiteral("d:\\gone.txt"))});
    exchange::APPLOADPCY_Click(home.context);
    EXPECT_EQ(sheet.stationText(stationCell(0, Name)), QStringLiteral("B"));
    EXPECT_EQ(home.ui.busySpells(), 1) << "the read under a busy cursor";
    EXPECT_FALSE(home.ui.busy()) << "off again when the read fails";
    // Exactly one message is posted, and its prefix matches the missing-file report.
    ASSERT_EQ(home.ui.messages().size(), 1);
    EXPECT_TRUE(home.ui.messages()[0].toObject()[QStringLiteral("text")].toString().startsWith(
        QStringLiteral("不能找到 ")));
}
