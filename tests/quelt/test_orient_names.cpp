// Repairing the orientation point names (line 10) of a plane result.
#include "quelt/orient_names.h"
#include "quelt/result_files.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>

using namespace kelvor;
using namespace kelvor::quelt;
using kelvor::test::TempHome;

namespace {

// Fixture for one repair run: a temporary home holding a plane result and a known-points list,
// both copied from fixtures, plus the dialog request the command fills in.
struct Repair {
    TempHome home;
    FileDialogRequest dialog;
    // Windows-style paths go through home.path, so both files live inside the temporary home.
    QString result = home.path("d:\\q\\T1\\T1.ou");
    QString known = home.path("d:\\yzdcg.txt");

    Repair()
    {
        // The fixtures are read as text and written back in GBK, the encoding the first test also
        // uses when it builds the expected bytes.
        test::writeGbk(result, readTextFile(test::fixture("fixtures/q2/T1.ou")));
        test::writeGbk(known, readTextFile(test::fixture("fixtures/q2/known.txt")));
    }
    // The default path has spaces on both sides, and the known file exists only at the trimmed
    // path, so every default run depends on the command trimming the box text.
    void run(const QString& knownPath = QStringLiteral("  d:\\yzdcg.txt  "))
    {
        // The result file is queued as the answer to the next open dialog, while the known-points
        // path goes straight in as an argument.
        home.answerOpen({result});
        Command60_Click(home.context, dialog, knownPath);
    }
    QJsonArray messages() const { return home.ui.messages(); }
};

QStringList fixtureLines() { return readTextLines(test::fixture("fixtures/q2/T1.ou")); }

} // namespace

TEST(OrientNames, RewritesLineTenFromTheKnownPointsAndNothingElse)
{
    Repair r;
    r.run();
    // A successful repair shows no message box at all.
    EXPECT_TRUE(r.messages().isEmpty());
    EXPECT_EQ(r.dialog.title, QStringLiteral("选择文件"));
    EXPECT_EQ(r.dialog.filter, QStringLiteral("平面结果文件(*.OU)|*.OU"));

    // A1 (X with a trailing zero, further down than A0) wins the start;
    // D9 matches the end.
    QStringList expected = fixtureLines();
    expected[9] = QStringLiteral("           A1                     D9");
    const QByteArray after = test::readBytes(r.result);
    // Each expected line is encoded as GBK and ended with CRLF, so this byte comparison also
    // checks the encoding and line endings the command writes.
    QByteArray want;
    for (const QString& l : expected)
        want += encodeGbk(l) + "\r\n";
    EXPECT_EQ(after, want);
    // On success the repaired file is opened in a text window, and it is the only file opened.
    EXPECT_EQ(r.home.ui.textWindowFiles(), QStringList{r.result});

    // The coordinate table's line 10 rule reads back exactly those names.
    EXPECT_EQ(orientationNames(expected[9]), (NamePair{QStringLiteral("A1"), QStringLiteral("D9")}));

    // A second run leaves the file as it is.
    r.run();
    EXPECT_EQ(test::readBytes(r.result), want);
}

TEST(OrientNames, UnmatchedSideGetsAnEmptyName)
{
    Repair r;
    // The only known point matches the end X, so no name is found for the start.
    test::writeGbk(r.known, QStringLiteral("D9 3457000.4560\r\n"));
    r.run();
    // An empty start name puts the 11 leading spaces and the 21 separating spaces back to back, 32
    // in all, before D9.
    EXPECT_EQ(readTextLines(r.result).at(9), QString(11 + 21, QLatin1Char(' ')) + QStringLiteral("D9"));
}

TEST(OrientNames, RefusalsAndFailuresLeaveTheFileUntouched)
{
    // Each case spoils one input and runs the repair. It then expects exactly one critical error
    // box, unchanged file bytes and no text window.
    const struct {
        const char* what;
        std::function<void(Repair&)> prepare;
        QString knownPath;
        QString message;
        QString title;
    } cases[] = {
        {"not a plane result",
         [](Repair& r) {
             QStringList l = fixtureLines();
             // A different heading fails the plane-result check, and that case gets its own
             // message text. Every other case here shares the generic one.
             l[0] = QStringLiteral("高 程 平 差 计 算");
             writeTextLines(r.result, l);
         },
         QStringLiteral("d:\\yzdcg.txt"), QStringLiteral("不是正确的导线结果文件！请核实。"), QStringLiteral("错误")},
        {"fewer than twelve lines",
         [](Repair& r) { writeTextLines(r.result, fixtureLines().mid(0, 11)); }, QStringLiteral("d:\\yzdcg.txt"),
         QStringLiteral("未知的错误！"), QStringLiteral("错误")},
        {"an empty file", [](Repair& r) { test::writeGbk(r.result, QString()); }, QStringLiteral("d:\\yzdcg.txt"),
         QStringLiteral("未知的错误！"), QStringLiteral("错误")},
        {"known points missing", [](Repair&) {}, QStringLiteral("d:\\none.txt"), QStringLiteral("未知的错误！"),
         QStringLiteral("错误")},
        {"known points box empty", [](Repair&) {}, QString(), QStringLiteral("未知的错误！"),
         QStringLiteral("错误")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Repair r;
        c.prepare(r);
        // Bytes are captured after prepare, so an unchanged file means the command wrote nothing.
        const QByteArray before = test::readBytes(r.result);
        r.run(c.knownPath);
        const QJsonArray m = r.messages();
        // ASSERT ends the case before m[0] is read when no box appeared.
        ASSERT_EQ(m.size(), 1);
        EXPECT_EQ(m[0].toObject().value("text").toString(), c.message);
        EXPECT_EQ(m[0].toObject().value("title").toString(), c.title);
        EXPECT_EQ(m[0].toObject().value("icon").toString(), QStringLiteral("critical"));
        EXPECT_EQ(test::readBytes(r.result), before);
        EXPECT_TRUE(r.home.ui.textWindowFiles().isEmpty());
    }
}

TEST(OrientNames, CancelledDialogDoesNothing)
{
    Repair r;
    const QByteArray before = test::readBytes(r.result);
    // An empty answer list stands for a cancelled dialog.
    r.home.answerOpen({});
    Command60_Click(r.home.context, r.dialog, QStringLiteral("d:\\yzdcg.txt"));
    // Cancelling is silent: no error box and no write.
    EXPECT_TRUE(r.messages().isEmpty());
    EXPECT_EQ(test::readBytes(r.result), before);
}

TEST(OrientNames, LineElevenValues)
{
    const struct {
        QString line;
        double start, end;
    } cases[] = {
        {QStringLiteral("    XA =  3456789.123              XD =  3457000.456"), 3456789.123, 3457000.456},
        // the end value is looked for from the middle on, whatever precedes it
        {QStringLiteral("X1=12.5   Q=7"), 12.5, 7},
        // no "=" in the first half: the value is read from the start
        {QStringLiteral("12.25          = 9"), 12.25, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Values are compared exactly, so parsing must yield the same double as the literal.
        const OrientationXValues x = orientationXValues(c.line);
        EXPECT_EQ(x.start, c.start);
        EXPECT_EQ(x.end, c.end);
    }
    // A line holding only "=" gives no number on either side and raises RunError instead of
    // returning values.
    EXPECT_THROW(orientationXValues(QStringLiteral("=")), RunError);
    // an X too large for a double matches nothing: it is junk
    EXPECT_EQ(test::errorOf([] { orientationXValues(QStringLiteral("XA = 1e400      XD = 5")); }), 321);
    // namesByX applies the same rule to known-point lines. Given start and end X values 5 and 6, a
    // point whose X overflows raises 321 instead of being passed over.
    EXPECT_EQ(test::errorOf([] { namesByX({QStringLiteral("K1 1e400")}, {5, 6}); }), 321);
}
