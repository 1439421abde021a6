/*
 * Exercises the settings store that test::TempHome provides, whose named values, each name ending
 * in "=", live in the "[参数设定]" section of an ini text file. Each test starts from a fresh
 * TempHome, so the store begins with no file; values go in through WriteSetting, WriteSettings,
 * writeRaw or write_inifile and come back through ReadSetting or all(). The checks cover several
 * behaviours. Names match without regard to case, and written values are upper-cased. Defaults
 * keep their table order. Line ends and "%" are escaped in the file, and hand edits and foreign
 * sections are respected. Read-only and undecodable files are handled, and two processes can write
 * at once.
 */
#include "platform/errors.h"
#include "platform/settings.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kelvor;

TEST(Settings, AbsentNamesReadEmpty)
{
    test::TempHome home;
    // A name that is not in the store reads as an empty QString rather than raising, even before
    // any file exists.
    EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("已知点成果=")), QString());
    EXPECT_FALSE(QFile::exists(home.settings.file())); // reading creates nothing
}

TEST(Settings, WriteSettingUpperCasesNameAndValue)
{
    test::TempHome home;
    auto& s = home.settings;
    // Each case pairs a written value with what reads back. Letters are upper-cased, so
    // "d:\\data\\pts.txt" becomes "D:\\DATA\\PTS.TXT" and "abc" becomes "ABC". Chinese text, the
    // full-width colon and digits have no case and stay as given. An empty value reads back empty,
    // the same as an absent name.
    const struct {
        const char* key;
        const char* value;
        const char* readBack;
    } cases[] = {
        {"已知点成果=", "d:\\data\\pts.txt", "D:\\DATA\\PTS.TXT"},
        {"DXdj=", "一级图根", "一级图根"},
        {"gongcheng=", "1：500数字化地形测量 abc", "1：500数字化地形测量 ABC"},
        {"QW_PM=", "3", "3"},
        {"Savelist1=", "", ""},
    };
    for (const auto& c : cases) {
        s.WriteSetting(QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        // The key is streamed so that a failure names its case.
        EXPECT_EQ(s.ReadSetting(QString::fromUtf8(c.key)), QString::fromUtf8(c.readBack)) << c.key;
    }
    // Names match without regard to case.
    s.write_inifile();
    // After write_inifile has stored the defaults, two spellings of one name must find the same
    // entry.
    EXPECT_EQ(s.ReadSetting(QStringLiteral("mydxfilesavepath=")), s.ReadSetting(QStringLiteral("MydxfileSavepath=")));
    // Writing under the lower-case spelling replaces the default's entry; it does not add a second
    // one, and the count below proves this.
    s.WriteSetting(QStringLiteral("mydxfilesavepath="), QStringLiteral("e:\\r"));
    EXPECT_EQ(s.ReadSetting(QStringLiteral("MydxfileSavepath=")), QStringLiteral("E:\\R"));
    // Counts entries whose names match case-insensitively; exactly one may remain.
    int count = 0;
    for (const auto& e : s.all())
        count += e.first.compare(QStringLiteral("MYDXFILESAVEPATH="), Qt::CaseInsensitive) == 0;
    EXPECT_EQ(count, 1);
}

TEST(Settings, DefaultsAreWrittenInTableOrderKeepingTheirCase)
{
    test::TempHome home;
    // write_inifile on a store with no file writes the whole defaults table.
    home.settings.write_inifile();
    const auto all = home.settings.all();
    // The size must equal the defaults table's size, and the next check compares the two entry by
    // entry and in order.
    ASSERT_EQ(all.size(), 26);
    EXPECT_EQ(all, SettingsStore::defaults());
    EXPECT_EQ(all.first(), qMakePair(QStringLiteral("版本更新日期="), QStringLiteral("20070405")));
    // Defaults keep their lower-case values such as "d:\\", unlike values passed through
    // WriteSetting; the name is looked up in a different case from the table's.
    EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("MydxfileSavepath=")), QStringLiteral("d:\\"));
    EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("已知点成果=")), QStringLiteral("d:\\yzdcg.txt"));
    EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("gongcheng=")), QStringLiteral("1：500数字化地形测量"));
    EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("zyjd=")), QStringLiteral("114度30分"));
}

TEST(Settings, FirstRunRuleFollowsTheMarker)
{
    // Absent, empty and blank markers each count as a first run and make applyFirstRunRule rewrite
    // the defaults. Any non-blank text, even one that is not a date, leaves the store alone.
    const struct {
        const char* marker; // nullptr: absent
        bool rewrites;
    } cases[] = {{nullptr, true}, {"", true}, {"   ", true}, {"20070405", false}, {"not a date", false}};
    for (const auto& c : cases) {
        // A fresh home per case, so one case's marker or rewrite cannot leak into the next.
        test::TempHome home;
        auto& s = home.settings;
        // A null marker leaves the marker out entirely; otherwise writeRaw stores the exact text,
        // blanks included.
        if (c.marker)
            s.writeRaw(QStringLiteral("版本更新日期="), QString::fromUtf8(c.marker));
        // QW_PM is set away from its default of "3", so that a rewrite is visible as a return to
        // "3".
        s.WriteSetting(QStringLiteral("QW_PM="), QStringLiteral("4"));
        EXPECT_EQ(s.applyFirstRunRule(), c.rewrites) << (c.marker ? c.marker : "(absent)");
        EXPECT_EQ(s.ReadSetting(QStringLiteral("QW_PM=")), c.rewrites ? QStringLiteral("3") : QStringLiteral("4"));
    }
}

TEST(Settings, FileIsReadableTextAndEditsByHandAreSeen)
{
    test::TempHome home;
    home.settings.WriteSetting(QStringLiteral("zbxt="), QStringLiteral("line1\r\nline2 100%"));
    const QString text = QString::fromUtf8(test::readBytes(home.settings.file()));
    EXPECT_TRUE(text.contains(QStringLiteral("[参数设定]")));
    // In the file, CR becomes %0D, LF becomes %0A and "%" itself becomes %25, so a value stays on
    // one line ending in a plain "\n". For example, "line1\r\nline2 100%" is stored, upper-cased,
    // as "LINE1%0D%0ALINE2 100%25".
    EXPECT_TRUE(text.contains(QStringLiteral("ZBXT=LINE1%0D%0ALINE2 100%25\n")));
    // Reading undoes the escapes and gives back the original line ends and percent sign.
    EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("zbxt=")), QStringLiteral("LINE1\r\nLINE2 100%"));
    // Nothing is cached: a value changed in the file is read at the next call.
    test::writeBytes(home.settings.file(), "[参数设定]\nQW_GC = 5\n[other]\nQW_PM=9\n");
    // Spaces around "=" in a hand-written line are tolerated, so "QW_GC = 5" reads as "5".
    EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("QW_GC=")), QStringLiteral("5"));
    // Only the settings section is searched; QW_PM under "[other]" reads as empty.
    EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("QW_PM=")), QString());
}

TEST(Settings, UnreadableStoreRaises)
{
    test::TempHome home;
    // A folder at the file's path makes the store unreadable. This differs from an absent file:
    // instead of an empty value, a RunError is raised.
    QDir().mkpath(home.settings.file()); // a folder where the file should be
    EXPECT_THROW(home.settings.ReadSetting(QStringLiteral("QW_PM=")), RunError);
}

TEST(Settings, AStoreThePersonMadeReadOnlyIsKept)
{
    test::TempHome home;
    home.settings.write_inifile();
    const QByteArray old = test::readBytes(home.settings.file());
    QFile::setPermissions(home.settings.file(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Drops root's ability to write read-only files, so that the writes below fail even when the
    // tests run as root.
    test::WithoutRootOverride plainUser;
    // The test stands only if the override was dropped or the process was never root.
    ASSERT_TRUE(plainUser.active() || ::geteuid() != 0) << "root's override could not be dropped";
    const struct {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"one setting", [&] { home.settings.WriteSetting(QStringLiteral("QW_PM="), QStringLiteral("5")); }},
        {"several in one write", [&] { home.settings.WriteSettings({{QStringLiteral("QW_PM="), QStringLiteral("5")},
                                                                   {QStringLiteral("QW_GC="), QStringLiteral("4")}}); }},
        {"the defaults", [&] { home.settings.write_inifile(); }},
        {"the probe of a start", [&] { home.settings.probe(); }},
    };
    for (const auto& c : cases) {
        // Every write path fails with the same error number and leaves the file's bytes exactly as
        // they were.
        EXPECT_EQ(test::errorOf(c.write), 75) << c.name;
        EXPECT_EQ(test::readBytes(home.settings.file()), old) << c.name;
    }
    // A failed write must leave no hidden ".kelvor-tmp-*" files behind in the home's root.
    EXPECT_EQ(QDir(home.root()).entryList(QStringList{QStringLiteral(".kelvor-tmp-*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

TEST(Settings, OtherSectionsAndNotesSurviveAWrite)
{
    test::TempHome home;
    test::writeBytes(home.settings.file(), "; my notes\n[other]\nA=1\n[参数设定]\nQW_PM=4\n[more]\nB=2\n");
    // The new name is appended at the end of the settings section, before "[more]". The notes and
    // other sections stay byte for byte.
    home.settings.WriteSetting(QStringLiteral("QW_GC="), QStringLiteral("3"));
    EXPECT_EQ(QString::fromUtf8(test::readBytes(home.settings.file())),
              QStringLiteral("; my notes\n[other]\nA=1\n[参数设定]\nQW_PM=4\nQW_GC=3\n[more]\nB=2\n"));
}

TEST(Settings, GbkFilesAreReadAndUndecodableOnesMovedAside)
{
    test::TempHome home;
    const QString file = home.settings.file();
    // The file set aside keeps its name, followed by ".unreadable-" and today's date as yyyyMMdd.
    const QString aside = file + QStringLiteral(".unreadable-") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // An older copy's file, in GBK.
    test::writeBytes(file, encodeGbk(QStringLiteral("[参数设定]\r\nDXdj=二级图根\r\nzbxt=1954北京坐标系\r\n")));
    // A GBK file is decoded when UTF-8 does not fit, so its Chinese values read correctly.
    EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("DXdj=")), QStringLiteral("二级图根"));
    // A decodable file is not moved; setAsideUnreadable returns an empty string.
    EXPECT_EQ(home.settings.setAsideUnreadable(), QString());
    home.settings.WriteSetting(QStringLiteral("QW_PM="), QStringLiteral("4"));
    // After a write, the other values from the GBK file still read back, and nothing was set
    // aside.
    EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("zbxt=")), QStringLiteral("1954北京坐标系"));
    EXPECT_FALSE(QFile::exists(aside));

    // Neither UTF-8 nor GBK: read as empty, and kept aside before a write
    // replaces it, by the start-up or by the write itself.
    const QByteArray garbage("[\xB2\xCE\xCA\xFD]\nQW_PM=\xFF\xFF\x80\x81\n");
    // In one pass, start-up's setAsideUnreadable moves the file first. In the other, write_inifile
    // alone must keep a copy before replacing the file.
    for (const bool byStartUp : {true, false}) {
        // Clears the previous pass's copy, so that each pass proves its own.
        QFile::remove(aside);
        test::writeBytes(file, garbage);
        // An undecodable file reads as empty rather than raising.
        EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("QW_PM=")), QString());
        if (byStartUp) {
            EXPECT_EQ(home.settings.setAsideUnreadable(), aside);
        }
        home.settings.write_inifile();
        // The copy set aside holds the original bytes unchanged.
        EXPECT_EQ(test::readBytes(aside), garbage) << byStartUp;
        // The replaced store then carries the defaults, so QW_PM reads as its default "3".
        EXPECT_EQ(home.settings.ReadSetting(QStringLiteral("QW_PM=")), QStringLiteral("3")) << byStartUp;
    }
}

TEST(Settings, CommentsInsideTheSectionSurviveAWrite)
{
    test::TempHome home;
    test::writeBytes(home.settings.file(),
                     "[参数设定]\n; plane decimals\nQW_PM=4\n# heights\nQW_GC=2\n\n; the end\n[other]\nA=1\n");
    // The existing QW_PM line is updated in place, keeping the "; " and "# " comment lines around
    // it.
    home.settings.WriteSetting(QStringLiteral("qw_pm="), QStringLiteral("5"));
    // A new name goes after the section's last setting, ahead of the trailing blank line and ";
    // the end". This keeps that closing comment at the end of the section.
    home.settings.WriteSetting(QStringLiteral("zyjd="), QStringLiteral("117度"));
    EXPECT_EQ(QString::fromUtf8(test::readBytes(home.settings.file())),
              QStringLiteral("[参数设定]\n; plane decimals\nQW_PM=5\n# heights\nQW_GC=2\nZYJD=117度\n\n; the end\n"
                             "[other]\nA=1\n"));
    // A file of comments only keeps them all.
    test::writeBytes(home.settings.file(), "; one\n; two\n");
    // With no section present, the defaults section is appended after every existing comment line.
    home.settings.write_inifile();
    EXPECT_TRUE(QString::fromUtf8(test::readBytes(home.settings.file())).startsWith(QStringLiteral("; one\n; two\n[参数设定]\n")));
}

TEST(Settings, TwoProcessesWritingAtOnceLoseNoUpdate)
{
    // Each write syncs its file; on a memory file system that costs nothing,
    // and the lock is what this test is about.
    QTemporaryDir shm(QStringLiteral("/dev/shm/kelvor-settings-XXXXXX"));
    // Fallback directory, for when /dev/shm is not available.
    QTemporaryDir disk;
    SettingsStore store((shm.isValid() ? shm.path() : disk.path()) + QStringLiteral("/kelvorconfig.ini"));
    // The defaults are written first, so that the marker check at the end shows they survived the
    // concurrent writes.
    store.write_inifile();
    QProcess a, b;
    // Two copies of the helper program run at once on the same file. The checks below expect each
    // to have stored names A0= to A299= (or B0= to B299=), each holding its own number.
    a.start(QStringLiteral(KELVOR_SETTINGS_WRITER), {store.file(), QStringLiteral("A"), QStringLiteral("300")});
    b.start(QStringLiteral(KELVOR_SETTINGS_WRITER), {store.file(), QStringLiteral("B"), QStringLiteral("300")});
    // Each helper has at most two minutes to finish.
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);
    const auto all = store.all();
    QStringList missing;
    for (const char* prefix : {"A", "B"}) {
        // Any lost update, such as one writer overwriting the other's read-modify-write, shows up
        // as a name missing from the list.
        for (int i = 0; i < 300; ++i) {
            const QString name = QLatin1String(prefix) + QString::number(i) + QLatin1Char('=');
            if (store.ReadSetting(name) != QString::number(i))
                missing << name;
        }
    }
    EXPECT_EQ(missing, QStringList());
    // Six hundred new names plus the defaults, with no duplicates and nothing extra.
    EXPECT_EQ(all.size(), 600 + SettingsStore::defaults().size());
    EXPECT_EQ(store.ReadSetting(QStringLiteral("版本更新日期=")), QStringLiteral("20070405"));
}
