// TXT文件转换: "d:\1.txt" into "d:\2.txt" through the window's command.
#include "coords/zone_change.h"
#include "zone_forms.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace kelvor;
using namespace kelvor::coords;
using kelvor::test::form114to117;
using kelvor::test::TempHome;
using kelvor::test::lastMessage;

namespace {

// A literal's bytes, NULs included.
template <size_t N>
QByteArray raw(const char (&s)[N])
{
    // N counts the literal's closing NUL, so taking N - 1 bytes keeps embedded NULs that a
    // C-string constructor would stop at. For example, raw("a\x00" "b") gives three bytes.
    return QByteArray(s, qsizetype(N - 1));
}

// Rows are laid out in print zones of 14 columns, each item starting at the next multiple of 14. "
// 7 " plus padding puts the first comma at 14 and the X text at 28. " 3384554.89504856 " ends at
// 46, so the second comma goes to 56 and the Y text to 70. A number that is not negative gets a
// leading space.
TEST(PointListZoneChange, WritesHeadingAndPrintZoneLines)
{
    TempHome home;
    kelvor::test::writeGbk(QStringLiteral("d:\\1.txt"),
                           QStringLiteral("7,3381234.567,519256.789\r\n40000, 3381234.567 , 519256.789\r\n"
                                          "-5,3381234.567,519256.789\r\n12.5,3381234.567,519256.789\r\n"));
    textZoneChange(home.context, form114to117());
    const QJsonObject m = lastMessage(home);
    EXPECT_EQ(m.value("text").toString(), QStringLiteral("txt文件已完成换带"));
    EXPECT_EQ(m.value("icon").toString(), QStringLiteral("none"));
    EXPECT_EQ(m.value("title").toString(), applicationTitle());

    // Two heading lines come first, then one row for each input line.
    const QStringList lines = readTextLines(QStringLiteral("d:\\2.txt"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("114           到             117           的换带计算"));
    EXPECT_EQ(lines[1], QStringLiteral("点号                          X坐标                              Y坐标"));
    // point number at column 1, commas at 15 and 57, X at 29, Y at 71
    const QString row = QStringLiteral(" 7 ") + QString(11, ' ') + QStringLiteral(",") + QString(13, ' ')
        + QStringLiteral(" 3384554.89504856 ") + QString(10, ' ') + QStringLiteral(",") + QString(13, ' ')
        + QStringLiteral(" 231352.466879015 ");
    EXPECT_EQ(lines[2], row);
    EXPECT_EQ(lines[2].indexOf(','), 14);
    EXPECT_EQ(lines[2].indexOf(" 3384554"), 28);
    EXPECT_EQ(lines[2].lastIndexOf(','), 56);
    EXPECT_EQ(lines[2].indexOf(" 231352"), 70);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral(" 40000 ")));  // beyond 16 bits
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("-5 ")));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral(" 12 ")));     // half to even
    // Past the point number, every row is identical: all four inputs share one coordinate pair,
    // and " 40000 " still ends before column 14.
    EXPECT_EQ(lines[3].mid(14), lines[2].mid(14));
    // The last row ends with its trailing space and CR LF.
    EXPECT_TRUE(kelvor::test::readBytes(QStringLiteral("d:\\2.txt")).endsWith("231352.466879015 \r\n"));
}

TEST(PointListZoneChange, EmptyInputGivesTheHeadingOnly)
{
    TempHome home;
    kelvor::test::writeGbk(QStringLiteral("d:\\1.txt"), QString());
    textZoneChange(home.context, form114to117());
    EXPECT_EQ(readTextLines(QStringLiteral("d:\\2.txt")).size(), 2);
    EXPECT_EQ(lastMessage(home).value("text").toString(), QStringLiteral("txt文件已完成换带"));
}

// A 14-character meridian fills a whole zone, so "到" moves to column 28 instead of column 14,
// where the three-character "114" put it.
TEST(PointListZoneChange, ZonesMoveOnAfterAFullZone)
{
    ZoneForm f = form114to117();
    f.sourceMeridian = QStringLiteral("114.0000000000"); // 14 characters
    EXPECT_EQ(pointListHeading(f), QStringLiteral("114.0000000000") + QString(14, ' ') + QStringLiteral("到") + QString(13, ' ')
                          + QStringLiteral("117") + QString(11, ' ') + QStringLiteral("的换带计算"));
}

TEST(PointListZoneChange, AFailingLineIsNamedAndNoFileIsLeft)
{
    const struct {
        const char* name;
        QString line2;
    } cases[] = {
        {"third comma", QStringLiteral("2,3381234.567,519256.789,9")},
        {"x is no number", QStringLiteral("2,338x,519256.789")},
        {"one comma only", QStringLiteral("2,3381234.567")},
        {"empty line", QString()},
        {"huge point number", QStringLiteral("1E20,3381234.567,519256.789")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        kelvor::test::writeGbk(QStringLiteral("d:\\1.txt"), QStringLiteral("1,3381234.567,519256.789\r\n") + c.line2
                                                               + QStringLiteral("\r\n3,3381234.567,519256.789\r\n"));
        textZoneChange(home.context, form114to117());
        const QJsonObject m = lastMessage(home);
        EXPECT_TRUE(m.value("text").toString().startsWith(QStringLiteral("第 2 行"))) << m.value("text").toString().toStdString();
        EXPECT_EQ(m.value("icon").toString(), QStringLiteral("critical"));
        EXPECT_FALSE(textFileExists(QStringLiteral("d:\\2.txt")));
    }
}

// A point file is the same list whichever way an editor saved it.
TEST(PointListZoneChange, EveryEncodingOfOneFileGivesTheSame2Txt)
{
    const QString text = QStringLiteral("7,3381234.567,519256.789\r\n8, 3381300 , 519300.5\r\n");
    // Each 16-bit unit is written low byte first after FF FE, or high byte first after FE FF. The
    // text is plain ASCII, so no surrogate pairs arise.
    auto utf16 = [&](bool little) {
        QByteArray b = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : text) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            b.append(little ? lo : hi).append(little ? hi : lo);
        }
        return b;
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"GBK", encodeGbk(text)},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-8 without a mark", text.toUtf8()},
        {"UTF-16 little-endian", utf16(true)},
        {"UTF-16 big-endian", utf16(false)},
    };
    QByteArray first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        kelvor::test::writeBytes(home.path(QStringLiteral("d:\\1.txt")), c.bytes);
        textZoneChange(home.context, form114to117());
        EXPECT_EQ(lastMessage(home).value("text").toString(), QStringLiteral("txt文件已完成换带"));
        const QByteArray out = kelvor::test::readBytes(QStringLiteral("d:\\2.txt"));
        EXPECT_EQ(kelvor::test::linesOf(out).size(), 4);
        if (first.isEmpty())
            first = out;
        EXPECT_EQ(out, first);
    }
}

// A point file that is not text is named, and the old 2.txt stays.
TEST(PointListZoneChange, JunkIsNamedAndTheOld2TxtStays)
{
    const QByteArray good = "1,3381234.567,519256.789\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a NUL in a line", good + raw("2,3381234.567,5192\x00" "56.789\r\n")},
        {"a control byte past the first read", good + QByteArray(1 << 21, ' ') + "\x01\r\n"},
        {"UTF-16 cut in half a character", raw("\xFF\xFE" "1\x00,\x00" "2")},
        {"UTF-16 with half a pair", raw("\xFF\xFE" "1\x00\x00\xD8" ",\x00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        kelvor::test::writeBytes(home.path(QStringLiteral("d:\\1.txt")), c.bytes);
        kelvor::test::writeGbk(QStringLiteral("d:\\2.txt"), QStringLiteral("old\r\n"));
        textZoneChange(home.context, form114to117());
        const QJsonObject m = lastMessage(home);
        EXPECT_EQ(m.value("text").toString(), paths::shownInText(badDataText(QStringLiteral("d:\\1.txt"))));
        EXPECT_EQ(m.value("icon").toString(), QStringLiteral("critical"));
        EXPECT_EQ(kelvor::test::readBytes(QStringLiteral("d:\\2.txt")), QByteArray("old\r\n"));
    }
}

// Without d:\1.txt, the message names the missing file. A target meridian of "117度" is not a
// number, so it is refused before any d:\2.txt is written.
TEST(PointListZoneChange, MissingInputOrMeridianIsReported)
{
    {
        TempHome home;
        textZoneChange(home.context, form114to117());
        EXPECT_EQ(lastMessage(home).value("text").toString(), QStringLiteral("找不到点文件 d:\\1.txt！"));
    }
    {
        TempHome home;
        kelvor::test::writeGbk(QStringLiteral("d:\\1.txt"), QStringLiteral("1,3381234.567,519256.789\r\n"));
        ZoneForm f = form114to117();
        f.targetMeridian = QStringLiteral("117度");
        textZoneChange(home.context, f);
        EXPECT_EQ(lastMessage(home).value("text").toString(), QStringLiteral("错误的转换后中央子午线！"));
        EXPECT_FALSE(textFileExists(QStringLiteral("d:\\2.txt")));
    }
}

} // namespace
