/*
 * Checks the commands behind the 输出 menu against the scripted UI of a temporary home.
 * outfilew_Click is driven with each index: 0 opens the watch file, 1 the known-points file named
 * in settings, 3 the recent report, and any other index does nothing. publicfiles_Click,
 * commonFileCaption and commonFile are checked for how a chosen common file is shown, stored and
 * read back. The tests judge only what ScriptedUi recorded (text-window files, events and
 * messages) and what the settings hold.
 */
#include "platform/common_dialog.h"
#include "platform/common_file.h"
#include "app/output_menu.h"
#include "platform/paths.h"
#include "test_support.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kelvor;
using kelvor::test::TempHome;

namespace {

QJsonObject onlyEvent(const ScriptedUi& ui)
{
    // Exactly one event is expected. When there is none, an empty object is returned so the later
    // checks fail without indexing an empty list.
    EXPECT_EQ(ui.events().size(), 1);
    return ui.events().isEmpty() ? QJsonObject() : ui.events().at(0).toObject();
}

// The file names of the text window's 找不到文件： boxes, in order.
QStringList missingSaid(const ScriptedUi& ui)
{
    QStringList names;
    for (const QJsonValue& m : ui.messages()) {
        const QString text = m[QStringLiteral("text")].toString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("找不到文件："))) << text.toStdString();
        EXPECT_EQ(m[QStringLiteral("icon")].toString(), QStringLiteral("critical"));
        // Each message must be a critical 找不到文件： box. The name is the part after the last
        // backslash, then after the last slash, so both separators work; for example,
        // "找不到文件：D:\x\watch.txt" gives "watch.txt".
        names.append(text.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1));
    }
    return names;
}

} // namespace

TEST(OutputMenu, WatchFileOpensWhetherOrNotItExists)
{
    // Both with and without the file, the text window opens the scratch watch.txt. The
    // missing-file box appears only when the file is absent.
    for (bool exists : {false, true}) {
        TempHome h;
        if (exists)
            test::writeGbk(paths::scratch(QStringLiteral("watch.txt")), QStringLiteral("a\r\n"));
        outfilew_Click(h.context, 0);
        EXPECT_EQ(h.ui.textWindowFiles(), QStringList{paths::scratch(QStringLiteral("watch.txt"))});
        EXPECT_EQ(missingSaid(h.ui), exists ? QStringList() : QStringList{QStringLiteral("watch.txt")}) << exists;
    }
}

TEST(OutputMenu, KnownPointsFileOpensWhenFoundElseSaysWhy)
{
    struct Case {
        const char* setting;
        bool createFile;
        bool createFolder;
        const char* opened; // "" for the message
    };
    const Case cases[] = {
        {"d:\\yzdcg.txt", true, false, "d:\\yzdcg.txt"},
        {"D:\\YZDCG.TXT", true, false, "d:\\yzdcg.txt"},       // as stored upper-cased
        {"d:\\yzdcg.txt  ", true, false, "d:\\yzdcg.txt"},     // trailing blanks: found, opened trimmed
        {"d:\\pts", false, true, "d:\\pts"},                   // a folder passes the test
        {"d:\\missing.txt", false, false, ""},
        {"", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        TempHome h;
        if (c.createFile)
            test::writeGbk(QStringLiteral("d:\\yzdcg.txt"), QStringLiteral("A 1 2 3\r\n"));
        if (c.createFolder)
            QDir().mkpath(paths::resolve(QStringLiteral("d:\\pts")));
        // writeRaw stores the setting exactly as given, keeping capitals and trailing blanks, so
        // the command itself must fold case and trim it.
        h.settings.writeRaw(QStringLiteral("已知点成果="), QString::fromUtf8(c.setting));
        outfilew_Click(h.context, 1);
        // An empty opened string selects the error branch.
        if (*c.opened) {
            EXPECT_EQ(h.ui.textWindowFiles(), QStringList{paths::resolve(QString::fromUtf8(c.opened))});
            // a folder passes the command's test but is no file the text window shows
            EXPECT_EQ(missingSaid(h.ui), c.createFolder ? QStringList{QStringLiteral("pts")} : QStringList());
        } else {
            EXPECT_TRUE(h.ui.textWindowFiles().isEmpty());
            // The not-found branch must raise exactly one event, the critical 错误 box, and open
            // nothing.
            const QJsonObject m = onlyEvent(h.ui);
            EXPECT_EQ(m.value(QStringLiteral("text")).toString(),
                      QStringLiteral("不能找到文件！,请核准是否存在该文件并\r确认是否设定已知点文件的名称和目录。"));
            EXPECT_EQ(m.value(QStringLiteral("title")).toString(), QStringLiteral("错误"));
            EXPECT_EQ(m.value(QStringLiteral("icon")).toString(), QStringLiteral("critical"));
        }
    }
}

TEST(OutputMenu, RecentReportOpensOnlyWhenThereIsOne)
{
    struct Case {
        const char* caption;
        bool opens;
    };
    const Case cases[] = {{"", false}, {"   ", false}, {"d:\\a.CG", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        TempHome h;
        // Blank and all-space captions count as no report and must raise no event at all.
        h.context.state().recentReport = QString::fromUtf8(c.caption);
        outfilew_Click(h.context, 3);
        if (c.opens) {
            EXPECT_EQ(h.ui.textWindowFiles(), QStringList{paths::resolve(QStringLiteral("d:\\a.CG"))});
            // A real caption is opened even though no such file exists, so the text window then
            // reports it missing.
            EXPECT_EQ(missingSaid(h.ui), QStringList{QStringLiteral("a.CG")}); // the report is not there
        } else {
            EXPECT_TRUE(h.ui.events().isEmpty());
        }
    }
}

TEST(OutputMenu, OtherIndexesDoNothing)
{
    // Index 2, a separator, and indexes outside the menu (4, -1, 32767) must all produce no event.
    for (int i : {2, 4, -1, 32767}) {
        TempHome h;
        outfilew_Click(h.context, i);
        EXPECT_TRUE(h.ui.events().isEmpty()) << i;
    }
}

TEST(OutputMenu, ChosenCommonFileBecomesTheCaptionAndIsStoredUpperCased)
{
    TempHome h;
    // With nothing chosen, the caption shows the placeholder and commonFile returns an empty
    // string.
    EXPECT_EQ(commonFileCaption(h.context.state()), QStringLiteral("通用文件名为空"));
    EXPECT_EQ(commonFile(h.context), QString());

    h.answerOpen({QStringLiteral("D:\\Data\\a.txt")});
    publicfiles_Click(h.context);
    // The file dialog must be the only event, so no message accompanies a successful choice.
    const QJsonObject dialog = onlyEvent(h.ui);
    EXPECT_EQ(dialog.value(QStringLiteral("title")).toString(), QStringLiteral("选择文件"));
    EXPECT_EQ(dialog.value(QStringLiteral("filter")).toString(), QStringLiteral("所有文件(*.*)|*.*"));
    EXPECT_EQ(commonFileCaption(h.context.state()), QStringLiteral("D:\\Data\\a.txt"));
    EXPECT_EQ(commonFile(h.context), QStringLiteral("D:\\Data\\a.txt"));
    // The caption and commonFile keep the chosen spelling, while the stored setting is the
    // upper-cased form.
    EXPECT_EQ(h.settings.ReadSetting(QStringLiteral("publicfilename=")), QStringLiteral("D:\\DATA\\A.TXT"));

    // A cancel afterwards keeps the earlier choice and stores nothing new.
    h.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
    publicfiles_Click(h.context);
    EXPECT_EQ(commonFile(h.context), QStringLiteral("D:\\Data\\a.txt"));
    EXPECT_EQ(h.settings.ReadSetting(QStringLiteral("publicfilename=")), QStringLiteral("D:\\DATA\\A.TXT"));
}

TEST(OutputMenu, CancelledFirstChoiceLeavesNoCommonFile)
{
    TempHome h;
    h.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
    publicfiles_Click(h.context);
    EXPECT_EQ(commonFile(h.context), QString());
    // A cancel with no earlier choice leaves commonFile empty and writes no setting.
    EXPECT_EQ(h.settings.ReadSetting(QStringLiteral("publicfilename=")), QString());
}

TEST(OutputMenu, ReadersTrimTheCaption)
{
    TempHome h;
    h.context.state().commonFile = QStringLiteral("  d:\\x.txt ");
    EXPECT_EQ(commonFile(h.context), QStringLiteral("d:\\x.txt"));
    h.context.state().commonFile = QStringLiteral(" 通用文件名为空 ");
    // The caption is trimmed before it is compared with the placeholder, so a padded placeholder
    // still reads as no file.
    EXPECT_EQ(commonFile(h.context), QString());
}
