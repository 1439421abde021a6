// The window's command line: its history, the prompt and the typed line,
// and how the person's typing and clicks answer the host's questions.
#include "cad/ui/command_line.h"
#include "cad/ui/cad_window.h"

#include "cad/ui/cad_view.h"
#include "cad/ui/command_help.h"

#include "cad/model/document.h"
#include "cad/model/geom_snap.h"
#include "cad/model/selection.h"
#include "platform/errors.h"

#include <QApplication>
#include <QDockWidget>
#include <QEventLoop>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kelvor {

using cad::Input;

namespace {

// Answers the host's questions from the window while it exists.
class WindowInput : public cad::InputSource {
public:
    explicit WindowInput(CadHostWindow* w)
        : w_(w)
    {
    }
    Input next(cad::Asking asking, const QString& prompt) override
    {
        return w_ ? w_->ask(asking, prompt) : Input{};
    }

private:
    QPointer<CadHostWindow> w_;
};

const QString kIdlePrompt = QStringLiteral("命令:");
constexpr int kAperture = 10; // object snap reach, pixels

// A click is known to a pixel: the echo shows the decimals a pixel of the
// view resolves, no more.
QString pointText(const cad::Point& p, double pixel)
{
    const int decimals = std::clamp(int(std::ceil(-std::log10(pixel))), 0, 10);
    return QString::number(p.x, 'f', decimals) + QLatin1Char(',') + QString::number(p.y, 'f', decimals);
}

int documentInt(cad::Document* doc, const char* name, int fallback)
{
    if (!doc)
        return fallback;
    try {
        return doc->GetVariable(QLatin1String(name)).toInt();
    } catch (const RunError&) {
        return fallback;
    }
}

} // namespace

std::unique_ptr<cad::InputSource> windowInput(CadHostWindow* window)
{
    return std::make_unique<WindowInput>(window);
}

void CadHostWindow::buildCommandLine()
{
    auto* line = new QWidget;
    auto* lines = new QVBoxLayout(line);
    lines->setContentsMargins(2, 2, 2, 2);
    lines->setSpacing(2);
    history_ = new QPlainTextEdit;
    history_->setReadOnly(true);
    history_->setFocusPolicy(Qt::NoFocus);
    history_->setMaximumBlockCount(2000);
    // the command list is aligned by measure, the rest reads best in a fixed pitch
    history_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // two lines at least; the splitter above the command line gives it more
    const int lineHeight = history_->fontMetrics().lineSpacing();
    history_->setMinimumHeight(lineHeight * 2 + 10);
    auto* row = new QHBoxLayout;
    prompt_ = new QLabel(kIdlePrompt);
    input_ = new QLineEdit;
    input_->installEventFilter(this);
    row->addWidget(prompt_);
    row->addWidget(input_, 1);
    lines->addWidget(history_, 1);
    lines->addLayout(row);
    auto* dock = new QDockWidget(QStringLiteral("命令行"), this);
    dock->setObjectName(QStringLiteral("commandLine"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setWidget(line);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    resizeDocks({dock}, {lineHeight * 4 + 10 + input_->sizeHint().height() + 8}, Qt::Vertical); // four lines to start

    connect(input_, &QLineEdit::returnPressed, this, [this] { submitTyped(); });
    connect(view_, &CadView::keyTyped, this, [this](QKeyEvent* e) {
        if (drawingKey(e))
            return;
        if (e->key() == Qt::Key_Escape) {
            cancel();
        } else if (e->key() == Qt::Key_F1) {
            showCommandHelp();
        } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter
                   || (e->key() == Qt::Key_Space && pending_ && pending_->asking != cad::Asking::String)) {
            submitTyped();
        } else if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
            // typing over the drawing goes to the command line
            input_->setFocus();
            input_->insert(e->text());
        }
    });
}

void CadHostWindow::promptIdle()
{
    history(QStringLiteral("%1 ").arg(kIdlePrompt));
}

void CadHostWindow::history(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor c(history_->document());
    c.movePosition(QTextCursor::End);
    const int start = c.blockNumber();
    c.insertText(t);
    history_->setTextCursor(c);
    // the command list is read from its top: the history shows its start
    // until the person goes on
    if (const qsizetype at = t.indexOf(cad::kCommandHelpHeading); at >= 0) {
        helpTop_ = start + int(t.left(at).count(QLatin1Char('\n')));
        showHelpList();
    }
    if (helpTop_ >= 0)
        history_->verticalScrollBar()->setValue(helpTop_);
    else
        history_->ensureCursorVisible();
}

// ---------------------------------------------------------------- questions

Input CadHostWindow::ask(cad::Asking asking, const QString& prompt)
{
    if (pending_ || closing_ || !app_.running())
        return Input{}; // one question at a time; a stopped host answers Esc
    if (!isVisible()) {
        // nobody can answer a hidden window
        app_.setVisible(true);
    }
    raise();
    activateWindow();
    refreshCaption();
    setIdlePicked({});
    idleBoxFrom_.reset();
    pending_.emplace();
    pending_->asking = asking;
    pending_->prompt = prompt;
    const QString shown = prompt.section(QLatin1Char('\n'), -1).section(QLatin1Char('\r'), -1).trimmed();
    prompt_->setText(shown.isEmpty() ? (asking == cad::Asking::Select ? QStringLiteral("选择对象:") : shown)
                                     : shown);
    if (!prepared_.empty()) { // given before the command asked
        const Input in = prepared_.front();
        prepared_.pop_front();
        pending_.reset();
        history(asking == cad::Asking::Select && in.kind == Input::Kind::Selection
                    ? QStringLiteral("找到 %1 个\n").arg(in.selection.size())
                    : QStringLiteral("\n"));
        prompt_->setText(kIdlePrompt);
        return in;
    }
    if (asking == cad::Asking::Select && prompt.isEmpty())
        history(QStringLiteral("选择对象: "));
    setBusyMenus(true);
    input_->clear();
    input_->setFocus();
    qApp->installEventFilter(this);
    // the person's time does not count as the command's
    const bool working = workClock_.isValid();
    workClock_.invalidate();
    view_->hideProgress();
    view_->holdFrame(false);
    emit questionAsked(asking);

    if (!pending_->answered) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }

    qApp->removeEventFilter(this);
    if (working) {
        workShownAt_ = -1;
        workClock_.start();
    }
    const Input result = pending_->result;
    pending_.reset();
    view_->setHighlighted({});
    setBusyMenus(false);
    prompt_->setText(kIdlePrompt);
    view_->update();
    return result;
}

void CadHostWindow::answer(const Input& in, const QString& echo)
{
    if (!pending_ || pending_->answered)
        return;
    helpTop_ = -1;
    history(echo + QLatin1Char('\n'));
    pending_->result = in;
    pending_->answered = true;
    if (loop_)
        loop_->quit();
}

void CadHostWindow::cancel()
{
    if (!pending_) {
        input_->clear();
        return;
    }
    Input esc;
    esc.shown = true;
    answer(esc, QStringLiteral("*取消*"));
}

void CadHostWindow::submitTyped()
{
    helpTop_ = -1;
    const QString raw = input_->text();
    input_->clear();
    const QString text = raw.trimmed();
    if (!pending_) {
        runPersonsCommand(text.isEmpty() ? lastCommand_ : text);
        return;
    }
    const cad::Asking asking = pending_->asking;
    // a typed point picks as a click there would, with the pick box a click has
    const std::optional<cad::Point> at = cad::pointOf(text);
    if (asking == cad::Asking::Select && at && pending_->boxing) {
        history(text + QLatin1Char('\n'));
        endBox(view_->toScreen(*at));
        return;
    }
    if (asking == cad::Asking::Select && at && !(pending_->selector && pending_->selector->wantsCorner())) {
        history(text + QLatin1Char('\n'));
        if (!pending_->selector)
            pending_->selector.emplace(*scene_.document(), pending_->chosen);
        const double pickbox = pixels(std::max(3, documentInt(scene_.document(), "PICKBOX", 3)));
        if (cad::Entity* e = scene_.pick(*at, pickbox))
            pending_->selector->pick(std::vector<cad::Entity*>{e}); // adds, or removes after R
        else
            pending_->selector->pick(*at, 0); // nothing there: a box's first corner
        takeSelector();
        return;
    }
    if (asking == cad::Asking::Entity && at && !pending_->snap) {
        pickEntityAt(*at, *at, text);
        return;
    }
    if (asking == cad::Asking::Select) {
        if (!text.isEmpty()) {
            if (!pending_->selector)
                pending_->selector.emplace(*scene_.document(), pending_->chosen);
            const double reach = pixels(std::max(3, documentInt(scene_.document(), "PICKBOX", 3)));
            history(text + QLatin1Char('\n'));
            if (!pending_->selector->answer(text, reach))
                history(QStringLiteral("*无效选择*\n"));
            takeSelector();
            return;
        }
        // the set goes whole; what it holds was said as it was chosen
        Input in = Input::of(Input::Kind::Selection);
        in.shown = true;
        in.selection.reserve(pending_->chosen.size());
        for (cad::Entity* e : pending_->chosen)
            in.selection.push_back(e->handleValue());
        answer(in, QString());
        return;
    }
    if (text.isEmpty()) {
        answer(Input::of(Input::Kind::Enter), QString());
        return;
    }
    if (asking == cad::Asking::String) {
        Input in = Input::of(Input::Kind::Text);
        in.text = raw;
        answer(in, raw);
        return;
    }
    if (asking == cad::Asking::Point || asking == cad::Asking::Entity)
        if (const std::optional<int> snap = cad::snapOverride(text)) {
            pending_->snap = snap; // for the next pick alone; a typed point is taken as typed
            history(text + QLatin1Char('\n'));
            return;
        }
    Input in = Input::typed(text);
    if (in.kind == Input::Kind::Entity || (asking != cad::Asking::Point && asking != cad::Asking::Entity)) {
        in = Input::of(Input::Kind::Text); // entities are picked, not spelled out
        in.text = text;
    }
    answer(in, text);
}

void CadHostWindow::showCommandHelp()
{
    // the list goes between the prompt and a fresh copy of it
    history(QStringLiteral("\n") + app_.commandHelp() + prompt_->text() + QLatin1Char(' '));
}

void CadHostWindow::showHelpList()
{
    // the history pane is a few lines tall: the list is read whole in its own window
    alignCommandRows(history_, helpTop_);
    if (!helpList_)
        helpList_ = new CommandHelpWindow(this);
    helpList_->showRows(app_.commandList());
}

double CadHostWindow::pixels(double px) const
{
    return px / view_->view().scale;
}

double CadHostWindow::aperture() const
{
    return pixels(std::max(1, documentInt(scene_.document(), "APERTURE", kAperture)));
}

cad::Point CadHostWindow::snapped(const QPointF& at, int* kind) const
{
    const cad::Point p = view_->toDrawing(at);
    *kind = 0;
    cad::Document* doc = scene_.document();
    if (!doc)
        return p;
    const std::optional<cad::Point>& base = drag_.base();
    const int osmode = pending_ && pending_->snap ? *pending_->snap : documentInt(doc, "OSMODE", 0);
    const cad::Snap s = cad::findSnap(*doc, p, osmode, aperture(), base ? &*base : nullptr);
    *kind = s.mode;
    return s.p;
}

void CadHostWindow::onClick(QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (!pending_ && button == Qt::LeftButton && scene_.document()) {
        // picked before a command: Delete erases them, Esc forgets them, a command takes them
        if (idleBoxFrom_) {
            endIdleBox(at);
            return;
        }
        const double reach = pixels(std::max(3, documentInt(scene_.document(), "PICKBOX", 3)));
        if (cad::Entity* e = scene_.pick(view_->toDrawing(at), reach)) {
            pickIdle(e, modifiers & Qt::ShiftModifier);
        } else {
            idleBoxFrom_ = idleBoxTo_ = at; // a box from here to the next click
            view_->update();
        }
        return;
    }
    if (!pending_ || pending_->answered)
        return;
    const cad::Asking asking = pending_->asking;
    if (button == Qt::RightButton) {
        submitTyped(); // the right button is Enter
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // under a typed override the point is its snap or none: never the raw click
    int kind = 0;
    const cad::Point snap = snapped(at, &kind);
    if ((asking == cad::Asking::Point || asking == cad::Asking::Entity) && pending_->snap && *pending_->snap
        && !kind) {
        history(QStringLiteral("\n未找到捕捉点\n%1 ").arg(prompt_->text()));
        return;
    }
    if (asking == cad::Asking::Point) {
        // snapped here, where the marker showed it: a typed override or a perpendicular needs what
        // only the window knows
        Input in = Input::of(Input::Kind::Point);
        in.point = snap;
        in.snapped = true;
        answer(in, pointText(in.point, pixels(1)));
    } else if (asking == cad::Asking::Entity) {
        const cad::Point p = view_->toDrawing(at);
        pickEntityAt(p, pending_->snap ? snap : p, QString()); // the pick point where a typed snap puts it
    } else if (asking == cad::Asking::Select) {
        selectAt(at, modifiers);
    }
}

void CadHostWindow::pickEntityAt(const cad::Point& p, const cad::Point& pickPoint, const QString& echo)
{
    const double pickbox = pixels(std::max(3, documentInt(scene_.document(), "PICKBOX", 3)));
    Input in = Input::of(Input::Kind::EmptyPick);
    in.point = pickPoint;
    if (cad::Entity* e = scene_.pick(p, pickbox)) {
        in.kind = Input::Kind::Entity;
        in.entity = e->handleValue();
        answer(in, echo);
    } else {
        answer(in, echo.isEmpty() ? QStringLiteral("未选择对象。") : echo + QStringLiteral("\n未选择对象。"));
    }
}

void CadHostWindow::selectAt(const QPointF& at, Qt::KeyboardModifiers modifiers)
{
    if (pending_->boxing) {
        endBox(at);
        return;
    }
    const cad::Point p = view_->toDrawing(at);
    if (pending_->selector && pending_->selector->wantsCorner()) {
        startBox(at);
        return;
    }
    const double pickbox = pixels(std::max(3, documentInt(scene_.document(), "PICKBOX", 3)));
    cad::Entity* e = scene_.pick(p, pickbox);
    if (!e) {
        startBox(at);
        return;
    }
    if (pending_->selector && !(modifiers & Qt::ShiftModifier)) {
        pending_->selector->pick(std::vector<cad::Entity*>{e}); // adds, or removes after R
        takeSelector();
        return;
    }
    pending_->selector.reset(); // the clicks below change the set themselves
    auto& chosen = pending_->chosen;
    // with PICKSTYLE 1 a member brings its whole group
    const std::vector<cad::Entity*> picked = cad::pickedWithGroups(*scene_.document(), {e});
    const auto it = std::find(chosen.begin(), chosen.end(), e);
    if (modifiers & Qt::ShiftModifier) {
        if (it != chosen.end()) {
            for (cad::Entity* p : picked)
                std::erase(chosen, p);
            history(QStringLiteral("删除 %1 个，总计 %2 个\n").arg(picked.size()).arg(chosen.size()));
        }
    } else if (it == chosen.end()) {
        for (cad::Entity* p : picked)
            if (std::find(chosen.begin(), chosen.end(), p) == chosen.end())
                chosen.push_back(p);
        history(QStringLiteral("找到 %1 个，总计 %2 个\n").arg(picked.size()).arg(chosen.size()));
    } else {
        history(QStringLiteral("找到 1 个（1 个重复），总计 %1 个\n").arg(chosen.size()));
    }
    showSelection();
}

void CadHostWindow::onRelease(QPointF at, bool dragged)
{
    // a box dragged out with the button held ends where it is let go
    if (pending_ && pending_->boxing && dragged)
        endBox(at);
    if (!pending_ && idleBoxFrom_ && dragged)
        endIdleBox(at);
}

void CadHostWindow::onDragStart(QPointF from)
{
    // pressed on an entity too: a drag means a box, as in CAD programs
    if (pending_ && !pending_->answered && pending_->asking == cad::Asking::Select && !pending_->boxing)
        startBox(from);
    if (!pending_ && scene_.document() && !idleBoxFrom_) {
        idleBoxFrom_ = idleBoxTo_ = from; // with no command a drag selects too
        view_->update();
    }
}

void CadHostWindow::startBox(const QPointF& at)
{
    Pending& p = *pending_;
    const cad::Point corner = view_->toDrawing(at);
    if (p.selector && p.selector->wantsCorner()) {
        p.selector->pick(corner, 0); // the first corner of W or C
        takeSelector();
        if (!p.selector->wantsCorner())
            return;
    }
    p.boxing = true;
    p.boxStart = corner;
    p.boxFrom = p.boxTo = at;
    view_->update();
}

void CadHostWindow::endBox(const QPointF& at)
{
    Pending& p = *pending_;
    p.boxing = false;
    const cad::Point end = view_->toDrawing(at);
    if (!p.selector)
        p.selector.emplace(*scene_.document(), p.chosen);
    if (p.selector->wantsCorner())
        p.selector->pick(end, 0); // the second corner of W or C: forced whatever the direction
    else
        p.selector->box(p.boxStart, end); // to the left a crossing, to the right a window
    takeSelector();
}

void CadHostWindow::takeSelector()
{
    Pending& p = *pending_;
    p.chosen = p.selector->chosen();
    if (!p.selector->said().isEmpty())
        history(p.selector->said() + QLatin1Char('\n'));
    prompt_->setText(p.selector->prompt());
    showSelection();
}

void CadHostWindow::toggleRunningSnaps()
{
    cad::Document* doc = scene_.document();
    const int mode = documentInt(doc, "OSMODE", 0) ^ 16384;
    doc->SetVariable(QStringLiteral("OSMODE"), mode);
    history(mode & 16384 ? QStringLiteral("<对象捕捉 关>\n") : QStringLiteral("<对象捕捉 开>\n"));
    onMove(hover_);
}

void CadHostWindow::pickIdle(cad::Entity* e, bool remove)
{
    std::vector<cad::Entity*> picked = idlePicked_;
    std::erase(picked, e);
    if (!remove)
        picked.push_back(e);
    setIdlePicked(std::move(picked));
}

void CadHostWindow::endIdleBox(const QPointF& at)
{
    const cad::Point from = view_->toDrawing(*idleBoxFrom_);
    idleBoxFrom_.reset();
    cad::ObjectSelector selector(*scene_.document(), idlePicked_);
    selector.box(from, view_->toDrawing(at)); // to the left a crossing, to the right a window
    setIdlePicked(selector.chosen());
}

void CadHostWindow::setIdlePicked(std::vector<cad::Entity*> picked)
{
    if (picked.empty() && idlePicked_.empty())
        return;
    idlePicked_ = std::move(picked);
    view_->setHighlighted({idlePicked_.begin(), idlePicked_.end()});
}

bool CadHostWindow::drawingKey(QKeyEvent* k)
{
    if (k->matches(QKeySequence::Undo)) {
        runMenuMacro(QStringLiteral("\x1b\x1b_U "));
        return true;
    }
    if (k->matches(QKeySequence::Redo) || (k->key() == Qt::Key_Y && k->modifiers() == Qt::ControlModifier)) {
        runMenuMacro(QStringLiteral("\x1b\x1b_REDO "));
        return true;
    }
    if (k->key() == Qt::Key_F3 && scene_.document()) {
        toggleRunningSnaps();
        return true;
    }
    if (!pending_ && idleBoxFrom_ && k->key() == Qt::Key_Escape) {
        idleBoxFrom_.reset();
        view_->update();
        return true;
    }
    if (pending_ || idlePicked_.empty())
        return false;
    if (k->key() == Qt::Key_Escape) {
        setIdlePicked({});
        input_->clear();
        return true;
    }
    if (k->key() == Qt::Key_Delete && input_->text().isEmpty()) {
        // the entities picked answer ERASE's selection whole
        Input picked = Input::of(Input::Kind::Selection);
        for (cad::Entity* e : idlePicked_)
            if (!e->isErased())
                picked.selection.push_back(e->handleValue());
        setIdlePicked({});
        prepared_ = {picked};
        runMenuMacro(QStringLiteral("_ERASE\r"));
        prepared_.clear();
        return true;
    }
    return false;
}

void CadHostWindow::runPersonsCommand(const QString& text)
{
    if (text.isEmpty() || !app_.hasDocument())
        return;
    // Enter repeats the command an alias reached, even if acad.pgp changes meanwhile
    const QString reached = app_.commandFor(text.section(QLatin1Char(' '), 0, 0));
    if (!reached.isEmpty())
        lastCommand_ = reached;
    // the editing commands take what was picked before them as their selection
    static const QStringList takesPicked{QStringLiteral("MOVE"),   QStringLiteral("COPY"),  QStringLiteral("ROTATE"),
                                         QStringLiteral("SCALE"),  QStringLiteral("MIRROR"), QStringLiteral("ERASE"),
                                         QStringLiteral("EXPLODE")};
    if (!idlePicked_.empty() && takesPicked.contains(reached) && !text.trimmed().contains(QLatin1Char(' '))) {
        Input picked = Input::of(Input::Kind::Selection);
        for (cad::Entity* e : idlePicked_)
            if (!e->isErased())
                picked.selection.push_back(e->handleValue());
        prepared_ = {picked};
    }
    setIdlePicked({});
    idleBoxFrom_.reset();
    history(text + QLatin1Char('\n'));
    runForPerson(text + QLatin1Char('\r'));
    prepared_.clear();
    promptIdle();
    refreshCaption();
}

void CadHostWindow::showSelection()
{
    std::unordered_set<const cad::Entity*> set(pending_->chosen.begin(), pending_->chosen.end());
    view_->setHighlighted(std::move(set));
}

bool CadHostWindow::ownsWidget(QObject* o) const
{
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return true; // windows' handles and the application: let them be
    for (QWidget* top = w->window(); top; top = top->parentWidget() ? top->parentWidget()->window() : nullptr)
        if (top == this)
            return true;
    return false;
}

bool CadHostWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (drawingKey(k))
            return true;
        if (k->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        if (k->key() == Qt::Key_F1) {
            showCommandHelp();
            return true;
        }
        if (k->key() == Qt::Key_Space && pending_ && pending_->asking != cad::Asking::String) {
            submitTyped(); // the space bar is Enter, as on a CAD command line
            return true;
        }
        return false;
    }
    if (!pending_)
        return false;
    // while a question waits the rest of the program takes no input
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return !ownsWidget(watched);
    default:
        return false;
    }
}

} // namespace kelvor
