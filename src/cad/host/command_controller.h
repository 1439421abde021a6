#pragma once
#include "cad/cmdline/ask.h"
#include "cad/cmdline/object_selector.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace kelvor::cad {

class Application;

// What the command line shows and where it waits, as the controller tells
// it: the drawing window, or a scripted stand-in in tests.
class CommandScreen {
public:
    virtual ~CommandScreen() = default;
    virtual void prompt(const QString& text) = 0; // the prompt before the typed line
    virtual void promptIdle() = 0;                // "命令:" as the prompt
    virtual void historyIdle() = 0;               // "命令: " in the history, ready for the next command
    virtual void echo(const QString& text) = 0;   // to the history
    // An answer went to the question: the history follows its end again and
    // shows echo on a line of its own; the wait ends.
    virtual void answered(const QString& echo) = 0;
    virtual void highlight(const std::vector<Entity*>& entities) = 0;
    // What follows the pointer changed (a box, the snap marker): painted anew.
    virtual void overlayChanged() = 0;
    virtual void readout(const Point& p) = 0; // the pointer's X, Y
    // The entity a pick at p within reach takes, as the drawing is shown.
    virtual Entity* entityAt(const Point& p, double reach) = 0;
    virtual double pixels(double n) const = 0; // n pixels of the view, in drawing units

    // A question may be put (the screen is not closing, the host runs).
    virtual bool mayAsk() = 0;
    virtual void questionStarts() = 0; // before its prompt: the screen comes forward
    // Waits until answered() (none when the answer came meanwhile).
    virtual void wait(Asking asking) = 0;
    virtual void questionEnds() = 0;

    // Runs command text for the person; a question it asks comes back here.
    virtual void run(const QString& text) = 0;
    virtual void setTyped(const QString& text) = 0; // the typed line, to be finished
    virtual QString takeTyped() = 0;                // the typed line, emptied
    virtual void clearTyped() = 0;
    virtual void beep() = 0;
    virtual void later(std::function<void()> f) = 0; // once what runs now has unwound
    // The lines typed while the command worked that have not run yet, each
    // time they change (none: empty).
    virtual void typedAhead(const QStringList& lines) { (void)lines; }
};

// A pointer's place on the drawing as the screen hands it over.
struct PointerAt {
    enum Button { Left, Right, Other };
    Point at;           // in drawing units
    bool shift = false; // Shift held: a pick removes from the set
    Button button = Left;
};

// The box a selection is being drawn with, corner to pointer.
struct SelectionBox {
    Point from, to;
    bool crossing = false; // green and dashed; else a window, blue
};

// The question the controller waits on. Outside its class: clang cannot
// see a nested class's member defaults while the class is still being
// declared, and std::optional of it would not be default-constructible there.
struct WaitingQuestion {
    Asking asking = Asking::Keyword;
    Input result;
    bool answered = false;
    // on-screen selection; the selector once a keyword was typed (W, C, R ...)
    std::vector<Entity*> chosen;
    std::optional<ObjectSelector> selector;
    bool boxing = false;
    Point boxStart;
    std::optional<int> snap; // an object snap typed for the next pick (END, NEA, NON ...)
};

// The command line's questions answered from a screen's events: typed text
// (points, keywords, defaults, snap overrides), clicks and drags (points
// snapped, picks, selections by pick and box), Esc and Enter, and the
// answers given before a command asks. Outside a question it keeps what is
// picked on the idle drawing for the next editing command. It needs no
// widget: the screen shows what it is told and waits where it is told.
class CommandController {
public:
    CommandController(Application& app, CommandScreen& screen);

    // The drawing shown changed: what was picked on the last one is dropped.
    void showing(Document* doc);
    // Answers one question (the screen's input source). Esc when a question
    // waits already or the screen cannot ask.
    Input ask(Asking asking, const QString& prompt);
    // What is being asked; none while no question waits.
    std::optional<Asking> asking() const;
    bool waiting() const { return pending_.has_value(); }
    // The space bar is Enter but at a string question.
    // While busy it ends a line too: the question it goes to decides.
    bool spaceIsEnter() const { return busy() || (pending_ && pending_->asking != Asking::String); }

    // Enter (or the space bar where it is Enter): the typed line is an
    // answer, or a command (Enter at an empty line repeats the last). While
    // a command works between its questions the line is kept, in order, for
    // the questions to come and, once the command ends, the commands after.
    void enter(bool bySpace = false);
    // Esc: a box given up, the idle picks forgotten, else the question
    // cancelled. While the command works: what was typed ahead is dropped
    // and its next question is cancelled.
    void escape();
    // Between a command's questions: typed lines wait for the next one.
    bool busy() const { return pending_ ? pending_->answered : running_ > 0; }
    // A shortcut typed while busy (shown as `shown`): kept in order with
    // the lines typed, `act` runs in its turn.
    void shortcut(const QString& shown, std::function<void()> act);
    // Work that is no command the person gave starts or ends: a command
    // run from elsewhere (the toolbox), a drawing opening. Lines typed
    // meanwhile run once it ends, before any typed after.
    void working(bool starts);
    // Delete on an empty line: the idle picks erased; false when none.
    bool erasePicked();
    // A menu item's macro: leading Esc characters cancel the question
    // waiting, a blank or ';' is Enter; a macro without a closing Enter is
    // left on the typed line for the person to finish.
    void macro(const QString& text);
    // A command from the drawing menus: at a question it cancels it first.
    void command(const QString& name);
    // The screen closes: the question waiting is cancelled, unshown.
    void closing();

    void click(const PointerAt& p); // the right button is Enter
    void dragStarted(const PointerAt& p);
    void released(const PointerAt& p, bool dragged);
    void hover(const Point& at);
    // F3: the running object snaps off and on (OSMODE's 16384), said in the history.
    void toggleRunningSnaps();
    // The point PER and TAN are measured from, as the command drags from it.
    void setBase(const std::optional<Point>& base) { base_ = base; }

    // PICKBOX pixels in drawing units, three at the least.
    double pickReach() const;
    // What the overlay shows: the box being drawn (to the pointer), the
    // snap under the pointer (its OSMODE bit, 0 for none) and whether the
    // command drags.
    std::optional<SelectionBox> box() const;
    int hoverSnap() const { return hoverSnap_; }
    int shownSnap() const { return pending_ && (pending_->asking == Asking::Point || pending_->snap) ? hoverSnap_ : 0; }
    const Point& hoverPoint() const { return hoverPoint_; }
    bool dragging() const { return pending_ && pending_->asking == Asking::Point; }
    const std::vector<Entity*>& idlePicked() const { return idlePicked_; }

private:
    using Pending = WaitingQuestion;

    void answer(const Input& in, const QString& echo);
    void cancel();
    void answerTyped(const QString& raw);
    void playTypedAhead();
    void ranCommand();
    void dropHeld(); // the command is done with its selection
    void runPersonsCommand(const QString& text);
    double aperture() const;
    Point snapped(const Point& at, int* kind) const;
    void pickEntityAt(const Point& p, const Point& pickPoint, const QString& echo);
    void selectAt(const PointerAt& p);
    void startBox(const Point& corner);
    void endBox(const Point& end);
    void takeSelector();
    void showSelection();
    void pickIdle(Entity* e, bool remove);
    void endIdleBox(const Point& at);
    void setIdlePicked(std::vector<Entity*> picked);
    Input idleSelection() const;

    Application& app_;
    CommandScreen& screen_;
    Document* doc_ = nullptr;
    std::optional<Pending> pending_;
    QString prompt_;
    std::deque<Input> prepared_; // answers to the questions a command is about to ask
    QString lastCommand_;        // the last command the person gave, for Enter
    // A line typed while the command worked, and whether the space bar ended
    // it; or a shortcut typed then.
    struct TypedLine {
        QString text;
        bool bySpace = false;
        std::function<void()> shortcut;
    };
    void showAhead() const;
    std::deque<TypedLine> typedAhead_;
    bool cancelAhead_ = false; // Esc while the command worked: its next question is cancelled
    int running_ = 0;          // commands under way (nested: a script's, the toolbox's)
    bool held_ = false;        // a selection the command took is highlighted until it ends
    std::vector<Entity*> idlePicked_; // picked while no command runs
    std::optional<Point> idleBoxFrom_;
    Point pointer_;
    std::optional<Point> base_;
    int hoverSnap_ = 0;
    Point hoverPoint_;
};

} // namespace kelvor::cad
