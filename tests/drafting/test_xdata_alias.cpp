// The extended-data listing and the command alias file.
#include "drafting/xdata_alias.h"
#include "cad/host/aliases.h"
#include "drafting_host.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using test::u;

// Entries are numbered in one sequence across applications, so ACAD's first entry is 2, not 0.
// Each line has the index in width 2, two spaces, then the group code, "->" and the value. A point
// lists its coordinates joined by commas (1,2,0). No data and a cancelled pick both leave only the
// heading and one CR LF.
TEST(XDataListing, EveryApplicationNumberedInOneSequence)
{
    const struct {
        const char* name;
        XData data;
        bool pick;
        const char* listing;
    } cases[] = {
        {"CASS entity", {xstr(1001, QStringLiteral("South")), xstr(1000, QStringLiteral("141111"))}, true,
         "\r\n 0  1001->South\r\n 1  1000->141111\r\n"},
        {"two applications",
         {xstr(1001, QStringLiteral("South")), xstr(1000, QStringLiteral("141111")), xstr(1001, QStringLiteral("ACAD")),
          {1040, QVariant(2.5)}, {1010, QVariant(QVariantList{1.0, 2.0, 0.0})}},
         true, "\r\n 0  1001->South\r\n 1  1000->141111\r\n 2  1001->ACAD\r\n 3  1040->2.5\r\n 4  1010->1,2,0\r\n"},
        {"no data", {}, true, "\r\n"},
        {"cancelled pick", {xstr(1001, QStringLiteral("South"))}, false, "\r\n"},
    };
    for (const auto& c : cases) {
        test::DraftingHost h;
        Entity* e = h.square(0, 0, 10);
        if (!c.data.empty())
            e->SetXData(c.data);
        if (c.pick)
            h.answerEntity(e->Handle(), 0, 0);
        else
            h.answer(QStringLiteral("esc"));
        drafting::findxdataxtype_Click(h.context);
        EXPECT_EQ(h.app.transcript(), u("提示") + QString::fromLatin1(c.listing)) << c.name;
    }
    // Without a host, the listing command shows no message.
    test::TempHome home;
    drafting::findxdataxtype_Click(home.context);
    EXPECT_TRUE(home.ui.messages().isEmpty());
}

// The operator's alias file, all 47 lines as he keeps it.
const QByteArray kAliasFile =
        "CATALOG,DIR /W,0,File pattern: ,0\r\n"
        "DEL,DEL,       0,File to delete: ,4\r\n"
        "DIR,DIR,       0,File pattern: ,0\r\n"
        "EDIT,NOTEPAD,  0,File to edit: ,4\r\n"
        "SH,,           0,*OS Command: ,4\r\n"
        "SHELL,,        0,*OS Command: ,4\r\n"
        "TYPE,TYPE,     0,File to list: ,0\r\n"
        "; Command alias format:\r\n"
        "pe,     *pedit\r\n"
        "scr,    *script\r\n"
        "de,     *ddedit\r\n"
        "dd,     *ddedit\r\n"
        "di,     *dist\r\n"
        "ci,     *circle\r\n"
        "sc,     *scale\r\n"
        "E,      *ERASE\r\n"
        "v,      *getp\r\n"
        "ve,     *pedit\r\n"
        "pl,     *pline\r\n"
        "M,      *MOVE\r\n"
        "b,      *brEAK\r\n"
        "R,      *REDRAW\r\n"
        "Z,      *ZOOM\r\n"
        "C,      *COPY\r\n"
        "P,      *PAN\r\n"
        "RE,     *REGEN\r\n"
        "OF,     *OFFSET\r\n"
        "CH,     *CHANGE\r\n"
        "RO,     *ROTATE\r\n"
        "O,      *CHANGEHEIGHT\r\n"
        "TR,     *TRIM\r\n"
        "mi,     *mirror\r\n"
        "in,     *ddinsert\r\n"
        "wb,     *-wblock\r\n"
        "la,     *-layer\r\n"
        "s,      *putp\r\n"
        "h,      *HUAN\r\n"
        "off,    *offset\r\n"
        "bo,     *boundary\r\n"
        "j,     *polyins\r\n"
        "EX,    *EXTEND\r\n"
        "exp,    *explode\r\n"
        "X,    *DZPB\r\n"
        "Y,      *POLYINS\r\n"
        "T,      *FUZHI\r\n"
        "L,      *polyjoin\r\n"
        "ds,   *EXPLODEGCD\r\n";

// The existing file is replaced whole with the 47 alias lines, byte for byte. A second run yields
// the same bytes, not an appended copy. The saved path is reported with an upper-case drive
// letter, and the dialog title and filter are left in the shared dialog state.
TEST(AliasFile, FortySevenLinesReplacedWhole)
{
    test::TempHome home;
    const QString file = home.path(QStringLiteral("d:\\acad.pgp"));
    test::writeGbk(file, QStringLiteral("old content\r\nmore\r\nand more\r\n"));
    for (int run = 0; run < 2; ++run) {
        home.answer(QStringLiteral("save"), QStringLiteral("d:\\acad.pgp"));
        drafting::updataacadpgp_Click(home.context);
        EXPECT_EQ(test::readBytes(file), kAliasFile) << run;
    }
    const QStringList texts = test::messageTexts(home);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], u("成功保存目标文件:D:\\acad.pgp"));
    EXPECT_EQ(home.context.state().commonDialog.title, u("保存acad.pgp文件"));
    EXPECT_EQ(home.context.state().commonDialog.filter, u("E500数据文件(*.pgp)|*.pgp"));

    // Cancelling the save dialog shows no message.
    test::TempHome cancel;
    cancel.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
    drafting::updataacadpgp_Click(cancel.context);
    EXPECT_TRUE(cancel.ui.messages().isEmpty());

    // The dialog starts at the acad.pgp the drawing window reads, whatever
    // the shared dialog held before.
    test::TempHome asked;
    // The recorder keeps the dialog's starting file name, which is compared after both paths are
    // resolved to absolute form.
    test::SaveDialogRecorder recorder(asked.answers);
    Context context(asked.settings, recorder);
    context.state().commonDialog.fileName = QStringLiteral("d:\\data\\a.txt");
    asked.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
    drafting::updataacadpgp_Click(context);
    EXPECT_EQ(QFileInfo(paths::resolve(recorder.asked.fileName)).absoluteFilePath(),
              QFileInfo(QDir(paths::programDir()).filePath(QStringLiteral("acad.pgp"))).absoluteFilePath());
}

// Every known command is replaced by a stub that records its own name. typed() sends the alias
// followed by CR and returns the names reached, or an empty string.
TEST(AliasFile, TheHostTypesByItsAliasesOnceWrittenAndAgainWhenChanged)
{
    test::DraftingHost h;
    // every command the host knows only records that it was reached
    QStringList ran;
    QStringList known;
    for (const auto& [names, description] : h.app.commandList())
        known << names;
    for (const QString& n : known)
        h.app.substituteCommand(n, [&ran, n](CommandInput&) { ran << n; });
    const auto typed = [&](const QString& alias) {
        ran.clear();
        h.app.clearRecords();
        h.doc().SendCommand(alias + QStringLiteral("\r"));
        return ran.isEmpty() ? QString() : ran.join(QLatin1Char(' '));
    };
    // every alias of the usual file reaches its command, whether the file
    // is in the program's folder or not
    const auto reachesEach = [&](const char* where) {
        int aliases = 0;
        for (const QString& line : cad::usualAliasLines()) {
            const QString alias = line.section(QLatin1Char(','), 0, 0).trimmed();
            // Aliases are matched without case. Lines whose target has no '*' launch an outside
            // program and are skipped. The '*' and a leading '-' are stripped, so "*-layer"
            // reaches LAYER. An alias that is itself a known command name wins over its target. An
            // alias that reaches nothing must produce the unknown-command line with the alias in
            // capitals.
            QString target = line.section(QLatin1Char(','), 1).trimmed().toUpper();
            if (!target.startsWith(QLatin1Char('*')))
                continue; // an outside program's line
            ++aliases;
            target = target.mid(1).remove(QRegularExpression(QStringLiteral("^-")));
            // a command's own name before an alias: dd stays the toolbox's DD
            const QString reached = known.contains(alias.toUpper()) ? alias.toUpper()
                                  : known.contains(target)          ? target
                                                                    : QString();
            EXPECT_EQ(typed(alias), reached) << where << ": " << line.toStdString();
            if (reached.isEmpty()) {
                EXPECT_TRUE(h.app.transcript().contains(u("未知命令“%1”。按 F1 查看帮助。").arg(alias.toUpper())))
                    << where << ": " << line.toStdString() << h.app.transcript().toStdString();
            }
        }
        return aliases;
    };
    // With no alias file present, 39 lines of the usual list point at commands, and each still
    // reaches its command.
    EXPECT_EQ(reachesEach("no alias file"), 39);

    // The file is saved into the program's folder, where the host reads its aliases.
    h.answer(QStringLiteral("save"), QDir(paths::programDir()).filePath(QStringLiteral("acad.pgp")));
    drafting::updataacadpgp_Click(h.context);
    EXPECT_EQ(reachesEach("written"), 39);
    EXPECT_EQ(typed(QStringLiteral("tr")), QStringLiteral("TRIM"));
    EXPECT_EQ(typed(QStringLiteral("off")), QStringLiteral("OFFSET"));
    EXPECT_EQ(typed(QStringLiteral("la")), QStringLiteral("LAYER"));

    // the file changed while the host runs: its new aliases count at once
    test::writeGbk(QDir(paths::programDir()).filePath(QStringLiteral("acad.pgp")),
                   QStringLiteral("ZQ, *trim ; mine\r\nOF, NOTEPAD, 0,File: ,4\r\n"));
    EXPECT_EQ(typed(QStringLiteral("zq")), QStringLiteral("TRIM"));
    EXPECT_EQ(typed(QStringLiteral("OF")), QString());
    EXPECT_EQ(typed(QStringLiteral("TR")), QString()) << "a file there wins whole";
    QFile::remove(QDir(paths::programDir()).filePath(QStringLiteral("acad.pgp")));
    EXPECT_EQ(typed(QStringLiteral("zq")), QString());
    EXPECT_EQ(typed(QStringLiteral("TR")), QStringLiteral("TRIM"));
}

TEST(PickStyle, SwitchesGroupPickingAndShowsItInTheCaption)
{
    // A start value of 1 becomes 0 with the "(关)" suffix. Any other start becomes 1 with "(开)".
    // Two runs return to 1. The caption is stored in shared state and also ends the transcript
    // followed by CR LF.
    const struct {
        const char* name;
        int start;
        int runs;
        int value;       // pickstyle afterwards
        const char* tail; // the caption's last three characters
    } cases[] = {
        {"1 turns it off", 1, 1, 0, "(关)"},
        {"again turns it on", 1, 2, 1, "(开)"},
        {"2 counts as not 1", 2, 1, 1, "(开)"},
        {"3 counts as not 1", 3, 1, 1, "(开)"},
        {"0 turns it on", 0, 1, 1, "(开)"},
    };
    for (const auto& c : cases) {
        test::DraftingHost h;
        h.doc().SetVariable(QStringLiteral("pickstyle"), c.start);
        for (int i = 0; i < c.runs; ++i)
            drafting::entitybianzhou_Click(h.context);
        const QString caption = u("实体编组控制") + u(c.tail);
        EXPECT_EQ(h.doc().GetVariable(QStringLiteral("PICKSTYLE")).toInt(), c.value) << c.name;
        EXPECT_EQ(h.context.state().groupPickCaption, caption) << c.name;
        EXPECT_TRUE(h.app.transcript().endsWith(caption + QStringLiteral("\r\n"))) << c.name;
    }
}

TEST(PickStyle, WithoutAHostNothingChanges)
{
    // Without a host, the caption keeps its bare default and no message appears.
    test::TempHome home;
    EXPECT_EQ(home.context.state().groupPickCaption, u("实体编组控制"));
    drafting::entitybianzhou_Click(home.context);
    EXPECT_EQ(home.context.state().groupPickCaption, u("实体编组控制"));
    EXPECT_TRUE(home.ui.messages().isEmpty());

    test::DraftingHost h;
    drafting::entitybianzhou_Click(h.context); // 1 -> (关)
    // After one run turns the caption to "(关)", the host stops running. A further run must neither
    // toggle it back nor show a message.
    h.app.setRunning(false);
    drafting::entitybianzhou_Click(h.context);
    EXPECT_EQ(h.context.state().groupPickCaption, u("实体编组控制(关)"));
    EXPECT_TRUE(h.ui.messages().isEmpty());
}
