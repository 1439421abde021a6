/*
 * Tests MergeList, the file list of the merge window, through its button handlers, with TempHome
 * supplying scripted dialog answers and recording every prompt, message and text-window open.
 * Command1_Click takes a button index: 0 fills the list from a chosen folder, 1 joins the selected
 * files into the scratch watch.txt, and 4 removes the current entry. List1_KeyDown, moveUp and
 * moveDown act on the current entry, Command2_Click selects every entry, and filterByExtension
 * narrows the list. Each test builds its list through setEntries or a folder answer, then checks
 * paths, selection flags and the recorded UI events.
 */
#include "app/tools/merge_list.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kelvor;
using namespace kelvor::tools;
using kelvor::test::TempHome;
using kelvor::test::writeGbk;

namespace {

// Lines of the scratch watch.txt, the file that joining and the extension filter both write.
QStringList watchLines()
{
    return readTextLines(paths::scratch(QStringLiteral("watch.txt")));
}

// Selection flags in list order, so whole selection states compare as one value.
QList<bool> selection(const MergeList& l)
{
    QList<bool> s;
    for (const auto& e : l.entries())
        s.append(e.selected);
    return s;
}

// Three entries that are never real files, all selected by setEntries' true, with the given
// current index. This is enough for the move and remove tests, which touch no disk.
MergeList abc(int current)
{
    MergeList l;
    l.setEntries({"A", "B", "C"}, true);
    l.setCurrent(current);
    return l;
}

// The folder answer is spelt D:\a while the files were written under d:\a. The listed paths keep
// the answer's spelling and take their names from disk.
TEST(MergeWindow, ChooseFolder)
{
    TempHome home;
    writeGbk(home.path(QStringLiteral("d:\\a\\x.txt")), QStringLiteral("x\r\n"));
    writeGbk(home.path(QStringLiteral("d:\\a\\y.dat")), QStringLiteral("y\r\n"));
    // A subfolder of the chosen folder is never listed.
    QDir().mkpath(home.path(QStringLiteral("d:\\a\\sub")));
    // r.txt sits one level up, so the first pick must not list it; the drive-root pick below lists
    // it alone.
    writeGbk(home.path(QStringLiteral("d:\\r.txt")), QStringLiteral("r\r\n"));

    MergeList list;
    home.answer(QStringLiteral("folder"), QStringLiteral("D:\\a"));
    list.Command1_Click(home.context, 0);
    EXPECT_EQ(list.paths(), (QStringList{"D:\\a\\x.txt", "D:\\a\\y.dat"}));
    EXPECT_EQ(selection(list), (QList<bool>{true, true}));
    EXPECT_EQ(home.ui.events()[0].toObject().value("prompt").toString(), QStringLiteral("请选择要操作的目录"));

    // a cancelled picker leaves the list alone
    home.answer(QStringLiteral("button"), QStringLiteral("Cancel"));
    // The Cancel button answers the folder picker.
    list.Command1_Click(home.context, 0);
    EXPECT_EQ(list.paths().size(), 2);

    // a drive root keeps one separator
    home.answer(QStringLiteral("folder"), QStringLiteral("D:\\"));
    // The root answer already ends in a separator, so the name joins it as D:\r.txt rather than
    // with a doubled one. The earlier entries are replaced, not appended to.
    list.Command1_Click(home.context, 0);
    EXPECT_EQ(list.paths(), QStringList{"D:\\r.txt"});
}

TEST(MergeWindow, MoveAndRemove)
{
    MergeList l = abc(1);
    // From index 1, B swaps with A, and current follows the moved entry to 0.
    l.moveUp();
    EXPECT_EQ(l.paths(), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(l.current(), 0);
    l.moveUp();
    EXPECT_EQ(l.paths(), (QStringList{"B", "A", "C"}));
    // moveDown from 0 swaps back, and current follows to 1.
    l.moveDown();
    EXPECT_EQ(l.paths(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(l.current(), 1);

    MergeList last = abc(2);
    // The last entry cannot move down, so the order stays.
    last.moveDown();
    EXPECT_EQ(last.paths(), (QStringList{"A", "B", "C"}));

    // removing keeps the others' order and selection, selected or not
    TempHome home;
    MergeList r = abc(1);
    r.setSelected(0, false);
    r.setSelected(1, false);
    // Button 4 removes the current entry, B, even though it is unselected. A keeps its false flag
    // and C keeps its true one.
    r.Command1_Click(home.context, 4);
    EXPECT_EQ(r.paths(), (QStringList{"A", "C"}));
    EXPECT_EQ(selection(r), (QList<bool>{false, true}));

    // any key removes the current entry
    MergeList k = abc(2);
    // Removing the last entry, C, leaves A and B. The next two presses empty the list, and current
    // becomes -1.
    k.List1_KeyDown();
    EXPECT_EQ(k.paths(), (QStringList{"A", "B"}));
    k.List1_KeyDown();
    k.List1_KeyDown();
    EXPECT_TRUE(k.entries().isEmpty());
    EXPECT_EQ(k.current(), -1);
    // A press on the empty list is made only to show that the call returns.
    k.List1_KeyDown();
}

TEST(MergeWindow, NothingSelectedDisablesTheButtons)
{
    TempHome home;
    MergeList l = abc(1);
    for (int i = 0; i < 3; ++i)
        l.setSelected(i, false);
    for (int index : {1, 2, 3, 4})
        l.Command1_Click(home.context, index);
    EXPECT_EQ(l.paths(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(l.current(), 1);
    EXPECT_FALSE(QFile::exists(paths::scratch(QStringLiteral("watch.txt"))));
    EXPECT_TRUE(home.ui.events().isEmpty());

    l.Command2_Click();
    EXPECT_EQ(selection(l), (QList<bool>{true, true, true}));
}

// Joining walks the list, not the names: c comes before a. The deselected b is skipped, and an
// empty or missing file is reported without stopping the join.
TEST(MergeWindow, JoinSelectedInListOrder)
{
    TempHome home;
    const QString a = QStringLiteral("d:\\m\\a.txt"), b = QStringLiteral("d:\\m\\b.txt"),
                  c = QStringLiteral("d:\\m\\c.txt"), e = QStringLiteral("d:\\m\\e.txt");
    writeGbk(home.path(a), QStringLiteral("a1\r\na2\r\n"));
    writeGbk(home.path(b), QStringLiteral("b1\r\n"));
    writeGbk(home.path(c), QStringLiteral("c1\r\nc2\r\nc3\r\n"));
    writeGbk(home.path(e), QString());

    MergeList l;
    l.setEntries({c, b, e, QStringLiteral("d:\\m\\gone.txt"), a}, true);
    l.setSelected(1, false);
    l.Command1_Click(home.context, 1);
    // c's three lines, then a's two. e adds nothing and gone.txt is absent.
    EXPECT_EQ(watchLines(), (QStringList{"c1", "c2", "c3", "a1", "a2"}));
    EXPECT_EQ(home.ui.textWindowFiles(), QStringList{paths::scratch(QStringLiteral("watch.txt"))});
    // One message for each failing entry, in list order: first the exclamation about the empty e,
    // then the critical error-number message for the missing file.
    const QJsonArray m = home.ui.messages();
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].toObject().value("text").toString(), e + QStringLiteral("文件为空！"));
    EXPECT_EQ(m[0].toObject().value("title").toString(), QStringLiteral("提示"));
    EXPECT_EQ(m[0].toObject().value("icon").toString(), QStringLiteral("exclamation"));
    EXPECT_EQ(m[1].toObject().value("text").toString(), QStringLiteral("错误号: 53"));
    EXPECT_EQ(m[1].toObject().value("icon").toString(), QStringLiteral("critical"));
}

// A file is read through before its first line is joined: junk anywhere
// in it adds nothing; a UTF-8 file joins as GBK.
TEST(MergeWindow, JunkAddsNothingAndOtherEncodingsJoinAsGbk)
{
    TempHome home;
    const QString a = QStringLiteral("d:\\m\\a.txt"), junk = QStringLiteral("d:\\m\\junk.txt"),
                  utf8 = QStringLiteral("d:\\m\\u.txt");
    writeGbk(home.path(a), QStringLiteral("a1\r\n"));
    // Two plain lines come first, then 3 << 20 = 3,145,728 bytes of x, then one more line. A
    // reader that wrote lines as it went would already have joined j1 and j2.
    test::writeBytes(home.path(junk), QByteArray("j1\r\nj2\r\n") + QByteArray(3 << 20, 'x') + "\x01\r\n");
    test::writeBytes(home.path(utf8), QStringLiteral("测点 1\r\n").toUtf8());
    MergeList l;
    l.setEntries({junk, utf8, a}, true);
    l.Command1_Click(home.context, 1);
    EXPECT_EQ(test::readBytes(paths::scratch(QStringLiteral("watch.txt"))),
              encodeGbk(QStringLiteral("测点 1\r\na1\r\n")));
    // The only message is for the junk file; the UTF-8 file raises none.
    EXPECT_EQ(test::messageTexts(home), QStringList{badDataText(junk)});
}

// A name in bytes that are no UTF-8 is listed by its GBK reading, or named.
TEST(MergeWindow, ChooseFolderListsEveryName)
{
    TempHome home;
    writeGbk(home.path(QStringLiteral("d:\\a\\x.txt")), QStringLiteral("x\r\n"));
    const QByteArray folder = QFile::encodeName(home.path(QStringLiteral("d:\\a"))) + '/';
    const QByteArray names[] = {"\xB2\xE2.txt", "\xFF.txt"}; // 测.txt in GBK, then no GBK at all
    for (const QByteArray& name : names)
        ASSERT_EQ(::close(::open((folder + name).constData(), O_WRONLY | O_CREAT, 0644)), 0);
    MergeList list;
    home.answer(QStringLiteral("folder"), QStringLiteral("D:\\a"));
    list.Command1_Click(home.context, 0);
    // The name with a GBK reading is listed. The other appears only in the message, in escaped
    // form.
    EXPECT_EQ(list.paths(), (QStringList{QStringLiteral("D:\\a\\x.txt"), QStringLiteral("D:\\a\\测.txt")}));
    EXPECT_EQ(test::messageTexts(home),
              QStringList{QStringLiteral("以下文件名无法识别，未列入文件列表：\r\nD:\\a\\\\xFF.txt")});
    for (const QByteArray& name : names) // Qt's removal of the home passes over them
        ::unlink((folder + name).constData());
}

// The filter matches extensions without regard to case and accepts a leading dot. A leading blank
// is not trimmed, so " dwg" keeps nothing, and an empty answer keeps every entry.
TEST(MergeWindow, ExtensionFilter)
{
    struct Case {
        const char* answer;
        QStringList kept;
    };
    const QStringList entries = {"D:\\a\\x.dwg", "D:\\a\\y.DWG", "D:\\a\\z.txt"};
    const Case cases[] = {
        {"DWG", {"D:\\a\\x.dwg", "D:\\a\\y.DWG"}},
        {".dwg", {"D:\\a\\x.dwg", "D:\\a\\y.DWG"}},
        {" dwg", {}},
        {"txt", {"D:\\a\\z.txt"}},
        {"", entries},
        {"pdf", {}},
    };
    for (const Case& c : cases) {
        // A fresh home for each case, so answers, messages and watch.txt never carry over between
        // cases.
        TempHome home;
        MergeList l;
        l.setEntries(entries, true);
        home.answer(QStringLiteral("input"), QString::fromUtf8(c.answer));
        l.filterByExtension(home.context);
        EXPECT_EQ(l.paths(), c.kept) << c.answer;
        // Every kept entry ends unselected, even when the filter keeps the whole list.
        for (bool s : selection(l))
            EXPECT_FALSE(s) << c.answer;
        // The kept paths are also written to watch.txt, one per line.
        EXPECT_EQ(watchLines(), c.kept) << c.answer;
        EXPECT_EQ(home.ui.events()[0].toObject().value("prompt").toString(), QStringLiteral("请输入扩展名，以便过滤！"));
    }
}

} // namespace
