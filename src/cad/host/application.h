#pragma once
#include "cad/cmdline/answer_source.h"
#include "cad/cmdline/ask.h"
#include "cad/cmdline/command_line_host.h"
#include "cad/model/document.h"
#include "cad/model/plot_devices.h"

#include "cad/host/aliases.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kelvor::cad {

class Application;
struct DrawingFile;

// The host's window, when one is shown: told what commands do to the host
// and its drawings, so that it can show it. Called on the commands' thread.
class HostView {
public:
    enum Change { Visibility, WindowState, Activation, View, Documents, Running, Regen, Menus };
    virtual ~HostView() = default;
    virtual void hostChanged(Change what) = 0;
    // An entity of doc was added or changed, or (gone) erased.
    virtual void entityChanged(Document& doc, Entity* entity, bool gone) = 0;
    // A set carried by one turn and shift (DocumentHost::movedRigidly).
    virtual void movedRigidly(Document& doc, const std::vector<Entity*>& entities, const Affine& motion)
    {
        (void)motion;
        for (Entity* e : entities)
            entityChanged(doc, e, false);
    }
    virtual void transcriptAppended(const QString& text) = 0;
    // The part of the drawing the window shows now (after the person's own
    // zooms and pans); none when it shows nothing.
    virtual std::optional<Box> shownArea() const { return std::nullopt; }
    // How far a click's pick box reaches there, in drawing units.
    virtual std::optional<double> pickBox() const { return std::nullopt; }
    // A command, of the command line or of the toolbox, starts or ends
    // (outermost brackets only).
    virtual void commandRunning(const QString& name, bool starting)
    {
        (void)name;
        (void)starting;
    }
    // Esc was pressed while a command's long change ran (DocumentHost::stopAsked).
    virtual bool stopAsked() { return false; }
    virtual void working() {} // DocumentHost::working
    // What follows the pointer, as the drawings tell their host (DocumentHost).
    virtual void dragFrom(const std::optional<Point>& base) { (void)base; }
    virtual void ghost(GhostKind kind, const std::vector<Entity*>& entities)
    {
        (void)kind;
        (void)entities;
    }
    virtual void sketch(const Shape& given) { (void)given; }
};

// The answers that follow a command name in a command-line text, one per
// carriage return. A handler takes what it needs; what it leaves is read as
// the next command.
// The first line of the command list HELP shows.
inline const QString kCommandHelpHeading = QStringLiteral("命令行认得的命令：");

class CommandInput : public AnswerSource {
public:
    CommandInput(Document& doc, std::vector<Given> items)
        : doc_(doc)
        , items_(std::move(items))
    {
    }
    bool atEnd() const { return pos_ >= items_.size(); }
    QString peek() const { return atEnd() ? QString() : items_.at(pos_).text; }
    // Answers typed next, before the rest (a blank ends a command name).
    void pushFront(const QStringList& items)
    {
        for (qsizetype i = 0; i < items.size(); ++i)
            items_.insert(items_.begin() + pos_ + i, given::typed(items.at(i)));
    }
    // Questions are asked with ask(in, Question...); what follows are the
    // answers as they come, for a command that reads them itself.

    // The next answer with its value: a script's text is read where it is
    // taken (Input::typed); when the text has run out the host's input
    // source answers. Esc fails Cancelled. `word`: a script's answer ends
    // at a blank, as at Enter, and the rest is read next.
    Input next(Asking asking, const QString& prompt = QString(), bool word = false)
    {
        return next(asking, prompt, word, nullptr);
    }
    Input next(Asking asking, const QString& prompt, bool word, const Point* base) override;
    // The next answer as text (a name, a keyword, a number as typed); Enter
    // is "". Points, picks and selections take next().
    QString nextText(Asking asking = Asking::Keyword, const QString& prompt = QString());
    // The next answer up to a blank, which ends it as Enter does (the rest
    // is read next; a trailing blank adds nothing): numbers and keywords of
    // a script line. Texts, names and paths take nextText.
    QString nextWord(Asking asking = Asking::Keyword, const QString& prompt = QString());
    Input text(Asking asking, const QString& prompt, bool word) override;
    // The point an answer gives: a pick lands where the running object snaps
    // put it; typed, "x,y[,z]" or, given a base, "@dx,dy[,dz]" from it. None
    // for anything else.
    std::optional<Point> pointOf(const Input& in, const Point* base = nullptr) override;
    // The entity an Entity answer names (fails NotFound for a handle no
    // entity has), or what lies under a Point answer, within the pick box.
    Entity* entityOf(const Input& in) override;
    // The entities of a Selection answer that are still in the drawing.
    std::vector<Entity*> entitiesOf(const Input& in) { return cad::entitiesOf(doc_, in); }
    Document& document() override { return doc_; }
    // The last question was cancelled by an Esc the person saw answered.
    bool escShown() const { return escShown_; }

private:
    Input nextRaw(Asking asking, const QString& prompt, bool word); // next, snap overrides aside
    const Given& takeItem(const QString& prompt); // the script's next answer, echoed
    QString firstWord(const QString& text);       // the rest is read next
    Document& doc_;
    std::vector<Given> items_;
    size_t pos_ = 0;
    bool escShown_ = false;
};

using CommandHandler = std::function<void(CommandInput&)>;

// Parses an entity expression: (handent "H") or (list(handent "H")(list x y z)).
Entity* entityFromExpression(Document& doc, const QString& text, Point* pick = nullptr);

struct MenuItem {
    QString label, macro, HelpString;
    bool separator = false;
};

class PopupMenu {
public:
    QString Name() const { return name_; }
    int Count() const { return int(items_.size()); }
    MenuItem& AddMenuItem(int index, const QString& label, const QString& macro);
    void AddSeparator(int index);
    void InsertInMenuBar(int index);
    const std::vector<MenuItem>& items() const { return items_; }
    bool onMenuBar() const;
    PopupMenu(Application* app, const QString& name)
        : app_(app)
        , name_(name)
    {
    }

private:
    Application* app_;
    QString name_;
    std::vector<MenuItem> items_;
};

class MenuGroup {
public:
    QString Name() const { return name_; }
    PopupMenu& MenusAdd(const QString& name);
    int MenusCount() const { return int(menus_.size()); }
    PopupMenu& MenusItem(int index);
    MenuGroup(Application* app, const QString& name)
        : app_(app)
        , name_(name)
    {
    }

private:
    Application* app_;
    QString name_;
    std::vector<std::unique_ptr<PopupMenu>> menus_;
};

// The embedded CAD host as commands reach it through ctx.cad(). It starts
// running with one empty drawing. Visibility, window state, activations,
// zooms and redraws are recorded for tests; answers come from the input
// source (Esc for every question until one is set).
class Application : public CommandLineHost {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Running state: attach() fails with error 429 while stopped.
    bool running() const { return running_; }
    void setRunning(bool on);
    void attach() const;

    bool Visible() const { return visible_; }
    void setVisible(bool on);
    QString Caption() const;
    int WindowState() const { return windowState_; } // 1 normal, 2 minimised, 3 maximised
    void setWindowState(int state);
    // Brings the host window to the front when title is its caption; fails
    // with error 5 otherwise (as activating an unknown window does).
    void activate(const QString& title);
    int activations() const { return activations_; }
    void ZoomWindow(const Point& lowerLeft, const Point& upperRight);
    void ZoomExtents();
    void ZoomAll() { ZoomExtents(); }
    // Back to the view before the last zoom; false when there is none.
    bool ZoomPrevious();
    // The view a person sees: the window's when it shows one, else the last zoom's.
    Box currentView();
    // Paints the drawing again ("Redraw" among the events).
    void Redraw();
    // "ZoomWindow x1,y1 x2,y2", "ZoomExtents", "Visible 1", "WindowState 3",
    // "Activate <caption>", in order.
    const QStringList& events() const { return events_; }
    // Records a host event ("Regen", ...) for the same list.
    void noteEvent(const QString& event) { events_.append(event); }
    // A page plotted ("Plot <device> <file name>" among the events).
    void notePlot(const PlotPage& page);
    const std::vector<PlotPage>& plots() const { return plots_; }
    Box view() const { return view_; }
    // The last zoom was to the extents (a window shows them with a margin).
    bool viewIsExtents() const { return viewIsExtents_; }

    // Documents.
    Document& ActiveDocument(); // fails NotFound when none is open
    bool hasDocument() const { return active_ != nullptr; }
    Document& DocumentsAdd();
    // What open() did: read the drawing, or found it open already (same
    // file, whatever the case of its path) and made it the active one.
    struct Opened {
        Document& document;
        bool already;
    };
    // Opens the drawing a name gives (a DWG's name may give its newer DXF,
    // as drawingToOpen decides), or brings forward the one open already,
    // unread; either becomes the active document. An already open drawing
    // is told at the command line ("图形已打开：<path>"). Fails as any open
    // failure for a missing or unreadable file.
    Opened open(const QString& path);
    // As open(), but the file open already fails: a second open by a
    // program is a fault in it, not a person's wish to see the drawing.
    Document& DocumentsOpen(const QString& path);
    int DocumentsCount() const { return int(docs_.size()); } // open drawings only
    Document& DocumentsItem(int index);                       // fails NotFound outside 0 .. count - 1
    void setActive(Document& doc);
    void closeDocument(Document* doc) override;

    // Command line: the journal holds every SendCommand text verbatim; the
    // transcript holds prompts, question texts and the interpreter's notes.
    // description is the short Chinese line HELP shows beside the name. A
    // second command of one name is a programming error (std::logic_error).
    void registerCommand(const QString& name, CommandHandler handler, const QString& description = QString());
    // Stands another handler in for a registered command (tests put
    // recorders in its place); fails (std::logic_error) for an unknown name.
    void substituteCommand(const QString& name, CommandHandler handler);
    // Every command the command line knows, one line each: the names that
    // share a description together, then the description. HELP and ? add
    // it to the transcript; its first line is kCommandHelpHeading.
    QString commandHelp() const;
    // The command a name typed at the command line reaches, upper case: a
    // command's own name (leading "_-'." aside) before an alias of the
    // program folder's acad.pgp; empty when it reaches none.
    QString commandFor(QString name) const;
    // Whether a typed name reaches a command, by its own name or an alias.
    bool knows(const QString& name) const { return !commandFor(name).isEmpty(); }
    // The same list as rows: the names that share a description, then it.
    std::vector<std::pair<QStringList, QString>> commandList() const;
    void runCommandText(Document& doc, const QString& text) override;
    // Runs a command with answers given as values; the journal and the
    // transcript read as if they had been typed.
    void runCommand(Document& doc, const QString& name, const std::vector<Given>& answers) override;
    const QString& journal() const { return journal_; }
    const QString& transcript() const { return transcript_; }
    void appendTranscript(const QString& text) override;
    void clearRecords();

    // Brackets one command, of the command line or of the toolbox: every
    // drawing's changes until the outermost end belong to it (one undo
    // step per drawing). Nested brackets belong to the outermost.
    void beginCommand(const QString& name = QString());
    void endCommand();

    void setInputSource(std::unique_ptr<InputSource> source);
    InputSource& input() override;

    // What the drawings tell their host.
    void entityChanged(Document& doc, Entity* entity, bool gone) override;
    void movedRigidly(Document& doc, const std::vector<Entity*>& entities, const Affine& motion) override;
    void regenerated(Document& doc) override;
    std::optional<Box> shownView(const Document& doc) const override;
    std::optional<double> pickBox(const Document& doc) const override
    {
        return hostView_ && active_ == &doc ? hostView_->pickBox() : std::nullopt;
    }
    bool stopAsked() override { return hostView_ && hostView_->stopAsked(); }
    void working() override
    {
        if (hostView_)
            hostView_->working();
    }
    void plotted(Document&, const PlotPage& page) override { notePlot(page); }
    void dragFrom(const std::optional<Point>& base) override
    {
        if (hostView_)
            hostView_->dragFrom(base);
    }
    void ghost(GhostKind kind, const std::vector<Entity*>& entities) override
    {
        if (hostView_)
            hostView_->ghost(kind, entities);
    }
    void sketch(const Shape& given) override
    {
        if (hostView_)
            hostView_->sketch(given);
    }

    // The window that shows the host (null without one); not owned.
    void setHostView(HostView* view) { hostView_ = view; }
    HostView* hostView() const { return hostView_; }

    // Menus of the host's menu bar.
    MenuGroup& MenuGroupsItem(int index);
    int MenuGroupsCount() const { return int(menuGroups_.size()); }
    int MenuBarCount() const { return int(menuBar_.size()); }
    PopupMenu* MenuBarItem(int index) const;
    void insertInMenuBar(PopupMenu* menu, int index);
    // A menu on the menu bar gained items: the window shows them.
    void menusChanged() { notify(HostView::Menus); }

private:
    bool running_ = true;
    bool visible_ = true;
    int windowState_ = 1;
    int activations_ = 0;
    Box view_;
    bool viewIsExtents_ = false;
    std::vector<Box> previousViews_; // the newest last
    void rememberView();
    QStringList events_;
    std::vector<PlotPage> plots_;
    std::vector<std::unique_ptr<Document>> docs_;   // open, in the order they were opened
    std::vector<std::unique_ptr<Document>> closed_; // kept for stale references
    Document* active_ = nullptr;
    std::vector<Document*> activated_; // in the order they became active
    int untitled_ = 0;
    int commandDepth_ = 0;
    void opened(Document& doc);
    // The open drawing whose file is `file` (as resolveDrawing gives it):
    // the one test of "already open".
    Document* openAt(const DrawingFile& file) const;
    // Reads `file`, which `path` named, into a new active document.
    Document& read(const QString& path, const DrawingFile& file);
    struct Command {
        CommandHandler handler;
        QString description;
    };
    std::map<QString, Command> commands_;
    // A command name, its answers, the next name ...; with oneCommand, the
    // first command alone: answers it leaves, when it ends early, are dropped.
    void runItems(Document& doc, std::vector<Given> items, bool oneCommand = false);
    mutable CommandAliases aliases_; // acad.pgp's, looked up when a name is no command (read again when it changes)
    QString journal_, transcript_;
    std::unique_ptr<InputSource> input_;
    std::vector<std::unique_ptr<MenuGroup>> menuGroups_;
    std::vector<PopupMenu*> menuBar_;
    HostView* hostView_ = nullptr;
    void notify(HostView::Change what)
    {
        if (hostView_)
            hostView_->hostChanged(what);
    }
};

} // namespace kelvor::cad
