// The drawing window's command line: typed answers and questions, commands
// typed or sent from the menus, help, the history, and Enter repeating the
// last command.
#include "cad/cad.h"
#include "cad/ui/command_help.h"
#include "platform/commands.h"
#include "platform/paths.h"
#include "window_person.h"

#include <QDir>
#include <QFile>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::errorOf;
using kelvor::test::Host;

namespace {

// True when any UTF-16 code unit of s is at or above U+4E00, where the CJK Unified Ideographs
// begin. One such character anywhere is enough, so a mostly Latin string with a single ideograph
// passes, and an empty string gives false. The tests use it to require prompts and descriptions
// written in Chinese.
bool chinese(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar ch) { return ch.unicode() >= 0x4e00; });
}

} // namespace

// Each answer is queued on the person before the question that reads it, and every question takes
// the oldest answer still queued, so the checks below follow the queue in order.
TEST(CadWindow, TypedAnswers)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    Utility& u = utilityOf(h.doc());

    h.person.type(QStringLiteral("12.5,30"));
    // An answer with two coordinates gets z = 0: "12.5,30" becomes (12.5, 30, 0), while "1,2,3.5"
    // keeps its third value.
    EXPECT_EQ(u.GetPoint(QStringLiteral("指定点:")), (Point{12.5, 30, 0}));
    h.person.type(QStringLiteral("1,2,3.5"));
    EXPECT_EQ(u.GetPoint(), (Point{1, 2, 3.5}));

    // Escape ends the question with fail::Cancelled, while Enter on an empty line ends a point
    // question with fail::NullInput rather than giving a default.
    h.person.key(Qt::Key_Escape);
    EXPECT_EQ(errorOf([&] { u.GetPoint(); }), fail::Cancelled);
    h.person.key(Qt::Key_Return);
    EXPECT_EQ(errorOf([&] { u.GetPoint(); }), fail::NullInput);

    // With true, the space inside "两个 词" stays part of the answer instead of ending it; with
    // false, an empty Enter yields an empty string rather than an error.
    h.person.type(QStringLiteral("两个 词"));
    EXPECT_EQ(u.GetString(true), QStringLiteral("两个 词"));
    h.person.key(Qt::Key_Return);
    EXPECT_EQ(u.GetString(false), QString());
    h.person.type(QStringLiteral("2.75"));
    EXPECT_EQ(u.GetReal(), 2.75);
    // not a number: asked again
    h.person.type(QStringLiteral("abc")).type(QStringLiteral("7"));
    // One GetInteger takes both queued answers: "abc" is refused, the question is asked again, and
    // that second asking reads "7".
    EXPECT_EQ(u.GetInteger(), 7);

    // the caller's default for an empty answer
    h.person.key(Qt::Key_Return);
    // For the empty answer askReal returns its third argument, 1.5.
    EXPECT_EQ(askReal(u, CommandLinePrompt(QStringLiteral("距离"), QStringLiteral("1.5")), 1.5), 1.5);
    h.person.key(Qt::Key_Space); // the space bar is Enter too
    // The space bar gives the same empty answer, so askInteger returns its default of 4.
    EXPECT_EQ(askInteger(u, QStringLiteral("个数<4>:"), 4), 4);

    // Keywords are set before the question. The lower-case "n" matches "No" by its first letter,
    // and GetKeyword returns the keyword's full spelling.
    u.InitializeUserInput(0, QStringLiteral("Yes No"));
    h.person.type(QStringLiteral("n"));
    EXPECT_EQ(u.GetKeyword(QStringLiteral("是否注记面积值？[Y/N]<N>:")), QStringLiteral("No"));

    // a keyword where a point is asked
    u.InitializeUserInput(0, QStringLiteral("Close"));
    // At a point question, "c" matches the keyword Close. GetPoint throws fail::Keyword, and
    // GetInput then reports the keyword spelled out in full.
    h.person.type(QStringLiteral("c"));
    EXPECT_EQ(errorOf([&] { u.GetPoint(); }), fail::Keyword);
    EXPECT_EQ(u.GetInput(), QStringLiteral("Close"));

    // Once every question is done, the prompt label is back to "命令:". The history keeps each
    // question joined to its answer, as in "指定点:12.5,30" from the first one.
    EXPECT_EQ(h.win.promptLabel()->text(), QStringLiteral("命令:"));
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("指定点:12.5,30")));
}

// Each bad answer is followed by a good one, so a question that refuses the bad value reads the
// good one when it asks again. Values that overflow a double, such as 1e400 and 1e309, are refused
// just as nan and inf are, in any coordinate.
TEST(CadWindow, TypedNumbersADrawingCannotHoldAreAskedAgain)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    Utility& u = utilityOf(h.doc());
    for (const char* bad : {"nan,5", "inf,0", "-inf,2", "1e400,0", "1e309,0", "0,-1e309", "1,2,nan"}) {
        h.person.type(QString::fromLatin1(bad)).type(QStringLiteral("3,4"));
        EXPECT_EQ(u.GetPoint(), (Point{3, 4, 0})) << bad;
    }
    for (const char* bad : {"nan", "inf", "-inf", "1e400", "-1e309"}) {
        h.person.type(QString::fromLatin1(bad)).type(QStringLiteral("2.5"));
        EXPECT_EQ(u.GetReal(), 2.5) << bad;
    }
    // Each case asks twice: 7 point cases × 2 plus 5 real cases × 2 gives the 24 questions
    // recorded in asked.
    EXPECT_EQ(h.person.asked.size(), 24u);
}

// While a question waits, a click on another top-level window must not reach it, yet keys typed
// into the command input still answer the question. Once the question is answered, the same click
// gets through.
TEST(CadWindow, OtherWindowsTakeNoInputWhileAQuestionWaits)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    QPushButton other(QStringLiteral("别的窗口"));
    other.show();
    int pressed = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++pressed; });
    // The callback runs while GetPoint below waits for its answer, so the click and the typing
    // happen during the question.
    h.person.then([&] {
        QTest::mouseClick(&other, Qt::LeftButton);
        QTest::keyClicks(h.win.commandInput(), QStringLiteral("5,6"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    });
    EXPECT_EQ(utilityOf(h.doc()).GetPoint(), (Point{5, 6, 0}));
    // The counter stays at 0 because the click made during the question was not delivered.
    EXPECT_EQ(pressed, 0);
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
}

// A question asked while the window is hidden shows the window before it waits. The callback
// checks this from inside the wait and then cancels with Escape, and afterwards the application
// reports itself visible.
TEST(CadWindow, AQuestionShowsAHiddenWindow)
{
    Host h;
    ASSERT_FALSE(h.win.isVisible());
    h.person.then([&] {
        EXPECT_TRUE(h.win.isVisible());
        QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
    });
    EXPECT_EQ(errorOf([&] { utilityOf(h.doc()).GetPoint(); }), fail::Cancelled);
    EXPECT_TRUE(h.app.Visible());
}

TEST(CadWindow, MenusCommandsAddShowAndSendTheirMacros)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    // The menu bar is counted before the host menu goes in, so the check below sees exactly one
    // more entry.
    const int ownMenus = h.win.menuBar()->actions().size();
    // Items are added at Count() + 1, one past the end, so each is appended. Every macro starts
    // with two escape characters and ends with a space, and a HelpString becomes the item's status
    // tip in the window's menu.
    PopupMenu& m = h.app.MenuGroupsItem(0).MenusAdd(QStringLiteral("集成功能"));
    m.AddMenuItem(m.Count() + 1, QStringLiteral("&T图像透明度"), QStringLiteral("\x1b\x1b_transparency "))
        .HelpString = QStringLiteral("用来控制图像的透明/Kelvor");
    m.AddMenuItem(m.Count() + 1, QStringLiteral("&K图像框架"), QStringLiteral("\x1b\x1b_imageframe "));
    m.AddSeparator(m.Count());
    m.InsertInMenuBar(h.app.MenuBarCount() + 1);
    // Lets queued events run, so the menu bar is read after the insertion has been handled.
    QApplication::processEvents();
    const QList<QAction*> bar = h.win.menuBar()->actions();
    ASSERT_EQ(bar.size(), ownMenus + 1) << "the host's own empty menus add nothing";
    EXPECT_EQ(bar.back()->text(), QStringLiteral("集成功能"));
    ASSERT_EQ(h.win.hostMenus().size(), 1u);
    const QList<QAction*> items = h.win.hostMenus().front()->actions();
    // The two items and the separator make three actions, kept in insertion order.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("&T图像透明度"));
    EXPECT_EQ(items[0]->statusTip(), QStringLiteral("用来控制图像的透明/Kelvor"));
    EXPECT_TRUE(items[2]->isSeparator());

    // chosen, the macro goes to the command line and the command asks on
    h.person.type(QStringLiteral("2"));
    // The answer "2" was queued before the item is chosen. The command started by the macro asks
    // one keyword question and takes that answer, and the journal shows the macro's trailing space
    // sent as "\r".
    items[1]->trigger();
    EXPECT_EQ(h.person.asked, std::vector<Asking>{Asking::Keyword});
    EXPECT_TRUE(h.app.journal().contains(QStringLiteral("_imageframe\r")));
    EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("IMAGEFRAME = 2")));
    // The macro passes through without leaving its text in the command input.
    EXPECT_TRUE(h.win.commandInput()->text().isEmpty());

    // chosen while a command waits, it cancels that command first
    QStringList ran;
    // MARKIT adds to ran only if its point question gets a point as its answer.
    h.app.registerCommand(QStringLiteral("MARKIT"), [&](CommandInput& in) {
        ran << axPoint2lspPoint(utilityOf(in.document()).GetPoint(QStringLiteral("指定点:")));
    });
    // While MARKIT waits on its point, the callback chooses the transparency item, and that
    // command's selection question takes the queued Enter. An empty ran shows that MARKIT was
    // cancelled, and asked lists Point and then Select after the earlier Keyword.
    h.person.then([&] { items[0]->trigger(); }).key(Qt::Key_Return);
    h.win.commandInput()->setText(QStringLiteral("markit"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(h.person.asked, (std::vector<Asking>{Asking::Keyword, Asking::Point, Asking::Select}));
    EXPECT_TRUE(h.app.journal().endsWith(QStringLiteral("_transparency\r")));
    EXPECT_FALSE(h.win.asking());

    // items added later show too
    m.AddMenuItem(0, QStringLiteral("&L图层"), QStringLiteral("-layer "));
    // Index 0 puts the new item first. After events run, the window's copy of the menu picks up
    // the addition: two items, the separator and the new item.
    QApplication::processEvents();
    ASSERT_EQ(h.win.hostMenus().size(), 1u);
    EXPECT_EQ(h.win.hostMenus().front()->actions().size(), 4);
}

// A command typed in any letter case runs by its registered name, so "markit" reaches MARKIT. Its
// point question takes the queued "3,4", which axPoint2lspPoint writes as "3,4,0". An unknown name
// is reported in upper case.
TEST(CadWindow, TypedCommandsRunOnTheCommandLine)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    QStringList ran;
    h.app.registerCommand(QStringLiteral("MARKIT"), [&](CommandInput& in) {
        const Point p = utilityOf(in.document()).GetPoint(QStringLiteral("指定点:"));
        ran << axPoint2lspPoint(p);
    });
    h.person.type(QStringLiteral("3,4"));
    h.win.commandInput()->setText(QStringLiteral("markit"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    EXPECT_EQ(ran, QStringList{QStringLiteral("3,4,0")});
    h.win.commandInput()->setText(QStringLiteral("nosuch"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("未知命令“NOSUCH”")));
}

TEST(CadWindow, HelpListsTheHostsCommandsWhereverItIsAsked)
{
    // the hint after an unknown command sends the person to F1
    const struct {
        const char* way;
        std::function<void(Host&)> ask;
    } ways[] = {
        {"F1 on the command line", [](Host& h) { QTest::keyClick(h.win.commandInput(), Qt::Key_F1); }},
        {"F1 over the drawing", [](Host& h) { QTest::keyClick(h.win.view(), Qt::Key_F1); }},
        {"HELP typed",
         [](Host& h) {
             h.win.commandInput()->setText(QStringLiteral("help"));
             QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
         }},
        {"? typed",
         [](Host& h) {
             h.win.commandInput()->setText(QStringLiteral("?"));
             QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
         }},
    };
    // Each way gets a fresh Host, so nothing from an earlier way is already in the history or the
    // list window.
    for (const auto& w : ways) {
        Host h;
        h.showing({0, 0}, {100, 100});
        w.ask(h);
        // The history is split into lines so that each command's row can be searched on its own.
        const QStringList lines = h.win.commandHistory()->toPlainText().split(QLatin1Char('\n'));
        // every command the scripts send, on a line of its own with a Chinese description
        for (const CommandRow& r : hostCommands()) {
            const QString& n = r.name;
            const std::string name = n.toStdString();
            // A history row holds one or more names, separated by ", ", before a tab, followed by
            // the description. The row counts for n when any of those names equals n exactly, so a
            // row "  A, B\t…" serves both A and B.
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
                return l.trimmed().section(QLatin1Char('\t'), 0, 0).split(QStringLiteral(", ")).contains(n);
            });
            ASSERT_NE(line, lines.end()) << w.way << ": " << name;
            EXPECT_TRUE(chinese(line->section(QLatin1Char('\t'), 1))) << w.way << ": " << name;
            // and in the list's own window
            ASSERT_NE(h.win.helpList(), nullptr) << w.way;
            const QTableWidget* list = h.win.helpList()->list();
            // MatchContains also returns cells where n is only part of a longer name, so the
            // filter keeps cells in even columns whose ", "-separated names include n itself. The
            // description sits in the next column, so the table holds name and description pairs
            // side by side.
            const auto shown = list->findItems(n, Qt::MatchContains);
            const auto row = std::find_if(shown.begin(), shown.end(), [&](const QTableWidgetItem* i) {
                return i->column() % 2 == 0 && i->text().split(QStringLiteral(", ")).contains(n);
            });
            ASSERT_NE(row, shown.end()) << w.way << ": " << name;
            EXPECT_TRUE(chinese(list->item((*row)->row(), (*row)->column() + 1)->text())) << w.way << ": " << name;
        }
        // and the command line is ready for the next command
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("命令:"))) << w.way;
        // Help leaves no question waiting.
        EXPECT_FALSE(h.win.asking()) << w.way;
        // the descriptions start in one column of the history as its font draws
        // them, whatever its pitch
        const qsizetype heading = lines.indexOf(QStringLiteral("命令行认得的命令："));
        ASSERT_GE(heading, 0) << w.way;
        QTextDocument* doc = h.win.commandHistory()->document();
        QSet<int> columns;
        // The command rows are the blocks after the heading that start with two spaces, and the
        // loop stops at the first block that does not.
        for (QTextBlock b = doc->findBlockByNumber(int(heading)).next(); b.isValid() && b.text().startsWith(QStringLiteral("  "));
             b = b.next()) {
            // Text layout is lazy, so asking for the bounding rect gives the block's QTextLayout
            // its lines before lineForTextPosition is used.
            doc->documentLayout()->blockBoundingRect(b); // lays the block out
            // indexOf returns -1 for a row without a tab, which makes at 0 and stops the assertion
            // below. Otherwise at is the first character of the description.
            const int at = int(b.text().indexOf(QLatin1Char('\t'))) + 1;
            ASSERT_GT(at, 0) << w.way << ": " << b.text().toStdString();
            // This is that position's x in pixels, rounded. A set with a single value means every
            // description starts at the same pixel, however wide the names before the tab are
            // drawn.
            columns << qRound(b.layout()->lineForTextPosition(at).cursorToX(at));
        }
        EXPECT_EQ(columns.size(), 1) << w.way;
        // the list's window shows every row, none scrolled out of sight
        ASSERT_TRUE(h.win.helpList()->isVisible()) << w.way;
        // Lets the list window finish its layout before the rows' rectangles are measured.
        QApplication::processEvents();
        const QTableWidget* table = h.win.helpList()->list();
        // Each row's first cell must lie wholly inside the viewport, and the vertical scroll bar
        // must stay hidden.
        for (int r = 0; r < table->rowCount(); ++r)
            EXPECT_TRUE(table->viewport()->rect().contains(table->visualRect(table->model()->index(r, 0))))
                << w.way << ": row " << r;
        EXPECT_FALSE(table->verticalScrollBar()->isVisible()) << w.way;
        // and the history shows the list from its top
        const int top = h.win.commandHistory()->verticalScrollBar()->value();
        EXPECT_EQ(h.win.commandHistory()->document()->findBlockByNumber(top).text(), lines[heading]) << w.way;
    }
}

// Each command of the table, typed bare at the window: its first question
// shows its prompt, in Chinese, on the prompt line and in the history.
TEST(CadWindow, EveryCommandAsksWithItsChinesePrompt)
{
    // help, the view's and undo's own, and stand-ins that read only what a script gives
    const QStringList asksNothing{QStringLiteral("?"),      QStringLiteral("BMSB"),   QStringLiteral("LINEWIDTH"),
                                  QStringLiteral("REDO"),   QStringLiteral("REDRAW"), QStringLiteral("REGEN"),
                                  QStringLiteral("U")};
    // The command list comes from a throwaway Host. Each command then gets a fresh Host holding
    // one line, so a command that asks for objects has something in the drawing.
    const std::vector<std::pair<QStringList, QString>> table = Host().app.commandList();
    for (const auto& [names, description] : table) {
        const std::string name = names.first().toStdString();
        Host h;
        h.ms().AddLine({0, 0, 0}, {10, 0, 0});
        h.showing({0, 0}, {100, 100});
        QString shown;
        // At the first question the callback records the prompt and presses Escape, which ends the
        // command, so at most one question is asked.
        h.person.then([&] {
            shown = h.win.promptLabel()->text();
            QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
        });
        h.win.commandInput()->setText(names.first());
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        // These commands run without asking anything, so for them asked must stay empty and the
        // prompt checks are skipped.
        if (asksNothing.contains(names.first())) {
            EXPECT_TRUE(h.person.asked.empty()) << name;
            continue;
        }
        // Exactly one question is asked, its prompt text is Chinese, and the same text was written
        // to the history.
        EXPECT_EQ(h.person.asked.size(), 1u) << name;
        EXPECT_TRUE(chinese(shown)) << name << ": " << shown.toStdString();
        EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(shown)) << name;
    }
}

// At a keyword-only question, an answer that is not a keyword, here a file path, is refused with
// "需要关键字。", and the same prompt is shown again. The second callback then cancels with Escape, so
// no plot is made.
TEST(CadWindow, AKeywordQuestionAsksAgainOnAnythingElse)
{
    const struct {
        const char* command;
        const char* prompt;
    } cases[] = {
        {"-PLOT", "是否需要详细打印配置？[是(Y)/否(N)] <否>:"},
        {"LAYER", "输入选项 [?/生成(M)/设置(S)/新建(N)/开(ON)/关(OFF)/颜色(C)/线型(L)/冻结(F)/解冻(T)/锁定(LO)/解锁(U)]:"},
    };
    for (const auto& c : cases) {
        Host h;
        h.showing({0, 0}, {100, 100});
        QStringList prompts;
        // Records the prompt label as it reads when each callback runs.
        const auto note = [&] { prompts << h.win.promptLabel()->text(); };
        h.person.then([&] {
            note();
            h.win.commandInput()->insert(QStringLiteral("d:\\out\\plan.pdf"));
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        });
        h.person.then([&] {
            note();
            QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
        });
        h.win.commandInput()->setText(QString::fromLatin1(c.command));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        const QString prompt = QString::fromUtf8(c.prompt);
        // Both callbacks saw the identical prompt text, including its full list of keywords.
        EXPECT_EQ(prompts, QStringList({prompt, prompt})) << c.command;
        EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("需要关键字。"))) << c.command;
        EXPECT_TRUE(h.app.plots().empty()) << c.command;
    }
}

TEST(CadWindow, DrawingAndModifyMenusRunTheCommands)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    // Top-level menus are keyed by their caption, including the mnemonic marker.
    QMap<QString, QMenu*> menus;
    for (QAction* a : h.win.menuBar()->actions())
        menus[a->text()] = a->menu();
    ASSERT_TRUE(menus.contains(QStringLiteral("绘图(&D)")));
    ASSERT_TRUE(menus.contains(QStringLiteral("修改(&M)")));
    // each menu holds exactly its rows, captioned as they say, a line between sections
    for (const auto& [menu, title] : {std::pair(CommandMenu::Draw, QStringLiteral("绘图(&D)")),
                                      std::pair(CommandMenu::Modify, QStringLiteral("修改(&M)"))}) {
        QStringList listed, rows;
        // Each action is written as its status tip, a space and its caption, and a separator as
        // "|". The status tip holds the command name, so the list compares directly with the
        // table's rows.
        for (QAction* a : menus[title]->actions())
            listed << (a->isSeparator() ? QStringLiteral("|") : a->statusTip() + QLatin1Char(' ') + a->text());
        // A "|" is added only when the section changes after this menu's first row. Rows in
        // sections 0, 0 and 1 read "A a", "B b", "|", "C c", with no separator before the first
        // row or after the last.
        int section = -1;
        for (const CommandRow& row : hostCommands())
            if (row.menu.menu == menu) {
                if (section >= 0 && row.menu.section != section)
                    rows << QStringLiteral("|");
                section = row.menu.section;
                rows << row.name + QLatin1Char(' ') + row.menu.label;
            }
        EXPECT_EQ(listed, rows) << title.toStdString();
    }

    // 圆: a click for the centre, a typed radius
    QAction* circle = nullptr;
    // The circle item is found by its status tip, which is the command name.
    for (QAction* a : menus[QStringLiteral("绘图(&D)")]->actions())
        if (a->statusTip() == QLatin1String("CIRCLE"))
            circle = a;
    ASSERT_NE(circle, nullptr);
    // The click gives the centre and the typed 5 the radius. The centre is known only to the pixel
    // the click lands on, hence the tolerance of 2 pixels.
    h.person.click(h.win.view()->toScreen({50, 50, 0})).type(QStringLiteral("5"));
    circle->trigger();
    ASSERT_EQ(h.ms().Count(), 1);
    EXPECT_DOUBLE_EQ(h.ms().Item(0)->Radius(), 5);
    EXPECT_NEAR(h.ms().Item(0)->Center().x, 50, 2 * h.pixel());

    // Ctrl+Z takes it back, Ctrl+Y gives it back, wherever the keys are typed
    QTest::keyClick(h.win.commandInput(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(h.ms().Count(), 0);
    QTest::keyClick(h.win.view(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(h.ms().Count(), 1);
}

// The history starts between 3 and 7 lines tall. When the dock named "commandLine" is given 20
// lines of height, the history takes at least 15 of them.
TEST(CadWindow, CommandHistoryGrowsWithItsSplitter)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    QPlainTextEdit* history = h.win.commandHistory();
    const int line = history->fontMetrics().lineSpacing();
    EXPECT_GE(history->height(), 3 * line);
    EXPECT_LE(history->height(), 7 * line);
    auto* dock = h.win.findChild<QDockWidget*>(QStringLiteral("commandLine"));
    ASSERT_NE(dock, nullptr);
    h.win.resizeDocks({dock}, {20 * line}, Qt::Vertical);
    // Lets the dock's resize reach the history before its height is read.
    QApplication::processEvents();
    EXPECT_GE(history->height(), 15 * line);
}

// Enter on an empty command input repeats the last command typed there, not the last one run.
// CIRCLE is typed with centre 1,1 and radius 2, and the script draws a polyline. Enter then runs
// CIRCLE again with the queued 3,3 and 1, so entity 2 is a circle centred at x = 3.
TEST(CadWindow, EnterRepeatsTheLastCommandThePersonTyped)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    h.person.type(QStringLiteral("1,1")).type(QStringLiteral("2"));
    h.win.commandInput()->setText(QStringLiteral("circle"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    // a toolbox's script in between is not what Enter repeats
    h.doc().SendCommand(QStringLiteral("PLINE\r0,0\r9,9\r\r"));
    h.person.type(QStringLiteral("3,3")).type(QStringLiteral("1"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    ASSERT_EQ(h.ms().Count(), 3);
    EXPECT_EQ(h.ms().Item(2)->kind(), EntityKind::Circle);
    EXPECT_DOUBLE_EQ(h.ms().Item(2)->Center().x, 3);
}

TEST(CadWindow, EnterAfterAnAliasRepeatsTheCommandTheAliasReached)
{
    Host h;
    // The alias file is written in GBK into the program's folder before the window is shown.
    test::writeGbk(QDir(paths::programDir()).filePath(QStringLiteral("acad.pgp")),
                   QStringLiteral("pl, *pline\r\nE, *erase\r\n"));
    h.showing({0, 0}, {100, 100});
    const auto enter = [&h](const QString& typed) {
        h.win.commandInput()->setText(typed);
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    };
    // Two points and an empty answer complete the polyline that "pl" starts.
    h.person.type(QStringLiteral("0,0")).type(QStringLiteral("5,5")).type(QString());
    enter(QStringLiteral("pl"));
    // a toolbox's script in between is not what Enter repeats
    h.doc().SendCommand(QStringLiteral("CIRCLE\r50,50\r1\r"));
    h.person.type(QStringLiteral("1,1")).type(QStringLiteral("6,6")).type(QString());
    // The empty Enter repeats PLINE, reached through "pl", rather than the script's CIRCLE, so
    // entity 2 is a polyline starting at x = 1.
    enter(QString());
    ASSERT_EQ(h.ms().Count(), 3);
    EXPECT_EQ(h.ms().Item(2)->kind(), EntityKind::LwPolyline);
    EXPECT_DOUBLE_EQ(h.ms().Item(2)->Coordinate(0).x, 1);
    // an alias of one letter, and Enter after it; L at 选择对象 takes the newest
    const auto last = [&h] {
        h.win.commandInput()->insert(QStringLiteral("L"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    };
    h.person.then(last);
    enter(QStringLiteral("E"));
    // E erases the newest polyline, leaving the first polyline and the circle.
    EXPECT_EQ(h.ms().Count(), 2);
    // the alias file changed since: Enter repeats the command E reached, not what E names now
    test::writeGbk(QDir(paths::programDir()).filePath(QStringLiteral("acad.pgp")),
                   QStringLiteral("pl, *pline\r\nE, *circle\r\n"));
    h.person.then(last);
    // The repeat still runs ERASE, so the count drops to 1; the transcript is printed if the check
    // fails.
    enter(QString());
    EXPECT_EQ(h.ms().Count(), 1) << h.app.transcript().toStdString();
}

// The short names: without an acad.pgp in the program's folder those of the
// usual alias file the toolbox writes; an acad.pgp there wins whole.
TEST(CadWindow, AliasesAreTheUsualOnesUntilAnAcadPgpIsThere)
{
    // The drawing starts with one line from (0,0) to (10,0). M, moving from (0,0) to (0,5), ends
    // it at (10,5). RO by 90 about (0,0) ends it at (0,10), and SC by 2 at (20,0). C and PL add an
    // entity and leave the line's end at (10,0). E with ALL leaves nothing.
    const struct {
        const char* name;
        const char* pgp; // the program folder's acad.pgp; none when null
        const char* typed;
        QStringList answers; // one to a question; '\r' ends a line within one
        int count;           // entities after it
        Point end;           // where the first line ends then
        bool unknown;        // said to be no command
    } cases[] = {
        {"M", nullptr, "M", {"ALL\r", "0,0", "0,5"}, 1, {10, 5, 0}, false},
        {"C", nullptr, "C", {"ALL\r", "0,0", "0,5", ""}, 2, {10, 0, 0}, false},
        {"E", nullptr, "E", {"ALL\r"}, 0, {}, false},
        {"RO", nullptr, "RO", {"ALL\r", "0,0", "90"}, 1, {0, 10, 0}, false},
        {"SC", nullptr, "SC", {"ALL\r", "0,0", "2"}, 1, {20, 0, 0}, false},
        {"PL", nullptr, "pl", {"0,0", "5,5", ""}, 2, {10, 0, 0}, false},
        {"pl of the file", "pl, *pline\r\n", "PL", {"0,0", "5,5", ""}, 2, {10, 0, 0}, false},
        {"M where the file has none", "pl, *pline\r\n", "M", {}, 1, {10, 0, 0}, true},
    };
    // The program folder's acad.pgp is removed at the start of every case, so a file written for
    // an earlier case never carries over.
    for (const auto& c : cases) {
        Host h;
        const QString pgp = QDir(paths::programDir()).filePath(QStringLiteral("acad.pgp"));
        QFile::remove(pgp);
        if (c.pgp)
            test::writeGbk(pgp, QString::fromUtf8(c.pgp));
        h.ms().AddLine({0, 0, 0}, {10, 0, 0});
        h.showing({-30, -30}, {30, 30});
        // Each answer is one queued callback, and a "\r" inside it splits it into lines entered in
        // turn. "ALL\r" types ALL and Enter, then an empty Enter that ends the selection.
        for (const QString& a : c.answers)
            h.person.then([&h, a] {
                for (const QString& line : a.split(QLatin1Char('\r'))) {
                    h.win.commandInput()->insert(line);
                    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
                }
            });
        h.win.commandInput()->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        const std::string history = h.win.commandHistory()->toPlainText().toStdString();
        // On failure, the history is printed to show what the command line said.
        EXPECT_EQ(h.ms().Count(), c.count) << c.name << "\n" << history;
        if (c.count > 0) {
            EXPECT_NEAR(h.ms().Item(0)->EndPoint().x, c.end.x, 1e-9) << c.name << "\n" << history;
            EXPECT_NEAR(h.ms().Item(0)->EndPoint().y, c.end.y, 1e-9) << c.name << "\n" << history;
        }
        // "未知命令" appears only when the typed name reached no command, as M does once an acad.pgp
        // without it is present.
        EXPECT_EQ(h.win.commandHistory()->toPlainText().contains(QStringLiteral("未知命令")), c.unknown)
            << c.name << "\n" << history;
    }
}

// Work that was no command typed here, ending with lines of its own in the
// history: the next command typed reads "命令: <name>" all the same.
TEST(CadWindow, TheNextCommandAfterWorkFromElsewhereHasItsPrompt)
{
    const struct {
        const char* name;
        std::function<void(Host&)> work;
    } cases[] = {
        {"a toolbox command",
         [](Host& h) {
             // A registry separate from the host's runs a command that adds a line and appends its
             // own text to the transcript, beginning and ending with a line break.
             CommandRegistry toolbox;
             toolbox.add(QStringLiteral("add250200tk"), [](Context& ctx) {
                 ctx.cad()->ActiveDocument().ModelSpace().AddLine({0, 0, 0}, {250, 200, 0});
                 ctx.cad()->appendTranscript(QStringLiteral("\r\n图框已加。\r\n"));
             });
             ASSERT_TRUE(toolbox.run(QStringLiteral("add250200tk"), h.context));
         }},
        {"a DWG's name opened",
         [](Host& h) {
             // The drawing is saved and closed, then opened through the dialog under a name ending
             // in .dwg. The history must report the opened drawing.
             h.doc().SaveAs(QStringLiteral("D:\\a.dxf"));
             ASSERT_TRUE(h.win.closeDrawing());
             h.home.answerOpen({QStringLiteral("D:\\a.dwg")});
             h.win.openDrawing();
             ASSERT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("已打开图形文件")));
         }},
    };
    for (const auto& c : cases) {
        Host h;
        h.showing({0, 0}, {100, 100});
        c.work(h);
        QApplication::processEvents();
        // The polyline gets one point and is then cancelled, so the history ends back at the
        // prompt.
        h.person.type(QStringLiteral("10,10")).key(Qt::Key_Escape);
        h.win.commandInput()->setText(QStringLiteral("PL"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        const QString history = h.win.commandHistory()->toPlainText();
        // Whatever the earlier work wrote, the typed command appears on its own line after "命令: ",
        // and the history ends with a fresh "命令: ".
        EXPECT_TRUE(history.contains(QStringLiteral("\n命令: PL\n"))) << c.name << "\n" << history.toStdString();
        EXPECT_TRUE(history.endsWith(QStringLiteral("\n命令: "))) << c.name << "\n" << history.toStdString();
    }
}
