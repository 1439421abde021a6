/*
 * Commands that place elevation notes. addgcd asks for a map scale, then repeatedly takes two
 * contour picks and a third pick snapped onto a temporary line between them, and draws an
 * elevation text and a gc200 block there. shuimiangaochenzj draws a water-level note, a rule and
 * two texts, for each picked point. noteScale and waterNote compute sizes and positions, and the
 * drawing helpers only add entities to model space.
 */
#include "relief/height_points.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "cad/kit/drawing_kit.h"
#include "cass/cass_xdata.h"
#include "platform/context.h"
#include "platform/ui.h"

namespace kelvor::relief {
namespace {

constexpr int kNearestSnap = 512;
constexpr double kTextGap = 0.6; // from the block to the text, at every scale
const QString kTwoDecimals = QStringLiteral("0.00");

// A refused call (no layer "zj", a cancelled pick) ends the command; what
// was drawn stays.
void drawWaterNote(cad::Block& ms, const WaterNote& n)
{
    const QString layer = QStringLiteral("zj");
    cad::Entity* rule = ms.AddLine(n.ruleStart, n.ruleEnd);
    rule->setLayer(layer);
    cad::Entity* date = ms.AddText(n.date, n.dateAt, 1);
    date->setScaleFactor(0.8);
    date->setLayer(layer);
    cad::Entity* height = ms.AddText(n.height, n.heightAt, 1);
    height->setScaleFactor(0.8);
    height->setLayer(layer);
}

void addElevationNote(cad::Block& ms, const cad::Point& p, const NoteScale& scale)
{
    cad::Entity* text = nullptr;
    // The text shows p's z in two decimals and is aligned middle-left, 0.6 to the right of p,
    // beside the block. The text and the block are each added even if the other fails.
    cad::attempt([&] { text = ms.AddText(FormatPattern(p.z, kTwoDecimals), p, scale.textHeight); });
    if (text) {
        cad::attempt([&] { text->setLayer(QStringLiteral("gcd")); });
        cad::attempt([&] { text->setAlignment(cad::AlignMiddleLeft); });
        cad::attempt([&] { text->setTextAlignmentPoint({p.x + kTextGap, p.y, p.z}); });
        cad::attempt([&] { text->setScaleFactor(0.8); });
        cad::attempt([&] { text->Update(); });
        cad::attempt([&] { cass::writeFeatureCode(*text, cass::kSouthLower, QStringLiteral("202111")); });
        cad::attempt([&] { text->Update(); });
    }
    cad::Entity* block = nullptr;
    cad::attempt([&] { block = ms.InsertBlock(p, QStringLiteral("gc200"), scale.blockScale, scale.blockScale, 1, 0); });
    if (block) {
        cad::attempt([&] { block->setLayer(QStringLiteral("gcd")); });
        cad::attempt([&] { cass::writeFeatureCode(*block, cass::kSouthLower, QStringLiteral("202101")); });
    }
}

} // namespace

NoteScale noteScale(const QString& answer)
{
    // '2' or 'b' gives the 1:1000 sizes and '3' or 'c' the 1:2000 ones; any other answer, empty or
    // '1' included, falls back to the 1:500 pair {1, 0.5}.
    if (answer == QLatin1String("2") || answer == QLatin1String("b"))
        return {2, 1};
    if (answer == QLatin1String("3") || answer == QLatin1String("c"))
        return {4, 2};
    return {1, 0.5};
}

void addgcd_Click(Context& ctx)
{
    cad::Document* doc = cad::ConnectToDrawing(ctx, {cad::Forward::Activate, cad::Forward::Maximise});
    if (!doc)
        return;
    cad::Utility& u = utilityOf(*doc);
    QString answer;
    cad::attempt([&] {
        answer =
            cad::ask(u, cad::Question::string(QStringLiteral("输入绘图比例尺: (<1> 1:500 /<2> 1:1000 / <3> 1:2000):")))
                .text;
    });
    // The snap is set before the picks so that the third pick lands on the temporary line.
    cad::attempt([&] { doc->SetVariable(QStringLiteral("OSMODE"), kNearestSnap); });
    const NoteScale scale = noteScale(answer);
    cad::Block& ms = doc->ModelSpace();
    // Enter, Esc or a pick on nothing ends the notes
    while (true) {
        const std::optional<cad::Point> p1 = cad::pickedPoint(u, QStringLiteral("选择等高线:"));
        if (!p1)
            return;
        const std::optional<cad::Point> p2 = cad::pickedPoint(u, QStringLiteral("选择相邻等高线:"));
        if (!p2)
            return;
        // The nearest snap puts the third pick on this line, at the height
        // interpolated between the two contours.
        cad::Entity* temporary = nullptr;
        // The line exists only for the third pick and is deleted whether or not that pick
        // succeeds.
        cad::attempt([&] { temporary = ms.AddLine(*p1, *p2); });
        const std::optional<cad::Point> p3 = cad::pickedPoint(u, QStringLiteral("在线段间点一下:"));
        if (temporary)
            cad::attempt([&] { temporary->Delete(); });
        if (!p3)
            return;
        addElevationNote(ms, *p3, scale);
    }
}

WaterNote waterNote(double x, double y, double h, const QDate& today)
{
    // The rule is 7 units long and centred on (x, y). One text anchor sits 0.35 above its left
    // part; the other sits 1.35 below it and carries h as z. The date is written as yyyy.MM.dd.
    return {{x - 3.5, y, 0}, {x + 3.5, y, 0}, {x - 1.8, y + 0.35, 0}, {x - 3.3, y - 1.35, h},
            FormatPattern(h, kTwoDecimals), today.toString(QStringLiteral("yyyy.MM.dd"))};
}

void shuimiangaochenzj_Click(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, cad::kFullForward, cad::ConnectFailure::Silent);
    if (!app)
        return;
    try {
        cad::Document& doc = app->ActiveDocument();
        cad::Utility& u = utilityOf(doc);
        // The loop ends when a pick returns nothing.
        while (const std::optional<cad::Point> p = cad::pickedPoint(u, QStringLiteral("高程点位:"))) {
            // A pick with non-zero z asks for a separate note position; a pick at z = 0 places the
            // note right there, with h = 0.
            const std::optional<cad::Point> q = p->z != 0 ? cad::pickedPoint(u, QStringLiteral("请输入注记位置:")) : p;
            if (!q)
                return;
            drawWaterNote(doc.ModelSpace(), waterNote(q->x, q->y, p->z, ctx.ui().today()));
        }
    } catch (const RunError&) {
        // a cancelled pick ends the notes quietly, as Enter does
    }
}

} // namespace kelvor::relief
