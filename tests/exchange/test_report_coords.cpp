/*
 * Tests batoutcgb_Click, which gathers the points of chosen .cg reports into watch.txt in the
 * scratch folder, along with readReportPoints and reportPointLine, the helpers behind it. Most
 * tests build a fresh TempHome and write the decimal settings QW_PM and QW_GC. They then script
 * the open dialog with answerOpen, run the command, and compare watch.txt, the recorded messages
 * and the text windows with what is expected. Reports come either from the fixtures folder or from
 * lines written inline, where plane supplies rows in the fixed layout of a plane table.
 */
#include "exchange/report_coords.h"

#include "test_support.h"

#include "platform/paths.h"
#include "platform/text_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::exchange;
using kelvor::test::crlfText;
using kelvor::test::writeGbkLines;

namespace {

// Decodes watch.txt as GBK, so expectations are plain QStrings that still carry the CRLF line
// ends.
QString watchText()
{
    return decodeGbk(test::readBytes(paths::scratch(QStringLiteral("watch.txt"))));
}

// Runs the command on fixture reports copied into one folder whose name has
// a blank, as a multiple selection would hand them over.
void runOn(test::TempHome& home, const QStringList& fixtures)
{
    // home.path turns the Windows-style name into a native path under the temporary home, so the
    // command sees a drive letter, a Chinese folder name and a blank.
    const QString folder = home.path(QStringLiteral("d:\\成果 2007"));
    QDir().mkpath(folder);
    QStringList chosen;
    for (const QString& f : fixtures) {
        const QString target = folder + QLatin1Char('/') + f;
        // A name with no fixture is not copied but is still chosen, so the command meets a missing
        // file; that is how missing.cg gives error 53. It also means an empty.cg written here
        // beforehand is not overwritten.
        if (QFile::exists(test::fixture(QStringLiteral("fixtures/") + f)))
            QFile::copy(test::fixture(QStringLiteral("fixtures/") + f), target);
        chosen << target;
    }
    // The dialog answer must be queued before the click, because the command asks for the files
    // first.
    home.answerOpen(chosen);
    batoutcgb_Click(home.context);
}

// Builds one plane-table row: the name padded to 9, a fixed block of four figures, X padded to 15,
// then Y; e.g. plane("B", "1.0", "1.0"). Changing the format string shifts the columns of every
// inline report below.
QString plane(const QString& name, const QString& x, const QString& y)
{
    return QStringLiteral(" %1+1.0000       +0.0   +1.0000     +0.0     %2%3")
        .arg(name.leftJustified(9), x.leftJustified(15), y);
}

} // namespace

// Of the four reports, only two_new.cg and three_new.cg add points, and they are listed in the
// order chosen. The other two add nothing and show no message. PM=3 and GC=2 give three decimals
// for X and Y and two for heights.
TEST(ReportCoordinates, ReportsChosenTogether)
{
    test::TempHome home;
    home.settings.WriteSetting(QStringLiteral("QW_PM="), QStringLiteral("3"));
    home.settings.WriteSetting(QStringLiteral("QW_GC="), QStringLiteral("2"));
    runOn(home, {QStringLiteral("two_new.cg"), QStringLiteral("no_new.cg"), QStringLiteral("not_a_report.cg"),
                 QStringLiteral("three_new.cg")});
    EXPECT_EQ(watchText(), crlfText({
                               "P1        456.123          345.600        12.35",
                               "P2        478.999          -12.500        13.01",
                               "Q1        610.000          510.000        21.00",
                               "Q2        620.000          520.000        22.00",
                               "Q3        630.000          530.000        23.00",
                           }));
    EXPECT_TRUE(home.ui.messages().isEmpty());
    EXPECT_EQ(home.ui.textWindowFiles(), QStringList{paths::scratch(QStringLiteral("watch.txt"))});
    // The first recorded UI event is the open dialog, so its title and filter can be checked.
    const QJsonObject dialog = home.ui.events()[0].toObject();
    EXPECT_EQ(dialog.value("title").toString(), "选择多个成果文件生成成果表");
    EXPECT_EQ(dialog.value("filter").toString(), "成果文件(*.cg)|*.cg");
}

// PM sets the decimals of X and Y, GC those of heights. "0", an empty value and "x" all give none,
// written with a trailing point: 345.6 becomes "346.".
TEST(ReportCoordinates, DecimalsFromTheSettings)
{
    struct Case {
        const char* pm;
        const char* gc;
        QString firstLine;
    };
    const QList<Case> cases = {
        {"0", "0", "P1        456.             346.           12."},
        {"", "", "P1        456.             346.           12."},
        {"4", "3", "P1        456.1234         345.6000       12.346"},
        {"x", "1", "P1        456.             346.           12.3"},
    };
    for (const Case& c : cases) {
        test::TempHome home;
        home.settings.WriteSetting(QStringLiteral("QW_PM="), QString::fromUtf8(c.pm));
        home.settings.WriteSetting(QStringLiteral("QW_GC="), QString::fromUtf8(c.gc));
        runOn(home, {QStringLiteral("two_new.cg")});
        // Only the first line is compared; the streamed pair tells which case failed.
        EXPECT_EQ(watchText().section(QStringLiteral("\r\n"), 0, 0), c.firstLine) << c.pm << "/" << c.gc;
    }
}

// The third line is R1 from no_height.cg. It has an empty height column even though two_new.cg,
// read just before, had heights.
TEST(ReportCoordinates, HeightsBelongToTheirOwnReport)
{
    test::TempHome home;
    home.settings.WriteSetting(QStringLiteral("QW_PM="), QStringLiteral("3"));
    home.settings.WriteSetting(QStringLiteral("QW_GC="), QStringLiteral("2"));
    runOn(home, {QStringLiteral("two_new.cg"), QStringLiteral("no_height.cg")});
    EXPECT_EQ(watchText().section(QStringLiteral("\r\n"), 2, 2), "R1        701.000          801.000        ");
}

// Each failure ends with one critical message carrying an error number and opens no text window.
// The old list is replaced either by the points of the reports read before the failure or by
// nothing.
TEST(ReportCoordinates, FailuresStopTheList)
{
    struct Case {
        const char* what;
        QStringList reports;
        QString message;
        QString watch; // what watch.txt holds afterwards
    };
    const QList<Case> cases = {
        {"a missing report", {"two_new.cg", "missing.cg", "three_new.cg"}, "错误号: 53",
         crlfText({"P1        456.123          345.600        12.35", "P2        478.999          -12.500        13.01"})},
        {"a report cut inside its table", {"cut.cg", "two_new.cg"}, "错误号: 62", QString()},
        {"an empty report", {"empty.cg"}, "错误号: 62", QString()},
    };
    for (const Case& c : cases) {
        test::TempHome home;
        home.settings.WriteSetting(QStringLiteral("QW_PM="), QStringLiteral("3"));
        home.settings.WriteSetting(QStringLiteral("QW_GC="), QStringLiteral("2"));
        // A known old list shows whether the command has replaced watch.txt by the time it fails.
        writeGbkLines(paths::scratch(QStringLiteral("watch.txt")), {QStringLiteral("old list")});
        // empty.cg has no fixture, so it is written empty into the chosen folder before runOn
        // lists it.
        if (c.reports.contains(QStringLiteral("empty.cg")))
            test::writeGbk(home.path(QStringLiteral("d:\\成果 2007\\empty.cg")), QString());
        runOn(home, c.reports);
        const QJsonArray m = home.ui.messages();
        ASSERT_EQ(m.size(), 1) << c.what;
        EXPECT_EQ(m[0].toObject().value("text").toString(), c.message) << c.what;
        EXPECT_EQ(m[0].toObject().value("title").toString(), "未知错误") << c.what;
        EXPECT_EQ(m[0].toObject().value("icon").toString(), "critical") << c.what;
        EXPECT_TRUE(home.ui.textWindowFiles().isEmpty()) << c.what;
        EXPECT_EQ(watchText(), c.watch) << c.what;
    }
}

// A coordinate or height too large for a double is junk of its report:
// named, and the old list stays, although a text that is no number is
// listed as read.
TEST(ReportCoordinates, FigureTooLargeIsNamedAndTheOldListStays)
{
    // The units line, led by two blanks, opens a plane table; the B and C rows act as start and
    // end station around the tested row.
    const QString units = QStringLiteral("  ") + PlaneTableUnits;
    const QString start = plane(QStringLiteral("B"), QStringLiteral("1.0"), QStringLiteral("1.0"));
    const QString end = plane(QStringLiteral("C"), QStringLiteral("2.0"), QStringLiteral("2.0"));
    // Unlike the failures above, an overflowing X, Y or height leaves watch.txt as it was. The
    // message names the report with an upper-case drive letter.
    const struct {
        const char* what;
        QStringList lines;
    } cases[] = {
        {"X", {units, start, plane(QStringLiteral("P1"), QStringLiteral("1e400"), QStringLiteral("2.0")), end, QString()}},
        {"Y", {units, start, plane(QStringLiteral("P1"), QStringLiteral("1.0"), QStringLiteral("-1E400")), end, QString()}},
        {"H",
         {units, start, plane(QStringLiteral("P1"), QStringLiteral("1.0"), QStringLiteral("2.0")), end, QString(),
          QStringLiteral(" ") + HeightTableUnits, QStringLiteral(" B1                 +0.0                                   +0.0     10.000"),
          QStringLiteral(" P1       123.456   +1.2     +0.1234   -0.1230   +0.1232   +0.3     1e400"),
          QStringLiteral(" C1       123.456   +1.2     +0.1234   -0.1230   +0.1232   +0.3     14.000"), QString()}},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        writeGbkLines(paths::scratch(QStringLiteral("watch.txt")), {QStringLiteral("old list")});
        const QString path = home.path(QStringLiteral("d:\\big.cg"));
        writeGbkLines(path, c.lines);
        home.answerOpen({path});
        batoutcgb_Click(home.context);
        const QJsonArray m = home.ui.messages();
        ASSERT_EQ(m.size(), 1) << c.what;
        EXPECT_EQ(m[0].toObject().value("text").toString(), QStringLiteral("文件格式不正确：D:\\big.cg")) << c.what;
        EXPECT_EQ(watchText(), crlfText({"old list"})) << c.what;
        EXPECT_TRUE(home.ui.textWindowFiles().isEmpty()) << c.what;
    }
}

// An empty dialog answer ends the command before watch.txt is touched.
TEST(ReportCoordinates, CancelledDialogChangesNothing)
{
    test::TempHome home;
    writeGbkLines(paths::scratch(QStringLiteral("watch.txt")), {QStringLiteral("old list")});
    home.answerOpen({});
    batoutcgb_Click(home.context);
    EXPECT_EQ(watchText(), crlfText({"old list"}));
    EXPECT_TRUE(home.ui.messages().isEmpty());
    EXPECT_TRUE(home.ui.textWindowFiles().isEmpty());
}

// Reads tables straight through readReportPoints, without the command.
TEST(ReportCoordinates, TableRows)
{
    const QString units = QStringLiteral("  ") + PlaneTableUnits;
    // Twenty rows follow B, with no C row to end the table, and the file ends with a stray line.
    QStringList twenty{units, plane(QStringLiteral("B"), QStringLiteral("1.0"), QStringLiteral("1.0"))};
    for (int i = 1; i <= 20; ++i)
        twenty << plane(QStringLiteral("N%1").arg(i), QStringLiteral("%1.0").arg(i), QStringLiteral("2.0"));
    twenty << QStringLiteral("tail");

    // Two plane tables in one report: only the rows of the second are returned.
    const QStringList twice{units,
                            plane(QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("1")),
                            plane(QStringLiteral("OLD1"), QStringLiteral("1"), QStringLiteral("1")),
                            plane(QStringLiteral("OLD2"), QStringLiteral("1"), QStringLiteral("1")),
                            plane(QStringLiteral("C"), QStringLiteral("1"), QStringLiteral("1")),
                            QString(),
                            units,
                            plane(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("2")),
                            plane(QStringLiteral("NEW"), QStringLiteral("2"), QStringLiteral("2")),
                            plane(QStringLiteral("C"), QStringLiteral("2"), QStringLiteral("2")),
                            QString()};

    // Short rows: " B" and " C" still act as stations, a row with only a name becomes a point, and
    // a line of blanks ends the table.
    const QStringList shortRows{units, QStringLiteral(" B"), QStringLiteral(" P7       only a name"),
                                QStringLiteral(" C"), QStringLiteral("   ")};

    const QStringList startOnly{units, plane(QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("1")),
                                QString()};

    struct Case {
        const char* what;
        QStringList lines;
        QStringList names;
    };
    const QList<Case> cases = {
        {"twenty rows without an end keep nineteen", twenty,
         [] {
             QStringList n;
             for (int i = 1; i <= 19; ++i)
                 n << QStringLiteral("N%1").arg(i);
             return n;
         }()},
        {"a second table overwrites the first", twice, {"NEW"}},
        {"a line of blanks ends the table", shortRows, {"P7"}},
        {"a table of the start station only", startOnly, {}},
    };
    for (const Case& c : cases) {
        test::TempHome home;
        const QString path = home.path(QStringLiteral("t.cg"));
        writeGbkLines(path, c.lines);
        QStringList names;
        for (const ReportPoint& p : readReportPoints(path))
            names << p.name;
        EXPECT_EQ(names, c.names) << c.what;
    }

    // The name-only row yields a point whose X, Y and H are all empty rather than dropped.
    test::TempHome home;
    const QString path = home.path(QStringLiteral("t.cg"));
    writeGbkLines(path, shortRows);
    const QList<ReportPoint> p = readReportPoints(path);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0].x, QString());
    EXPECT_EQ(p[0].y, QString());
    EXPECT_EQ(p[0].h, QString());
}

TEST(ReportCoordinates, ColumnsOfTheList)
{
    struct Case {
        ReportPoint point;
        double pm;
        double gc;
        QString line;
    };
    const QList<Case> cases = {
        {{"P1", "456.1234", "345.6", "12.3456"}, 3, 2, "P1        456.123          345.600        12.35"},
        {{"LONGNAME123", "456.1234", "345.6", "12.3456"}, 3, 2,
         "LONGNAME123456.123          345.600        12.35"},
        {{"P2", "12345678901234.5", "1", "1"}, 3, 0, "P2        12345678901234.5001.000          1."},
        {{"观测点", "4,5", "1", "*12.3*"}, 1, 1, "观测点       4,5              1.0            *12.3*"},
        {{"P3", "-0.0004", "0.5", ""}, 3, 2, "P3        -0.000           0.500          "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportPointLine(c.point, c.pm, c.gc), c.line) << c.point.name.toStdString();
}
