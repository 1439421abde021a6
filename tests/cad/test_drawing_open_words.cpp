// What the person reads when a DWG's name opens a drawing: which of the
// twins beside each other was opened and why, and why a DWG the converter
// fails on cannot be read, in Chinese, the converter's own words kept out.
#include "cad/cad.h"
#include "fake_converter.h"
#include "platform/paths.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using test::FakeConverter;
using test::writeFile;

namespace {

// Builds a DXF whose ENTITIES section holds one LINE from (0,0,0) to (1,1,0). It is what each fake
// DWG holds, so a copying converter hands back that one line as the drawing.
QByteArray oneLine()
{
    return test::dxfGroups({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "0"}, {10, "0.0"}, {20, "0.0"},
                            {30, "0.0"}, {11, "1.0"}, {21, "1.0"}, {31, "0.0"}, {0, "ENDSEC"}, {0, "EOF"}});
}

// Sets a file's modification time so which twin is newer is fixed by the case and not by write
// order. Because ASSERT_TRUE returns only from this void helper, a failed stamp is reported and
// the case goes on.
void stamp(const QString& path, const QDateTime& when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime)) << path.toStdString();
}

// The converter settings leave node's path empty when node was not found; both tests skip then,
// since every fake converter here is a node script.
bool nodeInstalled()
{
    return !dwgConverter().node.isEmpty();
}

// A converter whose "DWG" holds the DXF it writes.
const QByteArray kCopying = "for await (const line of createInterface({ input: process.stdin })) {\n"
                            "  const [dwg, dxf] = JSON.parse(line);\n"
                            "  writeFileSync(dxf, readFileSync(dwg));\n"
                            "  process.stdout.write('kelvor-dwg ok\\n');\n"
                            "}\n";

} // namespace

TEST(DrawingOpenWords, AReopenedDwgSaysWhichTwinItOpenedAndWhy)
{
    if (!nodeInstalled())
        GTEST_SKIP() << "node is not installed";
    // The stamps are an hour back and a minute after that, so the two twins never share a time.
    const QDateTime older = QDateTime::currentDateTime().addSecs(-3600), newer = older.addSecs(60);
    // dxfNewer stamps the DWG older and the DXF newer when true, and the reverse when false; with
    // no DXF only the DWG's stamp is used.
    const struct {
        const char* what;
        bool dxf;          // a DXF beside the DWG
        bool dxfNewer;
        const char* opened; // the file's name
        const char* note;   // after the path
    } cases[] = {
        {"the DXF saved after the DWG", true, true, "x.dxf", "（x.dxf 比 x.dwg 新）"},
        {"the DWG changed after the DXF", true, false, "x.dwg", "（旁边的 x.dxf 比 x.dwg 旧）"},
        {"a DWG alone", false, false, "x.dwg", ""},
    };
    for (const auto& c : cases) {
        // A fresh home and converter for each case, so files from one case never decide the next.
        test::TempHome home;
        FakeConverter converter(home, kCopying, 60000);
        // The drive-letter path is mapped into the temporary home by home.path; the expected line
        // shows it as D:.
        QDir().mkpath(home.path(QStringLiteral("d:\\maps")));
        const QString dwg = home.path(QStringLiteral("d:\\maps\\x.dwg")), dxf = home.path(QStringLiteral("d:\\maps\\x.dxf"));
        writeFile(dwg, oneLine());
        stamp(dwg, c.dxfNewer ? older : newer);
        if (c.dxf) {
            writeFile(dxf, oneLine());
            stamp(dxf, c.dxfNewer ? newer : older);
        }
        Application app;
        // A RunError fails only this case, and the loop goes on to the others.
        try {
            app.open(QStringLiteral("d:\\maps\\x.dwg"));
        } catch (const RunError& e) {
            ADD_FAILURE() << c.what << ": " << e.description().toStdString();
            continue;
        }
        // The expected line is framed by CRLF on both sides, so the note must end it exactly: for
        // a DWG alone the note is empty and the line break follows the path directly.
        const QString said = QStringLiteral("\r\n已打开图形文件：D:\\maps\\%1%2\r\n")
                                 .arg(QString::fromUtf8(c.opened), QString::fromUtf8(c.note));
        EXPECT_TRUE(app.transcript().contains(said)) << c.what << ": " << app.transcript().toStdString();
    }
}

TEST(DrawingOpenWords, EachConverterFailureIsSaidInChineseByItsKind)
{
    if (!nodeInstalled())
        GTEST_SKIP() << "node is not installed";
    // This script answers with a failed line that carries the converter's own message; since each
    // expected reason is compared whole, that message must not reach the person.
    const QByteArray failing = "for await (const line of createInterface({ input: process.stdin })) {\n"
                               "  process.stdout.write('kelvor-dwg failed failed: table index is out of bounds\\n');\n"
                               "  process.exit(2);\n"
                               "}\n";
    const QByteArray unreadable = "for await (const line of createInterface({ input: process.stdin })) {\n"
                                  "  process.stdout.write('kelvor-dwg failed unreadable\\n');\n"
                                  "  process.exit(2);\n"
                                  "}\n";
    // The crashing script writes to stderr and exits with 7 and no protocol line; the hanging one
    // never answers, so only the case's 800 ms limit ends it, said as 0.8 seconds.
    const QByteArray crashing = "process.stdin.once('data', () => { process.stderr.write('Aborted(OOM)\\n');"
                                " process.exit(7); });";
    const QByteArray hanging = "process.stdin.once('data', () => setInterval(() => {}, 1000));";
    const struct {
        const char* what;
        QByteArray script;
        QByteArray content;
        int timeoutMs;
        const char* reason;
    } cases[] = {
        {"a text file named .dwg", unreadable, "just some notes\r\n", 60000, "不是 DWG 文件"},
        {"an empty file", unreadable, "", 60000, "不是 DWG 文件"},
        {"a version after 2018", failing, "AC1040\0\0\0\0", 60000, "转换程序不能读取此版本的 DWG（AC1040）"},
        {"a version before R11", unreadable, "AC1004\0\0\0\0", 60000, "转换程序不能读取此版本的 DWG（AC1004）"},
        {"a 2000 drawing it fails on", failing, QByteArray("AC1015\0\0\0\0junk", 14), 60000, "转换程序无法读取该图形"},
        {"a converter that dies on it", crashing, QByteArray("AC1018\0\0\0\0junk", 14), 60000, "转换程序无法读取该图形"},
        {"no answer in time", hanging, "AC1015", 800, "转换超时（超过 0.8 秒）"},
    };
    for (const auto& c : cases) {
        test::TempHome home;
        FakeConverter converter(home, c.script, c.timeoutMs);
        const QString dwg = home.path(QStringLiteral("x.dwg"));
        writeFile(dwg, c.content);
        // "(opened)" stays when readDrawing throws nothing, so a drawing that opens fails the
        // comparison with a readable value. Only UnreadableDwg is caught; any other exception ends
        // the test.
        QString reason = QStringLiteral("(opened)");
        try {
            readDrawing(dwg);
        } catch (const UnreadableDwg& e) {
            reason = e.description();
        }
        // EXPECT_EQ compares the whole reason, not a prefix, so any extra words fail the case.
        EXPECT_EQ(reason.toStdString(), c.reason) << c.what;
    }
}
