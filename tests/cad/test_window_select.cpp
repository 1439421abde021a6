// Selecting at the drawing window: picked and boxed before a command, which
// then takes them; picked and boxed at a question, shown dashed; points typed
// where a question wants objects.
#include "cad/cad.h"
#include "window_person.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <string>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::errorOf;
using kelvor::test::Host;
using kelvor::test::litCount;

namespace {

// What a selection on screen takes, by the names the test gave its entities.
QStringList namesSelectedOnScreen(Host& h, std::map<QString, QString>& names)
{
    // The set is fetched by name and filled by selectOnScreen; the steps queued on h.person before
    // this call are what answer its selection question, so callers must queue them first.
    SelectionSet& set = ScratchSelectionSet(h.doc(), QStringLiteral("text"));
    selectOnScreen(set);
    QStringList got;
    // Entities come back in the set's own order. An entity the test never named reads back as an
    // empty string, because std::map's operator[] inserts one, so a stray pick still shows up in
    // the comparison.
    for (Entity* e : set.entities())
        got << names[e->Handle()];
    return got;
}

// Three short lines side by side, the view around them.
struct ThreeLines : Host {
    // The fields initialize in declaration order, before the constructor body frames the view.
    // This gives three lines from x 10 to 20 at y 10, 20 and 30, so a box's x range alone decides
    // which lines are wholly inside.
    Entity* a = ms().AddLine({10, 10, 0}, {20, 10, 0});
    Entity* b = ms().AddLine({10, 20, 0}, {20, 20, 0});
    Entity* c = ms().AddLine({10, 30, 0}, {20, 30, 0});
    ThreeLines() { showing({0, 0}, {40, 40}); }
    // Rounds to whole pixels, so a drawing point can land up to half a pixel off when converted
    // back.
    QPoint screen(double x, double y) const { return win.view()->toScreen({x, y, 0}).toPoint(); }
    // A move at the midpoint between press and release gives the view motion to draw the box from,
    // as a real drag would, rather than a press and release with nothing between.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(win.view(), button, {}, from);
        QTest::mouseMove(win.view(), (from + to) / 2);
        QTest::mouseMove(win.view(), to);
        QTest::mouseRelease(win.view(), button, {}, to);
    }
    void typeCommand(const QString& text)
    {
        // setText replaces anything left in the input, unlike the insert calls used inside person
        // steps.
        win.commandInput()->setText(text);
        QTest::keyClick(win.commandInput(), Qt::Key_Return);
    }
    QString history() const { return win.commandHistory()->toPlainText(); }
};

// The start point's x; after the MOVE by 100,0 below, a line that began at x 10 reads 110.
double x(const Entity* line)
{
    return line->data().v[0].x;
}

} // namespace

// A drag with no command running boxes, its direction deciding: to the right
// a window takes what lies inside, to the left a crossing what it touches.
TEST(CadWindowSelect, ABoxBeforeACommandThenDelete)
{
    // Worked cases against ThreeLines: the window (5,5)-(25,25) holds the lines at y 10 and 20
    // whole, while (5,5)-(15,35) holds none, since every line runs to x 20. The crossing
    // (25,32)-(15,27) spans only y 27 to 32, so it meets just the top line.
    const struct {
        const char* what;
        Point from, to;
        bool a, b, c; // erased
    } cases[] = {
        {"a window round the lower two", {5, 5, 0}, {25, 25, 0}, true, true, false},
        {"a window catching none whole", {5, 5, 0}, {15, 35, 0}, false, false, false},
        {"a crossing touching all three", {15, 35, 0}, {5, 5, 0}, true, true, true},
        {"a crossing over the top one", {25, 32, 0}, {15, 27, 0}, false, false, true},
    };
    for (const auto& c : cases) {
        ThreeLines h;
        // Grabbed before the drag, so any change afterwards is the selection's doing.
        const QImage plain = h.image();
        const ViewTransform view = h.win.view()->view();
        h.drag(h.screen(c.from.x, c.from.y), h.screen(c.to.x, c.to.y));
        EXPECT_EQ(h.win.view()->view(), view) << c.what << ": the left button does not pan";
        // With nothing selected the drag leaves no mark, so no difference is required.
        if (c.a || c.b || c.c) {
            EXPECT_NE(h.image(), plain) << c.what << ": the selection shows";
        }
        // Delete is sent to the view itself; it erases whatever the box left picked.
        QTest::keyClick(h.win.view(), Qt::Key_Delete);
        EXPECT_EQ(h.a->isErased(), c.a) << c.what;
        EXPECT_EQ(h.b->isErased(), c.b) << c.what;
        EXPECT_EQ(h.c->isErased(), c.c) << c.what;
    }
}

// A box shows as it is drawn what it selects: a window blue, a crossing
// green; W and C force it whatever the direction.
TEST(CadWindowSelect, ABoxIsPaintedAsWhatItSelects)
{
    // The exact colours the box outline must use; a crossing must show green and no blue, and a
    // window the reverse.
    const QRgb window = qRgb(80, 120, 255), crossing = qRgb(80, 200, 80);
    const struct {
        const char* what;
        // An empty keyword still runs under a command's selection question, but types nothing
        // before the box.
        const char* keyword; // typed at 选择对象 first; null: drawn with no command
        bool leftwards;
        bool crossing;
    } cases[] = {
        {"with no command, to the right", nullptr, false, false},
        {"with no command, to the left", nullptr, true, true},
        {"to the right", "", false, false},
        {"to the left", "", true, true},
        {"W to the left", "W", true, false},
        {"C to the right", "C", false, true},
    };
    for (const auto& c : cases) {
        ThreeLines h;
        // a window catches none of the lines whole, a crossing meets all three
        const QPoint left = h.screen(5, 5), right = h.screen(15, 35);
        const QPoint from = c.leftwards ? right : left, to = c.leftwards ? left : right;
        QImage seen;
        const auto draw = [&] {
            QTest::mousePress(h.win.view(), Qt::LeftButton, {}, from);
            QTest::mouseMove(h.win.view(), (from + to) / 2);
            QTest::mouseMove(h.win.view(), to);
            // Grabbed while the button is still held, the only moment the rubber-band box is on
            // screen.
            seen = h.win.view()->grab().toImage();
            QTest::mouseRelease(h.win.view(), Qt::LeftButton, {}, to);
        };
        if (!c.keyword) {
            draw();
        } else {
            h.person.then([&] {
                if (*c.keyword) {
                    h.win.commandInput()->insert(QString::fromLatin1(c.keyword));
                    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
                }
                draw();
                // Return after the box ends the selection so selectOnScreen returns.
                QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            });
            SelectionSet& set = ScratchSelectionSet(h.doc(), QStringLiteral("box"));
            selectOnScreen(set);
            // With the corners used here a crossing meets all three lines and a window none, so
            // the count tells which one was made.
            EXPECT_EQ(set.Count(), c.crossing ? 3 : 0) << c.what;
        }
        ASSERT_FALSE(seen.isNull()) << c.what;
        // Grown by a pixel on each side so the outline, drawn on the rectangle's edge, falls
        // inside the crop.
        const QImage box = seen.copy(QRect(from, to).normalized().adjusted(-1, -1, 1, 1));
        EXPECT_EQ(litCount(box, crossing) > 0, c.crossing) << c.what;
        EXPECT_EQ(litCount(box, window) > 0, !c.crossing) << c.what;
    }
}

TEST(CadWindowSelect, EscForgetsThePickAndTheMiddleButtonPans)
{
    ThreeLines h;
    const QImage plain = h.image();
    // Picks line a at its middle with no command running.
    QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, h.screen(15, 10));
    EXPECT_NE(h.image(), plain);
    QTest::keyClick(h.win.view(), Qt::Key_Escape);
    EXPECT_EQ(h.image(), plain) << "no longer shown picked";
    // After Esc, Delete must find nothing to erase.
    QTest::keyClick(h.win.view(), Qt::Key_Delete);
    EXPECT_FALSE(h.a->isErased());
    const ViewTransform before = h.win.view()->view();
    // Dragging 10 units right with the middle button moves the content with the mouse, so the view
    // centre falls 10 units left. The tolerance of two pixels covers rounding of the screen
    // points; y stays exact because both points share a row.
    h.drag(h.screen(15, 15), h.screen(25, 15), Qt::MiddleButton);
    EXPECT_NEAR(h.win.view()->view().cx, before.cx - 10, 2 * h.pixel());
    EXPECT_NEAR(h.win.view()->view().cy, before.cy, 1e-9);
}

// The editing commands take the pick whole, say how many, and ask on from
// their next question; the toolbox's own questions are not answered so.
TEST(CadWindowSelect, CommandsTakeWhatWasPickedBeforeThem)
{
    // Each case has the answers queued for the questions after the selection, and a check on the
    // drawing once the command ends.
    const struct {
        const char* typed;
        std::vector<std::function<void(Host&)>> answers;
        std::function<bool(ThreeLines&)> done;
    } cases[] = {
        {"MOVE",
         {[](Host& h) { h.person.type(QStringLiteral("0,0")); }, [](Host& h) { h.person.type(QStringLiteral("100,0")); }},
         [](ThreeLines& h) { return x(h.a) == 110 && x(h.b) == 110 && x(h.c) == 10; }},
        {"ERASE", {}, [](ThreeLines& h) { return h.a->isErased() && h.b->isErased() && !h.c->isErased(); }},
        {"COPY",
         {[](Host& h) { h.person.type(QStringLiteral("0,0")); }, [](Host& h) { h.person.type(QStringLiteral("50,0")); },
          [](Host& h) { h.person.key(Qt::Key_Return); }},
         [](ThreeLines& h) { return h.ms().Count() == 5; }},
    };
    for (const auto& c : cases) {
        ThreeLines h;
        // A window from (5,5) to (25,25) picks a and b before any command.
        h.drag(h.screen(5, 5), h.screen(25, 25));
        for (const auto& a : c.answers)
            a(h);
        h.typeCommand(QString::fromLatin1(c.typed));
        EXPECT_TRUE(c.done(h)) << c.typed << "\n" << h.history().toStdString();
        // Exactly one "found" report: the pick is counted when the command takes it, not asked for
        // again.
        EXPECT_EQ(h.history().count(QStringLiteral("找到 2 个")), 1) << c.typed << "\n" << h.history().toStdString();
        // No Select question reached the person at all, which shows the pick answered it unasked.
        EXPECT_EQ(std::count(h.person.asked.begin(), h.person.asked.end(), Asking::Select), 0) << c.typed;
    }
    // the set, picked before or at the command, stays highlighted while MOVE
    // asks for its points and goes when it ends
    for (const bool before : {true, false}) {
        // Before: the drag picks a and b, giving 2. Otherwise ALL at MOVE's own question takes all
        // three, and the empty Return ends that selection.
        ThreeLines h;
        if (before)
            h.drag(h.screen(5, 5), h.screen(25, 25));
        else
            h.person.then([&h] {
                h.win.commandInput()->insert(QStringLiteral("ALL"));
                QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
                QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            });
        std::vector<size_t> held;
        for (const QString& t : {QStringLiteral("0,0"), QStringLiteral("100,0")})
            h.person.then([&h, &held, t] {
                // Records how many entities are highlighted at each of MOVE's two point questions,
                // just before it is answered.
                held.push_back(h.win.view()->highlighted().size());
                h.win.commandInput()->insert(t);
                QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            });
        h.typeCommand(QStringLiteral("MOVE"));
        const size_t n = before ? 2 : 3;
        EXPECT_EQ(held, (std::vector<size_t>{n, n})) << "picked before: " << before;
        // Once MOVE has ended, the highlight must be gone.
        EXPECT_TRUE(h.win.view()->highlighted().empty()) << "picked before: " << before;
    }
    // a question from elsewhere clears the pick: nothing answers it unasked
    ThreeLines h;
    // A pick made before the test's own selectOnScreen; the queued Return is the only answer to
    // its question.
    QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, h.screen(15, 10));
    h.person.key(Qt::Key_Return);
    SelectionSet& set = ScratchSelectionSet(h.doc(), QStringLiteral("text"));
    selectOnScreen(set);
    // One Select question was asked, and the empty Return left the set empty, so the earlier pick
    // of a was not used.
    EXPECT_EQ(h.person.asked, std::vector<Asking>{Asking::Select});
    EXPECT_EQ(set.Count(), 0);
}

// A typed point at 选择对象 picks what lies there, with the pick box a click
// has; where nothing does it is a box's first corner.
TEST(CadWindowSelect, TypedPointsPickAsClicksDo)
{
    ThreeLines h;
    QString cornerPrompt;
    h.person.then([&] {
        h.win.commandInput()->insert(QStringLiteral("15,10.1")); // a tenth off the line: within the pick box
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        // 25,15 lies halfway between two lines with nothing there, so it becomes a box's first
        // corner.
        h.win.commandInput()->insert(QStringLiteral("25,15"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        // Read before the second corner is typed, while the prompt still asks for it.
        cornerPrompt = h.win.promptLabel()->text();
        h.win.commandInput()->insert(QStringLiteral("5,35"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return); // a crossing over the top two
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    });
    SelectionSet& set = ScratchSelectionSet(h.doc(), QStringLiteral("text"));
    // Line a from the typed pick, plus b and c from the crossing, gives 3.
    selectOnScreen(set);
    EXPECT_EQ(set.Count(), 3) << h.history().toStdString();
    EXPECT_TRUE(cornerPrompt.contains(QStringLiteral("指定对角点"))) << cornerPrompt.toStdString();
}

// DDEDIT: a point typed inside a text's box picks the text.
TEST(CadWindowSelect, ATypedPointInsideATextsBoxPicksIt)
{
    Host h;
    // A text of height 2.5 at (36,400). The typed point 36.8,401 lies within that height above the
    // insertion point, inside the text's box.
    Entity* t = h.ms().AddText(QStringLiteral("T3"), {36, 400, 0}, 2.5);
    h.showing({30, 395}, {45, 405});
    // The point picks the text, T4 is its new string, and Return ends DDEDIT.
    h.person.type(QStringLiteral("36.8,401")).type(QStringLiteral("T4")).key(Qt::Key_Return);
    h.win.commandInput()->setText(QStringLiteral("DDEDIT"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    EXPECT_EQ(t->TextString(), QStringLiteral("T4")) << h.win.commandHistory()->toPlainText().toStdString();
    EXPECT_FALSE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("未选择对象")));
}

TEST(CadWindow, ClickNearAPolylineAnswersGetEntity)
{
    Host h;
    // Flat x,y pairs: vertices (10,10), (50,10) and (50,40), so the second edge runs up x 50
    // through (50,25).
    Entity* pl = h.ms().AddLightWeightPolyline({10, 10, 50, 10, 50, 40});
    Entity* other = h.ms().AddLine({10, 20, 0}, {40, 20, 0});
    h.showing({0, 0}, {100, 60});
    const QPointF onEdge = h.win.view()->toScreen({50, 25, 0});
    // Clicked 2 pixels right of and 1 below the edge; the pick point returned must still be near
    // (50,25), within 3 pixels.
    h.person.click(onEdge + QPointF(2, 1));
    Point pick;
    Entity* got = utilityOf(h.doc()).GetEntity(pick, QStringLiteral("选择对象:"));
    EXPECT_EQ(got, pl);
    EXPECT_NEAR(pick.x, 50, 3 * h.pixel());
    EXPECT_NEAR(pick.y, 25, 3 * h.pixel());

    // the nearer of two wins
    h.person.click(h.win.view()->toScreen({30, 19.8, 0}));
    // (30,19.8) is 0.2 from the line at y 20 and 9.8 from the polyline's edge at y 10, so the line
    // must win.
    EXPECT_EQ(utilityOf(h.doc()).GetEntity(pick), other);

    // empty space: the pick fails as an empty pick does
    h.person.click(h.win.view()->toScreen({80, 50, 0}));
    // Nothing within the pick box at (80,50); GetEntity fails as Cancelled.
    EXPECT_EQ(errorOf([&] { utilityOf(h.doc()).GetEntity(pick); }), fail::Cancelled);
}

// A selected entity shows dashed at any size: about six of every ten pixels
// of its outline stay lit (a circle's short pieces once each restarted the
// dash and showed solid).
TEST(CadWindow, SelectedEntitiesShowDashedAtAnySize)
{
    const struct {
        const char* what;
        std::function<Entity*(Block&)> make;
    } cases[] = {
        {"a circle of ordinary size", [](Block& ms) { return ms.AddCircle({50, 50, 0}, 6); }},
        {"a circle larger than the view", [](Block& ms) { return ms.AddCircle({50, -900, 0}, 940); }},
        {"an arc", [](Block& ms) { return ms.AddArc({50, 50, 0}, 20, 0.3, 2.8); }},
        {"a line", [](Block& ms) { return ms.AddLine({10, 10, 0}, {90, 60, 0}); }},
        {"a polyline of short pieces",
         [](Block& ms) {
             // 201 vertices 0.4 units apart along x, with y swinging 5 units, so the outline is
             // made of many very short pieces.
             std::vector<double> xy;
             for (int i = 0; i <= 200; ++i)
                 xy.insert(xy.end(), {10 + 0.4 * i, 30 + 5 * std::sin(i * 0.05)});
             return ms.AddLightWeightPolyline(xy);
         }},
    };
    for (const auto& c : cases) {
        Host h;
        Entity* e = c.make(h.ms());
        h.showing({0, 0}, {100, 100});
        // pixels not of the background
        const auto drawn = [&h] {
            // Every pixel unlike the top-left one counts as drawn; that corner is taken to be
            // background.
            const QImage img = h.image();
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += img.pixel(x, y) != img.pixel(0, 0);
            return n;
        };
        const int plain = drawn();
        h.win.view()->setHighlighted({e});
        const int shown = drawn();
        // Guards the ratio checks below against a shape too small to measure.
        ASSERT_GT(plain, 50) << c.what;
        // A solid highlight would keep nearly every pixel and a missing one nearly none, so the
        // count must fall between 40 and 80 percent of the plain drawing.
        EXPECT_LT(shown, plain * 0.8) << c.what << ": " << shown << " of " << plain;
        EXPECT_GT(shown, plain * 0.4) << c.what << ": " << shown << " of " << plain;
    }
}

// A box by two clicks or dragged with the button held; a drag that starts
// on an entity is a box too, not a pick.
TEST(CadWindow, BoxesAndClicksAnswerSelectOnScreen)
{
    // The box (10,10)-(50,40) holds the line whole; the polyline runs on to x 70, so only a
    // crossing takes it; the circle at (80,80) lies outside both.
    struct Case {
        const char* name;
        bool drag;
        // In the last case the drag starts at (25,24.9), 0.1 from the line through (25,25), yet it
        // still makes a window. That window, up to (75,45), holds the polyline whole and only part
        // of the line.
        Point from, to; // to the left: crossing
        QStringList expected;
    } cases[] = {
        {"crossing", false, {50, 40, 0}, {10, 10, 0}, {"inside", "crossing"}},
        {"window", false, {10, 10, 0}, {50, 40, 0}, {"inside"}},
        {"crossing dragged", true, {50, 40, 0}, {10, 10, 0}, {"inside", "crossing"}},
        {"window dragged", true, {10, 10, 0}, {50, 40, 0}, {"inside"}},
        {"window dragged from on the line", true, {25, 24.9, 0}, {75, 45, 0}, {"crossing"}},
    };
    for (const Case& c : cases) {
        Host h;
        std::map<QString, QString> names;
        names[h.ms().AddLine({20, 20, 0}, {30, 30, 0})->Handle()] = QStringLiteral("inside");
        names[h.ms().AddLightWeightPolyline({35, 25, 70, 25, 70, 28})->Handle()] = QStringLiteral("crossing");
        names[h.ms().AddCircle({80, 80, 0}, 5)->Handle()] = QStringLiteral("outside");
        h.showing({0, 0}, {100, 100});
        const QPoint from = h.win.view()->toScreen(c.from).toPoint(), to = h.win.view()->toScreen(c.to).toPoint();
        // The case is captured by value; the lambda runs later, from inside selectOnScreen.
        h.person.then([&h, from, to, c] {
            if (c.drag) {
                QTest::mousePress(h.win.view(), Qt::LeftButton, {}, from);
                QTest::mouseMove(h.win.view(), (from + to) / 2);
                QTest::mouseMove(h.win.view(), to);
                QTest::mouseRelease(h.win.view(), Qt::LeftButton, {}, to);
            } else {
                // Two separate clicks with a move between them make the same box as a drag.
                QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, from);
                QTest::mouseMove(h.win.view(), (from + to) / 2);
                QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, to);
            }
            // Return ends the selection question.
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        });
        EXPECT_EQ(namesSelectedOnScreen(h, names), c.expected) << c.name;
    }
}

// W and C force a window or a crossing whatever way the box is drawn; a box
// without them goes by its direction. Only a crossing takes the line that
// leaves the box.
TEST(CadWindow, WindowAndCrossingBoxesSelectWhatTheyForce)
{
    const struct {
        const char* what;
        const char* typed;
        bool leftward; // second corner left of the first
        QStringList expected;
    } cases[] = {
        {"W from right to left", "W", true, {"inside"}},
        {"C from left to right", "c", false, {"inside", "leaving"}},
        {"a box to the left", "", true, {"inside", "leaving"}},
        {"a box to the right", "", false, {"inside"}},
    };
    for (const auto& c : cases) {
        Host h;
        std::map<QString, QString> names;
        names[h.ms().AddLine({20, 20, 0}, {30, 30, 0})->Handle()] = QStringLiteral("inside");
        // Centre (45,25) with radius 12 spans x 33 to 57, past the box's right edge at 50: only a
        // crossing takes it.
        names[h.ms().AddCircle({45, 25, 0}, 12)->Handle()] = QStringLiteral("leaving");
        names[h.ms().AddCircle({80, 80, 0}, 5)->Handle()] = QStringLiteral("outside");
        h.showing({0, 0}, {100, 100});
        const QPointF left = h.win.view()->toScreen({10, 10, 0}), right = h.win.view()->toScreen({50, 40, 0});
        h.person.then([&h, &c, left, right] {
            // An empty keyword means the box goes by its direction; the lower-case "c" is expected
            // to work as C does.
            if (*c.typed) {
                h.win.commandInput()->insert(QString::fromLatin1(c.typed));
                QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            }
            // For a leftward box the first click goes at the right corner.
            QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, (c.leftward ? right : left).toPoint());
            QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, (c.leftward ? left : right).toPoint());
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        });
        EXPECT_EQ(namesSelectedOnScreen(h, names), c.expected) << c.what;
    }
}

TEST(CadWindow, SelectionClicksAddShiftRemovesAndEscLeavesTheSetAlone)
{
    Host h;
    Entity* a = h.ms().AddLine({10, 10, 0}, {20, 10, 0});
    Entity* b = h.ms().AddLine({10, 30, 0}, {20, 30, 0});
    h.showing({0, 0}, {40, 40});
    const QPointF onA = h.win.view()->toScreen({15, 10, 0}), onB = h.win.view()->toScreen({15, 30, 0});
    h.person.then([&] {
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onA.toPoint());
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onB.toPoint());
        // Shift-click on a removes it again, leaving only b.
        QTest::mouseClick(h.win.view(), Qt::LeftButton, Qt::ShiftModifier, onA.toPoint());
        QTest::mouseClick(h.win.view(), Qt::RightButton, {}, onA.toPoint()); // the right button ends it
    });
    SelectionSet& set = ScratchSelectionSet(h.doc(), QStringLiteral("text"));
    selectOnScreen(set);
    // Clicks on a and b add, shift on a removes, so only b stays.
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.Item(0), b);

    h.person.then([&] {
        // The same set is reused without clearing: clicking a and then pressing Esc must leave it
        // holding only b.
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onA.toPoint());
        QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
    });
    selectOnScreen(set);
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.Item(0), b);
    (void)a;
}

TEST(CadWindow, DeleteErasesThePickedEntitiesEscForgetsThem)
{
    Host h;
    Entity* a = h.ms().AddLine({10, 10, 0}, {20, 10, 0});
    Entity* b = h.ms().AddLine({10, 30, 0}, {20, 30, 0});
    h.showing({0, 0}, {40, 40});
    const QPointF onA = h.win.view()->toScreen({15, 10, 0}), onB = h.win.view()->toScreen({15, 30, 0});
    QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onA.toPoint());
    // Esc goes to the command input, and so does the Delete after it; neither erases a.
    QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
    QTest::keyClick(h.win.commandInput(), Qt::Key_Delete);
    EXPECT_FALSE(a->isErased()) << "Esc forgot the pick";
    QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onA.toPoint());
    QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onB.toPoint());
    // With both picked, Delete at the view erases both.
    QTest::keyClick(h.win.view(), Qt::Key_Delete);
    EXPECT_TRUE(a->isErased());
    EXPECT_TRUE(b->isErased());
    // one command: one U gives both back
    QTest::keyClick(h.win.commandInput(), Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Z undoes one step, and both come back, so the two erasures were one command.
    EXPECT_FALSE(a->isErased());
    EXPECT_FALSE(b->isErased());
}

TEST(CadWindow, SelectionKeywordsTypedAtTheOnScreenSelection)
{
    Host h;
    Entity* a = h.ms().AddLine({10, 10, 0}, {20, 10, 0});
    Entity* b = h.ms().AddLine({10, 30, 0}, {20, 30, 0});
    Entity* c = h.ms().AddCircle({30, 30, 0}, 2);
    h.showing({0, 0}, {40, 40});
    const QPointF onA = h.win.view()->toScreen({15, 10, 0});
    // ALL, R, a click removes a; W with corners right to left still a window
    h.person.then([&] {
        for (const char* t : {"ALL", "R"}) {
            h.win.commandInput()->insert(QString::fromLatin1(t));
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        }
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, onA.toPoint());
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    });
    SelectionSet& set = ScratchSelectionSet(h.doc(), QStringLiteral("text"));
    // ALL takes 3, R switches to removing, and the click on a takes it out, leaving b and c in
    // drawing order.
    selectOnScreen(set);
    EXPECT_EQ(set.entities(), (std::vector<Entity*>{b, c}));
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("找到 3 个")));
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("删除 1 个，总计 2 个")));

    h.person.then([&] {
        h.win.commandInput()->insert(QStringLiteral("W"));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        // W forces a window even with corners going right to left. The box x 5 to 25 by y 5 to 35
        // holds a and b whole; the circle at (30,30), radius 2, lies outside it.
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, h.win.view()->toScreen({25, 5, 0}).toPoint());
        QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, h.win.view()->toScreen({5, 35, 0}).toPoint());
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    });
    // Cleared first, so only the second selection is checked.
    set.Clear();
    selectOnScreen(set);
    EXPECT_EQ(set.entities(), (std::vector<Entity*>{a, b}));
}

TEST(CadWindow, ALargeCrossingGoesToTheCommandWholeAndIsCountedOnce)
{
    Host h;
    std::vector<Entity*> lines;
    // 250 lines per row over 200 rows. The last line, i 49999, starts at (249,199), which is what
    // the loop below reads.
    for (int i = 0; i < 50000; ++i)
        lines.push_back(h.ms().AddLine({double(i % 250), double(i / 250), 0}, {i % 250 + 0.5, double(i / 250), 0}));
    h.showing({-10, -10}, {260, 210});
    const QPointF right = h.win.view()->toScreen({255, 205, 0}), left = h.win.view()->toScreen({-5, -5, 0});
    h.person
        .then([&] {
            // From (255,205) to (-5,-5): a crossing leftward over every line.
            QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, right.toPoint());
            QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, left.toPoint());
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        })
        .type(QStringLiteral("0,0"))
        .type(QStringLiteral("5,0"));
    // The queued answers serve MOVE only; U and REDO ask nothing. The last line then reads 254,
    // back to 249, and 254 again.
    for (const char* command : {"MOVE", "U", "REDO"}) {
        h.win.commandInput()->setText(QString::fromLatin1(command));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        const double x = lines.back()->StartPoint().x;
        EXPECT_EQ(x, command == std::string("U") ? 249 : 254) << command;
    }
    const QString history = h.win.commandHistory()->toPlainText();
    // Exactly one "found" report, for all 50000, so the set went to MOVE once and whole.
    EXPECT_EQ(history.count(QStringLiteral("找到")), 1) << history.toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("找到 50000 个"))) << history.toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("已放弃：MOVE"))) << history.toStdString();
    // No "(handent" text appears for the set in the history.
    EXPECT_FALSE(history.contains(QStringLiteral("(handent"))) << history.toStdString();
}

// A box around nothing at an editing command's selection: "找到 0 个", and
// the command ends there, CHANGE as MOVE does.
TEST(CadWindow, AnEditingCommandGivenNothingEndsAtItsSelection)
{
    for (const char* command : {"MOVE", "CHANGE"}) {
        ThreeLines h;
        h.person.then([&] {
            // The box (30,35)-(38,38) lies beyond every line, which end at x 20 and y 30, so it
            // selects nothing.
            QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, h.screen(30, 35));
            QTest::mouseClick(h.win.view(), Qt::LeftButton, {}, h.screen(38, 38));
            QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        });
        h.win.commandInput()->setText(QString::fromLatin1(command));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        const QString history = h.win.commandHistory()->toPlainText();
        // Only the selection question was asked: with nothing found, the command asks nothing
        // more.
        EXPECT_EQ(h.person.asked.size(), 1u) << command << "\n" << history.toStdString();
        EXPECT_TRUE(history.contains(QStringLiteral("找到 0 个"))) << command << "\n" << history.toStdString();
        EXPECT_FALSE(history.contains(QStringLiteral("*取消*"))) << command << "\n" << history.toStdString();
        // The history ends back at the command prompt, showing the command ended there rather than
        // waiting on another question.
        EXPECT_TRUE(history.endsWith(QStringLiteral("命令: "))) << command << "\n" << history.toStdString();
    }
}
