/*
 * Tests for saving a TraverseSheet to the scratch temp file with Command10_Click and loading it
 * back with Command11_Click. As the tests trace it, the file holds 16 header lines (the last
 * station's name and angle, then the 14 known texts, written as typed), followed by nine padded
 * lines per station row in use, with CRLF line ends. Saving stops at the first row without a name
 * and hides the rows after it. Loading trims each line, accepts only 21 to 126 lines, and leaves
 * the sheet untouched when it refuses. Each message shown is read back through lastMessage on the
 * home.
 */
#include "traverse/sheet.h"
#include "traverse/temp_file.h"

#include "platform/paths.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::traverse;
using kelvor::test::lastMessage;

namespace {

// The one scratch path that both save and load use.
QString tmpPath()
{
    return paths::scratch(QStringLiteral("read.tmp"));
}

} // namespace

TEST(TempFileSave, OnlyTheNameOfAGivesTwentyFiveLines)
{
    test::TempHome home;
    TraverseSheet s;
    home.context.setSheet(&s);
    s.setKnownText(StartOrientation.name, QStringLiteral("A1"));
    // Only the start name is set; row 0 is still kept, giving 16 header lines plus nine empty cell
    // lines of ten blanks each, 25 in all.
    Command10_Click(home.context);

    EXPECT_EQ(s.rowsInUse(), 1);
    const QStringList lines = readTextLines(tmpPath());
    ASSERT_EQ(lines.size(), 25);
    EXPECT_EQ(lines[2], QStringLiteral("A1"));
    for (int m = 16; m < 25; ++m)
        EXPECT_EQ(lines[m], QString(10, QLatin1Char(' ')));
    EXPECT_TRUE(test::readBytes(tmpPath()).endsWith("\r\n"));
    const QJsonObject msg = lastMessage(home);
    EXPECT_EQ(msg[QStringLiteral("text")].toString(), QStringLiteral("临时文件存为:") + tmpPath() + QStringLiteral("。"));
    EXPECT_EQ(msg[QStringLiteral("title")].toString(), QStringLiteral("成功保存"));
    EXPECT_EQ(msg[QStringLiteral("icon")].toString(), QStringLiteral("information"));

    // And back: the same sheet with only row 0 shown.
    s.clearSheet();
    Command11_Click(home.context);
    EXPECT_EQ(s.knownText(StartOrientation.name), QStringLiteral("A1"));
    EXPECT_EQ(s.stationText(stationCell(0, Column::Name)), QString());
    EXPECT_EQ(s.rowsInUse(), 1);
}

TEST(TempFileSave, RowsAfterTheFirstBlankNameAreNotSaved)
{
    test::TempHome home;
    TraverseSheet s;
    home.context.setSheet(&s);
    // Row 5 has no name, so saving keeps rows 0 to 4 (16 + 5 × 9 = 61 lines) and hides row 6
    // without erasing it.
    for (int r : {0, 1, 2, 3, 4, 6})
        s.setStationText(stationCell(r, Column::Name), QStringLiteral("P%1").arg(r));
    s.setStationText(stationCell(6, Column::Angle), QStringLiteral("row6"));
    s.setStationText(LastStationName, QStringLiteral(" C "));
    s.setKnownText(StartStation.h, QStringLiteral(" 5.5"));
    Command10_Click(home.context);

    EXPECT_EQ(s.rowsInUse(), 5);
    EXPECT_EQ(s.stationText(stationCell(6, Column::Angle)), QStringLiteral("row6")); // stays, hidden
    const QStringList lines = readTextLines(tmpPath());
    ASSERT_EQ(lines.size(), 16 + 45);
    EXPECT_EQ(lines[0], QStringLiteral(" C "));   // header lines as typed
    EXPECT_EQ(lines[8], QStringLiteral(" 5.5"));
    // Cell lines are padded, so a two-character name is followed by eight blanks.
    EXPECT_EQ(lines[16], QStringLiteral("P0        "));
}

TEST(TempFileSave, CellWidth)
{
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"", "          "},
        {"123456789012", "123456789012 "},
        {"123456789", "123456789 "},
        {"12345678", "12345678  "},
        {"导线点", "导线点       "},
        {"  1.5 ", "1.5       "},
    };
    // Text is trimmed and padded to ten characters; text of nine or more characters gets a single
    // trailing blank, so twelve digits become thirteen characters.
    for (const auto& c : cases)
        EXPECT_EQ(tempCellLine(QString::fromUtf8(c.text)), QString::fromUtf8(c.line)) << c.text;
}

TEST(TempFileSave, RefusedWithoutNamesLeavesTheFileAlone)
{
    test::TempHome home;
    TraverseSheet s;
    home.context.setSheet(&s);
    test::writeGbk(tmpPath(), QStringLiteral("old\r\n"));
    s.setStationText(stationCell(1, Column::Name), QStringLiteral("P1"));
    s.setStationText(stationCell(2, Column::Name), QString());
    // With the start name empty and row 0 unnamed, the save is refused: the old file's bytes stay
    // and no row is hidden.
    Command10_Click(home.context);

    EXPECT_EQ(test::readBytes(tmpPath()), QByteArray("old\r\n"));
    EXPECT_EQ(s.rowsInUse(), 12); // nothing hidden
    const QJsonObject msg = lastMessage(home);
    EXPECT_EQ(msg[QStringLiteral("text")].toString(), QStringLiteral("数据格式的不正确性及不完整！不能保存。"));
    EXPECT_EQ(msg[QStringLiteral("title")].toString(), QStringLiteral("保存"));
    EXPECT_EQ(msg[QStringLiteral("icon")].toString(), QStringLiteral("information"));

    // A name of blanks is a name here; row 0 is saved unnamed, row 1 named.
    s.setKnownText(StartOrientation.name, QStringLiteral(" "));
    // Now rows 0 and 1 are saved and row 2, having no name, ends the save: 16 + 18 lines.
    Command10_Click(home.context);
    EXPECT_EQ(readTextLines(tmpPath()).size(), 16 + 18);
}

TEST(TempFileSave, UnwritableFileSaysSoAndKeepsTheOldOne)
{
    test::TempHome home;
    TraverseSheet s;
    home.context.setSheet(&s);
    s.setKnownText(StartOrientation.name, QStringLiteral("A"));
    // A folder at the file's path makes the write fail.
    QDir().mkpath(tmpPath()); // a folder where the file should be
    Command10_Click(home.context);
    const QJsonObject msg = lastMessage(home);
    EXPECT_EQ(msg[QStringLiteral("text")].toString(), QStringLiteral("错误！！"));
    EXPECT_EQ(msg[QStringLiteral("icon")].toString(), QStringLiteral("none"));
}

TEST(TempFileLoad, FullSheetRoundTrip)
{
    test::TempHome home;
    TraverseSheet s;
    home.context.setSheet(&s);
    for (int i = 0; i < 14; ++i)
        s.setKnownText(i, QStringLiteral("k%1").arg(i));
    for (int k = 0; k < 110; ++k)
        s.setStationText(k, QStringLiteral("c%1").arg(k));
    // With all 12 rows named, 16 + 12 × 9 = 124 lines; the last station's two cells travel only in
    // the header lines.
    Command10_Click(home.context);
    EXPECT_EQ(readTextLines(tmpPath()).size(), 124);

    TraverseSheet back;
    home.context.setSheet(&back);
    // The grade and the red label set before loading are not changed by the load.
    back.setGrade(QStringLiteral("8秒导线"));
    back.setRedLabel(4);
    Command11_Click(home.context);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(back.knownText(i), s.knownText(i));
    for (int k = 0; k < 110; ++k)
        EXPECT_EQ(back.stationText(k), s.stationText(k));
    EXPECT_EQ(back.rowsInUse(), 12);
    EXPECT_EQ(back.grade(), QStringLiteral("8秒导线"));
    EXPECT_EQ(back.redLabel(), 4);
}

TEST(TempFileLoad, CellsTrimmedAndRowsHiddenAfterFirstBlankName)
{
    test::TempHome home;
    QStringList lines;
    lines << QStringLiteral(" L ") << QStringLiteral("90 ");
    for (int i = 0; i < 14; ++i)
        lines << QStringLiteral(" k%1 ").arg(i);
    lines << QStringLiteral("         ") << QStringLiteral("1.5  "); // row 0 unnamed
    for (int m = 2; m < 9; ++m)
        lines << QString();
    lines << QStringLiteral("P1  ") << QStringLiteral("2");
    writeTextLines(tmpPath(), lines);

    TraverseSheet s;
    home.context.setSheet(&s);
    // This cell lies beyond the file's rows, so the load empties it.
    s.setStationText(stationCell(11, Column::Angle), QStringLiteral("gone"));
    for (int r = 0; r < 12; ++r)
        s.setRowVisible(r, r < 4);
    Command11_Click(home.context);
    EXPECT_EQ(s.stationText(LastStationName), QStringLiteral("L"));
    EXPECT_EQ(s.stationText(LastStationAngle), QStringLiteral("90"));
    EXPECT_EQ(s.knownText(EndStation.h), QStringLiteral("k13"));
    EXPECT_EQ(s.stationText(stationCell(0, Column::Angle)), QStringLiteral("1.5"));
    EXPECT_EQ(s.stationText(stationCell(1, Column::Name)), QStringLiteral("P1"));
    EXPECT_EQ(s.stationText(stationCell(11, Column::Angle)), QString());
    EXPECT_EQ(s.rowsInUse(), 2); // row 0 always stays, row 2 has no name
    EXPECT_TRUE(home.ui.messages().isEmpty());
}

// Mends a load that emptied or half-filled the sheet when its file was missing or bad.
TEST(TempFileLoad, BadFileChangesNothing)
{
    const QString bad = QStringLiteral("格式不对或找不到该文件，请核对后再试");
    const auto linesOf = [](int n) {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << QStringLiteral("x%1").arg(i);
        return l;
    };
    const struct {
        const char* name;
        int lines; // -1: no file; 0: an empty file
        bool loads;
    } cases[] = {
        {"missing", -1, false},
        {"empty", 0, false},
        {"twenty lines", 20, false},
        {"twenty-one lines", 21, true},
        {"126 lines", 126, true},
        {"127 lines", 127, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        if (c.lines == 0)
            test::writeGbk(tmpPath(), QString());
        else if (c.lines > 0)
            writeTextLines(tmpPath(), linesOf(c.lines));
        TraverseSheet s;
        home.context.setSheet(&s);
        s.setKnownText(StartOrientation.name, QStringLiteral("A"));
        s.setStationText(stationCell(5, Column::ForeTarget), QStringLiteral("keep"));
        for (int r = 0; r < 12; ++r)
            s.setRowVisible(r, r < 7);
        Command11_Click(home.context);

        if (c.loads) {
            EXPECT_TRUE(home.ui.messages().isEmpty());
            EXPECT_EQ(s.knownText(StartOrientation.name), QStringLiteral("x2"));
            EXPECT_EQ(s.stationText(stationCell(0, Column::ForeInstrument)), QStringLiteral("x20"));
            // Only a 126-line file reaches the last station's cells, through its final two lines.
            if (c.lines == 126) {
                EXPECT_EQ(s.stationText(LastStationName), QStringLiteral("x124")); // lines 125, 126
                EXPECT_EQ(s.stationText(LastStationAngle), QStringLiteral("x125"));
            } else {
                // In the 21-line file row 1 has no name line, so only row 0 stays in use and every
                // other cell is emptied.
                EXPECT_EQ(s.stationText(stationCell(5, Column::ForeTarget)), QString());
                EXPECT_EQ(s.rowsInUse(), 1);
            }
        } else {
            // A refused load shows the same warning every time and keeps the texts and the seven
            // shown rows.
            const QJsonObject msg = lastMessage(home);
            EXPECT_EQ(msg[QStringLiteral("text")].toString(), bad);
            EXPECT_EQ(msg[QStringLiteral("icon")].toString(), QStringLiteral("exclamation"));
            EXPECT_EQ(s.knownText(StartOrientation.name), QStringLiteral("A"));
            EXPECT_EQ(s.stationText(stationCell(5, Column::ForeTarget)), QStringLiteral("keep"));
            EXPECT_EQ(s.rowsInUse(), 7);
        }
    }
}
