// Commands writing into a full disk (a 64 KiB tmpfs, filled up), a
// read-only one, or over files the person made read-only (run without
// root's override, and run as root with it: a file without write bits is
// read-only for root too): each keeps every old file byte for byte, leaves
// no temporary file and says what it could not write. Mounting needs root
// (CI runs as root); elsewhere only the read-only files are tried.
#include "app/scenario.h"
#include "app/ui/scenario_windows.h"
#include "app/ui/windows.h"
#include "cad/ui/plot_output.h"
#include "platform/paths.h"
#include "platform/windows.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QTemporaryDir>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace kelvor;
using test::u;

namespace {

// The four ways a folder is made unwritable. `Full` and `ReadOnly` need a tmpfs mount and so need
// root. `ReadOnlyFiles` runs with root's override dropped. `ReadOnlyFilesForRoot` is added only
// for root and keeps the override.
enum class Disk { Full, ReadOnly, ReadOnlyFiles, ReadOnlyFilesForRoot };

// The suffix added to a case's name in failure messages. The final empty return covers values
// outside the listed enumerators.
const char* nameOf(Disk disk)
{
    switch (disk) {
    case Disk::Full: return ", full disk";
    case Disk::ReadOnly: return ", read-only disk";
    case Disk::ReadOnlyFiles: return ", read-only files";
    case Disk::ReadOnlyFilesForRoot: return ", read-only files written by root";
    }
    return "";
}

// The two kinds that need no mount and leave the folder itself writable, so new files may appear
// in it.
bool readOnlyFiles(Disk disk)
{
    return disk == Disk::ReadOnlyFiles || disk == Disk::ReadOnlyFilesForRoot;
}

// Takes every free block of the disk under the folder.
void fill(const QString& folder)
{
    // Creates or truncates one filler file and writes 4096-byte blocks while they succeed. Each
    // failure must be ENOSPC and halves the block size: 4096, 2048 and so on down to 1. When even
    // a 1-byte write fails, the size becomes 0 and the loop ends with every block taken.
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'f');
    for (qsizetype size = block.size(); size > 0;)
        if (::write(fd, block.constData(), size_t(size)) < 0) {
            ASSERT_EQ(errno, ENOSPC);
            size /= 2;
        }
    ::close(fd);
}

// A 64 KiB tmpfs over one folder of a scenario home, holding the old files,
// then filled up or made read-only.
class SmallDisk {
public:
    // For the read-only-files kinds, the old files are written in place on the normal disk and
    // their write bits are cleared. For the mount kinds, the old files are written into a fresh 64
    // KiB tmpfs that hides whatever was in the folder. That disk is then either filled or
    // remounted read-only. `ready()` tells the caller whether the setup worked.
    SmallDisk(const QString& folder, const QList<QPair<QString, QByteArray>>& files, Disk disk)
        : at_(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        if (readOnlyFiles(disk)) {
            for (const auto& [path, bytes] : files) {
                QDir().mkpath(QFileInfo(path).absolutePath());
                test::writeBytes(path, bytes);
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
            }
            ready_ = true;
            return;
        }
        // Without root, or when the mount is refused, the object stays unready and unmounted, and
        // the test's readiness assertion reports it.
        if (::geteuid() != 0 || ::mount("tmpfs", at_.constData(), "tmpfs", 0, "size=64k") != 0)
            return;
        mounted_ = true;
        for (const auto& [path, bytes] : files) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            test::writeBytes(path, bytes);
        }
        if (disk == Disk::Full)
            fill(folder);
        // A full disk is ready once filled. A read-only disk is ready only if the read-only
        // remount succeeds.
        ready_ = disk == Disk::Full
                 || ::mount("tmpfs", at_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
    }
    // A lazy detach lets the unmount succeed even if something still holds a file open there.
    // Nothing is unmounted when no mount was made.
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(at_.constData(), MNT_DETACH);
    }
    // Copying is disabled so that exactly one object owns the mount and unmounts it once.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool ready() const { return ready_; }

private:
    // The folder path as local 8-bit bytes, kept for the mount and unmount calls.
    QByteArray at_;
    bool mounted_ = false;
    bool ready_ = false;
};

// Whether this process may mount a tmpfs (root, and a system that lets it).
bool canMount()
{
    // Tries a real 64 KiB mount on a throwaway temporary folder, because being root is not enough
    // where the system refuses mounts. A successful trial mount is detached at once.
    if (::geteuid() != 0)
        return false;
    QTemporaryDir dir;
    const QByteArray at = QFile::encodeName(dir.path());
    if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k") != 0)
        return false;
    ::umount2(at.constData(), MNT_DETACH);
    return true;
}

// What the person was told: the message boxes' texts and the command line.
QString told(const app::ScenarioResult& r)
{
    // Joins each message box's text with a newline and appends the drawing command-line
    // transcript, so an expected text can be matched wherever the command reported it.
    QString out;
    for (const QJsonValue& m : r.output.value(QStringLiteral("messages")).toArray())
        out += m.toObject().value(QStringLiteral("text")).toString() + QLatin1Char('\n');
    return out + r.output.value(QStringLiteral("cad")).toObject().value(QStringLiteral("transcript")).toString();
}

// Doubles each backslash so a path can go inside a JSON string literal: d:\p becomes d:\\p. The
// argument is taken by value, so the caller's string is unchanged.
QString jsonPath(QString path)
{
    return path.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

} // namespace

TEST(UnwritableFolders, CommandsKeepOldFilesAndSayWhatFailed)
{
    // Two drawings used as old files by the cases that save drawings into the unwritable folder.
    // The batch frame-join case uses the first, and the others use the second.
    const QByteArray framed = QByteArray("  0\r\nSECTION\r\n  2\r\nTABLES\r\n  0\r\nTABLE\r\n  2\r\nLAYER\r\n  0\r\nLAYER\r\n  2\r\ntk\r\n 70\r\n0\r\n 62\r\n7\r\n  6\r\nCONTINUOUS\r\n  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n  0\r\nBLOCK\r\n  8\r\n0\r\n  2\r\nactkf1\r\n 70\r\n0\r\n 10\r\n0\r\n 20\r\n0\r\n 30\r\n0\r\n  0\r\nLINE\r\n  8\r\n0\r\n 10\r\n0\r\n 20\r\n0\r\n 30\r\n0\r\n 11\r\n250\r\n 21\r\n0\r\n 31\r\n0\r\n  0\r\nENDBLK\r\n  8\r\n0\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nINSERT\r\n  8\r\n0\r\n  2\r\nactkf1\r\n 10\r\n534500\r\n 20\r\n2551407.5\r\n 30\r\n0\r\n  0\r\nTEXT\r\n  8\r\n0\r\n 10\r\n534501\r\n 20\r\n2551409\r\n 30\r\n0\r\n 40\r\n0.8\r\n  1\r\n2551.00-534.25\r\n  0\r\nTEXT\r\n  8\r\n0\r\n 10\r\n534600\r\n 20\r\n2551300\r\n 30\r\n0\r\n 40\r\n2\r\n  1\r\noutside\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    const QByteArray purgeable = QByteArray("  0\r\nSECTION\r\n  2\r\nTABLES\r\n  0\r\nTABLE\r\n  2\r\nLAYER\r\n  0\r\nLAYER\r\n  2\r\nx\r\n 70\r\n0\r\n 62\r\n7\r\n  6\r\nCONTINUOUS\r\n  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n  8\r\n0\r\n 62\r\n1\r\n 10\r\n0\r\n 20\r\n0\r\n 30\r\n0\r\n 11\r\n1\r\n 21\r\n1\r\n 31\r\n0\r\n  0\r\nLINE\r\n  8\r\n0\r\n 62\r\n5\r\n 10\r\n0\r\n 20\r\n0\r\n 30\r\n0\r\n 11\r\n2\r\n 21\r\n2\r\n 31\r\n0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    // Small content whose bytes must survive each failed write untouched.
    const QByteArray oldText = "old content\r\n";
    QList<QPair<QString, QByteArray>> plots; // as many as the small disk holds
    // Twelve old plot files named like the plot window's output, so the one it tries first already
    // exists.
    for (int i = 0; i < 12; ++i)
        plots.append({QStringLiteral("c:\\Test\\drafting.dxf-%1.pdf").arg(i), "%PDF old plot " + QByteArray::number(i)});
    const QString drawings = test::fixture(QStringLiteral("../e2e/drawings/"));
    // A JSON fragment filling the traverse sheet, shared by the five sheet cases. Each appends its
    // own run key after it.
    const QString traverseSheet = u(R"j("sheet": {"rows": 7,
        "Text1": {"0": "GP02", "1": "3455807.483", "2": "512244.712", "3": "GP01", "4": "3456120.000", "5": "512340.000",
                  "6": "45.321", "7": "GP06", "8": "3456867.435", "9": "513827.660", "10": "GP05", "11": "3456746.980",
                  "12": "513439.540", "13": "47.108"},
        "Text5": {"0": "GP01", "1": "225.3238", "2": "187.216", "9": "D1", "10": "152.4157", "11": "203.876", "18": "D2",
                  "19": "202.0001", "20": "176.434", "27": "D3", "28": "211.4258", "29": "221.104", "36": "D4",
                  "37": "162.2403", "38": "158.944", "45": "D5", "46": "149.1759", "47": "195.315", "54": "D6",
                  "55": "205.3002", "56": "184.777", "108": "GP05", "109": "186.3928"}})j");
    const struct {
        // The case's label in failure messages, before the disk kind's suffix.
        const char* name;
        const char* folder; // mounted: a Windows path, or "windir"
        // Files put into the folder before the run, in the same path notation as the folder.
        QList<QPair<QString, QByteArray>> old;
        QString scenario;   // the scenario's keys after "home" and "settings"
        QStringList said;   // texts that must reach the person; "@n": the error number
        // Success texts that must not appear, because the command could not write.
        QStringList notSaid;
    } cases[] = {
        {"plot window", "c:\\Test", plots,
         QStringLiteral(R"j("drawing": "%1", "run": [{"window": "plotdwg", "click": "cmd1"},
                                                     {"window": "plotdwg", "click": "cmd2"}])j")
             .arg(jsonPath(drawings + QStringLiteral("drafting.dxf"))),
         {u("无法写入:C:\\Test\\drafting.dxf-0.pdf\r错误号: @n")}, {}},
        {"-PLOT to a file", "d:\\p",
         {{QStringLiteral("d:\\p\\A.dxf"), purgeable}, {QStringLiteral("d:\\p\\out.pdf"), "%PDF old plot"}},
         QStringLiteral(R"j("drawing": "d:\\p\\A.dxf", "files": {"c:\\k\\plot.scr":
             "-PLOT N \r\nmodel\r\n\r\nDWG To PDF.pc3\r\nY\r\nd:\\p\\out\r\nN\r\nY\r\n"},
             "run": [{"command_line": "SCRIPT\rc:\\k\\plot.scr"}])j"),
         {u("无法写入:D:\\p\\out.pdf")}, {u("打印文件已写入")}},
        {"全图保存文件", "d:\\s", {{QStringLiteral("d:\\s\\A.DXF"), purgeable}},
         QStringLiteral(R"j("answers": [{"kind": "folder", "value": "d:\\s"}], "run": ["zoomalldwg"])j"),
         {u("未能保存:d:\\s\\A.DXF"), u("共有1个图形文件未能保存！")}, {u("已完成对图形文件的全图显示保存！")}},
        {"加图幅接合表[批量]", "d:\\s",
         {{QStringLiteral("d:\\s\\a.dxf"), framed}, {QStringLiteral("d:\\s\\c.dxf"), framed}},
         QStringLiteral(R"j("answers": [{"kind": "folder", "value": "d:\\s"}], "run": ["addtujhbgongshipl"])j"),
         {u("未能保存:d:\\s\\a.dxf"), u("未能保存:d:\\s\\c.dxf"), u("共有2个图形文件未能保存！")},
         {u("已经完成该操作!")}},
        {"GPS network trace", "d:\\", {{QStringLiteral("d:\\66.txt"), oldText}},
         QStringLiteral(R"j("files": {"c:\\gps\\result.txt": "二维平差最后的结果\r\nh1\r\nh2\r\nh3\r\nh4\r\nh5\r\nG001 100 200\r\n                        G002\r\nG002 150 250\r\n\r\n"},
             "answers": [{"kind": "open", "paths": ["c:\\gps\\result.txt"]}], "run": ["dwar_gpsjx"])j"),
         {u("无法写入:d:\\66.txt")}, {}},
        {"rotation for plotting", "d:\\p",
         {{QStringLiteral("d:\\p\\A.dxf"), purgeable}, {QStringLiteral("d:\\p\\plotA.dxf"), oldText}},
         QStringLiteral(R"j("drawing": "d:\\p\\A.dxf", "answers": [{"kind": "point", "value": "100,100"},
             {"kind": "point", "value": "100,200"}], "run": ["rotatedwgfile"])j"),
         {u("无法写入:D:\\p\\plotA.dxf")}, {}},
        {"temporary block", "d:\\", {{QStringLiteral("d:\\bak1.dxf"), oldText}},
         QStringLiteral(R"j("drawing": "c:\\w\\drafting.dxf", "answers": [{"kind": "select", "handles": ["30", "31"]}],
             "run": ["shengchenglinshikuai(0)"])j"),
         {u("无法写入:D:\\bak1.dxf")}, {}},
        {"control points list", "windir", {{QStringLiteral("windir/watch.txt"), oldText}},
         QStringLiteral(R"j("drawing": "c:\\w\\cass_tools.dxf", "run": ["tumiankongzidiancg"])j"),
         {u("无法写入:<home>/windir/watch.txt")}, {}},
        {"alias file", "d:\\p", {{QStringLiteral("d:\\p\\acad.pgp"), oldText}},
         QStringLiteral(R"j("answers": [{"kind": "save", "value": "d:\\p\\acad.pgp"}], "run": ["updataacadpgp"])j"),
         {u("无法写入:D:\\p\\acad.pgp")}, {u("成功保存目标文件")}},
        {"joined observation texts", "windir", {{QStringLiteral("windir/watch.txt"), oldText}},
         QStringLiteral(R"j("files": {"c:\\obs\\seq.txt": "1\r\n", "c:\\obs\\1gc.txt": "测站：A\r\n"},
             "answers": [{"kind": "open", "paths": ["c:\\obs\\seq.txt"]}, {"kind": "folder", "value": "c:\\obs"}],
             "run": ["hubinggcsj"])j"),
         {u("无法写入:<home>/windir/watch.txt")}, {u("总测站")}},
        // rewritten in place: the data file stays whole, the failure is the number alone
        {"known points into the data file", "d:\\p",
         {{QStringLiteral("d:\\p\\data.txt"), "[STATION]\r\nB,11,1,2,3,0,0,0\r\n\r\n[OBSER]\r\n"}},
         QStringLiteral(R"j("files": {"c:\\k\\known.txt": "B 100 200 30\r\n"},
             "answers": [{"kind": "open", "paths": ["d:\\p\\data.txt"]}], "run": ["huoquyichengguo"])j"),
         {QStringLiteral("@n")}, {u("处理完成")}},
        {"control-point script", "program", {{QStringLiteral("program/zd.scr"), oldText}},
         QStringLiteral(R"j("files": {"c:\\k\\p.txt": "K1 100 200 30\r\n"},
             "answers": [{"kind": "open", "paths": ["c:\\k\\p.txt"]}, {"kind": "input", "value": "所有"}],
             "run": ["djdaoxiao(1)"])j"),
         {u("无法写入:<home>/program/zd.scr")}, {u("已经生成")}},
        {"注记行序号", "d:\\", {{QStringLiteral("d:\\watch.txt"), oldText}},
         QStringLiteral(R"j("files": {"c:\\t\\in.txt": "A\r\nB\r\n"},
             "answers": [{"kind": "open", "paths": ["c:\\t\\in.txt"]}], "run": ["setnumber"])j"),
         {u("无法写入:d:\\watch.txt")}, {}},
        {"查重复数据", "d:\\", {{QStringLiteral("d:\\watch.txt"), oldText}},
         QStringLiteral(R"j("files": {"c:\\t\\dup.txt": "A 1\r\nA 1\r\n"},
             "answers": [{"kind": "open", "paths": ["c:\\t\\dup.txt"]}, {"kind": "button", "value": "Yes"}],
             "run": ["checkshu"])j"),
         {u("错误号: @n")}, {u("个重复数据")}},
        {"文件合并(批量)", "windir", {{QStringLiteral("windir/watch.txt"), oldText}},
         QStringLiteral(R"j("files": {"c:\\t\\a.txt": "K1,1,2\r\n"},
             "answers": [{"kind": "open", "paths": ["c:\\t\\a.txt"]}], "run": ["addfilepl"])j"),
         {u("错误号: @n")}, {}},
        {"TXT文件转换", "d:\\",
         {{QStringLiteral("d:\\1.txt"), "1,3381234.567,519256.789\r\n"}, {QStringLiteral("d:\\2.txt"), oldText}},
         QStringLiteral(R"j("run": [{"window": "HuanDaiJiSuan", "set": [{"Text7": "114"}, {"Text8": "117"}], "click": "Command8"}])j"),
         {u("文件读写失败，错误号：@n")}, {}},
        {"生成展点文件", "program", {{QStringLiteral("program/zd.scr"), oldText}},
         QStringLiteral(R"j("files": {"c:\\k\\p.txt": "K1 100 200 30\r\n"},
             "answers": [{"kind": "open", "paths": ["c:\\k\\p.txt"]}], "run": ["outfilezb"])j"),
         {u("未知的错误。")}, {u("已经生成")}},
        {"生成文件路径列表", "windir", {{QStringLiteral("windir/watch.txt"), oldText}},
         QStringLiteral(R"j("files": {"c:\\t\\a.txt": "x\r\n"},
             "answers": [{"kind": "folder", "value": "c:\\t"}, {"kind": "input", "value": "*.*"}],
             "run": ["shengchengfilespath"])j"),
         {u("错误号: @n")}, {}},
        {"坐标转换为南方格式", "windir", {{QStringLiteral("windir/watch.txt"), oldText}},
         QStringLiteral(R"j("files": {"c:\\t\\p.txt": "P1   3381234.567  519256.789   12.3\r\n"},
             "answers": [{"kind": "open", "paths": ["c:\\t\\p.txt"]}], "run": ["zhuobiaozhuanhuan"])j"),
         {u("无法写入:<home>/windir/watch.txt")}, {}},
        {"相临两点 report", "windir", {{QStringLiteral("windir/watch.txt"), oldText}},
         QStringLiteral(R"j("drawing": "c:\\w\\qc.dxf", "answers": [{"kind": "entity", "handle": "48", "point": [5, 0, 0]}],
             "run": ["fangfano2"])j"),
         {u("无法写入:<home>/windir/watch.txt")}, {}},
        // an old dump would be measured as the picked line's
        {"相临两点 dump", "d:\\", {{QStringLiteral("d:\\bak1.txt"), "0\r\n0\r\n1\r\n1\r\n"}},
         QStringLiteral(R"j("drawing": "c:\\w\\qc.dxf", "answers": [{"kind": "entity", "handle": "48", "point": [5, 0, 0]}],
             "run": ["fangfano2"])j"),
         {u("无法写入:d:\\bak1.txt")}, {}},
        {"两线比较 report", "windir", {{QStringLiteral("windir/watch.txt"), oldText}},
         QStringLiteral(R"j("drawing": "c:\\w\\qc.dxf", "answers": [{"kind": "select", "handles": ["4A", "4B"]},
             {"kind": "button", "value": "No"}], "run": ["dadianshujijianche"])j"),
         {u("无法写入:<home>/windir/watch.txt")}, {}},
        {"面积量算 [公式]", "windir", {{QStringLiteral("windir/watch.txt"), oldText}},
         QStringLiteral(R"j("drawing": "c:\\w\\drafting.dxf", "answers": [{"kind": "select",
             "handles": ["38", "39", "3A", "3B", "3C", "3D", "3E", "3F", "40", "41", "42"]}], "run": ["arealiangshan_coord"])j"),
         {u("无法写入:<home>/windir/watch.txt")}, {}},
        {"房屋边长注记", "d:\\", {{QStringLiteral("d:\\1.txt"), oldText}},
         QStringLiteral(R"j("drawing": "c:\\w\\cass_edges.dxf", "run": ["setjmdlenght"])j"),
         {u("无法写入:d:\\1.txt")}, {}},
        {"GPS plane results", "windir", {{QStringLiteral("windir/watch.txt"), oldText}},
         QStringLiteral(R"j("files": {"c:\\gps\\result.txt": "二维平差最后的结果\r\nh1\r\nh2\r\nh3\r\nh4\r\nh5\r\nG001 100 200\r\n\r\n"},
             "answers": [{"kind": "open", "paths": ["c:\\gps\\result.txt"]}], "run": ["dwar_gpsjx_pmcg"])j"),
         {QStringLiteral("@n")}, {u("平面成果输出到Watch.txt文件中！")}},
        {"GPS network list", "windir", {{QStringLiteral("windir/watch.txt"), oldText}},
         QStringLiteral(R"j("files": {"c:\\gps\\result.txt": "二维平差最后的结果\r\nh1\r\nh2\r\nh3\r\nh4\r\nh5\r\nG001 100 200\r\n                        G002\r\nG002 150 250\r\n\r\n"},
             "answers": [{"kind": "open", "paths": ["c:\\gps\\result.txt"]}], "run": ["dwar_gpsjx"])j"),
         {u("无法写入:<home>/windir/watch.txt")}, {}},
        {"散点排序", "d:\\",
         {{QStringLiteral("d:\\1.txt"), "B 2 2\r\nA 1 1\r\n"}, {QStringLiteral("d:\\x.txt"), oldText},
          {QStringLiteral("d:\\2.txt"), oldText}},
         QStringLiteral(R"j("run": ["shandianpaixu"])j"),
         {u("无法写入:d:\\x.txt"), u("无法写入:d:\\2.txt")}, {}},
        // the sheet's data file unwritten: the old one is never taken for the sheet
        {"正反路线计算 of the sheet", "windir", {{QStringLiteral("windir/read.dx"), oldText}},
         traverseSheet + QStringLiteral(R"j(, "run": ["Command41"])j"),
         {u("无法写入:<home>/windir/read.dx")}, {}},
        {"导线平差 of the sheet", "windir", {{QStringLiteral("windir/read.dx"), oldText}},
         traverseSheet + QStringLiteral(R"j(, "run": ["Command37"])j"),
         {u("无法写入:<home>/windir/read.dx")}, {}},
        {"生成原始数据文件", "windir", {{QStringLiteral("windir/read.dx"), oldText}},
         traverseSheet + QStringLiteral(R"j(, "run": ["printsj"])j"), {QStringLiteral("@n")}, {u("已经生成")}},
        {"temporary sheet file", "windir", {{QStringLiteral("windir/read.tmp"), oldText}},
         traverseSheet + QStringLiteral(R"j(, "run": ["Command10"])j"), {u("错误！！")}, {u("临时文件存为")}},
        {"sheet coordinates into watch.txt", "windir", {{QStringLiteral("windir/watch.txt"), oldText}},
         traverseSheet + QStringLiteral(R"j(, "answers": [{"kind": "button", "value": "No"}], "run": ["Command34"])j"),
         {u("错误！！")}, {}},
        {"GPS heights", "windir", {{QStringLiteral("windir/watch.txt"), "G001   3381234.567   519256.789\r\n"}},
         QStringLiteral(R"j("files": {"c:\\gps\\heights.txt": "点号            纬度              经度    大地高    正常高      差值\r\nG003                                                    45.123   0.01\r\n\r\n点号           概略纬度           概略经度      大地高      正常高\r\n----\r\nG001   30.1   114.2   50.1 45.6789\r\n\r\n"},
             "answers": [{"kind": "button", "value": "Yes"}, {"kind": "open", "paths": ["c:\\gps\\heights.txt"]}],
             "run": ["dwar_gpsjx_gc"])j"),
         {u("无法写入:<home>/windir/watch.txt")}, {}},
        {"folder batch's list", "windir", {{QStringLiteral("windir/watch.txt"), oldText}},
         QStringLiteral(R"j("files": {"d:\\s\\a.dxf": "  0\r\nEOF\r\n"},
             "answers": [{"kind": "folder", "value": "d:\\s"}], "run": ["tongyituyanse"])j"),
         {u("无法写入或读取文件列表")}, {}},
        {"左右路线计算 of a file", "windir", {{QStringLiteral("windir/watch.txt"), oldText}},
         QStringLiteral(R"j("answers": [{"kind": "open", "paths": ["%1"]}], "run": ["zfkxjxselectfile"])j")
             .arg(jsonPath(test::fixture(QStringLiteral("../blunder/fixtures/angle60.dx")))),
         {u("无法写入:<home>/windir/watch.txt")}, {}},
        {"E500 to CASS", "d:\\survey",
         {{QStringLiteral("d:\\survey\\site.500"),
           "CSAM E500 2005-06-01\r\nF 001 A\r\n3381000.100\r\n519000.200\r\nKXY\r\n3381234.567\r\n519256.789\r\n"
           "45.678\r\nDK1234567\r\nDXY\r\nHXY\r\n3381100.000\r\n519100.000\r\n 12.34 \r\nEND\r\n"},
          {QStringLiteral("d:\\survey\\site.DAT"), oldText}},
         QStringLiteral(R"j("answers": [{"kind": "open", "paths": ["d:\\survey\\site.500"]}], "run": ["zhuanhuanwyczwj"])j"),
         {u("Err: @n")}, {u("已经转换完成")}},
        {"CASS code file", "c:\\CASS60\\system", {{QStringLiteral("c:\\CASS60\\system\\jcode.def"), oldText}},
         QStringLiteral(R"j("answers": [{"kind": "input", "value": "C:\\CASS60"}], "run": ["updatejm"])j"),
         {u("Err: @n")}, {u("已成功更新文件！")}},
    };
    // Mount-based kinds run only where a trial mount succeeds. Read-only files are tried
    // everywhere.
    QList<Disk> disks = canMount() ? QList<Disk>{Disk::Full, Disk::ReadOnly, Disk::ReadOnlyFiles}
                                   : QList<Disk>{Disk::ReadOnlyFiles};
    // As root, read-only files are also tried with the override kept, because a file with no write
    // bits is read-only for root as well.
    if (::geteuid() == 0)
        disks.append(Disk::ReadOnlyFilesForRoot);
    // Plot devices and the window registry are set up once and shared by every case and disk kind.
    installPlotDevices();
    WindowRegistry windows;
    app::registerAllWindows(windows);
    for (const Disk disk : disks) {
        // The error number that replaces "@n" in the expected texts. The full disk expects one
        // number, and every other kind expects the other.
        const QString number = disk == Disk::Full ? QStringLiteral("61") : QStringLiteral("75");
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + nameOf(disk);
            // A fresh temporary home for each case and disk kind keeps one run's files out of the
            // next.
            QTemporaryDir dir;
            const QString home = dir.path();
            paths::configureHome(home);
            // Paths starting with "windir" or "program" are placed under the home, so
            // "windir/watch.txt" becomes home + "/windir/watch.txt". Windows-style paths go
            // through `paths::resolve`.
            const auto native = [&](const QString& p) {
                return p.startsWith(QLatin1String("windir")) || p.startsWith(QLatin1String("program"))
                           ? home + QLatin1Char('/') + p
                           : paths::resolve(p);
            };
            const QString folder = native(QString::fromUtf8(c.folder));
            QList<QPair<QString, QByteArray>> old;
            for (const auto& [path, bytes] : c.old)
                old.append({native(path), bytes});
            // Several cases open these drawings from c:\w, so they are copied before the folder is
            // made unwritable.
            QDir().mkpath(native(QStringLiteral("c:\\w")));
            for (const QString& drawing : {QStringLiteral("drafting.dxf"), QStringLiteral("cass_tools.dxf"),
                                           QStringLiteral("qc.dxf"), QStringLiteral("cass_edges.dxf")})
                QFile::copy(drawings + drawing, native(QStringLiteral("c:\\w\\") + drawing));
            paths::reset();
            // The small disk lives until the end of this iteration, so it is unmounted only after
            // the checks.
            const SmallDisk small(folder, old, disk);
            // An ASSERT here returns from the whole test, so the remaining cases and disk kinds
            // are not run.
            ASSERT_TRUE(small.ready()) << name << ": the small disk could not be set up";
            // A snapshot of every file below the folder, taken after the setup and before the
            // command runs.
            const QMap<QString, QByteArray> before = test::filesBelow(folder);
            // The scenario JSON: the home, two settings, and the case's own keys spliced in after
            // them. The known-points setting points at the file the data-file case supplies.
            const QString json = QStringLiteral(R"j({"home": "%1", "settings": {"版本更新日期=": "20070405",
                "已知点成果=": "c:\\k\\known.txt"}, %2})j")
                                     .arg(jsonPath(home), c.scenario);
            // A new driver for each run, built over the shared registry.
            app::ScenarioWindowDriver driver(windows);
            // Only the plain read-only-files kind drops root's override. For a root run the drop
            // must actually be in effect, or that kind would test nothing.
            std::optional<test::WithoutRootOverride> plainUser;
            if (disk == Disk::ReadOnlyFiles) {
                plainUser.emplace();
                ASSERT_TRUE(plainUser->active() || ::geteuid() != 0) << name << ": root's override stays";
            }
            const app::ScenarioResult r = app::runScenarioText(json.toUtf8(), &driver);
            // The override is restored right after the run, so the checks and the next case run
            // with the usual rights.
            plainUser.reset();
            // A command that cannot write must still finish normally. The scenario's error text is
            // printed if it does not.
            EXPECT_EQ(r.exitCode, 0) << name << ": " << r.output.value(QStringLiteral("error")).toString().toStdString();
            // The folder is still writable here, so new files are allowed. Only the old files are
            // compared, and a removed file fails because `value()` then returns empty bytes.
            if (readOnlyFiles(disk)) {
                // the folder takes new files: every old one as it was
                const QMap<QString, QByteArray> after = test::filesBelow(folder);
                for (auto it = before.begin(); it != before.end(); ++it)
                    EXPECT_EQ(after.value(it.key()), it.value()) << name << ": " << it.key().toStdString() << " as it was";
            } else {
                // On a mounted disk, the whole listing must match, so no temporary or partial file
                // may remain either.
                EXPECT_EQ(test::filesBelow(folder), before) << name << ": every old file as it was, nothing added";
            }
            const QString shown = told(r);
            // Each expected text is copied, so replacing "@n" with the disk's number does not
            // change the shared case list.
            for (QString s : c.said)
                EXPECT_TRUE(shown.contains(s.replace(QStringLiteral("@n"), number)))
                    << name << ": " << s.toStdString() << "\n told: " << shown.toStdString();
            for (const QString& s : c.notSaid)
                EXPECT_FALSE(shown.contains(s)) << name << ": " << s.toStdString();
        }
    }
}
