// Every reader of a file a person gives, fed random bytes (or a figure too
// large for a double), refuses it by name: no success text, no window, and
// every file of the home, the old results and the input itself, ends byte
// for byte as it was, with nothing added.
#include "app/scenario.h"
#include "app/ui/scenario_windows.h"
#include "app/ui/windows.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/windows.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelvor;
using test::u;

namespace {

using Files = QList<QPair<QString, QByteArray>>;

// What a run did to the home: each file changed, added or removed.
std::string changes(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
{
    // Before is walked first for removals and changes, then after for additions. Both maps iterate
    // in key order, so the report is stable, and it is the empty string only when the two maps are
    // identical.
    QStringList out;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            out << QStringLiteral("removed ") + it.key();
        else if (after.value(it.key()) != it.value())
            out << QStringLiteral("changed ") + it.key();
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()))
            out << QStringLiteral("added ") + it.key();
    return out.join(QStringLiteral(", ")).toStdString();
}

QStringList messageTexts(const app::ScenarioResult& r)
{
    QStringList out;
    // A result with no "messages" array yields an empty list, which the test compares like any
    // other.
    for (const QJsonValue& m : r.output.value(QStringLiteral("messages")).toArray())
        out.append(m.toObject().value(QStringLiteral("text")).toString());
    return out;
}

QString openAnswer(const char* path)
{
    // Builds one "open" answer element. Backslashes are doubled for JSON, so the path d:\junk.txt
    // is written as "d:\\junk.txt" and parses back to d:\junk.txt. The hand-written answer
    // elements in the cases are raw literals that already carry this escaping.
    return QStringLiteral(R"j({"kind": "open", "paths": ["%1"]})j").arg(QString::fromUtf8(path).replace(
        QLatin1Char('\\'), QStringLiteral("\\\\")));
}

} // namespace

TEST(JunkInputs, EveryReaderRefusesByNameAndTouchesNothing)
{
    // The random bytes come from a fixture file. The ASSERT stops the test if it cannot be read,
    // since every case relies on those bytes.
    QFile fixture(test::fixture(QStringLiteral("../e2e/junk/random.bin")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray junk = fixture.readAll();
    // The document path is passed to the runner as the scenario's "document". The runner's copy of
    // it is removed from the final snapshot.
    const QString document = test::fixture(QStringLiteral("../e2e/documents/merge_target.docx"));
    // Old results every command could write, and the inputs.
    const Files planted = {
        {QStringLiteral("windir/watch.txt"), "old list\r\n"},
        {QStringLiteral("d:\\watch.txt"), "old report\r\n"},
        {QStringLiteral("d:\\x.txt"), "old records\r\n"},
        {QStringLiteral("d:\\2.txt"), "old sorted\r\n"},
        {QStringLiteral("d:\\bak1.txt"), "old scratch\r\n"},
        {QStringLiteral("program/zd.scr"), "old script\r\n"},
        {QStringLiteral("windir/read.tmp"), junk},
        {QStringLiteral("d:\\junk.txt"), junk},
        {QStringLiteral("d:\\1.txt"), junk},
        {QStringLiteral("d:\\known.txt"), "K1 100 200 30\r\n"},
        {QStringLiteral("d:\\seq.txt"), "1\r\n"},
        {QStringLiteral("d:\\obs\\1gc.txt"), junk},
        {QStringLiteral("d:\\data.txt"), "[STATION]\r\nB,11,1,2,3,0,0,0\r\n\r\n[OBSER]\r\nB,C,0,5,0,0,0,0,0,0,0,0,0,0\r\n"},
    };
    // This message names the drive in capitals, although the answers give d:\junk.txt in lower
    // case. Other cases expect their own spelling, such as d:\obs\1gc.txt.
    const QString junkName = u("文件格式不正确：D:\\junk.txt");
    // Each case holds the dialog answers, the run steps, any files planted over the common set,
    // and the complete expected message list. scene and settings default to empty, so most cases
    // leave them out of the JSON.
    const struct {
        const char* name;
        QString answers; // the answers' JSON elements
        QString run;     // the run's JSON elements
        Files files;     // planted over the common ones
        QStringList said; // every message, in order
        QString scene = {};    // more of the scenario's JSON: a workbook
        QString settings = {}; // more settings' JSON elements
    } cases[] = {
        {"合并观测数据, the sequence", openAnswer("d:\\junk.txt") + u(R"(, {"kind": "folder", "value": "d:\\obs"})"),
         u(R"("hubinggcsj")"), {}, {junkName}},
        {"合并观测数据, a text it names", openAnswer("d:\\seq.txt") + u(R"(, {"kind": "folder", "value": "d:\\obs"})"),
         u(R"("hubinggcsj")"), {}, {u("文件格式不正确：d:\\obs\\1gc.txt")}},
        {"获取测站数", openAnswer("d:\\junk.txt"), u(R"("huoqucezhanshu")"), {}, {junkName}},
        {"查找重复测站", openAnswer("d:\\junk.txt"), u(R"("findchongfucezhan")"), {}, {junkName}},
        {"成果表 of reports", openAnswer("d:\\junk.txt"), u(R"("batoutcgb")"), {}, {junkName}},
        {"查重复数据", openAnswer("d:\\junk.txt"), u(R"("checkshu")"), {}, {junkName}},
        {"注记行序号", openAnswer("d:\\junk.txt"), u(R"("setnumber")"), {}, {junkName}},
        {"文件合并(批量)", openAnswer("d:\\junk.txt"), u(R"("addfilepl")"), {}, {junkName}},
        {"散点排序", QString(), u(R"("shandianpaixu")"), {}, {u("文件格式不正确：d:\\1.txt")}},
        {"导线数据记录", openAnswer("d:\\junk.txt"), u(R"("outcordnumber")"), {}, {junkName}},
        {"平差易数据", openAnswer("d:\\junk.txt"), u(R"("APPLOADPCY")"), {}, {junkName}},
        {"控制精灵数据", openAnswer("d:\\junk.txt"), u(R"("callcassdxmenu")"), {}, {junkName}},
        {"修改已知点数据, the data file", openAnswer("d:\\junk.txt"), u(R"("huoquyichengguo")"), {}, {junkName}},
        {"修改已知点数据, 1e400 known", openAnswer("d:\\data.txt"), u(R"("huoquyichengguo")"),
         {{QStringLiteral("d:\\known.txt"), "B 1e400 1000.000 30\r\n"}}, {u("文件格式不正确：d:\\known.txt")}},
        {"修改已知点数据, the known points", openAnswer("d:\\data.txt"), u(R"("huoquyichengguo")"),
         {{QStringLiteral("d:\\known.txt"), junk}}, {u("文件格式不正确：d:\\known.txt")}},
        {"概算表转换, the estimates", openAnswer("d:\\junk.txt") + u(", ") + openAnswer("d:\\data.txt"), u(R"("printoutgxb")"),
         {}, {junkName}},
        {"概算表转换, 1e400 estimate", openAnswer("d:\\est.txt") + u(", ") + openAnswer("d:\\data.txt"), u(R"("printoutgxb")"),
         {{QStringLiteral("d:\\est.txt"), "B,C,0,0,0,0,0,0,1e400\r\n"}}, {u("文件格式不正确：D:\\est.txt")}},
        {"合并平差文档", openAnswer("d:\\junk.txt") + u(R"(, {"kind": "folder", "value": "d:\\obs"})"),
         u(R"("hebingworddoc")"), {},
         {u("首先打开一文件，选择序列文件及DOC所在的目录，将目录中的doc文件合并到文件中。"), junkName}},
        {"精度统计", openAnswer("d:\\junk.txt") + u(R"(, {"kind": "folder", "value": "d:\\obs"})"),
         u(R"("outputpcynumber")"), {},
         {u("根据序列文件及文档所在的目录，查找精度数据！搜索1-60行。"), junkName}},
        {"展绘单点点位", openAnswer("d:\\junk.txt"), u(R"("zhanhuidandianwei")"), {}, {u("文件数据为空或格式不对！")}},
        {"导线平差 of a chosen file", openAnswer("d:\\junk.txt"), u(R"("selectdxfile")"), {}, {junkName}},
        {"已知点查询", QString(), u(R"("tiquyizhidianshuiju")"), {{QStringLiteral("d:\\known.txt"), junk}},
         {u("未知的致命错误！！")}},
        {"临时文件调入", QString(), u(R"("Command11")"), {}, {u("格式不对或找不到该文件，请核对后再试")}},
        {"坐标转换为南方格式", openAnswer("d:\\junk.txt"), u(R"("zhuobiaozhuanhuan")"), {}, {junkName}},
        {"坐标转换为南方格式, 1e400", openAnswer("d:\\p.txt"), u(R"("zhuobiaozhuanhuan")"),
         {{QStringLiteral("d:\\p.txt"), "K1 1e400 200 30\r\n"}}, {u("文件格式不正确：D:\\p.txt")}},
        {"生成展点文件", openAnswer("d:\\junk.txt"), u(R"("outfilezb")"), {}, {u("文件为空或格式不对！")}},
        {"非埋石点", openAnswer("d:\\junk.txt"), u(R"j("djdaoxiao(1)")j"), {}, {u("文件为空或格式不对！")}},
        {"非埋石点, 1e400", openAnswer("d:\\p.txt"), u(R"j("djdaoxiao(1)")j"),
         {{QStringLiteral("d:\\p.txt"), "K1 100 200 1e400\r\n"}}, {u("文件为空或格式不对！")}},
        {"[GPS]点号加＊号", openAnswer("d:\\junk.txt"), u(R"("dwar_gpsjx_nh")"), {}, {junkName}},
        {"[GPS]坐标、高程合并", u(R"({"kind": "button", "value": "No"}, )") + openAnswer("d:\\junk.txt") + u(", ")
             + openAnswer("d:\\known.txt"),
         u(R"("dwar_gpsjx_gc")"), {},
         {u("<home>/windir/watch.txt是否为坐标文件？\r选择{ 否 }则另外选择坐标文件!"), junkName}},
        {"DXF文件换带", openAnswer("d:\\junk.txt") + u(R"(, {"kind": "save", "value": "d:\\out.dxf"})"),
         u(R"({"window": "HuanDaiJiSuan", "set": [{"Text7": "114"}, {"Text8": "117"}], "click": "Command7"})"),
         {{QStringLiteral("d:\\out.dxf"), "old output\r\n"}}, {junkName}},
        {"TXT文件转换", QString(),
         u(R"({"window": "HuanDaiJiSuan", "set": [{"Text7": "114"}, {"Text8": "117"}], "click": "Command8"})"), {},
         {u("文件格式不正确：d:\\1.txt")}},
        {"TXT文件转换, 1e400", QString(),
         u(R"({"window": "HuanDaiJiSuan", "set": [{"Text7": "114"}, {"Text8": "117"}], "click": "Command8"})"),
         {{QStringLiteral("d:\\1.txt"), "1,3381234.567,519256.789\r\n2,1e400,519256.789\r\n"}},
         {u("第 2 行不是合法的数字：2,1e400,519256.789")}},
        {"Quelt统计表, the sequence", openAnswer("d:\\junk.txt") + u(R"(, {"kind": "input", "value": "1"})"),
         u(R"({"window": "quelt", "click": "Command14"})"), {}, {junkName}},
        {"Quelt打印文件, the sequence", openAnswer("d:\\junk.txt"), u(R"({"window": "quelt", "click": "Command15"})"),
         {}, {junkName}},
        {"Quelt统计表, a result file it names", openAnswer("d:\\seq.txt") + u(R"(, {"kind": "input", "value": "1"})"),
         u(R"({"window": "quelt", "click": "Command14"})"), {{QStringLiteral("d:\\res\\1\\1.ou"), junk}},
         {u("文件格式不正确：d:\\res\\1\\1.ou")}, QString(), u(R"("MydxfileSavepath=": "d:\\res")")},
        {"Quelt打印文件, a result file it names", openAnswer("d:\\seq.txt"), u(R"({"window": "quelt", "click": "Command15"})"),
         {{QStringLiteral("d:\\res\\1\\1.ou"), junk}, {QStringLiteral("d:\\res\\CG-1.txt"), "old print\r\n"}},
         {u("文件格式不正确：d:\\res\\1\\1.ou")}, QString(), u(R"("MydxfileSavepath=": "d:\\res")")},
        {"地类面积导出, the area list", QString(), u(R"({"window": "outExcelx", "click": "Command6", "close": true})"),
         {{QStringLiteral("windir/watch.txt"), junk}}, {u("文件格式不正确：<home>/windir/watch.txt")},
         u(R"("workbook": {"cells": {"C5": "011", "C15": "kept"}})")},
        {"地类面积导出, 1e400 area", QString(), u(R"({"window": "outExcelx", "click": "Command6", "close": true})"),
         {{QStringLiteral("windir/watch.txt"), "011,1e400\r\n"}}, {u("文件格式不正确：<home>/windir/watch.txt")},
         u(R"("workbook": {"cells": {"C5": "011", "C15": "kept"}})")},
        {"土地分类项目", openAnswer("d:\\junk.txt"), u(R"("publicfiles", "biaozhudileibianhao")"), {}, {junkName}},
    };
    // The window registry is built once and shared by every case. Each case still gets its own
    // driver.
    WindowRegistry windows;
    app::registerAllWindows(windows);
    for (const auto& c : cases) {
        // Each case runs in a new temporary folder, which is deleted when the iteration ends, so
        // no case sees another's files.
        QTemporaryDir dir;
        const QString home = dir.path();
        // The home has to be configured before native runs, because paths::resolve maps drive
        // paths against the configured home.
        paths::configureHome(home);
        const auto native = [&](const QString& p) {
            // A name with a '/' is relative to the home, such as windir/watch.txt. Any other name
            // is a drive path handed to paths::resolve, such as d:\obs\1gc.txt.
            return p.contains(QLatin1Char('/')) ? home + QLatin1Char('/') + p : paths::resolve(p);
        };
        // The common files are written first and the case's files second. A case entry with the
        // same name therefore replaces the common one. For example, d:\known.txt becomes the line
        // with 1e400.
        for (const Files& files : {planted, c.files})
            for (const auto& [path, bytes] : files) {
                // Parent folders such as d:\obs or d:\res\1 are created before the bytes are
                // written.
                QDir().mkpath(QFileInfo(native(path)).absolutePath());
                test::writeBytes(native(path), bytes);
            }
        // The settings file's name relative to the home is taken before paths::reset(), while
        // paths::current() still describes this home.
        const QString settingsFile = QDir(home).relativeFilePath(paths::current().settingsFile);
        paths::reset();
        // The snapshot is taken after planting and before the run, so it holds every planted byte.
        const QMap<QString, QByteArray> before = test::filesBelow(home);
        // The placeholders are filled in order: %1 the home, %2 the document, %3 the answers, %4
        // the run, %5 extra settings and %6 extra scene. Each optional part gets its leading ", "
        // only when present, so the JSON has no stray comma.
        const QString json = QStringLiteral(R"j({"home": "%1", "settings": {"版本更新日期=": "20070405",
            "已知点成果=": "d:\\known.txt"%5}, "document": "%2", "answers": [%3], "run": [%4]%6})j")
                                 .arg(home, document, c.answers, c.run,
                                      c.settings.isEmpty() ? QString() : QStringLiteral(", ") + c.settings,
                                      c.scene.isEmpty() ? QString() : QStringLiteral(", ") + c.scene);
        app::ScenarioWindowDriver driver(windows);
        const app::ScenarioResult r = app::runScenarioText(json.toUtf8(), &driver);
        // A refusal must end the run normally with exit code 0. If it does not, the runner's error
        // text is printed.
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.output.value(QStringLiteral("error")).toString().toStdString();
        // The whole message list must equal said, in order. A success message added after the
        // refusal therefore fails the case.
        EXPECT_EQ(messageTexts(r), c.said) << c.name;
        EXPECT_EQ(r.output.value(QStringLiteral("text_window")).toArray().size(), 0) << c.name << ": nothing shown";
        // Every scripted answer must be used, which proves each expected dialog was actually asked
        // for.
        EXPECT_EQ(r.output.value(QStringLiteral("unused_answers")).toArray().size(), 0) << c.name;
        QMap<QString, QByteArray> after = test::filesBelow(home);
        // the runner's own: the settings it stores (and their lock), the document it opens
        after.removeIf([&](const auto& f) { return f.key().startsWith(settingsFile); });
        after.remove(QStringLiteral("drives/d/merge_target.docx"));
        // An empty change report means every file is byte for byte as planted and nothing was
        // added or removed.
        EXPECT_EQ(changes(before, after), "") << c.name << ": every file as it was, nothing added";
    }
}
