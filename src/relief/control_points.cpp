/*
 * Commands that fit control-point annotation to the drawing scale, refresh control-point height
 * notes, and rescale the area around control points. The first moves selected text and lines by
 * their CASS feature code, using the drawing scale factor. The second walks every gc115 block,
 * selects kzd-layer notes in a square around it, and rewrites those whose value is close to the
 * block's z. The third scales everything in a rectangle around each picked block reference by a
 * factor the user types. The free functions hold the arithmetic, and the click handlers select,
 * ask and apply, mostly through cad::attempt so a refused step is skipped.
 */
#include "relief/control_points.h"

#include "relief/height_notes.h"
#include "routines/routines.h"
#include "cad/cad.h"
#include "cad/kit/drawing_kit.h"
#include "cass/cass_xdata.h"
#include "platform/context.h"

#include <cmath>
#include <cstdlib>

namespace kelvor::relief {
namespace {

constexpr double kSquareHalf = 10; // drawing units each side of a control point, whatever the scale

// The annotation line keeps its place relative to the text beside it:
// shifted with the scale, then stretched about its end point as it was.
void fitAnnotationLine(cad::Entity* line, double k)
{
    cad::Point end;
    // The end point is read before the move, so the scaling below is about the line's original
    // end, not the shifted one; with k = 2 the line moves 0.5 units right, then doubles about that
    // old point.
    cad::attempt([&] { end = line->EndPoint(); });
    cad::attempt([&] { line->Move({0, 0, 0}, {0.25 * k, 0, 0}); });
    cad::attempt([&] { line->ScaleEntity(end, k); });
}

} // namespace

// The three codes ending in 11 are text and the three ending in 10 are lines; a missing code or
// any other value gives None, which the caller leaves alone.
AnnotationPart annotationPart(std::optional<double> code)
{
    if (!code)
        return AnnotationPart::None;
    if (*code == 131511 || *code == 131711 || *code == 131811)
        return AnnotationPart::Text;
    if (*code == 131510 || *code == 131710 || *code == 131810)
        return AnnotationPart::Line;
    return AnnotationPart::None;
}

bool isUpperText(const QString& text)
{
    const QString t = TrimBlanks(text);
    if (t.isEmpty())
        return false;
    // Only the first character after trimming is tested: codes 65 through 127, or the euro sign. A
    // blank string is never upper.
    const char16_t c = t.front().unicode();
    // The euro sign is the one single byte (0x80) of code page 936 above ASCII.
    return (c >= 65 && c < 0x80) || c == 0x20AC;
}

cad::Point annotationShift(bool upper, double k)
{
    // Both offsets are zero at k = 1. With k = 2, upper text moves by (4.25, 1.1) and other text
    // by (4.25, -1.1).
    const double dy = upper ? 1.1 * k - 1.1 : 1.1 - 1.1 * k;
    return {4.25 * k - 4.25, dy, 0};
}

void changekzd_Click(Context& ctx)
{
    cad::Document* doc = cad::ConnectToDrawing(ctx);
    if (!doc)
        return;
    cad::SelectionSet* set = cad::selectOnScreen(*doc, cad::SelectionFilter().add(0, QStringLiteral("text,line")));
    cad::Utility& u = utilityOf(*doc);
    if (!set || set->Count() == 0) {
        cad::attempt([&] { u.Prompt(QStringLiteral("没有选择的文字")); });
        return;
    }
    // If the factor can't be read, k stays 1: text then gets a zero shift, but lines still move
    // 0.25 right.
    double k = 1;
    cad::attempt([&] { k = cad::DrawingScaleFactor(*doc); });
    // Only a negative factor stops here, before anything is moved; zero passes.
    if (k < 0) {
        cad::attempt([&] { u.Prompt(QStringLiteral("\r\n比例尺不正确，未作修改。")); });
        return;
    }
    for (cad::Entity* e : set->entities()) {
        AnnotationPart part = AnnotationPart::None;
        cad::attempt([&] { part = annotationPart(cass::numericCode(cass::featureCode(*e))); });
        const cad::EntityKind kind = e->kind();
        // Both the feature code and the entity kind must agree; a failed code read leaves part
        // None, so the entity is skipped.
        if (part == AnnotationPart::Text && kind == cad::EntityKind::Text) {
            bool upper = false;
            cad::attempt([&] { upper = isUpperText(e->TextString()); });
            cad::attempt([&] { e->Move({0, 0, 0}, annotationShift(upper, k)); });
        } else if (part == AnnotationPart::Line && kind == cad::EntityKind::Line) {
            fitAnnotationLine(e, k);
        }
    }
}

std::optional<QString> updatedHeightNote(const QString& note, double z)
{
    const std::optional<double> v = noteNumber(note);
    if (!v)
        return std::nullopt;
    const QString height = NumberText(z);
    // Example: note 12.30 against height text 12.35 gives d = 0.05, so the note is replaced; an
    // exact match, or a gap of 0.1 or more, returns nullopt and the note is kept.
    const double d = std::fabs(*v - LeadingNumber(height));
    if (d > 0.0001 && d < 0.1)
        return height;
    return std::nullopt;
}

void changekzdheight_Click(Context& ctx)
{
    cad::Application* app = nullptr;
    cad::Document* doc = cad::ConnectToDrawing(ctx, app);
    if (!doc)
        return;
    std::vector<cad::Entity*> points;
    cad::attempt([&] {
        cad::SelectionSet& set = cad::ScratchSelectionSet(*doc, QStringLiteral("text"));
        // Group code 2 filters on block name, so this gathers every gc115 block reference in the
        // drawing without a user pick.
        set.Select(cad::SelectAll, {}, {}, cad::SelectionFilter().add(2, QStringLiteral("gc115")));
        points = set.entities();
    });
    const cad::SelectionFilter notes =
        cad::SelectionFilter().add(0, QStringLiteral("text")).add(8, QStringLiteral("kzd"));
    int n = 0;
    for (cad::Entity* point : points) {
        cad::Point p;
        cad::attempt([&] { p = point->InsertionPoint(); });
        const cad::Point lower{p.x - kSquareHalf, p.y - kSquareHalf, 0}, upper{p.x + kSquareHalf, p.y + kSquareHalf, 0};
        // Window selection sees only what is on screen, so the view is zoomed to the 20-unit
        // square before the notes in it are selected.
        cad::attempt([&] { app->ZoomWindow(lower, upper); });
        std::vector<cad::Entity*> candidates;
        cad::attempt([&] {
            cad::SelectionSet& li = cad::ScratchSelectionSet(*doc, QStringLiteral("li"));
            li.Select(cad::SelectWindow, lower, upper, notes);
            candidates = li.entities();
        });
        for (cad::Entity* note : candidates) {
            std::optional<QString> text;
            cad::attempt([&] { text = updatedHeightNote(note->TextString(), p.z); });
            if (!text)
                continue;
            cad::attempt([&] { note->setTextString(*text); });
            cad::attempt([&] { note->setColor(7); });
            cad::attempt([&] { note->Update(); });
            ++n;
        }
    }
    for (const QString& name : {QStringLiteral("li"), QStringLiteral("text")})
        cad::attempt([&] { doc->SelectionSets().Item(name).Delete(); });
    const QString report = n == 0 ? QStringLiteral("\r\n操作完成，没有可修改的数据!")
                                  : QStringLiteral("\r\n共处理 %1 个数据!").arg(n);
    cad::attempt([&] { utilityOf(*doc).Prompt(report); });
}

// Enter or a failed ask gives 0, which becomes the default 2; negatives are flipped, so -3
// searches at 3.
int searchMultiple(std::optional<int> answer)
{
    const int m = answer.value_or(0);
    return m == 0 ? 2 : std::abs(m);
}

std::vector<double> searchRectangle(const cad::Point& p, int multiple)
{
    // The half-width is 8.5 and the half-height 5 per multiple, and the fifth vertex repeats the
    // first to close the rectangle; multiple 2 gives a 34 by 20 box around p.
    const double dx = 8.5 * multiple, dy = 5.0 * multiple;
    return {p.x - dx, p.y + dy, 0, p.x - dx, p.y - dy, 0, p.x + dx, p.y - dy, 0,
            p.x + dx, p.y + dy, 0, p.x - dx, p.y + dy, 0};
}

std::optional<double> displayFactor(std::optional<double> answer)
{
    // The answer is narrowed to float before the zero test, so a missing answer or 0 ends the
    // command.
    const float f = static_cast<float>(answer.value_or(0));
    if (f == 0)
        return std::nullopt;
    return static_cast<double>(f);
}

void gaibiankzdbili_Click(Context& ctx)
{
    cad::Document* doc = cad::ConnectToDrawing(ctx);
    if (!doc)
        return;
    std::vector<cad::Entity*> picked;
    cad::attempt([&] {
        cad::SelectionSet& set = cad::ScratchSelectionSet(*doc, QStringLiteral("text"));
        selectOnScreen(set);
        picked = set.entities();
    });
    cad::Utility& u = utilityOf(*doc);
    std::optional<int> m;
    const cad::Question searchQuestion =
        cad::Question::integer(
            QStringLiteral("控制点注记搜索倍数，如果出现个别控制点改变不正确，建设增加倍数<默认2>]:"))
            .whole()
            .silent();
    cad::attempt([&] { m = cad::ask(u, searchQuestion).integer(); }); // Enter: 0, the default
    std::optional<double> f;
    cad::attempt([&] {
        f = cad::ask(u, cad::Question::real(QStringLiteral("控制点放大或缩少倍数]:")).whole().silent()).number;
    });
    const std::optional<double> factor = displayFactor(f);
    if (!factor)
        return;
    const int multiple = searchMultiple(m);
    // Only block references anchor a search; other picked entities are skipped.
    for (cad::Entity* anchor : picked) {
        if (anchor->kind() != cad::EntityKind::BlockReference)
            continue;
        std::vector<cad::Entity*> inside;
        cad::Point p;
        cad::attempt([&] {
            cad::SelectionSet& set = cad::ScratchSelectionSet(*doc, QStringLiteral("text1"), true);
            p = anchor->InsertionPoint();
            // No filter is given, so every entity inside the rectangle is scaled about the block's
            // insertion point, not only text.
            set.SelectByPolygon(cad::SelectWindowPolygon, searchRectangle(p, multiple));
            inside = set.entities();
        });
        for (cad::Entity* e : inside)
            cad::attempt([&] { e->ScaleEntity(p, *factor); });
    }
}

} // namespace kelvor::relief
