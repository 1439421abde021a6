// MOVE and ROTATE carry what the window shows along instead of making it
// again: after each step, and after U and REDO of it, the window's scene
// paints pixel for pixel what a scene made afresh from the same drawing
// paints, and its picks find the same entities. The drawing holds one of
// each kind the scene builds (fixtures/make_motion_drawing.py).
#include "cad/cad.h"
#include "cad/model/undo.h"
#include "cad/ui/cad_scene.h"
#include "window_person.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::Host;
using kelvor::test::sceneImage;

namespace {

// Wide enough for the drawing turned about any of its points.
ViewTransform wideView()
{
    ViewTransform view;
    view.width = 640;
    view.height = 560;
    Box b;
    b.add(-60, -60);
    b.add(160, 140);
    view.fit(b);
    return view;
}

// Whether a's pixel at (x, y) is b's within a pixel: a turn carried in
// place and one made again round their last bits apart, which may move an
// edge by a pixel, never more.
bool withinPixel(const QImage& a, const QImage& b, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (b.valid(x + dx, y + dy) && b.pixel(x + dx, y + dy) == a.pixel(x, y))
                return true;
    return false;
}

// The window's drawing open, with its picture file beside it, every motion followed in place.
struct MotionHost : Host {
    QTemporaryDir dir;
    MotionHost()
    {
        const QString dxf = dir.filePath(QStringLiteral("motion.dxf"));
        EXPECT_TRUE(QFile::copy(test::fixture(QStringLiteral("fixtures/cad_motion.dxf")), dxf));
        QImage picture(8, 4, QImage::Format_RGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                picture.setPixel(x, y, qRgb(40 * x, 60 * y, 200));
        EXPECT_TRUE(picture.save(dir.filePath(QStringLiteral("motion.png"))));
        app.DocumentsOpen(dxf);
        showing({-60, -60}, {160, 140});
        win.scene().setFollowFrom(0);
    }
    void run(const QString& text) { app.runCommandText(doc(), text); }

    // The window's scene against one made now: the picture, the picks on a
    // grid over the drawing, the extents.
    void expectAsFresh(const char* step, bool exact = true)
    {
        const ViewTransform view = wideView();
        DrawingScene fresh;
        fresh.setDocument(&doc());
        const QImage ours = sceneImage(win.scene(), view), theirs = sceneImage(fresh, view);
        int differing = 0, astray = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x)
                if (ours.pixel(x, y) != theirs.pixel(x, y)) {
                    ++differing;
                    astray += !withinPixel(ours, theirs, x, y) || !withinPixel(theirs, ours, x, y) ? 1 : 0;
                }
        EXPECT_EQ(exact ? differing : astray, 0) << step << ": " << differing << " pixels differ";
        if (differing) {
            ours.save(QDir::temp().filePath(QStringLiteral("motion_%1_ours.png").arg(QLatin1String(step))));
            theirs.save(QDir::temp().filePath(QStringLiteral("motion_%1_fresh.png").arg(QLatin1String(step))));
        }
        int picked = 0;
        for (double y = -60; y <= 140; y += 1.5)
            for (double x = -60; x <= 160; x += 1.5) {
                Entity* a = win.scene().pick({x, y, 0}, 0.7);
                Entity* b = fresh.pick({x, y, 0}, 0.7);
                picked += a ? 1 : 0;
                EXPECT_EQ(a, b) << step << " at " << x << "," << y;
            }
        EXPECT_GT(picked, 100) << step;
        const Box e = win.scene().extents(), f = fresh.extents();
        for (auto [got, want] : {std::pair{e.minX, f.minX}, {e.minY, f.minY}, {e.maxX, f.maxX}, {e.maxY, f.maxY}})
            EXPECT_NEAR(got, want, 1e-9) << step;
        EXPECT_EQ(win.scene().itemCount(), fresh.itemCount()) << step;
    }
};

const QString kMove = QStringLiteral("MOVE\rALL\r\r0,0\r7.5,-3.25\r"),
              kRotate = QStringLiteral("ROTATE\rALL\r\r48.3,41.7\r37.3\r");

} // namespace

TEST(CadWindowMotion, MovedAndTurnedAsMadeAfresh)
{
    MotionHost h;
    ASSERT_GE(h.ms().Count(), 20);
    h.expectAsFresh("opened");
    // a shift alone is carried to the bit, on its U and REDO too; a turn within a pixel
    const struct {
        const char* step;
        QString text;
        bool exact;
    } steps[] = {
        {"move", kMove, true},
        {"u the move", QStringLiteral("U\r"), true},
        {"redo the move", QStringLiteral("REDO\r"), true},
        {"rotate", kRotate, false},
        {"u", QStringLiteral("U\r"), false},
        {"redo", QStringLiteral("REDO\r"), false},
        {"u again", QStringLiteral("U\r"), false},
        {"u twice", QStringLiteral("U\r"), false},
    };
    for (const auto& s : steps) {
        h.run(s.text);
        h.expectAsFresh(s.step, s.exact);
    }
    EXPECT_EQ(h.ms().Item(0)->data().v[0].x, 2) << "back where it was read";
}

// One entity of the set changed otherwise in the motion's own step (a
// command that moves and recolours): it is made again, on the step and
// on its U and REDO.
TEST(CadWindowMotion, OneChangedOtherwiseInTheSameStep)
{
    const struct {
        const char* name;
        bool before;
    } cases[] = {{"recoloured before the move", true}, {"recoloured after the move", false}};
    for (const auto& c : cases) {
        MotionHost h;
        Entity* circle = nullptr;
        for (int i = 0; i < h.ms().Count(); ++i)
            if (h.ms().Item(i)->kind() == EntityKind::Circle && !circle)
                circle = h.ms().Item(i);
        ASSERT_NE(circle, nullptr) << c.name;
        h.expectAsFresh("opened");
        h.doc().history().begin(QStringLiteral("BOTH"));
        if (c.before)
            circle->setColor(1);
        h.run(c.before ? kRotate : kMove);
        if (!c.before)
            circle->setColor(1);
        h.doc().history().end();
        h.expectAsFresh(c.name, !c.before);
        h.run(QStringLiteral("U\r"));
        h.expectAsFresh(c.name, !c.before);
        EXPECT_NE(circle->Color(), 1) << c.name;
        h.run(QStringLiteral("REDO\r"));
        h.expectAsFresh(c.name, !c.before);
        EXPECT_EQ(circle->Color(), 1) << c.name;
    }
}

// When most of a big drawing moves, the scene lays its grid again only
// when a query needs it: what changes meanwhile, one entity moved alone,
// one erased, one recoloured after a paint of it all, must still be found
// where it now lies, and a block's contents carried redraw its references.
TEST(CadWindowMotion, ABigSetMovedThenEditedAsMadeAfresh)
{
    MotionHost h;
    Block& ms = h.ms();
    for (int i = 0; i < 1600; ++i) { // more than the scene follows item by item
        const double x = -55 + (i % 40) * 5.3, y = -55 + (i / 40) * 4.8;
        ms.AddLine({x, y, 0}, {x + 2, y + 1.5, 0});
    }
    Block& mark = h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("MOVED_INSIDE"));
    Entity* inner = mark.AddLine({0, 0, 0}, {3, 0, 0});
    ms.InsertBlock({100, 100, 0}, QStringLiteral("MOVED_INSIDE"), 1, 1, 1, 0);
    const int count = ms.Count();
    h.expectAsFresh("drawn");

    h.run(kMove);
    ms.Item(count - 400)->Move({0, 0, 0}, {31, -17, 0});
    ms.Item(count - 300)->Delete();
    h.expectAsFresh("moved, then one moved alone and one erased");

    h.run(kMove);
    sceneImage(h.win.scene(), wideView());
    ms.Item(count - 200)->setColor(3);
    ms.Item(count - 100)->Move({0, 0, 0}, {-44, 23, 0});
    h.expectAsFresh("moved and painted, then one recoloured and one moved alone");

    Affine shift;
    shift.tx = 4;
    shift.ty = 2;
    {
        Document::RigidMotion motion(h.doc(), shift);
        motion.carry(inner, [&] { inner->TransformBy(shift); });
    }
    h.expectAsFresh("a block's contents carried");
}
