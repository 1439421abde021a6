/*
 * Implements the CAD host. Application owns the open drawings, the active one, the zoom history,
 * the menus, the registered commands and the records of what happened (transcript, journal,
 * events, plots). CommandInput feeds a running command its answers: first from a queue of scripted
 * items, then from the application's input source. runItems reads a command name, resolves it
 * through commandFor (a command's own name before an alias) and wraps the handler between
 * beginCommand and endCommand. That depth-counted pair makes nested commands share one undo step
 * in every open drawing. Changes reach the optional hostView_ through notify and the view
 * callbacks.
 */
#include "cad/host/application.h"

#include "cad/dxf/dwg_source.h"
#include "cad/model/geom_snap.h"
#include "cad/model/selection_set.h"
#include "cad/dxf/dxf.h"
#include "platform/commands.h"
#include "platform/context.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "routines/routines.h"

#include "cad/model/undo.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace kelvor::cad {

namespace {

// Until a source is set every question is cancelled, as if the person at
// the screen pressed Esc.
class NoInput : public InputSource {
public:
    Input next(Asking, const QString&) override { return Input{}; }
};

// Every toolbox command is one command of the host's undo history, whatever
// it does to the drawings between its start and its end.
void bracketCadCommand(Context& ctx, const QString& item, bool starting)
{
    // With no CAD application in the context, a toolbox command runs without brackets.
    if (Application* app = ctx.cad())
        starting ? app->beginCommand(item) : app->endCommand();
}

} // namespace

// ---------------------------------------------------------------- CommandInput

const Given& CommandInput::takeItem(const QString& prompt)
{
    // a script's answer is echoed after its question, a line each
    const Given& item = items_.at(pos_++);
    // Echoes only when there is a host and a prompt: the prompt "Radius: " answered by the item
    // "5" appends "Radius: 5\r\n". Callers check atEnd first, because at() throws past the end of
    // the items.
    if (DocumentHost* app = doc_.host(); app && !prompt.isEmpty())
        app->appendTranscript(prompt + item.text + QStringLiteral("\r\n"));
    return item;
}

// Splits at the first blank. The rest is split on blanks, empty pieces dropped, and put at the
// front of the queue, so "2 3" returns "2" and leaves "3" as the next answer. Text without a blank
// comes back whole and queues nothing.
QString CommandInput::firstWord(const QString& text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return text;
    pushFront(text.mid(blank + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    return text.left(blank);
}

// The first raw answer is read before the call. withSnapOverride receives it together with a
// reader for further answers and the base point, and its result is the answer.
Input CommandInput::next(Asking asking, const QString& prompt, bool word, const Point* base)
{
    return withSnapOverride(doc_, asking, nextRaw(asking, prompt, word),
                            [&] { return nextRaw(asking, prompt, word); }, base);
}

Input CommandInput::nextRaw(Asking asking, const QString& prompt, bool word)
{
    // Scripted items come first. An item given as a value is returned as it is; a text item
    // becomes typed input, cut to its first word when a word is asked for.
    if (!atEnd()) {
        const Given& item = takeItem(prompt);
        if (item.value)
            return *item.value;
        return Input::typed(word ? firstWord(item.text) : item.text);
    }
    // Once the script runs out, the live source is asked, and the prompt goes to the transcript
    // first. Without a command-line host nothing can answer, so the command is cancelled.
    CommandLineHost* app = commandLineHost(doc_);
    if (app && !prompt.isEmpty())
        app->appendTranscript(prompt);
    if (!app)
        fault(fail::Cancelled, QStringLiteral("the command line text ended"));
    Input in = app->input().next(asking, prompt);
    // Records whether the window already showed the cancel, which runItems reads through escShown
    // to avoid printing it twice.
    if (in.kind == Input::Kind::Esc) {
        escShown_ = in.shown;
        fault(fail::Cancelled, QStringLiteral("cancelled"));
    }
    // Only typed text with a blank is cut; its remainder queues as scripted items for the
    // questions that follow.
    if (word && in.kind == Input::Kind::Text && in.text.contains(QLatin1Char(' ')))
        in = Input::typed(firstWord(in.text));
    return in;
}

namespace {

// A text question's answer as the person gave it.
QString textOf(const Input& answer)
{
    // An empty pick cancels a text question. Kinds other than text and point, such as Enter, give
    // empty text.
    if (answer.kind == Input::Kind::EmptyPick)
        fault(fail::Cancelled, QStringLiteral("cancelled"));
    return answer.kind == Input::Kind::Text || answer.kind == Input::Kind::Point ? answer.text : QString();
}

} // namespace

QString CommandInput::nextText(Asking asking, const QString& prompt)
{
    if (!atEnd())
        return takeItem(prompt).text; // the script's own text, blanks and all
    // Live answers go through next, so snap handling applies before textOf.
    return textOf(next(asking, prompt));
}

QString CommandInput::nextWord(Asking asking, const QString& prompt)
{
    // For a scripted item with blanks, this is where its remaining words are queued.
    return firstWord(nextText(asking, prompt));
}

Input CommandInput::text(Asking asking, const QString& prompt, bool word)
{
    Input in;
    in.text = word ? nextWord(asking, prompt) : nextText(asking, prompt);
    // Blank or whitespace-only text counts as Enter: "  " gives Kind::Enter with the text "  "
    // kept.
    in.kind = in.text.trimmed().isEmpty() ? Input::Kind::Enter : Input::Kind::Text;
    return in;
}

std::optional<Point> CommandInput::pointOf(const Input& in, const Point* base)
{
    // A picked point that is not finite gives no point, before any snapping. With an aperture it
    // snaps under the drawing's OSMODE; without one the pick stands.
    if (in.picked() && !isFinite(in.point))
        return std::nullopt;
    if (in.picked())
        return in.aperture > 0
            ? snapPoint(doc_, in.point, doc_.GetVariable(QStringLiteral("OSMODE")).toInt(), in.aperture)
            : in.point;
    // A point given as a value is taken as it is, without snapping.
    if (in.kind == Input::Kind::Point)
        return in.point;
    if (in.kind != Input::Kind::Text)
        return std::nullopt;
    const QString t = in.text.trimmed();
    // Only relative input is read here, and it needs a base. "@" alone is the base itself; with
    // base (1,2,0) and offset (3,4,0) the result is (4,6,0). Any other text, or '@' with no base,
    // gives no point.
    if (base && t.startsWith(QLatin1Char('@'))) {
        if (t.size() == 1)
            return *base;
        const std::optional<Point> d = cad::pointOf(t.mid(1));
        if (!d)
            return std::nullopt;
        const Point p{base->x + d->x, base->y + d->y, base->z + d->z};
        return isFinite(p) ? std::optional(p) : std::nullopt; // "@1e308,0" from 1e308,0 is no place

    }
    return std::nullopt;
}

Entity* CommandInput::entityOf(const Input& in)
{
    // A point answer picks whatever lies within the pick reach around it, possibly nothing. Any
    // other answer must carry a handle of an existing entity, or the call fails with NotFound and
    // shows the handle in upper-case hex.
    if (in.kind == Input::Kind::Point)
        return entityAt(doc_, in.point, pickReach(doc_));
    Entity* e = doc_.findHandle(in.entity);
    if (!e)
        fault(fail::NotFound, QStringLiteral("no entity with handle \"%1\"").arg(QString::number(in.entity, 16).toUpper()));
    return e;
}

// Accepts only text that Input::typed reads as an entity reference. A CommandInput with no items
// serves only for the lookup, and pick receives the point carried with the reference.
Entity* entityFromExpression(Document& doc, const QString& text, Point* pick)
{
    const Input in = Input::typed(text);
    if (in.kind != Input::Kind::Entity)
        fault(fail::Failed, QStringLiteral("\"%1\" is not an entity").arg(text.trimmed()));
    if (pick)
        *pick = in.point;
    return CommandInput(doc, {}).entityOf(in);
}

// ---------------------------------------------------------------- menus

MenuItem& PopupMenu::AddMenuItem(int index, const QString& label, const QString& macro)
{
    MenuItem item;
    item.label = label;
    item.macro = macro;
    // An index below 0 or past Count() appends, as does index == Count().
    const int at = index < 0 || index > Count() ? Count() : index;
    items_.insert(items_.begin() + at, item);
    // Only a menu that is on the bar makes the application report a menu change.
    if (onMenuBar())
        app_->menusChanged();
    return items_[at];
}

void PopupMenu::AddSeparator(int index)
{
    MenuItem item;
    item.separator = true;
    const int at = index < 0 || index > Count() ? Count() : index;
    items_.insert(items_.begin() + at, item);
    if (onMenuBar())
        app_->menusChanged();
}

void PopupMenu::InsertInMenuBar(int index)
{
    app_->insertInMenuBar(this, index);
}

bool PopupMenu::onMenuBar() const
{
    for (int i = 0; i < app_->MenuBarCount(); ++i)
        if (app_->MenuBarItem(i) == this)
            return true;
    return false;
}

PopupMenu& MenuGroup::MenusAdd(const QString& name)
{
    // An empty name fails before anything is added. Menus are held by unique_ptr, so the reference
    // returned survives later additions.
    if (name.isEmpty())
        fault(fail::Failed, QStringLiteral("a menu needs a name"));
    menus_.push_back(std::make_unique<PopupMenu>(app_, name));
    return *menus_.back();
}

PopupMenu& MenuGroup::MenusItem(int index)
{
    if (index < 0 || index >= MenusCount())
        fault(fail::NotFound, QStringLiteral("no menu %1").arg(index));
    return *menus_[index];
}

// ---------------------------------------------------------------- Application

Application::Application()
    : input_(std::make_unique<NoInput>())
{
    // Installs the bracket hook so that toolbox commands become undo steps. Then opens one empty
    // drawing, so a drawing is active from the start. Finally builds the ACAD group of eleven
    // menus, each placed on the bar in this order.
    CommandRegistry::setBracket(&bracketCadCommand);
    DocumentsAdd();
    auto group = std::make_unique<MenuGroup>(this, QStringLiteral("ACAD"));
    for (const char* name : {"文件(&F)", "编辑(&E)", "视图(&V)", "插入(&I)", "格式(&O)", "工具(&T)", "绘图(&D)",
                             "标注(&N)", "修改(&M)", "窗口(&W)", "帮助(&H)"}) {
        PopupMenu& m = group->MenusAdd(QString::fromUtf8(name));
        menuBar_.push_back(&m);
    }
    // Moving the group's unique_ptr leaves its menus where they are, so the pointers just placed
    // on the bar stay valid.
    menuGroups_.push_back(std::move(group));
}

Application::~Application() = default;

void Application::attach() const
{
    // Fails with NoServer while the host is not running.
    if (!running_)
        raise(err::NoServer);
}

void Application::setRunning(bool on)
{
    running_ = on;
    notify(HostView::Running);
}

void Application::setVisible(bool on)
{
    visible_ = on;
    // Each change is logged, as "Visible 1" or "Visible 0".
    events_.append(QStringLiteral("Visible %1").arg(on ? 1 : 0));
    notify(HostView::Visibility);
}

QString Application::Caption() const
{
    // With no active drawing the brackets stay empty: "Kelvor CAD - []".
    return QStringLiteral("Kelvor CAD - [%1]").arg(active_ ? active_->Name() : QString());
}

void Application::setWindowState(int state)
{
    // Only states 1 to 3 are accepted; any other value fails before anything changes.
    if (state < 1 || state > 3)
        fault(fail::Failed, QStringLiteral("window state %1 is out of range").arg(state));
    windowState_ = state;
    events_.append(QStringLiteral("WindowState %1").arg(state));
    notify(HostView::WindowState);
}

void Application::activate(const QString& title)
{
    // Needs the host running and the exact current caption; anything else raises InvalidArgument.
    if (!running_ || title != Caption())
        raise(err::InvalidArgument);
    ++activations_;
    events_.append(QStringLiteral("Activate %1").arg(title));
    notify(HostView::Activation);
}

void Application::rememberView()
{
    // At most 10 earlier views are kept; the oldest is dropped first.
    previousViews_.push_back(currentView());
    if (previousViews_.size() > 10)
        previousViews_.erase(previousViews_.begin());
}

Box Application::currentView()
{
    // What the host view actually shows wins. Otherwise, after a zoom to extents or with no valid
    // window, the active drawing's present extents are used; otherwise the stored window.
    if (hostView_)
        if (const std::optional<Box> shown = hostView_->shownArea(); shown && shown->valid())
            return *shown;
    if (viewIsExtents_ || !view_.valid())
        return active_ ? active_->modelExtents() : Box{};
    return view_;
}

bool Application::ZoomPrevious()
{
    // Invalid boxes are thrown away rather than restored; false when none is left.
    while (!previousViews_.empty() && !previousViews_.back().valid())
        previousViews_.pop_back();
    if (previousViews_.empty())
        return false;
    const Box b = previousViews_.back();
    previousViews_.pop_back();
    // The restored box becomes a fixed window, not extents, and is not pushed again, so repeated
    // calls walk further back.
    view_ = b;
    viewIsExtents_ = false;
    events_.append(QStringLiteral("ZoomWindow %1,%2 %3,%4")
                       .arg(NumberText(b.minX), NumberText(b.minY), NumberText(b.maxX), NumberText(b.maxY)));
    notify(HostView::View);
    return true;
}

void Application::Redraw()
{
    events_.append(QStringLiteral("Redraw"));
    notify(HostView::View);
}

void Application::ZoomWindow(const Point& a, const Point& b)
{
    // Both corners must be finite. The box grows from each corner in turn, so a and b may be any
    // two opposite corners.
    needFinite(a);
    needFinite(b);
    rememberView();
    view_ = Box{};
    viewIsExtents_ = false;
    view_.add(a.x, a.y);
    view_.add(b.x, b.y);
    events_.append(QStringLiteral("ZoomWindow %1,%2 %3,%4")
                       .arg(NumberText(a.x), NumberText(a.y), NumberText(b.x), NumberText(b.y)));
    notify(HostView::View);
}

void Application::ZoomExtents()
{
    rememberView();
    // The box is taken now, but viewIsExtents_ makes currentView follow the active drawing's later
    // extents.
    view_ = active_ ? active_->modelExtents() : Box{};
    viewIsExtents_ = true;
    events_.append(QStringLiteral("ZoomExtents"));
    notify(HostView::View);
}

Document& Application::ActiveDocument()
{
    if (!active_)
        fault(fail::NotFound, QStringLiteral("no drawing is open"));
    return *active_;
}

Document& Application::DocumentsAdd()
{
    // The new drawing becomes active and joins the activation order that closeDocument walks back
    // through.
    docs_.push_back(std::make_unique<Document>(this));
    active_ = docs_.back().get();
    activated_.push_back(active_);
    // opened turns on its undo history and, inside a running command, opens a step for it.
    opened(*active_);
    notify(HostView::Documents);
    return *active_;
}

namespace {

// A file's name as two names of it agree on: through its links when it
// exists, else as written (a name in other letters of an open drawing on a
// case-sensitive disk names no file, yet means it).
QString fileKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// Why a DWG's name opened the file it did when its twin lies beside it
// (the newer of the two opens): "（x.dxf 比 x.dwg 新）", or
// "（旁边的 x.dxf 比 x.dwg 旧）" for a DWG opened; empty without a twin.
QString twinNote(const QString& file)
{
    // Only a .dwg name or one ending in kDrawingExtension can have a twin. The twin's name swaps
    // the last four characters, so the code relies on four-character extensions.
    const QString shown = paths::shown(file);
    const bool dwg = isDwgName(shown);
    if (!dwg && !shown.endsWith(kDrawingExtension, Qt::CaseInsensitive))
        return {};
    const QString twin = shown.chopped(4) + (dwg ? kDrawingExtension : QStringLiteral(".dwg"));
    if (!paths::exists(paths::resolve(twin)))
        return {};
    // Only the part after the last backslash of each name is shown.
    const QString name = shown.section(QLatin1Char('\\'), -1), twinName = twin.section(QLatin1Char('\\'), -1);
    return dwg ? QStringLiteral("（旁边的 %1 比 %2 旧）").arg(twinName, name)
               : QStringLiteral("（%1 比 %2 新）").arg(name, twinName);
}

} // namespace

Document* Application::openAt(const DrawingFile& file) const
{
    // one file under two names (letter case, links, GBK bytes) is one
    // drawing: a second copy would let one go stale and later overwrite the other
    const QString wanted = fileKey(file.fullName);
    const FileStamp& wantedFile = file.state;
    // Drawings without a full name, such as unsaved ones, never match. A match needs either the
    // same file key (ignoring case) or a file stamp that sameFile accepts.
    for (const auto& d : docs_) {
        if (d->FullName().isEmpty())
            continue;
        if (fileKey(d->FullName()).compare(wanted, Qt::CaseInsensitive) == 0
            || stateOf(d->FullName()).sameFile(wantedFile))
            return d.get();
    }
    return nullptr;
}

Document& Application::read(const QString& path, const DrawingFile& file)
{
    if (!file.exists())
        fault(fail::Failed, QStringLiteral("the drawing \"%1\" does not exist").arg(path));
    std::unique_ptr<Document> doc = readDrawing(file, this); // named by the file in full
    // a DWG's name may open its DXF, or the DWG itself: the person sees which
    if (isDwgName(path) || isDwgName(file.fullName))
        appendTranscript(QStringLiteral("\r\n已打开图形文件：%1%2\r\n")
                             .arg(paths::shown(file.fullName), twinNote(file.fullName)));
    // Pushed and activated the same way DocumentsAdd does. The transcript note comes first, and
    // only when the path given or the file found has a DWG name.
    docs_.push_back(std::move(doc));
    active_ = docs_.back().get();
    activated_.push_back(active_);
    opened(*active_);
    notify(HostView::Documents);
    return *active_;
}

Application::Opened Application::open(const QString& path)
{
    // The bool in the result is true when an already open drawing was brought to the front and
    // reported, and false when the file was read anew.
    const DrawingFile file = resolveDrawing(path);
    Document* found = openAt(file);
    if (!found)
        return {read(path, file), false};
    setActive(*found);
    appendTranscript(QStringLiteral("\r\n图形已打开：%1\r\n").arg(paths::shown(found->FullName())));
    return {*found, true};
}

Document& Application::DocumentsOpen(const QString& path)
{
    const DrawingFile file = resolveDrawing(path);
    // Unlike open, an already open drawing is an error here.
    if (openAt(file))
        fault(fail::Failed, QStringLiteral("图形“%1”已经打开").arg(path));
    return read(path, file);
}

Document& Application::DocumentsItem(int index)
{
    if (index < 0 || index >= DocumentsCount())
        fault(fail::NotFound, QStringLiteral("no drawing %1").arg(index));
    return *docs_[index];
}

void Application::opened(Document& doc)
{
    doc.history().setEnabled(true);
    if (commandDepth_ > 0)
        doc.history().begin(); // the command that opened it ends its first step
}

void Application::beginCommand(const QString& name)
{
    // Only the outermost begin acts; nested calls just count depth, so an inner command adds no
    // undo step and the view hears only of the outer one.
    if (commandDepth_++ > 0)
        return;
    for (const auto& d : docs_)
        d->history().begin(name);
    if (hostView_)
        hostView_->commandRunning(name, true);
}

void Application::endCommand()
{
    // An end without a begin is ignored. Only the end that brings the depth back to 0 closes each
    // drawing's step, including steps opened by opened().
    if (commandDepth_ == 0 || --commandDepth_ > 0)
        return;
    for (const auto& d : docs_)
        d->history().end();
    if (hostView_)
        hostView_->commandRunning(QString(), false);
}

void Application::closeDocument(Document* doc)
{
    // gone from the collection; the object stays (closed) so that a stale
    // reference fails softly
    auto it = std::find_if(docs_.begin(), docs_.end(), [doc](const auto& d) { return d.get() == doc; });
    if (it != docs_.end()) {
        // Kept in closed_, so pointers to the drawing held elsewhere still point at a live object.
        closed_.push_back(std::move(*it));
        docs_.erase(it);
    }
    // Every entry of the drawing leaves the activation order, even if it was activated several
    // times.
    std::erase(activated_, doc);
    if (active_ == doc) {
        active_ = nullptr;
        // the drawing that was active before it comes back
        for (auto it = activated_.rbegin(); it != activated_.rend() && !active_; ++it)
            if (!(*it)->isClosed())
                active_ = *it;
        for (auto it = docs_.rbegin(); it != docs_.rend() && !active_; ++it)
            if (!(*it)->isClosed())
                active_ = it->get();
    }
    notify(HostView::Documents);
}

void Application::setActive(Document& doc)
{
    // Each activation is appended, repeats included, so activated_ can hold one drawing many
    // times.
    active_ = &doc;
    activated_.push_back(active_);
    notify(HostView::Documents);
}

void Application::appendTranscript(const QString& text)
{
    // The transcript keeps everything until clearRecords, and the view receives each piece as it
    // comes.
    transcript_ += text;
    if (hostView_)
        hostView_->transcriptAppended(text);
}

void Application::registerCommand(const QString& name, CommandHandler handler, const QString& description)
{
    // Names are stored in upper case. A second registration of a name is a programming error,
    // thrown as logic_error, not as a RunError.
    if (!commands_.try_emplace(name.toUpper(), Command{std::move(handler), description}).second)
        throw std::logic_error("a second command named " + name.toStdString());
}

void Application::substituteCommand(const QString& name, CommandHandler handler)
{
    // The name must already be registered; only the handler changes, and the description stays.
    const auto it = commands_.find(name.toUpper());
    if (it == commands_.end())
        throw std::logic_error("no command " + name.toStdString() + " to stand in for");
    it->second.handler = std::move(handler);
}

QString Application::commandFor(QString name) const
{
    // Prefixes and case are handled as for aliases. An alias is tried only when the name is no
    // command itself, and its target must be registered, else the result is empty.
    while (!name.isEmpty() && QStringLiteral("_-'.").contains(name.front()))
        name.remove(0, 1);
    name = name.toUpper();
    if (commands_.count(name)) // a command's own name comes before an alias (dd is the toolbox's DD)
        return name;
    const QString aliased = aliases_.command(name);
    return commands_.count(aliased) ? aliased : QString();
}

std::vector<std::pair<QStringList, QString>> Application::commandList() const
{
    std::vector<std::pair<QStringList, QString>> lines;
    // Commands with the same non-empty description share one line; an empty description never
    // merges. Lines and names follow the iteration order of commands_.
    for (const auto& [name, command] : commands_) {
        const QString& description = command.description; // a binding cannot be captured under clang 14
        auto same = std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
            return !description.isEmpty() && l.second == description;
        });
        if (same != lines.end())
            same->first << name;
        else
            lines.push_back({{name}, command.description});
    }
    return lines;
}

QString Application::commandHelp() const
{
    const auto lines = commandList();
    // the names are Latin: in a fixed-pitch font the descriptions line up
    qsizetype width = 0;
    // width is the longest joined name list. With width 6, a line is "  " plus names padded to 8
    // characters plus "  ", so each description starts at column 10.
    for (const auto& l : lines)
        width = std::max(width, l.first.join(QStringLiteral(", ")).size());
    QString text = kCommandHelpHeading + QStringLiteral("\r\n");
    for (const auto& [names, description] : lines) {
        QString line = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        if (!description.isEmpty())
            line = line.leftJustified(width + 2) + QStringLiteral("  ") + description;
        text += line + QStringLiteral("\r\n");
    }
    return text;
}

void Application::runCommandText(Document& doc, const QString& text)
{
    // The journal keeps the raw text, carriage returns included.
    journal_ += text;
    // Each carriage return ends one typed item, and empty pieces in between stay as Enter presses:
    // "LINE\r\r" splits into "LINE", "", "" and, the last piece dropped, runs "LINE" and then
    // Enter.
    QStringList typed = text.split(QLatin1Char('\r'));
    if (!typed.isEmpty() && typed.last().isEmpty())
        typed.removeLast(); // nothing typed after the last carriage return
    std::vector<Given> items;
    for (const QString& t : typed)
        items.push_back(given::typed(t));
    runItems(doc, std::move(items));
}

void Application::runCommand(Document& doc, const QString& name, const std::vector<Given>& answers)
{
    std::vector<Given> items{given::typed(name)};
    items.insert(items.end(), answers.begin(), answers.end());
    // Each item is journaled as its text plus a carriage return, the same form runCommandText
    // records.
    for (const Given& g : items)
        journal_ += g.text + QLatin1Char('\r');
    // answers given as values are that command's: one that ends early (CHANGE
    // given nothing) never has the rest run as commands
    runItems(doc, std::move(items), true);
}

void Application::runItems(Document& doc, std::vector<Given> items, bool oneCommand)
{
    CommandInput in(doc, std::move(items));
    while (!in.atEnd()) {
        // Scripted items come back verbatim, so blanks around a name are trimmed here.
        QString name = in.nextText().trimmed();
        if (name.isEmpty() || name.startsWith(QLatin1Char('(')))
            continue; // Enter, or an expression at the command prompt
        // Stripped here too, so the unknown-command message shows the bare name.
        while (!name.isEmpty() && QStringLiteral("_-'.").contains(name.front()))
            name.remove(0, 1);
        // a blank ends the command name as Enter does; the rest are answers
        if (const int blank = int(name.indexOf(QLatin1Char(' '))); blank > 0) {
            // "CIRCLE 0,0 5" runs CIRCLE with "0,0" and "5" queued ahead of the remaining items.
            in.pushFront(name.mid(blank + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts));
            name.truncate(blank);
        }
        auto it = commands_.find(commandFor(name));
        if (it == commands_.end()) {
            // In a script the unknown name is reported and skipped, and the next item is read as a
            // command name.
            appendTranscript(QStringLiteral("未知命令“%1”。按 F1 查看帮助。\r\n").arg(name.toUpper()));
            if (oneCommand)
                return;
            continue;
        }
        // The guard ends the command on every exit, exceptions that are not RunError included, so
        // commandDepth_ stays balanced. It uses the registered upper-case name.
        struct Bracketed {
            Application& app;
            Bracketed(Application& a, const QString& name) : app(a) { app.beginCommand(name); }
            ~Bracketed() { app.endCommand(); }
        } bracketed(*this, it->first);
        try {
            it->second.handler(in);
        } catch (const RunError&) {
            if (!in.escShown()) // else the window has said it
                appendTranscript(QStringLiteral("*取消*\r\n"));
        }
        if (oneCommand)
            return;
    }
}

void Application::notePlot(const PlotPage& page)
{
    plots_.push_back(page);
    // trimmed drops the trailing blank when the page has no file.
    events_.append(QStringLiteral("Plot %1 %2").arg(page.device, QFileInfo(page.file).fileName()).trimmed());
}

void Application::clearRecords()
{
    // Only the records are cleared; drawings, commands, menus and views stay.
    plots_.clear();
    journal_.clear();
    transcript_.clear();
    events_.clear();
    activations_ = 0;
}

void Application::setInputSource(std::unique_ptr<InputSource> source)
{
    // A null source brings NoInput back, so input() always has a source to call.
    input_ = source ? std::move(source) : std::make_unique<NoInput>();
}

InputSource& Application::input()
{
    return *input_;
}

MenuGroup& Application::MenuGroupsItem(int index)
{
    if (index < 0 || index >= MenuGroupsCount())
        fault(fail::NotFound, QStringLiteral("no menu group %1").arg(index));
    return *menuGroups_[index];
}

PopupMenu* Application::MenuBarItem(int index) const
{
    if (index < 0 || index >= MenuBarCount())
        fault(fail::NotFound, QStringLiteral("no menu %1 on the menu bar").arg(index));
    return menuBar_[index];
}

void Application::insertInMenuBar(PopupMenu* menu, int index)
{
    // The menu is removed first, so one already on the bar moves. The index then counts on the
    // shortened bar, and an out-of-range index appends.
    std::erase(menuBar_, menu);
    const int at = index < 0 || index > MenuBarCount() ? MenuBarCount() : index;
    menuBar_.insert(menuBar_.begin() + at, menu);
    notify(HostView::Menus);
}

void Application::entityChanged(Document& doc, Entity* entity, bool gone)
{
    if (hostView_)
        hostView_->entityChanged(doc, entity, gone);
}

void Application::movedRigidly(Document& doc, const std::vector<Entity*>& entities, const Affine& motion)
{
    if (hostView_)
        hostView_->movedRigidly(doc, entities, motion);
}

void Application::regenerated(Document&)
{
    // Logged and notified alike for any document.
    events_.append(QStringLiteral("Regen"));
    notify(HostView::Regen);
}

std::optional<Box> Application::shownView(const Document& doc) const
{
    // Only the active drawing has a view here, and it is the stored window: after ZoomExtents, the
    // extents at the time of the zoom, not the area the host view shows.
    if (active_ != &doc)
        return std::nullopt;
    return view_;
}

} // namespace kelvor::cad
