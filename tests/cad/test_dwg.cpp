// DWG drawings read through the converter: which file a name opens, the
// refusals, and the public test drawings opened and saved as DXF beside
// them (checked again by ezdxf through check_dwg.py).
#include "cad/cad.h"
#include "fake_converter.h"
#include "platform/folder_entries.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& when = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    f.close();
    if (when.isValid()) {
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(when, QFileDevice::FileModificationTime);
    }
}

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Restores the converter the program finds by itself.
struct ConverterGuard {
    ~ConverterGuard() { resetDwgConverter(); }
};

} // namespace

TEST(CadDwg, NameOpensNewerOfDwgAndDxf)
{
    const QDateTime older = QDateTime::currentDateTime().addSecs(-3600);
    const QDateTime newer = QDateTime::currentDateTime();
    const struct {
        const char* name;   // as given
        int dwgAge, dxfAge; // 0 absent, 1 older, 2 newer
        const char* opens;
    } cases[] = {
        {"a.dwg", 1, 2, "a.dxf"},  // our own save of it
        {"a.dwg", 2, 1, "a.dwg"},  // changed since by the CAD program
        {"a.dwg", 1, 0, "a.dwg"},
        {"a.dwg", 0, 1, "a.dxf"},
        {"a.dwg", 0, 0, "a.dwg"},  // told as missing under its own name
        {"a.DWG", 1, 2, "a.dxf"},
        {"a", 1, 0, "a.dwg"},
        {"a", 2, 1, "a.dwg"},
        {"a", 1, 2, "a.dxf"},
        {"a", 0, 0, "a.dxf"},
        {"a.dxf", 2, 1, "a.dxf"},  // a DXF named is the DXF
    };
    for (const auto& c : cases) {
        test::TempHome home;
        const QString folder = home.path(QStringLiteral("d:\\p"));
        QDir().mkpath(folder);
        if (c.dwgAge)
            writeFile(folder + QStringLiteral("/a.dwg"), "dwg", c.dwgAge == 2 ? newer : older);
        if (c.dxfAge)
            writeFile(folder + QStringLiteral("/a.dxf"), "dxf", c.dxfAge == 2 ? newer : older);
        const QString name = QStringLiteral("d:\\p\\") + QLatin1String(c.name);
        EXPECT_EQ(QFileInfo(drawingToOpen(name)).fileName(), QLatin1String(c.opens))
            << c.name << " dwg " << c.dwgAge << " dxf " << c.dxfAge;
        // what an open hands down: that file in full, and its own state (none when missing)
        const DrawingFile resolved = resolveDrawing(name);
        EXPECT_EQ(resolved.fullName, QFileInfo(drawingToOpen(name)).absoluteFilePath()) << c.name;
        EXPECT_TRUE(resolved.state == stateOf(resolved.fullName))
            << c.name << " dwg " << c.dwgAge << " dxf " << c.dxfAge;
    }
}

// Whatever fails, the person reads why, the drawing stays unopened and
// nothing is left beside the DWG or in the scratch folder.
TEST(CadDwg, ConverterFailuresRefuseWithReason)
{
    ConverterGuard guard;
    const QString node = dwgConverter().node;
    const struct {
        const char* name;
        bool realNode;
        const char* script; // nullptr: no converter installed
        int timeoutMs;
        const char* reason; // the start of the reason
    } cases[] = {
        {"no node", false, "", 60000, "找不到 node 程序"},
        {"no converter", true, nullptr, 60000, "未安装 DWG 转换程序"},
        {"converter refuses", true, "process.stderr.write('bad file\\n'); process.exit(2);", 60000, "转换程序无法读取该图形"},
        {"converter crashes silently", true, "process.exit(3);", 60000, "转换程序无法读取该图形"},
        {"time-out", true, "setTimeout(() => {}, 20000);", 300, "转换超时"},
        {"converter answers it fails", true,
         "process.stdin.once('data', () => process.stdout.write('noise\\nkelvor-dwg failed bad file\\n'));", 60000,
         "转换程序无法读取该图形"},
        {"converter writes junk", true,
         "import { writeFileSync } from 'node:fs';"
         "process.stdin.once('data', (line) => { writeFileSync(JSON.parse(line)[1], 'junk\\n');"
         " process.stdout.write('kelvor-dwg ok\\n'); });",
         60000, "第 "},
    };
    for (const auto& c : cases) {
        if (c.realNode && node.isEmpty()) {
            ADD_FAILURE() << c.name << ": node is not installed";
            continue;
        }
        test::TempHome home;
        const QString folder = home.path(QStringLiteral("d:\\p"));
        const QString converter = home.path(QStringLiteral("converter"));
        QDir().mkpath(folder);
        QDir().mkpath(converter);
        if (c.script)
            writeFile(converter + QStringLiteral("/dwg2dxf.mjs"), c.script);
        writeFile(folder + QStringLiteral("/x.dwg"), "AC1015 not really");
        setDwgConverter({c.realNode ? node : home.path(QStringLiteral("no/node")), converter, c.timeoutMs});
        Application app;
        const int before = app.DocumentsCount();
        QString text;
        try {
            app.DocumentsOpen(QStringLiteral("d:\\p\\x.dwg"));
        } catch (const UnreadableDwg& e) {
            text = e.text();
        }
        const QString prefix = QStringLiteral("无法读取 DWG 图形“%1”：").arg(paths::shown(folder + QStringLiteral("/x.dwg")));
        EXPECT_TRUE(text.startsWith(prefix + QString::fromUtf8(c.reason))) << c.name << ": " << text.toStdString();
        EXPECT_EQ(app.DocumentsCount(), before) << c.name;
        EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("x.dwg")}) << c.name;
        EXPECT_EQ(test::readBytes(folder + QStringLiteral("/x.dwg")), QByteArray("AC1015 not really")) << c.name;
        EXPECT_TRUE(QDir(paths::windir()).entryList({QStringLiteral("dwg-*")}, QDir::AllEntries).isEmpty()) << c.name;
    }
}

// The public test DWGs that do not open yet, and why. Every other one must.
const struct {
    const char* name;
    const char* reason; // the start of it
} kRefused[] = {
    {"example_2004.dwg", "转换程序无法读取该图形"},
};

// Every public test DWG the converter reads opens with its entities, and
// its save is x.dxf beside it while the DWG stays as it was; the one it
// cannot read is refused by name. With KELVOR_DWG_EXPORT_DIR set, what each
// holds is written there for check_dwg.py.
TEST(CadDwg, CorpusDrawingsOpenAndSaveAsDxfBeside)
{
    const QString corpus = test::corpusFolder(QStringLiteral("dwg"));
    if (corpus.isEmpty())
        GTEST_SKIP() << "no public test drawings (KELVOR_CORPUS)";
    if (!test::converterInstalled())
        GTEST_SKIP() << "DWG converter not installed (tools/install-deps.sh)";
    const QString exportDir = qEnvironmentVariable("KELVOR_DWG_EXPORT_DIR");
    const QStringList corpusBefore = folderEntries(corpus);
    QJsonArray exported;
    for (const QString& name : QDir(corpus).entryList({QStringLiteral("*.dwg")}, QDir::Files, QDir::Name)) {
        const std::string what = name.toStdString();
        const QByteArray original = test::readBytes(QDir(corpus).filePath(name));
        test::TempHome home;
        const QString folder = home.path(QStringLiteral("d:\\c"));
        QDir().mkpath(folder);
        const QString dwg = QDir(folder).filePath(name);
        ASSERT_TRUE(QFile::copy(QDir(corpus).filePath(name), dwg)) << what;
        const QDateTime stamp = QFileInfo(dwg).lastModified();
        Application app;
        const QString given = QStringLiteral("d:\\c\\") + name;
        const auto refused = std::find_if(std::begin(kRefused), std::end(kRefused),
                                          [&](const auto& r) { return name == QLatin1String(r.name); });
        if (refused != std::end(kRefused)) {
            QString text;
            try {
                app.DocumentsOpen(given);
            } catch (const UnreadableDwg& e) {
                text = e.text();
            }
            EXPECT_TRUE(text.startsWith(QStringLiteral("无法读取 DWG 图形“%1”：").arg(paths::shown(dwg))
                                        + QString::fromUtf8(refused->reason)))
                << what << ": " << text.toStdString();
            EXPECT_EQ(folderEntries(folder), QStringList{name}) << what;
            continue;
        }
        Document* doc = nullptr;
        try {
            doc = &app.DocumentsOpen(given);
        } catch (const RunError& e) {
            ADD_FAILURE() << what << ": " << e.description().toStdString();
            continue;
        }
        EXPECT_EQ(doc->FullName(), QFileInfo(dwg).absoluteFilePath()) << what;
        // none of these drawings switches a layer off, whatever the converter's DXF says
        for (const Layer& l : doc->Layers().items())
            EXPECT_TRUE(l.LayerOn) << what << ": layer " << l.Name.toStdString();
        EXPECT_TRUE(app.transcript().contains(QStringLiteral("已打开图形文件：%1").arg(paths::shown(dwg)))) << what;
        QJsonArray texts;
        for (Entity* e : doc->ModelSpace().entities()) {
            if (e->kind() == EntityKind::Text || e->kind() == EntityKind::MText)
                texts.append(e->TextString());
            // an old polyline whose vertices the converter lost would come in as a bare header
            if (e->kind() == EntityKind::Polyline2d || e->kind() == EntityKind::Polyline3d) {
                EXPECT_GE(e->Coordinates().size(), 6u) << what << ": polyline " << e->Handle().toStdString();
            }
        }
        const int count = doc->ModelSpace().Count();
        try {
            doc->Save();
        } catch (const RunError& e) {
            ADD_FAILURE() << what << ": save: " << e.description().toStdString();
            continue;
        }
        const QString dxf = QDir(folder).filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".dxf"));
        EXPECT_EQ(doc->FullName(), dxf) << what << ": the drawing goes on as its DXF";
        EXPECT_EQ(app.transcript().count(QStringLiteral("已另存为 DXF 图形：%1").arg(paths::shown(dxf))), 1) << what;
        EXPECT_EQ(test::readBytes(dwg), original) << what << ": the DWG is never written";
        EXPECT_EQ(QFileInfo(dwg).lastModified(), stamp) << what;
        // our own save is what the name opens from now on
        EXPECT_EQ(drawingToOpen(given), dxf) << what;
        if (!exportDir.isEmpty()) {
            const QString saved = QDir(exportDir).filePath(QFileInfo(dxf).fileName());
            QFile::remove(saved);
            EXPECT_TRUE(QFile::copy(dxf, saved)) << what;
            exported.append(QJsonObject{{"dwg", QDir(corpus).filePath(name)}, {"saved", saved}, {"count", count},
                                        {"texts", texts}});
        }
    }
    EXPECT_EQ(folderEntries(corpus), corpusBefore) << "nothing is written beside the public drawings";
    if (!exportDir.isEmpty()) {
        QFile out(QDir(exportDir).filePath(QStringLiteral("drawings.json")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(exported).toJson());
    }
}

// A DWG from a Windows archive whose name is held in GBK bytes opens by the
// name a listing shows for it and is saved as the DXF of that name beside
// it, the DWG untouched; nothing handed to the converter stays behind.
TEST(CadDwg, ADwgNamedInGbkBytesOpensAndSavesByTheNameShown)
{
    const QString corpus = test::corpusFolder(QStringLiteral("dwg"));
    if (corpus.isEmpty())
        GTEST_SKIP() << "no public test drawings (KELVOR_CORPUS)";
    if (!test::converterInstalled())
        GTEST_SKIP() << "DWG converter not installed (tools/install-deps.sh)";
    test::TempHome home;
    const QString folder = home.path(QStringLiteral("d:\\maps"));
    QDir().mkpath(folder);
    const test::GbkNamedCopy copy(QDir(corpus).filePath(QStringLiteral("sample_2000.dwg")), folder, test::u("测试.dwg"));
    const QString dwg = folder + test::u("/测试.dwg");
    ASSERT_EQ(folders::ordinaryFiles(folder)->names, QStringList{test::u("测试.dwg")});
    const FileStamp original = stampOf(dwg);
    ASSERT_TRUE(original.known());
    const QStringList scratchBefore = folderEntries(paths::windir());

    Application app;
    Document* doc = nullptr;
    try {
        doc = &app.open(test::u("d:\\maps\\测试.dwg")).document;
    } catch (const RunError& e) {
        FAIL() << e.description().toStdString();
    }
    EXPECT_GT(doc->ModelSpace().Count(), 0);
    EXPECT_EQ(doc->FullName(), dwg);
    EXPECT_TRUE(app.transcript().contains(test::u("已打开图形文件：%1").arg(paths::shown(dwg)))) << app.transcript().toStdString();
    EXPECT_EQ(folderEntries(paths::windir()), scratchBefore) << "the link to the DWG is gone";

    doc->Save();
    const QString dxf = folder + test::u("/测试.dxf");
    EXPECT_EQ(doc->FullName(), dxf);
    EXPECT_TRUE(app.transcript().contains(test::u("已另存为 DXF 图形：%1").arg(paths::shown(dxf)))) << app.transcript().toStdString();
    EXPECT_EQ(readDxf(dxf)->ModelSpace().Count(), doc->ModelSpace().Count());
    EXPECT_EQ(stampOf(dwg), original) << "the DWG is never written";
}
