// Every reader of a file a person gives, handed a FIFO, a folder or a link
// to a FIFO where its file belongs, ends at once and says so as the command
// tells a file of junk (by the path's name where its message has one). A
// join that passes over a file it cannot open passes a folder over in
// silence too; the folder batches pass such entries over. A reader that waited on a FIFO
// would hang the program: a watchdog opens each FIFO's other end after a
// few seconds, so such a reader fails this test instead of hanging it.
#include "app/scenario.h"
#include "app/ui/scenario_windows.h"
#include "app/ui/windows.h"
#include "platform/paths.h"
#include "platform/windows.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvor;
using test::u;

namespace {

enum class Special { Fifo, Folder, LinkToFifo };

const char* nameOf(Special s)
{
    return s == Special::Fifo ? "a FIFO" : s == Special::Folder ? "a folder" : "a link to a FIFO";
}

QString jsonPath(QString path)
{
    return path.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// Puts the special file at path; its FIFO (if any) is added to fifos.
void plant(Special s, const QString& path, QStringList& fifos)
{
    const test::SpecialFile kind = s == Special::Fifo     ? test::SpecialFile::Fifo
                                   : s == Special::Folder ? test::SpecialFile::Folder
                                                          : test::SpecialFile::LinkToFifo;
    std::string why;
    ASSERT_TRUE(test::plantSpecialFile(kind, path, why)) << why;
    if (s != Special::Folder)
        fifos << (s == Special::Fifo ? path : path + QStringLiteral(".node"));
}

// The message boxes' texts and the command line, one text.
QString told(const app::ScenarioResult& r)
{
    QString out;
    for (const QJsonValue& m : r.output.value(QStringLiteral("messages")).toArray())
        out += m.toObject().value(QStringLiteral("text")).toString() + QLatin1Char('\n');
    return out + r.output.value(QStringLiteral("cad")).toObject().value(QStringLiteral("transcript")).toString();
}

QString openAnswer(const QString& path)
{
    return QStringLiteral(R"j({"kind": "open", "paths": ["%1"]})j").arg(jsonPath(path));
}

} // namespace

TEST(SpecialFiles, EveryReaderRefusesThemAtOnce)
{
    const QString at = QStringLiteral("d:\\special.txt");
    const QString document = test::fixture(QStringLiteral("../e2e/documents/merge_target.docx"));
    const QString named = u("文件格式不正确：D:\\special.txt");
    const QString obs = u(R"(, {"kind": "folder", "value": "d:\\obs"})");
    const struct {
        const char* name;
        QString answers;  // the answers' JSON elements
        QString run;      // the run's JSON elements
        QString said;     // a text the person is told
        QString special = QStringLiteral("d:\\special.txt"); // where the special file goes
        // a join that passes over a file it cannot open: a folder adds
        // nothing and is not called junk
        bool passesOverFolder = false;
        // what a fifo (not a folder) is told as, where a batch names it among
        // the files it could not open
        QString saidOfFifo = QString();
    } cases[] = {
        {"合并观测数据", openAnswer(at) + obs, u(R"("hubinggcsj")"), named},
        {"合并观测数据 of a text the sequence names", openAnswer(QStringLiteral("d:\\seq.txt")) + obs,
         u(R"("hubinggcsj")"), u("文件格式不正确：d:\\obs\\1gc.txt"), QStringLiteral("d:\\obs\\1gc.txt"), true},
        {"获取测站数", openAnswer(at), u(R"("huoqucezhanshu")"), named},
        {"查找重复测站", openAnswer(at), u(R"("findchongfucezhan")"), named},
        {"成果表 of reports", openAnswer(at), u(R"("batoutcgb")"), named},
        {"查重复数据", openAnswer(at), u(R"("checkshu")"), named},
        {"注记行序号", openAnswer(at), u(R"("setnumber")"), named},
        {"文件合并(批量)", openAnswer(at), u(R"("addfilepl")"), named, at, true},
        {"导线数据记录", openAnswer(at), u(R"("outcordnumber")"), named},
        {"平差易数据", openAnswer(at), u(R"("APPLOADPCY")"), named},
        {"控制精灵数据", openAnswer(at), u(R"("callcassdxmenu")"), named},
        {"修改已知点数据", openAnswer(at), u(R"("huoquyichengguo")"), named},
        {"合并平差文档", openAnswer(at) + obs, u(R"("hebingworddoc")"), named},
        {"精度统计", openAnswer(at) + obs, u(R"("outputpcynumber")"), named},
        {"展绘单点点位", openAnswer(at), u(R"("zhanhuidandianwei")"), u("文件数据为空或格式不对！")},
        {"导线平差 of a chosen file", openAnswer(at), u(R"("selectdxfile")"), named},
        {"打开成果文件", openAnswer(at), u(R"("opendxfile")"), u("文件打开错误！,请检查是否为正确的导线文件。")},
        {"坐标转换为南方格式", openAnswer(at), u(R"("zhuobiaozhuanhuan")"), named},
        {"生成展点文件", openAnswer(at), u(R"("outfilezb")"), u("文件为空或格式不对！")},
        {"非埋石点", openAnswer(at), u(R"j("djdaoxiao(1)")j"), u("文件为空或格式不对！")},
        {"[GPS]点号加＊号", openAnswer(at), u(R"("dwar_gpsjx_nh")"), named},
        {"DXF文件换带", openAnswer(at) + u(R"(, {"kind": "save", "value": "d:\\out.dxf"})"),
         u(R"({"window": "HuanDaiJiSuan", "set": [{"Text7": "114"}, {"Text8": "117"}], "click": "Command7"})"), named},
        {"TXT文件转换", QString(),
         u(R"({"window": "HuanDaiJiSuan", "set": [{"Text7": "114"}, {"Text8": "117"}], "click": "Command8"})"),
         u("找不到点文件 d:\\1.txt！"), QStringLiteral("d:\\1.txt")},
        {"土地分类项目", openAnswer(at), u(R"("publicfiles", "biaozhudileibianhao")"), u("无法找到:D:\\special.txt文件！")},
        {"全图保存文件", u(R"({"kind": "folder", "value": "d:\\s"})"), u(R"("zoomalldwg")"),
         u("已完成对图形文件的全图显示保存！"), QStringLiteral("d:\\s\\y.dxf"), false,
         u("无法打开图形文件: d:\\s\\y.dxf")},
        {"统一图幅颜色", u(R"({"kind": "folder", "value": "d:\\s"})"), u(R"("tongyituyanse")"), QString(),
         QStringLiteral("d:\\s\\y.dxf")},
    };
    WindowRegistry windows;
    app::registerAllWindows(windows);
    for (const Special kind : {Special::Fifo, Special::Folder, Special::LinkToFifo}) {
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + ", " + nameOf(kind);
            QTemporaryDir dir;
            const QString home = dir.path();
            paths::configureHome(home);
            QStringList fifos;
            ASSERT_NO_FATAL_FAILURE(plant(kind, paths::resolve(c.special), fifos)) << name;
            test::writeBytes(paths::resolve(QStringLiteral("d:\\seq.txt")), "1\r\n");
            test::writeBytes(paths::resolve(QStringLiteral("d:\\known.txt")), "K1 100 200 30\r\n");
            QDir().mkpath(paths::resolve(QStringLiteral("d:\\obs")));
            paths::reset();
            const QString json = QStringLiteral(R"j({"home": "%1", "settings": {"版本更新日期=": "20070405",
                "已知点成果=": "d:\\known.txt"}, "document": "%2", "answers": [%3], "run": [%4]})j")
                                     .arg(home, document, c.answers, c.run);
            app::ScenarioWindowDriver driver(windows);
            // A time bound would fail on a busy machine; a reader that
            // waited is one the watchdog had to free.
            test::FifoWatchdog watchdog(fifos);
            const app::ScenarioResult r = app::runScenarioText(json.toUtf8(), &driver);
            EXPECT_FALSE(watchdog.stop()) << name << ": ends at once, never waiting for a writer";
            EXPECT_EQ(r.exitCode, 0) << name << ": " << r.output.value(QStringLiteral("error")).toString().toStdString();
            const QString shown = told(r);
            if (c.passesOverFolder && kind == Special::Folder) {
                EXPECT_FALSE(shown.contains(c.said)) << name << ": passed over, not junk\n told: " << shown.toStdString();
                bool shownJoin = false;
                for (const QJsonValue& e : r.output.value(QStringLiteral("events")).toArray())
                    shownJoin |= e.toObject().value(QStringLiteral("kind")).toString() == QStringLiteral("text_window");
                EXPECT_TRUE(shownJoin) << name << ": the join goes on";
            } else if (!c.said.isEmpty()) {
                const QString& said = kind != Special::Folder && !c.saidOfFifo.isEmpty() ? c.saidOfFifo : c.said;
                EXPECT_TRUE(shown.contains(said)) << name << ": " << said.toStdString() << "\n told: " << shown.toStdString();
            }
        }
    }
}

TEST(SpecialFiles, WritersKeepThemAndSayTheFailure)
{
    // Where a writer's output belongs: nothing is made or replaced there,
    // and the failure is said as the command says a failed write.
    const QString drawings = test::fixture(QStringLiteral("../e2e/drawings/"));
    const struct {
        const char* name;
        QString target;
        QString scenario; // the scenario's keys after "home"
        QString said;
        QString notSaid;
    } writers[] = {
        {"注记行序号", QStringLiteral("d:\\watch.txt"),
         u(R"j("files": {"c:\\t\\in.txt": "A\r\nB\r\n"}, "answers": [{"kind": "open", "paths": ["c:\\t\\in.txt"]}],
             "run": ["setnumber"])j"),
         u("无法写入:d:\\watch.txt"), QString()},
        {"惯用PGP文件", QStringLiteral("d:\\p\\acad.pgp"),
         u(R"j("answers": [{"kind": "save", "value": "d:\\p\\acad.pgp"}], "run": ["updataacadpgp"])j"),
         u("无法写入:D:\\p\\acad.pgp"), u("成功保存目标文件")},
        {"a drawing saved by 生成临时块", QStringLiteral("d:\\bak1.dxf"),
         QStringLiteral(R"j("drawing": "%1", "answers": [{"kind": "select", "handles": ["30", "31"]}],
             "run": ["shengchenglinshikuai(0)"])j")
             .arg(jsonPath(drawings + QStringLiteral("drafting.dxf"))),
         u("无法写入:D:\\bak1.dxf"), QString()},
    };
    using test::SpecialFile;
    const SpecialFile kinds[] = {SpecialFile::Fifo,       SpecialFile::Socket,       SpecialFile::Device,
                                 SpecialFile::LinkToFifo, SpecialFile::LinkToSocket, SpecialFile::LinkToDevice,
                                 SpecialFile::Loop,       SpecialFile::Dangling};
    WindowRegistry windows;
    app::registerAllWindows(windows);
    bool passedOver = false;
    for (const SpecialFile kind : kinds) {
        for (const auto& w : writers) {
            const std::string name = std::string(w.name) + " over " + test::nameOf(kind);
            QTemporaryDir dir;
            const QString home = dir.path();
            paths::configureHome(home);
            const QString target = paths::resolve(w.target);
            const QString folder = QFileInfo(target).absolutePath();
            paths::reset();
            if (!test::plantSpecialFileForRow(kind, target, name)) {
                passedOver = true;
                continue;
            }
            // the special file and its parts; a command may write other files beside
            const auto specialParts = [&] {
                QMap<QString, QString> parts = test::entriesOf(folder);
                parts.removeIf([&](const auto& e) { return !e.key().startsWith(QFileInfo(target).fileName()); });
                return parts;
            };
            const QMap<QString, QString> before = specialParts();
            const QString json = QStringLiteral(R"j({"home": "%1", "settings": {"版本更新日期=": "20070405"}, %2})j")
                                     .arg(jsonPath(home), w.scenario);
            app::ScenarioWindowDriver driver(windows);
            const app::ScenarioResult r = app::runScenarioText(json.toUtf8(), &driver);
            EXPECT_EQ(r.exitCode, 0) << name << ": " << r.output.value(QStringLiteral("error")).toString().toStdString();
            EXPECT_EQ(specialParts(), before) << name << ": nothing made or replaced";
            const QString shown = told(r);
            EXPECT_TRUE(shown.contains(w.said)) << name << ": " << w.said.toStdString() << "\n told: " << shown.toStdString();
            if (!w.notSaid.isEmpty()) {
                EXPECT_FALSE(shown.contains(w.notSaid)) << name << ": " << w.notSaid.toStdString();
            }
        }
    }
    if (passedOver)
        GTEST_SKIP() << "device nodes need root: their rows were passed over";
}
