// The commands a person types in the drawing window: drawing, changing,
// measuring and looking, and object selection at 选择对象.
#include "cad/cad.h"
#include "cad/dxf/dxf.h"
#include "cad/host/cmd_support.h"
#include "cad_host.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

QString num(double v)
{
    const double r = std::round(v * 1e6) / 1e6 + 0.0; // no "-0"
    return QString::number(r, 'g', 12);
}

// Only x and y are written, so z never affects a comparison.
QString pt(const Point& p)
{
    return num(p.x) + QLatin1Char(',') + num(p.y);
}

// An entity in a line of text: kind, points and sizes to six decimals.
QString describe(const Entity& e)
{
    // Arc angles are stored in radians and printed in degrees, so a start of 3π/2 reads 270.
    // Polyline vertices carry a "b" and the bulge only when it is nonzero. Other kinds fall back
    // to their DXF name, so they still compare by kind.
    switch (e.kind()) {
    case EntityKind::Line: return QStringLiteral("LINE %1 %2").arg(pt(e.StartPoint()), pt(e.EndPoint()));
    case EntityKind::Circle: return QStringLiteral("CIRCLE %1 r%2").arg(pt(e.Center()), num(e.Radius()));
    case EntityKind::Arc:
        return QStringLiteral("ARC %1 r%2 %3 %4")
            .arg(pt(e.Center()), num(e.Radius()), num(e.StartAngle() * 180 / M_PI), num(e.EndAngle() * 180 / M_PI));
    case EntityKind::Text: return QStringLiteral("TEXT '%1' %2").arg(e.TextString(), pt(e.InsertionPoint()));
    case EntityKind::LwPolyline: {
        QString s = QStringLiteral("LWPOLYLINE");
        for (const Vertex& v : e.vertices())
            s += QLatin1Char(' ') + pt({v.x, v.y, 0}) + (v.bulge != 0 ? QStringLiteral("b") + num(v.bulge) : QString());
        return e.Closed() ? s + QStringLiteral(" closed") : s;
    }
    default: return e.dxfName();
    }
}

// Every test builds a fresh Host, so one case's edits never reach the next. `named` maps the
// one-letter names used in typed text to live entities. Tests may add more names before typing.
struct Host : test::CadHost {
    QMap<QString, Entity*> named;
    // Line L, circle C, text T, polyline P with an arc piece, boundary line B (the last made).
    Host()
    {
        named[QStringLiteral("L")] = ms().AddLine({0, 0, 0}, {10, 0, 0});
        named[QStringLiteral("C")] = ms().AddCircle({20, 0, 0}, 2);
        named[QStringLiteral("T")] = ms().AddText(QStringLiteral("old"), {0, 5, 0}, 1);
        // Flat x,y pairs give the vertices (0,20), (10,20) and (10,30).
        Entity* p = ms().AddLightWeightPolyline({0, 20, 10, 20, 10, 30});
        // Vertex 1 gets bulge 1, a counter-clockwise half circle from (10,20) to (10,30) about
        // (10,25). It is described as "10,20b1".
        p->SetBulge(1, 1);
        named[QStringLiteral("P")] = p;
        // B is made last, so the L selection keyword ("last entity made") picks B and not line L.
        named[QStringLiteral("B")] = ms().AddLine({15, -5, 0}, {15, 5, 0});
    }
    // "%L" names entity L; "%L@9,0" picks it at (9, 0).
    void type(QString text)
    {
        // Handles are written in upper-case hex, the form passed to handent.
        for (auto it = named.begin(); it != named.end(); ++it) {
            const QString h = QString::number(it.value()->handleValue(), 16).toUpper();
            // Picks with "@" must be rewritten before the plain replacement below. Otherwise
            // "%L@9,0" would become a handent followed by a stray "@9,0". The offset 3 counts '%',
            // a one-letter name and '@'. The point runs to the next '\r', so "%L@9,0\r" becomes a
            // list of the entity and the point (9 0 0).
            for (int at; (at = int(text.indexOf(QLatin1Char('%') + it.key() + QLatin1Char('@')))) >= 0;) {
                const int end = int(text.indexOf(QLatin1Char('\r'), at));
                const QStringList xy = text.mid(at + 3, end - at - 3).split(QLatin1Char(','));
                text.replace(at, end - at,
                             QStringLiteral("(list(handent \"%1\")(list %2 %3 0))").arg(h, xy.value(0), xy.value(1)));
            }
            text.replace(QLatin1Char('%') + it.key(), QStringLiteral("(handent \"%1\")").arg(h));
        }
        // '\r' separates the entries as if Enter were pressed after each.
        app.runCommandText(doc(), text);
    }
    // Model space as the saved drawing holds it, read back.
    QStringList saved()
    {
        // The drawing is written and read back, so comparisons see only what survives a DXF round
        // trip.
        const QString path = home.path(QStringLiteral("saved.dxf"));
        writeDxf(doc(), path);
        std::unique_ptr<Document> back = readDxf(path);
        QStringList out;
        for (Entity* e : back->ModelSpace().entities())
            out << describe(*e);
        // Sorted, so the order entities were made or stored never matters.
        out.sort();
        return out;
    }
    // Types text and checks that the saved drawing lost removed and gained added.
    void expectChange(const char* what, const QString& text, const QStringList& removed, const QStringList& added)
    {
        // The expected list starts from the drawing before typing. Each removed description must
        // be present then, or the case stops at once.
        QStringList want = saved();
        for (const QString& r : removed)
            ASSERT_TRUE(want.removeOne(r)) << what << ": " << r.toStdString();
        want << added;
        want.sort();
        type(text);
        // On failure the transcript is printed, showing the prompts and answers.
        EXPECT_EQ(saved(), want) << what << "\n" << app.transcript().toStdString();
    }
};

} // namespace

TEST(CadDrawingCommands, TypedPointsAndKeywordsGiveTheEntities)
{
    // Each case lists descriptions that must leave and join the fixture's saved drawing. A case
    // that changes nothing has both lists empty.
    const struct {
        const char* what;
        QString text;
        QStringList removed, added; // from the fixture's saved drawing
    } cases[] = {
        {"PLINE closed with C, a point relative by @", QStringLiteral("PLINE\r0,0\r10,0\r@0,10\rC\r"), {},
         {QStringLiteral("LWPOLYLINE 0,0 10,0 10,10 closed")}},
        {"PLINE with U taking back a point, Enter ending", QStringLiteral("PLINE\r0,0\r5,5\r10,0\rU\r10,10\r\r"), {},
         {QStringLiteral("LWPOLYLINE 0,0 5,5 10,10")}},
        {"PLINE of one point makes nothing", QStringLiteral("PLINE\r0,0\r\r"), {}, {}},
        {"CIRCLE by radius", QStringLiteral("CIRCLE\r5,5\r2.5\r"), {}, {QStringLiteral("CIRCLE 5,5 r2.5")}},
        {"CIRCLE by D and diameter", QStringLiteral("CIRCLE\r5,5\rD\r3\r"), {}, {QStringLiteral("CIRCLE 5,5 r1.5")}},
        {"CIRCLE through a point", QStringLiteral("CIRCLE\r0,0\r3,4\r"), {}, {QStringLiteral("CIRCLE 0,0 r5")}},
        {"ERASE", QStringLiteral("ERASE\r%L\r%C\r\r"), {QStringLiteral("LINE 0,0 10,0"), QStringLiteral("CIRCLE 20,0 r2")},
         {}},
        {"MOVE", QStringLiteral("MOVE\r%L\r\r0,0\r3,4\r"), {QStringLiteral("LINE 0,0 10,0")},
         {QStringLiteral("LINE 3,4 13,4")}},
        {"MOVE by displacement (Enter)", QStringLiteral("MOVE\r%L\r\r1,2\r\r"), {QStringLiteral("LINE 0,0 10,0")},
         {QStringLiteral("LINE 1,2 11,2")}},
        {"COPY repeating second points", QStringLiteral("COPY\r%C\r\r20,0\r30,0\r40,0\r\r"), {},
         {QStringLiteral("CIRCLE 30,0 r2"), QStringLiteral("CIRCLE 40,0 r2")}},
        {"COPY with U taking back the last copy", QStringLiteral("COPY\r%C\r\r20,0\r30,0\rU\r40,0\r\r"), {},
         {QStringLiteral("CIRCLE 40,0 r2")}},
        {"ROTATE in degrees", QStringLiteral("ROTATE\r%L\r\r0,0\r90\r"), {QStringLiteral("LINE 0,0 10,0")},
         {QStringLiteral("LINE 0,0 0,10")}},
        {"SCALE", QStringLiteral("SCALE\r%C\r\r20,0\r2\r"), {QStringLiteral("CIRCLE 20,0 r2")},
         {QStringLiteral("CIRCLE 20,0 r4")}},
        {"MIRROR keeping the source (N by Enter)", QStringLiteral("MIRROR\r%L\r\r0,1\r10,1\r\r"), {},
         {QStringLiteral("LINE 0,2 10,2")}},
        {"MIRROR erasing the source", QStringLiteral("MIRROR\r%P\r\r0,0\r1,0\rY\r"),
         {QStringLiteral("LWPOLYLINE 0,20 10,20b1 10,30")}, {QStringLiteral("LWPOLYLINE 0,-20 10,-20b-1 10,-30")}},
        {"EXPLODE a polyline into a line and an arc", QStringLiteral("EXPLODE\r%P\r\r"),
         {QStringLiteral("LWPOLYLINE 0,20 10,20b1 10,30")},
         {QStringLiteral("LINE 0,20 10,20"), QStringLiteral("ARC 10,25 r5 270 90")}},
        {"EXTEND to a boundary, picked near the end", QStringLiteral("EXTEND\r%B\r\r%L@9,0\r\r"),
         {QStringLiteral("LINE 0,0 10,0")}, {QStringLiteral("LINE 0,0 15,0")}},
        {"EXTEND at the start end", QStringLiteral("EXTEND\r%B\r\r%L@1,0\r\r"), {}, {}},
        {"DDEDIT a text's content", QStringLiteral("DDEDIT\r%T\rnew\r\r"), {QStringLiteral("TEXT 'old' 0,5")},
         {QStringLiteral("TEXT 'new' 0,5")}},
        {"DIST changes nothing", QStringLiteral("DIST\r0,0\r3,4\r"), {}, {}},
    };
    // Traces: PLINE points 0,0 5,5 10,0, then U drops 10,0, leaving 0,0 5,5 10,10. CIRCLE through
    // 3,4 about the origin has radius 5. ROTATE 90 about the origin takes (10,0) to (0,10). MIRROR
    // about the x axis negates y and flips the bulge to -1. EXPLODE turns the half circle into an
    // arc about (10,25) from 270° to 90°. EXTEND picked at (1,0) is nearer the start, and the
    // boundary x=15 lies past the other end, so nothing changes.
    for (const auto& c : cases) {
        Host h;
        h.expectChange(c.what, c.text, c.removed, c.added);
    }
}

// Each case adds its own entities after the fixture's, extends, and checks both the saved drawing
// and whether the no-crossing message appeared.
TEST(CadDrawingCommands, ExtendGrowsAnArcAlongItsCircle)
{
    // arc A: centre 100,100, radius 10, from 0° to 90°; X and Y the boundaries
    const auto arc = [](Host& h) { h.named[QStringLiteral("A")] = h.ms().AddArc({100, 100, 0}, 10, 0, M_PI / 2); };
    // Returns a setup that adds one named line. The name is copied in so it lives on after this
    // call.
    const auto line = [](const char* name, Point a, Point b) {
        return [=](Host& h) { h.named[QString::fromLatin1(name)] = h.ms().AddLine(a, b); };
    };
    // Runs two setups in order, and can nest for three.
    const auto both = [](auto f, auto g) {
        return [=](Host& h) {
            f(h);
            g(h);
        };
    };
    const QString before = QStringLiteral("ARC 100,100 r10 0 90");
    // The message EXTEND gives when the picked object meets no boundary.
    const QString nothing = QStringLiteral("对象未与边界相交。");
    const struct {
        const char* what;
        std::function<void(Host&)> make;
        QString text;
        QStringList removed, added; // from the saved drawing
        QString said;
    } cases[] = {
        {"picked near its end: counter-clockwise to a line", both(arc, line("X", {95, 100, 0}, {95, 120, 0})),
         QStringLiteral("EXTEND\r%X\r\r%A@101,110\r\r"), {before}, {QStringLiteral("ARC 100,100 r10 0 120")}, {}},
        {"picked near its start: clockwise to a line", both(arc, line("X", {100, 95, 0}, {120, 95, 0})),
         QStringLiteral("EXTEND\r%X\r\r%A@110,101\r\r"), {before}, {QStringLiteral("ARC 100,100 r10 330 90")}, {}},
        {"to the nearer crossing of a circle",
         both(arc, [](Host& h) { h.named[QStringLiteral("X")] = h.ms().AddCircle({85, 100, 0}, 10); }),
         QStringLiteral("EXTEND\r%X\r\r%A@101,110\r\r"), {before},
         {QStringLiteral("ARC 100,100 r10 0 %1").arg(num(std::acos(-0.75) * 180 / M_PI))}, {}},
        {"an end already on a boundary grows on to the next",
         both(both(arc, line("X", {100, 105, 0}, {100, 115, 0})), line("Y", {95, 100, 0}, {95, 120, 0})),
         QStringLiteral("EXTEND\r%X\r%Y\r\r%A@101,110\r\r"), {before}, {QStringLiteral("ARC 100,100 r10 0 120")}, {}},
        {"a boundary crossing only the arc itself is behind it", both(arc, line("X", {100, 100, 0}, {120, 120, 0})),
         QStringLiteral("EXTEND\r%X\r\r%A@101,110\r\r"), {}, {}, nothing},
        {"meeting no boundary changes nothing", both(arc, line("X", {200, 200, 0}, {210, 210, 0})),
         QStringLiteral("EXTEND\r%X\r\r%A@110,101\r\r"), {}, {}, nothing},
        {"a polyline's arc end piece grows along its circle", line("X", {7, 22, 0}, {7, 35, 0}),
         QStringLiteral("EXTEND\r%X\r\r%P@14,28\r\r"), {QStringLiteral("LWPOLYLINE 0,20 10,20b1 10,30")},
         {QStringLiteral("LWPOLYLINE 0,20 10,20b1.387426 7,29")}, {}},
    };
    // Traces: picked at (101,110), near the 90° end, the arc grows counter-clockwise to x=95,
    // where cos θ = -0.5 and θ = 120°. Picked at (110,101), near the 0° start, it grows clockwise
    // to y=95, at 330°. The circle about (85,100) with radius 10 meets the arc's circle where
    // x=92.5, so cos θ = -0.75. That crossing is about 138.6°, reached before the other one at
    // about 221.4°.
    for (const auto& c : cases) {
        Host h;
        // The polyline case: its arc piece ends at 90° and grows to x=7, where cos θ = -0.6,
        // giving about 126.87° and the point (7,29). The sweep becomes about 216.87°, and
        // tan(sweep/4) gives bulge 1.387426.
        c.make(h);
        h.expectChange(c.what, c.text, c.removed, c.added);
        // Only the message's presence is matched against whether `said` is non-empty. The text of
        // `said` itself is never compared.
        EXPECT_EQ(h.app.transcript().contains(nothing), !c.said.isEmpty()) << c.what;
    }
}

TEST(CadDrawingCommands, HelpListsExactlyTheRowsEachWithItsChineseDescription)
{
    test::CadHost h;
    // Counts a string as Chinese if any character is at or above U+4E00, where the CJK Unified
    // Ideographs block begins.
    const auto chinese = [](const QString& s) {
        return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x4e00; });
    };
    QStringList rows;
    for (const CommandRow& row : hostCommands()) {
        rows << row.name;
        EXPECT_TRUE(chinese(row.description)) << row.name.toStdString() << " has no Chinese description";
    }
    QStringList listed;
    const QStringList help = h.app.commandHelp().split(QStringLiteral("\r\n"));
    for (const auto& helpRow : h.app.commandList()) {
        const QStringList& names = helpRow.first;
        const QString& description = helpRow.second;
        listed << names;
        // A HELP line must be two spaces, the names joined by ", ", one space, then exactly the
        // description once trimmed.
        const QString head = QStringLiteral("  ") + names.join(QStringLiteral(", ")) + QLatin1Char(' ');
        EXPECT_TRUE(std::any_of(help.begin(), help.end(), [&](const QString& l) {
            return l.startsWith(head) && l.mid(head.size()).trimmed() == description;
        })) << names.join(u' ').toStdString() << " has no line of its own in HELP";
        // Names sharing one HELP line must each map to a command row with that same description.
        for (const QString& n : names) {
            const auto row = std::find_if(hostCommands().begin(), hostCommands().end(),
                                          [&](const CommandRow& r) { return r.name == n; });
            ASSERT_NE(row, hostCommands().end()) << n.toStdString() << " is listed but has no row";
            EXPECT_EQ(row->description, description) << n.toStdString();
        }
    }
    rows.sort();
    listed.sort();
    // Equal sorted lists mean every row is listed, none is listed that has no row, and none is
    // listed twice.
    EXPECT_EQ(listed, rows);
}

TEST(CadDrawingCommands, ASecondCommandOfOneNameIsRefusedAndTheFirstStays)
{
    test::CadHost h;
    bool ran = false;
    // Records whether any refused registration still ran in place of the built-in command.
    const auto recorder = [&ran](CommandInput&) { ran = true; };
    const struct {
        const char* what;
        std::function<void()> add;
    } cases[] = {
        {"the whole table again", [&] { registerEditingCommands(h.app); }},
        {"a row's name", [&] { h.app.registerCommand(QStringLiteral("CIRCLE"), recorder); }},
        {"a row's name in lower case", [&] { h.app.registerCommand(QStringLiteral("circle"), recorder); }},
        {"a stand-in for no command", [&] { h.app.substituteCommand(QStringLiteral("NOSUCH"), recorder); }},
    };
    // Every attempt, including a name differing only in case, must throw std::logic_error.
    for (const auto& c : cases)
        EXPECT_THROW(c.add(), std::logic_error) << c.what;
    // After the refusals, CIRCLE still draws through the first registration: one circle of radius
    // 2, with the recorder never called.
    h.app.runCommandText(h.doc(), QStringLiteral("CIRCLE\r0,0\r2\r"));
    EXPECT_FALSE(ran);
    ASSERT_EQ(h.ms().Count(), 1);
    EXPECT_DOUBLE_EQ(h.ms().Item(0)->Radius(), 2);
    // A refused substitution must not leave the unknown name known.
    EXPECT_FALSE(h.app.knows(QStringLiteral("NOSUCH")));
}

// The report uses survey axes: ΔX is the northward (y) step, ΔY the eastward (x) step, and the
// azimuth is clockwise from north. For (3,4), ΔX = 4, ΔY = 3, and atan2(3, 4) ≈ 36.8699°, which is
// 36°52′11.6″.
TEST(CadDrawingCommands, DistSaysTheStepsInSurveyOrder)
{
    const struct {
        const char* what;
        Point a, b;
        QString said;
    } cases[] = {
        {"north-east", {0, 0, 0}, {3, 4, 0}, QStringLiteral("距离 = 5.0000，方位角 = 36°52′11.6″\r\nΔX = 4.0000，ΔY = 3.0000\r\n")},
        {"due west", {10, 10, 0}, {4, 10, 0}, QStringLiteral("距离 = 6.0000，方位角 = 270°00′00.0″\r\nΔX = 0.0000，ΔY = -6.0000\r\n")},
        {"just short of north carries to 360 = 0", {0, 0, 0}, {-1e-9, 1000, 0},
         QStringLiteral("距离 = 1000.0000，方位角 = 0°00′00.0″\r\nΔX = 1000.0000，ΔY = -0.0000\r\n")},
    };
    // The third case's azimuth is just under 360° and must print as 0°00′00.0″. Its ΔY keeps the
    // minus sign of the tiny westward step.
    for (const auto& c : cases)
        EXPECT_EQ(cmd::distReport(c.a, c.b), c.said) << c.what;
    test::CadHost h;
    // The same report must reach the transcript when DIST is typed.
    h.app.runCommandText(h.doc(), QStringLiteral("DIST\r0,0\r3,4\r"));
    EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("ΔX = 4.0000，ΔY = 3.0000"))) << h.app.transcript().toStdString();
}

// All cases share one host and run in order, so each view starts from the one before it. 2x halves
// the 0,0–20,20 window about its centre 10,10, giving 5,5–15,15. P then returns to 0,0–20,20. PAN
// by (1,2) shifts that window by -1,-2.
TEST(CadDrawingCommands, ZoomPanRedrawRegenMoveTheView)
{
    test::CadHost h;
    h.ms().AddLine({0, 0, 0}, {100, 50, 0});
    const struct {
        const char* what;
        QString text, event;
    } cases[] = {
        {"ZOOM W", QStringLiteral("ZOOM\rW\r0,0\r10,10\r"), QStringLiteral("ZoomWindow 0,0 10,10")},
        {"ZOOM by a first corner", QStringLiteral("ZOOM\r0,0\r20,20\r"), QStringLiteral("ZoomWindow 0,0 20,20")},
        {"ZOOM a factor about the centre", QStringLiteral("ZOOM\r2x\r"), QStringLiteral("ZoomWindow 5,5 15,15")},
        {"ZOOM P", QStringLiteral("ZOOM\rP\r"), QStringLiteral("ZoomWindow 0,0 20,20")},
        {"PAN", QStringLiteral("PAN\r0,0\r1,2\r"), QStringLiteral("ZoomWindow -1,-2 19,18")},
        {"ZOOM E", QStringLiteral("ZOOM\rE\r"), QStringLiteral("ZoomExtents")},
        {"REDRAW", QStringLiteral("REDRAW\r"), QStringLiteral("Redraw")},
        {"REGEN", QStringLiteral("REGEN\r"), QStringLiteral("Regen")},
    };
    for (const auto& c : cases) {
        h.app.runCommandText(h.doc(), c.text);
        // Only the last event is compared, so other events a command raises go unchecked.
        EXPECT_EQ(h.app.events().last(), c.event) << c.what;
    }
}

// Traces against the fixture: the window -1,-1 to 11,1 fully holds only L. The same window from
// 5,-1 to 12,1 holds L only in part, so it takes nothing. Crossing from 5,-1 to 16,1 touches L and
// B, since B spans y -5..5 at x=15. The R/A case removes C (total 4), then T (total 3), then A
// adds T back, so L, T, P and B are erased. XYZ is refused, and the later pick of C still counts.
TEST(CadDrawingCommands, EverySelectionKeywordWorks)
{
    const struct {
        const char* what;
        QString text;
        QStringList erased; // of L C T P B
        QString said;
    } cases[] = {
        {"a pick on the line", QStringLiteral("ERASE\r5,0\r\r"), {QStringLiteral("L")}, QStringLiteral("找到 1 个")},
        {"left to right: a window", QStringLiteral("ERASE\r-1,-1\r11,1\r\r"), {QStringLiteral("L")},
         QStringLiteral("找到 1 个")},
        {"same corners left to right takes nothing partly in", QStringLiteral("ERASE\r5,-1\r12,1\r\r"), {},
         QStringLiteral("找到 0 个")},
        {"right to left: a crossing", QStringLiteral("ERASE\r12,1\r5,-1\r\r"), {QStringLiteral("L")},
         QStringLiteral("找到 1 个")},
        {"W forces a window right to left", QStringLiteral("ERASE\rW\r11,1\r-1,-1\r\r"), {QStringLiteral("L")},
         QStringLiteral("找到 1 个")},
        {"C forces a crossing left to right", QStringLiteral("ERASE\rC\r5,-1\r16,1\r\r"),
         {QStringLiteral("L"), QStringLiteral("B")}, QStringLiteral("找到 2 个")},
        {"ALL", QStringLiteral("ERASE\rALL\r\r"),
         {QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("T"), QStringLiteral("P"), QStringLiteral("B")},
         QStringLiteral("找到 5 个")},
        {"L: the last entity made", QStringLiteral("ERASE\rL\r\r"), {QStringLiteral("B")}, QStringLiteral("找到 1 个")},
        {"R removes, A adds again", QStringLiteral("ERASE\rALL\rR\r%C\r%T\rA\r%T\r\r"),
         {QStringLiteral("L"), QStringLiteral("T"), QStringLiteral("P"), QStringLiteral("B")},
         QStringLiteral("删除 1 个，总计 3 个")},
        {"picks add once", QStringLiteral("ERASE\r%C\r%C\r\r"), {QStringLiteral("C")},
         QStringLiteral("找到 1 个（1 个重复）")},
        {"ALL twice", QStringLiteral("ERASE\rALL\rALL\r\r"),
         {QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("T"), QStringLiteral("P"), QStringLiteral("B")},
         QStringLiteral("找到 5 个（5 个重复）")},
        {"a pick, then ALL", QStringLiteral("ERASE\r%C\rALL\r\r"),
         {QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("T"), QStringLiteral("P"), QStringLiteral("B")},
         QStringLiteral("找到 5 个（1 个重复）")},
        {"ALL, then a pick of one in it", QStringLiteral("ERASE\rALL\r%C\r\r"),
         {QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("T"), QStringLiteral("P"), QStringLiteral("B")},
         QStringLiteral("找到 1 个（1 个重复），总计 5 个")},
        {"R before ALL removes what was chosen", QStringLiteral("ERASE\r%C\rR\rALL\r\r"), {},
         QStringLiteral("删除 1 个，总计 0 个")},
        {"not a keyword", QStringLiteral("ERASE\rXYZ\r%C\r\r"), {QStringLiteral("C")}, QStringLiteral("*无效选择*")},
    };
    for (const auto& c : cases) {
        Host h;
        h.type(c.text);
        // Each named entity must be erased exactly when its name is in the case's list, so extra
        // erasures fail too.
        for (auto it = h.named.begin(); it != h.named.end(); ++it)
            EXPECT_EQ(it.value()->isErased(), c.erased.contains(it.key())) << c.what << ": " << it.key().toStdString();
        EXPECT_TRUE(h.app.transcript().contains(c.said)) << c.what << "\n" << h.app.transcript().toStdString();
    }
}

TEST(CadDrawingCommands, PreviousIsTheLastSelectionWhoeverMadeIt)
{
    Host h;
    // a toolbox command's on-screen selection
    h.answerSelect({h.named[QStringLiteral("C")]->Handle(), h.named[QStringLiteral("T")]->Handle()});
    selectOnScreen(h.doc());
    h.type(QStringLiteral("ERASE\rP\r\r"));
    EXPECT_TRUE(h.named[QStringLiteral("C")]->isErased());
    EXPECT_TRUE(h.named[QStringLiteral("T")]->isErased());
    EXPECT_FALSE(h.named[QStringLiteral("L")]->isErased());
    // a command's own selection is the next previous one
    h.type(QStringLiteral("MOVE\r%L\r\r0,0\r0,1\rMOVE\rP\r\r0,0\r0,1\r"));
    EXPECT_DOUBLE_EQ(h.named[QStringLiteral("L")]->StartPoint().y, 2);
}

// Each case mirrors one entity and compares two of the image's points with ones worked out by
// hand.
TEST(CadDrawingCommands, MirrorImagesMatchTheMirroredPoints)
{
    // each kind's mirror image checked through points of its own, mirrored by hand
    test::CadHost h;
    // Block "flag" holds one line from (0,0) to (1,0.5), used by the block reference cases.
    Block& def = h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("flag"));
    def.AddLine({0, 0, 0}, {1, 0.5, 0});
    const struct {
        const char* what;
        Point a, b; // the mirror line
        std::function<Entity*(Block&)> make;
        std::function<std::vector<Point>(Entity&)> points;
        std::vector<Point> want;
    } cases[] = {
        {"arc about the y axis", {0, 0, 0}, {0, 1, 0},
         [](Block& b) { return b.AddArc({0, 0, 0}, 1, 0, M_PI / 2); },
         [](Entity& e) {
             const Point c = e.Center();
             return std::vector<Point>{{c.x + std::cos(e.StartAngle()), c.y + std::sin(e.StartAngle()), 0},
                                       {c.x + std::cos(e.EndAngle()), c.y + std::sin(e.EndAngle()), 0}};
         },
         {{0, 1, 0}, {-1, 0, 0}}},
        {"arc about a slanted line", {0, 0, 0}, {1, 1, 0},
         [](Block& b) { return b.AddArc({2, 0, 0}, 1, 0, M_PI / 2); },
         [](Entity& e) {
             const Point c = e.Center();
             return std::vector<Point>{{c.x + std::cos(e.StartAngle()), c.y + std::sin(e.StartAngle()), 0},
                                       {c.x + std::cos(e.EndAngle()), c.y + std::sin(e.EndAngle()), 0}};
         },
         {{1, 2, 0}, {0, 3, 0}}},
        {"block reference about the y axis", {0, 0, 0}, {0, 1, 0},
         [](Block& b) { return b.InsertBlock({2, 0, 0}, QStringLiteral("flag"), 1, 1, 1, 0); },
         [](Entity& e) {
             Entity* line = e.Explode().front();
             return std::vector<Point>{line->StartPoint(), line->EndPoint()};
         },
         {{-2, 0, 0}, {-3, 0.5, 0}}},
        {"rotated block reference about y = 1", {0, 1, 0}, {5, 1, 0},
         [](Block& b) { return b.InsertBlock({0, 0, 0}, QStringLiteral("flag"), 2, 2, 1, M_PI / 2); },
         [](Entity& e) {
             Entity* line = e.Explode().front();
             return std::vector<Point>{line->StartPoint(), line->EndPoint()};
         },
         {{0, 2, 0}, {-1, 0, 0}}},
    };
    // Traces: the arc at (0,0) from (1,0) to (0,1), mirrored in the y axis, must run from (0,1) to
    // (-1,0), since reflection reverses direction. Mirrored in y = x, the arc about (2,0) with
    // ends (3,0) and (2,1) runs from (1,2) to (0,3). The rotated reference scales the flag line to
    // (0,0)–(2,1) and turns it 90° to (0,0)–(-1,2). Mirrored in y = 1, that gives (0,2) and
    // (-1,0).
    for (const auto& c : cases) {
        // Sources are added to model space. The image comes from mirrorCopy and is checked through
        // its own accessors.
        Entity* source = c.make(h.ms());
        Entity* image = cmd::mirrorCopy(*source, c.a, c.b);
        const std::vector<Point> got = c.points(*image);
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.want[i].x, 1e-9) << c.what << " point " << i;
            EXPECT_NEAR(got[i].y, c.want[i].y, 1e-9) << c.what << " point " << i;
        }
    }
}
