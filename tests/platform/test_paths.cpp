#include "platform/paths.h"
#include "platform/errors.h"
#include "platform/folder_entries.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvor;

TEST(Paths, DriveLettersMapBelowTheDrivesRoot)
{
    test::TempHome home;
    const QString drives = home.root() + QStringLiteral("/drives");
    struct Case {
        const char* in;
        QString out;
    } cases[] = {
        {"d:\\watch.txt", drives + "/d/watch.txt"},
        {"D:\\watch.txt", drives + "/d/watch.txt"},
        {"d:\\\\watch.txt", drives + "/d/watch.txt"},
        {"C:\\Test\\", drives + "/c/Test/"},
        {"d:/a/b.txt", drives + "/d/a/b.txt"},
        {"d:\\", drives + "/d/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths::resolve(QString::fromUtf8(c.in)), c.out) << c.in;
    EXPECT_EQ(paths::resolve(QString()), QString());
}

TEST(Paths, ExistingPathsAreFoundWhateverTheCase)
{
    test::TempHome home;
    QDir().mkpath(home.path("d:\\Data\\Sub"));
    writeTextLines(QStringLiteral("d:\\Data\\Sub\\Pts.txt"), {QStringLiteral("K1 1 2 3")});
    // Settings give paths back upper-cased.
    EXPECT_EQ(paths::resolve(QStringLiteral("D:\\DATA\\SUB\\PTS.TXT")), home.path("d:\\Data\\Sub\\Pts.txt"));
    EXPECT_EQ(readTextLines(QStringLiteral("D:\\DATA\\SUB\\PTS.TXT")), QStringList{QStringLiteral("K1 1 2 3")});
    // Native paths too, and a new file keeps the case it was given.
    EXPECT_EQ(paths::resolve(home.root().toUpper() + QStringLiteral("/DRIVES/D/DATA/sub/NEW.txt")),
              home.root() + QStringLiteral("/drives/d/Data/Sub/NEW.txt"));
    // Of names that differ only in case, the first in code order, however the folder lists them.
    for (const char* name : {"/drives/d/Data/b.TXT", "/drives/d/Data/B.txt", "/drives/d/Data/b.txt.old",
                             "/drives/d/Data/Äpfel.txt", "/drives/d/Data/楼1.TXT"}) {
        QFile f(home.root() + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(paths::resolve(QStringLiteral("d:\\DATA\\b.Txt")), home.root() + QStringLiteral("/drives/d/Data/B.txt"));
    EXPECT_EQ(paths::resolve(QStringLiteral("d:\\DATA\\äPFEL.TXT")),
              home.root() + QStringLiteral("/drives/d/Data/Äpfel.txt"));
    EXPECT_EQ(paths::resolve(QStringLiteral("d:\\DATA\\楼1.txt")), home.root() + QStringLiteral("/drives/d/Data/楼1.TXT"));
}

TEST(Paths, WindirScratchAndWindowsForm)
{
    test::TempHome home;
    EXPECT_EQ(paths::windir(), home.root() + QStringLiteral("/windir"));
    EXPECT_FALSE(paths::windir().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QDir(paths::windir()).exists());
    // WINDIR & "\" & name is how commands spell scratch files.
    EXPECT_EQ(paths::resolve(paths::windir() + QStringLiteral("\\watch.txt")), paths::scratch(QStringLiteral("watch.txt")));
    EXPECT_EQ(paths::toWindows(home.path("d:\\")), QStringLiteral("D:\\"));
    EXPECT_EQ(paths::toWindows(home.root() + QStringLiteral("/drives/d/data")), QStringLiteral("D:\\data"));
    EXPECT_EQ(paths::toWindows(QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x"));
}

TEST(Paths, EnvironmentChoosesEveryLocation)
{
    paths::reset();
    qputenv("KELVOR_HOME", "/tmp/kelvor-home-test");
    qputenv("KELVOR_WINDIR", "/tmp/kelvor-windir-test");
    const auto l = paths::current();
    EXPECT_EQ(l.settingsFile, QStringLiteral("/tmp/kelvor-home-test/kelvorconfig.ini"));
    EXPECT_EQ(l.windir, QStringLiteral("/tmp/kelvor-windir-test"));
    EXPECT_EQ(l.drivesRoot, QStringLiteral("/tmp/kelvor-home-test/drives"));
    qunsetenv("KELVOR_HOME");
    qunsetenv("KELVOR_WINDIR");
}

// RAII change of the process's current folder.
struct CurrentFolder {
    QString old = QDir::currentPath();
    explicit CurrentFolder(const QString& folder)
    {
        QDir().mkpath(folder);
        QDir::setCurrent(folder);
    }
    ~CurrentFolder() { QDir::setCurrent(old); }
};

TEST(Paths, DotsNeverClimbAboveTheRootTheyStartFrom)
{
    test::TempHome home;
    const QString d = home.root() + QStringLiteral("/drives/d");
    const QString program = home.root() + QStringLiteral("/program");
    struct Case {
        const char* in;
        QString cwd; // "" leaves the process where it is
        QString out;
    } cases[] = {
        {"d:\\..", "", d + "/"},
        {"d:\\.", "", d + "/"},
        {"d:\\a\\..\\..\\b", "", d + "/b"},
        {"d:\\.\\x", "", d + "/x"},
        {"d:\\..\\..\\..\\tmp\\P1.CG", "", d + "/tmp/P1.CG"},
        {"D:\\a\\.\\b\\..\\c.txt", "", d + "/a/c.txt"},
        {"d:..\\x", "", d + "/x"},
        // relative to a current folder inside a drive: held to that drive
        {"..\\..\\etc", d + "/work/sub", d + "/etc"},
        {"..\\x.txt", d + "/work", d + "/x.txt"},
        {"y.txt", d + "/work", d + "/work/y.txt"},
        // elsewhere the program's folder stands in, and holds the path too
        {"..\\..\\etc", "/", program + "/etc"},
        {"a.txt", "/", program + "/a.txt"},
        // native paths (configured folders, dialog choices) lose their dots
        {"/tmp/../tmp/./x", "", "/tmp/x"},
        {"/../..", "", "/"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CurrentFolder> cwd;
        if (!c.cwd.isEmpty())
            cwd = std::make_unique<CurrentFolder>(c.cwd);
        EXPECT_EQ(paths::resolve(QString::fromUtf8(c.in)), c.out) << c.in << " in " << c.cwd.toStdString();
    }
}

TEST(Paths, AMessageShowsAPathOneWay)
{
    test::TempHome home;
    const QString root = home.root();
    const struct {
        QString path, shown;
    } cases[] = {
        // WINDIR & "\" & name, as commands spell scratch files: native throughout
        {paths::windir() + QStringLiteral("\\watch.txt"), root + QStringLiteral("/windir/watch.txt")},
        {paths::scratch(QStringLiteral("watch.txt")), root + QStringLiteral("/windir/watch.txt")},
        // below a mapped drive: the Windows-style path
        {home.path("d:\\watch.txt"), QStringLiteral("D:\\watch.txt")},
        {root + QStringLiteral("/drives/d/data\\a.txt"), QStringLiteral("D:\\data\\a.txt")},
        // as the program wrote it, separators made one
        {QStringLiteral("d:\\watch.txt"), QStringLiteral("d:\\watch.txt")},
        {QStringLiteral("C:/Test\\dl.txt"), QStringLiteral("C:\\Test\\dl.txt")},
        {QStringLiteral("/tmp/x\\y.txt"), QStringLiteral("/tmp/x/y.txt")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        const QString s = paths::shown(c.path);
        EXPECT_EQ(s, c.shown) << c.path.toStdString();
        EXPECT_FALSE(s.contains(QLatin1Char('/')) && s.contains(QLatin1Char('\\'))) << c.path.toStdString();
    }
}

TEST(Paths, EveryPathInAMessageShowsOneWay)
{
    test::TempHome home;
    const QString w = paths::windir();
    const QString drives = home.root() + QStringLiteral("/drives");
    const struct {
        QString text, shown;
    } cases[] = {
        {QStringLiteral("无法找到:") + w + QStringLiteral("\\watch.txt文件！"),
         QStringLiteral("无法找到:") + w + QStringLiteral("/watch.txt文件！")},
        {QStringLiteral("已经生成") + drives + QStringLiteral("/d/jh.txt\r需要查看吗？"),
         QStringLiteral("已经生成D:\\jh.txt\r需要查看吗？")},
        {QStringLiteral("是否将") + w + QStringLiteral("\\watch.txt(默认)作为绘图文件？"),
         QStringLiteral("是否将") + w + QStringLiteral("/watch.txt(默认)作为绘图文件？")},
        {QStringLiteral("已经生成d:\\quelt/P1\\P1.IN、d:\\quelt\\P1\\P1G.IN文件"),
         QStringLiteral("已经生成d:\\quelt\\P1\\P1.IN、d:\\quelt\\P1\\P1G.IN文件")},
        // no paths: fractions, keyword lists, a lone CR
        {QStringLiteral("1/2 [Y/N]<N>: 第3/4站\r完成"), QStringLiteral("1/2 [Y/N]<N>: 第3/4站\r完成")},
        {QStringLiteral("已经生成/w/watch.txt坐标文件。"), QStringLiteral("已经生成/w/watch.txt坐标文件。")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths::shownInText(c.text), c.shown) << c.text.toStdString();
}

namespace {

// By the bytes of a name, which Qt cannot carry.
bool writeAt(const QByteArray& name, const QByteArray& bytes)
{
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool whole = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && whole;
}

QByteArray bytesAt(const QByteArray& name)
{
    QFile f;
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return "(none)";
    return f.readAll();
}

} // namespace

// Names from old Windows machines come in bytes that are no UTF-8. Each is
// listed by its bytes read as GBK, and opened, rewritten and found in a
// folder of such a name by that listed name; one no GBK either is named
// apart by its bytes. None is dropped.
TEST(Paths, NamesInGbkBytesAreListedAndOpenedByTheNameShown)
{
    test::TempHome home;
    const QString d = home.path(QStringLiteral("d:\\g"));
    QDir().mkpath(d);
    const QByteArray folder = QFile::encodeName(d) + '/';
    const struct {
        const char* what;
        QByteArray bytes; // the name on the disk
        const char* listed; // as listed, or null
        const char* unreadable; // as named apart, or null
    } cases[] = {
        {"GBK", "\xB2\xE2\xCA\xD4.dxf", "测试.dxf", nullptr},
        {"GBK, capital extension", "\xCD\xBC\xB7\xF9.DWG", "图幅.DWG", nullptr},
        {"UTF-8", "\xE5\x90\x8D.dxf", "名.dxf", nullptr},
        {"ASCII", "plain.txt", "plain.txt", nullptr},
        {"Latin-1", "caf\xE9.dxf", nullptr, "caf\\xE9.dxf"},
        {"no text at all", "\xFF\xFE.dxf", nullptr, "\\xFF\\xFE.dxf"},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(writeAt(folder + c.bytes, "K1 1 2 3\r\n")) << c.what;
    // a folder of a GBK name, and a file in it
    ASSERT_EQ(::mkdir((folder + "\xB2\xE2").constData(), 0755), 0);
    ASSERT_TRUE(writeAt(folder + "\xB2\xE2/\xB5\xE3.txt", "K2 4 5 6\r\n"));

    const std::optional<folders::OrdinaryFiles> files = folders::ordinaryFiles(d);
    ASSERT_TRUE(files);
    for (const auto& c : cases) {
        if (c.listed) {
            const QString name = QString::fromUtf8(c.listed);
            EXPECT_TRUE(files->names.contains(name)) << c.what;
            EXPECT_EQ(paths::nativeName(d + QLatin1Char('/') + name), folder + c.bytes) << c.what;
            EXPECT_EQ(readTextLines(QStringLiteral("d:\\g\\") + name), QStringList{QStringLiteral("K1 1 2 3")})
                << c.what;
        } else {
            EXPECT_TRUE(files->unreadable.contains(QString::fromUtf8(c.unreadable))) << c.what;
        }
    }
    EXPECT_EQ(files->names.size() + files->unreadable.size(), qsizetype(std::size(cases))) << "none dropped";
    EXPECT_EQ(folders::ordinaryFiles(d, folders::Listed::Folders)->names, QStringList{test::u("测")});
    EXPECT_EQ(readTextLines(test::u("d:\\g\\测\\点.txt")), QStringList{QStringLiteral("K2 4 5 6")})
        << "a file in a folder of a GBK name";

    // written by its listed name, the file itself is replaced: no twin in UTF-8 beside it
    writeTextLines(test::u("d:\\g\\测试.dxf"), {QStringLiteral("new")});
    EXPECT_EQ(bytesAt(folder + "\xB2\xE2\xCA\xD4.dxf"), QByteArray("new\r\n"));
    EXPECT_FALSE(QFileInfo::exists(d + test::u("/测试.dxf")));
    // a save expecting the file as read keeps another program's save that
    // landed meanwhile, a name in GBK bytes as any other
    {
        const QString sheet = home.path(test::u("d:\\g\\图幅.DWG"));
        const FileStamp expected = stampOf(sheet);
        ASSERT_TRUE(writeAt(folder + "\xCD\xBC\xB7\xF9.DWG", "another program's save\r\n"));
        EXPECT_THROW(writeFileBytes(test::u("d:\\g\\图幅.DWG"), "ours\r\n", expected), ChangedOnDisk);
        EXPECT_EQ(bytesAt(folder + "\xCD\xBC\xB7\xF9.DWG"), QByteArray("another program's save\r\n"));
    }
    // a name that is there in UTF-8 is that one, even with a GBK twin
    ASSERT_TRUE(writeAt(folder + "\xE6\xB5\x8B\xE8\xAF\x95.dxf", "utf8\r\n"));
    EXPECT_EQ(readTextLines(test::u("d:\\g\\测试.dxf")), QStringList{QStringLiteral("utf8")});
    EXPECT_TRUE(folders::ordinaryFiles(d)->unreadable.contains(test::u("测试.dxf"))) << "the twin named apart";
}
