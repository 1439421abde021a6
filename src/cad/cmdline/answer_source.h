#pragma once
#include "cad/cmdline/input.h"

namespace kelvor::cad {

class Document;

// Where a question's answers come from: a host command's own answers first
// (its script or a program's values), then the person; or the person alone
// for the toolbox's drawing utility. Esc fails Cancelled.
class AnswerSource {
public:
    virtual ~AnswerSource() = default;
    virtual Document& document() = 0;
    // A point, entity or selection answer, object snaps typed before it
    // applied (PER and TAN from base). `word`: a script's answer ends at a
    // blank, as at Enter, and the rest is read next.
    virtual Input next(Asking asking, const QString& prompt, bool word, const Point* base) = 0;
    // A number, keyword or text answer as given, blanks and all: Enter (no
    // text), Text, or an empty pick. `word`: it ends at a blank, as at Enter.
    virtual Input text(Asking asking, const QString& prompt, bool word) = 0;
    // The point an answer gives (a pick where the snaps put it; "@dx,dy"
    // from base); none for anything else.
    virtual std::optional<Point> pointOf(const Input& in, const Point* base) = 0;
    // The entity an Entity answer names, or what lies under a Point answer;
    // null when there is none to take.
    virtual Entity* entityOf(const Input& in) = 0;
};

} // namespace kelvor::cad
