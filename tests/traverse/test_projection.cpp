/*
 * Tests the side-length projection correction. projectedDistance is checked against the formula
 * alone. bianchangtaoyinggai_Click is driven through a temporary home whose sheet holds the
 * two-side traverse B, P1, C. The command first asks the kQuestion text; on Yes it reads
 * watch.txt, matches its station lines to the sheet's names, writes the corrected distances back
 * in red, and replaces watch.txt with a report that is also copied to d:\bak.txt and opened in a
 * text window. A mismatch, a missing file or a bad number leaves sheet and file as they were and
 * adds one message after the question.
 */
#include "test_adjust_support.h"

#include "traverse/projection.h"

#include "routines/routines.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::traverse;

namespace {

// The exact question the command shows before it does anything. The expected distances in these
// tests follow the formula in it, with Rm=6363.700 and eastings taken in kilometres.
const QString kQuestion = QStringLiteral("在进行投高斯投影改化前需使用“导线平差”计算后才能进行，是否继续？\r\n"
                                         "计算公式：Do=D*(1+((Y1+Y2)/2-500)^2)/(2*Rm^2))\r\n"
                                         "D:实测平距 Do:改正后平距 Rm=6363.700  Y1、Y2以公里为单位");

// Each instance has its own temporary home with this sheet attached, so cases run in a loop share
// no files and no queued answers.
struct Projection {
    test::TempHome home;
    TraverseSheet sheet;
    Projection()
    {
        // The context must point at this sheet before a command runs, since the command reaches
        // the sheet through the context.
        home.context.setSheet(&sheet);
        // Rows B, P1 and the last station C.
        sheet.clearSheet();
        sheet.setStationText(stationCell(0, Column::Name), QStringLiteral("B"));
        sheet.setStationText(stationCell(0, Column::Distance), QStringLiteral("1000"));
        sheet.setStationText(stationCell(1, Column::Name), QStringLiteral("P1"));
        sheet.setStationText(stationCell(1, Column::Distance), QStringLiteral("250.5"));
        // The blank after C is kept on purpose: the watch line names the station C without it, so
        // the success test passes only if blanks around the name do not stop the match.
        sheet.setStationText(LastStationName, QStringLiteral("C "));
        // Hiding rows 2 and below leaves exactly two sides for the command to treat: B to P1, and
        // P1 to the last station C.
        for (int r = 2; r < StationRows; ++r)
            sheet.setRowVisible(r, false);
    }
    // watch.txt lives in the scratch folder; it is both the coordinate input and the file the
    // report replaces.
    QString watch() const { return paths::scratch(QStringLiteral("watch.txt")); }
    void writeWatch(const QStringList& lines) { writeTextLines(watch(), lines); }
};

} // namespace

TEST(Projection, ReducesADistanceAtTheMeanEasting)
{
    // Worked first case: both eastings at 520000 give a mean of 520 km, and (520-500)^2=400. Since
    // 2*6363.7^2≈80993355, Do=1000*(1+4.94e-6)≈1000.0049, printed 1000.005. At 480000 the square
    // is the same, and at 500000 there is no correction. With D=0 the pattern "###.000" prints no
    // leading zero. The last case shows that only the mean of the two eastings counts.
    struct Case {
        double D, y0, y1;
        const char* expected;
    } cases[] = {
        {1000, 520000, 520000, "1000.005"},
        {1000, 480000, 480000, "1000.005"},
        {1000, 500000, 500000, "1000.000"},
        {0, 520000, 520000, ".000"},
        {250.5, 519000, 521000, "250.501"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPattern(projectedDistance(c.D, c.y0, c.y1), QStringLiteral("###.000")),
                  QString::fromLatin1(c.expected))
            << c.D << " " << c.y0;
}

TEST(Projection, CorrectsTheSheetAndReplacesWatchWithItsReport)
{
    Projection p;
    // Each watch line holds a name, X, Y and height, separated by blanks of any width. The third
    // field is the easting printed as Y0 and Y1 in the report.
    p.writeWatch({QStringLiteral("B   3381500.000   520000.000   45.678"),
                  QStringLiteral("P1        3381420.000   520000.000    47.10"),
                  QStringLiteral("C   3381280.432   521000.000   48.321")});
    // The answer is queued before the click so the question is answered Yes.
    p.home.answer(QStringLiteral("button"), QStringLiteral("Yes"));
    bianchangtaoyinggai_Click(p.home.context);

    ASSERT_EQ(test::messageTexts(p.home.ui), QStringList{kQuestion});
    EXPECT_EQ(test::messageTitle(p.home.ui, 0), QStringLiteral("重要提示"));
    // The P1 to C side has eastings 520000 and 521000, a mean of 520.5 km. Then 20.5^2=420.25
    // gives about 5.19e-6 of the length, so 250.5 becomes 250.501.
    EXPECT_EQ(p.sheet.stationText(stationCell(0, Column::Distance)), QStringLiteral("1000.005"));
    EXPECT_EQ(p.sheet.stationText(stationCell(1, Column::Distance)), QStringLiteral("250.501"));
    // the corrected distances show red; nothing else does
    EXPECT_TRUE(p.sheet.cellRed(stationCell(0, Column::Distance)));
    EXPECT_TRUE(p.sheet.cellRed(stationCell(1, Column::Distance)));
    EXPECT_FALSE(p.sheet.cellRed(stationCell(0, Column::Angle)));

    // The v column is D minus Do, so a lengthened side shows a negative correction. Each side is
    // named from one station to the next in sheet order, with the eastings of both of its ends.
    const QStringList expected = {
        QStringLiteral("成果报告："),
        QStringLiteral("--------------------------边 长 投 影 改 化 ------------------------"),
        QStringLiteral("     方  向          ( Y0 )     ( Y1 )     ( D )     ( Do )   ( v )"),
        QStringLiteral("B      ->  P1       520000.0   520000.0   1000.000   1000.005  -0.005"),
        QStringLiteral("P1     ->  C        520000.0   521000.0   250.500   250.501  -0.001"),
        QString(68, QLatin1Char('-')),
        QStringLiteral("计算公式：Do=D*(1+((Y1+Y2)/2-500)^2)/(2*Rm^2))"),
        QStringLiteral("          D:实测平距 Do:改正后平距 Rm=6363.700 v:边长改正量(单位:米)"),
        QStringLiteral("          Y0、Y1为两点的概略Y坐标，以公里为单位计算"),
        QString(68, QLatin1Char('-')),
    };
    EXPECT_EQ(readTextLines(p.watch()), expected);
    // The backup at d:\bak.txt, resolved like the other paths, must hold the same bytes as the new
    // watch.txt.
    EXPECT_EQ(test::readBytes(QStringLiteral("d:\\bak.txt")), test::readBytes(p.watch()));
    EXPECT_EQ(p.home.ui.textWindowFiles(), QStringList{p.watch()});
}

TEST(Projection, AWatchListThatIsNotTheSheetsStationsChangesNothing)
{
    // Each list differs from the sheet's B, P1, C in count, in a name, or by a trailing blank
    // line, and each of these must stop the command.
    const QStringList cases[] = {
        // one station too many
        {QStringLiteral("B 1 520000 1"), QStringLiteral("P1 1 520000 1"), QStringLiteral("C 1 520000 1"),
         QStringLiteral("D 1 520000 1")},
        // one too few
        {QStringLiteral("B 1 520000 1"), QStringLiteral("P1 1 520000 1")},
        // another station in between
        {QStringLiteral("B 1 520000 1"), QStringLiteral("P9 1 520000 1"), QStringLiteral("C 1 520000 1")},
        // a blank line at the end
        {QStringLiteral("B 1 520000 1"), QStringLiteral("P1 1 520000 1"), QStringLiteral("C 1 520000 1"), QString()},
    };
    for (const QStringList& watch : cases) {
        Projection p;
        p.writeWatch(watch);
        const QByteArray before = test::readBytes(p.watch());
        p.home.answer(QStringLiteral("button"), QStringLiteral("Yes"));
        bianchangtaoyinggai_Click(p.home.context);
        // Two messages are expected, the question and one error; the streamed join names the
        // failing case.
        EXPECT_EQ(test::messageTexts(p.home.ui).size(), 2) << watch.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(p.sheet.stationText(stationCell(0, Column::Distance)), QStringLiteral("1000"));
        EXPECT_EQ(p.sheet.stationText(stationCell(1, Column::Distance)), QStringLiteral("250.5"));
        EXPECT_EQ(test::readBytes(p.watch()), before);
        // No backup file is written when the lists do not match.
        EXPECT_FALSE(QFile::exists(paths::resolve(QStringLiteral("d:\\bak.txt"))));
        EXPECT_TRUE(p.home.ui.textWindowFiles().isEmpty());
    }
}

TEST(Projection, FailuresShowTheirNumberAndChangeNothing)
{
    // With no watch.txt the second message carries error number 53. With an easting that does not
    // parse as a number it carries 13. Neither changes the sheet.
    struct Case {
        bool writeWatch;
        const char* easting;
        const char* message;
    } cases[] = {
        {false, "", "错误号： 53"},
        {true, "52o000", "错误号： 13"},
    };
    for (const Case& c : cases) {
        Projection p;
        if (c.writeWatch)
            p.writeWatch({QStringLiteral("B 1 520000 1"), QStringLiteral("P1 1 %1 1").arg(QLatin1String(c.easting)),
                           QStringLiteral("C 1 520000 1")});
        p.home.answer(QStringLiteral("button"), QStringLiteral("Yes"));
        bianchangtaoyinggai_Click(p.home.context);
        const QStringList m = test::messageTexts(p.home.ui);
        ASSERT_EQ(m.size(), 2);
        EXPECT_EQ(m[1], QString::fromUtf8(c.message));
        EXPECT_EQ(p.sheet.stationText(stationCell(0, Column::Distance)), QStringLiteral("1000"));
    }
    // An easting too large for a double is junk of watch.txt, named.
    {
        Projection p;
        // The easting 1e400 overflows a double. It gives a format message that names watch.txt
        // instead of a numbered error, and the file's bytes stay the same.
        p.writeWatch({QStringLiteral("B 1 520000 1"), QStringLiteral("P1 1 1e400 1"), QStringLiteral("C 1 520000 1")});
        const QByteArray before = test::readBytes(p.watch());
        p.home.answer(QStringLiteral("button"), QStringLiteral("Yes"));
        bianchangtaoyinggai_Click(p.home.context);
        const QStringList m = test::messageTexts(p.home.ui);
        ASSERT_EQ(m.size(), 2);
        EXPECT_TRUE(m[1].startsWith(QStringLiteral("文件格式不正确：")) && m[1].endsWith(QStringLiteral("watch.txt")))
            << m[1].toStdString();
        EXPECT_EQ(p.sheet.stationText(stationCell(0, Column::Distance)), QStringLiteral("1000"));
        EXPECT_EQ(test::readBytes(p.watch()), before);
    }
    // Answering No ends the command before anything is read.
    Projection p;
    p.home.answer(QStringLiteral("button"), QStringLiteral("No"));
    bianchangtaoyinggai_Click(p.home.context);
    // Only the question was shown, so nothing after it produced a message.
    EXPECT_EQ(test::messageTexts(p.home.ui).size(), 1);
}
