/*
 * Gives each drawing one command-line helper, created on first use and kept by the document, which
 * commands use to ask questions and receive values. The Get methods build a Question, pass it to
 * ask() with the helper as answer source, and turn Enter, keywords and Esc into faults: NullInput,
 * Keyword and Cancelled. InitializeUserInput sets the bits and keywords that the next question
 * alone consumes. selectOnScreen fills a selection set from one on-screen choice and makes that
 * choice the previous selection.
 */
#include "cad/cmdline/utility.h"

#include "cad/cmdline/command_line_host.h"
#include "cad/model/selection_set.h"
#include "cad/model/geom_snap.h"
#include "cad/model/selection.h"

#include <cmath>

namespace kelvor::cad {

Utility& utilityOf(Document& doc)
{
    // The helper lives with the document, so bits_, keywords_ and lastKeyword_ carry from one call
    // to the next.
    auto& kept = doc.commandLine();
    if (!kept)
        kept = std::make_unique<Utility>(&doc);
    return static_cast<Utility&>(*kept);
}

void Utility::Prompt(const QString& text)
{
    // With no host the prompt is dropped.
    if (DocumentHost* host = doc_->host())
        host->appendTranscript(text);
}

Input Utility::next(Asking asking, const QString& prompt, bool, const Point* base)
{
    CommandLineHost* app = commandLineHost(*doc_);
    if (!app)
        fault(fail::Failed, QStringLiteral("no one answers this drawing's command line"));
    // The prompt is echoed before each read, and again by the lambda when a snap override needs
    // the answer after it.
    app->appendTranscript(prompt);
    const Input in = withSnapOverride(*doc_, asking, app->input().next(asking, prompt), [&] {
        app->appendTranscript(prompt);
        return app->input().next(asking, prompt);
    }, base);
    // Esc is raised here as Cancelled, so callers never see an Esc input.
    if (in.kind == Input::Kind::Esc)
        fault(fail::Cancelled, QStringLiteral("cancelled"));
    return in;
}

Input Utility::text(Asking asking, const QString& prompt, bool word)
{
    Input in = next(asking, prompt, word, nullptr);
    // Only a word question is cut, at the first blank: "12 34" becomes "12".
    if (const qsizetype blank = in.text.indexOf(QLatin1Char(' ')); word && blank >= 0)
        in.text = in.text.left(blank);
    return in;
}

std::optional<Point> Utility::pointOf(const Input& in, const Point*)
{
    if (in.kind != Input::Kind::Point || !isFinite(in.point))
        return std::nullopt;
    // Typed points are returned as typed; only screen picks the window has not already snapped go
    // through the snaps set in OSMODE, within the pick's aperture.
    if (in.picked() && !in.snapped) // a pick lands where the running object snaps put it
        return snapPoint(*doc_, in.point, doc_->GetVariable(QStringLiteral("OSMODE")).toInt(), in.aperture);
    return in.point;
}

Entity* Utility::entityOf(const Input& in)
{
    // a point typed or given picks what lies there
    Entity* e = in.kind == Input::Kind::Point ? entityAt(*doc_, in.point, pickReach(*doc_)) : doc_->findHandle(in.entity);
    // Hidden entities and entities outside model space give null.
    return e && e->Visible() && e->owner()->isModelSpace() ? e : nullptr;
}

void Utility::InitializeUserInput(int bits, const QString& keywords)
{
    bits_ = bits;
    keywords_ = keywords.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

Question Utility::question(Question q)
{
    // The bits and keywords go to this one question and are reset, so a later question starts
    // without them.
    const int bits = std::exchange(bits_, 0);
    q.keywords = std::exchange(keywords_, {});
    q.quiet = true;
    q.word = false;
    // Bit 1 refuses Enter; bit 2 refuses zero and bit 4 negatives. With bits 6, 0 and -2 are asked
    // again and 3 is taken.
    q.enterRefused = bits & 1;
    if (bits & 6)
        q.fits = [bits](double v) { return !((bits & 2) && v == 0) && !((bits & 4) && v < 0); };
    return q;
}

void Utility::keywordGiven(const QString& keyword)
{
    // The keyword stays in lastKeyword_ while the Keyword fault is raised.
    lastKeyword_ = keyword;
    fault(fail::Keyword, QStringLiteral("keyword"));
}

const Reply& Utility::settled(const Reply& r)
{
    if (r.isEnter())
        fault(fail::NullInput, QStringLiteral("no value given"));
    if (!r.keyword.isEmpty())
        keywordGiven(r.keyword);
    return r;
}

Point Utility::GetPoint(const QString& prompt)
{
    return *settled(ask(*this, question(Question::point(prompt)).endedByEmptyPick())).point;
}

Entity* Utility::GetEntity(Point& pickPoint, const QString& prompt)
{
    // Enter is allowed through here, whatever bit 1 says, so that settled turns it into NullInput.
    Question q = question(Question::entityOnce(prompt));
    q.enterRefused = false;
    const Reply r = ask(*this, q);
    // Text is checked before settled, so a typed word raises the Keyword fault even when it
    // matched no keyword.
    if (r.given.kind == Input::Kind::Text)
        keywordGiven(r.keyword);
    // A pick on nothing is raised as Cancelled.
    if (!settled(r).entity)
        fault(fail::Cancelled, QStringLiteral("cancelled")); // nothing there to pick
    pickPoint = r.pick;
    return r.entity;
}

QString Utility::GetString(bool allowBlanks, const QString& prompt)
{
    Question q = question(Question::string(prompt));
    q.enterRefused = false;
    // Without blanks allowed the answer ends at its first blank.
    q.word = !allowBlanks;
    return ask(*this, q).text;
}

double Utility::GetReal(const QString& prompt)
{
    return *settled(ask(*this, question(Question::real(prompt)))).number;
}

int Utility::GetInteger(const QString& prompt)
{
    // integer() truncates the number toward zero.
    return settled(ask(*this, question(Question::integer(prompt)))).integer();
}

QString Utility::GetKeyword(const QString& prompt)
{
    // question() replaces the empty list with the keywords set by InitializeUserInput.
    return ask(*this, question(Question::keyword(prompt, {}))).keyword;
}

double Utility::AngleFromXAxis(const Point& from, const Point& to) const
{
    needFinite(from);
    needFinite(to);
    // atan2 gives values in (-π, π]; negatives are moved up by 2π, so from (0,0) to (0,-1) gives
    // 3π/2 rather than -π/2.
    double a = std::atan2(to.y - from.y, to.x - from.x);
    if (a < 0)
        a += 2 * M_PI;
    return a;
}

Point Utility::PolarPoint(const Point& p, double angle, double distance) const
{
    // The angle is in radians and z is kept; the result is checked for finiteness, since a huge
    // distance can overflow it.
    const Point q{p.x + distance * std::cos(angle), p.y + distance * std::sin(angle), p.z};
    needFinite(q);
    return q;
}

void selectOnScreen(SelectionSet& set, const SelectionFilter& filter)
{
    Document& doc = set.document();
    CommandLineHost* app = commandLineHost(doc);
    if (!app)
        fault(fail::Failed, QStringLiteral("no one can pick in this drawing"));
    const Input in = app->input().next(Asking::Select, QString());
    // Anything but a selection, Esc or Enter alike, returns with both the set and the previous
    // selection as they were.
    if (in.kind != Input::Kind::Selection)
        return; // a cancelled selection leaves the set as it was
    std::vector<Entity*> picked, found;
    const QStringList frozen = frozenLayers(doc);
    for (quint64 h : in.selection)
        if (Entity* e = doc.findHandle(h))
            picked.push_back(e);
    for (Entity* e : pickedWithGroups(doc, picked)) {
        // Entities that are erased, hidden, outside model space or on a layer that cannot be
        // selected are dropped before the filter is applied.
        if (e->isErased() || !e->Visible() || !e->owner()->isModelSpace() || !onSelectableLayer(*e, frozen))
            continue;
        if (filterMatches(*e, filter))
            found.push_back(e);
    }
    set.AddItems(found);
    // The previous selection becomes only what this choice found, not the whole set.
    doc.setPreviousSelection(std::make_shared<const std::vector<Entity*>>(std::move(found)));
}


} // namespace kelvor::cad
