/*
 * Tests the SJ record loader. emptySheetForRecord clears the sheet's station and known cells and
 * shows its rows; fillSheetFromRecord then reads records whose fields sit at fixed line offsets
 * from each record's first line. The outcordnumber command chains the open dialog, the emptying,
 * the load and the known point lookup. The station and distance helpers build such records, and
 * FourStations lists the cells expected from the traverse.SJ fixture. Each direct test empties the
 * sheet before filling it, the same order the command uses.
 */
#include "exchange/load_sj.h"
#include "exchange/loaders_commands.h"

#include "platform/commands.h"
#include "platform/text_file.h"
#include "sheet_cells.h"
#include "test_support.h"
#include "traverse/sheet.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace kelvor;
using kelvor::exchange::fillSheetFromRecord;
using namespace kelvor::test::sheet_names;

namespace {

// A station record: name, angle on +7, back sight after "U 1" on +10, fore
// sight in characters 2 to 9 of +11.
QStringList station(const QString& name, const QString& angle, const QString& back = QStringLiteral("A"),
                    const QString& fore = QStringLiteral("D"))
{
    // Each station record is twelve lines. A positive arg width pads on the left and a negative
    // one on the right, so the name is right-aligned in seven characters, the angle in ten, the
    // back sight name left-aligned in ten after "U 1", and the fore sight name left-aligned in
    // eight after "2".
    return {QStringLiteral("01CE ZHEN:  %1").arg(name, 7), QStringLiteral("-"), QStringLiteral("-"),
            QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"),
            QStringLiteral("HZ ANGLE  %1").arg(angle, 10), QStringLiteral("-"), QStringLiteral("-"),
            QStringLiteral("HOU SHI U 1%1").arg(back, -10), QStringLiteral("2%1").arg(fore, -8)};
}

QStringList distance(const QString& sixth)
{
    // A distance record is seven lines with the distance text at +6; the loader takes it only from
    // a "D=" label found within the last 15 characters of that line.
    return {QStringLiteral("QI YA 1013"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"),
            QStringLiteral("-"), QStringLiteral("-"), sixth};
}

// Three stations fill rows 0 to 2 and C moves to the last-station row, so row 3 keeps empty name,
// angle and distance.
const std::vector<Cell> FourStations = {
    knownIs(StartStation.name, "B"), knownIs(StartOrientation.name, "A"), knownIs(EndOrientation.name, "D"),
    knownIs(EndStation.name, "C"),
    stationIs(0, Name, "B"), stationIs(1, Name, "P1"), stationIs(2, Name, "P2"), stationIs(3, Name, ""),
    stationIs(3, Angle, ""), stationIs(LastStationName, "C"), stationIs(LastStationAngle, "95.3020"),
    // odd-up even-down: 123.45305 down, 123.45315 up, four decimals kept
    stationIs(0, Angle, "123.4530"), stationIs(1, Angle, "123.4532"), stationIs(2, Angle, "123.4531"),
    stationIs(0, Distance, "125.281"), stationIs(1, Distance, "199.970"), stationIs(2, Distance, "149.994"),
    stationIs(3, Distance, ""),
    stationIs(0, ForeVertical, "2.3000"), stationIs(0, ForeInstrument, "1.450"), stationIs(0, ForeTarget, "1.600"),
    stationIs(0, BackVertical, "-2.3000"), stationIs(0, BackInstrument, "1.520"), stationIs(0, BackTarget, "1.610"),
    // -2.29595 carries 60"
    stationIs(1, ForeVertical, "-1.0000"), stationIs(1, ForeInstrument, "1.520"), stationIs(1, ForeTarget, "1.620"),
    stationIs(1, BackVertical, "1.0000"), stationIs(1, BackInstrument, "1.530"), stationIs(1, BackTarget, "1.630"),
    stationIs(2, ForeVertical, "0.3000"), stationIs(2, ForeInstrument, "1.530"), stationIs(2, ForeTarget, "1.640"),
    stationIs(2, BackVertical, "-0.2959"), stationIs(2, BackInstrument, ""), stationIs(2, BackTarget, "1.650"),
    // no "K=": no instrument height
};

} // namespace

TEST(RecordLoad, FourStationsFillTheEmptiedSheet)
{
    TraverseSheet sheet;
    // Every station cell and two known cells start as "old", so the test can show that emptying
    // removes values the file does not rewrite.
    for (int i = 0; i < traverse::StationCells; ++i)
        sheet.setStationText(i, QStringLiteral("old"));
    sheet.setKnownText(StartOrientation.x, QStringLiteral("old"));
    sheet.setKnownText(EndStation.h, QStringLiteral("old"));
    // Hiding from the first blank name hides nothing while all names are set; after row 4's name
    // is blanked, the second call hides rows 4 to 11.
    sheet.hideRowsFromFirstBlankName(0);
    sheet.setStationText(stationCell(4, Name), QString());
    sheet.hideRowsFromFirstBlankName(1); // rows 4 to 11 hidden
    // The grade must survive emptying and loading.
    sheet.setGrade(QStringLiteral("一级图根"));

    exchange::emptySheetForRecord(sheet);
    EXPECT_EQ(fillSheetFromRecord(sheet, readTextLines(test::fixture("fixtures/loaders/traverse.SJ"))), 4);
    expectCells(sheet, FourStations);
    // Cells the file never writes, such as row 11's back target, must end empty rather than "old".
    expectCells(sheet, {knownIs(StartOrientation.x, ""), knownIs(EndStation.h, ""), stationIs(3, ForeVertical, ""),
                        stationIs(4, Name, ""), stationIs(11, BackTarget, "")});
    for (int r = 0; r < traverse::StationRows; ++r)
        EXPECT_TRUE(sheet.rowVisible(r)) << r;
    EXPECT_EQ(sheet.grade(), QStringLiteral("一级图根"));
}

TEST(RecordLoad, CutRecordsAndMissingLabelsLeaveCellsEmpty)
{
    struct Case {
        const char* what;
        QStringList lines;
        std::vector<Cell> cells;
    };
    // mid(0, k) keeps the first k lines of a record, so mid(0,3) keeps C's name line but drops its
    // angle at +7 and fore sight at +11, and mid(0,9) keeps B's name and angle but drops its back
    // sight at +10. With no station record, the distance still lands in row 0.
    const Case cases[] = {
        {"distance line without D=",
         station(QStringLiteral("B"), QStringLiteral("1.0000")) + station(QStringLiteral("C"), QStringLiteral("2.0000"))
             + distance(QStringLiteral("SD 125.400  HD 125.281")),
         {stationIs(0, Distance, "")}},
        {"D= outside the last 15 characters",
         station(QStringLiteral("B"), QStringLiteral("1.0000")) + station(QStringLiteral("C"), QStringLiteral("2.0000"))
             + distance(QStringLiteral("D=125.400 XXXXXXXXXXXXXXX")),
         {stationIs(0, Distance, "")}},
        {"distance record cut before +6",
         station(QStringLiteral("B"), QStringLiteral("1.0000")) + distance(QStringLiteral("D=1")).mid(0, 5),
         {stationIs(0, Distance, "")}},
        {"last station cut before its angle and fore sight",
         station(QStringLiteral("B"), QStringLiteral("1.0000"), QStringLiteral("A"), QStringLiteral("P9"))
             + station(QStringLiteral("C"), QStringLiteral("2.0000")).mid(0, 3),
         {stationIs(0, Name, "B"), stationIs(0, Angle, "1.0000"), stationIs(1, Name, ""), stationIs(1, Angle, ""),
          stationIs(LastStationName, "C"), stationIs(LastStationAngle, ""), knownIs(EndStation.name, "C"),
          knownIs(EndOrientation.name, "")}},
        {"first station cut before its back sight",
         station(QStringLiteral("B"), QStringLiteral("1.0000")).mid(0, 9),
         {stationIs(LastStationName, "B"), stationIs(LastStationAngle, "1.0000"), knownIs(StartStation.name, "B"),
          knownIs(StartOrientation.name, ""), knownIs(EndOrientation.name, "")}},
        {"instrument record cut before its vertical angle",
         station(QStringLiteral("B"), QStringLiteral("1.0000"))
             + QStringList{QStringLiteral("YI QI K= 1.450   a= 1.600"), QStringLiteral("V ANGLE      2.30000")},
         {stationIs(0, ForeVertical, ""), stationIs(0, ForeInstrument, "1.450"), stationIs(0, ForeTarget, "1.600")}},
        {"angle that rounds to nothing",
         station(QStringLiteral("B"), QStringLiteral("1.00003")) + station(QStringLiteral("C"), QStringLiteral("0.00000")),
         {stationIs(0, Angle, ""), stationIs(LastStationAngle, "")}},
        {"no station record", distance(QStringLiteral("D=  100.000")),
         {knownIs(StartStation.name, ""), knownIs(EndOrientation.name, ""), knownIs(EndStation.name, ""),
          stationIs(LastStationName, ""), stationIs(0, Distance, "100.000")}},
    };
    // Each case gets a fresh emptied sheet, and SCOPED_TRACE labels failures with the case name.
    for (const Case& c : cases) {
        TraverseSheet sheet;
        exchange::emptySheetForRecord(sheet);
        fillSheetFromRecord(sheet, c.lines);
        SCOPED_TRACE(c.what);
        expectCells(sheet, c.cells);
    }
}

TEST(RecordLoad, StationsBeyondTheSheetAreDropped)
{
    // n station records, each followed by a distance record "D=i", then 2n instrument records
    // whose K values are 1 to 2n.
    auto stations = [](int n) {
        QStringList lines;
        for (int i = 1; i <= n; ++i) {
            lines += station(QStringLiteral("S%1").arg(i), QStringLiteral("%1.0000").arg(i), QStringLiteral("A"),
                             QStringLiteral("F%1").arg(i));
            lines += distance(QStringLiteral("D=%1").arg(i));
        }
        // Instrument records are taken in pairs per row, fore then back, so row 11 gets 2×11+1 =
        // 23 as fore instrument and 24 as back.
        for (int j = 1; j <= 2 * n; ++j)
            lines << QStringLiteral("YI QI K= %1      a= 1.6").arg(j) << QStringLiteral("-") << QStringLiteral("-")
                  << QStringLiteral("V %1").arg(QStringLiteral("0.1000"), 10);
        return lines;
    };
    TraverseSheet sheet;
    exchange::emptySheetForRecord(sheet);
    EXPECT_EQ(fillSheetFromRecord(sheet, stations(13)), 13);
    expectCells(sheet, {stationIs(11, Name, "S12"), stationIs(11, Angle, "12.0000"), stationIs(LastStationName, "S13"),
                        stationIs(LastStationAngle, "13.0000"), knownIs(EndStation.name, "S13"),
                        knownIs(EndOrientation.name, "F13"), stationIs(11, Distance, "12"),
                        stationIs(11, ForeInstrument, "23"), stationIs(11, BackInstrument, "24")});

    TraverseSheet longer;
    exchange::emptySheetForRecord(longer);
    // The count returned is 15 even though only 13 stations fit the sheet.
    EXPECT_EQ(fillSheetFromRecord(longer, stations(15)), 15);
    // The end station stays S13, the last one kept, while the end orientation comes from S15's
    // fore sight F15; in the PCY loader the end station name follows the file's final pair
    // instead.
    expectCells(longer, {stationIs(LastStationName, "S13"), stationIs(LastStationAngle, "13.0000"),
                         knownIs(EndStation.name, "S13"), knownIs(EndOrientation.name, "F15"),
                         stationIs(11, Distance, "12"),
                         stationIs(11, ForeInstrument, "23"), stationIs(11, BackInstrument, "24")});
}

TEST(RecordCommand, EmptiesLoadsAndLooksUp)
{
    test::TempHome home;
    TraverseSheet sheet;
    home.context.setSheet(&sheet);
    home.settings.WriteSetting(QStringLiteral("已知点成果="), QStringLiteral("d:\\yzdcg.txt"));
    test::writeGbk(QStringLiteral("d:\\yzdcg.txt"), QStringLiteral("A 10 20 30\r\nB 1 2 3\r\nC 4 5 6\r\n"));
    // "old" must be gone afterwards: emptying clears it and the known file has no D line to refill
    // it.
    sheet.setKnownText(EndOrientation.x, QStringLiteral("old"));

    CommandRegistry registry;
    exchange::registerLoaderCommands(registry);
    home.answerOpen({test::fixture("fixtures/loaders/traverse.SJ")});
    ASSERT_TRUE(registry.run(QStringLiteral("outcordnumber"), home.context));
    const QJsonObject dialog = home.ui.events()[0].toObject();
    EXPECT_EQ(dialog[QStringLiteral("title")].toString(), QStringLiteral("选择导线数据记录文件"));
    EXPECT_EQ(dialog[QStringLiteral("filter")].toString(), QStringLiteral("导线数据记录文件(*.SJ)|*.SJ"));
    expectCells(sheet, FourStations);
    expectCells(sheet, {knownIs(StartOrientation.x, "10"), knownIs(StartOrientation.y, "20"),
                        knownIs(StartStation.x, "1"), knownIs(StartStation.h, "3"), knownIs(EndStation.h, "6"),
                        knownIs(EndOrientation.x, "")});
    EXPECT_TRUE(home.ui.messages().isEmpty());

    // Cancel: the sheet stays.
    home.answerOpen({});
    // Cancelling runs nothing, so the sheet keeps the loaded cells instead of being emptied.
    ASSERT_TRUE(registry.run(QStringLiteral("outcordnumber"), home.context));
    expectCells(sheet, FourStations);

    // A file that cannot be read leaves the emptied sheet; the lookup runs.
    home.answerOpen({home.path(QStringLiteral("d:\\gone.SJ"))});
    exchange::outcordnumber_Click(home.context);
    // The sheet is emptied before the read fails. With the names blank the lookup finds nothing,
    // so the start orientation's x stays empty even though A is in the known file.
    expectCells(sheet, {stationIs(0, Name, ""), stationIs(LastStationName, ""), knownIs(StartStation.name, ""),
                        knownIs(StartOrientation.x, "")});
    EXPECT_TRUE(home.ui.messages().isEmpty());
}
