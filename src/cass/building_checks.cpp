/*
 * Checks building outlines in the drawing: labels edge lengths and writes the edge coordinates to
 * a side file, turns red the outlines with few coordinates, turns red the outlines whose enclosed
 * texts lack the structure text their code expects, and steps through open outlines asking what to
 * do with each. The pure helpers decide (which codes qualify, what an answer means, where notes
 * go), and the Click commands make the drawing calls, each wrapped in attempt. Outlines are chosen
 * on screen through BuildingOutlineSelection using the scratch set "text"; enclosed texts go to a
 * separate set "text1".
 */
#include "building_checks.h"

#include "building_tools.h"
#include "cass_xdata.h"
#include "steps.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "cad/model/entity_kinds.h"
#include "platform/context.h"
#include "platform/paths.h"
#include "platform/text_file.h"

#include <cmath>

namespace kelvor::cass {

using namespace cad;

namespace {

// Used both as a selection filter value and as the linetype written back to outlines.
const QString kContinuous = QStringLiteral("CONTINUOUS");

// Gives an empty list when Coordinates fails, which every caller treats as too few coordinates.
std::vector<double> coordinatesOf(const Entity& e)
{
    std::vector<double> c;
    attempt([&] { c = e.Coordinates(); });
    return c;
}

// Gives no code when reading fails, the same as an entity without a code.
std::optional<QString> codeOf(const Entity& e)
{
    std::optional<QString> code;
    attempt([&] { code = featureCode(e); });
    return code;
}

// The outline's vertices as a flat x, y, 0 list (old-style polylines carry
// their z in the list).
std::vector<double> searchPolygon(const Entity& e, const std::vector<double>& c)
{
    std::vector<double> out;
    for (const Pt2& p : planPoints(e, c))
        out.insert(out.end(), {p.x, p.y, 0});
    return out;
}

// Each coordinate becomes one file line: its signed text plus a trailing blank.
QString numberLine(double v)
{
    return SignedNumberText(v) + QLatin1Char(' ');
}

} // namespace

// The list is assigned only after selection succeeds, so any failure gives an empty list and the
// command does nothing.
std::vector<Entity*> BuildingOutlineSelection(Document& doc, const QString& layers)
{
    std::vector<Entity*> out;
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(doc, QStringLiteral("text"));
        selectOnScreen(set, SelectionFilter{}.add(0, QStringLiteral("POLYLINE,lwPOLYLINE")).add(8, layers));
        out = set.entities();
    });
    return out;
}

bool isShortOutline(int coordinateCount, const QString& linetype, const QString& code)
{
    static const QStringList codes{QStringLiteral("141111"), QStringLiteral("141121"), QStringLiteral("141500"),
                                   QStringLiteral("141200"), QStringLiteral("141300")};
    // coordinateCount counts the numbers from Coordinates, not vertices: for a flat x, y list, 6
    // is three vertices. The code must match one of the five texts exactly.
    return coordinateCount <= 6 && linetype == kContinuous && codes.contains(code);
}

std::optional<QString> expectedStructure(const std::optional<QString>& code)
{
    // Unlike isShortOutline, this compares the parsed number, and only the five codes in the table
    // give a structure text; any other code, or none, gives nothing.
    const std::optional<double> n = numericCode(code);
    if (!n)
        return std::nullopt;
    static const struct {
        double code;
        const char16_t* structure;
    } table[] = {{141111, u"砼"}, {141121, u"砖"}, {141161, u"混"}, {141300, u"建"}, {141400, u"破"}};
    for (const auto& t : table)
        if (*n == t.code)
            return QString::fromUtf16(t.structure);
    return std::nullopt;
}

bool structureMismatch(const QString& expected, const QStringList& textsInside)
{
    // An outline with no text inside is never a mismatch; texts {"A", "B"} against an expected "C"
    // is one.
    return !textsInside.isEmpty() && !textsInside.contains(expected);
}

bool admitsClosureCheck(const std::optional<QString>& code)
{
    static const QStringList codes{QStringLiteral("141101"), QStringLiteral("141111"), QStringLiteral("141121"),
                                   QStringLiteral("141500"), QStringLiteral("141200"), QStringLiteral("141300"),
                                   QStringLiteral("141161"), QStringLiteral("141400")};
    // Exact text comparison against the eight codes; an absent code never qualifies.
    return code && codes.contains(*code);
}

ClosureAction closureAction(const std::optional<QString>& answer)
{
    // No answer at all, as from Esc or a failed question, stops the walk.
    if (!answer)
        return ClosureAction::Stop;
    static const struct {
        const char* answers;
        ClosureAction action;
    } table[] = {{"OoxX", ClosureAction::Stop},      {"Cc", ClosureAction::Close},
                 {"Dd", ClosureAction::Delete},      {"Nn", ClosureAction::Mark},
                 {"Ff", ClosureAction::MoveToLap},   {"Pp", ClosureAction::SimpleHouse},
                 {"Yy", ClosureAction::Balcony}};
    // Plain Enter gives Mark; the default in the caller's prompt names the same letter.
    if (answer->isEmpty())
        return ClosureAction::Mark;
    // Only one-letter answers are looked up in either case: "c" gives Close, "x" gives Stop, while
    // "z" or "CC" gives None.
    if (answer->size() != 1)
        return ClosureAction::None;
    for (const auto& t : table)
        if (QString::fromLatin1(t.answers).contains(answer->at(0)))
            return t.action;
    return ClosureAction::None;
}

bool deletionConfirmed(const std::optional<QString>& answer)
{
    // Only plain Enter confirms; Esc or any typed text keeps the outline.
    return answer && answer->isEmpty();
}

// Reads xy as x, y pairs, with m = size/2 vertices (an odd trailing value is ignored). Each edge
// j-1 to j writes four file lines and may add a centred note at its midpoint. The closing edge
// from the last vertex back to the first adds an uncentred note but writes no lines. For xy {0,0,
// 3,4}, m is 2: one edge of length 5 writes four lines and notes "5.00", and the closing edge
// notes "5.00" again.
EdgeNotes edgeNotes(const std::vector<double>& xy, const Utility& u)
{
    EdgeNotes out;
    const size_t m = xy.size() / 2;
    if (m == 0)
        return out;
    auto P = [&](size_t i) { return Point{xy[2 * i], xy[2 * i + 1], 0}; };
    // A note only where the shown length, read back, exceeds 0.5.
    auto note = [&](const Point& a, const Point& b, const Point& toward, const Point& from, bool centred) {
        const QString text = FormatPattern(std::hypot(a.x - b.x, a.y - b.y), QStringLiteral("0.00"));
        // Tests the number read back from the formatted text, not the raw length.
        if (!(ParseNumber(text).value_or(0) > 0.5))
            return;
        const Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
        // A centred note's angle runs from the midpoint toward b, which is along the edge; the
        // closing note's angle runs from the first vertex toward the last.
        out.notes.push_back({text, mid, u.AngleFromXAxis(centred ? mid : from, toward), centred});
    };
    for (size_t j = 1; j < m; ++j) {
        const Point a = P(j - 1), b = P(j);
        for (double v : {a.x, a.y, b.x, b.y})
            out.fileLines << numberLine(v);
        note(a, b, b, a, true);
    }
    note(P(0), P(m - 1), P(m - 1), P(0), false);
    return out;
}

void setjmdlenght_Click(Context& ctx)
{
    Application* app = ConnectToAutoCAD(ctx, {Forward::Activate, Forward::Maximise});
    if (!app)
        return;
    std::vector<Entity*> outlines;
    attempt([&] {
        SelectionSet& set = ScratchSelectionSet(app->ActiveDocument(), QStringLiteral("text"));
        set.Select(SelectAll, {}, {},
                   SelectionFilter{}
                       .add(0, QStringLiteral("LWPOLYLINE"))
                       .add(6, kContinuous)
                       .add(8, QStringLiteral("jmd")));
        outlines = set.entities();
    });
    // Stays 1 when the scale factor can't be read; every note text is added with this value.
    double k = 1;
    attempt([&] { k = DrawingScaleFactor(app->ActiveDocument()); });
    // Lines are collected as outlines are processed and committed once at the end.
    TextWriter file(paths::resolve(QStringLiteral("d:\\1.txt")));
    for (Entity* e : outlines) {
        Document& doc = app->ActiveDocument();
        const EdgeNotes edges = edgeNotes(coordinatesOf(*e), utilityOf(doc));
        for (const QString& line : edges.fileLines)
            file.writeLine(line);
        for (const EdgeNote& n : edges.notes) {
            Entity* text = nullptr;
            attempt([&] { text = doc.ModelSpace().AddText(n.text, n.at, k); });
            if (!text)
                continue;
            // Only centred notes get bottom-centre alignment on the midpoint and an Update; the
            // closing note keeps the default alignment at the midpoint.
            if (n.centred) {
                attempt([&] { text->setAlignment(AlignBottomCenter); });
                attempt([&] { text->setTextAlignmentPoint(n.at); });
            }
            attempt([&] { text->setRotation(n.rotation); });
            if (n.centred)
                attempt([&] { text->Update(); });
        }
    }
    // an unwritable side file loses its lines only, said on the command line
    writeOrTell(*app, QStringLiteral("d:\\1.txt"), [&] { file.commit(); });
}

void changejmd3d_Click(Context& ctx)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app);
    if (!doc)
        return;
    for (Entity* e : BuildingOutlineSelection(*doc, QStringLiteral("JMD,laf"))) {
        const std::optional<QString> code = codeOf(*e);
        // Outlines without a readable code are skipped before their linetype is read.
        if (!code)
            continue;
        QString linetype;
        attempt([&] { linetype = e->Linetype(); });
        if (!isShortOutline(int(coordinatesOf(*e).size()), linetype, *code))
            continue;
        // width first: a 3D polyline has none and still turns red
        attempt([&] { e->setConstantWidth(1); });
        attempt([&] { e->setColor(1); });
        attempt([&] { e->Update(); });
    }
    prompt(*app, QStringLiteral("已完成!红色的为检查小于3个点的房边线"));
}

void checkjmdfang_Click(Context& ctx)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app);
    if (!doc)
        return;
    int count = 0;
    for (Entity* e : BuildingOutlineSelection(*doc, QStringLiteral("jmd,laf"))) {
        const std::vector<double> c = coordinatesOf(*e);
        const std::optional<QString> expected = expectedStructure(codeOf(*e));
        // Only outlines with more than six coordinate values and a code in the structure table are
        // searched for enclosed texts.
        if (c.size() <= 6 || !expected)
            continue;
        QStringList texts;
        attempt([&] {
            // A separate scratch set name from the outline selection's "text".
            SelectionSet& inside = ScratchSelectionSet(*doc, QStringLiteral("text1"));
            inside.SelectByPolygon(SelectWindowPolygon, searchPolygon(*e, c),
                                   SelectionFilter{}.add(0, QStringLiteral("text")));
            for (const Entity* t : inside.entities())
                texts << t->TextString();
        });
        if (!structureMismatch(*expected, texts))
            continue;
        // Each mismatched outline turns red with width 0.2 and is counted.
        attempt([&] { e->setColor(1); });
        attempt([&] { e->setConstantWidth(0.2); });
        attempt([&] { e->Update(); });
        ++count;
    }
    prompt(*app, QStringLiteral("共找到 %1个不相符的房屋(红色)!").arg(count));
}

namespace {

// A command-line answer without blanks; none for Esc.
std::optional<QString> askWord(Document& doc, const QString& question)
{
    std::optional<QString> word;
    attempt([&] { word = ask(utilityOf(doc), Question::string(question).asWord()).text; });
    return word;
}

void act(Document& doc, Entity& e, ClosureAction action, const Pt2& first)
{
    auto width0 = [&] { attempt([&] { e.setConstantWidth(0); }); };
    auto linetype = [&](const QString& name) { attempt([&] { e.setLinetype(name); }); };
    switch (action) {
    case ClosureAction::Close:
        attempt([&] { e.setClosed(true); });
        width0();
        linetype(kContinuous);
        break;
    case ClosureAction::Delete: {
        // The outline is hidden only while the question is asked, and shown again whatever the
        // answer.
        attempt([&] { e.setVisible(false); });
        const bool confirmed = deletionConfirmed(askWord(doc, QStringLiteral("不删除(x)/确认<下一目标>")));
        attempt([&] { e.setVisible(true); }); // a kept outline stays pickable
        linetype(kContinuous);
        // Deletion comes after the outline is made visible again and its linetype reset.
        if (confirmed)
            attempt([&] { e.Delete(); });
        break;
    }
    case ClosureAction::Mark:
        // Mark only adds a locator line at the first vertex; the outline keeps the red colour,
        // width 0.3 and X5 linetype its caller set.
        attempt([&] { AddLocatorLine(doc, first.x, first.y); });
        break;
    case ClosureAction::MoveToLap:
        attempt([&] { e.setLayer(QStringLiteral("lap")); });
        width0();
        linetype(kContinuous);
        break;
    case ClosureAction::SimpleHouse:
        width0();
        attempt([&] { writeFeatureCode(e, kSouth, QStringLiteral("141200-1")); });
        linetype(kContinuous);
        break;
    case ClosureAction::Balcony:
        width0();
        linetype(QStringLiteral("X5"));
        attempt([&] { writeFeatureCode(e, kSouth, QStringLiteral("140001")); });
        break;
    // Stop never reaches here, since the caller breaks first; None leaves the outline as marked.
    case ClosureAction::Stop:
    case ClosureAction::None:
        break;
    }
}

} // namespace

void jmdclosecheck_Click(Context& ctx)
{
    Application* app = nullptr;
    Document* doc = ConnectToDrawing(ctx, app);
    if (!doc)
        return;
    const std::vector<Entity*> outlines = BuildingOutlineSelection(*doc, QStringLiteral("JMD,laf"));
    int count = 0;
    prompt(*app, QStringLiteral("处理中..."));
    for (Entity* e : outlines) {
        if (!admitsClosureCheck(codeOf(*e)))
            continue;
        const std::vector<double> c = coordinatesOf(*e);
        // An outline without coordinates uses the origin, so the zoom and any locator line go
        // there.
        const Pt2 first = c.size() >= 2 ? Pt2{c[0], c[1]} : Pt2{};
        // Every admitted outline, closed or not, is first set to colour 7; closed ones are then
        // skipped.
        attempt([&] { e->setColor(7); });
        attempt([&] { e->Update(); });
        bool closed = false;
        attempt([&] { closed = e->Closed(); });
        if (closed)
            continue;
        ++count;
        prompt(*app, QStringLiteral("正在处理第%1个").arg(count));
        attempt([&] { e->setColor(1); });
        attempt([&] { e->setConstantWidth(0.3); });
        // Zooms to a square 40 drawing units wide centred on the first vertex.
        attempt([&] { app->ZoomWindow({first.x - 20, first.y - 20, 0}, {first.x + 20, first.y + 20, 0}); });
        attempt([&] { e->setLinetype(QStringLiteral("X5")); });
        const ClosureAction action =
            closureAction(askWord(*doc, QStringLiteral("删除D/退出O/闭合C/标记N/分层F/简房线P/阳台Y<N>:")));
        // Stopping leaves the current outline marked, and it is already counted.
        if (action == ClosureAction::Stop)
            break;
        act(*doc, *e, action, first);
    }
    prompt(*app, QStringLiteral("已完成，共处理%1个").arg(count));
}

} // namespace kelvor::cass
