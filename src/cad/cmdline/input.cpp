/*
 * Turns command-line text into Input values and builds the Given answers a program hands a
 * command. Input::typed sorts typed text once: blank is Enter, a leading parenthesis is tried as a
 * handent expression, comma-separated numbers make a point, and anything else stays text. The
 * given helpers write the text the command line shows and then take their values back from that
 * text through shownFigure, so a given answer lands where the same text typed would. matchKeyword
 * resolves an answer against a keyword list by whole name, then capitals, then leading part, and
 * refuses ambiguity.
 */
#include "cad/cmdline/input.h"

#include "cad/model/entity.h"

#include "routines/routines.h"

#include <QRegularExpression>
#include <cmath>

namespace kelvor::cad {

// A parse failure, an infinity or nan, and a subnormal all give no number; "1e-320" parses but is
// subnormal, so it is refused.
std::optional<double> numberOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fpclassify(v) == FP_SUBNORMAL)
        return std::nullopt;
    return v;
}

bool looksNumeric(const QString& text)
{
    // A figure is digits with an optional point, or a point and digits, with an optional exponent;
    // signed nan, inf and infinity are accepted here so that they count as meant as figures even
    // though numberOf refuses them.
    static const QString figure = QStringLiteral(R"re([+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?|[+-]?(nan|inf|infinity))re");
    // Anchored to the whole trimmed text: an optional "@", then one to three figures split by
    // commas with blanks allowed around them; "@3, 4" matches, "3,4,5,6" does not.
    static const QRegularExpression figures(
        QStringLiteral("^@?\\s*(%1)(\\s*,\\s*(%1)){0,2}$").arg(figure),
        QRegularExpression::CaseInsensitiveOption);
    return figures.match(text.trimmed()).hasMatch();
}

std::optional<Point> pointOf(const QString& text)
{
    // "@" is not read here: "@1,2" splits into "@1" and "2", and "@1" is no number.
    const QStringList parts = text.trimmed().split(QLatin1Char(','));
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    // With two parts z stays 0; an empty part such as the middle of "1,,2" fails numberOf.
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

quint64 handleOf(const QString& text)
{
    bool ok = false;
    // Read as hex, so "2F3" gives 755; text that is not hex gives 0.
    const quint64 h = text.trimmed().toULongLong(&ok, 16);
    return ok ? h : 0; // no entity has handle 0
}

namespace {

// (handent "H") or (list(handent "H")(list x y z)): the handle and the pick.
std::optional<Input> entityExpression(const QString& t)
{
    const qsizetype h = t.indexOf(QLatin1String("(handent"), 0, Qt::CaseInsensitive);
    // Each search starts after the previous find; a missing "(handent" or either quote makes the
    // whole text fall back to plain text.
    const qsizetype q1 = h < 0 ? -1 : t.indexOf(QLatin1Char('"'), h);
    const qsizetype q2 = q1 < 0 ? -1 : t.indexOf(QLatin1Char('"'), q1 + 1);
    if (q2 < 0)
        return std::nullopt;
    Input in = Input::of(Input::Kind::Entity);
    // The handle sits between the two quotes; a non-hex handle becomes 0.
    in.entity = handleOf(t.mid(q1 + 1, q2 - q1 - 1));
    // The search for "(list" starts after the handle, so the outer "(list" that wraps the handent
    // form is passed over and only the coordinate list is found.
    const qsizetype l = t.indexOf(QLatin1String("(list"), q2, Qt::CaseInsensitive);
    if (l >= 0) {
        const qsizetype end = t.indexOf(QLatin1Char(')'), l);
        // Skipping the five characters of "(list" leaves blank-separated coordinates; a missing or
        // unreadable one becomes 0.
        const QStringList n = t.mid(l + 5, end - l - 5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        in.point = {numberOf(n.value(0)).value_or(0), numberOf(n.value(1)).value_or(0),
                    numberOf(n.value(2)).value_or(0)};
    }
    return in;
}

} // namespace

Input Input::typed(const QString& text)
{
    const QString t = text.trimmed();
    // Only blanks, after trimming, is Enter.
    if (t.isEmpty())
        return of(Kind::Enter);
    // A parenthesised text that is no entity expression goes on as text; pointOf cannot read it
    // either.
    if (t.startsWith(QLatin1Char('(')))
        if (std::optional<Input> e = entityExpression(t))
            return *e;
    Input in = of(Kind::Text);
    // The text kept is untrimmed while the point is read from the trimmed text; a typed point
    // keeps its text, so picked() is false for it.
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

Given pointGiven(const QString& x, const QString& y, const QString* z, const Point& p)
{
    // z is written only when it is given, so the shown text has as many coordinates as the caller
    // passed.
    const QString text = x + QLatin1Char(',') + y + (z ? QLatin1Char(',') + *z : QString());
    Input in = Input::of(Input::Kind::Point);
    in.text = text; // typed, not picked: no running snap moves it
    // When the shown text reads back as a number it wins over p, so a value with more digits than
    // its text lands where the text says.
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

// Coordinates are joined with no separator, and entityExpression splits the list on blanks, so a
// coordinate text starting with "-" gets a blank put before it.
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

Given point(double x, double y)
{
    return pointGiven(NumberText(x), NumberText(y), nullptr, {x, y, 0});
}

Given keyword(const QString& keyword)
{
    // A keyword is sent as Text, so the question reads it as it would the same word typed.
    Input in = Input::of(Input::Kind::Text);
    in.text = keyword;
    return valued(keyword, in);
}

Given typed(const QString& text)
{
    // No value: the text is read with the question's own rules where it is taken.
    return {text, std::nullopt};
}

Given enter()
{
    return valued(QString(), Input::of(Input::Kind::Enter));
}

} // namespace given

QString matchKeyword(const QString& answer, const QStringList& keywords)
{
    const QString a = answer.trimmed();
    // An empty answer matches nothing, even when a keyword is empty.
    if (a.isEmpty())
        return {};
    // A whole-name match wins at once, even if the same answer is also another keyword's leading
    // part.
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
    // Pass 0 compares the answer with each keyword's capitals and digits, pass 1 with each
    // keyword's start; with "Edit vertex" and "eXit", "e" equals the capitals "E" in pass 0 and is
    // returned before pass 1, where it would start both.
    for (int pass = 0; pass < 2; ++pass) {
        QString found;
        for (const QString& k : keywords) {
            const QString c = caps(k);
            const bool fits = pass == 0 ? (!c.isEmpty() && c.compare(a, Qt::CaseInsensitive) == 0)
                                        : k.startsWith(a, Qt::CaseInsensitive);
            // The same keyword listed twice is skipped rather than counted as two matches.
            if (!fits || found == k)
                continue;
            // Ambiguity in a pass returns "" at once; the later pass is not tried.
            if (!found.isEmpty())
                return {}; // fits two: asked again
            found = k;
        }
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace kelvor::cad
