/*
 * Tests the scenario runner with the CAD host and a window driver. Fixture registers a test form,
 * "drawer", in a WindowRegistry that app::ScenarioWindowDriver drives, writes a base drawing with
 * one line, and passes the driver to each run. A "run" entry that clicks Command1 makes the form
 * ask the host for a point, add it and send a command, which uses a point answer and fills the
 * transcript and journal. The cases check that a drawing is copied into the home and saved from
 * there, how a stopped host shows up, that a mismatched command-line answer stops the run, and
 * that bad drawing keys are refused before anything runs.
 */
#include "app/scenario.h"
#include "app/ui/scenario_windows.h"
#include "platform/windows.h"
#include "cad/cad.h"
#include "platform/context.h"
#include "test_support.h"

#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kelvor;

namespace {

// A form with one drawing button: it asks for a point on the command line,
// puts a point there and hands the host a command text.
class Drawer : public QDialog {
public:
    // The click handler holds ctx by reference, so the context must outlive the form.
    Drawer(Context& ctx, QWidget* parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("drawer"));
        auto* b = new QPushButton(QStringLiteral("展点"), this);
        b->setObjectName(QStringLiteral("Command1"));
        (new QVBoxLayout(this))->addWidget(b);
        connect(b, &QPushButton::clicked, this, [&ctx] {
            cad::Application* app = cad::ConnectToAutoCAD(ctx);
            // Without a reachable host the click stops here and no point answer is taken.
            if (!app)
                return;
            // The prompt goes into the transcript, and the point comes from a "point" answer of
            // the scenario.
            const cad::Point p = utilityOf(app->ActiveDocument()).GetPoint(QStringLiteral("指定点:"));
            app->ActiveDocument().ModelSpace().AddPoint(p);
            // The host does not know this command name, yet it is still journaled exactly as sent.
            app->ActiveDocument().SendCommand(QStringLiteral("_NOSUCH\r"));
        });
    }
};

// Members are built in the order they are declared: dir before drawing, whose path uses it, and
// registry before driver, which takes it.
struct Fixture {
    QTemporaryDir dir;
    QString drawing = dir.filePath(QStringLiteral("base.dxf"));
    WindowRegistry registry;
    app::ScenarioWindowDriver driver{registry};

    Fixture()
    {
        registry.addWindow<Drawer>(QStringLiteral("drawer"));
        cad::Document doc;
        // The base drawing holds one line from the origin to (100, 50, 0), so a saved result
        // should count two entities once a point is added.
        doc.ModelSpace().AddLine({0, 0, 0}, {100, 50, 0});
        cad::writeDxf(doc, drawing);
    }

    app::ScenarioResult run(const QString& json) { return app::runScenarioText(json.toUtf8(), &driver); }
};

QString errorOf(const app::ScenarioResult& r)
{
    return r.output.value(QStringLiteral("error")).toString();
}

} // namespace

TEST(ScenarioCad, DrawingIsOpenedAnsweredAndSavedWithoutTouchingTheFixture)
{
    Fixture f;
    // The fixture's bytes are read first to show later that the run never wrote to it.
    const QByteArray before = test::readBytes(f.drawing);
    QTemporaryDir home;
    const app::ScenarioResult r = f.run(QStringLiteral(R"~({
        "home": "%1",
        "settings": {"版本更新日期=": "20070405"},
        "drawing": "%2",
        "answers": [{"kind": "point", "x": 10, "y": 20, "z": 0}],
        "run": [{"window": "drawer", "click": "Command1"}],
        "save_drawing": "d:\\out\\result.dxf"
    })~")
                                            .arg(home.path(), f.drawing));
    ASSERT_EQ(r.exitCode, 0) << errorOf(r).toStdString();
    const QJsonObject cadOut = r.output.value(QStringLiteral("cad")).toObject();
    EXPECT_TRUE(cadOut.value(QStringLiteral("transcript")).toString().contains(QStringLiteral("指定点:")));
    EXPECT_TRUE(cadOut.value(QStringLiteral("transcript")).toString().contains(QStringLiteral("NOSUCH")));
    EXPECT_EQ(cadOut.value(QStringLiteral("journal")).toString(), QStringLiteral("_NOSUCH\r"));
    EXPECT_TRUE(r.output.value(QStringLiteral("unused_answers")).toArray().isEmpty());

    // the saved drawing holds the fixture's line and the new point
    const QString saved = home.filePath(QStringLiteral("drives/d/out/result.dxf"));
    ASSERT_TRUE(QFile::exists(saved)) << saved.toStdString();
    const std::unique_ptr<cad::Document> doc = cad::readDxf(saved);
    ASSERT_EQ(doc->ModelSpace().Count(), 2);
    EXPECT_EQ(doc->ModelSpace().Item(0)->kind(), cad::EntityKind::Line);
    EXPECT_EQ(doc->ModelSpace().Item(1)->kind(), cad::EntityKind::Point);
    EXPECT_EQ(doc->ModelSpace().Item(1)->Coordinates(), (std::vector<double>{10, 20, 0}));
    // the command worked on a copy in the home
    EXPECT_EQ(test::readBytes(f.drawing), before);
    // The command worked on the copy of the drawing placed at drives/d/base.dxf.
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("drives/d/base.dxf"))));
}

TEST(ScenarioCad, StoppedHostIsReportedAsTheCommandReportsIt)
{
    Fixture f;
    // With the host stopped, the form shows its one message and leaves its point answer unused.
    const app::ScenarioResult r = f.run(QStringLiteral(R"~({
        "cad": "stopped",
        "answers": [{"kind": "point", "x": 1, "y": 2}],
        "run": [{"window": "drawer", "click": "Command1"}]
    })~"));
    ASSERT_EQ(r.exitCode, 0) << errorOf(r).toStdString();
    const QJsonArray messages = r.output.value(QStringLiteral("messages")).toArray();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("AutoCAD 没有运行或版本不符合！"));
    EXPECT_EQ(r.output.value(QStringLiteral("unused_answers")).toArray().size(), 1);
}

TEST(ScenarioCad, CommandLineAnswerOfAnotherKindStopsTheRun)
{
    Fixture f;
    // A real number is given where the form asks for a point, so the run stops with exit code 1 on
    // an error that quotes the prompt.
    const app::ScenarioResult r = f.run(QStringLiteral(R"~({
        "answers": [{"kind": "real", "value": 2.5}],
        "run": [{"window": "drawer", "click": "Command1"}, "tishi"],
        "save_drawing": "d:\\after.dxf"
    })~"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(errorOf(r).contains(QStringLiteral("指定点:"))) << errorOf(r).toStdString();
    EXPECT_TRUE(r.output.value(QStringLiteral("messages")).toArray().isEmpty()); // tishi never ran
}

TEST(ScenarioCad, DrawingKeysAreCheckedBeforeAnythingRuns)
{
    Fixture f;
    QFile garbage(f.dir.filePath(QStringLiteral("garbage.dxf")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n");
    garbage.close();
    // Refused here: a drawing or a save with a stopped host, a drawing missing at a local path or
    // a drive path, a DXF whose LINE has a coordinate that is not a number, a drawing path that is
    // not text, and an empty save path.
    const QString cases[] = {
        QStringLiteral(R"~({"run": [], "cad": "stopped", "drawing": "%1"})~").arg(f.drawing),
        QStringLiteral(R"~({"run": [], "cad": "stopped", "save_drawing": "d:\\a.dxf"})~"),
        QStringLiteral(R"~({"run": [], "drawing": "%1/none.dxf"})~").arg(f.dir.path()),
        QStringLiteral(R"~({"run": [], "drawing": "d:\\none.dxf"})~"),
        QStringLiteral(R"~({"run": [], "drawing": "%1"})~").arg(garbage.fileName()),
        QStringLiteral(R"~({"run": [], "drawing": 5})~"),
        QStringLiteral(R"~({"run": [], "save_drawing": ""})~"),
    };
    for (const QString& c : cases) {
        SCOPED_TRACE(c.toStdString());
        const app::ScenarioResult r = f.run(c);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_FALSE(errorOf(r).isEmpty());
        EXPECT_FALSE(r.output.contains(QStringLiteral("events")));
    }
}
