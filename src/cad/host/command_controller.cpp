#include "cad/host/command_controller.h"

#include "cad/host/application.h"
#include "cad/model/document.h"
#include "cad/model/entity.h"
#include "cad/model/geom_snap.h"
#include "cad/model/selection.h"
#include "platform/errors.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvor::cad {

namespace {

constexpr int kAperture = 10; // object snap reach, pixels

// A click is known to a pixel: the echo shows the decimals a pixel of the
// view resolves, no more.
QString pointText(const Point& p, double pixel)
{
    const int decimals = std::clamp(int(std::ceil(-std::log10(pixel))), 0, 10);
    return QString::number(p.x, 'f', decimals) + QLatin1Char(',') + QString::number(p.y, 'f', decimals);
}

int documentInt(Document* doc, const char* name, int fallback)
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

CommandController::CommandController(Application& app, CommandScreen& screen)
    : app_(app)
    , screen_(screen)
{
}

void CommandController::showing(Document* doc)
{
    doc_ = doc;
    idlePicked_.clear();
    held_ = false;
    screen_.highlight({});
}

std::optional<Asking> CommandController::asking() const
{
    return pending_ && !pending_->answered ? std::optional(pending_->asking) : std::nullopt;
}

// ---------------------------------------------------------------- questions

Input CommandController::ask(Asking asking, const QString& prompt)
{
    if (pending_ || !screen_.mayAsk())
        return Input{}; // one question at a time; a screen that cannot ask answers Esc
    screen_.questionStarts();
    setIdlePicked({});
    idleBoxFrom_.reset();
    pending_.emplace();
    pending_->asking = asking;
    const QString shown = prompt.section(QLatin1Char('\n'), -1).section(QLatin1Char('\r'), -1).trimmed();
    prompt_ = shown.isEmpty() && asking == Asking::Select ? QStringLiteral("选择对象:") : shown;
    screen_.prompt(prompt_);
    if (!prepared_.empty()) { // given before the command asked
        Input in = prepared_.front();
        prepared_.pop_front();
        if (asking == Asking::Select && in.kind == Input::Kind::Selection)
            in.shown = true; // said here, not again by the command
        pending_.reset();
        screen_.echo(asking == Asking::Select && in.kind == Input::Kind::Selection
                         ? QStringLiteral("找到 %1 个\n").arg(in.selection.size())
                         : QStringLiteral("\n"));
        screen_.promptIdle();
        return in;
    }
    if (asking == Asking::Select && prompt.isEmpty())
        screen_.echo(QStringLiteral("选择对象: "));
    if (std::exchange(cancelAhead_, false))
        cancel();
    else
        playTypedAhead();
    if (!pending_->answered)
        screen_.wait(asking);
    const Input result = pending_->result;
    pending_.reset();
    if (asking == Asking::Select && result.kind == Input::Kind::Selection && running_ > 0)
        held_ = true; // the set stays highlighted while the command works on it
    else if (!held_)
        screen_.highlight({});
    screen_.questionEnds();
    screen_.promptIdle();
    screen_.overlayChanged();
    return result;
}

void CommandController::answer(const Input& in, const QString& echo)
{
    if (!pending_ || pending_->answered)
        return;
    pending_->result = in;
    pending_->answered = true;
    screen_.answered(echo);
}

void CommandController::cancel()
{
    if (!pending_) {
        screen_.clearTyped();
        return;
    }
    Input esc;
    esc.shown = true;
    answer(esc, QStringLiteral("*取消*"));
}

void CommandController::closing()
{
    if (asking())
        answer(Input{}, QStringLiteral("*取消*"));
}

void CommandController::escape()
{
    if (busy()) {
        // at once, not in its turn: what was typed ahead of it goes too
        typedAhead_.clear();
        showAhead();
        cancelAhead_ = true;
        screen_.clearTyped();
        return;
    }
    if (!pending_ && idleBoxFrom_) {
        idleBoxFrom_.reset();
        screen_.overlayChanged();
        return;
    }
    if (!pending_ && !idlePicked_.empty()) {
        setIdlePicked({});
        screen_.clearTyped();
        return;
    }
    cancel();
}

void CommandController::enter(bool bySpace)
{
    const QString raw = screen_.takeTyped();
    if (busy()) {
        typedAhead_.push_back({raw, bySpace, {}});
        showAhead();
        return;
    }
    if (!pending_ && !typedAhead_.empty()) {
        // typed while work went on, not yet run: those lines come first
        typedAhead_.push_back({raw, bySpace, {}});
        ranCommand();
        return;
    }
    const QString text = raw.trimmed();
    if (!pending_) {
        runPersonsCommand(text.isEmpty() ? lastCommand_ : text);
        return;
    }
    answerTyped(raw);
}

void CommandController::shortcut(const QString& shown, std::function<void()> act)
{
    typedAhead_.push_back({shown, false, std::move(act)});
    showAhead();
}

void CommandController::showAhead() const
{
    QStringList lines;
    for (const TypedLine& line : typedAhead_)
        lines << line.text;
    screen_.typedAhead(lines);
}

void CommandController::playTypedAhead()
{
    QString carried; // a string's words, the space bar between them
    while (!typedAhead_.empty() && pending_ && !pending_->answered) {
        const TypedLine line = typedAhead_.front();
        typedAhead_.pop_front();
        showAhead();
        if (line.shortcut) {
            line.shortcut(); // as if pressed at the question
            continue;
        }
        if (line.bySpace && pending_->asking == Asking::String) {
            carried += line.text + QLatin1Char(' ');
            continue;
        }
        answerTyped(carried + line.text);
        carried.clear();
    }
    if (!carried.isEmpty())
        screen_.setTyped(carried + screen_.takeTyped());
}

void CommandController::ranCommand()
{
    if (running_ > 0)
        return;
    cancelAhead_ = false;
    dropHeld();
    // what was typed after the command's last answer runs now, in order
    while (!typedAhead_.empty() && !running_ && !pending_) {
        const TypedLine line = typedAhead_.front();
        typedAhead_.pop_front();
        showAhead();
        if (line.shortcut) {
            line.shortcut();
            continue;
        }
        const QString text = line.text.trimmed();
        runPersonsCommand(text.isEmpty() ? lastCommand_ : text);
    }
}

void CommandController::working(bool starts)
{
    running_ = std::max(0, running_ + (starts ? 1 : -1));
    if (!starts && !running_) {
        cancelAhead_ = false;
        dropHeld();
        // the toolbox may go on with more of its own: the person's next command waits for the screen's turn
        screen_.later([this] {
            if (!running_ && !pending_)
                ranCommand();
        });
    }
}

void CommandController::answerTyped(const QString& raw)
{
    const QString text = raw.trimmed();
    const Asking asking = pending_->asking;
    // a typed point picks as a click there would, with the pick box a click has
    const std::optional<Point> at = cad::pointOf(text);
    if (asking == Asking::Select && at && pending_->boxing) {
        screen_.echo(text + QLatin1Char('\n'));
        endBox(*at);
        return;
    }
    if (asking == Asking::Select && at && !(pending_->selector && pending_->selector->wantsCorner())) {
        screen_.echo(text + QLatin1Char('\n'));
        if (!pending_->selector)
            pending_->selector.emplace(*doc_, pending_->chosen);
        if (Entity* e = screen_.entityAt(*at, pickReach()))
            pending_->selector->pick(std::vector<Entity*>{e}); // adds, or removes after R
        else
            pending_->selector->pick(*at, 0); // nothing there: a box's first corner
        takeSelector();
        return;
    }
    if (asking == Asking::Entity && at && !pending_->snap) {
        pickEntityAt(*at, *at, text);
        return;
    }
    if (asking == Asking::Select) {
        if (!text.isEmpty()) {
            if (!pending_->selector)
                pending_->selector.emplace(*doc_, pending_->chosen);
            screen_.echo(text + QLatin1Char('\n'));
            if (!pending_->selector->answer(text, pickReach()))
                screen_.echo(QStringLiteral("*无效选择*\n"));
            takeSelector();
            return;
        }
        // the set goes whole; what it holds was said as it was chosen
        Input in = Input::of(Input::Kind::Selection);
        in.shown = true;
        in.selection.reserve(pending_->chosen.size());
        for (Entity* e : pending_->chosen)
            in.selection.push_back(e->handleValue());
        answer(in, QString());
        return;
    }
    if (text.isEmpty()) {
        answer(Input::of(Input::Kind::Enter), QString());
        return;
    }
    if (asking == Asking::String) {
        Input in = Input::of(Input::Kind::Text);
        in.text = raw;
        answer(in, raw);
        return;
    }
    if (asking == Asking::Point || asking == Asking::Entity)
        if (const std::optional<int> snap = snapOverride(text)) {
            pending_->snap = snap; // for the next pick alone; a typed point is taken as typed
            screen_.echo(text + QLatin1Char('\n'));
            return;
        }
    Input in = Input::typed(text);
    if (in.kind == Input::Kind::Entity || (asking != Asking::Point && asking != Asking::Entity)) {
        in = Input::of(Input::Kind::Text); // entities are picked, not spelled out
        in.text = text;
    }
    answer(in, text);
}

// ---------------------------------------------------------------- commands

Input CommandController::idleSelection() const
{
    Input picked = Input::of(Input::Kind::Selection);
    for (Entity* e : idlePicked_)
        if (!e->isErased())
            picked.selection.push_back(e->handleValue());
    return picked;
}

bool CommandController::erasePicked()
{
    if (pending_ || busy() || idlePicked_.empty())
        return false;
    // the entities picked answer ERASE's selection whole
    const Input picked = idleSelection();
    setIdlePicked({});
    prepared_ = {picked};
    macro(QStringLiteral("_ERASE\r"));
    prepared_.clear();
    return true;
}

void CommandController::runPersonsCommand(const QString& text)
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
        prepared_ = {idleSelection()};
        idlePicked_.clear(); // highlighted still: the command takes them
        held_ = true;
    }
    setIdlePicked({});
    idleBoxFrom_.reset();
    screen_.echo(text + QLatin1Char('\n'));
    ++running_;
    screen_.run(text + QLatin1Char('\r'));
    --running_;
    prepared_.clear();
    screen_.historyIdle();
    ranCommand();
}

void CommandController::dropHeld()
{
    if (std::exchange(held_, false))
        screen_.highlight({});
}

void CommandController::command(const QString& name)
{
    if (pending_ || busy()) {
        macro(QStringLiteral("\x1b\x1b_") + name + QLatin1Char(' '));
        return;
    }
    runPersonsCommand(name);
}

void CommandController::macro(const QString& text_)
{
    QString text = text_;
    bool escaped = false;
    while (text.startsWith(QChar(27))) {
        text.remove(0, 1);
        escaped = true;
    }
    if (busy()) {
        if (!escaped) {
            screen_.beep(); // the command works and the macro does not cancel it
            return;
        }
        escape();
        screen_.later([this, text] { macro(QChar(27) + text); }); // once the cancelled command unwinds
        return;
    }
    if (pending_) {
        if (!escaped) {
            screen_.beep(); // a command is waiting and the macro does not cancel it
            return;
        }
        cancel();
        // the cancelled command unwinds first
        screen_.later([this, text] { macro(text); });
        return;
    }
    if (!app_.hasDocument() || text.isEmpty())
        return;
    text.replace(QLatin1Char(';'), QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char(' ')))
        text.back() = QLatin1Char('\r');
    const qsizetype end = text.lastIndexOf(QLatin1Char('\r'));
    const QString typed = text.mid(end + 1);
    if (end >= 0) {
        const QString run = text.left(end + 1);
        screen_.echo(QString(run).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        ++running_;
        screen_.run(run);
        --running_;
        screen_.historyIdle();
    }
    screen_.setTyped(typed);
    ranCommand();
}

void CommandController::toggleRunningSnaps()
{
    if (!doc_)
        return;
    const int mode = documentInt(doc_, "OSMODE", 0) ^ 16384;
    doc_->SetVariable(QStringLiteral("OSMODE"), mode);
    screen_.echo(mode & 16384 ? QStringLiteral("<对象捕捉 关>\n") : QStringLiteral("<对象捕捉 开>\n"));
}

// ---------------------------------------------------------------- the pointer

double CommandController::pickReach() const
{
    return screen_.pixels(std::max(3, documentInt(doc_, "PICKBOX", 3)));
}

double CommandController::aperture() const
{
    return screen_.pixels(std::max(1, documentInt(doc_, "APERTURE", kAperture)));
}

Point CommandController::snapped(const Point& at, int* kind) const
{
    *kind = 0;
    if (!doc_)
        return at;
    const int osmode = pending_ && pending_->snap ? *pending_->snap : documentInt(doc_, "OSMODE", 0);
    const Snap s = findSnap(*doc_, at, osmode, aperture(), base_ ? &*base_ : nullptr);
    *kind = s.mode;
    return s.p;
}

void CommandController::hover(const Point& at)
{
    pointer_ = at;
    hoverSnap_ = 0;
    if (pending_ && (pending_->asking == Asking::Point || pending_->snap))
        hoverPoint_ = snapped(at, &hoverSnap_);
    screen_.readout(hoverSnap_ ? hoverPoint_ : at);
    screen_.overlayChanged();
}

std::optional<SelectionBox> CommandController::box() const
{
    if (pending_ && pending_->boxing) {
        const Point& a = pending_->boxStart;
        return SelectionBox{a, pointer_,
                            pending_->selector ? pending_->selector->boxCrossing(a, pointer_) : boxIsCrossing(a, pointer_)};
    }
    if (!pending_ && idleBoxFrom_)
        return SelectionBox{*idleBoxFrom_, pointer_, boxIsCrossing(*idleBoxFrom_, pointer_)};
    return std::nullopt;
}

void CommandController::click(const PointerAt& p)
{
    if (!pending_ && p.button == PointerAt::Left && doc_) {
        // picked before a command: Delete erases them, Esc forgets them, a command takes them
        if (idleBoxFrom_) {
            endIdleBox(p.at);
            return;
        }
        if (Entity* e = screen_.entityAt(p.at, pickReach())) {
            pickIdle(e, p.shift);
        } else {
            idleBoxFrom_ = pointer_ = p.at; // a box from here to the next click
            screen_.overlayChanged();
        }
        return;
    }
    if (!pending_ || pending_->answered)
        return;
    const Asking asking = pending_->asking;
    if (p.button == PointerAt::Right) {
        enter(); // the right button is Enter
        return;
    }
    if (p.button != PointerAt::Left)
        return;
    // under a typed override the point is its snap or none: never the raw click
    int kind = 0;
    const Point snap = snapped(p.at, &kind);
    if ((asking == Asking::Point || asking == Asking::Entity) && pending_->snap && *pending_->snap && !kind) {
        screen_.echo(QStringLiteral("\n未找到捕捉点\n%1 ").arg(prompt_));
        return;
    }
    if (asking == Asking::Point) {
        // snapped here, where the marker showed it: a typed override or a perpendicular needs what
        // only the screen knows
        Input in = Input::of(Input::Kind::Point);
        in.point = snap;
        in.snapped = true;
        answer(in, pointText(in.point, screen_.pixels(1)));
    } else if (asking == Asking::Entity) {
        pickEntityAt(p.at, pending_->snap ? snap : p.at, QString()); // the pick point where a typed snap puts it
    } else if (asking == Asking::Select) {
        selectAt(p);
    }
}

void CommandController::pickEntityAt(const Point& p, const Point& pickPoint, const QString& echo)
{
    Input in = Input::of(Input::Kind::EmptyPick);
    in.point = pickPoint;
    if (Entity* e = screen_.entityAt(p, pickReach())) {
        in.kind = Input::Kind::Entity;
        in.entity = e->handleValue();
        answer(in, echo);
    } else {
        answer(in, echo.isEmpty() ? QStringLiteral("未选择对象。") : echo + QStringLiteral("\n未选择对象。"));
    }
}

void CommandController::selectAt(const PointerAt& at)
{
    if (pending_->boxing) {
        endBox(at.at);
        return;
    }
    if (pending_->selector && pending_->selector->wantsCorner()) {
        startBox(at.at);
        return;
    }
    Entity* e = screen_.entityAt(at.at, pickReach());
    if (!e) {
        startBox(at.at);
        return;
    }
    if (pending_->selector && !at.shift) {
        pending_->selector->pick(std::vector<Entity*>{e}); // adds, or removes after R
        takeSelector();
        return;
    }
    pending_->selector.reset(); // the clicks below change the set themselves
    auto& chosen = pending_->chosen;
    // with PICKSTYLE 1 a member brings its whole group
    const std::vector<Entity*> picked = pickedWithGroups(*doc_, {e});
    const auto it = std::find(chosen.begin(), chosen.end(), e);
    if (at.shift) {
        if (it != chosen.end()) {
            for (Entity* p : picked)
                std::erase(chosen, p);
            screen_.echo(QStringLiteral("删除 %1 个，总计 %2 个\n").arg(picked.size()).arg(chosen.size()));
        }
    } else if (it == chosen.end()) {
        for (Entity* p : picked)
            if (std::find(chosen.begin(), chosen.end(), p) == chosen.end())
                chosen.push_back(p);
        screen_.echo(QStringLiteral("找到 %1 个，总计 %2 个\n").arg(picked.size()).arg(chosen.size()));
    } else {
        screen_.echo(QStringLiteral("找到 1 个（1 个重复），总计 %1 个\n").arg(chosen.size()));
    }
    showSelection();
}

void CommandController::released(const PointerAt& p, bool dragged)
{
    // a box dragged out with the button held ends where it is let go
    if (pending_ && pending_->boxing && dragged)
        endBox(p.at);
    if (!pending_ && idleBoxFrom_ && dragged)
        endIdleBox(p.at);
}

void CommandController::dragStarted(const PointerAt& p)
{
    // pressed on an entity too: a drag means a box, as in CAD programs
    if (pending_ && !pending_->answered && pending_->asking == Asking::Select && !pending_->boxing)
        startBox(p.at);
    if (!pending_ && doc_ && !idleBoxFrom_) {
        idleBoxFrom_ = pointer_ = p.at; // with no command a drag selects too
        screen_.overlayChanged();
    }
}

void CommandController::startBox(const Point& corner)
{
    Pending& p = *pending_;
    if (p.selector && p.selector->wantsCorner()) {
        p.selector->pick(corner, 0); // the first corner of W or C
        takeSelector();
        if (!p.selector->wantsCorner())
            return;
    }
    p.boxing = true;
    p.boxStart = pointer_ = corner;
    screen_.overlayChanged();
}

void CommandController::endBox(const Point& end)
{
    Pending& p = *pending_;
    p.boxing = false;
    if (!p.selector)
        p.selector.emplace(*doc_, p.chosen);
    if (p.selector->wantsCorner())
        p.selector->pick(end, 0); // the second corner of W or C: forced whatever the direction
    else
        p.selector->box(p.boxStart, end); // to the left a crossing, to the right a window
    takeSelector();
}

void CommandController::takeSelector()
{
    Pending& p = *pending_;
    p.chosen = p.selector->chosen();
    if (!p.selector->said().isEmpty())
        screen_.echo(p.selector->said() + QLatin1Char('\n'));
    prompt_ = p.selector->prompt();
    screen_.prompt(prompt_);
    showSelection();
}

void CommandController::showSelection()
{
    screen_.highlight(pending_->chosen);
}

// ---------------------------------------------------------------- picked while idle

void CommandController::pickIdle(Entity* e, bool remove)
{
    std::vector<Entity*> picked = idlePicked_;
    std::erase(picked, e);
    if (!remove)
        picked.push_back(e);
    setIdlePicked(std::move(picked));
}

void CommandController::endIdleBox(const Point& at)
{
    const Point from = *idleBoxFrom_;
    idleBoxFrom_.reset();
    ObjectSelector selector(*doc_, idlePicked_);
    selector.box(from, at); // to the left a crossing, to the right a window
    setIdlePicked(selector.chosen());
}

void CommandController::setIdlePicked(std::vector<Entity*> picked)
{
    if (picked.empty() && idlePicked_.empty())
        return;
    idlePicked_ = std::move(picked);
    screen_.highlight(idlePicked_);
}

} // namespace kelvor::cad
