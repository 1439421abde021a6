/*
 * Supplies command-line answers from the AnswerQueue and turns each into an Input. The question's
 * kind decides which scripted answer kinds may be taken, with Enter and Esc always among them.
 * Entity answers become a pick or a pick on nothing, point answers a screen pick or typed text,
 * and selections a list of handles. Any other answer is returned as text.
 */
#include "cad/cmdline/scripted_input.h"

#include "cad/cmdline/input.h"

#include "platform/scripted.h"

namespace kelvor::cad {

namespace {

// The scripted answers a question takes.
std::vector<AnswerKind> scriptedKinds(Asking asking)
{
    const AnswerKind always[] = {AnswerKind::Enter, AnswerKind::Esc};
    std::vector<AnswerKind> kinds;
    switch (asking) {
    case Asking::Point: kinds = {AnswerKind::Point, AnswerKind::Keyword}; break;
    case Asking::Entity: kinds = {AnswerKind::Entity, AnswerKind::Keyword}; break;
    case Asking::Select: kinds = {AnswerKind::Select}; break;
    case Asking::String: kinds = {AnswerKind::String}; break;
    case Asking::Real: kinds = {AnswerKind::Real, AnswerKind::Keyword}; break;
    case Asking::Integer: kinds = {AnswerKind::Integer, AnswerKind::Keyword}; break;
    case Asking::Keyword: kinds = {AnswerKind::Keyword, AnswerKind::String}; break;
    }
    // Enter and Esc go right after the question's own first kind: a point question takes Point,
    // Enter, Esc, then Keyword.
    kinds.insert(kinds.begin() + 1, std::begin(always), std::end(always));
    return kinds;
}

} // namespace

Input ScriptedInput::next(Asking asking, const QString& prompt)
{
    const ScriptedAnswer a =
        queue_.take(scriptedKinds(asking), prompt.isEmpty() ? QStringLiteral("the command line") : prompt);
    if (a.kind == AnswerKind::Esc)
        return Input::of(Input::Kind::Esc);
    if (a.kind == AnswerKind::Enter)
        return Input::of(Input::Kind::Enter);
    if (a.kind == AnswerKind::Entity) {
        // The handle falls back to the answer's text; with neither, it is a pick on nothing that
        // still carries its point.
        const QString h = a.handle.isEmpty() ? a.text : a.handle;
        Input in = Input::of(h.isEmpty() ? Input::Kind::EmptyPick : Input::Kind::Entity);
        in.entity = handleOf(h);
        in.point = {a.x, a.y, a.z};
        return in;
    }
    if (a.kind == AnswerKind::Point) {
        // Empty text leaves picked() true, so the running object snaps apply to this point.
        if (a.text.isEmpty()) { // a pick on screen
            Input in = Input::of(Input::Kind::Point);
            in.point = {a.x, a.y, a.z};
            return in;
        }
        Input in = Input::of(Input::Kind::Text); // typed: no object snap
        in.text = a.text;
        if (const std::optional<Point> p = pointOf(a.text)) {
            in.kind = Input::Kind::Point;
            in.point = *p;
        }
        return in;
    }
    if (a.kind == AnswerKind::Select) {
        Input in = Input::of(Input::Kind::Selection);
        // When no list is given, a single text stands for a one-handle set.
        const QStringList handles = a.list.isEmpty() && !a.text.isEmpty() ? QStringList{a.text} : a.list;
        in.selection.reserve(size_t(handles.size()));
        for (const QString& h : handles)
            in.selection.push_back(handleOf(h));
        return in;
    }
    // String, real, integer and keyword answers reach the command as text.
    Input in = Input::of(Input::Kind::Text);
    in.text = a.text;
    return in;
}

} // namespace kelvor::cad
