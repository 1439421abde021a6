// GPS heights: the fitting report's tables, the merged point list and the
// marked point names.
#include "coords/gps_heights.h"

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
using kelvor::test::CadHost;
using kelvor::test::TempHome;
using kelvor::test::u;

namespace {

// The two table headers as a report prints them; the last MergedLines case shows that a line with
// single blanks between the same words is not taken as a header, so the inner spacing of these
// strings matters.
const QString residualHeader = u("  点号            纬度              经度    大地高    正常高      差值 ");
const QString fittedHeader = u("点号           概略纬度           概略经度      大地高      正常高");

// A residual row: the normal height in characters 52 to 62.
QString residualRow(const QString& name, const QString& height)
{
    // Two blanks and a name padded to 51 put the height in the 11-wide field after them; a name
    // longer than 51 is not cut and would push the height along, so test names stay short, and the
    // last text fills the difference column.
    return u("  ") + name.leftJustified(51, QLatin1Char(' ')) + height.rightJustified(11, QLatin1Char(' '))
        + u("   0.012");
}

// A fitted row ending with the height in its last 8 characters.
QString fittedRow(const QString& name, const QString& height)
{
    // The name is not padded, so only the height's place relative to the line end is fixed; a
    // height longer than 8 characters is not cut.
    return name + u("   30.1234567   114.1234567   50.123") + height.rightJustified(8, QLatin1Char(' '));
}

QString watchPath()
{
    // Scratch file that the heights command reads its point lines from and writes the merged lines
    // back to.
    return paths::scratch(u("watch.txt"));
}

} // namespace

TEST(GpsHeights, MergedLines)
{
    // A found height is appended after four blanks, while a missing point gets the not-found text
    // appended directly with no blanks.
    const QString g1 = u("G001   3381234.567   519256.789");
    // decimals is the rounding passed to the merge, and misses the expected missing-name text with
    // each name led by a semicolon. A fitted height is rounded: 45.6789 at two decimals gives
    // 45.68, and 45.67 at none gives 46. with its point kept. A residual height is copied as typed
    // with a star, so 45.123 stays 45.123*, and an empty one gives a bare star.
    const struct {
        const char* name;
        QStringList input;
        QStringList report;
        int decimals;
        QStringList out;
        const char* misses;
    } cases[] = {
        {"fitted, two decimals", {g1}, {fittedHeader, u("----"), fittedRow(u("G001"), u(" 45.6789"))}, 2,
         {g1 + u("    45.68")}, ""},
        {"fitted, no decimals keeps the point", {g1}, {fittedHeader, u("----"), fittedRow(u("G001"), u("45.67"))}, 0,
         {g1 + u("    46.")}, ""},
        {"residual wins over fitted", {g1},
         {fittedHeader, u("----"), fittedRow(u("G001"), u("45.67")), u(""), residualHeader,
          residualRow(u("G001"), u("45.123"))},
         2, {g1 + u("    45.123*")}, ""},
        {"empty residual height", {g1}, {residualHeader, residualRow(u("G001"), u(""))}, 2, {g1 + u("    *")}, ""},
        {"names ignore case", {u("g001 1 2")}, {residualHeader, residualRow(u("G001"), u("1.5"))}, 2,
         {u("g001 1 2    1.5*")}, ""},
        {"misses", {u("G005 1 2"), u("G009 1 2")}, {residualHeader, residualRow(u("G001"), u("1.5")), u("")}, 2,
         {u("G005 1 2没找到高程值"), u("G009 1 2没找到高程值")}, ";G005;G009"},
        {"table to the end of the file serves every row", {u("A1   1"), u("A2   1"), u("A3   1")},
         {residualHeader, residualRow(u("A1"), u("1")), residualRow(u("A2"), u("2")), residualRow(u("A3"), u("3"))}, 2,
         {u("A1   1    1*"), u("A2   1    2*"), u("A3   1    3*")}, ""},
        {"two residual tables, found in the first", {g1},
         {residualHeader, residualRow(u("G001"), u("1")), u(""), residualHeader, residualRow(u("G001"), u("2"))}, 2,
         {g1 + u("    1*"), g1 + u("    2*")}, ""},
        {"an empty row ends the whole residual search", {g1},
         {residualHeader, residualRow(u("G002"), u("1")), u(""), residualHeader, residualRow(u("G001"), u("2"))}, 2,
         {g1 + u("没找到高程值")}, ";G001"},
        {"header lines compared trimmed with inner blanks", {g1},
         {u("点号 纬度 经度 大地高 正常高 差值"), residualRow(u("G001"), u("2"))}, 2, {g1 + u("没找到高程值")},
         ";G001"},
    };
    // misses is an out-parameter, so each case starts from an empty string. The residual table
    // wins even when the fitted table comes first, a point in two residual tables comes out as two
    // lines, and an empty row after a residual table ends the residual search altogether.
    for (const auto& c : cases) {
        QString misses;
        EXPECT_EQ(mergeGpsHeights(c.input, c.report, c.decimals, &misses), c.out) << c.name;
        EXPECT_EQ(misses, u(c.misses)) << c.name;
    }
}

// A height too large for a double would be copied on as typed or rounded
// from 0: the report is junk.
TEST(GpsHeights, HeightsTooLargeForANumberAreRefused)
{
    // 1e400 and the D-exponent -1D999 both overflow a double; each is still read as a number, not
    // as text, and the merge raises error 321 in the residual and the fitted table alike.
    const QStringList reports[] = {
        {residualHeader, residualRow(u("G001"), u("1e400"))},
        {fittedHeader, u("----"), fittedRow(u("G001"), u("-1D999"))},
    };
    for (const QStringList& report : reports) {
        QString misses;
        // errorOf runs the call and returns the error number it raised, 0 when none, as the last
        // case of the running-out test shows.
        EXPECT_EQ(test::errorOf([&] { mergeGpsHeights({u("G001 1 2")}, report, 2, &misses); }), 321)
            << report.last().toStdString();
    }
}

// A table is read up to its row limit; the rows after it are looked through
// for a further header only.
TEST(GpsHeights, TablesEndAtTheirRowLimit)
{
    // Rows named 0001 upward with heights 1.5, 2.5 and so on, so row 700 carries 700.5.
    auto rows = [](int n) {
        QStringList out;
        for (int i = 1; i <= n; ++i)
            out << residualRow(u("%1").arg(i, 4, 10, QLatin1Char('0')), u("%1.5").arg(i));
        return out;
    };
    // A fitted table after the residual rows holding only 0720 at 11.1, to show which lookups fall
    // through to it; at two decimals 11.1 gives 11.10.
    const QStringList fitted = {u(""), fittedHeader, u("----"), fittedRow(u("0720"), u("11.1")), u("")};
    const struct {
        const char* name;
        QStringList report;
        const char* input;
        QStringList out;
    } cases[] = {
        {"row 720 of 750 is past the limit", QStringList{residualHeader} + rows(750) + fitted, "0720 1 2",
         {u("0720 1 2    11.10")}},
        {"row 700 is read", QStringList{residualHeader} + rows(750) + fitted, "0700 1 2", {u("0700 1 2    700.5*")}},
        {"row 701 is past the limit", QStringList{residualHeader} + rows(750)
                                            + QStringList{u(""), fittedHeader, u("----"), fittedRow(u("0701"), u("11.1")), u("")},
         "0701 1 2", {u("0701 1 2    11.10")}},
        {"a header after the limit opens a further table",
         QStringList{residualHeader} + rows(750) + QStringList{residualHeader, residualRow(u("0720"), u("9")), u("")},
         "0720 1 2", {u("0720 1 2    9*")}},
    };
    // Together the cases put the residual row limit at 700: row 700 is found as 700.5*, rows 701
    // and 720 fall to the fitted table, and a header met among the rows past the limit opens a new
    // table even with no empty line before it.
    for (const auto& c : cases) {
        QString misses;
        EXPECT_EQ(mergeGpsHeights({u(c.input)}, c.report, 2, &misses), c.out) << c.name;
        // Each point here is found in one table or the other, so no name is reported.
        EXPECT_EQ(misses, QString()) << c.name;
    }

    // residualTableNames has a limit of 200 rows: 250 rows give 200 names, a header after the
    // limit adds G9 as the 201st, and 150 rows with no end line give all 150.
    const struct {
        const char* name;
        QStringList report;
        int names;
        const char* last;
    } marks[] = {
        {"250 rows give 200", QStringList{residualHeader} + rows(250), 200, "0200"},
        {"a header after the limit", QStringList{residualHeader} + rows(250) + QStringList{residualHeader, residualRow(u("G9"), u("1"))},
         201, "G9"},
        {"a table to the end of the file", QStringList{residualHeader} + rows(150), 150, "0150"},
    };
    for (const auto& c : marks) {
        const QStringList names = residualTableNames(c.report);
        ASSERT_EQ(names.size(), c.names) << c.name;
        EXPECT_EQ(names.last(), u(c.last)) << c.name;
    }
}

// A table that runs out of the report while a name is looked for is a read
// past the end of the file.
TEST(GpsHeights, ATableRunningOutWhileANameIsLookedFor)
{
    // Error 62 comes when the name is not found and the table has no empty line to end it, even
    // for a fitted header with nothing after it; a name found on the very last row raises nothing.
    const struct {
        const char* name;
        QStringList report;
        const char* input;
        int error;
    } cases[] = {
        {"residual table without its empty line", {residualHeader, residualRow(u("G001"), u("1"))}, "G009 1 2", 62},
        {"fitted table without its empty line", {fittedHeader, u("-"), fittedRow(u("G001"), u("1"))}, "G009 1 2", 62},
        {"fitted header on the last line", {fittedHeader}, "G009 1 2", 62},
        {"found on the last row", {residualHeader, residualRow(u("G009"), u("1"))}, "G009 1 2", 0},
    };
    for (const auto& c : cases) {
        QString misses;
        EXPECT_EQ(test::errorOf([&] { mergeGpsHeights({u(c.input)}, c.report, 2, &misses); }), c.error) << c.name;
    }
}

TEST(GpsHeights, ResidualTableNames)
{
    // The fitted table's F001 is skipped, names keep their case, the line of one blank ends the
    // residual table, and the residual table after it is not read, so G003 is left out.
    const QStringList report = {u("x"), fittedHeader, u("-"), fittedRow(u("F001"), u("1")), u(""), residualHeader,
                                residualRow(u("g001"), u("1")), residualRow(u("G2"), u("1")), u(" "), residualHeader,
                                residualRow(u("G003"), u("1"))};
    EXPECT_EQ(residualTableNames(report), (QStringList{u("g001"), u("G2")}));
}

TEST(GpsHeights, CommandMergesIntoWatchAndNamesTheMisses)
{
    // TempHome gives the test its own settings and files; with QW_GC at 2 the merged height below
    // carries two decimals.
    TempHome home;
    home.settings.WriteSetting(u("QW_GC="), u("2"));
    writeTextLines(watchPath(), {u("G001   3381234.567   519256.789"), u("G005 1 2")});
    test::writeGbkLines(home.path(u("d:\\h.txt")), {fittedHeader, u("-"), fittedRow(u("G001"), u(" 45.6789")), u("")});
    // Yes to the first box takes the watch file as the coordinate file, so the only file dialog is
    // the one for the height report.
    home.answer("button", "Yes");
    home.answerOpen({home.path(u("d:\\h.txt"))});
    dwar_gpsjx_gc_Click(home.context);

    // G001's fitted 45.6789 becomes 45.68; G005 is not in the report and gets the not-found text.
    EXPECT_EQ(readTextLines(watchPath()),
              (QStringList{u("G001   3381234.567   519256.789    45.68"), u("G005 1 2没找到高程值")}));
    // Two boxes: the Yes/No/Cancel question naming the watch file, then the missing names with no
    // icon.
    const QJsonArray m = home.ui.messages();
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].toObject().value("title").toString(), u("操作"));
    EXPECT_EQ(m[0].toObject().value("buttons").toString(), u("YesNoCancel"));
    EXPECT_EQ(m[0].toObject().value("text").toString(),
              paths::shown(paths::scratch(u("watch.txt"))) + u("是否为坐标文件？\r选择{ 否 }则另外选择坐标文件!"));
    EXPECT_EQ(m[1].toObject().value("text").toString(), u("不能找到点:;G005"));
    EXPECT_EQ(m[1].toObject().value("icon").toString(), u("none"));
    // The merged watch file is shown in a text window afterwards, and no bak.txt is left beside
    // the inputs.
    EXPECT_EQ(home.ui.textWindowFiles(), QStringList{watchPath()});
    EXPECT_FALSE(QFile::exists(home.path(u("d:\\bak.txt"))));
}

TEST(GpsHeights, CommandWithAnotherInputAndItsEnds)
{
    // Each case either answers No, so that two dialogs follow, the input file first and then the
    // report, or answers Cancel to the first box; message is the last box's text and watch what
    // the watch file holds afterwards.
    const struct {
        const char* name;
        QStringList input;
        bool cancelFirst;
        const char* message; // the last box, "" for none
        QStringList watch;
    } cases[] = {
        {"other input", {u("G001 1 2")}, false, "", {u("G001 1 2    1*")}},
        {"empty input", {}, false, "文件结构不正确！", {u("old")}},
        {"height table read to its end", {u("G001 1 2"), u("G009 1 2")}, false, "文件结构不正确！", {u("old")}},
        {"cancelled", {u("G001 1 2")}, true, "", {u("old")}},
    };
    for (const auto& c : cases) {
        TempHome home;
        writeTextLines(watchPath(), {u("old")});
        test::writeGbkLines(home.path(u("d:\\in.txt")), c.input);
        // The report has no empty line after its only row, so G001 is found but the search for
        // G009 runs off the end, which the command shows as the structure message with the watch
        // file left as it was.
        test::writeGbkLines(home.path(u("d:\\h.txt")), {residualHeader, residualRow(u("G001"), u("1"))});
        if (c.cancelFirst) {
            home.answer("button", "Cancel");
        } else {
            home.answer("button", "No");
            home.answerOpen({home.path(u("d:\\in.txt"))});
            home.answerOpen({home.path(u("d:\\h.txt"))});
        }
        dwar_gpsjx_gc_Click(home.context);
        const QJsonArray m = home.ui.messages();
        // The first box is the question, so only a later box counts; with just the question shown
        // the expected text is empty.
        EXPECT_EQ(m.size() > 1 ? m.last().toObject().value("text").toString() : QString(), u(c.message)) << c.name;
        EXPECT_EQ(readTextLines(watchPath()), c.watch) << c.name;
        // The chosen input file is only read: its bytes stay as they were written.
        EXPECT_EQ(test::readBytes(home.path(u("d:\\in.txt"))), test::gbkLines(c.input)) << c.name;
    }
}

TEST(GpsMarks, FirstMatchingTextGetsAStar)
{
    // Plain texts, one with a leading blank, and an MText, each named after a report point.
    CadHost h;
    Entity* lower = h.ms().AddText(u("g001"), {0, 0, 0}, 1);
    Entity* upper = h.ms().AddText(u("G001"), {1, 0, 0}, 1);
    Entity* blank = h.ms().AddText(u(" G002"), {2, 0, 0}, 1);
    h.ms().AddMText({3, 0, 0}, 10, u("G003"));
    test::writeGbkLines(h.home.path(u("d:\\h.txt")),
                        {residualHeader, residualRow(u("G001"), u("1")), residualRow(u("G002"), u("1")),
                         residualRow(u("G003"), u("1"))});
    h.home.answerOpen({h.home.path(u("d:\\h.txt"))});
    // The run stars only the first text in drawing order whose string equals a report name
    // ignoring case, so g001 takes the star and G001 is left; the text with the leading blank and
    // the MText match nothing, so G002 and G003 are named as not found.
    dwar_gpsjx_nh_Click(h.home.context);

    EXPECT_EQ(lower->TextString(), u("g001*"));
    EXPECT_EQ(upper->TextString(), u("G001"));
    EXPECT_EQ(blank->TextString(), u(" G002"));
    EXPECT_TRUE(h.app.transcript().contains(u("计算机正在处理数据,请稍候......")));
    EXPECT_TRUE(h.app.transcript().endsWith(u("\r共处理了 1个数据")));
    QJsonObject m = test::lastMessage(h.home);
    EXPECT_EQ(m.value("text").toString(), u("共处理的数据有 1 个！\r\n没找到的点号为:G002   G003"));
    EXPECT_EQ(m.value("title").toString(), u("说明"));
    // Missing points make the box use the critical icon, with the count of texts marked.
    EXPECT_EQ(m.value("icon").toString(), u("critical"));

    // a second run: g001* no longer matches, G001 does
    h.home.answerOpen({h.home.path(u("d:\\h.txt"))});
    // On the second run g001* no longer equals G001, so the next match, the upper-case text, gets
    // the star.
    dwar_gpsjx_nh_Click(h.home.context);
    EXPECT_EQ(lower->TextString(), u("g001*"));
    EXPECT_EQ(upper->TextString(), u("G001*"));

    // a third run marks nothing and names every point
    h.home.answerOpen({h.home.path(u("d:\\h.txt"))});
    // With each text now starred or unmatched the count drops to 0 and all three names are listed.
    dwar_gpsjx_nh_Click(h.home.context);
    m = test::lastMessage(h.home);
    EXPECT_EQ(m.value("text").toString(), u("共处理的数据有 0 个！\r\n没找到的点号为:G001   G002   G003"));
}

TEST(GpsMarks, AllFoundAndNoHost)
{
    {
    CadHost h;
    h.ms().AddText(u("G001"), {0, 0, 0}, 1);
    test::writeGbkLines(h.home.path(u("d:\\h.txt")), {residualHeader, residualRow(u("G001"), u("1"))});
    h.home.answerOpen({h.home.path(u("d:\\h.txt"))});
    dwar_gpsjx_nh_Click(h.home.context);
    QJsonObject m = test::lastMessage(h.home);
    // When each name is found the box has another text and the exclamation icon.
    EXPECT_EQ(m.value("text").toString(), u("全部的数据已处理,共 1 个！"));
    EXPECT_EQ(m.value("icon").toString(), u("exclamation"));
    }
    CadHost stopped;
    // The report file is not written here, yet the host message is the only box shown.
    stopped.app.setRunning(false);
    stopped.home.answerOpen({stopped.home.path(u("d:\\h.txt"))});
    dwar_gpsjx_nh_Click(stopped.home.context);
    const QJsonObject m = test::lastMessage(stopped.home);
    EXPECT_EQ(m.value("text").toString(), u("AutoCAD 没有运行或版本不符合！"));
    EXPECT_EQ(stopped.home.ui.messages().size(), 1);
}
