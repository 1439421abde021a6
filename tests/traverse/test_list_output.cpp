/*
 * Tests the fixed-column listing of the station rows. listOutputLines gives a header, one padded
 * line per listed row and a line for the last station. Command34_Click writes these lines to
 * scratch watch.txt after a YesNo question: Yes appends to the existing file, No replaces it, and
 * either way the file opens in a text window.
 */
#include "traverse/list_output.h"
#include "traverse/sheet.h"

#include "platform/paths.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::traverse;

namespace {

QString watch()
{
    return paths::scratch(QStringLiteral("watch.txt"));
}

// Sets columns 0 onward of row r; columns past the given values keep their text.
void fillRow(TraverseSheet& s, int r, const QStringList& values)
{
    for (int c = 0; c < values.size(); ++c)
        s.setStationText(stationCell(r, Column(c)), values[c]);
}

} // namespace

TEST(ListOutput, FixedColumns)
{
    TraverseSheet s;
    for (int r = 0; r < 12; ++r)
        s.setRowVisible(r, r < 3);
    fillRow(s, 0, {"K1", "90.0000", "123.456", "-1.2030", "1.45", "1.50", "1.2040", "1.46", "1.51"});
    fillRow(s, 1, {"导线点二", "", "", "", "", "", "", "", ""});
    fillRow(s, 2, {"NAME12345678", " 1"});
    s.setStationText(LastStationName, QStringLiteral("C"));
    s.setStationText(LastStationAngle, QStringLiteral("180"));
    // From row 0 the field widths are name 10, angle 12, distance 12, then 10, 8, 8, 10, 8 and 8,
    // for 86 in all. A name-only row pads its 4 characters to 10, and the eight other fields add
    // 76 blanks.
    const QStringList lines = listOutputLines(s);

    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0].size(), 59);
    EXPECT_EQ(lines[0], QStringLiteral("点名        水平角     距离        垂直角   仪器高  觇标高   垂直角   仪器高  觇标高"));
    EXPECT_EQ(lines[1], QStringLiteral("K1        90.0000     123.456     -1.2030   1.45    1.50    1.2040    1.46    1.51    "));
    EXPECT_EQ(lines[1].size(), 86);
    EXPECT_EQ(lines[2], QStringLiteral("导线点二") + QString(6 + 76, QLatin1Char(' ')));
    // Long values are never cut; a leading blank pushes the line right.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("NAME12345678 1          ")));
    // NAME12345678 takes 12 columns uncut, the angle " 1" takes 13 where its field is 12, and the
    // seven later fields add 64.
    EXPECT_EQ(lines[3].size(), 12 + 13 + 64);
    // The last station line has two 10-column fields, so C and 180 make 20 characters.
    EXPECT_EQ(lines[4], QStringLiteral("C         180       "));
}

TEST(ListOutput, AppendOrReplaceWatchFile)
{
    for (const char* button : {"Yes", "No"}) {
        SCOPED_TRACE(button);
        test::TempHome home;
        TraverseSheet s;
        home.context.setSheet(&s);
        // Hiding only row 1 leaves three lines, so no row after the first hidden one is listed.
        s.setRowVisible(1, false);
        s.setStationText(LastStationName, QStringLiteral("C"));
        writeTextLines(watch(), {QStringLiteral("old")});
        home.answer(QStringLiteral("button"), QString::fromLatin1(button));
        Command34_Click(home.context);

        const QJsonObject m = home.ui.messages()[0].toObject();
        EXPECT_EQ(m[QStringLiteral("text")].toString(), QStringLiteral("是否在原有的文件(Watch.txt)中添加以下的坐标内容！"));
        EXPECT_EQ(m[QStringLiteral("title")].toString(), QStringLiteral("添加"));
        EXPECT_EQ(m[QStringLiteral("buttons")].toString(), QStringLiteral("YesNo"));
        QStringList expected = listOutputLines(s);
        EXPECT_EQ(expected.size(), 3); // header, row 0, last station
        if (QString::fromLatin1(button) == QStringLiteral("Yes"))
            expected.prepend(QStringLiteral("old"));
        EXPECT_EQ(readTextLines(watch()), expected);
        // Trailing blanks reach the file: C with no angle becomes C plus 19 blanks.
        EXPECT_TRUE(test::readBytes(watch()).endsWith("C" + QByteArray(19, ' ') + "\r\n"));
        EXPECT_EQ(home.ui.textWindowFiles(), QStringList{watch()});
    }

    // Yes without a file creates it.
    test::TempHome home;
    TraverseSheet s;
    home.context.setSheet(&s);
    home.answer(QStringLiteral("button"), QStringLiteral("Yes"));
    Command34_Click(home.context);
    // A fresh sheet lists all twelve rows between the header and the last station.
    EXPECT_EQ(readTextLines(watch()).size(), 1 + 12 + 1);
}
