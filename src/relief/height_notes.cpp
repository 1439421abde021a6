/*
 * Elevation-note commands on layers gcd and laheight. noteNumber decides whether a text starts
 * with a number. One command uses it to shift selected notes by a constant, moving blocks in z and
 * rewriting text values; the other reformats the selected texts to 1, 2 or 3 decimals.
 */
#include "relief/height_notes.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "cad/kit/drawing_kit.h"
#include "platform/context.h"

namespace kelvor::relief {
namespace {

bool skipped(QChar c)
{
    // Only space, tab and newline are skipped; any other blank, such as a full-width space, makes
    // the text non-numeric.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

const QString kNoteLayers = QStringLiteral("gcd,laheight");

} // namespace

std::optional<double> noteNumber(const QString& text)
{
    // The scan passes optional blanks, one sign, blanks, one decimal point and blanks, and then
    // requires a digit; the value itself comes from LeadingNumber on the whole text. ' - .5'
    // passes, while '..5' and 'abc' give nullopt.
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skip = [&] {
        while (i < n && skipped(text[i]))
            ++i;
    };
    skip();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    skip();
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        skip();
    }
    if (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
        return LeadingNumber(text);
    return std::nullopt;
}

std::optional<QString> offsetNoteText(const QString& text, double c)
{
    const std::optional<double> v = noteNumber(text);
    if (!v)
        return std::nullopt;
    // Example: 12.34 with c = 0.5 gives 12.84 in two decimals; non-numeric text gives nullopt, and
    // the caller skips it.
    return FormatPattern(c + *v, QStringLiteral(".00"));
}

std::optional<QString> decimalsPattern(double decimals)
{
    // Only exactly 1, 2 or 3 match; any other count, 2.5 included, ends the command.
    if (decimals == 1)
        return QStringLiteral("0.0");
    if (decimals == 2)
        return QStringLiteral("0.00");
    if (decimals == 3)
        return QStringLiteral("0.000");
    return std::nullopt;
}

void laheightaddnumber_Click(Context& ctx)
{
    cad::Application* app = nullptr;
    cad::Document* doc = cad::ConnectToDrawing(ctx, app, {cad::Forward::Activate, cad::Forward::Maximise});
    if (!doc)
        return;
    cad::SelectionSet* set = cad::selectOnScreen(*doc, cad::SelectionFilter().add(8, kNoteLayers));
    if (!set || set->Count() == 0)
        return;
    const cad::Question offset =
        cad::Question::real(QStringLiteral("该功能只能选择GCD和Laheight两个层的高程点。输入要更该的高差常数(+/-):"))
            .whole()
            .silent();
    std::optional<double> answer;
    cad::attempt([&] { answer = cad::ask(utilityOf(*doc), offset).number; });
    // Esc or a failed ask ends the command before any change.
    if (!answer)
        return;
    const double c = *answer;
    for (cad::Entity* e : set->entities()) {
        const cad::EntityKind kind = e->kind();
        // Blocks carry their height in z, so they are moved by c; texts get their value rewritten
        // instead, and other kinds are left alone.
        if (kind == cad::EntityKind::BlockReference) {
            cad::attempt([&] { e->Move({0, 0, 0}, {0, 0, c}); });
            cad::attempt([&] { e->Update(); });
        } else if (kind == cad::EntityKind::Text) {
            std::optional<QString> text;
            cad::attempt([&] { text = offsetNoteText(e->TextString(), c); });
            if (!text)
                continue;
            cad::attempt([&] { e->setTextString(*text); });
            cad::attempt([&] { e->setColor(4); });
            cad::attempt([&] {
                const cad::Point p = e->InsertionPoint();
                // The zoom window is not centred: it reaches 10 left and 13 right of the insertion
                // point, and 6 above and below.
                app->ZoomWindow({p.x - 10, p.y - 6, 0}, {p.x + 13, p.y + 6, 0});
            });
            cad::attempt([&] { e->Update(); });
        }
    }
    cad::attempt([&] { set->Delete(); });
}

void laheightgcdqw_Click(Context& ctx)
{
    cad::Document* doc = cad::ConnectToDrawing(ctx);
    if (!doc)
        return;
    cad::SelectionSet* set =
        cad::selectOnScreen(*doc, cad::SelectionFilter().add(0, QStringLiteral("text")).add(8, kNoteLayers));
    if (!set || set->Count() == 0) {
        cad::attempt([&] { utilityOf(*doc).Prompt(QStringLiteral("没有选择的文字")); });
        return;
    }
    std::optional<QString> pattern;
    cad::attempt([&] {
        const cad::Reply r =
            cad::ask(utilityOf(*doc), cad::Question::real(QStringLiteral("更改的高程点位数：")).whole().silent());
        if (r.number)
            pattern = decimalsPattern(*r.number);
    });
    if (!pattern)
        return;
    for (cad::Entity* e : set->entities())
        cad::attempt([&] { e->setTextString(FormatPattern(e->TextString(), *pattern)); });
}

} // namespace kelvor::relief
