/*
 * Carries out command-line questions. ask sends a selection question either to ObjectSelector,
 * which runs until Enter, or to a single answer. Every other kind loops: it takes an answer from
 * the AnswerSource, applies defaults on Enter, and fills the Reply through the helper for that
 * kind. If the answer does not fit, the loop faults, returns it marked as missed, or says a re-ask
 * text and asks again. withSnapOverride applies an object snap typed before a point or entity
 * answer. Band shows the base point being dragged from while a question with a base is asked.
 */
#include "cad/cmdline/ask.h"

#include "cad/cmdline/answer_source.h"
#include "cad/cmdline/command_line_host.h"
#include "cad/cmdline/object_selector.h"
#include "cad/model/document.h"
#include "cad/model/geom_snap.h"

#include "routines/routines.h"

#include <QRegularExpression>
#include <cmath>

namespace kelvor::cad {

Input withSnapOverride(Document& doc, Asking asking, Input in, const std::function<Input()>& next, const Point* base)
{
    // Only point and entity answers can take a snap override; other kinds pass through unchanged.
    if (asking != Asking::Point && asking != Asking::Entity)
        return in;
    while (in.kind == Input::Kind::Text) {
        // Text that names no snap mode is returned as a normal typed answer.
        const std::optional<int> mode = snapOverride(in.text.trimmed());
        if (!mode)
            return in;
        in = next(); // a second override takes the first one's place
        // Pick answers are tried against the snap one by one. Any other kind, such as Enter or
        // more text, leaves this loop, and the outer loop looks at it as text or returns it.
        while (in.kind == Input::Kind::Point || in.kind == Input::Kind::Entity || in.kind == Input::Kind::EmptyPick) {
            if (!isFinite(in.point))
                return in;
            // The answer's own pick aperture wins when it is positive; otherwise the document's
            // aperture is used.
            const Snap s = findSnap(doc, in.point, *mode, in.aperture > 0 ? in.aperture : snapAperture(doc), base);
            // With a mode of 0 the result is taken whether or not a snap was found. With any other
            // mode, a zero s.mode means nothing matched.
            if (s.mode || !*mode) {
                in.point = s.p;
                in.snapped = true; // the running snaps stay out of it
                return in;
            }
            // never the raw point in its place: the override waits for the next
            if (DocumentHost* host = doc.host())
                host->appendTranscript(QStringLiteral("未找到捕捉点\r\n"));
            in = next();
        }
    }
    return in;
}


} // namespace kelvor::cad

namespace kelvor::cad {

Question Question::of(Wants wants, const QString& prompt)
{
    Question q;
    q.wants = wants;
    q.prompt = prompt;
    return q;
}

std::vector<Entity*> entitiesOf(Document& doc, const Input& in)
{
    std::vector<Entity*> out;
    // Handles that resolve to nothing, or to an erased entity, are skipped, so the list can be
    // shorter than the selection.
    out.reserve(in.selection.size());
    for (quint64 h : in.selection)
        if (Entity* e = doc.findHandle(h); e && !e->isErased())
            out.push_back(e);
    return out;
}

namespace {

void say(Document& doc, const QString& text)
{
    if (DocumentHost* host = doc.host())
        host->appendTranscript(text + QStringLiteral("\r\n"));
}

// The base a question's answer is measured from, shown while it is asked.
class Band {
public:
    // The band is shown only when there is a base and commandLineHost returns a host. The
    // destructor clears it when the question ends.
    Band(Document& doc, const Point* base)
        : host_(base ? commandLineHost(doc) : nullptr)
    {
        if (host_)
            host_->dragFrom(*base);
    }
    ~Band()
    {
        if (host_)
            host_->dragFrom(std::nullopt);
    }
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

private:
    CommandLineHost* host_;
};

// These kinds are read through AnswerSource::text, which keeps the answer's blanks; the others go
// through next, which also applies snaps.
bool takesText(Wants w)
{
    return w == Wants::Integer || w == Wants::Real || w == Wants::Keyword || w == Wants::String;
}

Asking askingOf(Wants w)
{
    switch (w) {
    case Wants::Point:
    case Wants::Distance:
    // Distance and angle questions are asked as points, and measure turns the picked point into a
    // number.
    case Wants::Angle: return Asking::Point;
    case Wants::Integer: return Asking::Integer;
    case Wants::Real: return Asking::Real;
    case Wants::Keyword: return Asking::Keyword;
    case Wants::String: return Asking::String;
    case Wants::Entity: return Asking::Entity;
    case Wants::Selection: return Asking::Select;
    }
    return Asking::Point;
}

bool takesNumbers(const Question& q)
{
    return q.numbers || q.wants == Wants::Distance || q.wants == Wants::Angle;
}

// A point answering a distance or angle question, measured from the base.
void measure(const Question& q, Reply& r)
{
    if (!q.base || q.wants == Wants::Point)
        return;
    const double dx = r.point->x - q.base->x, dy = r.point->y - q.base->y;
    if (q.wants == Wants::Distance)
        r.number = std::hypot(dx, dy, r.point->z - q.base->z);
    else
        r.number = std::atan2(dy, dx) * 180 / M_PI;
}

bool pointReply(AnswerSource& src, const Question& q, const Input& in, Reply& r)
{
    // A point wins over a number or keyword; the assignment both stores the point and tests for
    // it.
    if ((r.point = src.pointOf(in, q.base))) {
        measure(q, r);
        return true;
    }
    if (takesNumbers(q) && (r.number = numberOf(r.typed)) && (!q.fits || q.fits(*r.number)))
        return true;
    // The reset keeps a number that was parsed but refused out of the reply when the answer is
    // tried as a keyword.
    r.number.reset();
    return !q.keywords.isEmpty() && !(r.keyword = matchKeyword(r.typed, q.keywords)).isEmpty();
}

bool numberReply(const Question& q, Reply& r)
{
    std::optional<double> v;
    // An Integer question without figures uses toInt, so "3.5" is refused, while numberOf would
    // accept it.
    if (q.wants != Wants::Integer || q.figures) {
        v = numberOf(r.typed);
    } else {
        bool ok = false;
        const int i = r.typed.toInt(&ok);
        if (ok)
            v = i;
    }
    if (v && (!q.fits || q.fits(*v))) {
        r.number = v;
        return true;
    }
    // A keyword is tried only when the text is not a number at all, so an out-of-range number is
    // always refused.
    return !v && !(r.keyword = matchKeyword(r.typed, q.keywords)).isEmpty();
}

bool keywordReply(const Question& q, Reply& r)
{
    // Without a keyword list, any text that is not blank counts as the keyword itself.
    r.keyword = q.keywords.isEmpty() ? r.typed : matchKeyword(r.typed, q.keywords);
    return !r.keyword.isEmpty();
}

// A word typed at an entity question comes back, with the keyword it names.
bool entityReply(AnswerSource& src, const Question& q, const Input& in, Reply& r)
{
    if (in.kind == Input::Kind::Text) {
        // Typed text always succeeds here, even when it matches no keyword and leaves r.keyword
        // empty.
        r.keyword = matchKeyword(r.typed, q.keywords);
        return true;
    }
    if (in.kind != Input::Kind::Entity && in.kind != Input::Kind::Point)
        return false;
    r.entity = src.entityOf(in);
    r.pick = in.point;
    return r.entity;
}

bool fill(AnswerSource& src, const Question& q, const Input& in, Reply& r)
{
    switch (q.wants) {
    case Wants::Point:
    case Wants::Distance:
    case Wants::Angle: return pointReply(src, q, in, r);
    case Wants::Integer:
    case Wants::Real: return numberReply(q, r);
    case Wants::Keyword: return keywordReply(q, r);
    case Wants::String: return true;
    case Wants::Entity: return entityReply(src, q, in, r);
    case Wants::Selection: return true;
    }
    return false;
}

// Each kind's own words before a question is asked again.
QString reaskFor(const Question& q, const Input& in, const QString& typed)
{
    switch (q.wants) {
    case Wants::Point:
    case Wants::Distance:
    case Wants::Angle:
        // Text that looks like a number, or a numeric question with no keywords, gets the
        // invalid-number text. Otherwise the wording depends on whether keywords were offered.
        return looksNumeric(typed) || (takesNumbers(q) && q.keywords.isEmpty()) ? kInvalidNumber
               : q.keywords.isEmpty()                                        ? QStringLiteral("点无效。")
                                                                              : QStringLiteral("需要点或选项关键字。");
    case Wants::Integer:
    case Wants::Real: return kInvalidNumber;
    case Wants::Keyword: return QStringLiteral("需要关键字。");
    // An empty pick at an entity question is asked again without a message.
    case Wants::Entity: return in.kind == Input::Kind::EmptyPick ? QString() : QStringLiteral("未选择对象。");
    case Wants::String:
    case Wants::Selection: return {};
    }
    return {};
}

void takeDefault(const Question& q, Reply& r)
{
    if (q.defaultPoint)
        r.point = q.defaultPoint;
    if (q.defaultNumber)
        r.number = q.defaultNumber;
    if (q.defaultText)
        r.text = r.keyword = *q.defaultText;
}

// ObjectSelector's answers (entities, points, W, C, ALL, L, P, R, A, and a
// set chosen on screen taken whole) until Enter; what each found is said once.
Document::SelectionList askSelection(AnswerSource& src)
{
    Document& doc = src.document();
    ObjectSelector sel(doc);
    DocumentHost* host = doc.host();
    while (true) {
        // the plain question is the host's own; a script's answers to it are not echoed
        const QString prompt = sel.prompt() == QStringLiteral("选择对象:") ? QString() : sel.prompt();
        // While ObjectSelector waits for a window's second corner, a point is asked for instead of
        // a selection.
        const Input a = src.next(sel.wantsCorner() ? Asking::Point : Asking::Select, prompt, false, nullptr);
        if (a.kind == Input::Kind::Enter)
            break;
        if (a.kind == Input::Kind::Selection) {
            // a set chosen on screen, taken whole: it ends the selection as its Enter did
            sel.pick(entitiesOf(doc, a));
            if (!a.shown) // else the window has said what it found
                say(doc, sel.said());
            break;
        } else if (a.kind == Input::Kind::Entity) {
            sel.pick(std::vector<Entity*>{src.entityOf(a)});
        } else if (a.kind == Input::Kind::Point) {
            sel.pick(a.point, pickReach(doc));
        } else if (!sel.answer(a.text, pickReach(doc))) {
            say(doc, QStringLiteral("*无效选择*"));
            continue;
        }
        if (host && !sel.said().isEmpty())
            say(doc, sel.said());
    }
    return sel.finish();
}

// One answer to a selection question asked once, taken as it comes.
Reply oneSelectionAnswer(AnswerSource& src, const Question& q)
{
    Reply r;
    r.given = src.next(Asking::Select, q.prompt, q.word, nullptr);
    // Enter gives an empty reply. Any kind other than an entity, a selection or Enter is marked
    // missed; nothing is asked again.
    if (r.given.kind == Input::Kind::Entity)
        r.entity = src.entityOf(r.given);
    else if (r.given.kind == Input::Kind::Selection)
        r.selection = std::make_shared<const std::vector<Entity*>>(entitiesOf(src.document(), r.given));
    else if (r.given.kind != Input::Kind::Enter)
        r.missed = true;
    return r;
}

[[noreturn]] void notTaken(const Question& q, const QString& typed)
{
    const QLatin1String what(q.wants == Wants::Entity  ? "an entity"
                             : q.wants == Wants::Point ? "a point"
                                                       : "a number");
    fault(fail::Failed, QStringLiteral("\"%1\" is not %2").arg(typed, what));
}

bool hasDefault(const Question& q)
{
    return q.defaultPoint || q.defaultNumber || q.defaultText;
}

} // namespace

Reply ask(AnswerSource& src, const Question& q)
{
    // once decides between a single raw answer and a full selection that runs until Enter.
    if (q.wants == Wants::Selection && q.once)
        return oneSelectionAnswer(src, q);
    if (q.wants == Wants::Selection) {
        Reply r;
        r.selection = askSelection(src);
        return r;
    }
    // The band stays up across every retry of this question.
    const Band band(src.document(), q.base);
    while (true) {
        Reply r;
        r.given = takesText(q.wants) ? src.text(askingOf(q.wants), q.prompt, q.word)
                                     : src.next(askingOf(q.wants), q.prompt, q.word, q.base);
        r.text = r.given.text;
        r.typed = r.text.trimmed();
        // An empty pick can cancel the question outright before Enter or the kind's own handling
        // sees it.
        if (r.given.kind == Input::Kind::EmptyPick && q.emptyPickCancels)
            fault(fail::Cancelled, QStringLiteral("cancelled"));
        if (r.given.kind == Input::Kind::Enter) {
            // With enterRefused set, Enter silently asks the same question again.
            if (q.enterRefused)
                continue;
            // A failing question with no default treats Enter as an answer that is not taken.
            if (q.fails && !hasDefault(q))
                notTaken(q, r.typed);
            takeDefault(q, r);
            return r;
        }
        if (fill(src, q, r.given, r)) {
            // A typed word at an entity question fills successfully with no entity, so a failing
            // question faults here instead.
            if (q.fails && q.wants == Wants::Entity && !r.entity)
                notTaken(q, r.typed);
            return r;
        }
        // Entity questions are left out here, so a missed pick on a failing entity question is
        // asked again instead of faulting.
        if (q.fails && q.wants != Wants::Entity)
            notTaken(q, r.typed);
        if (q.once) {
            r.missed = true;
            return r;
        }
        // quiet silences the re-ask, a question's own reask text overrides the default one, and an
        // empty result asks again without a message.
        const QString again = q.quiet ? QString() : q.reask.isEmpty() ? reaskFor(q, r.given, r.typed) : q.reask;
        if (!again.isEmpty())
            say(src.document(), again);
    }
}

} // namespace kelvor::cad
