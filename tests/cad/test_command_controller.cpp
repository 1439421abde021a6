// The command line's questions answered from a screen's events, with no
// window: a scripted screen hands the controller typed text, clicks, drags
// and keys, and keeps what it is told to show.
#include "cad/host/command_controller.h"
#include "cad/cmdline/input_source.h"
#include "cad/model/selection_set.h"
#include "cad_host.h"

#include <gtest/gtest.h>

#include <deque>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

// One thing the person does.
struct Act {
    // Shift is a shift-click and Right a right-button click. Drag and Release start and end a
    // pressed-button drag, and Macro hands text to the controller as a menu macro.
    enum Kind { Type, Click, Shift, Right, Drag, Release, Esc, Macro } kind;
    QString text;
    Point at;
};

// These helpers build one act each; the point's z is always 0.
Act typed(const QString& t) { return {Act::Type, t, {}}; }
Act click(double x, double y) { return {Act::Click, {}, {x, y, 0}}; }
Act drag(double x, double y) { return {Act::Drag, {}, {x, y, 0}}; }
Act release(double x, double y) { return {Act::Release, {}, {x, y, 0}}; }
const Act esc{Act::Esc, {}, {}};

// The screen: a pixel is 0.01 drawing units, picks find what the drawing
// holds there, and each wait plays the acts queued until the question is
// answered (Esc when they run out, so a wrong script fails at once). In a
// burst it plays them all at the first wait, as keys typed ahead arrive.
struct ScriptedScreen : CommandScreen {
    // The application reference lets picks look into its active document and run() execute command
    // text there.
    explicit ScriptedScreen(Application& a)
        : app(a)
    {
    }
    void prompt(const QString& text) override { shownPrompt = text; }
    // After every answered question the prompt must fall back to this idle text, as each case
    // below checks.
    void promptIdle() override { shownPrompt = QStringLiteral("命令:"); }
    // This adds the idle prompt to the history with a trailing blank, so a finished command leaves
    // the history ending in "命令: ".
    void historyIdle() override { history += QStringLiteral("命令: "); }
    void echo(const QString& text) override { history += text; }
    // Each answered question adds its echo and a newline. That is why the expected histories below
    // are made of "\n"-ended lines.
    void answered(const QString& echo) override { history += echo + QLatin1Char('\n'); }
    void highlight(const std::vector<Entity*>& entities) override { highlighted = entities; }
    void overlayChanged() override {}
    void readout(const Point& p) override { readoutAt = p; }
    Entity* entityAt(const Point& p, double reach) override { return cad::entityAt(app.ActiveDocument(), p, reach); }
    // One pixel is 0.01 drawing units, so clicks 0.02 or 0.05 away from a line still reach it in
    // the cases below.
    double pixels(double n) const override { return n * 0.01; }
    bool mayAsk() override { return true; }
    void questionStarts() override {}
    // Playing an act can start a command whose own questions call wait again. Nested waits draw
    // from the same queue, so a script lists the answers of a whole command in order.
    void wait(Asking) override
    {
        // In a burst every queued act is played at once, even with no question open, so the
        // controller must hold the lines typed ahead for the questions to come.
        while (burst && !acts.empty()) {
            const Act a = acts.front();
            acts.pop_front();
            play(a);
        }
        // Acts are played only while a question stays open. When they run out the question is
        // escaped and left, so a short script ends as Esc instead of waiting forever.
        while (controller->asking()) {
            if (acts.empty()) {
                controller->escape();
                break;
            }
            const Act a = acts.front();
            acts.pop_front();
            play(a);
        }
    }
    void questionEnds() override {}
    void run(const QString& text) override { app.runCommandText(app.ActiveDocument(), text); }
    void setTyped(const QString& text) override { line = text; }
    // Reading the typed line empties it, so each line is taken once.
    QString takeTyped() override { return std::exchange(line, QString()); }
    void clearTyped() override { line.clear(); }
    void beep() override { ++beeps; }
    // Deferred work is only queued here; the tests call it by hand, in place of a later turn of an
    // event loop.
    void later(std::function<void()> f) override { due.push_back(std::move(f)); }

    // Typing sets the line and then presses Enter through the controller. Pointer acts pass the
    // point, the Shift state and the button.
    void play(const Act& a)
    {
        switch (a.kind) {
        case Act::Type:
            line = a.text;
            controller->enter();
            break;
        case Act::Click: controller->click({a.at, false, PointerAt::Left}); break;
        case Act::Shift: controller->click({a.at, true, PointerAt::Left}); break;
        case Act::Right: controller->click({a.at, false, PointerAt::Right}); break;
        case Act::Drag: controller->dragStarted({a.at, false, PointerAt::Left}); break;
        case Act::Release: controller->released({a.at, false, PointerAt::Left}, true); break;
        case Act::Esc: controller->escape(); break;
        case Act::Macro: controller->macro(a.text); break;
        }
    }

    Application& app;
    // The pointer stays null until the Bench links it, and wait and play use it without a check,
    // so it must be set before any act is played.
    CommandController* controller = nullptr;
    std::deque<Act> acts;
    bool burst = false;
    QString shownPrompt, history, line;
    std::vector<Entity*> highlighted;
    Point readoutAt;
    int beeps = 0;
    std::vector<std::function<void()>> due;
};

// Commands run through the application ask for input here. Their questions therefore go to the
// same controller and scripted screen as direct asks do.
struct ControllerInput : InputSource {
    explicit ControllerInput(CommandController& c)
        : controller(c)
    {
    }
    Input next(Asking asking, const QString& prompt) override { return controller.ask(asking, prompt); }
    CommandController& controller;
};

// Two lines, (0,0)-(10,0) and (0,5)-(10,5), before a controller on the scripted screen.
struct Bench {
    test::CadHost host;
    Entity* low = host.ms().AddLine({0, 0, 0}, {10, 0, 0});
    Entity* high = host.ms().AddLine({0, 5, 0}, {10, 5, 0});
    ScriptedScreen screen{host.app};
    CommandController controller{host.app, screen};
    Bench()
    {
        // The constructor closes the loop from screen back to controller. It shows the host's
        // drawing and routes the application's input through the controller.
        screen.controller = &controller;
        controller.showing(&host.doc());
        host.app.setInputSource(std::make_unique<ControllerInput>(controller));
    }
    // Any acts left from before are replaced. The ask then blocks in the screen's wait, which
    // plays these acts until the question is answered.
    Input ask(Asking asking, const QString& prompt, std::initializer_list<Act> acts)
    {
        screen.acts.assign(acts);
        return controller.ask(asking, prompt);
    }
};

} // namespace

TEST(CommandController, EachQuestionKindIsAnsweredFromTheScreensEvents)
{
    enum Want { None, Low, High };
    const struct {
        const char* name;
        Asking asking;
        std::initializer_list<Act> acts;
        Input::Kind kind;
        // point holds a Point answer's point or an Entity answer's pick point.
        Point point;     // of a Point, the pick point of an entity
        Want entity;     // an Entity answer's
        QString text;    // a Text answer's
        QString history; // what the history shows of it
    } cases[] = {
        {"a typed point", Asking::Point, {typed(QStringLiteral("3,4"))}, Input::Kind::Point, {3, 4, 0}, None, QStringLiteral("3,4"),
         QStringLiteral("3,4\n")},
        {"a clicked point, echoed to the pixel", Asking::Point, {click(2.5, 7)}, Input::Kind::Point, {2.5, 7, 0}, None, {},
         QStringLiteral("2.50,7.00\n")},
        {"a typed override, then a click beside an end", Asking::Point, {typed(QStringLiteral("END")), click(9.95, 0.02)},
         Input::Kind::Point, {10, 0, 0}, None, {}, QStringLiteral("END\n10.00,0.00\n")},
        {"an override finding nothing waits for another click", Asking::Point,
         {typed(QStringLiteral("end")), click(5, 20), click(0.03, 4.98)}, Input::Kind::Point, {0, 5, 0}, None, {},
         QStringLiteral("end\n\n未找到捕捉点\np: 0.00,5.00\n")},
        {"a pick on an entity", Asking::Entity, {click(5, 0.02)}, Input::Kind::Entity, {5, 0.02, 0}, Low, {}, QStringLiteral("\n")},
        {"a pick with an override takes the snap as its pick point", Asking::Entity,
         {typed(QStringLiteral("MID")), click(5.05, 4.99)}, Input::Kind::Entity, {5, 5, 0}, High, {}, QStringLiteral("MID\n\n")},
        {"a pick on nothing", Asking::Entity, {click(5, 2)}, Input::Kind::EmptyPick, {5, 2, 0}, None, {},
         QStringLiteral("未选择对象。\n")},
        {"a typed point at an entity question picks there", Asking::Entity, {typed(QStringLiteral("5,5"))},
         Input::Kind::Entity, {5, 5, 0}, High, {}, QStringLiteral("5,5\n")},
        {"a keyword", Asking::Keyword, {typed(QStringLiteral(" Close "))}, Input::Kind::Text, {}, None,
         QStringLiteral("Close"), QStringLiteral("Close\n")},
        {"Enter for the default", Asking::Real, {typed(QString())}, Input::Kind::Enter, {}, None, {}, QStringLiteral("\n")},
        {"the right button is Enter", Asking::Real, {{Act::Right, {}, {1, 1, 0}}}, Input::Kind::Enter, {}, None, {},
         QStringLiteral("\n")},
        {"a string keeps its blanks", Asking::String, {typed(QStringLiteral(" a b "))}, Input::Kind::Text, {}, None,
         QStringLiteral(" a b "), QStringLiteral(" a b \n")},
        {"Esc", Asking::Point, {esc}, Input::Kind::Esc, {}, None, {}, QStringLiteral("*取消*\n")},
    };
    for (const auto& c : cases) {
        Bench b;
        const Input in = b.ask(c.asking, QStringLiteral("p:"), c.acts);
        EXPECT_EQ(in.kind, c.kind) << c.name;
        EXPECT_EQ(b.screen.history, c.history) << c.name;
        EXPECT_FALSE(b.controller.asking()) << c.name;
        EXPECT_EQ(b.screen.shownPrompt, QStringLiteral("命令:")) << c.name;
        // Only these kinds carry a point to compare.
        if (c.kind == Input::Kind::Point || c.kind == Input::Kind::Entity || c.kind == Input::Kind::EmptyPick) {
            EXPECT_NEAR(in.point.x, c.point.x, 1e-9) << c.name;
            EXPECT_NEAR(in.point.y, c.point.y, 1e-9) << c.name;
        }
        if (c.kind == Input::Kind::Text) {
            EXPECT_EQ(in.text, c.text) << c.name;
        }
        if (c.entity != None) {
            EXPECT_EQ(in.entity, (c.entity == Low ? b.low : b.high)->handleValue()) << c.name;
        }
        // In this table only the Esc answer is expected to be marked as shown.
        EXPECT_EQ(in.shown, c.kind == Input::Kind::Esc) << c.name;
    }
}

TEST(CommandController, SelectionsAreMadeByPicksBoxesAndWords)
{
    // These are bit flags: Both is Low|High, so each bit adds one line's handle to the expected
    // list.
    enum Want { Low = 1, High = 2, Both = 3 };
    const struct {
        const char* name;
        std::initializer_list<Act> acts;
        int chosen;
        QString said;
    } cases[] = {
        {"a pick", {click(5, 0.02), typed(QString())}, Low, QStringLiteral("找到 1 个，总计 1 个")},
        {"a pick twice counts one", {click(5, 0.02), click(6, 0.02), typed(QString())}, Low,
         QStringLiteral("找到 1 个（1 个重复），总计 1 个")},
        {"a pick taken back with Shift", {click(5, 0.02), click(5, 5), {Act::Shift, {}, {5, 5, 0}}, typed(QString())}, Low,
         QStringLiteral("删除 1 个，总计 1 个")},
        {"a window to the right holds what lies inside", {click(-1, -1), click(11, 1), typed(QString())}, Low, QString()},
        {"a crossing to the left meets both", {click(11, 6), click(5, -1), typed(QString())}, Both, QString()},
        {"a box dragged out", {drag(-1, 4), release(11, 6), typed(QString())}, High, QString()},
        {"typed corners", {typed(QStringLiteral("-1,4")), typed(QStringLiteral("11,6")), typed(QString())}, High, QString()},
        {"a word", {typed(QStringLiteral("ALL")), typed(QString())}, Both, QString()},
        {"W asks its corners", {typed(QStringLiteral("W")), click(-1, -1), click(11, 6), typed(QString())}, Both,
         QStringLiteral("找到 2 个")},
    };
    for (const auto& c : cases) {
        Bench b;
        const Input in = b.ask(Asking::Select, QString(), c.acts);
        ASSERT_EQ(in.kind, Input::Kind::Selection) << c.name << "\n" << b.screen.history.toStdString();
        // The expected list is built low first and compared with the sorted result. That holds
        // only while low's handle value is the smaller one.
        std::vector<quint64> want;
        if (c.chosen & Low)
            want.push_back(b.low->handleValue());
        if (c.chosen & High)
            want.push_back(b.high->handleValue());
        std::vector<quint64> got = in.selection;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << c.name << "\n" << b.screen.history.toStdString();
        EXPECT_TRUE(in.shown) << c.name;
        EXPECT_TRUE(b.screen.history.startsWith(QStringLiteral("选择对象: "))) << c.name;
        // An empty said string is contained in any history, so those cases check no message.
        EXPECT_TRUE(b.screen.history.contains(c.said)) << c.name << "\n" << b.screen.history.toStdString();
        EXPECT_TRUE(b.screen.highlighted.empty()) << c.name << ": the highlight goes with the question";
    }
}

// Picked before a command, the set is the editing command's selection,
// said once; Esc forgets it instead.
TEST(CommandController, WhatIsPickedIdleGoesToTheNextEditingCommand)
{
    Bench b;
    // A click with no question open picks the low line and highlights it.
    b.screen.play(click(5, 0.02));
    ASSERT_EQ(b.screen.highlighted, std::vector<Entity*>{b.low});
    // MOVE takes the idle pick as its selection, so its two point questions take 0,0 and 1,2. Only
    // the low line moves, from (0,0) to (1,2).
    b.screen.acts = {typed(QStringLiteral("0,0")), typed(QStringLiteral("1,2"))};
    b.screen.play(typed(QStringLiteral("MOVE")));
    EXPECT_EQ(b.low->StartPoint(), (Point{1, 2, 0}));
    EXPECT_EQ(b.high->StartPoint(), (Point{0, 5, 0})) << "not picked";
    EXPECT_EQ(b.screen.history.count(QStringLiteral("找到 1 个")), 1) << b.screen.history.toStdString();
    EXPECT_TRUE(b.screen.history.endsWith(QStringLiteral("命令: "))) << b.screen.history.toStdString();

    // Enter at the empty line repeats the command: now nothing is picked, so it asks
    b.screen.acts = {click(5, 4.99), typed(QString()), typed(QStringLiteral("0,0")), typed(QStringLiteral("0,1"))};
    b.screen.play(typed(QString()));
    EXPECT_EQ(b.high->StartPoint(), (Point{0, 6, 0})) << b.screen.history.toStdString();

    // The box from (-1,-1) to (12,7) holds both lines.
    b.screen.play(drag(-1, -1));
    b.screen.play(release(12, 7));
    EXPECT_EQ(b.screen.highlighted.size(), 2u) << "a box with no command picks too";
    b.screen.play(esc);
    EXPECT_TRUE(b.screen.highlighted.empty());
    EXPECT_TRUE(b.controller.idlePicked().empty());
}

// A menu's macro cancels the question waiting only when it starts with Esc;
// its command runs once the cancelled one has unwound.
TEST(CommandController, AMacroCancelsTheQuestionOnlyWhenItSaysSo)
{
    const struct {
        const char* macro;
        int beeps;
        Input::Kind answer;
        int due; // commands left to run after the question
    } cases[] = {{"_ERASE ", 1, Input::Kind::Point, 0}, {"\x1b\x1b_ERASE ", 0, Input::Kind::Esc, 1}};
    for (const auto& c : cases) {
        Bench b;
        const Input in = b.ask(Asking::Point, QStringLiteral("p:"),
                               {{Act::Macro, QString::fromLatin1(c.macro), {}}, typed(QStringLiteral("1,1"))});
        EXPECT_EQ(in.kind, c.answer) << c.macro;
        EXPECT_EQ(b.screen.beeps, c.beeps) << c.macro;
        ASSERT_EQ(int(b.screen.due.size()), c.due) << c.macro;
        if (c.due) {
            // The deferred ERASE asks for a selection once it runs: the click picks the low line
            // and Enter ends it.
            b.screen.acts = {click(5, 0.02), typed(QString())};
            b.screen.due.front()();
            EXPECT_TRUE(b.low->isErased()) << c.macro << "\n" << b.screen.history.toStdString();
        }
    }
}

// Typed without waiting for the prompts: each line goes to the next question
// in order, what follows the command's last answer runs after it, and Esc
// cancels the command at once with what was typed ahead of it.
TEST(CommandController, WhatIsTypedAheadGoesToTheQuestionsInOrder)
{
    const struct {
        const char* name;
        std::initializer_list<Act> after; // typed at once, after MOVE
        Point low;                        // where the low line starts then; none when erased
        bool erased;
        bool cancelled;
    } cases[] = {
        {"the whole MOVE",
         {typed(QStringLiteral("ALL")), typed(QString()), typed(QStringLiteral("0,0")), typed(QStringLiteral("-300,-300"))},
         {-300, -300, 0}, false, false},
        {"the next command after it",
         {typed(QStringLiteral("ALL")), typed(QString()), typed(QStringLiteral("0,0")), typed(QStringLiteral("1,0")),
          typed(QStringLiteral("ERASE")), typed(QStringLiteral("ALL")), typed(QString())},
         {}, true, false},
        {"Esc after the selection", {typed(QStringLiteral("ALL")), typed(QString()), typed(QStringLiteral("0,0")), esc},
         {0, 0, 0}, false, true},
    };
    for (const auto& c : cases) {
        Bench b;
        // The burst must be set before MOVE is typed so that its first question finds every
        // following line already typed.
        b.screen.burst = true;
        b.screen.acts.assign(c.after);
        b.screen.play(typed(QStringLiteral("MOVE")));
        const std::string history = b.screen.history.toStdString();
        EXPECT_EQ(b.low->isErased(), c.erased) << c.name << "\n" << history;
        if (!c.erased) {
            EXPECT_EQ(b.low->StartPoint(), c.low) << c.name << "\n" << history;
            // ALL moved both lines by the same offset, so the high line stays 5 above the low one.
            EXPECT_EQ(b.high->StartPoint(), (Point{c.low.x, c.low.y + 5, 0})) << c.name << "\n" << history;
        }
        EXPECT_EQ(b.screen.history.contains(QStringLiteral("*取消*")), c.cancelled) << c.name << "\n" << history;
        EXPECT_FALSE(b.controller.busy()) << c.name;
        EXPECT_TRUE(b.screen.history.endsWith(QStringLiteral("命令: "))) << c.name << "\n" << history;
    }
}

// Lines typed while work went on that was no command's own (a drawing
// opening, the toolbox's command) run before a line typed after it ends,
// though the screen has not yet had its turn to run them.
TEST(CommandController, WhatWasTypedWhileWorkWentOnComesBeforeWhatFollowsIt)
{
    Bench b;
    // ERASE is typed while work marked as no command's own is going on, so it is held instead of
    // run.
    b.controller.working(true);
    b.screen.play(typed(QStringLiteral("ERASE")));
    b.controller.working(false);
    b.screen.burst = true;
    b.screen.acts = {typed(QString())};
    // The held ERASE must run before ALL. Only then does ALL answer its selection and the queued
    // Enter end it, with no cancel in the history.
    b.screen.play(typed(QStringLiteral("ALL")));
    // The deferred work is taken out whole, so anything deferred while it runs stays queued and is
    // not run here.
    for (const auto& f : std::exchange(b.screen.due, {}))
        f();
    const std::string history = b.screen.history.toStdString();
    EXPECT_TRUE(b.low->isErased()) << history;
    EXPECT_TRUE(b.high->isErased()) << history;
    EXPECT_FALSE(b.screen.history.contains(QStringLiteral("*取消*"))) << history;
    EXPECT_TRUE(b.screen.history.endsWith(QStringLiteral("命令: "))) << history;
}
