/*
 * Turns command-line answers into typed Input values and runs the Utility questions built on them.
 * Text is read by numberOf, pointOf and Input::typed. ScriptedInput::next turns queued answers
 * into Input. The given functions pair a shown text with the value read back from that same text,
 * so a scripted command works with the figures the command line shows. Utility::ask writes the
 * prompt, takes the host's next answer and passes it through withSnapOverride. Bits and keywords
 * set by InitializeUserInput reach only the next question, through beginQuestion, and a matched
 * keyword leaves the question through keywordGiven's fault.
 */
#include "cad/model/utility.h"

#include "cad/model/document.h"
#include "cad/model/geom_snap.h"
#include "cad/model/selection.h"

#include "platform/scripted.h"
#include "routines/routines.h"

#include <QRegularExpression>
#include <cmath>

namespace kelvor::cad {

std::optional<double> numberOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fpclassify(v) == FP_SUBNORMAL)
        return std::nullopt;
    return v;
}

// Matches one to three comma-separated figures, with an optional leading @ and any case, so "@3,4"
// and "1e3, -.5, nan" both match; unlike numberOf, it takes nan and inf as figures.
bool looksNumeric(const QString& text)
{
    static const QString figure = QStringLiteral(R"re([+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?|[+-]?(nan|inf|infinity))re");
    static const QRegularExpression figures(
        QStringLiteral("^@?\\s*(%1)(\\s*,\\s*(%1)){0,2}$").arg(figure),
        QRegularExpression::CaseInsensitiveOption);
    return figures.match(text.trimmed()).hasMatch();
}

// Takes exactly two or three parts, with z 0 when only two are given: "1,2" gives (1,2,0), while
// "1,2,3,4" and "1,,2" give nothing because an empty part fails numberOf.
std::optional<Point> pointOf(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(','));
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    double v[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<double> n = numberOf(parts[i]);
        if (!n)
            return std::nullopt;
        v[i] = *n;
    }
    return Point{v[0], v[1], v[2]};
}

bool isFinite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

namespace {

// The text is read as hexadecimal, so "1F" gives 31; text that is not hex gives 0.
quint64 handleOf(const QString& text)
{
    bool ok = false;
    const quint64 h = text.trimmed().toULongLong(&ok, 16);
    return ok ? h : 0; // no entity has handle 0
}

// (handent "H") or (list(handent "H")(list x y z)): the handle and the pick.
std::optional<Input> entityExpression(const QString& t)
{
    // Each search starts from the one before it, so a missing "(handent", or a missing opening or
    // closing quote, leaves q2 at -1 and the text is not an entity.
    const qsizetype h = t.indexOf(QLatin1String("(handent"), 0, Qt::CaseInsensitive);
    const qsizetype q1 = h < 0 ? -1 : t.indexOf(QLatin1Char('"'), h);
    const qsizetype q2 = q1 < 0 ? -1 : t.indexOf(QLatin1Char('"'), q1 + 1);
    if (q2 < 0)
        return std::nullopt;
    Input in = Input::of(Input::Kind::Entity);
    in.entity = handleOf(t.mid(q1 + 1, q2 - q1 - 1));
    // The "(list" searched for after the handle's closing quote holds the pick point, and l + 5
    // skips that word; coordinates that are missing or unreadable become 0. For example,
    // "(list(handent \"2A\")(list 1 2 3))" gives entity 0x2A picked at (1,2,3).
    const qsizetype l = t.indexOf(QLatin1String("(list"), q2, Qt::CaseInsensitive);
    if (l >= 0) {
        const qsizetype end = t.indexOf(QLatin1Char(')'), l);
        const QStringList n = t.mid(l + 5, end - l - 5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        in.point = {numberOf(n.value(0)).value_or(0), numberOf(n.value(1)).value_or(0),
                    numberOf(n.value(2)).value_or(0)};
    }
    return in;
}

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
    // Enter and Esc go in after the first kind, so a point question takes Point, Enter, Esc and
    // Keyword, in that order.
    kinds.insert(kinds.begin() + 1, std::begin(always), std::end(always));
    return kinds;
}

} // namespace

// Blank text is Enter, and text opening with "(" that holds a handent expression is an entity;
// anything else is Text, which becomes a Point when pointOf reads it.
Input Input::typed(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return of(Kind::Enter);
    if (t.startsWith(QLatin1Char('(')))
        if (std::optional<Input> e = entityExpression(t))
            return *e;
    Input in = of(Kind::Text);
    // The text is kept as given, untrimmed; only the point reading uses the trimmed form.
    in.text = text;
    if (const std::optional<Point> p = pointOf(t)) {
        in.kind = Kind::Point;
        in.point = *p;
    }
    return in;
}

namespace given {

namespace {

Given valued(const QString& text, Input value)
{
    return {text, std::move(value)};
}

QString handentText(const Entity& e)
{
    return QStringLiteral("(handent \"") + e.Handle() + QStringLiteral("\")");
}

// A figure as its text shows it: a command given a point works with the
// figures the command line shows, as it would with them typed, so that a
// chain of steps (offset, then trim along the offset) lands where the
// typed chain did.
double shownFigure(const QString& text, double v)
{
    return numberOf(text).value_or(v);
}

// Writes the figures as "x,y" or "x,y,z". Each coordinate of the value is read back from its
// figure and falls back to p's only where the figure does not read; without z, the value's z is 0.
Given pointGiven(const QString& x, const QString& y, const QString* z, const Point& p)
{
    const QString text = x + QLatin1Char(',') + y + (z ? QLatin1Char(',') + *z : QString());
    Input in = Input::of(Input::Kind::Point);
    in.text = text; // typed, not picked: no running snap moves it
    in.point = {shownFigure(x, p.x), shownFigure(y, p.y), z ? shownFigure(*z, p.z) : 0};
    return valued(text, in);
}

} // namespace

Given entity(const Entity& e)
{
    Input in = Input::of(Input::Kind::Entity);
    in.entity = e.handleValue();
    return valued(handentText(e), in);
}

// The point of the value comes from the figures written into the text, not from pick directly, so
// it matches what the text shows.
Given entity(const Entity& e, const Point& pick)
{
    auto coord = [](double v) {
        const QString s = SignedNumberText(v);
        return s.startsWith(QLatin1Char('-')) ? QLatin1Char(' ') + s : s;
    };
    const QString x = coord(pick.x), y = coord(pick.y), z = coord(pick.z);
    Input in = Input::of(Input::Kind::Entity);
    in.entity = e.handleValue();
    in.point = {shownFigure(x, pick.x), shownFigure(y, pick.y), shownFigure(z, pick.z)};
    return valued(QStringLiteral("(list") + handentText(e) + QStringLiteral("(list ") + x + y + z + QStringLiteral("))"),
                  in);
}

Given point(const Point& p)
{
    const QString z = NumberText(p.z);
    return pointGiven(NumberText(p.x), NumberText(p.y), &z, p);
}

// With no z, the text has two figures and the point's z is 0.
Given point(double x, double y)
{
    return pointGiven(NumberText(x), NumberText(y), nullptr, {x, y, 0});
}

Given keyword(const QString& keyword)
{
    Input in = Input::of(Input::Kind::Text);
    in.text = keyword;
    return valued(keyword, in);
}

Given typed(const QString& text)
{
    return {text, std::nullopt};
}

Given enter()
{
    return valued(QString(), Input::of(Input::Kind::Enter));
}

} // namespace given

// Takes the next queued answer of a kind this question accepts, and names the prompt to the queue,
// or "the command line" when the prompt is empty. Entity, point and selection answers are turned
// into their Input kinds; every other answer becomes Text.
Input ScriptedInput::next(Asking asking, const QString& prompt)
{
    const ScriptedAnswer a =
        queue_.take(scriptedKinds(asking), prompt.isEmpty() ? QStringLiteral("the command line") : prompt);
    if (a.kind == AnswerKind::Esc)
        return Input::of(Input::Kind::Esc);
    if (a.kind == AnswerKind::Enter)
        return Input::of(Input::Kind::Enter);
    if (a.kind == AnswerKind::Entity) {
        // The handle falls back to the answer's text. With neither, the answer is a pick on empty
        // space (EmptyPick) whose entity is 0.
        const QString h = a.handle.isEmpty() ? a.text : a.handle;
        Input in = Input::of(h.isEmpty() ? Input::Kind::EmptyPick : Input::Kind::Entity);
        in.entity = handleOf(h);
        in.point = {a.x, a.y, a.z};
        return in;
    }
    if (a.kind == AnswerKind::Point) {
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
        // A selection with no list but with a text takes that text as its one handle; each handle
        // that is not hex becomes 0.
        const QStringList handles = a.list.isEmpty() && !a.text.isEmpty() ? QStringList{a.text} : a.list;
        in.selection.reserve(size_t(handles.size()));
        for (const QString& h : handles)
            in.selection.push_back(handleOf(h));
        return in;
    }
    Input in = Input::of(Input::Kind::Text);
    in.text = a.text;
    return in;
}

// Acts only on point and entity questions. A text answer that snapOverride reads as a mode makes
// the next answer a pick, which is moved to the snap found in that mode, within the answer's own
// aperture or else the drawing's. A text answer that is not an override is returned as it is, and
// so is a point with an infinity or NaN.
Input withSnapOverride(Document& doc, Asking asking, Input in, const std::function<Input()>& next, const Point* base)
{
    if (asking != Asking::Point && asking != Asking::Entity)
        return in;
    while (in.kind == Input::Kind::Text) {
        const std::optional<int> mode = snapOverride(in.text.trimmed());
        if (!mode)
            return in;
        in = next(); // a second override takes the first one's place
        while (in.kind == Input::Kind::Point || in.kind == Input::Kind::Entity || in.kind == Input::Kind::EmptyPick) {
            if (!isFinite(in.point))
                return in;
            const Snap s = findSnap(doc, in.point, *mode, in.aperture > 0 ? in.aperture : snapAperture(doc), base);
            // Mode 0 takes whatever point findSnap gives, even with no snap found; any other mode
            // needs findSnap to report a mode.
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

void Utility::Prompt(const QString& text)
{
    if (DocumentHost* host = doc_->host())
        host->appendTranscript(text);
}

// With no host the question fails through fault. The lambda writes the prompt again before each
// further answer that an override needs.
Input Utility::ask(Asking asking, const QString& prompt)
{
    DocumentHost* app = doc_->host();
    if (!app)
        fault(fail::Failed, QStringLiteral("no one answers this drawing's command line"));
    app->appendTranscript(prompt);
    return withSnapOverride(*doc_, asking, app->input().next(asking, prompt), [&] {
        app->appendTranscript(prompt);
        return app->input().next(asking, prompt);
    });
}

// The bits and keywords stay until the next question's beginQuestion takes them, so they apply to
// that one question only.
void Utility::InitializeUserInput(int bits, const QString& keywords)
{
    bits_ = bits;
    keywords_ = keywords.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// An exact match, ignoring case, wins first. After that, pass 0 compares each keyword's capitals
// and digits and pass 1 compares its leading part. With "Yes No", "n" gives "No" in pass 0.
QString matchKeyword(const QString& answer, const QStringList& keywords)
{
    const QString a = answer.trimmed();
    if (a.isEmpty())
        return {};
    for (const QString& k : keywords)
        if (k.compare(a, Qt::CaseInsensitive) == 0)
            return k;
    // the capital letters of a keyword are its abbreviation ("tHrough" -> H);
    // they come before a leading part ("e" is "Edit vertex", not "eXit")
    auto caps = [](const QString& k) {
        QString c;
        for (QChar ch : k)
            if (ch.isUpper() || ch.isDigit())
                c += ch;
        return c;
    };
    // A pass that fits two different keywords returns empty at once, without trying the next pass.
    for (int pass = 0; pass < 2; ++pass) {
        QString found;
        for (const QString& k : keywords) {
            const QString c = caps(k);
            const bool fits = pass == 0 ? (!c.isEmpty() && c.compare(a, Qt::CaseInsensitive) == 0)
                                        : k.startsWith(a, Qt::CaseInsensitive);
            // Skipping found == k keeps a keyword listed twice from counting as a second fit.
            if (!fits || found == k)
                continue;
            if (!found.isEmpty())
                return {}; // fits two: asked again
            found = k;
        }
        if (!found.isEmpty())
            return found;
    }
    return {};
}

namespace {

[[noreturn]] void cancelled()
{
    fault(fail::Cancelled, QStringLiteral("cancelled"));
}

[[noreturn]] void nullInput()
{
    fault(fail::NullInput, QStringLiteral("no value given"));
}

} // namespace

// Hands this question the pending bits and keywords and clears them, so the question after it
// starts with none; active_ keeps the keywords, and GetKeyword reads them there.
int Utility::beginQuestion()
{
    const int bits = bits_;
    bits_ = 0;
    active_ = keywords_;
    keywords_.clear();
    return bits;
}

// The keyword is recorded in lastKeyword_ before the Keyword fault ends the question.
void Utility::keywordGiven(const QString& keyword)
{
    lastKeyword_ = keyword;
    fault(fail::Keyword, QStringLiteral("keyword"));
}

// With bit 1 set, Enter returns false and the caller asks again; without it, Enter fails as
// NullInput. Every other answer passes.
bool Utility::settled(const Input& in, int bits)
{
    if (in.kind == Input::Kind::Enter) {
        if (bits & 1)
            return false;
        nullInput();
    }
    return true;
}

// Esc cancels, and Enter is handled by settled. Text that does not read as T is tried as a
// keyword, then asked again. Bit 2 rejects 0 and bit 4 rejects negatives, also by asking again:
// with bits 6, an answer of "-3" is asked again.
template <typename T, typename Read>
T Utility::askNumber(Asking asking, const QString& prompt, Read read)
{
    const int bits = beginQuestion();
    while (true) {
        const Input in = ask(asking, prompt);
        if (in.kind == Input::Kind::Esc)
            cancelled();
        if (!settled(in, bits))
            continue;
        bool ok = false;
        const T v = read(in.text.trimmed(), &ok);
        if (!ok) {
            if (const QString k = matchKeyword(in.text); !k.isEmpty())
                keywordGiven(k);
            continue; // asked again, as the command line does
        }
        if (((bits & 2) && v == 0) || ((bits & 4) && v < 0))
            continue;
        return v;
    }
}

Point Utility::GetPoint(const QString& prompt)
{
    const int bits = beginQuestion();
    while (true) {
        const Input in = ask(Asking::Point, prompt);
        // A pick on empty space cancels the question, just as Esc does.
        if (in.kind == Input::Kind::Esc || in.kind == Input::Kind::EmptyPick)
            cancelled();
        if (!settled(in, bits))
            continue;
        if (in.kind == Input::Kind::Text) { // a keyword, else asked again
            if (const QString k = matchKeyword(in.text); !k.isEmpty())
                keywordGiven(k);
            continue;
        }
        // Entity answers, and points holding an infinity or NaN, are asked again.
        if (in.kind != Input::Kind::Point || !isFinite(in.point))
            continue;
        if (in.picked() && !in.snapped) // a pick lands where the running object snaps put it
            return snapPoint(*doc_, in.point, doc_->GetVariable(QStringLiteral("OSMODE")).toInt(), in.aperture);
        return in.point;
    }
}

// Asks only once, with no retry. A typed or given point picks the entity found at that spot within
// pickReach; any other answer is looked up by its handle. An entity that is hidden, or lies
// outside model space, cancels the question.
Entity* Utility::GetEntity(Point& pickPoint, const QString& prompt)
{
    beginQuestion();
    const Input in = ask(Asking::Entity, prompt);
    if (in.kind == Input::Kind::Esc || in.kind == Input::Kind::EmptyPick)
        cancelled();
    if (in.kind == Input::Kind::Enter)
        nullInput();
    // Any text answer ends the question as a keyword, even one that matches no keyword; the
    // keyword recorded is then empty.
    if (in.kind == Input::Kind::Text)
        keywordGiven(matchKeyword(in.text));
    // a point typed or given picks what lies there
    Entity* e = in.kind == Input::Kind::Point ? entityAt(*doc_, in.point, pickReach(*doc_)) : doc_->findHandle(in.entity);
    if (!e || !e->Visible() || !e->owner()->isModelSpace())
        cancelled(); // nothing there to pick
    pickPoint = in.point;
    return e;
}

// Enter gives an empty string. Without allowBlanks, the text is cut at its first space, so "ab cd"
// gives "ab".
QString Utility::GetString(bool allowBlanks, const QString& prompt)
{
    beginQuestion();
    const Input in = ask(Asking::String, prompt);
    if (in.kind == Input::Kind::Esc)
        cancelled();
    if (in.kind == Input::Kind::Enter)
        return {};
    if (allowBlanks)
        return in.text;
    const int blank = in.text.indexOf(QLatin1Char(' '));
    return blank < 0 ? in.text : in.text.left(blank);
}

double Utility::GetReal(const QString& prompt)
{
    return askNumber<double>(Asking::Real, prompt, [](const QString& text, bool* ok) {
        const std::optional<double> v = numberOf(text);
        *ok = v.has_value();
        return v.value_or(0);
    });
}

// QString::toInt reads only whole base-10 numbers, so "2.5" fails and is then tried as a keyword.
int Utility::GetInteger(const QString& prompt)
{
    return askNumber<int>(Asking::Integer, prompt,
                          [](const QString& text, bool* ok) { return text.toInt(ok); });
}

// Enter asks again when bit 1 is set, and otherwise gives an empty string. With no keywords set,
// any text is returned trimmed; with keywords, only an answer that matches one ends the question.
QString Utility::GetKeyword(const QString& prompt)
{
    const int bits = beginQuestion();
    while (true) {
        const Input in = ask(Asking::Keyword, prompt);
        if (in.kind == Input::Kind::Esc)
            cancelled();
        if (in.kind == Input::Kind::Enter) {
            if (bits & 1)
                continue;
            return {};
        }
        if (active_.isEmpty())
            return in.text.trimmed();
        const QString k = matchKeyword(in.text);
        if (!k.isEmpty())
            return k;
        // not a keyword: asked again
    }
}

// atan2 gives a value in (-π, π], and negative values are moved into [0, 2π): from (0,0) to
// (0,-1), -π/2 becomes 3π/2.
double Utility::AngleFromXAxis(const Point& from, const Point& to) const
{
    needFinite(from);
    needFinite(to);
    double a = std::atan2(to.y - from.y, to.x - from.x);
    if (a < 0)
        a += 2 * M_PI;
    return a;
}

// z is carried over unchanged. needFinite checks the resulting point, not the inputs.
Point Utility::PolarPoint(const Point& p, double angle, double distance) const
{
    const Point q{p.x + distance * std::cos(angle), p.y + distance * std::sin(angle), p.z};
    needFinite(q);
    return q;
}

} // namespace kelvor::cad
