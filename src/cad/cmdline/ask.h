#pragma once
#include "cad/cmdline/input.h"
#include "cad/model/geometry.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvor::cad {

class AnswerSource;
class Document;
class Entity;

// An object snap typed at a point or entity question (END, MID, INT, PER,
// NEA, NON ...), as a script or the answers give it: the next answer
// (`next`) alone lands where it says, a typed point as a pick there, within
// the snap's reach; PER and TAN from base. Where the snap finds nothing the
// transcript says so and the answer after lands instead. Any other answer
// is `in` as it came.
Input withSnapOverride(Document& doc, Asking asking, Input in, const std::function<Input()>& next,
                       const Point* base = nullptr);



// ---------------------------------------------------------------- the one ask
//
// Every question a command puts at the command line goes through ask(): a
// point, a distance, an angle, an integer, a real, a keyword, a string, an
// entity or a selection, each with its default, the keywords it also takes
// and what is said before it is asked again, and one typed Reply back.

// What a question takes.
enum class Wants { Point, Distance, Angle, Integer, Real, Keyword, String, Entity, Selection };

// One question. Built as Question::real(prompt).orElse(1) ...; `reask` is
// said before the question is asked again after an answer it cannot take
// (empty: each kind's own words; `quiet`: none).
struct Question {
    Wants wants = Wants::Point;
    QString prompt;
    QStringList keywords;
    std::optional<Point> defaultPoint; // what Enter gives
    std::optional<double> defaultNumber;
    std::optional<QString> defaultText;
    QString reask;
    bool quiet = false;
    const Point* base = nullptr; // a point "@dx,dy" and a distance or angle are measured from
    bool numbers = false;        // a point question that also takes a number
    bool word = false;           // the answer ends at a blank
    bool enterRefused = false;   // Enter asks again
    bool emptyPickCancels = false;
    // An answer it cannot take comes back missed instead of asked again. A
    // selection question asked once takes one answer as it comes, nothing
    // said: an entity picked (Reply::entity), a set chosen on screen
    // (Reply::selection), Enter; anything else comes back missed.
    bool once = false;
    // An integer question that reads any figure ("2.0", "1e2"), leaving to
    // `fits` which it takes.
    bool figures = false;
    // A question the command cannot go on without: Enter (with no default)
    // and an answer it cannot take fail; an entity question still asks
    // again after a pick on nothing, and fails on a word.
    bool fails = false;
    std::function<bool(double)> fits; // a number it takes

    static Question of(Wants wants, const QString& prompt);
    static Question point(const QString& prompt) { return of(Wants::Point, prompt); }
    // A point as the toolbox asks it: asked again saying nothing, and none
    // at Enter or a pick on nothing, which ends what the command was doing.
    static Question pointOrNone(const QString& prompt) { return point(prompt).silent().endedByEmptyPick(); }
    static Question distance(const QString& prompt) { return of(Wants::Distance, prompt); }
    static Question angle(const QString& prompt) { return of(Wants::Angle, prompt); }
    static Question integer(const QString& prompt) { return of(Wants::Integer, prompt).asWord(); }
    static Question real(const QString& prompt) { return of(Wants::Real, prompt).asWord(); }
    static Question keyword(const QString& prompt, const QStringList& keywords)
    {
        return of(Wants::Keyword, prompt).taking(keywords).asWord();
    }
    static Question string(const QString& prompt) { return of(Wants::String, prompt); }
    static Question entity(const QString& prompt) { return of(Wants::Entity, prompt); }
    // An entity as the toolbox asks it: a pick on nothing ends what the
    // command was doing, and an answer it cannot take comes back missed.
    static Question entityOnce(const QString& prompt) { return entity(prompt).endedByEmptyPick().askedOnce(); }
    static Question selection() { return of(Wants::Selection, QString()); }

    Question&& taking(const QStringList& k) && { keywords = k; return std::move(*this); }
    Question&& orElse(const Point& p) && { defaultPoint = p; return std::move(*this); }
    Question&& orElse(double v) && { defaultNumber = v; return std::move(*this); }
    Question&& orElse(const QString& t) && { defaultText = t; return std::move(*this); }
    Question&& saying(const QString& text) && { reask = text; return std::move(*this); }
    Question&& silent() && { quiet = true; return std::move(*this); }
    Question&& from(const Point* p) && { base = p; return std::move(*this); }
    Question&& orNumber() && { numbers = true; return std::move(*this); }
    Question&& asWord() && { word = true; return std::move(*this); }
    Question&& whole() && { word = false; return std::move(*this); }
    Question&& needed() && { enterRefused = true; return std::move(*this); }
    Question&& endedByEmptyPick() && { emptyPickCancels = true; return std::move(*this); }
    Question&& askedOnce() && { once = true; return std::move(*this); }
    Question&& anyFigure() && { figures = true; return std::move(*this); }
    Question&& orFail() && { fails = true; return std::move(*this); }
    Question&& fitting(std::function<bool(double)> f) && { fits = std::move(f); return std::move(*this); }
};

// The answer to a question, typed: the point, number (a distance, an angle
// in degrees, an integer), keyword, text, entity with its pick point or
// selection; Enter brings the question's default, if any.
struct Reply {
    std::optional<Point> point;
    std::optional<double> number;
    QString keyword;
    QString text;  // a string question's answer, as given
    QString typed; // the answer as the person typed it, trimmed
    Entity* entity = nullptr;
    Point pick;
    std::shared_ptr<const std::vector<Entity*>> selection; // shared with the drawing's previous selection
    Input given;          // the answer as it came
    bool missed = false;  // a question asked once got an answer it could not take
    bool isEnter() const { return given.kind == Input::Kind::Enter; }
    int integer() const { return int(number.value_or(0)); }
};

// Asks until the answer fits the question (or once, for `once`); Enter
// gives the default, or a Reply that isEnter(). Esc fails Cancelled; a
// question that `fails` fails with "\"answer\" is not a point" (a number,
// an entity).
Reply ask(AnswerSource& from, const Question& q);

// The entities of a Selection answer that are still in the drawing.
std::vector<Entity*> entitiesOf(Document& doc, const Input& in);

// Said of a figure that is no number a drawing can hold (nan, an overflow,
// junk where a number is asked), before the question is asked again.
inline const QString kInvalidNumber = QStringLiteral("数值无效，请重新输入。");

} // namespace kelvor::cad
