// Folder batches over DWG drawings: each saved as the DXF beside it and
// counted, the DWGs left byte for byte, an unreadable one counted with the
// drawings not opened; the next run opens our own DXFs.
#include "sheets/batch_save.h"
#include "cad_host.h"

#include "platform/paths.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <utime.h>

using namespace kelvor;
using namespace kelvor::sheets;
using test::u;

namespace {

bool converterReady()
{
    const cad::DwgConverter converter = cad::dwgConverter();
    return !test::corpusFolder(QStringLiteral("dwg")).isEmpty() && !converter.node.isEmpty()
           && QFileInfo::exists(QDir(converter.folder).filePath(QStringLiteral("dwg2dxf.mjs")));
}

} // namespace

TEST(DwgBatches, ZoomAllSavesEachDwgAsItsDxfAndLeavesTheDwg)
{
    const QString corpus = test::corpusFolder(QStringLiteral("dwg"));
    const cad::DwgConverter converter = cad::dwgConverter();
    if (corpus.isEmpty() || converter.node.isEmpty()
        || !QFileInfo::exists(QDir(converter.folder).filePath(QStringLiteral("dwg2dxf.mjs"))))
        GTEST_SKIP() << "no public test drawings (KELVOR_CORPUS) or no DWG converter";
    test::CadHost host;
    const QString folder = host.home.path(QStringLiteral("d:\\s"));
    QDir().mkpath(folder);
    const QStringList dwgs{QStringLiteral("example_2000.dwg"), QStringLiteral("example_2004.dwg"),
                           QStringLiteral("sample_2000.dwg")};
    for (const QString& name : dwgs)
        ASSERT_TRUE(QFile::copy(QDir(corpus).filePath(name), QDir(folder).filePath(name)));
    {
        cad::Document lone;
        lone.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
        cad::writeDxf(lone, QDir(folder).filePath(QStringLiteral("lone.dxf")));
    }

    host.answer(QStringLiteral("folder"), QStringLiteral("d:\\s"));
    zoomalldwg_Click(host.home.context);
    EXPECT_EQ(test::lastMessage(host.home).value("text").toString(),
              u("共有2个 DWG 图形已另存为同名 DXF 图形。\r共有1个图形文件未能打开！"));
    for (const QString& name : dwgs)
        EXPECT_EQ(test::readBytes(QDir(folder).filePath(name)), test::readBytes(QDir(corpus).filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("example_2000.dxf"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("sample_2000.dxf"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("example_2004.dxf"))));
    const QString transcript = host.app.transcript();
    EXPECT_TRUE(transcript.contains(u("无法读取 DWG 图形“%1”：转换程序无法读取该图形")
                                        .arg(paths::shown(QDir(folder).filePath(QStringLiteral("example_2004.dwg"))))))
        << transcript.toStdString();
    EXPECT_EQ(transcript.count(u("已另存为 DXF 图形：")), 2);

    // our own saves are what the next run opens: nothing more is read from a DWG
    host.answer(QStringLiteral("folder"), QStringLiteral("d:\\s"));
    zoomalldwg_Click(host.home.context);
    EXPECT_EQ(test::lastMessage(host.home).value("text").toString(), u("共有1个图形文件未能打开！"));
    EXPECT_EQ(host.app.transcript().count(u("已另存为 DXF 图形：")), 2);
}

// A DXF beside a DWG that is older than the DWG is no save of ours (that
// would be newer and opened instead): another drawing, which the batch
// names with those not saved and never replaces.
TEST(DwgBatches, AnOlderDxfBesideTheDwgIsNotReplaced)
{
    if (!converterReady())
        GTEST_SKIP() << "no public test drawings (KELVOR_CORPUS) or no DWG converter";
    const QString corpus = test::corpusFolder(QStringLiteral("dwg"));
    test::CadHost host;
    const QString folder = host.home.path(QStringLiteral("d:\\s"));
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(QDir(corpus).filePath(QStringLiteral("example_2000.dwg")),
                            QDir(folder).filePath(QStringLiteral("example_2000.dwg"))));
    const QString theirs = QDir(folder).filePath(QStringLiteral("example_2000.dxf"));
    {
        cad::Document other;
        other.ModelSpace().AddLine({0, 0, 0}, {1, 1, 0});
        cad::writeDxf(other, theirs);
    }
    const utimbuf longAgo{1000000000, 1000000000};
    ASSERT_EQ(::utime(QFile::encodeName(theirs).constData(), &longAgo), 0);
    const QByteArray before = test::readBytes(theirs);

    host.answer(QStringLiteral("folder"), QStringLiteral("d:\\s"));
    zoomalldwg_Click(host.home.context);
    EXPECT_EQ(test::readBytes(theirs), before) << "the other drawing stays";
    EXPECT_EQ(test::lastMessage(host.home).value("text").toString(), u("共有1个图形文件未能保存！"));
    const QString transcript = host.app.transcript();
    EXPECT_TRUE(transcript.contains(u("未能保存:%1（DXF 图形已存在，未替换）").arg(paths::shown(theirs))))
        << transcript.toStdString();
    EXPECT_FALSE(transcript.contains(u("已另存为 DXF 图形："))) << transcript.toStdString();
}

// DWGs from a Windows archive, named in GBK bytes, are read by the batch as
// by the window: saved as the DXF of the name shown, or refused by it.
TEST(DwgBatches, DwgsNamedInGbkBytesAreSavedAndRefusedByTheNamesShown)
{
    if (!converterReady())
        GTEST_SKIP() << "no public test drawings (KELVOR_CORPUS) or no DWG converter";
    const QString corpus = test::corpusFolder(QStringLiteral("dwg"));
    test::CadHost host;
    const QString folder = host.home.path(QStringLiteral("d:\\s"));
    QDir().mkpath(folder);
    const test::GbkNamedCopy read(QDir(corpus).filePath(QStringLiteral("sample_2000.dwg")), folder, u("测试.dwg"));
    const test::GbkNamedCopy refused(QDir(corpus).filePath(QStringLiteral("example_2004.dwg")), folder, u("坏图.dwg"));
    const FileStamp dwgBefore = stampOf(folder + u("/测试.dwg"));
    ASSERT_TRUE(dwgBefore.known());

    host.answer(QStringLiteral("folder"), QStringLiteral("d:\\s"));
    zoomalldwg_Click(host.home.context);
    EXPECT_EQ(test::lastMessage(host.home).value("text").toString(),
              u("共有1个 DWG 图形已另存为同名 DXF 图形。\r共有1个图形文件未能打开！"));
    const QString transcript = host.app.transcript();
    EXPECT_TRUE(transcript.contains(u("已另存为 DXF 图形：%1").arg(paths::shown(folder + u("/测试.dxf")))))
        << transcript.toStdString();
    EXPECT_TRUE(transcript.contains(u("无法读取 DWG 图形“%1”：转换程序无法读取该图形")
                                        .arg(paths::shown(folder + u("/坏图.dwg")))))
        << transcript.toStdString();
    EXPECT_GT(cad::readDxf(folder + u("/测试.dxf"))->ModelSpace().Count(), 0);
    EXPECT_EQ(stampOf(folder + u("/测试.dwg")), dwgBefore) << "the DWG is never written";
}
