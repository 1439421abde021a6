// The session's DWG converter: kept from one drawing to the next, started
// afresh after a failure or a cancel, ended with all it started when it
// hangs, its error output kept small; and its DXF the same bytes as the
// converter run alone for each drawing.
#include "cad/cad.h"
#include "fake_converter.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace kelvor;
using namespace kelvor::cad;
using test::ended;
using test::FakeConverter;
using test::writeFile;

namespace {

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

QString reasonOf(const QString& dwg)
{
    try {
        readDrawing(dwg);
    } catch (const UnreadableDwg& e) {
        return e.description();
    }
    return QStringLiteral("(opened)");
}

bool nodeInstalled()
{
    return !dwgConverter().node.isEmpty();
}

// A drawing of one line, as a converter hands it back.
QByteArray oneLine()
{
    return test::dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "0"}, {10, "0.0"}, {20, "0.0"},
                            {30, "0.0"}, {11, "1.0"}, {21, "1.0"}, {31, "0.0"}, {0, "ENDSEC"}, {0, "EOF"}});
}

} // namespace

// A converter that hangs or writes without end is ended at the time limit
// with every process it started, and what it writes on stderr never piles
// up in memory.
TEST(CadDwgConverter, MisbehavingConvertersAreEndedWithAllTheyStarted)
{
    if (!nodeInstalled())
        GTEST_SKIP() << "node is not installed";
    const QByteArray flood = "const chunk = 'x'.repeat(1 << 16) + '\\n';\n";
    const struct {
        const char* name;
        QByteArray script;
        int timeoutMs;
        const char* reason; // the start of it
        int processes;      // it and those it starts
    } cases[] = {
        {"hangs", "process.stdin.once('data', () => setInterval(() => {}, 1000));", 800, "转换超时", 1},
        {"starts a child that keeps its pipes, and hangs",
         "process.stdin.once('data', () => {"
         " note(spawn(process.execPath, ['-e', 'setInterval(() => {}, 1000)'], { stdio: 'inherit' }).pid);"
         " setInterval(() => {}, 1000); });",
         1500, "转换超时", 2},
        {"starts a child of its own, and exits",
         "process.stdin.once('data', () => {"
         " note(spawn(process.execPath, ['-e', 'setInterval(() => {}, 1000)'], { stdio: 'inherit' }).pid);"
         " process.stderr.write('gave up\\n'); setTimeout(() => process.exit(2), 300); });",
         60000, "转换程序无法读取该图形", 2},
        {"floods stderr without end",
         flood + "process.stdin.once('data', () => { writeSync(2, 'disk on fire\\n'); for (;;) writeSync(2, chunk); });",
         1500, "转换超时", 1},
        {"floods stderr, then exits",
         flood + "process.stdin.once('data', () => { writeSync(2, 'disk on fire\\n');"
                 " for (let i = 0; i < 4096; ++i) writeSync(2, chunk); process.exit(2); });",
         60000, "转换程序无法读取该图形", 1},
    };
    for (const auto& c : cases) {
        // A machine too busy to start node within the limit leaves the fake
        // nothing done to check: that try counts for nothing, and the next
        // gets twice the time.
        for (int limit = c.timeoutMs, tries = 0; tries < 4; limit *= 2, ++tries) {
            test::TempHome home;
            FakeConverter converter(home, c.script, limit);
            const QString dwg = home.path(QStringLiteral("x.dwg"));
            writeFile(dwg, "AC1015");
            const long before = peakKb();
            const QString reason = reasonOf(dwg);
            const QList<qint64> pids = converter.pids();
            for (qint64 pid : pids)
                EXPECT_TRUE(ended(pid)) << c.name << ": process " << pid << " outlives the conversion";
            if (pids.size() < c.processes && reason.startsWith(QStringLiteral("转换超时")) && tries < 3)
                continue;
            EXPECT_TRUE(reason.startsWith(QString::fromUtf8(c.reason))) << c.name << ": " << reason.toStdString();
            EXPECT_LT(reason.size(), 200) << c.name;
            EXPECT_LT(peakKb() - before, 32 * 1024) << c.name << ": stderr kept in memory";
            EXPECT_EQ(pids.size(), c.processes) << c.name;
            break;
        }
    }
}

// One converter reads drawing after drawing; one it fails on, or one
// cancelled, ends it, and the next drawing starts a fresh one that reads
// that drawing alone. The fake converter's "DWG" holds the DXF it writes.
TEST(CadDwgConverter, KeptForTheSessionAndStartedAfreshAfterAFailureOrCancel)
{
    if (!nodeInstalled())
        GTEST_SKIP() << "node is not installed";
    test::TempHome home;
    FakeConverter converter(home,
                            "for await (const line of createInterface({ input: process.stdin })) {\n"
                            "  const [dwg, dxf] = JSON.parse(line);\n"
                            "  const bytes = readFileSync(dwg);\n"
                            "  if (bytes.includes('slow')) continue;\n"
                            "  if (bytes.includes('killed')) process.kill(process.pid, 'SIGKILL');\n"
                            "  if (bytes.includes('bad')) {\n"
                            "    process.stdout.write('kelvor-dwg failed bad drawing\\n');\n"
                            "    process.exit(2);\n"
                            "  }\n"
                            "  writeFileSync(dxf, bytes);\n"
                            "  process.stdout.write('kelvor-dwg ok\\n');\n"
                            "}\n",
                            60000);
    const QByteArray line = oneLine();
    const QByteArray circle = test::dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "CIRCLE"}, {8, "0"},
                                               {10, "5.0"}, {20, "5.0"}, {30, "0.0"}, {40, "2.0"}, {0, "ENDSEC"},
                                               {0, "EOF"}});
    const struct {
        const char* name;
        QByteArray content;
        bool cancel;
        int kind;           // the one entity read, or -1
        const char* reason; // of a refusal
        int started;        // converters started so far
    } cases[] = {
        {"the first drawing starts it", line, false, int(EntityKind::Line), "", 1},
        {"the next is read by the same", circle, false, int(EntityKind::Circle), "", 1},
        {"a drawing it fails on ends it", "bad", false, -1, "不是 DWG 文件", 1},
        {"the next starts a fresh one", circle, false, int(EntityKind::Circle), "", 2},
        {"and keeps it", line, false, int(EntityKind::Line), "", 2},
        {"a cancel ends it", "slow", true, -1, "已取消", 2},
        {"after a cancel a fresh one", line, false, int(EntityKind::Line), "", 3},
        {"killed mid-drawing, it blames no drawing", "AC1015 killed", false, -1, "转换程序意外终止，图形未读取", 3},
        {"after it was killed a fresh one", circle, false, int(EntityKind::Circle), "", 4},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString dwg = home.path(QStringLiteral("d%1.dwg").arg(++n));
        writeFile(dwg, c.content);
        int calls = 0;
        const DwgWaitingScope waiting([&] { return ++calls, !c.cancel; });
        if (c.kind < 0) {
            EXPECT_EQ(reasonOf(dwg), QString::fromUtf8(c.reason)) << c.name;
            if (c.cancel) {
                EXPECT_EQ(calls, 1) << c.name;
            }
        } else {
            try {
                const std::unique_ptr<Document> doc = readDrawing(dwg);
                const std::vector<Entity*> entities = doc->ModelSpace().entities();
                ASSERT_EQ(entities.size(), 1u) << c.name;
                EXPECT_EQ(int(entities.front()->kind()), c.kind) << c.name;
            } catch (const RunError& e) {
                ADD_FAILURE() << c.name << ": " << e.description().toStdString();
            }
        }
        const QList<qint64> pids = converter.pids();
        EXPECT_EQ(pids.size(), c.started) << c.name;
        if (c.kind < 0 && !pids.isEmpty()) {
            EXPECT_TRUE(ended(pids.back())) << c.name << ": the converter goes";
        }
    }
}

// The session's converter writes, drawing after drawing and after one it
// cannot read, the same DXF as the converter run alone for each.
TEST(CadDwgConverter, SessionConvertsAsTheConverterAloneDoes)
{
    const QString corpus = test::corpusFolder(QStringLiteral("dwg"));
    if (corpus.isEmpty())
        GTEST_SKIP() << "no public test drawings (KELVOR_CORPUS)";
    if (!test::converterInstalled())
        GTEST_SKIP() << "DWG converter not installed (tools/install-deps.sh)";
    const DwgConverter c = dwgConverter();
    const QString script = QDir(c.folder).filePath(QStringLiteral("dwg2dxf.mjs"));
    stopDwgConverter();
    QTemporaryDir out;
    const char* names[] = {"sample_2018.dwg", "example_2004.dwg", "r11__entities-2d.dwg", "2000__PolyLine2D.dwg",
                           "example_2000.dwg", "2004__Surface.dwg"};
    for (const char* name : names) {
        const QString dwg = QDir(corpus).filePath(QLatin1String(name));
        const QString alone = out.filePath(QStringLiteral("alone.dxf"));
        const QString session = out.filePath(QStringLiteral("session.dxf"));
        QFile::remove(alone);
        QFile::remove(session);
        QProcess p;
        p.start(c.node, {QStringLiteral("--liftoff-only"), script, dwg, alone});
        ASSERT_TRUE(p.waitForFinished(c.timeoutMs)) << name;
        const bool read = p.exitCode() == 0;
        QString refused;
        try {
            convertDwg(dwg, session);
        } catch (const UnreadableDwg& e) {
            refused = e.description();
        }
        EXPECT_EQ(refused.isEmpty(), read) << name << ": " << refused.toStdString();
        if (read) {
            EXPECT_TRUE(test::readBytes(session) == test::readBytes(alone)) << name;
        } else {
            // said by its kind; the converter's own words stay in the log
            const QString words = QString::fromUtf8(p.readAllStandardError()).trimmed();
            EXPECT_EQ(refused, QStringLiteral("转换程序无法读取该图形")) << name << ": " << words.toStdString();
        }
    }
}

// A drawing cut short, or of a version the converter does not read, is
// said as such, not as a drawing the converter cannot read.
TEST(CadDwgConverter, CutOrUnknownDrawingsSayWhich)
{
    const QString corpus = test::corpusFolder(QStringLiteral("dwg"));
    if (corpus.isEmpty())
        GTEST_SKIP() << "no public test drawings (KELVOR_CORPUS)";
    if (!test::converterInstalled())
        GTEST_SKIP() << "DWG converter not installed (tools/install-deps.sh)";
    const QString cut = QStringLiteral("DWG 文件不完整，可能已被截断");
    const struct {
        const char* name;
        const char* from;
        int keptTenths;      // of its bytes, 10 for all
        const char* version; // written over its first six bytes, or none
        QString reason;
    } cases[] = {
        {"R11 cut in half", "r11__entities-2d.dwg", 5, nullptr, cut},
        {"R14 cut at nine tenths", "example_r14.dwg", 9, nullptr, cut},
        {"R2000 cut in half", "sample_2000.dwg", 5, nullptr, cut},
        {"R2004 cut at nine tenths", "2004__HatchG.dwg", 9, nullptr, cut},
        {"R2018 cut in half", "sample_2018.dwg", 5, nullptr, cut},
        {"R2000 marked as a version not read", "sample_2000.dwg", 10, "AC1016",
         QStringLiteral("转换程序不能读取此版本的 DWG（AC1016）")},
        {"whole, but not read", "example_2004.dwg", 10, nullptr, QStringLiteral("转换程序无法读取该图形")},
    };
    test::TempHome home;
    for (const auto& c : cases) {
        QByteArray bytes = test::readBytes(QDir(corpus).filePath(QLatin1String(c.from)));
        bytes.truncate(bytes.size() * c.keptTenths / 10);
        if (c.version)
            bytes.replace(0, 6, c.version);
        const QString dwg = home.path(QStringLiteral("d.dwg"));
        writeFile(dwg, bytes);
        EXPECT_EQ(reasonOf(dwg), c.reason) << c.name;
    }
}

// A converter that ended while no drawing was asked of it is started again
// for the next drawing instead of refusing it.
TEST(CadDwgConverter, ConverterEndedWhileIdleIsStartedAgain)
{
    if (!nodeInstalled())
        GTEST_SKIP() << "node is not installed";
    test::TempHome home;
    FakeConverter converter(home,
                            "process.stdin.once('data', (line) => {\n"
                            "  const [dwg, dxf] = JSON.parse(line);\n"
                            "  writeFileSync(dxf, readFileSync(dwg));\n"
                            "  process.stdout.write('kelvor-dwg ok\\n', () => setTimeout(() => process.exit(0), 50));\n"
                            "});\n",
                            60000);
    const QByteArray point = test::dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"}, {8, "0"}, {10, "1.0"},
                                              {20, "2.0"}, {30, "0.0"}, {0, "ENDSEC"}, {0, "EOF"}});
    for (int i = 1; i <= 2; ++i) {
        const QString dwg = home.path(QStringLiteral("p%1.dwg").arg(i));
        writeFile(dwg, point);
        try {
            EXPECT_EQ(readDrawing(dwg)->ModelSpace().Count(), 1) << "drawing " << i;
        } catch (const RunError& e) {
            ADD_FAILURE() << "drawing " << i << ": " << e.description().toStdString();
        }
        const QList<qint64> pids = converter.pids();
        ASSERT_EQ(pids.size(), i) << "drawing " << i;
        EXPECT_TRUE(ended(pids.back())) << "drawing " << i << ": the converter ends by itself";
    }
}

// A drawing read from a DWG is saved as the DXF beside it, which Save
// expects as it was when the DWG was read: none, or the older one the
// drawing window asks about; one written or changed since is another
// program's, refused as changed on disk and kept until the person says so.
TEST(CadDwgSave, TheDxfBesideIsExpectedAsItWasWhenTheDwgWasRead)
{
    if (!nodeInstalled())
        GTEST_SKIP() << "node is not installed";
    test::TempHome home;
    FakeConverter converter(home,
                            "for await (const line of createInterface({ input: process.stdin })) {\n"
                            "  const [dwg, dxf] = JSON.parse(line);\n"
                            "  writeFileSync(dxf, readFileSync(dwg));\n"
                            "  process.stdout.write('kelvor-dwg ok\\n');\n"
                            "}\n",
                            60000);
    const QByteArray line = oneLine();
    const QByteArray theirs = "0\r\nEOF\r\n";
    enum Beside { None, Kept, WrittenAfter, ChangedAfter };
    const struct {
        const char* name;
        Beside beside;
        bool refused;
    } cases[] = {
        {"no DXF beside", None, false},
        {"the DXF beside as read (the window asked)", Kept, false},
        {"a DXF written beside after the read", WrittenAfter, true},
        {"the DXF beside changed after the read", ChangedAfter, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString dwg = home.path(QStringLiteral("s%1.dwg").arg(++n));
        const QString dxf = home.path(QStringLiteral("s%1.dxf").arg(n));
        writeFile(dwg, line);
        if (c.beside == Kept || c.beside == ChangedAfter)
            writeFile(dxf, theirs);
        std::unique_ptr<Document> doc;
        try {
            doc = readDrawing(dwg);
        } catch (const RunError& e) {
            ADD_FAILURE() << c.name << ": " << e.description().toStdString();
            continue;
        }
        if (c.beside == WrittenAfter)
            writeFile(dxf, theirs);
        if (c.beside == ChangedAfter)
            writeFile(dxf, "0\r\nEOF\r\n\r\n");
        const QByteArray before = test::readBytes(dxf);
        bool refused = false;
        try {
            doc->Save();
        } catch (const ChangedOnDisk&) {
            refused = true;
        } catch (const RunError& e) {
            ADD_FAILURE() << c.name << ": " << e.description().toStdString();
        }
        EXPECT_EQ(refused, c.refused) << c.name;
        if (c.refused) {
            EXPECT_EQ(test::readBytes(dxf), before) << c.name << ": the other program's DXF stays";
            EXPECT_EQ(doc->FullName(), QFileInfo(dwg).absoluteFilePath()) << c.name;
            doc->SaveOverChanges();
        }
        EXPECT_EQ(doc->FullName(), QFileInfo(dxf).absoluteFilePath()) << c.name << ": goes on as its DXF";
        EXPECT_EQ(readDrawing(dxf)->ModelSpace().Count(), 1) << c.name;
        EXPECT_EQ(test::readBytes(dwg), line) << c.name << ": the DWG is never written";
    }
}
