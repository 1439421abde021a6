/*
 * Edits single-line texts and places new ones in the active drawing. texttools_Click loops over
 * keyword choices, each applying one property to every picked text; the numeric rows share one
 * value through askValue. crooslinetext_Click spreads one character per text along each picked
 * line. placementFor chooses the start end, rotation, width and alignment from the line's
 * direction, and lineGroupName names the group that holds the characters. The other commands strip
 * spaces from picked texts and number clicked points upward. Failing host calls are passed over
 * through attempt, unless a routine catches RunError itself.
 */
#include "text_tools.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "platform/context.h"
#include "platform/ui.h"

#include <QDateTime>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace kelvor::drafting {

using namespace cad;

namespace {

// Angles are asked in degrees and turned into radians with this value.
constexpr double kPi = 3.1415926;
// Added to the rotation for quarter-turned rows; it is close to half of kPi.
constexpr double kQuarter = 1.5707;
// Alignment value that centres a text on its alignment point, both across and up.
constexpr int kMiddleCenter = 10;

void prompt(Utility& u, const QString& text)
{
    attempt([&] { u.Prompt(text); });
}

// The single-line texts the user picks into a fresh set "text".
std::vector<Entity*> pickTexts(Document& doc)
{
    std::vector<Entity*> texts;
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(doc, QStringLiteral("text"));
        selectOnScreen(set, BuildFilter({0, QStringLiteral("text")}));
        texts = set.entities();
    });
    return texts;
}

// One keyword's question and change: the value it asks, or nothing when the
// loop ends there.
enum class Row { Height, Width, Style, Rotate, Oblique, Change, Insert, Exit };

// Matching is exact and case-sensitive; an unknown keyword gives nothing.
std::optional<Row> rowOf(const QString& keyword)
{
    static const struct {
        const char* key;
        Row row;
    } rows[] = {{"Height", Row::Height}, {"Width", Row::Width},   {"Style", Row::Style},
                {"Rotate", Row::Rotate}, {"ObliqueAngle", Row::Oblique}, {"Change", Row::Change},
                {"Insert", Row::Insert}, {"Exit", Row::Exit}};
    for (const auto& r : rows)
        if (keyword == QLatin1String(r.key))
            return r.row;
    return std::nullopt;
}

// A number as the single precision the command holds its value in; one
// beyond that range overflows and is passed over.
std::optional<float> single(double v)
{
    // NaN and infinities are passed over as well.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return std::nullopt;
    return float(v);
}

// Asks into the value the numeric keywords share: an answer replaces it;
// Esc, or a typed text that is no number, leaves the last one, so the last
// numeric answer applies again; Enter at a real question reads as 0.
void askValue(Utility& u, const QString& question, bool typed, float& value)
{
    std::optional<double> n;
    // A failed question returns before value is touched. An answer of 1e40 is beyond single
    // precision, so it also leaves value as it was.
    if (!attempt([&] {
            n = typed ? ParseNumber(ask(u, Question::string(question)).text)
                      : ask(u, Question::real(question).whole().silent().orElse(0.0)).number;
        }))
        return;
    if (const std::optional<float> f = n ? single(*n) : std::nullopt)
        value = *f;
}

} // namespace

// Loops over property changes on one fixed pick of texts. Only an empty keyword, or a row whose
// own answer ends it, leaves the loop; the scratch set is deleted afterwards.
void texttools_Click(Context& ctx)
{
    Document* doc = ConnectToDrawing(ctx);
    if (!doc)
        return;
    const std::vector<Entity*> texts = pickTexts(*doc);
    Utility& u = utilityOf(*doc);
    if (texts.empty()) {
        prompt(u, QStringLiteral("没有选择的文字"));
        return;
    }
    QString keyword;
    QString search;
    float value = 0; // 0 ends the loop
    const Question choice = Question::keyword(QStringLiteral("\r\n请选择(H高度/W宽度/S字型/R旋转/O倾斜/C替换/Insert/<空格退出>):"),
                                              {QStringLiteral("Height"), QStringLiteral("Width"), QStringLiteral("Style"),
                                               QStringLiteral("Rotate"), QStringLiteral("ObliqueAngle"),
                                               QStringLiteral("Change"), QStringLiteral("Insert"), QStringLiteral("Exit")})
                                .whole()
                                .silent();
    while (true) {
        int count = 0;
        // Esc keeps the keyword before, so the last row runs again.
        attempt([&] { keyword = ask(u, choice).keyword; });
        if (keyword.isEmpty())
            break;
        const std::optional<Row> row = rowOf(keyword);
        // An unmatched keyword goes back to the question.
        if (!row || *row == Row::Exit)
            continue;
        // Sets one property on every text; counted only where it went through.
        auto apply = [&](const std::function<void(Entity&)>& set) {
            for (Entity* t : texts)
                if (attempt([&] { set(*t); })) {
                    ++count;
                    attempt([&] { t->Update(); });
                }
        };
        bool ended = false;
        switch (*row) {
        case Row::Height:
        case Row::Width: {
            const bool height = *row == Row::Height;
            askValue(u, height ? QStringLiteral("输入文字的高度:") : QStringLiteral("输入文字的宽度:"), false, value);
            // A value of 0, from Enter or never set, ends the loop. Otherwise every text gets the
            // value, for example 2.5 as its height or its width factor.
            if (value == 0) {
                ended = true;
                break;
            }
            const double v = value;
            apply([&](Entity& t) { height ? t.setHeight(v) : t.setScaleFactor(v); });
            break;
        }
        case Row::Rotate:
        case Row::Oblique: {
            const bool rotate = *row == Row::Rotate;
            askValue(u, rotate ? QStringLiteral("字体旋转角度( +为逆/-为顺时针旋转):") : QStringLiteral("字体倾斜角度:"), true,
                     value);
            if (value == 0) {
                ended = true;
                break;
            }
            // Degrees to radians: 90 gives 1.5707963. The angle replaces each text's own angle
            // rather than adding to it.
            const double angle = double(value) * kPi / 180;
            apply([&](Entity& t) { rotate ? t.setRotation(angle) : t.setObliqueAngle(angle); });
            break;
        }
        case Row::Style: {
            QString style;
            attempt([&] { style = ask(u, Question::string(QStringLiteral("输入转换后字体名:"))).text; });
            // A blank style name ends the loop.
            if (style.trimmed().isEmpty()) {
                ended = true;
                break;
            }
            apply([&](Entity& t) {
                // A text already in that style fails, so the count shows only the texts that
                // changed.
                if (t.StyleName() == style)
                    fault(fail::Failed, QStringLiteral("StyleName")); // unchanged: not counted
                t.setStyleName(style);
            });
            break;
        }
        case Row::Change: {
            QString replacement;
            attempt([&] { search = ask(u, Question::string(QStringLiteral("输入要替换的文字:"))).text; });
            attempt([&] { replacement = ask(u, Question::string(QStringLiteral("输入替换后的文字:"))).text; });
            apply([&](Entity& t) {
                // Only texts equal in whole to the search string change; a partial match is left
                // alone and is not counted.
                if (t.TextString() != search)
                    fault(fail::Failed, QStringLiteral("TextString"));
                t.setTextString(replacement);
            });
            break;
        }
        case Row::Insert:
            // Sets middle-centre alignment on every text, with no count and no prompt.
            for (Entity* t : texts)
                attempt([&] { t->setAlignment(kMiddleCenter); });
            continue;
        case Row::Exit:
            continue;
        }
        if (ended)
            break;
        prompt(u, QStringLiteral("共处理") + QString::number(count) + QStringLiteral("个"));
    }
    attempt([&] { doc->SelectionSets().Item(QStringLiteral("text")).Delete(); });
}

// Group name from the current date and time, with the hours, minutes and seconds unpadded and k
// appended directly: 9:05:07 with k = 12 ends in 9-5-712.
QString lineGroupName(Context& ctx, int k)
{
    const QDateTime now = ctx.ui().now();
    return now.toString(QStringLiteral("MM-dd-yyyy")) + QLatin1Char('-') + now.toString(QStringLiteral("H-m-s"))
        + QString::number(k);
}

namespace {

// How the characters on one line are placed, chosen from the line's direction.
struct Placement {
    bool fromEnd;      // Q2 from P2, else Q1 from P1
    bool quarterTurn;  // rotation + 1.5707
    bool widthOne;
    bool centred;
};

// The row for a direction in degrees (a = ang1 × 180 / 3.1415926), tested in
// order with both bounds included. Row 2 runs on to the full turn, so a line
// just below the x axis is written like one on it.
Placement placementFor(double a)
{
    // Because the tests run in order, shared bounds go to the earlier row: 315 takes row 2 with no
    // quarter turn, 45 is written like 0, and 270 stays centred. Example: 250 falls in 225 to 270,
    // so the characters start at P1, turn a quarter, and are not centred.
    if (a == 0)
        return {false, false, true, true};
    if (a >= 315)
        return {false, false, false, true};
    if (a >= 270 && a <= 315)
        return {false, true, true, true};
    if (a >= 0 && a <= 45)
        return {false, false, true, true};
    if (a >= 225 && a <= 270)
        return {false, true, true, false};
    if (a >= 135 && a <= 180)
        return {true, false, true, true};
    if (a >= 90 && a <= 135)
        return {true, true, true, true};
    if (a >= 45 && a <= 90)
        return {true, true, true, true};
    return {true, false, true, true}; // above 180 to below 225
}

} // namespace

// Writes the entered text one character per text along the first segment of each picked polyline.
// The characters of each line are grouped, and the line is deleted once something is placed on it.
void crooslinetext_Click(Context& ctx)
{
    Document* doc = ConnectToDrawing(ctx);
    if (!doc)
        return;
    // Removes a leftover set of the same name, so the Add below can create it.
    attempt([&] {
        if (SelectionSet* old = doc->SelectionSets().find(QStringLiteral("text")))
            old->Delete();
    });
    Utility& u = utilityOf(*doc);
    QString annotation;
    const Question text = Question::string(QStringLiteral("请输入要注记的文字(默认字体名为[等线体]):"));
    attempt([&] { annotation = ask(u, text).text.trimmed(); });
    if (annotation.isEmpty())
        return;
    std::vector<Entity*> lines;
    attempt([&] {
        SelectionSet& set = doc->SelectionSets().Add(QStringLiteral("text"));
        prompt(u, QStringLiteral("请选择方向线(线段):"));
        selectOnScreen(set, BuildFilter({0, QStringLiteral("LWPOLYLINE")}));
        lines = set.entities();
    });
    if (lines.empty())
        return;
    const Question spacing = Question::integer(QStringLiteral("请输入字间隔[按线平分<默认>]:")).whole().silent();
    const Question height = Question::real(QStringLiteral("请输入文字高度<默人1.50>:")).whole().silent();
    float gap = 0; // Enter keeps the even spread, and the height of 1.5
    attempt([&] { gap = float(ask(u, spacing).integer()); });
    double h = 0;
    attempt([&] { h = ask(u, height).number.value_or(0); });
    if (h == 0)
        h = 1.5;
    // n counts UTF-16 units, and each unit becomes one text.
    const int n = int(annotation.size());
    Block& ms = doc->ModelSpace();
    int k = 0;
    for (Entity* line : lines) {
        ++k;
        Group* group = nullptr;
        attempt([&] { group = &doc->GroupsAdd(lineGroupName(ctx, k)); });
        std::vector<double> xy;
        attempt([&] { xy = line->Coordinates(); });
        if (xy.size() < 4)
            continue;
        // Only the first two vertices are used; any further ones are ignored.
        const Point p1{xy[0], xy[1], 0}, p2{xy[2], xy[3], 0};
        double pitch = 0;
        if (gap == 0)
            pitch = n > 1 ? std::hypot(p2.x - p1.x, p2.y - p1.y) / (n - 1) : 0;
        else
            pitch = h * (gap + 1);
        const double ang1 = u.AngleFromXAxis(p1, p2);
        const double ang2 = u.AngleFromXAxis(p2, p1);
        const Placement row = placementFor(ang1 * 180 / kPi);
        std::vector<Entity*> placed;
        for (int i = 0; i < n; ++i) {
            const double s = i * pitch;
            // a height too large for the drawing gives no place to put the character
            Point at;
            // Rows that start from the end step from P2 toward P1, so the first character sits at
            // P2.
            if (!attempt([&] { at = row.fromEnd ? u.PolarPoint(p2, ang2, s) : u.PolarPoint(p1, ang1, s); }))
                continue;
            at.z = 0;
            const double rotation = (row.fromEnd ? ang2 : ang1) + (row.quarterTurn ? kQuarter : 0);
            Entity* t = nullptr;
            attempt([&] { t = ms.AddText(annotation.mid(i, 1), at, h); });
            if (!t)
                continue;
            attempt([&] { t->Rotate(at, rotation); });
            if (row.widthOne)
                attempt([&] { t->setScaleFactor(1); });
            attempt([&] { t->setStyleName(QStringLiteral("等线体")); });
            if (row.centred) {
                attempt([&] { t->setAlignment(kMiddleCenter); });
                attempt([&] { t->setTextAlignmentPoint(at); });
            }
            attempt([&] { t->Update(); });
            placed.push_back(t);
        }
        if (group && !placed.empty())
            attempt([&] { group->AppendItems(placed); });
        // A line that received nothing stays, so the user can try again.
        if (!placed.empty())
            attempt([&] { line->Delete(); });
    }
}

void deletetextspace_Click(Context& ctx)
{
    Document* doc = ConnectToDrawing(ctx);
    if (!doc)
        return;
    // Removes every plain space character; other blanks stay.
    for (Entity* t : pickTexts(*doc))
        attempt([&] { t->setTextString(t->TextString().remove(QLatin1Char(' '))); });
}

void xunxu_zhu_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx, {Forward::Activate, Forward::Maximise}, ConnectFailure::Silent);
    if (!app)
        return;
    try {
        Document& doc = app->ActiveDocument();
        Utility& u = utilityOf(doc);
        // Enter reads as 0
        double v = *ask(u, Question::real(QStringLiteral("\r\n请输入初始值:")).whole().silent().orElse(0.0)).number;
        const Question place = Question::pointOrNone(QStringLiteral("\r\n注记的位置:"));
        Block& ms = doc.ModelSpace();
        for (; v <= 1000000; v += 1) {
            const std::optional<Point> at = ask(u, place).point;
            if (!at)
                break;
            Entity* t = ms.AddText(SignedNumberText(v), *at, 14);
            t->Update();
        }
    } catch (const RunError&) {
        // any failure ends the numbering silently; the texts placed stay
    }
}

} // namespace kelvor::drafting
