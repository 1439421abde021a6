#include "app/tools/seting_store.h"
#include "platform/atomic_file.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kelvor;
using namespace kelvor::tools;
using kelvor::test::TempHome;

namespace {

TEST(SetingStore, FillsEveryBoxFromItsSetting)
{
    TempHome home;
    home.settings.write_inifile();
    home.settings.writeRaw(QStringLiteral("dxformat="), QStringLiteral("2"));
    SetingValues v;
    ASSERT_TRUE(finddx(home.context, v));
    EXPECT_EQ(v.format, 1);
    EXPECT_EQ(v.text28[1], QStringLiteral("d:\\"));
    EXPECT_EQ(v.text28[0], QStringLiteral("24"));
    EXPECT_EQ(v.text28[13], QStringLiteral("0.01"));
    EXPECT_EQ(v.text28[4], QStringLiteral("3"));
    EXPECT_EQ(v.text28[5], QStringLiteral("2"));
    EXPECT_EQ(v.text28[6], QStringLiteral("d:\\yzdcg.txt"));
    EXPECT_EQ(v.text28[9], QStringLiteral("1：500数字化地形测量"));
    EXPECT_EQ(v.text28[10], QStringLiteral("114度30分"));
    EXPECT_EQ(v.text28[11], QStringLiteral("1985国家高程基准"));
    EXPECT_EQ(v.text28[12], QStringLiteral("1980西安坐标系"));
}

TEST(SetingStore, FormatOption)
{
    const std::pair<const char*, int> cases[] = {{"1", 0}, {"2", 1}, {"3", 2}, {"7", 0}, {"", 0}, {" 2", 0}};
    for (auto [stored, option] : cases) {
        TempHome home;
        home.settings.writeRaw(QStringLiteral("dxformat="), QString::fromUtf8(stored));
        SetingValues v;
        ASSERT_TRUE(finddx(home.context, v));
        EXPECT_EQ(v.format, option) << stored;
        storeSeting(home.context, v);
        EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("dxformat=")), QString::number(option + 1)) << stored;
    }
}

TEST(SetingStore, StoresTrimmedAndUpperCased)
{
    TempHome home;
    home.context.state().formTag = QStringLiteral("2");
    SetingValues v;
    ASSERT_TRUE(finddx(home.context, v));
    v.text28[1] = QStringLiteral(" d:\\result ");
    v.text28[4] = QString();
    v.text28[9] = QStringLiteral("  城区 1:500 测量  ");
    v.text28[6] = QStringLiteral("d:\\data\\pts.txt");
    v.format = 2;
    storeSeting(home.context, v);

    const SettingsStore& s = home.settings;
    EXPECT_EQ(s.ReadSetting(QStringLiteral("MydxfileSavepath=")), QStringLiteral("D:\\RESULT"));
    EXPECT_EQ(s.ReadSetting(QStringLiteral("Queltdxfilesavepath=")), QStringLiteral("D:\\RESULT"));
    EXPECT_EQ(s.ReadSetting(QStringLiteral("QW_PM=")), QString());
    EXPECT_EQ(s.ReadSetting(QStringLiteral("gongcheng=")), QStringLiteral("城区 1:500 测量"));
    EXPECT_EQ(s.ReadSetting(QStringLiteral("已知点成果=")), QStringLiteral("D:\\DATA\\PTS.TXT"));
    EXPECT_EQ(s.ReadSetting(QStringLiteral("dxformat=")), QStringLiteral("3"));
    // the floating bar's choice goes to Form1's Tag, never to the store
    EXPECT_EQ(home.context.state().formTag, QStringLiteral("0"));
    EXPECT_EQ(s.ReadSetting(QStringLiteral("版本更新日期=")), QString());

    // the order of the stores, as the dialog writes them
    QStringList names;
    for (const auto& e : s.all())
        names.append(e.first.toUpper());
    EXPECT_EQ(names, (QStringList{"MYDXFILESAVEPATH=", "DXFORMAT=", "QUELTDXFILESAVEPATH=", "BIAO_GAO1=",
                                  "BIAO_GAO2=", "QW_PM=", "QW_GC=", "DXXC_PM=", "DXXC_GC=", "已知点成果=",
                                  "DX_SJ_SAVEPATH=", "DANWEI=", "GONGCHENG=", "ZBXT=", "GCXT=", "ZYJD="}));

    // reopening shows what was stored
    SetingValues again;
    ASSERT_TRUE(finddx(home.context, again));
    EXPECT_EQ(again.text28[1], QStringLiteral("D:\\RESULT"));
    EXPECT_EQ(again.format, 2);

    v.floatMenu = 1;
    storeSeting(home.context, v);
    EXPECT_EQ(home.context.state().formTag, QStringLiteral("1"));
}

// What the store holds at each step of a write, and a step to fail.
struct WriteWatch {
    QString file;
    QList<QByteArray> seen;
    int renames = 0;
    std::optional<WriteStep> failAt;
};
WriteWatch* watching = nullptr;

int watchStep(WriteStep step)
{
    watching->seen.append(test::readBytes(watching->file));
    watching->renames += step == WriteStep::Rename;
    return watching->failAt == step ? EIO : 0;
}

TEST(SetingStore, OkStoresEveryBoxInOneWrite)
{
    // A kill at any moment of 确定 finds the store all old before the one
    // rename and all new after it; a write failing at any step leaves it old.
    const std::optional<WriteStep> failures[] = {std::nullopt, WriteStep::Flush, WriteStep::Sync, WriteStep::Rename};
    for (const std::optional<WriteStep>& failAt : failures) {
        const std::string what = failAt ? "failing at step " + std::to_string(int(*failAt)) : "no failure";
        TempHome home;
        home.settings.write_inifile();
        const QByteArray old = test::readBytes(home.settings.file());
        SetingValues v;
        ASSERT_TRUE(finddx(home.context, v)) << what;
        for (int i = 0; i <= 13; ++i)
            v.text28[std::size_t(i)] = QStringLiteral("NEW%1").arg(i);
        WriteWatch watch{home.settings.file(), {}, 0, failAt};
        watching = &watch;
        setWriteFault(watchStep);
        const bool stored = storeSeting(home.context, v);
        setWriteFault(nullptr);
        watching = nullptr;
        EXPECT_EQ(stored, !failAt) << what;
        EXPECT_EQ(watch.renames, failAt && *failAt != WriteStep::Rename ? 0 : 1) << what << ": one write of the store";
        for (const QByteArray& bytes : watch.seen)
            EXPECT_EQ(bytes, old) << what << ": every moment before the rename";
        const QByteArray now = test::readBytes(home.settings.file());
        if (failAt) {
            EXPECT_EQ(now, old) << what;
            continue;
        }
        EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("MydxfileSavepath=")), QStringLiteral("NEW1")) << what;
        EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("Queltdxfilesavepath=")), QStringLiteral("NEW1")) << what;
        EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("zyjd=")), QStringLiteral("NEW10")) << what;
    }
}

// A child process storing the dialog's two sets of values in turn, killed
// with SIGKILL: after each store it writes the number of stores done to
// done; when killAt is set, it kills itself at that step of its first write.
pid_t storingChild(Context& ctx, const SetingValues& first, const SetingValues& second, int done,
                   std::optional<WriteStep> killAt)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    static std::optional<WriteStep> step;
    step = killAt;
    setWriteFault([](WriteStep at) {
        if (step == at)
            ::raise(SIGKILL);
        return 0;
    });
    for (int n = 1;; ++n) {
        if (!storeSeting(ctx, n % 2 ? second : first))
            ::_exit(3);
        if (::write(done, &n, sizeof n) != sizeof n)
            ::_exit(4);
    }
}

TEST(SetingStore, KilledWhileStoringLeavesAllOldOrAllNew)
{
    // A kill is no power cut: a memory file system shows the same, and its
    // syncs cost nothing, so many kills stay quick.
    TempHome home;
    QTemporaryDir shm(QStringLiteral("/dev/shm/kelvor-seting-XXXXXX"));
    SettingsStore store((shm.isValid() ? shm.path() : home.root()) + QStringLiteral("/kelvorconfig.ini"));
    Context ctx(store, home.ui);
    store.write_inifile();
    const QByteArray old = test::readBytes(store.file());
    SetingValues before;
    ASSERT_TRUE(finddx(ctx, before));
    SetingValues after = before;
    for (std::size_t i = 0; i < after.text28.size(); ++i)
        after.text28[i] = QStringLiteral("新值%1").arg(i);
    after.format = 2;

    // Every whole file the child's stores can leave: old, then new, old, new.
    QList<QByteArray> whole{old};
    QElapsedTimer clock;
    clock.start();
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(storeSeting(ctx, n % 2 ? after : before));
        whole.append(test::readBytes(store.file()));
    }
    const qint64 storeNs = std::max<qint64>(clock.nsecsElapsed() / 4, 100000);
    ASSERT_NE(whole[1], whole[2]);
    ASSERT_EQ(whole[1], whole[3]);

    struct Kill {
        std::optional<WriteStep> step; // killed by itself at this step of its first write
        int storesFirst = 0;           // else killed after this many stores and delay
        qint64 delayNs = 0;
    };
    QList<Kill> kills;
    for (const WriteStep step : {WriteStep::Flush, WriteStep::Sync, WriteStep::Rename})
        kills.append({step});
    // Delays spread over one store, after none or one store done, so kills
    // land at every moment of a store.
    for (int i = 0; i < 50; ++i)
        kills.append({std::nullopt, i % 2, storeNs * i / 50});

    int landedNew = 0;
    for (const Kill& k : kills) {
        const std::string what = k.step ? "killed at step " + std::to_string(int(*k.step))
                                        : "killed " + std::to_string(k.delayNs / 1000) + " us after "
                                              + std::to_string(k.storesFirst) + " stores";
        test::writeBytes(store.file(), old);
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = storingChild(ctx, before, after, pipe[1], k.step);
        ::close(pipe[1]);
        int got = 0;
        if (k.step) {
            // it ends itself at the step; a store done means the step never came
            const bool stored = ::read(pipe[0], &got, sizeof got) == sizeof got;
            if (stored)
                ::kill(child, SIGKILL);
            EXPECT_FALSE(stored) << what << ": the write never reached the step";
        } else {
            while (got < k.storesFirst && ::read(pipe[0], &got, sizeof got) == sizeof got) {
            }
            std::this_thread::sleep_for(std::chrono::nanoseconds(k.delayNs));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child) << what;
        ::close(pipe[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << what << ": the child stored until killed";
        const QByteArray now = test::readBytes(store.file());
        EXPECT_TRUE(whole.contains(now)) << what << ": a whole file of one store, not a cut or a mix:\n"
                                         << now.toStdString();
        if (k.step) {
            EXPECT_EQ(now, old) << what << ": killed before its rename";
        }
        landedNew += now != old;
    }
    EXPECT_GT(landedNew, 0) << "some kills came after a store";
}

TEST(SetingStore, UnreadableStoreIsReported)
{
    TempHome home;
    const QString dir = home.root() + QStringLiteral("/broken");
    QDir().mkpath(dir);
    SettingsStore broken(dir);
    Context ctx(broken, home.ui);
    SetingValues v;
    v.text28[4] = QStringLiteral("earlier");
    v.format = 2;
    EXPECT_FALSE(finddx(ctx, v));
    EXPECT_EQ(v.text28[4], QStringLiteral("earlier"));
    EXPECT_EQ(v.format, 2);
    const QJsonArray m = home.ui.messages();
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].toObject().value("text").toString(),
              QStringLiteral("记录文件被破坏或磁盘写保护！\r请重新启动该程序修复记录文件。"));
    EXPECT_EQ(m[0].toObject().value("title").toString(), QStringLiteral("错误"));
    EXPECT_EQ(m[0].toObject().value("icon").toString(), QStringLiteral("critical"));
}

} // namespace
