// GPS plane results: the report's result section, the point list, the
// baselines and the network drawing.
#include "coords/gps_results.h"

#include "cad/cad.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "cad_host.h"
#include "test_support.h"

#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::coords;
using kelvor::cad::Entity;
using kelvor::cad::EntityKind;
using kelvor::test::CadHost;
using kelvor::test::TempHome;
using kelvor::test::u;

namespace {

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

QStringList heading()
{
    // The marker line may carry blanks around it; the five lines after it are skipped before the
    // data, and a sixth line that is blank ends the reading, as SectionRules shows.
    return {u("any line"), u("    二维平差最后的结果   "), u("h1"), u("h2"), u("h3"), u("h4"), u("h5")};
}

// G001 with baselines to G002 and G003, then the two far points.
QStringList sampleReport()
{
    // Baseline lines are indented 23 blanks under the point they start from; the empty line ends
    // the section, so G009 after it is not read.
    return heading() + QStringList{u("G001      3381234.5671    519256.7894"), blanks(23) + u("G002"),
                                   blanks(23) + u("G003"), u("G002      3381300.1       519300.25"),
                                   u("G003      0.5             7.12345"), u(""), u("G009 1 2")};
}

// The expected list: three decimals and three blanks between fields, with 0.5 written .500 and
// 7.12345 rounded to 7.123.
const QStringList sampleRows = {u("G001   3381234.567   519256.789"), u("G002   3381300.100   519300.250"),
                                u("G003   .500   7.123")};

QString watchPath()
{
    return paths::scratch(u("watch.txt"));
}

} // namespace

TEST(GpsResults, SampleReportGivesThePointList)
{
    // The section holds each line as a point or a baseline, and gpsPlaneRows and gpsBaselines both
    // work from it.
    const auto section = readGpsAdjustmentResult(sampleReport());
    EXPECT_EQ(gpsPlaneRows(section), sampleRows);
    // Each baseline takes the point above it as its from end, so both start at G001.
    const auto b = gpsBaselines(section);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].from, u("G001"));
    EXPECT_EQ(b[0].to, u("G002"));
    EXPECT_EQ(b[1].to, u("G003"));
}

TEST(GpsResults, SectionRules)
{
    // rows are the expected plane rows and baselines the expected count of baselines.
    const struct {
        const char* name;
        QStringList lines;
        QStringList rows;
        int baselines;
    } cases[] = {
        {"no marker", {u("二维平差最后的结果 ."), u("h"), u("h"), u("h"), u("h"), u("h"), u("P1 1 2")}, {}, 0},
        {"inner blank differs", {u("二维平差 最后的结果"), u("h"), u("h"), u("h"), u("h"), u("h"), u("P1 1 2")}, {}, 0},
        {"sixth line empty ends everything", heading() + QStringList{u("  "), u("P1 1 2")} + heading().mid(1)
                                                 + QStringList{u("P2 1 2")},
         {}, 0},
        {"name only", heading() + QStringList{u("P1")}, {u("P1") + blanks(6)}, 0},
        {"tab makes one field", heading() + QStringList{u("P1\t1 2")}, {u("P1\t1   2.000   ")}, 0},
        {"indented past column 20 is a baseline", heading() + QStringList{u("P1 1 2"), blanks(20) + u("P2 1 2")},
         {u("P1   1.000   2.000")}, 1},
        {"non-blank at column 20 is a point", heading() + QStringList{blanks(19) + u("P2 1 2")}, {u("P2   1.000   2.000")},
         0},
        {"points only, to the end of the file", heading() + QStringList{u("A 51.2 7.12345"), u("B x 0.5")},
         {u("A   51.200   7.123"), u("B   x   .500")}, 0},
        {"heading cut short", {u("二维平差最后的结果"), u("h")}, {}, 0},
    };
    // A line with 20 leading blanks is a baseline and one with 19 a point; fields split on blanks
    // only, so a tab stays inside the name; a missing field comes out empty and a non-number such
    // as x is copied as typed; the marker must match after trimming, and a heading cut short
    // yields nothing.
    for (const auto& c : cases) {
        const auto section = readGpsAdjustmentResult(c.lines);
        EXPECT_EQ(gpsPlaneRows(section), c.rows) << c.name;
        EXPECT_EQ(int(gpsBaselines(section).size()), c.baselines) << c.name;
    }
}

TEST(GpsResults, CoordinatesTooLargeForANumberAreRefused)
{
    // Both values overflow a double, the upper-case E form too, and reading the section raises
    // error 321.
    for (const QString& point : {u("P1 1e400 2"), u("P1 1 -1E999")})
        EXPECT_EQ(test::errorOf([&] { readGpsAdjustmentResult(heading() + QStringList{point}); }), 321)
            << point.toStdString();
}

// A section is cut at its line limit; the lines after it are looked
// through for a further marker only.
TEST(GpsResults, SectionsEndAtTheirLineLimit)
{
    // Point lines named prefix plus n with both coordinates n; names keeps only the lines read as
    // points.
    auto points = [](const char* prefix, int n) {
        QStringList out;
        for (int i = 1; i <= n; ++i)
            out << u("%1%2 %2 %2").arg(QLatin1String(prefix)).arg(i);
        return out;
    };
    auto names = [](const std::vector<GpsResultLine>& section) {
        QStringList out;
        for (const GpsResultLine& r : section)
            if (r.point)
                out << r.name;
        return out;
    };
    // 3000 points each followed by a baseline to P0 make 6000 lines, and numbering from P0 puts
    // P899 at row 900.
    QStringList pairs = heading();
    for (int i = 0; i < 3000; ++i)
        pairs << u("P%1 %1 %1").arg(i) << blanks(20) + u("P0");
    // 949 point lines, a second marker with its five heading lines, then 40 Q points.
    const QStringList twoSections = heading() + points("P", 949) + heading().mid(1) + points("Q", 40);
    // Under the plane limit the first 900 lines give P1 to P900, the rest are passed over until
    // the second marker, which adds Q1 to Q40 for 940. Under the baseline limit all 949 lines fit
    // and the marker and five heading lines inside it are read as points, so 949 + 6 + 40 = 995
    // and row 901 is P901. An empty line past the limit does not stop the search for a marker.
    const struct {
        const char* name;
        QStringList lines;
        int limit;
        int rows;
        const char* last900; // the name of row 900, or of the last row when fewer
        const char* row901;  // "" when there is none
        int baselines;
    } cases[] = {
        {"949 lines, then a second section", twoSections, GpsPlaneLineLimit, 940, "P900", "Q1", 0},
        {"the same in the baseline pass", twoSections, GpsBaselineLineLimit, 995, "P900", "P901", 0},
        {"1000 lines without a further marker", heading() + points("P", 1000), GpsPlaneLineLimit, 900, "P900", "", 0},
        {"an empty line after the limit ends nothing", heading() + points("P", 900) + QStringList{u("")}
                                                           + heading().mid(1) + points("Q", 1),
         GpsPlaneLineLimit, 901, "P900", "Q1", 0},
        {"6000 lines of points and baselines", pairs, GpsBaselineLineLimit, 2500, "P899", "P900", 2500},
    };
    for (const auto& c : cases) {
        const auto section = readGpsAdjustmentResult(c.lines, c.limit);
        const QStringList rows = names(section);
        ASSERT_EQ(rows.size(), c.rows) << c.name;
        // qMin keeps the index inside rows, and value gives an empty string when there is no row
        // 901.
        EXPECT_EQ(rows[qMin(899, c.rows - 1)], u(c.last900)) << c.name;
        EXPECT_EQ(rows.value(900), u(c.row901)) << c.name;
        EXPECT_EQ(int(gpsBaselines(section).size()), c.baselines) << c.name;
    }
}

TEST(GpsResults, ListLookupAndTraceLine)
{
    const QStringList list = {u("G001   1.000   2.000"), u("g002   3.000   4.000"), u("G002   5.000   6.000"),
                              u("G002   7.000   8.000")};
    // findListedPoint matches the whole first field, so G00 finds nothing; case counts, so g002 is
    // passed over and the first G002 is returned.
    EXPECT_FALSE(findListedPoint(list, u("G00")));
    EXPECT_EQ(findListedPoint(list, u("G002"))->x, u("5.000")); // first of two, case counts
    const ListedPoint f = *findListedPoint(sampleRows, u("G001"));
    const ListedPoint t = *findListedPoint(sampleRows, u("G002"));
    // For each end the trace line holds the baseline's name for it, then the listed point's name
    // and coordinates, from end first.
    EXPECT_EQ(baselineTraceLine({u("G001"), u("G002")}, f, t),
              u("G001G001     3381234.567     519256.789     G002  G002       3381300.100     519300.250"));
}

TEST(GpsResults, PlaneCommandWritesTheListAndSaysSo)
{
    TempHome home;
    test::writeGbkLines(home.path(u("d:\\r.txt")), sampleReport());
    home.answerOpen({home.path(u("d:\\r.txt"))});
    dwar_gpsjx_pmcg_Click(home.context);
    // The plane command writes the rows GBK-encoded to the watch file, says so with no icon and
    // opens no text window; the dialog title and filter are read from the shared state.
    EXPECT_EQ(test::readBytes(watchPath()), test::gbkLines(sampleRows));
    const QJsonObject m = test::lastMessage(home);
    EXPECT_EQ(m.value("text").toString(), u("平面成果输出到Watch.txt文件中！"));
    EXPECT_EQ(m.value("title").toString(), u("提示"));
    EXPECT_EQ(m.value("icon").toString(), u("none"));
    EXPECT_TRUE(home.ui.textWindowFiles().isEmpty());
    const FileDialogRequest& d = home.context.state().commonDialog;
    EXPECT_EQ(d.title, u("选择二维平差计算结果文件"));
    EXPECT_EQ(d.filter, u("数据文件|*.txt"));
}

TEST(GpsResults, PlaneCommandOnAMissingReportShowsTheNumberOnly)
{
    TempHome home;
    writeTextLines(watchPath(), {u("old")});
    home.answerOpen({home.path(u("d:\\none.txt"))});
    // A report that does not exist ends in one box showing only the error number, and the watch
    // file keeps its old line.
    dwar_gpsjx_pmcg_Click(home.context);
    const QJsonArray m = home.ui.messages();
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].toObject().value("text").toString(), u("53"));
    EXPECT_EQ(m[0].toObject().value("icon").toString(), u("none"));
    EXPECT_EQ(readTextLines(watchPath()), QStringList{u("old")});
}

TEST(GpsNetwork, DrawsEachBaselineAndLeavesATrace)
{
    CadHost h;
    test::writeGbkLines(h.home.path(u("d:\\r.txt")), sampleReport());
    h.home.answerOpen({h.home.path(u("d:\\r.txt"))});
    dwar_gpsjx_Click(h.home.context);

    EXPECT_EQ(readTextLines(watchPath()), sampleRows);
    const auto all = h.ms().entities();
    ASSERT_EQ(all.size(), 2u);
    for (Entity* e : all)
        ASSERT_EQ(e->kind(), EntityKind::LwPolyline);
    // Each vertex is the listed second coordinate then the first, taken from the rounded list, so
    // G003 gives 7.123 and 0.5, not 7.12345.
    EXPECT_EQ(all[0]->Coordinates(), (std::vector<double>{519256.789, 3381234.567, 519300.25, 3381300.1}));
    EXPECT_EQ(all[1]->Coordinates(), (std::vector<double>{519256.789, 3381234.567, 7.123, 0.5}));
    // One trace line is kept per drawn baseline.
    const QStringList trace = readTextLines(h.home.path(u("d:\\66.txt")));
    ASSERT_EQ(trace.size(), 2);
    EXPECT_EQ(trace[0], u("G001G001     3381234.567     519256.789     G002  G002       3381300.100     519300.250"));
    EXPECT_TRUE(h.app.transcript().endsWith(u("\r\n共处理 2 条基线!")));
    QStringList zooms;
    for (const QString& e : h.app.events())
        if (e.startsWith(u("Zoom")))
            zooms << e.section(QLatin1Char(' '), 0, 0);
    // The view is zoomed to a window twice, then to extents, and the drawing is regenerated at
    // least once.
    EXPECT_EQ(zooms, (QStringList{u("ZoomWindow"), u("ZoomWindow"), u("ZoomExtents")}));
    EXPECT_GE(h.doc().regenCount(), 1);
    const QJsonObject m = test::lastMessage(h.home);
    EXPECT_EQ(m.value("text").toString(), u("已经完成操作！,生成Watch.txt坐标文件。"));
    EXPECT_EQ(m.value("icon").toString(), u("exclamation"));
}

TEST(GpsNetwork, PointsOnlyAndBaselinesToUnlistedPoints)
{
    {
    CadHost h;
    test::writeGbkLines(h.home.path(u("d:\\r.txt")),
                        heading() + QStringList{blanks(20) + u("G005"), u("G001 1 2"), blanks(20) + u("G007"),
                                                blanks(20) + u("G001")});
    h.home.answerOpen({h.home.path(u("d:\\r.txt"))});
    dwar_gpsjx_Click(h.home.context);

    ASSERT_EQ(h.ms().Count(), 1); // only G001-G001 has both ends listed
    EXPECT_TRUE(h.app.transcript().contains(u("基线-G005的端点不在列表中\r\n")));
    EXPECT_TRUE(h.app.transcript().contains(u("基线G001-G007的端点不在列表中\r\n")));
    EXPECT_EQ(readTextLines(h.home.path(u("d:\\66.txt"))).size(), 1);
    EXPECT_TRUE(h.app.transcript().endsWith(u("共处理 3 条基线!")));
    }
    CadHost points;
    test::writeGbkLines(points.home.path(u("d:\\r.txt")), heading() + QStringList{u("G001 1 2"), u("G002 3 4")});
    points.home.answerOpen({points.home.path(u("d:\\r.txt"))});
    // A section of points alone draws nothing and reports zero baselines.
    dwar_gpsjx_Click(points.home.context);
    EXPECT_EQ(points.ms().Count(), 0);
    EXPECT_TRUE(points.app.transcript().endsWith(u("共处理 0 条基线!")));
}

// The list holds the first 900 lines' points, the baselines are read up to
// 5000 lines: one under the 949th point line is drawn from a point the list
// does not hold.
TEST(GpsNetwork, BaselinesAreReadFurtherThanTheList)
{
    CadHost h;
    QStringList lines = heading();
    for (int i = 1; i <= 949; ++i)
        lines << u("P%1 %1 %1").arg(i);
    // A baseline under P949 back to P1: the watch list stops at 900 lines, the baseline is still
    // read, and since P949 is not in the list nothing is drawn.
    lines << blanks(20) + u("P1");
    test::writeGbkLines(h.home.path(u("d:\\r.txt")), lines);
    h.home.answerOpen({h.home.path(u("d:\\r.txt"))});
    dwar_gpsjx_Click(h.home.context);
    EXPECT_EQ(readTextLines(watchPath()).size(), 900);
    EXPECT_EQ(h.ms().Count(), 0);
    EXPECT_TRUE(h.app.transcript().contains(u("基线P949-P1的端点不在列表中\r\n")));
    EXPECT_TRUE(h.app.transcript().endsWith(u("共处理 1 条基线!")));
}

TEST(GpsNetwork, NoHostWritesTheListThenSaysSo)
{
    CadHost h;
    // With the host not running the list is still written first, then the host message is the only
    // box and no trace file is made.
    h.app.setRunning(false);
    test::writeGbkLines(h.home.path(u("d:\\r.txt")), sampleReport());
    h.home.answerOpen({h.home.path(u("d:\\r.txt"))});
    dwar_gpsjx_Click(h.home.context);
    EXPECT_EQ(readTextLines(watchPath()), sampleRows);
    const QJsonArray m = h.home.ui.messages();
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].toObject().value("text").toString(), u("AutoCAD 没有运行或版本不符合！"));
    EXPECT_FALSE(QFile::exists(h.home.path(u("d:\\66.txt"))));
}

TEST(GpsResults, CancelledDialogsEndSilently)
{
    // Cancelling the file dialog leaves either command silent and writes no watch file.
    for (auto run : {dwar_gpsjx_pmcg_Click, dwar_gpsjx_Click}) {
        CadHost h;
        h.answer("button", "Cancel");
        run(h.home.context);
        EXPECT_TRUE(h.home.ui.messages().isEmpty());
        EXPECT_FALSE(QFile::exists(watchPath()));
    }
}
