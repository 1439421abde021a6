// The searches as the main window runs them: entries, questions, messages,
// watch.txt.
#include "blunder/commands.h"
#include "blunder/closure.h"

#include "platform/commands.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "traverse/data_file.h"
#include "traverse/sheet.h"

#include "test_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::blunder;
using kelvor::test::fixture;
using kelvor::traverse::Column;
using kelvor::traverse::LastStationAngle;
using kelvor::traverse::LastStationName;
using kelvor::traverse::stationCell;

namespace {

// Report lines are joined with a bare carriage return, so every multi-line expectation is built
// with cr rather than a newline.
const QString cr = QStringLiteral("\r");
// The bad-number text of the sheet-driven commands (Command38, Command41, Command44). The tests
// compare it exactly, including the cr between its two sentences.
const QString twoLines =
    QStringLiteral("数据为空或非法的数字或字符。") + cr + QStringLiteral("请检查数字是否包括了字符或缺少数据！");
// The bad-number text of the three file entries and of the distance search from the sheet. It is
// also what Command38's file entry shows for an answer that is not a number.
const QString oneLine = QStringLiteral("非法的数字或字符，请检查数字是否包括了字符或缺少数据！");

QString fx(const char* name)
{
    return fixture(QStringLiteral("fixtures/") + QString::fromLatin1(name));
}

// A home with a sheet; run(command) records the boxes shown.
struct Home {
    // Holds the context, the recorded UI events and the queue of canned answers that the commands
    // consume in order.
    test::TempHome home;
    traverse::TraverseSheet sheet;

    // Points the context at this object's own sheet, so the sheet-driven commands read what
    // fillSheet wrote.
    Home() { home.context.setSheet(&sheet); }

    Context& ctx() { return home.context; }

    // The sheet as the user would have typed the data file.
    void fillSheet(const QString& dxPath)
    {
        // Reads the file with the same reader the file entries use, then writes every field back
        // as text, so a sheet run and a file run start from the same values.
        const traverse::TraverseData d = traverse::ReadTraverseDataFile(dxPath);
        // Copies name, x and y of one known point. The height is written only when that cell set
        // has a height cell (h >= 0).
        const auto known = [&](const traverse::KnownPointCells& cells, const traverse::DataKnownPoint& p) {
            sheet.setKnownText(cells.name, p.name);
            sheet.setKnownText(cells.x, p.x);
            sheet.setKnownText(cells.y, p.y);
            if (cells.h >= 0)
                sheet.setKnownText(cells.h, p.h);
        };
        known(traverse::StartStation, d.startStation);
        known(traverse::StartOrientation, d.startOrientation);
        known(traverse::EndStation, d.endStation);
        known(traverse::EndOrientation, d.endOrientation);
        // Shows rows 0 to N-2 and always row 0, even when N is 1 or less. For example, N = 5 shows
        // rows 0 to 3, one for each of stations 1 to 4.
        for (int r = 0; r < traverse::StationRows; ++r)
            sheet.setRowVisible(r, r < d.N - 1 || r == 0);
        // Station i goes into row i-1, so station 0 gets no row. The last station goes into its
        // own cells, with a name and an angle but no distance.
        for (int i = 1; i < d.N; ++i) {
            const traverse::DataStation& s = d.station(i);
            sheet.setStationText(stationCell(i - 1, Column::Name), s.name);
            sheet.setStationText(stationCell(i - 1, Column::Angle), s.angle);
            sheet.setStationText(stationCell(i - 1, Column::Distance), s.distance);
        }
        sheet.setStationText(LastStationName, d.last.name);
        sheet.setStationText(LastStationAngle, d.last.angle);
    }

    // messages() holds only the message boxes, while events() holds every prompt in the order it
    // was shown.
    QJsonArray messages() const { return home.ui.messages(); }
    QJsonArray events() const { return home.ui.events(); }
    // Counts recorded events of one kind, for example "input" to prove a question was or was not
    // asked.
    int count(const QString& kind) const
    {
        int n = 0;
        for (const auto& e : home.ui.events())
            n += e.toObject().value(QStringLiteral("kind")).toString() == kind ? 1 : 0;
        return n;
    }
    // Fails the test, but does not abort it, unless exactly one box was shown. It returns an empty
    // string when there is none, so the caller's comparison fails cleanly instead of indexing an
    // empty array.
    QString onlyMessage() const
    {
        const QJsonArray m = messages();
        EXPECT_EQ(m.size(), 1);
        return m.isEmpty() ? QString() : m.at(0).toObject().value(QStringLiteral("text")).toString();
    }
    // Reads a field such as "title" or "icon" of the first box, or returns an empty string when no
    // box was shown.
    QString messageField(const char* key) const
    {
        const QJsonArray m = messages();
        return m.isEmpty() ? QString() : m.at(0).toObject().value(QString::fromLatin1(key)).toString();
    }
};

// Writes the lines in GBK, ending every line, including the last, with CRLF.
void writeDx(const QString& path, const QStringList& lines)
{
    test::writeGbk(path, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace

// The seven menu items must each resolve to a handler. The stream output names the item that is
// missing.
TEST(BlunderCommands, RegisteredUnderTheirItems)
{
    CommandRegistry r;
    registerBlunderCommands(r);
    for (const char* item : {"Command38", "jdgxselectfile", "qiujulizhi", "jigx_selectfile", "Command41",
                             "zfkxjxselectfile", "Command44"})
        EXPECT_TRUE(r.has(QString::fromLatin1(item))) << item;
}

TEST(BlunderCommands, FileEntryDialogAndCancel)
{
    using Handler = void (*)(Context&);
    // The casts give the braced list one function-pointer type to loop over.
    for (Handler h : {Handler(jdgxselectfile_Click), Handler(jigx_selectfile_Click), Handler(zfkxjxselectfile_Click)}) {
        Home h0;
        // Cancel on the open dialog must end the command after that dialog, with no question and
        // no box.
        h0.home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
        h(h0.ctx());
        ASSERT_EQ(h0.events().size(), 1);
        const QJsonObject open = h0.events().at(0).toObject();
        EXPECT_EQ(open.value(QStringLiteral("kind")).toString(), QStringLiteral("open"));
        EXPECT_EQ(open.value(QStringLiteral("title")).toString(), QStringLiteral("选择导线数据文件"));
        EXPECT_EQ(open.value(QStringLiteral("filter")).toString(), QStringLiteral("所有文件(*.dx)|*.dx"));
        // An empty queue proves the canned Cancel was consumed by the open dialog.
        EXPECT_TRUE(h0.home.answers.empty());
    }
}

TEST(BlunderCommands, AngleSearchAnswers)
{
    const QString tooLarge = QStringLiteral("更改的秒数值太大，不建议使用！！");
    struct Case {
        const char* answer; // nullptr: Cancel
        QString message;    // "" for no box
        const char* title;
    };
    // Answers within ±199.9 give a report, while ±200 and beyond (even 1e5) give the too-large
    // note. The amount is printed normalised and padded to the width of a sign: "010" shows as "[
    // 10″]", "10.50" as "[  10.5″]", and -199.9 as "[ -199.9″]". A blank or cancelled answer shows
    // no box.
    const Case cases[] = {
        {"-60", QStringLiteral("在[ D3 ]站的水平角更改了[ -60″]之后，") + cr
                    + QStringLiteral("导线全长相对闭合差=1： 368228，导线的精度为最好！"),
         "分析报告"},
        {"199.9", QStringLiteral("在[ D4 ]站的水平角更改了[  199.9″]之后，"), "分析报告"},
        {"-199.9", QStringLiteral("在[ D3 ]站的水平角更改了[ -199.9″]之后，"), "分析报告"},
        {"010", QStringLiteral("]站的水平角更改了[  10″]之后，"), "分析报告"},
        {"10.50", QStringLiteral("]站的水平角更改了[  10.5″]之后，"), "分析报告"},
        {"2.5", QStringLiteral("]站的水平角更改了[  2.5″]之后，"), "分析报告"},
        {"200", tooLarge, "说明"},
        {"-200", tooLarge, "说明"},
        {"250", tooLarge, "说明"},
        {"1e5", tooLarge, "说明"},
        {"12abc", oneLine, "提示"},
        {"", QString(), ""},
        {"   ", QString(), ""},
        {nullptr, QString(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "Cancel");
        Home h;
        // The file choice is queued before the answer because the open dialog comes first.
        h.home.answerOpen({fx("angle60.dx")});
        if (c.answer)
            h.home.answer(QStringLiteral("input"), QString::fromUtf8(c.answer));
        else
            h.home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
        jdgxselectfile_Click(h.ctx());

        // Event 0 is the open dialog and event 1 is the question, whose default answer is 10.
        const QJsonObject input = h.events().at(1).toObject();
        EXPECT_EQ(input.value(QStringLiteral("prompt")).toString(), QStringLiteral("请输入要更改的秒数值(可正负号)！！ "));
        EXPECT_EQ(input.value(QStringLiteral("title")).toString(), QStringLiteral("更改的秒值"));
        EXPECT_EQ(input.value(QStringLiteral("default")).toString(), QStringLiteral("10"));
        if (c.message.isEmpty()) {
            EXPECT_EQ(h.messages().size(), 0);
            continue;
        }
        EXPECT_TRUE(h.onlyMessage().contains(c.message)) << h.onlyMessage().toStdString();
        EXPECT_EQ(h.messageField("title"), QString::fromUtf8(c.title));
        // Only a box titled 提示 is expected to be critical; the report and the too-large note are
        // informational.
        const char* icon = QString::fromUtf8(c.title) == QStringLiteral("提示") ? "critical" : "information";
        EXPECT_EQ(h.messageField("icon"), QString::fromLatin1(icon));
    }
}

TEST(BlunderCommands, AngleSearchFromTheSheet)
{
    Home h;
    // The same data through the sheet must reach the same D3 report as the file entry.
    h.fillSheet(fx("angle60.dx"));
    h.home.answer(QStringLiteral("input"), QStringLiteral("-60"));
    Command38_Click(h.ctx());
    EXPECT_TRUE(h.onlyMessage().startsWith(QStringLiteral("在[ D3 ]站")));
    // The sheet went through read.dx.
    EXPECT_EQ(readTextLines(traverse::scratchDataFilePath()).size(), 11);

    // Bad numbers: the sheet's two lines, after the question.
    Home bad;
    bad.fillSheet(fx("angle60.dx"));
    // A letter O in place of a zero makes the angle text not a number. The question is still asked
    // first, and then the two-line text follows.
    bad.sheet.setStationText(stationCell(2, Column::Angle), QStringLiteral("2O2.0001"));
    bad.home.answer(QStringLiteral("input"), QStringLiteral("10"));
    Command38_Click(bad.ctx());
    EXPECT_EQ(bad.onlyMessage(), twoLines);
    EXPECT_EQ(bad.messageField("title"), QStringLiteral("提示"));
    EXPECT_EQ(bad.messageField("icon"), QStringLiteral("critical"));

    Home answer;
    answer.fillSheet(fx("angle60.dx"));
    // From the sheet a bad answer gives the two-line text, whereas the file entry gives the
    // one-line text.
    answer.home.answer(QStringLiteral("input"), QStringLiteral("12abc"));
    Command38_Click(answer.ctx());
    EXPECT_EQ(answer.onlyMessage(), twoLines);

    // An empty sheet asks, then finds nothing that is a number.
    Home empty;
    // With nothing on the sheet the question is still asked exactly once before the failure is
    // reported.
    empty.home.answer(QStringLiteral("input"), QStringLiteral("10"));
    Command38_Click(empty.ctx());
    EXPECT_EQ(empty.count(QStringLiteral("input")), 1);
    EXPECT_EQ(empty.onlyMessage(), twoLines);
}

TEST(BlunderCommands, UnusableInputIsBadNumberAndAMissingFileIsNamed)
{
    // An empty file, or one without a leg: the entry's bad-number text,
    // before any question. A typed name that names no file: that name, said
    // to be missing, not the data blamed.
    Home h;
    // Start, end and closing records but no station record between them.
    const QString one = h.home.path(QStringLiteral("one.dx"));
    writeDx(one, {QStringLiteral("B,1,1,,A,0,0"), QStringLiteral("C,2,2,,D,3,3"), QStringLiteral("C,180"),
                  QStringLiteral("EOF")});
    const QString empty = h.home.path(QStringLiteral("empty.dx"));
    test::writeGbk(empty, QString());
    struct Case {
        void (*command)(Context&);
        const char* what;
        QString text;
    };
    // Each file entry shows the same one-line text for both unusable files.
    const Case cases[] = {
        {jdgxselectfile_Click, "angle", oneLine},
        {jigx_selectfile_Click, "distance", oneLine},
        {zfkxjxselectfile_Click, "route", oneLine},
    };
    // A path that is expected to name no file. The box must quote the path itself, under the 错误
    // title with a critical icon.
    const QString none = QStringLiteral("D:\\data\\none.dx");
    for (const Case& c : cases) {
        for (const QString& file : {none, empty, one}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.what), file).toStdString());
            Home run;
            run.home.answerOpen({file});
            c.command(run.ctx());
            if (file == none) {
                EXPECT_EQ(run.onlyMessage(), none + cr + QStringLiteral("找不到该文件！"));
                EXPECT_EQ(run.messageField("title"), QStringLiteral("错误"));
                EXPECT_EQ(run.messageField("icon"), QStringLiteral("critical"));
            } else {
                EXPECT_EQ(run.onlyMessage(), c.text);
            }
            // In every case the file is judged before any question is asked.
            EXPECT_EQ(run.count(QStringLiteral("input")), 0);
        }
    }
}

TEST(BlunderCommands, DistanceSearchAnswers)
{
    struct Case {
        const char* file;
        const char* answer; // nullptr: Cancel
        QString message;    // start of the report, "" for none
    };
    // The answer is a limit on the correction. On dist_long a limit of -1 or -20 finds -0.500 m at
    // D2, while 20, or the non-number "abc", gives GP01 with 0.000 m. Limits of ±100 or -250, an
    // empty answer and Cancel show no box.
    const Case cases[] = {
        {"dist_long.dx", "-1", QStringLiteral("在[D2]站的距离加上[-0.500m]之后,导线的精度为最好。") + cr
                                   + QStringLiteral("导线全长相对闭合差为[1： 347752]。")},
        {"dist_short.dx", "20", QStringLiteral("在[D2]站的距离加上[0.500m]之后")},
        {"dist_long.dx", "-20", QStringLiteral("在[D2]站的距离加上[-0.500m]之后")},
        {"dist_long.dx", "20", QStringLiteral("在[GP01]站的距离加上[0.000m]之后")},
        {"dist_long.dx", "abc", QStringLiteral("在[GP01]站的距离加上[0.000m]之后")},
        {"clean8.dx", "20", QStringLiteral("距离值不用改正！！！")},
        {"dist_long.dx", "100", QString()},
        {"dist_long.dx", "-100", QString()},
        {"dist_long.dx", "-250", QString()},
        {"dist_long.dx", "", QString()},
        {"dist_long.dx", nullptr, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "Cancel");
        Home h;
        h.home.answerOpen({fx(c.file)});
        if (c.answer)
            h.home.answer(QStringLiteral("input"), QString::fromUtf8(c.answer));
        else
            h.home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
        jigx_selectfile_Click(h.ctx());

        // The question is event 1 with default 20. The busy state must be cleared on every path,
        // cancel included.
        const QJsonObject input = h.events().at(1).toObject();
        EXPECT_EQ(input.value(QStringLiteral("prompt")).toString(), QStringLiteral("请输入距离改正值上限(区分正负)！！ "));
        EXPECT_EQ(input.value(QStringLiteral("title")).toString(), QStringLiteral("距离改正"));
        EXPECT_EQ(input.value(QStringLiteral("default")).toString(), QStringLiteral("20"));
        EXPECT_FALSE(h.home.ui.busy());
        if (c.message.isEmpty()) {
            EXPECT_EQ(h.messages().size(), 0);
            continue;
        }
        EXPECT_TRUE(h.onlyMessage().startsWith(c.message)) << h.onlyMessage().toStdString();
    }
}

TEST(BlunderCommands, DistanceSearchFromTheSheetReportsBadNumbersFirst)
{
    // Through the sheet too the one-line text, and before the question: the
    // closing direction needs C and D.
    struct Case {
        int text1;
        const char* value;
    };
    // Each case blanks or garbles one known-point cell by index. Every case must fail with the
    // one-line text and no question.
    const Case cases[] = {{4, "x"}, {11, ""}, {8, "abc"}, {1, ""}};
    for (const Case& c : cases) {
        Home h;
        h.fillSheet(fx("dist_long.dx"));
        h.sheet.setKnownText(c.text1, QString::fromLatin1(c.value));
        qiujulizhi_Click(h.ctx());
        EXPECT_EQ(h.onlyMessage(), oneLine) << c.text1;
        EXPECT_EQ(h.count(QStringLiteral("input")), 0);
        EXPECT_FALSE(h.home.ui.busy());
    }
    Home ok;
    // A valid sheet with a limit of 1 reaches the D2 report, as the file entry does with
    // dist_short.
    ok.fillSheet(fx("dist_short.dx"));
    ok.home.answer(QStringLiteral("input"), QStringLiteral("1"));
    qiujulizhi_Click(ok.ctx());
    EXPECT_TRUE(ok.onlyMessage().startsWith(QStringLiteral("在[D2]站的距离加上[0.500m]")));
}

TEST(BlunderCommands, RouteComparisonWritesWatchFile)
{
    Home h;
    // The file is pre-filled with "old" so that the test proves the command replaces it.
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    test::writeGbk(watch, QStringLiteral("old\r\n"));
    h.home.answerOpen({fx("exact6.dx")});
    zfkxjxselectfile_Click(h.ctx());

    QByteArray expected;
    // The forward route from 导1 to 导4 is followed by the reverse route back, one GBK line per
    // station with fixed-width columns and CRLF endings.
    for (const char* l : {"导1      3457910.827   515112.509      0.00", "导2      3457877.159   515275.077      0.00",
                          "导3      3457745.794   515353.075      0.00", "导4      3457663.216   515503.281      0.00",
                          "导4      3457663.218   515503.283      0.00", "导3      3457745.795   515353.076      0.00",
                          "导2      3457877.159   515275.077      0.00", "导1      3457910.826   515112.508      0.00"})
        expected += encodeGbk(QString::fromUtf8(l)) + "\r\n";
    // Compared byte for byte, so both the encoding and the column spacing are checked.
    EXPECT_EQ(test::readBytes(watch), expected);
    // The box names the stations with the smallest and largest displacement, asks for the angle at
    // 导2 (here also the smallest) to be checked, and names the written file.
    EXPECT_EQ(h.onlyMessage(), QStringLiteral("在[ 导2 ]的位移量为最小，值为 0.04(Cm)") + cr
                                   + QStringLiteral("在[ 导4 ]的位移量为最大，值为 0.22(Cm)") + cr
                                   + QStringLiteral("检查在[导2]测站角度的正确性。") + cr + QStringLiteral("已经生成")
                                   + watch + QStringLiteral("坐标文件。"));
    EXPECT_EQ(h.messageField("title"), QStringLiteral("正反路线计算各点坐标位移"));
    EXPECT_EQ(h.messageField("icon"), QStringLiteral("exclamation"));
    // Named in the message, not opened.
    EXPECT_TRUE(h.home.ui.textWindowFiles().isEmpty());

    // The planted angle through the sheet.
    Home sheet;
    sheet.fillSheet(fx("angle60.dx"));
    Command41_Click(sheet.ctx());
    EXPECT_TRUE(sheet.onlyMessage().contains(QStringLiteral("检查在[D3]测站角度的正确性。")));
    // The sheet run writes the watch file too, with 12 lines for this data.
    EXPECT_EQ(readTextLines(paths::scratch(QStringLiteral("watch.txt"))).size(), 12);
}

TEST(BlunderCommands, RouteComparisonFailuresLeaveWatchFileAlone)
{
    Home h;
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    test::writeGbk(watch, QStringLiteral("old\r\n"));
    const QString two = h.home.path(QStringLiteral("two.dx"));
    // A single leg from B straight to C leaves no intermediate station to compare.
    writeDx(two, {QStringLiteral("B,100,100,,A,0,100"), QStringLiteral("C,200,100,,D,300,100"),
                  QStringLiteral("B,180,100,,,,,,"), QStringLiteral("C,180"), QStringLiteral("EOF")});
    const QString cd = h.home.path(QStringLiteral("cd.dx"));
    // C and D at the same point leave no closing direction, so the file counts as unusable.
    writeDx(cd, {QStringLiteral("B,100,100,,A,0,100"), QStringLiteral("C,200,100,,D,200,100"),
                 QStringLiteral("B,180,50,,,,,,"), QStringLiteral("P,180,50,,,,,,"), QStringLiteral("C,180"),
                 QStringLiteral("EOF")});
    struct Case {
        const char* what;
        QString file;
        QString text;
    };
    const Case cases[] = {
        // mends a report of empty names and 10000000.00(Cm) when there is nothing to compare
        {"no intermediate station", two, QString()},
        {"C = D", cd, oneLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home run;
        run.home.answerOpen({c.file});
        zfkxjxselectfile_Click(run.ctx());
        if (c.text.isEmpty()) {
            EXPECT_TRUE(run.onlyMessage().contains(QStringLiteral("没有中间测站")));
            EXPECT_EQ(run.messageField("icon"), QStringLiteral("exclamation"));
        } else {
            EXPECT_EQ(run.onlyMessage(), c.text);
        }
        // Every failure leaves the previous watch.txt untouched, byte for byte.
        EXPECT_EQ(test::readBytes(watch), QByteArray("old\r\n"));
    }
    // Through the sheet every failure gives the two lines.
    Home empty;
    // An empty sheet fails with the two-line text and also leaves watch.txt alone.
    Command41_Click(empty.ctx());
    EXPECT_EQ(empty.onlyMessage(), twoLines);
    EXPECT_EQ(test::readBytes(watch), QByteArray("old\r\n"));
}

TEST(BlunderCommands, ClosureBearingSearch)
{
    struct Case {
        const char* file;
        QString text;
    };
    // The bearing of the closing displacement is printed as packed degrees, minutes and seconds.
    // When no station's forward bearing is close, a comma follows the bearing and the box says
    // none was found.
    const Case cases[] = {
        {"dist_long.dx", QStringLiteral("导线闭合的位移量的方位角为：57.1127(°′″)") + cr
                             + QStringLiteral("与[ D2 ]测站前视方向的方位角较相近。") + cr
                             + QStringLiteral("检查在测站D2前视方向距离的正确性。")},
        // read too short: 180° off its leg, not found through it
        {"dist_short.dx", QStringLiteral("导线闭合的位移量的方位角为：237.1233(°′″),") + cr
                              + QStringLiteral("没有找到与之相近的角度,请查实。")},
        {"north_long.dx", QStringLiteral("导线闭合的位移量的方位角为：359.3259(°′″)") + cr
                              + QStringLiteral("与[ L2 ]测站前视方向的方位角较相近。") + cr
                              + QStringLiteral("检查在测站L2前视方向距离的正确性。")},
        {"angle60.dx", QStringLiteral("导线闭合的位移量的方位角为：185.1129(°′″),") + cr
                           + QStringLiteral("没有找到与之相近的角度,请查实。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Home h;
        h.fillSheet(fx(c.file));
        Command44_Click(h.ctx());
        EXPECT_EQ(h.onlyMessage(), c.text);
        EXPECT_EQ(h.messageField("title"), QStringLiteral("分析报告"));
        EXPECT_EQ(h.messageField("icon"), QStringLiteral("exclamation"));
    }

    Home empty;
    // With an empty sheet the bearing search gives the two-line text.
    Command44_Click(empty.ctx());
    EXPECT_EQ(empty.onlyMessage(), twoLines);
}

TEST(BlunderCommands, ExactClosureIsTheBestResult)
{
    // A straight traverse due east whose C is put where the closure itself
    // ends, to the last bit: fx = fy = 0 without any rounding.
    Home h;
    const QString path = h.home.path(QStringLiteral("exact.dx"));
    // lines[1] is first a nominal C and D. The closure computed from this file then decides where
    // C is rewritten.
    QStringList lines = {QStringLiteral("B,1000,2000,,A,1000,1900"), QString(), QStringLiteral("B,180,1000,,,,,,"),
                         QStringLiteral("P2,180.0010,500,,,,,,"), QStringLiteral("C,180"), QStringLiteral("EOF")};
    lines[1] = QStringLiteral("C,1000,3500,,D,1000,3600");
    writeDx(path, lines);
    // xN and yN are the end coordinates the traverse actually reaches from its own angles and
    // distances.
    const Traverse t = numericTraverse(traverse::ReadTraverseDataFile(path));
    const Closure c = traverseClosure(t, t.beta, false);
    // Seventeen significant digits let a double round-trip through text. Read back, C equals the
    // computed end exactly, so both closure differences are zero.
    const QString cx = QString::number(c.xN, 'g', 17);
    const QString cy = QString::number(c.yN, 'g', 17);
    // D stays 100 along y from C, as in the nominal line, so the closing direction is unchanged.
    lines[1] = QStringLiteral("C,%1,%2,,D,%1,%3").arg(cx, cy, QString::number(c.yN + 100, 'g', 17));
    writeDx(path, lines);

    h.fillSheet(path);
    // With zero closure the bearing search has no direction to report and says so.
    Command44_Click(h.ctx());
    EXPECT_EQ(h.onlyMessage(), QStringLiteral("导线的坐标闭合差为零，没有闭合位移量的方位角。"));

    Home d;
    d.home.answerOpen({path});
    d.home.answer(QStringLiteral("input"), QStringLiteral("1"));
    // The distance search on the same exact file finds nothing to correct.
    jigx_selectfile_Click(d.ctx());
    EXPECT_EQ(d.onlyMessage(), QStringLiteral("距离值不用改正！！！"));

    // The angle search on the original file: taking the 10″ off P2 closes it
    // to the millimetre.
    lines[1] = QStringLiteral("C,1000,3500,,D,1000,3600");
    // Back to the nominal C, where the 180.0010 angle at P2 bends the line by 10″.
    writeDx(path, lines);
    Home a;
    a.home.answerOpen({path});
    // Taking -10″ off P2 makes the line straight, and the relative closure is printed as 1：∞.
    a.home.answer(QStringLiteral("input"), QStringLiteral("-10"));
    jdgxselectfile_Click(a.ctx());
    EXPECT_EQ(a.onlyMessage(), QStringLiteral("在[ P2 ]站的水平角更改了[ -10″]之后，") + cr
                                   + QStringLiteral("导线全长相对闭合差=1：∞，导线的精度为最好！"));
}
