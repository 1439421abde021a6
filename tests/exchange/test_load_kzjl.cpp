/*
 * Tests fillSheetFromKzjl and the loader commands that wrap it. The function reads a report's
 * lines into a TraverseSheet and returns a KzjlLoad whose outcome is Loaded, Declined or Stopped,
 * with a reason. Reports come from fixtures or from report(), which writes only the blocks the
 * loader looks for. Sheets are often preset so that a stopped load shows which cells were written
 * and which kept their text. Questions go through home.ui, so answers are set before the call and
 * messages are read after it.
 */
#include "exchange/load_kzjl.h"
#include "exchange/loaders_commands.h"

#include "platform/commands.h"
#include "platform/text_file.h"
#include "sheet_cells.h"
#include "test_support.h"
#include "traverse/sheet.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace kelvor;
using kelvor::exchange::fillSheetFromKzjl;
using kelvor::exchange::KzjlLoad;
using namespace kelvor::test::sheet_names;

namespace {

QStringList sixStations()
{
    return readTextLines(test::fixture("fixtures/loaders/kzjl_six.txt"));
}

// Every text of the sheet, to compare whole sheets.
QStringList snapshot(const TraverseSheet& sheet)
{
    // Known cells come first, then station cells, by index, so two snapshots are equal only if no
    // text changed.
    QStringList all;
    for (int i = 0; i < traverse::KnownCells; ++i)
        all << sheet.knownText(i);
    for (int i = 0; i < traverse::StationCells; ++i)
        all << sheet.stationText(i);
    return all;
}

void preset(TraverseSheet& sheet)
{
    // Each text carries its cell's index, e.g. station cell 3 reads "c3". An expected "c<i>" value
    // therefore names a cell the loader left alone.
    for (int i = 0; i < traverse::KnownCells; ++i)
        sheet.setKnownText(i, QStringLiteral("k%1").arg(i));
    for (int i = 0; i < traverse::StationCells; ++i)
        sheet.setStationText(i, QStringLiteral("c%1").arg(i));
}

// The "station record cut" case ends the fixture right after the last line equal to this rule.
const QString Bar = QString(30, QChar(0x2501)); // the report's "━" rule

// A report of n stations S1..Sn: station records and angle blocks (angle
// "<i>.0000", back sight S<i-1>, fore sight S<i+1>), optionally a vertical
// block per station (instrument 1.5; +5 back 0.1000 at 1.6, +6 fore 0.2000
// at 1.7) and a one-distance block (100 + i) closing each station but the
// last, whose "━" is the next station's record.
QStringList report(int n, bool verticals = false, bool distances = false)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i) {
        lines << QStringLiteral("━━━━━━") << QStringLiteral("测站：S%1").arg(i);
        // A negative width in arg pads on the right. For i = 2 this gives "1S1" padded to 18
        // characters, then "S3" padded to 10 and "2.0000" right-aligned in 11.
        lines << QStringLiteral("测回数：1") << QStringLiteral("测回 照准点")
              << QStringLiteral("1%1").arg(QStringLiteral("S%1").arg(i - 1), -17)
              << QStringLiteral("%1%2").arg(QStringLiteral("S%1").arg(i + 1), -10).arg(
                     QStringLiteral("%1.0000").arg(i), 11);
        // Counting the block header as +0, the instrument height is at +2, the B row at +5 and the
        // F row at +6. Each row has its letter and 35 blanks, then the target height in 12 columns
        // and the angle in the last 9.
        if (verticals)
            lines << QStringLiteral("垂 直 角 观 测 记 录") << QStringLiteral("-")
                  << QStringLiteral("仪器高%1").arg(QStringLiteral("1.5"), 35) << QStringLiteral("-")
                  << QStringLiteral("-")
                  << QStringLiteral("B%1%2%3").arg(QString(), -35).arg(QStringLiteral("1.6"), -12).arg(
                         QStringLiteral("0.1000"), 9)
                  << QStringLiteral("F%1%2%3").arg(QString(), -35).arg(QStringLiteral("1.7"), -12).arg(
                         QStringLiteral("0.2000"), 9);
        // The mean distance is at +4, right-aligned in 10 columns. Because of i < n, n stations
        // give n − 1 distance blocks.
        if (distances && i < n)
            lines << QStringLiteral("距 离 观 测 记 录") << QStringLiteral("-") << QStringLiteral("-")
                  << QStringLiteral("-") << QStringLiteral("平均距离%1").arg(100 + i, 10);
    }
    return lines;
}

// The six-station fixture gives start B, end C and orientations A and D. Rows 0 to 4 are filled,
// row 5 is blank, and the last station C goes to the separate LastStation cells.
const std::vector<Cell> SixStations = {
    knownIs(StartStation.name, "B"), knownIs(EndStation.name, "C"), knownIs(StartOrientation.name, "A"),
    knownIs(EndOrientation.name, "D"),
    stationIs(0, Name, "B"), stationIs(1, Name, "P1"), stationIs(2, Name, "P2"), stationIs(3, Name, "P3"),
    stationIs(4, Name, "P4"), stationIs(5, Name, ""),
    stationIs(0, Angle, "0.00000"), stationIs(1, Angle, "200.12300"), stationIs(2, Angle, "150.00000"),
    stationIs(3, Angle, "190.10100"), stationIs(4, Angle, "178.59590"),
    stationIs(5, Angle, ""), stationIs(LastStationName, "C"), stationIs(LastStationAngle, "95.30200"),
    // distances reduced by the sight tables; the last station's own row has none
    stationIs(0, Distance, "125.281"), stationIs(1, Distance, "199.970"), stationIs(2, Distance, "149.994"),
    stationIs(3, Distance, "179.998"), stationIs(4, Distance, "99.485"), stationIs(5, Distance, ""),
    // fore sights: row 0 from the first vertical block's +5, later rows from +6
    stationIs(0, ForeVertical, "2.3000"), stationIs(0, ForeInstrument, "1.450"), stationIs(0, ForeTarget, "1.600"),
    stationIs(1, ForeVertical, "-1.0000"), stationIs(1, ForeInstrument, "1.520"), stationIs(1, ForeTarget, "1.620"),
    stationIs(2, ForeVertical, "0.3000"), stationIs(2, ForeInstrument, "1.530"), stationIs(2, ForeTarget, "1.640"),
    stationIs(3, ForeVertical, "-0.1500"), stationIs(3, ForeInstrument, "1.540"), stationIs(3, ForeTarget, "1.660"),
    stationIs(4, ForeVertical, "1.0000"), stationIs(4, ForeInstrument, "1.550"), stationIs(4, ForeTarget, "1.680"),
    stationIs(5, ForeVertical, ""), stationIs(5, ForeInstrument, ""), stationIs(5, ForeTarget, ""),
    // back sights from the next station's +5
    stationIs(0, BackVertical, "-2.2950"), stationIs(0, BackInstrument, "1.520"), stationIs(0, BackTarget, "1.610"),
    stationIs(1, BackVertical, "1.0010"), stationIs(1, BackInstrument, "1.530"), stationIs(1, BackTarget, "1.630"),
    stationIs(2, BackVertical, "-0.2959"), stationIs(2, BackInstrument, "1.540"), stationIs(2, BackTarget, "1.650"),
    stationIs(3, BackVertical, "0.1459"), stationIs(3, BackInstrument, "1.550"), stationIs(3, BackTarget, "1.670"),
    stationIs(4, BackVertical, "-0.5959"), stationIs(4, BackInstrument, "1.480"), stationIs(4, BackTarget, "1.690"),
};

} // namespace

TEST(KzjlLoad, SixStationsFillTheSheet)
{
    test::TempHome home;
    TraverseSheet sheet;
    // Row 6 is beyond the rows six stations touch; its "kept" name must survive the load.
    sheet.setStationText(stationCell(6, Name), QStringLiteral("kept"));
    const KzjlLoad load = fillSheetFromKzjl(sheet, sixStations(), home.ui);
    EXPECT_EQ(load.outcome, KzjlLoad::Loaded) << load.reason.toStdString();
    expectCells(sheet, SixStations);
    EXPECT_EQ(sheet.stationText(stationCell(6, Name)), QStringLiteral("kept"));
    EXPECT_TRUE(home.ui.messages().isEmpty());
}

TEST(KzjlLoad, RepeatedStationAsks)
{
    const QString question = QStringLiteral("发现重复测站：P2\r\n是否继续？");
    const QStringList report = readTextLines(test::fixture("fixtures/loaders/kzjl_repeat.txt"));
    {
        // No: the sheet stays as it was.
        test::TempHome home;
        TraverseSheet sheet;
        // Presetting every cell and taking a snapshot lets the No answer be shown to change
        // nothing.
        preset(sheet);
        const QStringList before = snapshot(sheet);
        home.answer(QStringLiteral("button"), QStringLiteral("No"));
        EXPECT_EQ(fillSheetFromKzjl(sheet, report, home.ui).outcome, KzjlLoad::Declined);
        EXPECT_EQ(snapshot(sheet), before);
        const QJsonArray m = home.ui.messages();
        ASSERT_EQ(m.size(), 1);
        EXPECT_EQ(m[0].toObject()[QStringLiteral("text")].toString(), question);
        EXPECT_EQ(m[0].toObject()[QStringLiteral("title")].toString(), QStringLiteral("提示"));
        EXPECT_EQ(m[0].toObject()[QStringLiteral("icon")].toString(), QStringLiteral("critical"));
        EXPECT_EQ(m[0].toObject()[QStringLiteral("buttons")].toString(), QStringLiteral("YesNo"));
    }
    {
        // Yes: P2 in two rows.
        test::TempHome home;
        TraverseSheet sheet;
        home.answer(QStringLiteral("button"), QStringLiteral("Yes"));
        EXPECT_EQ(fillSheetFromKzjl(sheet, report, home.ui).outcome, KzjlLoad::Loaded);
        // With Yes, both P2 records get rows (2 and 3), and the last station still lands in
        // LastStationName.
        expectCells(sheet, {stationIs(2, Name, "P2"), stationIs(3, Name, "P2"), stationIs(LastStationName, "C")});
    }
    {
        // The same name in records that are not consecutive asks nothing.
        test::TempHome home;
        TraverseSheet sheet;
        QStringList lines = sixStations();
        // The fixture pads station names to 10 columns. ASSERT_GT ends the case before an index of
        // -1 could be written through.
        const qsizetype p3 = lines.indexOf(QStringLiteral("测站：%1仪器：TS02").arg(QStringLiteral("P3"), -10));
        ASSERT_GT(p3, 0);
        lines[p3] = QStringLiteral("测站：%1仪器：TS02").arg(QStringLiteral("P1"), -10);
        EXPECT_EQ(fillSheetFromKzjl(sheet, lines, home.ui).outcome, KzjlLoad::Loaded);
        EXPECT_TRUE(home.ui.messages().isEmpty());
        // P1 now sits in rows 1 and 3 with P2 between, and no question is asked.
        EXPECT_EQ(sheet.stationText(stationCell(3, Name)), QStringLiteral("P1"));
    }
}

TEST(KzjlLoad, StopsEarlyKeepingWhatWasLoaded)
{
    const QStringList six = sixStations();
    // Every line starting with the marker made plain text.
    auto without = [&](const QString& marker) {
        QStringList l = six;
        for (QString& s : l)
            if (s.trimmed().startsWith(marker))
                s = QStringLiteral("x");
        return l;
    };
    auto cutAfter = [&](const QString& marker, int keep) {
        // Keeps everything up to the last line equal to the marker plus keep lines after it, so
        // the last such block is cut short.
        const qsizetype at = six.lastIndexOf(marker);
        return six.mid(0, at + 1 + keep);
    };
    struct Case {
        const char* what;
        QStringList lines;
        const char* reason;
        std::vector<Cell> cells; // what stays
    };
    // Together the cases show the loading order: names, angles, distances, vertical blocks, then
    // the sight-table reduction. A stop keeps earlier work. Without angle blocks, B and C are in
    // but Angle keeps c1. Without vertical blocks, distances stay unreduced (125.400 against
    // 125.281 in a full load). A cut sight table leaves rows 0 to 2 reduced but row 4 at 99.500,
    // although its back vertical is written. Fourteen stations fill twelve rows and S13 as last
    // station, but stop before the end station and the angles.
    const Case cases[] = {
        {"no station record", report(0) << QStringLiteral("距 离 观 测 记 录"), "没有找到测站记录",
         {stationIs(0, Name, "c0"), knownIs(StartStation.name, "k3")}},
        {"no angle block", without(QStringLiteral("测回")), "没有找到水平角观测记录",
         {stationIs(0, Name, "B"), stationIs(LastStationName, "C"), knownIs(EndStation.name, "C"),
          stationIs(0, Angle, "c1"), knownIs(StartOrientation.name, "k0")}},
        {"no distance block", without(QStringLiteral("距 离 观 测 记 录")), "没有找到距离观测记录",
         {stationIs(0, Name, "B"), stationIs(LastStationAngle, "95.30200"), knownIs(EndOrientation.name, "D"),
          stationIs(0, Distance, "c2"), stationIs(0, ForeVertical, "c3")}},
        {"no vertical block", without(QStringLiteral("垂 直 角 观 测 记 录")), "没有找到垂直角观测记录",
         {stationIs(0, Distance, "125.400"), stationIs(4, Distance, "99.500"), stationIs(5, Distance, ""),
          stationIs(0, ForeVertical, "c3")}},
        {"station record cut", six.mid(0, six.lastIndexOf(Bar) + 1),
         "测站记录不完整", {stationIs(0, Name, "c0")}},
        {"distance block cut", cutAfter(QStringLiteral("距 离 观 测 记 录"), 3), "距离观测记录不完整",
         {stationIs(LastStationName, "C"), stationIs(0, Distance, "125.400"), stationIs(5, Distance, "c47"),
          stationIs(0, ForeVertical, "c3")}},
        {"sight table cut in +4 to +7",
         cutAfter(QStringLiteral("照准点   测回   盘左读数   盘右读数   指标差   垂直角"), 5), "照准点记录不完整",
         {stationIs(0, Distance, "125.281"), stationIs(1, Distance, "199.970"), stationIs(2, Distance, "149.994"),
          stationIs(4, Distance, "99.500"), stationIs(4, BackVertical, "-0.5959")}},
        {"fourteen stations", report(14), "测站记录超过13个",
         {stationIs(11, Name, "S12"), stationIs(LastStationName, "S13"), knownIs(StartStation.name, "S1"),
          knownIs(EndStation.name, "k10"), stationIs(0, Angle, "c1")}},
    };
    // Each case starts from a preset sheet. The reason is matched by containment, so only the
    // phrase is pinned.
    for (const Case& c : cases) {
        test::TempHome home;
        TraverseSheet sheet;
        preset(sheet);
        const KzjlLoad load = fillSheetFromKzjl(sheet, c.lines, home.ui);
        EXPECT_EQ(load.outcome, KzjlLoad::Stopped) << c.what;
        EXPECT_TRUE(load.reason.contains(QString::fromUtf8(c.reason))) << c.what << ": " << load.reason.toStdString();
        SCOPED_TRACE(c.what);
        expectCells(sheet, c.cells);
    }
}

TEST(KzjlLoad, ThirteenStationsFillTheLastStationDirectly)
{
    test::TempHome home;
    TraverseSheet sheet;
    // Thirteen stations load, while fourteen stop. S13 fills the last-station cells and becomes
    // the end station, with its fore sight S14 as end orientation. Row 11 keeps distance 112
    // unreduced, since no sight tables follow. Its fore vertical comes from S12's +6 row; its back
    // vertical, instrument and target (0.1000, 1.5, 1.6) come from S13's block.
    const QStringList lines = report(13, true, true);
    const KzjlLoad load = fillSheetFromKzjl(sheet, lines, home.ui);
    EXPECT_EQ(load.outcome, KzjlLoad::Loaded) << load.reason.toStdString();
    expectCells(sheet, {stationIs(11, Name, "S12"), stationIs(11, Angle, "12.0000"), stationIs(LastStationName, "S13"),
                        stationIs(LastStationAngle, "13.0000"), knownIs(EndStation.name, "S13"),
                        knownIs(EndOrientation.name, "S14"), stationIs(11, Distance, "112"),
                        stationIs(11, ForeVertical, "0.2000"), stationIs(11, BackVertical, "0.1000"),
                        stationIs(11, BackInstrument, "1.5"),
                        stationIs(11, BackTarget, "1.6")});
}

TEST(KzjlLoad, ReductionRules)
{
    // Sight table rows: target name in characters 1 to 8, vertical angle in
    // the last 10.
    auto sight = [](const char* name, const char* angle) {
        return QStringLiteral("%1   1   90.00000%2").arg(QString::fromUtf8(name), -8).arg(QString::fromUtf8(angle), 10);
    };
    auto table = [&](const QString& s1, const QString& s2, const char* s8) {
        // Line +0 is the table header, +2 and +3 hold S1 and S2, and +8 holds S8. "-" lines fill
        // the rest, ten lines in all.
        return QStringList{QStringLiteral("照准点   测回   盘左读数   盘右读数"), QStringLiteral("-"), s1, s2,
                           QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"),
                           sight(s8, "0"), QStringLiteral("-")};
    };
    // Six stations; rows 0 to 3 hold the distances 100, 200, 300, 400.
    QStringList base = report(6, true);
    // Each added block supplies its +4 and +5 lines. report(6, true) writes no distance, so rows 4
    // and 5 stay empty.
    base << QStringLiteral("距 离 观 测 记 录") << QStringLiteral("-") << QStringLiteral("-")
         << QStringLiteral("-") << QStringLiteral("100") << QStringLiteral("200")
         << QStringLiteral("距 离 观 测 记 录") << QStringLiteral("-") << QStringLiteral("-")
         << QStringLiteral("-") << QStringLiteral("300") << QStringLiteral("400");

    struct Case {
        const char* what;
        QStringList tables;
        std::vector<Cell> cells;
    };
    // The numbers follow the cosine of the vertical angle, written to three decimals: 100 at 60
    // gives 50.000, and 200 at 0 gives 200.000. A table reduces the counter's row with S1 and the
    // next row with S2, then moves the counter two rows. So the second table turns 300 and 400
    // into 150.000 and 200.000, and a skipped S2 still moves it.
    const Case cases[] = {
        {"S1 and S2 reduced, next table two rows on",
         table(sight("S0", "60"), sight("S2", "0"), "S0") + table(sight("S2", "60"), sight("S3", "60"), "S2"),
         {stationIs(0, Distance, "50.000"), stationIs(1, Distance, "200.000"), stationIs(2, Distance, "150.000"),
          stationIs(3, Distance, "200.000")}},
        {"S2 beginning with 距 is not reduced, yet the counter moves two",
         table(sight("S0", "60"), QStringLiteral("距离 200"), "S0") + table(sight("S2", "60"), sight("S3", "0"), "S2"),
         {stationIs(0, Distance, "50.000"), stationIs(1, Distance, "200"), stationIs(2, Distance, "150.000"),
          stationIs(3, Distance, "400.000")}},
        {"S2 matching S8 reduces the row the counter stands on",
         table(sight("S0", "0"), sight("S9", "60"), "S9"),
         {stationIs(0, Distance, "50.000"), stationIs(1, Distance, "200")}},
        {"no match reduces nothing", table(sight("S0", "60"), sight("S2", "60"), "X"),
         {stationIs(0, Distance, "100"), stationIs(1, Distance, "200")}},
        {"a table cut before S8 reduces nothing",
         table(sight("S0", "60"), sight("S2", "60"), "S0").mid(0, 8), {stationIs(0, Distance, "100"),
                                                                       stationIs(1, Distance, "200")}},
    };
    // In case three, S8 names S9, which matches S2 rather than S1. S2's 60 then goes to the
    // counter's row, row 0 becomes 50.000, and row 1 keeps its text "200". When S8 matches neither
    // row, or the table stops before +8, no row changes and the load still succeeds.
    for (const Case& c : cases) {
        test::TempHome home;
        TraverseSheet sheet;
        const KzjlLoad load = fillSheetFromKzjl(sheet, base + c.tables, home.ui);
        EXPECT_EQ(load.outcome, KzjlLoad::Loaded) << c.what << ": " << load.reason.toStdString();
        SCOPED_TRACE(c.what);
        expectCells(sheet, c.cells);
    }

    // A vertical angle that is no number rewrites the distance unreduced,
    // after DmsToDegrees's message.
    {
        test::TempHome home;
        TraverseSheet sheet;
        // The angle "x" draws one 错误！！ message. Row 0 is still rewritten in three-decimal form as
        // 100.000, and row 1 is reduced at 0 to 200.000.
        EXPECT_EQ(fillSheetFromKzjl(sheet, base + table(sight("S0", "x"), sight("S2", "0"), "S0"), home.ui).outcome,
                  KzjlLoad::Loaded);
        expectCells(sheet, {stationIs(0, Distance, "100.000"), stationIs(1, Distance, "200.000")});
        ASSERT_EQ(home.ui.messages().size(), 1);
        EXPECT_EQ(home.ui.messages()[0].toObject()[QStringLiteral("text")].toString(), QStringLiteral("错误！！"));
    }
    // An empty Distance the reduction reaches becomes 0.000.
    {
        test::TempHome home;
        TraverseSheet sheet;
        // The first two tables use rows 0 to 3, so the third table's counter stands on rows 4 and
        // 5, which have no value.
        const QStringList tables = table(sight("S0", "0"), sight("S2", "0"), "S0")
            + table(sight("S2", "0"), sight("S3", "0"), "S2") + table(sight("S4", "0"), sight("S5", "0"), "S4");
        EXPECT_EQ(fillSheetFromKzjl(sheet, base + tables, home.ui).outcome, KzjlLoad::Loaded);
        expectCells(sheet, {stationIs(3, Distance, "400.000"), stationIs(4, Distance, "0.000"),
                            stationIs(5, Distance, "0.000")});
    }
}

TEST(KzjlCommand, LoadsThenLooksUpOrReportsAStop)
{
    test::TempHome home;
    TraverseSheet sheet;
    home.context.setSheet(&sheet);
    // After a full load, the command looks up B and C in the file named by this setting. Their
    // three numbers go to the x, y and h of the start and end stations.
    home.settings.WriteSetting(QStringLiteral("已知点成果="), QStringLiteral("d:\\yzdcg.txt"));
    test::writeGbk(QStringLiteral("d:\\yzdcg.txt"), QStringLiteral("B 1 2 3\r\nC 4 5 6\r\n"));

    CommandRegistry registry;
    exchange::registerLoaderCommands(registry);
    home.answerOpen({test::fixture("fixtures/loaders/kzjl_six.txt")});
    ASSERT_TRUE(registry.run(QStringLiteral("callcassdxmenu"), home.context));
    const QJsonObject dialog = home.ui.events()[0].toObject();
    EXPECT_EQ(dialog[QStringLiteral("title")].toString(), QStringLiteral("选择南方控制精灵数据"));
    EXPECT_EQ(dialog[QStringLiteral("filter")].toString(), QStringLiteral("文本文件(*.txt)|*.txt"));
    expectCells(sheet, SixStations);
    expectCells(sheet, {knownIs(StartStation.x, "1"), knownIs(StartStation.y, "2"), knownIs(StartStation.h, "3"),
                        knownIs(EndStation.x, "4"), knownIs(EndStation.y, "5"), knownIs(EndStation.h, "6")});
    EXPECT_TRUE(home.ui.messages().isEmpty());

    // A report without vertical blocks: the message, and no lookup.
    TraverseSheet second;
    home.context.setSheet(&second);
    QStringList lines = sixStations();
    // Without vertical block headers, the load stops. The message is a fixed prefix, the reason
    // and a note that loaded data stays. StartStation.x stays empty because no lookup follows a
    // stop.
    lines.removeAll(QStringLiteral("垂 直 角 观 测 记 录"));
    test::writeGbk(QStringLiteral("d:\\nov.txt"), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    home.answerOpen({home.path(QStringLiteral("d:\\nov.txt"))});
    ASSERT_TRUE(registry.run(QStringLiteral("removekzjlsj"), home.context));
    const QJsonArray m = home.ui.messages();
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].toObject()[QStringLiteral("text")].toString(),
              QStringLiteral("控制精灵数据没有全部调入：没有找到垂直角观测记录。\r\n已调入的数据保留在表中。"));
    EXPECT_EQ(m[0].toObject()[QStringLiteral("title")].toString(), QStringLiteral("错误"));
    EXPECT_EQ(m[0].toObject()[QStringLiteral("icon")].toString(), QStringLiteral("critical"));
    EXPECT_EQ(second.stationText(stationCell(0, Name)), QStringLiteral("B"));
    EXPECT_EQ(second.knownText(StartStation.x), QString());

    // Cancel ends silently.
    home.ui.clearRecord();
    home.answerOpen({});
    // After clearRecord, a cancelled dialog leaves no message; here the click is called directly,
    // not through the registry.
    exchange::callcassdxmenu_Click(home.context);
    EXPECT_TRUE(home.ui.messages().isEmpty());
}
