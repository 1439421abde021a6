/*
 * Tests the scenario runner, which takes a JSON text through app::runScenarioText and returns an
 * exit code with a JSON output object. Exit code 2 with only an "error" key means the scenario was
 * refused before anything ran. Exit code 1 means a run began and then stopped on an error. Exit
 * code 0 means a finished run whose output carries events, settings, sheet, files, menu and unused
 * answers. The cases fix the order in which faults are found, show that a malformed scenario makes
 * no home, and show how each item in "run" takes the answers given to it.
 */
#include "app/scenario.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvor;

namespace {

// Passes the C string on as bytes, so any text in it beyond ASCII must be UTF-8.
app::ScenarioResult runText(const char* json)
{
    return app::runScenarioText(QByteArray(json));
}

// Keeps the events of one kind in their order; an output with no "events" key gives an empty list,
// since toArray of a missing value is empty.
QJsonArray eventsOf(const app::ScenarioResult& r, const QString& kind)
{
    QJsonArray out;
    for (const auto& e : r.output.value(QStringLiteral("events")).toArray()) {
        if (e.toObject().value(QStringLiteral("kind")).toString() == kind)
            out.append(e);
    }
    return out;
}

} // namespace

TEST(Scenario, MalformedScenariosAreRefusedBeforeAnythingRuns)
{
    // Each case has its own single fault: text that is not JSON, JSON that is not an object, a
    // "run" that is not a list, an unknown item, an unknown top-level key, an unknown answer kind,
    // answers given as one object, a "cad" other than "stopped", a sheet cell that does not exist,
    // an unknown sheet control, or 13 rows where at most 12 are taken.
    const char* const cases[] = {
        "not json",
        "[1, 2]",
        R"({"run": "tishi"})",
        R"({"run": ["no_such_item"]})",
        R"({"run": [], "unknown": 1})",
        R"({"run": [], "answers": [{"kind": "telepathy"}]})",
        R"({"run": [], "answers": {"kind": "button"}})",
        R"({"run": [], "cad": "running"})",
        R"({"run": [], "sheet": {"Text1": {"14": "x"}}})",
        R"({"run": [], "sheet": {"Text9": {}}})",
        R"({"run": [], "sheet": {"rows": 13}})",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        const app::ScenarioResult r = runText(c);
        // A refusal has exit code 2, an error text and no events, because it comes before any
        // event is recorded.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_FALSE(r.output.value(QStringLiteral("error")).toString().isEmpty());
        EXPECT_FALSE(r.output.contains(QStringLiteral("events")));
    }
}

// A fault is named as it is, and the first one found wins in the order the
// runner checks: keys, answers, run entries, then what the set-up finds.
TEST(Scenario, MalformedScenariosNameTheirFirstFault)
{
    // A file with a .docx name but plain-text content gets past the path check and fails only when
    // it is read as a document.
    QTemporaryDir dir;
    QFile notDocument(dir.filePath(QStringLiteral("not.docx")));
    ASSERT_TRUE(notDocument.open(QIODevice::WriteOnly));
    notDocument.write("plain text\r\n");
    notDocument.close();
    // Most rows keep a later fault from the row before, which shows the order of the checks. For
    // example, the second row has "unknown", "cad" and "drawing" faults and names "unknown"; the
    // next drops it and names "cad" before "drawing". The set-up checks run in the order settings,
    // files, drawing, workbook, the save paths, copy_files, document, sheet.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {"not json", "not a JSON object: illegal value at 1"},
        {R"({"run": "x", "unknown": 1, "cad": "running"})", "unknown key \"unknown\""},
        {R"({"run": "x", "cad": "running", "drawing": 5})", "\"cad\" takes only \"stopped\""},
        {R"({"run": "x", "drawing": 5, "answers": 5})", "\"drawing\" must be a path"},
        {R"({"run": [], "save_drawing": ""})", "\"save_drawing\" must be a path"},
        {R"({"run": "x", "cad": "stopped", "save_drawing": "d:\\a.dxf", "answers": 5})",
         "\"drawing\" and \"save_drawing\" need a running CAD host"},
        {R"({"run": "x", "answers": {"kind": "button"}})", "\"answers\" must be a list"},
        {R"({"run": "x", "answers": [1]})", "every answer must be an object"},
        {R"({"run": "x", "answers": [{"kind": "telepathy"}]})", "unknown answer kind \"telepathy\""},
        {R"({"sheet": {"rows": 13}})", "\"run\" must be a list of item names"},
        {R"({"run": ["tishi", 5, {"window": ""}], "sheet": {"rows": 13}})", "no item \"5\""},
        {R"({"run": ["tishi", {"command_line": 5}]})", "run[1]: \"command_line\" takes one text"},
        {R"({"run": [{"command_line": "LINE", "window": "probe"}]})", "run[0]: \"command_line\" takes one text"},
        {R"({"run": ["tishi", {"window": "probe", "tick": "x"}]})", "run[1]: unknown key \"tick\""},
        {R"({"run": [{}]})", "run[0]: \"window\" must name a form"},
        {R"({"run": [{"window": "probe", "set": {"Combo1": 1.5}}]})",
         "run[0]: \"Combo1\" takes a text, true, false or a list index"},
        {R"({"run": [{"window": "probe", "set": "Text1"}]})", "run[0]: \"set\" must be an object or a list of objects"},
        {R"({"run": [{"window": "probe", "set": ["Text1"]}]})", "run[0]: every element of \"set\" must be an object"},
        {R"({"run": [{"window": "probe", "click": ""}]})", "run[0]: \"click\" must name a control"},
        {R"({"run": [{"window": "probe", "double_click": 3}]})",
         "run[0]: \"double_click\" must name a control or the form"},
        {R"({"run": [{"window": "probe", "close": "yes"}]})", "run[0]: \"close\" must be true or false"},
        // what only the set-up finds, in its order
        {R"({"run": [], "settings": {"a=": [1]}, "files": {"d:\\a.txt": {}}})", "settings.a=: a text is expected"},
        {R"({"run": [], "files": {"d:\\a.txt": {}}, "drawing": "none.dxf"})", "files.d:\\a.txt: a text is expected"},
        {R"({"run": [], "drawing": "none.dxf", "workbook": 5})", "the drawing \"none.dxf\" does not exist"},
        {R"({"run": [], "drawing": "d:\\none.dxf"})", "the drawing \"d:\\none.dxf\" does not exist"},
        {R"({"run": [], "workbook": 5, "copy_files": {"d:\\a.docx": 5}})",
         "\"workbook\" takes \"unavailable\" or {\"file\", \"cells\", \"active\"}"},
        {R"({"run": [], "workbook": {"cells": {"Z": 1}}})", "workbook.cells: \"Z\" is no cell"},
        {R"({"run": [], "workbook": {"cells": {"A1": true}}})", "workbook.cells.A1: a text or a number is expected"},
        {R"({"run": [], "workbook": {"active": "11"}})", "workbook.active: \"11\" is no cell"},
        {R"({"run": [], "workbook": {"sheet": 1}})", "workbook: unknown key \"sheet\""},
        {R"({"run": [], "workbook": {"file": "none.xlsx"}})", "the fixture \"none.xlsx\" does not exist"},
        {R"({"run": [], "save_document": 5})", "\"save_document\" must be a path"},
        {R"({"run": [], "save_workbook": ""})", "\"save_workbook\" must be a path"},
        {R"({"run": [], "copy_files": {"d:\\a.docx": 5}, "document": 5})",
         "copy_files.d:\\a.docx: a fixture path is expected"},
        {R"({"run": [], "copy_files": {"d:\\a.docx": "none.docx"}})", "the fixture \"none.docx\" does not exist"},
        {R"({"run": [], "document": 5, "sheet": {"rows": 13}})", "\"document\" must be a path"},
        {R"({"run": [], "document": "<dir>/not.docx"})",
         "the document \"<dir>/not.docx\" cannot be read: D:\\not.docx：不是有效的 .docx 文件"},
        {R"({"run": [], "sheet": {"rows": -1}})", "sheet.rows must be 0 to 12"},
        {R"({"run": [], "sheet": {"Text1": {"14": "x"}}})", "sheet.Text1: no cell \"14\""},
        {R"({"run": [], "sheet": {"Text1": 5}})", "sheet.Text1 must be an object or an array"},
        {R"({"run": [], "sheet": {"Text5": ["a", {}]}})", "sheet.Text5[1]: a text is expected"},
        {R"({"run": [], "sheet": {"Combo2": false}})", "sheet.Combo2: a text is expected"},
        {R"({"run": [], "sheet": {"Text9": {}}})", "sheet: unknown key \"Text9\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The temporary folder differs from run to run, so "<dir>" is replaced in both the
        // scenario and the expected error.
        const QString json = QString::fromUtf8(c.json).replace(QStringLiteral("<dir>"), dir.path());
        const app::ScenarioResult r = app::runScenarioText(json.toUtf8());
        EXPECT_EQ(r.exitCode, 2);
        const QString error = QString::fromUtf8(c.error).replace(QStringLiteral("<dir>"), dir.path());
        EXPECT_EQ(r.output.value(QStringLiteral("error")).toString().toStdString(), error.toStdString());
        // An output of size one holds only the "error" key.
        EXPECT_EQ(r.output.size(), 1); // nothing ran
    }
}

// The form of a scenario is checked whole before its home is made or
// anything is written into it.
TEST(Scenario, FaultsOfItsFormLeaveTheHomeUnmade)
{
    // A save_drawing with a stopped host counts as a fault of form here, so it too must leave the
    // home unmade.
    const struct {
        const char* tail;
        bool malformed;
    } cases[] = {
        {R"("run": ["tishi"], "unknown": 1)", true},
        {R"("run": ["tishi"], "answers": [{"kind": "telepathy"}])", true},
        {R"("run": ["tishi", {"window": "probe", "close": "yes"}])", true},
        {R"("run": ["tishi"], "cad": "stopped", "save_drawing": "d:\\a.dxf")", true},
        {R"("run": ["tishi"])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        // The settings and files would be written into the home, so a home made before the check
        // would show up as an existing folder.
        const QString json = QStringLiteral(R"({"home": "%1", "settings": {"a=": "1"}, "files": {"d:\\a.txt": "x"}, %2})")
                                 .arg(home, QString::fromUtf8(c.tail));
        const app::ScenarioResult r = app::runScenarioText(json.toUtf8());
        EXPECT_EQ(r.exitCode, c.malformed ? 2 : 0);
        // The home is a fresh path inside a new temporary folder, so it exists only if the runner
        // made it.
        EXPECT_EQ(QFileInfo::exists(home), !c.malformed);
    }
}

TEST(Scenario, HelpItemIsReportedWithItsMessage)
{
    // The help item shows one message box; the expected text, title and exclamation icon are that
    // box's own.
    const app::ScenarioResult r = runText(R"({"run": ["tishi"], "cad": "stopped"})");
    EXPECT_EQ(r.exitCode, 0);
    const QJsonArray messages = eventsOf(r, QStringLiteral("message"));
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject m = messages.at(0).toObject();
    EXPECT_EQ(m.value(QStringLiteral("text")).toString(), QStringLiteral("请参考《Kelvor使用手册》"));
    EXPECT_EQ(m.value(QStringLiteral("title")).toString(), QStringLiteral("帮助"));
    EXPECT_EQ(m.value(QStringLiteral("icon")).toString(), QStringLiteral("exclamation"));
    EXPECT_FALSE(r.output.contains(QStringLiteral("error")));
}

TEST(Scenario, AnswerOfAnotherKindStopsTheRunThere)
{
    // publicfiles asks for a file to open, but the first answer is of kind "input", so the run
    // stops there with exit code 1 and an error that names "open".
    const app::ScenarioResult r = runText(R"json({
        "run": ["publicfiles", "tishi"],
        "answers": [{"kind": "input", "value": "x"}, {"kind": "enter"}]
    })json");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.value(QStringLiteral("error")).toString().contains(QStringLiteral("open")));
    EXPECT_TRUE(eventsOf(r, QStringLiteral("message")).isEmpty()); // tishi never ran
    // the answer that did not fit stays unused with the rest
    EXPECT_EQ(r.output.value(QStringLiteral("unused_answers")).toArray().size(), 2);
}

// A save of a host that holds nothing fails the run, as a save that fails.
TEST(Scenario, SavingWhatNoHostHoldsIsAnError)
{
    // Each save is well formed and passes the checks, so the run starts and then fails with exit
    // code 1 instead of being refused with 2.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"run": [], "save_document": "a.docx"})", "save_document: the document host holds no document"},
        {R"({"run": [], "save_workbook": "a.xlsx"})", "save_workbook: the sheet host holds no workbook"},
    };
    for (const auto& c : cases) {
        const app::ScenarioResult r = runText(c.json);
        EXPECT_EQ(r.exitCode, 1) << c.json;
        EXPECT_EQ(r.output.value(QStringLiteral("error")).toString().toStdString(), c.error) << c.json;
    }
}

TEST(Scenario, SetupAndResultsRoundTrip)
{
    QTemporaryDir home;
    // Setting names end in "=", as the store takes them. "已知点成果=" points at d:\pts.txt, which
    // "files" creates, and "Savelist1=" points at d:\r.CG, which is never created.
    const QString json = QString::fromUtf8(R"json({
        "home": "%1",
        "settings": {"版本更新日期=": "20070405", "已知点成果=": "d:\\pts.txt", "Savelist1=": "d:\\r.CG"},
        "files": {"d:\\pts.txt": "A 1 2 3\r\nB 4 5 6\r\n"},
        "sheet": {"Text1": {"3": "B"}, "Text5": ["P1", "90.0000"], "Combo1": "二级图根", "rows": 2},
        "answers": [{"kind": "open", "paths": ["d:\\common.txt"]}, {"kind": "button", "value": "Yes"}],
        "run": ["outfilew(1)", "publicfiles", "outfilew(3)", "guanyu", "quit", "tishi"],
        "read_files": ["d:\\pts.txt", "d:\\none.txt"]
    })json").arg(home.path());
    const app::ScenarioResult r = app::runScenarioText(json.toUtf8());
    ASSERT_EQ(r.exitCode, 0) << r.output.value(QStringLiteral("error")).toString().toStdString();
    const QJsonObject& o = r.output;

    // outfilew(1) showed pts.txt and outfilew(3) showed r.CG; the drive letter comes out
    // upper-cased and the rest of each name is kept.
    EXPECT_EQ(o.value(QStringLiteral("text_window")).toArray(),
              (QJsonArray{QStringLiteral("D:\\pts.txt"), QStringLiteral("D:\\r.CG")}));
    EXPECT_EQ(o.value(QStringLiteral("files")).toObject().value(QStringLiteral("d:\\pts.txt")).toString(),
              QStringLiteral("A 1 2 3\r\nB 4 5 6\r\n"));
    // A path in read_files with no file behind it comes back as null.
    EXPECT_TRUE(o.value(QStringLiteral("files")).toObject().value(QStringLiteral("d:\\none.txt")).isNull());

    const QJsonObject sheet = o.value(QStringLiteral("sheet")).toObject();
    // Sheet texts come back keyed by row number as text, so the list ["P1", "90.0000"] given for
    // Text5 returns as {"0": "P1", "1": "90.0000"}.
    EXPECT_EQ(sheet.value(QStringLiteral("Text1")).toObject(), (QJsonObject{{QStringLiteral("3"), QStringLiteral("B")}}));
    EXPECT_EQ(sheet.value(QStringLiteral("Text5")).toObject(),
              (QJsonObject{{QStringLiteral("0"), QStringLiteral("P1")}, {QStringLiteral("1"), QStringLiteral("90.0000")}}));
    EXPECT_EQ(sheet.value(QStringLiteral("Combo1")).toString(), QStringLiteral("二级图根"));
    EXPECT_EQ(sheet.value(QStringLiteral("rows")).toInt(), 2);

    // quit stored the grade and recent report and ended the run before tishi;
    // names stored afresh come out upper-cased as the store keeps them
    const QJsonObject settings = o.value(QStringLiteral("settings")).toObject();
    // The grade stored under "DXDJ=" is the one the sheet's Combo1 was given.
    EXPECT_EQ(settings.value(QStringLiteral("DXDJ=")).toString(), QStringLiteral("二级图根"));
    EXPECT_EQ(settings.value(QStringLiteral("Savelist1=")).toString(), QStringLiteral("D:\\R.CG"));
    // The file chosen through the open answer is stored whole in upper case, while the menu entry
    // below keeps the case of the answer.
    EXPECT_EQ(settings.value(QStringLiteral("PUBLICFILENAME=")).toString(), QStringLiteral("D:\\COMMON.TXT"));
    EXPECT_FALSE(settings.contains(QStringLiteral("QW_PM="))); // no first-run defaults
    EXPECT_EQ(o.value(QStringLiteral("menu")).toObject().value(QStringLiteral("publicfiles")).toString(),
              QStringLiteral("D:\\common.txt"));

    // Each event has at most one of "item" and "form", so joining both after the kind gives
    // "run:guanyu", "window:Form2" or "open:".
    QStringList kinds;
    for (const auto& e : o.value(QStringLiteral("events")).toArray()) {
        const QJsonObject eo = e.toObject();
        kinds.append(eo.value(QStringLiteral("kind")).toString() + QLatin1Char(':')
                     + eo.value(QStringLiteral("item")).toString() + eo.value(QStringLiteral("form")).toString());
    }
    // Each run event comes before what its item did. guanyu opens Form2, and quit gives "ended"
    // with no run event for tishi after it.
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("run:outfilew(1)"), QStringLiteral("text_window:"),
                                  QStringLiteral("run:publicfiles"), QStringLiteral("open:"),
                                  QStringLiteral("run:outfilew(3)"), QStringLiteral("text_window:"),
                                  QStringLiteral("message:"), // d:\r.CG is not there
                                  QStringLiteral("run:guanyu"), QStringLiteral("window:Form2"),
                                  QStringLiteral("run:quit"), QStringLiteral("ended:")}));
    // The open answer went to publicfiles; the "Yes" button was never asked for.
    EXPECT_EQ(o.value(QStringLiteral("unused_answers")).toArray().size(), 1);
}

TEST(Scenario, FreshHomeGetsTheFirstRunDefaults)
{
    // With no home and no settings given, the run starts from a fresh home.
    const app::ScenarioResult r = runText(R"({"run": []})");
    ASSERT_EQ(r.exitCode, 0);
    const QJsonObject settings = r.output.value(QStringLiteral("settings")).toObject();
    EXPECT_EQ(settings.value(QStringLiteral("QW_PM=")).toString(), QStringLiteral("3"));
    // the load step ran before the defaults: the grade box is still empty
    EXPECT_EQ(r.output.value(QStringLiteral("sheet")).toObject().value(QStringLiteral("Combo1")).toString(), QString());
}
