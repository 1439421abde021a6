/*
 * Tests the levelling reading check run by dushujiancha_Click. Each case writes a record as GBK
 * into a fresh TempHome, queues its path as the open-dialog answer, runs the click and compares
 * the texts of the message boxes in order. The expected output is one message per failing sight,
 * naming the station number. It then ends with the completion message, or with the bad-file
 * message when the record is empty, ends inside a station or holds a number too large for a
 * double.
 */
#include "exchange/levelling.h"

#include "test_support.h"

#include "platform/text_file.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::exchange;

namespace {

// The defaults draw no message: in the "stations numbered in order" case, default stations 1 and 3
// pass silently.
struct Station {
    QString a = QStringLiteral("1500");  // back reading
    QString b = QStringLiteral("1500");  // fore reading
    QString sa = QStringLiteral("30.0"); // back-sight distance
    QString sb = QStringLiteral("30.0"); // fore-sight distance
};

// Only the back side changes, so a failing case can report only 后视.
Station back(const QString& a, const QString& sa)
{
    Station s;
    s.a = a;
    s.sa = sa;
    return s;
}

Station fore(const QString& b, const QString& sb)
{
    Station s;
    s.b = b;
    s.sb = sb;
    return s;
}

// These thirteen lines come before the first station; a file of these lines alone, or of fewer,
// gets the bad-file message.
QStringList header()
{
    QStringList l;
    for (int i = 1; i <= 13; ++i)
        l << QStringLiteral("水准记录 表头 %1").arg(i);
    return l;
}

// A record as the recorder writes it: the back reading is the fourth field
// of line 1, the fore reading the third of line 2, the distances the first
// two of line 3; four extra lines before stations 10, 22 and 33.
QStringList record(const QList<Station>& stations)
{
    QStringList l = header();
    for (int i = 0; i < stations.size(); ++i) {
        const int n = i + 1;
        // The extra lines go before the station's first line and shift every later station by
        // four. With ten stations, the tenth begins at index 13 + 9 × 5 + 4 = 62.
        if (n == 10 || n == 22 || n == 33)
            l << QStringLiteral("页") << QStringLiteral("  ") << QStringLiteral("x") << QStringLiteral("y");
        const Station& s = stations[i];
        l << QStringLiteral("  %1  后  B%1  %2  ").arg(n).arg(s.a);
        l << QStringLiteral("前  F%1  %2").arg(n).arg(s.b);
        l << QStringLiteral("%1   %2   0.0").arg(s.sa, s.sb);
        // These two filler lines make five lines per station, the count the RecordLayout cuts rely
        // on.
        l << QStringLiteral("4 4 4") << QStringLiteral("5 5 5");
    }
    return l;
}

QString joined(const QStringList& lines)
{
    // Every line, the last included, ends in CRLF. An empty list gives an empty text rather than a
    // lone line end.
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QStringList runCheck(test::TempHome& home, const QString& text)
{
    const QString path = home.path(QStringLiteral("d:\\水准\\record.txt"));
    test::writeGbk(path, text);
    // The answer is queued before the click, since the click opens the file dialog first.
    home.answerOpen({path});
    dushujiancha_Click(home.context);
    QStringList shown;
    for (const auto& m : home.ui.messages())
        shown << m.toObject().value(QStringLiteral("text")).toString();
    return shown;
}

// BadFile takes the place of Done and comes after any station messages already shown.
const QString Done = QStringLiteral("检查完成");
const QString BadFile = QStringLiteral("文件为空或格式不对！");

} // namespace

TEST(LevellingCheck, SightRulesPerStation)
{
    struct Case {
        const char* what;
        QList<Station> stations;
        QStringList expected;
    };
    // The limits follow from the pairs: back reading 2800 fails at 41 and passes at 40, and 2500
    // passes 100 but not 100.01. Fore reading 400 fails at 80.5 and passes at 80. Back readings
    // under 2500, and fore readings over 500 or at 0, are never tested whatever the distance.
    // "2800mm" is read by its leading number.
    const QList<Case> cases = {
        {"back sight over its limit", {back("2800", "41")}, {"第1站后视有问题", Done}},
        {"back sight at its limit passes", {back("2800", "40")}, {Done}},
        {"back reading 2500 allows 100", {back("2500", "100")}, {Done}},
        {"back reading 2500 with 100.01", {back("2500", "100.01")}, {"第1站后视有问题", Done}},
        {"back reading below 2500 never checked", {back("2499", "999")}, {Done}},
        {"fore sight over its limit", {fore("400", "80.5")}, {"第1站前视有问题", Done}},
        {"fore sight at its limit passes", {fore("400", "80")}, {Done}},
        {"fore reading above 500 never checked", {fore("501", "999")}, {Done}},
        {"fore reading 0 never checked", {fore("0", "999")}, {Done}},
        {"fore reading that is no number counts 0", {fore("abc", "999")}, {Done}},
        {"number at the start of a field", {back("2800mm", "41m")}, {"第1站后视有问题", Done}},
        {"a reading too large for a double ends the check as a cut record",
         {back("2800", "41"), fore("1e400", "1")}, {"第1站后视有问题", BadFile}},
        {"a distance too large for a double", {back("2800", "1E400")}, {BadFile}},
        {"both sights of one station, back first",
         {Station{QStringLiteral("2900"), QStringLiteral("100"), QStringLiteral("21"), QStringLiteral("21")}},
         {"第1站后视有问题", "第1站前视有问题", Done}},
        {"stations numbered in order",
         {Station(), back("2800", "41"), Station(), fore("100", "20.5")},
         {"第2站后视有问题", "第4站前视有问题", Done}},
    };
    for (const Case& c : cases) {
        test::TempHome home;
        EXPECT_EQ(runCheck(home, joined(record(c.stations))), c.expected) << c.what;
    }
}

TEST(LevellingCheck, RecordLayout)
{
    QList<Station> ten(9);
    ten << back("2800", "41");
    QStringList tenLines = record(ten);

    QStringList lastCut = record({Station(), back("2800", "41")});
    // Dropping four lines leaves only the second station's first line, which is skipped, so the
    // check still ends with Done.
    lastCut = lastCut.mid(0, lastCut.size() - 4); // the last record keeps its first line only

    QStringList midCut = record({back("2800", "41"), fore("400", "80.5")});
    // Cutting three lines leaves the second station without its distance line. The first station's
    // message stays, and BadFile replaces Done.
    midCut = midCut.mid(0, midCut.size() - 3); // the second record stops after two lines

    QStringList afterOneExtra = record(QList<Station>(9) << Station());
    afterOneExtra = afterOneExtra.mid(0, 13 + 9 * 5 + 1);

    QStringList afterAllExtra = record(QList<Station>(9) << Station());
    // The cut keeps 62 lines: header, nine stations and all four extra lines. This gives BadFile,
    // while the 59-line cut above ends with Done.
    afterAllExtra = afterAllExtra.mid(0, 13 + 9 * 5 + 4);

    struct Case {
        const char* what;
        QString text;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"tenth station read after the four extra lines", joined(tenLines), {"第10站后视有问题", Done}},
        {"a last record of one line is not tested", joined(lastCut), {Done}},
        {"a record cut inside keeps earlier messages", joined(midCut), {"第1站后视有问题", BadFile}},
        {"ending after the first extra line", joined(afterOneExtra), {Done}},
        {"ending right after the extra lines", joined(afterAllExtra), {BadFile}},
        {"an empty file", QString(), {BadFile}},
        {"the header alone", joined(header()), {BadFile}},
        {"part of the header", joined(header().mid(0, 5)), {BadFile}},
        {"no line end after the last record", joined(record({back("2800", "41")})).chopped(2),
         {"第1站后视有问题", Done}},
    };
    for (const Case& c : cases) {
        test::TempHome home;
        EXPECT_EQ(runCheck(home, c.text), c.expected) << c.what;
    }
}

// Station messages are critical with the application title, and the completion message uses the
// exclamation icon. The bad-file message carries its own title, 错误.
TEST(LevellingCheck, MessageBoxes)
{
    test::TempHome home;
    runCheck(home, joined(record({back("2800", "41")})));
    const QJsonArray m = home.ui.messages();
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].toObject().value("icon").toString(), "critical");
    EXPECT_EQ(m[0].toObject().value("title").toString(), applicationTitle());
    EXPECT_EQ(m[1].toObject().value("icon").toString(), "exclamation");
    EXPECT_EQ(m[1].toObject().value("title").toString(), applicationTitle());

    test::TempHome bad;
    runCheck(bad, QString());
    const QJsonObject e = bad.ui.messages()[0].toObject();
    EXPECT_EQ(e.value("title").toString(), "错误");
    EXPECT_EQ(e.value("icon").toString(), "critical");
}

// A path to a file never written and a cancelled dialog both end with no message. The first
// recorded event is the open dialog itself.
TEST(LevellingCheck, NothingShownWithoutAFile)
{
    test::TempHome missing;
    missing.answerOpen({missing.path(QStringLiteral("d:\\none.txt"))});
    dushujiancha_Click(missing.context);
    EXPECT_TRUE(missing.ui.messages().isEmpty());

    test::TempHome cancelled;
    cancelled.answerOpen({});
    dushujiancha_Click(cancelled.context);
    EXPECT_TRUE(cancelled.ui.messages().isEmpty());
    const QJsonObject dialog = cancelled.ui.events()[0].toObject();
    EXPECT_EQ(dialog.value("title").toString(), "打开坐标数据文件");
    EXPECT_EQ(dialog.value("filter").toString(), "坐标文件(*.*)|*.*");
}
