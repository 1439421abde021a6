/*
 * Tests reading an adjustment report (.CG) back into the traverse sheet with LoadTraverseReport,
 * and the commands that open one. Traverses are written as data-file lines and adjusted through
 * Command37_Click or dxpc to get a real report. The report is then loaded into a sheet and
 * compared cell by cell. Snapshot and fillWithOldData capture a sheet full of other text, so each
 * failure can be shown to leave it unchanged. The entry-point tests check which message and title
 * each caller shows for the same kinds of failure.
 */
#include "test_adjust_support.h"

#include "traverse/commands.h"
#include "traverse/report_loader.h"

#include "routines/routines.h"

#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::traverse;

namespace {

// The message shown when a chosen file is no loadable report. opendxfile_Click and opencommandfile
// both show it.
const QString kOpenFailed = QStringLiteral("文件打开错误！,请检查是否为正确的导线文件。");

// A traverse of N stations in data-file lines, every value in the form the
// report prints it, so a loaded sheet can be compared cell by cell. Known
// names hold capital X on purpose.
QStringList traverseDx(int N)
{
    // The first line is the start side: station name, X, Y, H, then the orientation point's name,
    // X and Y.
    QStringList dx;
    dx << QStringLiteral("JX3,1000.0000,1000.0000,50.000,AX,900.0000,1000.0000");
    // The second line is the end side in the same layout. Its X grows by 100 per station, so each
    // N closes elsewhere; for example N=4 gives 1300.0000 and 1400.0000.
    dx << QStringLiteral("CX9,%1,1000.2500,51.234,XD,%2,1000.5000")
              .arg(FormatFixed(1000.0 + 100.0 * (N - 1), 4), FormatFixed(1100.0 + 100.0 * (N - 1), 4));
    // N stations give N-1 observation rows of nine fields. The first row is named JX3 like the
    // start station, and later rows are T2, T3 and so on. Odd and even rows alternate their angle
    // and vertical values, so a swapped or shifted column shows.
    for (int k = 1; k <= N - 1; ++k) {
        const QString name = k == 1 ? QStringLiteral("JX3") : QStringLiteral("T%1").arg(k);
        dx << QStringLiteral("%1,%2,%3,%4,1.450,1.500,%5,1.520,1.450")
                  .arg(name, k % 2 ? QStringLiteral("179.5950") : QStringLiteral("180.0010"),
                       FormatFixed(100.0 + k * 0.123, 3), k % 2 ? QStringLiteral("0.1230") : QStringLiteral("-0.0512"),
                       k % 2 ? QStringLiteral("-0.1245") : QStringLiteral("0.0000"));
    }
    // The closing line holds the last station's name and angle, the values that land in the two
    // last-station cells.
    dx << QStringLiteral("CX9,180.0000");
    return dx;
}

// Each Loader gives a test its own report home, with sheet and UI record; messages lists what the
// UI has shown so far.
struct Loader : test::ReportHome {
    // Adjusts the traverse through the sheet button; returns the report path.
    QString report(const QStringList& dx)
    {
        test::fillSheet(sheet, dx);
        Command37_Click(home.context);
        return paths::resolve(home.context.state().recentReport);
    }
    QStringList messages() const { return test::messageTexts(home.ui); }
};

// Records every known-point and station text plus grade, contour interval and rows in use, so ==
// tells whether a failed load touched anything.
struct Snapshot {
    QStringList text1, text5;
    QString grade, contour;
    int rows;
    explicit Snapshot(const TraverseSheet& s)
        : grade(s.grade()), contour(s.contourInterval()), rows(s.rowsInUse())
    {
        for (int i = 0; i < KnownCells; ++i)
            text1 << s.knownText(i);
        for (int i = 0; i < StationCells; ++i)
            text5 << s.stationText(i);
    }
    bool operator==(const Snapshot& o) const
    {
        return text1 == o.text1 && text5 == o.text5 && grade == o.grade && contour == o.contour && rows == o.rows;
    }
};

// A sheet full of other data, every row shown.
void fillWithOldData(TraverseSheet& sheet)
{
    // All rows are shown first, so the rows in use differ from a freshly loaded sheet's. Every
    // cell also gets a distinct text, so any overwritten cell shows.
    sheet.showAllRows();
    for (int i = 0; i < KnownCells; ++i)
        sheet.setKnownText(i, QStringLiteral("old%1").arg(i));
    for (int i = 0; i < StationCells; ++i)
        sheet.setStationText(i, QStringLiteral("o%1").arg(i));
}

} // namespace

TEST(ReportLoader, EveryTraverseTheSheetHoldsComesBackFromItsReport)
{
    // Two stations is the smallest traverse. Thirteen is the most the sheet holds: twelve grid
    // rows plus the last station.
    for (int N = 2; N <= 13; ++N) {
        Loader run;
        const QStringList dx = traverseDx(N);
        const QString report = run.report(dx);
        ASSERT_TRUE(run.messages().isEmpty()) << N << ": " << run.messages().join(QLatin1Char('|')).toStdString();

        TraverseSheet loaded;
        loaded.clearSheet();
        // The new sheet is cleared first, so any text found later came from the report.
        ASSERT_EQ(LoadTraverseReport(loaded, report), LoadFailure::None) << N;

        const QStringList b = dx[0].split(QLatin1Char(','));
        const QStringList c = dx[1].split(QLatin1Char(','));
        // The sheet orders each side as orientation name, X, Y, then station name, X, Y, H. So the
        // fields of each known line are reordered, with b[4..6] before b[0..3], and likewise for
        // c.
        const QStringList known = {b[4], b[5], b[6], b[0], b[1], b[2], b[3], c[4], c[5], c[6], c[0], c[1], c[2], c[3]};
        for (int i = 0; i < KnownCells; ++i)
            EXPECT_EQ(loaded.knownText(i), known[i]) << "N=" << N << " Text1 " << i;
        for (int r = 0; r < N - 1; ++r) {
            const QStringList f = dx[2 + r].split(QLatin1Char(','));
            for (int col = 0; col < 9; ++col) {
                // Columns 3 and 6, the vertical values, are compared as their leading number
                // printed with four decimals; every other column is compared as typed.
                const QString expected = col == 3 || col == 6 ? FormatFixed(LeadingNumber(f[col]), 4) : f[col];
                EXPECT_EQ(loaded.stationText(stationCell(r, Column(col))), expected) << "N=" << N << " row " << r << " col " << col;
            }
        }
        // From row N-1 to the grid end every cell must be empty, since only N-1 rows were
        // adjusted. For N=13 this range is empty.
        for (int i = stationCell(N - 1, Column::Name); i < GridCells; ++i)
            EXPECT_TRUE(loaded.stationText(i).isEmpty()) << "N=" << N << " cell " << i;
        // The last-station cells keep the report's blanks around the values.
        EXPECT_EQ(loaded.stationText(LastStationName), QStringLiteral("CX9       ")) << N;
        EXPECT_EQ(loaded.stationText(LastStationAngle), QStringLiteral(" 180.0000")) << N;
    }
}

// Mends a half-loaded sheet: the report is read whole before any cell is written.
TEST(ReportLoader, AReportTooLongForTheSheetFailsAndLeavesTheSheetAsItWas)
{
    Loader run;
    // Fourteen stations only fit a data file, not the sheet.
    QStringList dx = traverseDx(13);
    // T13 goes before the closing line. That gives fourteen stations and thirteen rows, one more
    // than the grid's twelve.
    dx.insert(dx.size() - 1, QStringLiteral("T13,180.0000,100.000,0,1.450,1.500,0,1.520,1.450"));
    const QString path = run.home.path(QStringLiteral("long.dx"));
    // The data file ends with an EOF line. dxpc adjusts it straight from the file, so the sheet
    // that cannot hold it is never needed.
    writeTextLines(path, QStringList(dx) << QStringLiteral("EOF"));
    dxpc(run.home.context, path);
    ASSERT_TRUE(run.messages().isEmpty()) << run.messages().join(QLatin1Char('|')).toStdString();
    const QString report = run.home.context.state().recentReport;

    fillWithOldData(run.sheet);
    const Snapshot before(run.sheet);
    // The load fails as Other and the snapshot stays equal; this holds only if the report is
    // parsed whole before a cell is written.
    EXPECT_EQ(LoadTraverseReport(run.sheet, paths::resolve(report)), LoadFailure::Other);
    EXPECT_TRUE(Snapshot(run.sheet) == before);

    run.home.answerOpen({report});
    // The open command turns the same failure into the open-failed message.
    opendxfile_Click(run.home.context);
    EXPECT_EQ(run.messages(), QStringList{kOpenFailed});
    EXPECT_TRUE(Snapshot(run.sheet) == before);
}

// Mends a sheet that showed an earlier traverse's rows under a shorter report.
TEST(ReportLoader, AShortReportEmptiesTheRowsBelowItButKeepsGradeAndRowsShown)
{
    Loader run;
    // Five stations give four rows, cells 0 to 35. Row 4 starts at cell 36, so every cell from
    // there to the grid end at 108 must be emptied.
    const QString report = run.report(traverseDx(5));
    fillWithOldData(run.sheet);
    run.sheet.setGrade(QStringLiteral("二级图根"));
    run.sheet.setContourInterval(QStringLiteral("1.0"));

    ASSERT_EQ(LoadTraverseReport(run.sheet, report), LoadFailure::None);
    EXPECT_EQ(run.sheet.stationText(stationCell(0, Column::Name)), QStringLiteral("JX3"));
    EXPECT_EQ(run.sheet.stationText(stationCell(3, Column::Name)), QStringLiteral("T4"));
    for (int i = 36; i < 108; ++i)
        EXPECT_TRUE(run.sheet.stationText(i).isEmpty()) << i;
    EXPECT_EQ(run.sheet.grade(), QStringLiteral("二级图根"));
    EXPECT_EQ(run.sheet.contourInterval(), QStringLiteral("1.0"));
    // The load rewrites texts only. All twelve rows shown by fillWithOldData stay shown, and grade
    // and contour interval keep the values set before the load.
    EXPECT_EQ(run.sheet.rowsInUse(), 12);
}

TEST(ReportLoader, FilesThatAreNoReportFailWithTheirKind)
{
    test::TempHome home;
    // Plain text with no report section in it.
    writeTextLines(home.path(QStringLiteral("notes.txt")), {QStringLiteral("hello"), QStringLiteral("world")});
    // An empty file with the report extension.
    writeFileBytes(home.path(QStringLiteral("empty.CG")), QByteArray());
    // Known points without "H=" on B.
    writeTextLines(home.path(QStringLiteral("cut.CG")),
                   {QStringLiteral("--------------------------------已知点数据----------------------------------"),
                    QString(), QStringLiteral("B  X=1.0000    Y=2.0000"), QStringLiteral("A  X=1.0000    Y=2.0000"),
                    QStringLiteral("C  X=1.0000    Y=2.0000    H=3.000"), QStringLiteral("D  X=1.0000    Y=2.0000")});
    // A figure too large for a double, where the sheet would take it as
    // typed and where it would read as 0.
    const QString known = QStringLiteral("--------------------------------已知点数据----------------------------------");
    const QString vertical =
        QStringLiteral("[ Name ]   [ S ]      [V往]      [i]      [ ν ]     [V返]      [i]      [ν]");
    // An overflowing figure in a known-point X must fail the whole load, as must one in a
    // vertical-observation row.
    writeTextLines(home.path(QStringLiteral("hugeX.CG")),
                   {known, QString(), QStringLiteral("B  X=1.0000    Y=2.0000    H=3.000"),
                    QStringLiteral("A  X=1e400    Y=2.0000"), QStringLiteral("C  X=1.0000    Y=2.0000    H=3.000"),
                    QStringLiteral("D  X=1.0000    Y=2.0000"), QString(), vertical, QStringLiteral(" JX3")});
    writeTextLines(home.path(QStringLiteral("hugeV.CG")),
                   {vertical, QStringLiteral(" JX3"), QStringLiteral("T2").leftJustified(18) + QStringLiteral("1E400")});
    struct Case {
        const char* file;
        LoadFailure kind;
    } cases[] = {
        {"notes.txt", LoadFailure::Other},
        {"hugeX.CG", LoadFailure::Other},
        {"hugeV.CG", LoadFailure::Other},
        {"empty.CG", LoadFailure::Other},
        {"cut.CG", LoadFailure::Other},
        {"missing.CG", LoadFailure::Missing},
        {"nofolder/missing.CG", LoadFailure::Missing},
    };
    // Each case starts from a full old sheet. A missing file, even under a folder that does not
    // exist, is Missing; each other case is Other, and none may change the sheet.
    for (const Case& c : cases) {
        TraverseSheet sheet;
        fillWithOldData(sheet);
        const Snapshot before(sheet);
        EXPECT_EQ(LoadTraverseReport(sheet, home.path(QString::fromLatin1(c.file))), c.kind) << c.file;
        EXPECT_TRUE(Snapshot(sheet) == before) << c.file;
    }
}

TEST(ReportLoader, EntryPointsReportFailuresInTheirOwnWords)
{
    Loader run;
    const QString report = run.report(traverseDx(4));
    writeTextLines(run.home.path(QStringLiteral("notes.txt")), {QStringLiteral("hello")});

    // Recent entry: missing file, then a file that is no report.
    run.home.context.state().recentReport = run.home.path(QStringLiteral("gone.CG"));
    // A missing recent report gives the not-found message, and a file that is no report gives the
    // unknown-error message, both under the error title.
    filelist_Click(run.home.context);
    run.home.context.state().recentReport = run.home.path(QStringLiteral("notes.txt"));
    filelist_Click(run.home.context);
    EXPECT_EQ(run.messages(), (QStringList{QStringLiteral("找不到该文件！"), QStringLiteral("未知的错误。")}));
    EXPECT_EQ(test::messageTitle(run.home.ui, 0), QStringLiteral("错误"));
    // Clearing the record makes the next checks see only the messages of the calls that follow.
    run.home.ui.clearRecord();

    // Command line: the quotes are dropped; without them the path is cut.
    run.sheet.clearSheet();
    QStringList order;
    // The callbacks record when opencommandfile invokes them. The quoted path loads, and a
    // successful load calls neither callback.
    opencommandfile(run.home.context, QLatin1Char('"') + report + QLatin1Char('"'), [&] { order << "stop"; },
                    [&] { order << "start"; });
    EXPECT_EQ(run.sheet.stationText(stationCell(0, Column::Name)), QStringLiteral("JX3"));
    EXPECT_TRUE(order.isEmpty());
    opencommandfile(run.home.context, report, [&] { order << "stop"; }, [&] { order << "start"; });
    // On failure the stop callback runs before the start callback, and the open-failed message is
    // shown under the hint title.
    EXPECT_EQ(order, (QStringList{QStringLiteral("stop"), QStringLiteral("start")}));
    EXPECT_EQ(run.messages(), QStringList{kOpenFailed});
    EXPECT_EQ(test::messageTitle(run.home.ui, 0), QStringLiteral("提示"));
    run.home.ui.clearRecord();

    // 打开成果文件: cancel does nothing; a choice becomes the recent report
    // even when it is no report.
    run.home.context.state().recentReport = QStringLiteral("before");
    // Cancel in the file dialog leaves the recent report alone and shows nothing.
    run.home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
    opendxfile_Click(run.home.context);
    EXPECT_EQ(run.home.context.state().recentReport, QStringLiteral("before"));
    EXPECT_TRUE(run.messages().isEmpty());
    run.home.answerOpen({run.home.path(QStringLiteral("notes.txt"))});
    opendxfile_Click(run.home.context);
    EXPECT_EQ(run.home.context.state().recentReport, run.home.path(QStringLiteral("notes.txt")));
    // The chosen path is also saved as setting Savelist1= with its ASCII letters upper-cased, even
    // though the load then fails.
    EXPECT_EQ(run.home.settings.ReadSetting(QStringLiteral("Savelist1=")),
              upperAscii(run.home.path(QStringLiteral("notes.txt"))));
    EXPECT_EQ(run.messages(), QStringList{kOpenFailed});
}

TEST(ReportLoader, KnownPointLinesSplitAtTheirTokensOnly)
{
    test::TempHome home;
    const QString marker = QStringLiteral("--------------------------------已知点数据----------------------------------");
    // The report lists start station, start orientation, end station, then end orientation. The
    // sheet stores each orientation first, so the expected list is in a different order than these
    // lines.
    writeTextLines(home.path(QStringLiteral("k.CG")),
                   {marker, QString(), QStringLiteral("         JX3      X=10.0000    Y=20.0000    H=3.000"),
                    QStringLiteral("         AXY      X=11.0000    Y=21.0000"),
                    QStringLiteral("                  X=12.0000    Y=22.0000    H=4.000"),
                    QStringLiteral("         HX=Y     X=13.0000    Y=23.0000"), QString(),
                    QStringLiteral("[ Name ]   [ S ]      [V往]      [i]      [ ν ]     [V返]      [i]      [ν]"),
                    QStringLiteral(" JX3")});
    TraverseSheet sheet;
    ASSERT_EQ(LoadTraverseReport(sheet, home.path(QStringLiteral("k.CG"))), LoadFailure::None);
    // Names holding X, Y or =, such as AXY and HX=Y, stay whole, so a line is split only at its
    // X=, Y= and H= tokens. The line with no name gives an empty end-station name.
    const QStringList expected = {QStringLiteral("AXY"), QStringLiteral("11.0000"), QStringLiteral("21.0000"),
                                  QStringLiteral("JX3"), QStringLiteral("10.0000"), QStringLiteral("20.0000"),
                                  QStringLiteral("3.000"), QStringLiteral("HX=Y"), QStringLiteral("13.0000"),
                                  QStringLiteral("23.0000"), QString(), QStringLiteral("12.0000"),
                                  QStringLiteral("22.0000"), QStringLiteral("4.000")};
    for (int i = 0; i < KnownCells; ++i)
        EXPECT_EQ(sheet.knownText(i), expected[i]) << i;
}

TEST(ReportLoader, OpeningAReportUsesTheSharedDialogWithTheTitleTheLastCommandLeft)
{
    Loader run;
    run.home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
    // selectdxfile_Click runs first, so its title is still set when opendxfile_Click opens the
    // shared dialog.
    selectdxfile_Click(run.home.context);
    run.home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
    opendxfile_Click(run.home.context);

    // Event 1 is the second dialog, the one opendxfile_Click opened. It keeps the title the
    // previous command left, but it carries its own report filter.
    const QJsonObject dialog = run.home.ui.events().at(1).toObject();
    EXPECT_EQ(dialog.value(QStringLiteral("title")).toString(), QStringLiteral("打开导线文件"));
    EXPECT_EQ(dialog.value(QStringLiteral("filter")).toString(), QStringLiteral("平差结果文件(*.CG)|*.CG"));
    // The next command finds what this one left.
    EXPECT_EQ(run.home.context.state().commonDialog.filter, QStringLiteral("平差结果文件(*.CG)|*.CG"));
}
