#pragma once
#include "cad/dxf/dwg_source.h"
#include "cad/host/application.h"
#include "cad/host/command_controller.h"
#include "cad/ui/cad_scene.h"
#include "cad/ui/command_line.h"
#include "cad/ui/drag_feedback.h"
#include "platform/ui.h"

#include <QMainWindow>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <optional>

class QEventLoop;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;

namespace kelvor {

class BusyBox;
class CadView;
class RunError;
class CommandHelpWindow;

// The CAD host's own window: the active drawing over a command line. It
// shows and hides, maximises and comes to the front as commands tell the
// host; it hands the person's clicks and typing to its command controller,
// which answers the host's command-line questions, each question waiting in
// a nested event loop while the rest of the program takes no input. Closing
// it stops the host until a command starts it again. The host must outlive
// the window.
class CadHostWindow : public QMainWindow, private cad::HostView, private cad::CommandScreen {
    Q_OBJECT
public:
    CadHostWindow(cad::Application& app, Ui& ui, QWidget* parent = nullptr);
    ~CadHostWindow() override;

    cad::Application& application() { return app_; }
    CadView* view() const { return view_; }
    QLineEdit* commandInput() const { return line_->input(); }
    QPlainTextEdit* commandHistory() const { return line_->history(); }
    CommandHelpWindow* helpList() const { return line_->helpList(); } // F1's window, once shown
    QLabel* promptLabel() const { return line_->prompt(); }
    QLabel* typedAhead() const { return line_->ahead(); } // lines typed while it worked, not run yet
    // The status bar's X, Y of the pointer (of the snap while its marker shows).
    QLabel* coordinateReadout() const { return coordinates_; }
    DrawingScene& scene() { return scene_; }
    // What is being asked; none while no question waits.
    std::optional<cad::Asking> asking() const { return controller_.asking(); }

    // The host's own menu commands.
    void newDrawing();
    void openDrawing();
    bool saveDrawing();
    bool saveDrawingAs();
    // Closes the active drawing, asking first to save its changes.
    bool closeDrawing();
    // Asks whether to save a modified drawing: true when it was saved or
    // may be discarded, false to keep it (Cancel, or the save failed).
    bool confirmDiscard(cad::Document& doc);
    void zoomExtents();
    // Starts the host when it is stopped, shows its window in front and,
    // given a drawing, opens it (or brings it forward when already open).
    void startOrShow(const QString& drawing = QString());
    // The busy box while a command works, wherever it shows; none else.
    QWidget* busyBox() const;
    // Opening, saving and the person's commands show their progress in the
    // drawing's own view (a toolbox command's over the window it was given
    // in) once they take longer than this (milliseconds;
    // tests make it 0).
    void setProgressDelay(int ms) { progressDelay_ = ms; }
    // Shown again no sooner than this after it was last shown (tests make
    // it 0: each step shows it, however fast the build).
    void setProgressEvery(int ms) { progressEvery_ = ms; }

    // A menu item's macro: leading Esc characters cancel the question
    // waiting, a blank or ';' is Enter; a macro without a closing Enter is
    // left on the command line for the person to finish.
    void runMenuMacro(const QString& macro);
    // The menus commands added to the host's menu bar, in its order.
    const std::vector<QMenu*>& hostMenus() const { return hostMenus_; }

    // Answers one command-line question (the window's input source).
    cad::Input ask(cad::Asking asking, const QString& prompt);

signals:
    // A question now waits for the person (tests drive the window here).
    void questionAsked(cad::Asking asking);
    // The host started or stopped.
    void runningChanged(bool running);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hostChanged(Change what) override;
    void entityChanged(cad::Document& doc, cad::Entity* entity, bool gone) override;
    void movedRigidly(cad::Document& doc, const std::vector<cad::Entity*>& entities, const cad::Affine& motion) override;
    void transcriptAppended(const QString& text) override;
    std::optional<cad::Box> shownArea() const override;
    std::optional<double> pickBox() const override;
    // A toolbox command's long work shows as the person's commands' does.
    void commandRunning(const QString& name, bool starting) override;
    bool stopAsked() override;
    void working() override { workStep(); }
    void dragFrom(const std::optional<cad::Point>& base) override;
    void ghost(cad::GhostKind kind, const std::vector<cad::Entity*>& entities) override;
    void sketch(const cad::Shape& given) override;

    // Saves under its name; when the file changed on disk meanwhile, asks:
    // 是 saves over, 否 offers another name (in a close: closes unsaved),
    // 取消 leaves it (in a close: goes back). True when the drawing was saved
    // or, in a close, may go.
    bool saveDocument(cad::Document& doc, bool closing = false);
    void said(const QString& line); // a line of its own, the prompt after it
    // A file the host could not open or save: why, once at the command line
    // and once in a box (`failed` heads both, the file's name after it).
    void refuse(const QString& failed, const QString& path, const RunError& e);
    // Opens the drawing, or shows it when open already; a refusal is told.
    void openOrShow(const QString& path);
    bool saveDocumentAs(cad::Document& doc);
    // The window in front, what is typed going to its command line.
    void takeKeys();
    void showDocument();
    void refreshCaption();
    void applyWindowState();
    // The command line docked under the drawing.
    void buildCommandLine();
    // F1: the host's commands in the command-line history.
    void showCommandHelp();
    void paintOverlay(QPainter& p);
    bool ownsWidget(QObject* o) const;
    void fillDocumentsMenu();
    void fillHostMenus();
    void setBusyMenus(bool waiting);
    void buildDrawingMenus();
    // Runs command text for the person: past the progress delay, what it
    // changes keeps the window painted, with the command's name in the
    // progress panel, and the drawing is painted anew when it ends. The time
    // a question waits does not count.
    void runForPerson(const QString& text);
    void startWork(const QString& name);
    void endWork(); // the progress gone, the drawing painted anew
    void workStep();
    // Keys that act on the drawing outside a question: Ctrl+Z, Ctrl+Y, F3,
    // Delete (erases the entities picked).
    bool drawingKey(QKeyEvent* k);
    void onClick(QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void onMove(QPointF at);
    cad::PointerAt pointer(const QPointF& at, Qt::KeyboardModifiers modifiers = {}) const;
    // Enter at the typed line (or the space bar where it is Enter).
    void submitTyped(bool bySpace = false);
    // Esc: also stops the long change of a command at work.
    void escapeKey();

    // What the controller shows and where its questions wait.
    void prompt(const QString& text) override;
    void promptIdle() override;
    void historyIdle() override;
    void echo(const QString& text) override;
    void answered(const QString& echo) override;
    void highlight(const std::vector<cad::Entity*>& entities) override;
    void overlayChanged() override;
    void readout(const cad::Point& p) override;
    cad::Entity* entityAt(const cad::Point& p, double reach) override;
    double pixels(double n) const override;
    bool mayAsk() override;
    void questionStarts() override;
    void wait(cad::Asking asking) override;
    void questionEnds() override;
    void run(const QString& text) override;
    void setTyped(const QString& text) override;
    QString takeTyped() override;
    void clearTyped() override;
    void beep() override;
    void later(std::function<void()> f) override;
    void typedAhead(const QStringList& lines) override;
    // Work from elsewhere ended (a toolbox command, a drawing opened): the
    // history ready for the next command.
    void idleAgain();
    // A shortcut of the window typed while it works: kept in order with the
    // lines typed, to run in its turn; false when it is none of the window's.
    bool keepShortcut(const QKeyEvent& k);

    cad::Application& app_;
    Ui& ui_;
    // Where the last drawing opened or saved here lies: a new drawing's
    // save-as starts there (in D:\ before any).
    QString lastFolder_;
    DrawingScene scene_;
    CadView* view_ = nullptr;
    CommandLine* line_ = nullptr;
    QLabel* coordinates_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* docsMenu_ = nullptr;
    std::vector<QMenu*> hostMenus_;
    bool menusDue_ = false;
    QEventLoop* loop_ = nullptr;
    bool syncing_ = false;
    bool closing_ = false;
    int progressDelay_ = 500;
    int progressEvery_ = 100;
    QElapsedTimer workClock_; // valid while a command the person gave runs, between its questions
    QTimer workTimer_;        // steps the work along when it lets events through
    std::optional<cad::DwgWaitingScope> workDwg_;
    qint64 workShownAt_ = -1;
    QString workLabel_;
    QPointer<QWidget> workOver_; // the other window a toolbox command was given in
    QPointer<BusyBox> workBox_;  // its busy box there
    bool bracketWork_ = false; // the work was started by a command's bracket, not by the person
    bool stoppable_ = false;   // the command under way asks whether to stop: Esc is watched
    bool stop_ = false;        // Esc was pressed while it worked
    bool captionMarked_ = false; // the caption marks the drawing changed
    QPointF hover_;
    cad::CommandController controller_{app_, *this};
    DragFeedback drag_;
};

} // namespace kelvor
