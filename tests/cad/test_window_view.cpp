// The drawing window's view: what it paints, where a click lands in the
// drawing, and how zooming sets what is seen.
#include "cad/cad.h"
#include "cad/model/geom_spline.h"
#include "platform/paths.h"
#include "window_person.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::Host;
using kelvor::test::litArea;
using kelvor::test::litCount;

namespace {

// A 200-pixel square view fitted to box, as the window fits one.
ViewTransform squareView(const Box& box, int margin = 0)
{
    ViewTransform view;
    view.width = view.height = 200;
    view.fit(box, margin);
    return view;
}

} // namespace

TEST(CadWindowColours, IndexColoursFollowTheStandardTable)
{
    struct Case {
        int aci;
        QRgb rgb;
    } cases[] = {
        {1, qRgb(255, 0, 0)},      {2, qRgb(255, 255, 0)},   {5, qRgb(0, 0, 255)},      {7, qRgb(255, 255, 255)},
        {8, qRgb(128, 128, 128)},  {10, qRgb(255, 0, 0)},    {11, qRgb(255, 127, 127)}, {12, qRgb(204, 0, 0)},
        {18, qRgb(76, 0, 0)},      {20, qRgb(255, 63, 0)},   {30, qRgb(255, 127, 0)},   {50, qRgb(255, 255, 0)},
        {90, qRgb(0, 255, 0)},     {130, qRgb(0, 255, 255)}, {170, qRgb(0, 0, 255)},    {210, qRgb(255, 0, 255)},
        {250, qRgb(51, 51, 51)},   {255, qRgb(255, 255, 255)}, {-1, qRgb(255, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aciColour(c.aci) & 0xffffff, c.rgb & 0xffffff) << "ACI " << c.aci;
}

TEST(CadWindow, ClickAnswersGetPointWithThePaintedCoordinates)
{
    Host h;
    // a cross whose centre is painted somewhere between pixels
    const Point c{123.4, 56.7, 0};
    h.ms().AddLine({c.x - 20, c.y, 0}, {c.x + 20, c.y, 0})->setColor(1);
    h.ms().AddLine({c.x, c.y - 20, 0}, {c.x, c.y + 20, 0})->setColor(3);
    h.showing({90, 30}, {160, 80});
    const QImage img = h.image();
    const QRect horizontal = litArea(img, qRgb(255, 0, 0)), vertical = litArea(img, qRgb(0, 255, 0));
    ASSERT_FALSE(horizontal.isEmpty());
    ASSERT_FALSE(vertical.isEmpty());
    const QPoint at(vertical.center().x(), horizontal.center().y());

    Point got;
    h.person.click(at);
    got = utilityOf(h.doc()).GetPoint(QStringLiteral("指定点:"));
    EXPECT_EQ(h.person.asked, std::vector<Asking>{Asking::Point});
    EXPECT_NEAR(got.x, c.x, 1.01 * h.pixel());
    EXPECT_NEAR(got.y, c.y, 1.01 * h.pixel());
    EXPECT_TRUE(h.win.commandHistory()->toPlainText().contains(QStringLiteral("指定点:")));
    EXPECT_FALSE(h.win.asking());
}

TEST(CadWindow, PickedPointsEchoTheDecimalsAPixelResolves)
{
    const struct {
        const char* what;
        Point a, b; // the view
        int decimals;
    } cases[] = {
        {"a sheet corner, pixels of about 0.1", {0, 0, 0}, {100, 100, 0}, 1},
        {"a detail, pixels of about 0.001", {10, 10, 0}, {11, 11, 0}, 3},
        {"a whole map, pixels of tens of units", {0, 0, 0}, {20000, 20000, 0}, 0},
    };
    for (const auto& c : cases) {
        Host h;
        h.showing(c.a, c.b);
        h.doc().SetVariable(QStringLiteral("OSMODE"), 0);
        const QPoint at = h.win.view()->rect().center() + QPoint(7, 3);
        h.person.click(at);
        const Point got = utilityOf(h.doc()).GetPoint(QStringLiteral("指定点:"));
        const QString echo = h.win.commandHistory()->toPlainText().section(QStringLiteral("指定点:"), -1).trimmed();
        const QStringList xy = echo.split(QLatin1Char(','));
        ASSERT_EQ(xy.size(), 2) << c.what << ": " << echo.toStdString();
        for (int i = 0; i < 2; ++i) {
            const qsizetype dot = xy[i].indexOf(QLatin1Char('.'));
            EXPECT_EQ(dot < 0 ? 0 : xy[i].size() - dot - 1, c.decimals) << c.what << ": " << echo.toStdString();
            EXPECT_NEAR(xy[i].toDouble(), i == 0 ? got.x : got.y, h.pixel()) << c.what << ": " << echo.toStdString();
        }
    }
}

// While a command asks for a point, a rubber band runs from the answer's
// base to the pointer and MOVE, ROTATE and SCALE show their selection where
// the pointer would put it; a selection too large to outline shows its box.
TEST(CadWindow, RubberBandAndGhostFollowThePointer)
{
    const QRgb band = qRgb(230, 230, 230), ghost = qRgb(160, 160, 160);
    const struct {
        const char* what;
        const char* command;
        int lines; // short lines beside the circle, selected with it
        Point to; // where the pointer is at the question (the base is 20,20)
        // a point the ghost passes through for the pointer at `at` (to, as a pixel holds it)
        Point (*lit)(const Point& at);
    } cases[] = {
        // the circle's point 35,30 as each command would leave it
        {"MOVE", "MOVE", 0, {70, 30, 0}, [](const Point& at) { return Point{15 + at.x, 10 + at.y, 0}; }},
        {"ROTATE by about a quarter turn", "ROTATE", 0, {20, 60, 0},
         [](const Point& at) {
             const double a = std::atan2(at.y - 20, at.x - 20);
             return Point{20 + 15 * std::cos(a) - 10 * std::sin(a), 20 + 15 * std::sin(a) + 10 * std::cos(a), 0};
         }},
        {"SCALE by about two", "SCALE", 0, {22, 20, 0},
         [](const Point& at) {
             const double f = std::hypot(at.x - 20, at.y - 20);
             return Point{20 + 15 * f, 20 + 10 * f, 0};
         }},
        // the box's corner 25,25
        {"MOVE of a large selection, as its box", "MOVE", 1200, {70, 30, 0},
         [](const Point& at) { return Point{5 + at.x, 5 + at.y, 0}; }},
    };
    for (const auto& c : cases) {
        Host h;
        h.ms().AddCircle({30, 30, 0}, 5);
        for (int i = 0; i < c.lines; ++i)
            h.ms().AddLine({26 + 0.0007 * i, 28, 0}, {26 + 0.0007 * i, 28.5, 0});
        h.showing({0, 0}, {100, 100});
        const auto screen = [&h](const Point& p) { return h.win.view()->toScreen(p).toPoint(); };
        QImage seen;
        QPoint bandAt, ghostAt; // where the view shows them as the pointer waits
        h.person
            .then([&h] {
                h.win.commandInput()->insert(QStringLiteral("ALL"));
                QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
                QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
            })
            .click(screen({20, 20, 0}))
            .then([&] {
            QTest::mouseMove(h.win.view(), screen(c.to));
            seen = h.win.view()->grab().toImage();
            const Point at = h.win.view()->toDrawing(screen(c.to));
            bandAt = screen({(20 + at.x) / 2, (20 + at.y) / 2, 0});
            // the base is where the click's pixel lies, a little off 20,20;
            // a scale's ghost grows that offset with its factor
            const Point base = h.win.view()->toDrawing(screen({20, 20, 0}));
            ghostAt = screen(c.lit({at.x - base.x + 20, at.y - base.y + 20, 0}));
            QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
        });
        h.win.commandInput()->setText(QString::fromLatin1(c.command));
        QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
        ASSERT_FALSE(seen.isNull()) << c.what;
        const auto near = [&seen](QPoint at, QRgb colour) {
            return litCount(seen.copy(QRect(at - QPoint(3, 3), QSize(7, 7))), colour);
        };
        EXPECT_GT(near(bandAt, band), 0) << c.what << ": the band";
        EXPECT_GT(near(ghostAt, ghost), 0) << c.what << ": the ghost";
    }
    // PLINE: the band runs from the last point
    Host h;
    h.showing({0, 0}, {100, 100});
    QImage seen;
    QPoint mid;
    h.person.click(h.win.view()->toScreen({10, 10, 0})).click(h.win.view()->toScreen({50, 10, 0})).then([&] {
        QTest::mouseMove(h.win.view(), h.win.view()->toScreen({50, 90, 0}).toPoint());
        seen = h.win.view()->grab().toImage();
        mid = h.win.view()->toScreen({50, 50, 0}).toPoint();
        QTest::keyClick(h.win.commandInput(), Qt::Key_Escape);
    });
    h.win.commandInput()->setText(QStringLiteral("PLINE"));
    QTest::keyClick(h.win.commandInput(), Qt::Key_Return);
    EXPECT_GT(litCount(seen.copy(QRect(mid - QPoint(3, 3), QSize(7, 7))), band), 0);
}

TEST(CadWindow, ZoomWindowAndZoomExtentsSetTheView)
{
    Host h;
    h.ms().AddLine({1000, 2000, 0}, {1400, 2100, 0});
    ConnectToAutoCAD(h.home.context);
    QApplication::processEvents();

    struct Case {
        Box box;
        bool extents;
    } cases[] = {{{100, 200, 300, 260}, false}, {{-5, -5, 5, 50}, false}, {{1000, 2000, 1400, 2100}, true}};
    for (const Case& c : cases) {
        if (c.extents)
            h.app.ZoomExtents();
        else
            h.app.ZoomWindow({c.box.minX, c.box.minY, 0}, {c.box.maxX, c.box.maxY, 0});
        const Box v = h.win.view()->view().visible();
        const double px = h.pixel();
        EXPECT_TRUE(c.box.inside(Box{v.minX - px, v.minY - px, v.maxX + px, v.maxY + px}));
        // one side fills the view; the extents leave a small margin on it
        const double lo = c.extents ? 4 * px : 0, hi = c.extents ? 40 * px : 2 * px;
        const auto fills = [&](double shown, double wanted) { return shown - wanted >= lo && shown - wanted < hi; };
        EXPECT_TRUE(fills(v.maxX - v.minX, c.box.maxX - c.box.minX) || fills(v.maxY - v.minY, c.box.maxY - c.box.minY))
            << c.box.minX;
        EXPECT_NEAR((v.minX + v.maxX) / 2, (c.box.minX + c.box.maxX) / 2, px);
        EXPECT_NEAR((v.minY + v.maxY) / 2, (c.box.minY + c.box.maxY) / 2, px);
    }
    // the window stays after a resize
    h.win.showNormal();
    h.win.resize(500, 400);
    QApplication::processEvents();
    h.app.ZoomWindow({100, 200, 0}, {300, 260, 0});
    h.win.resize(800, 500);
    QApplication::processEvents();
    const Box v = h.win.view()->view().visible();
    EXPECT_TRUE((Box{100, 200, 300, 260}).inside(Box{v.minX - 1, v.minY - 1, v.maxX + 1, v.maxY + 1}));
}

TEST(CadWindow, DrawingChangesShowAtOnce)
{
    Host h;
    h.doc().Layers().Add(QStringLiteral("JMD")).Color = 1;
    h.showing({0, 0}, {100, 100});
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    EXPECT_EQ(litCount(h.image(), red), 0);

    Entity* line = h.ms().AddLine({10, 50, 0}, {90, 50, 0});
    line->setLayer(QStringLiteral("JMD"));
    EXPECT_GT(litCount(h.image(), red), 100);

    line->setColor(5);
    EXPECT_EQ(litCount(h.image(), red), 0);
    EXPECT_GT(litCount(h.image(), blue), 100);

    line->Move({0, 0, 0}, {0, 30, 0});
    const QRect at = litArea(h.image(), blue);
    EXPECT_NEAR(at.center().y(), h.win.view()->toScreen({0, 80, 0}).y(), 1.5);

    line->setColor(ColorByLayer);
    h.doc().Layers().Item(QStringLiteral("JMD")).LayerOn = false; // a table change, no entity touched
    EXPECT_EQ(litCount(h.image(), red), 0);
    h.doc().Layers().Item(QStringLiteral("JMD")).LayerOn = true;
    EXPECT_GT(litCount(h.image(), red), 100);

    line->Delete();
    EXPECT_EQ(litCount(h.image(), red), 0);
}

// A command may hold a layer and change it while the drawing is painted,
// and paint once more after it ended; code outside any command may hold one
// as long as it likes, commands running meanwhile: each change shows at the
// next paint.
TEST(CadWindow, ChangesOfAHeldLayerShow)
{
    Host h;
    h.app.beginCommand();
    h.doc().Layers().Add(QStringLiteral("JMD")).Color = 1;
    h.ms().AddLine({10, 50, 0}, {90, 50, 0})->setLayer(QStringLiteral("JMD"));
    h.app.endCommand();
    DrawingScene scene;
    scene.setDocument(&h.doc());
    const ViewTransform view = squareView(Box{0, 0, 100, 100});
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    const struct {
        const char* what;
        void (*change)(Layer&);
        QRgb shown; // 0: nothing
    } cases[] = {
        {"coloured", [](Layer& l) { l.Color = 5; }, blue},
        {"off", [](Layer& l) { l.LayerOn = false; }, 0},
        {"frozen", [](Layer& l) { l.Freeze = true; }, 0},
    };
    enum Held { PaintedInside, PaintedAfter, OutsideAcrossACommand };
    auto lit = [&](QRgb colour) {
        const QImage image = test::sceneImage(scene, view);
        return colour ? litCount(image, colour) > 50 : litCount(image, red) + litCount(image, blue) == 0;
    };
    for (const auto& c : cases)
        for (const Held held : {PaintedInside, PaintedAfter, OutsideAcrossACommand}) {
            SCOPED_TRACE(std::string(c.what) + " held " + std::to_string(int(held)));
            ASSERT_TRUE(lit(red));
            if (held != OutsideAcrossACommand)
                h.app.beginCommand();
            Layer& l = h.doc().Layers().Item(QStringLiteral("JMD"));
            EXPECT_TRUE(lit(red));
            if (held == OutsideAcrossACommand) {
                h.app.beginCommand();
                h.app.endCommand();
                EXPECT_TRUE(lit(red));
            }
            c.change(l);
            if (held == PaintedInside) {
                EXPECT_TRUE(lit(c.shown));
            }
            if (held != OutsideAcrossACommand)
                h.app.endCommand();
            EXPECT_TRUE(lit(c.shown));
            h.app.beginCommand();
            h.doc().Layers().Item(QStringLiteral("JMD")) = Layer{QStringLiteral("JMD"), 1};
            h.app.endCommand();
        }
}

// A layer's name no entity holds any longer is given back as another drawing
// closes, and its number may come again for another name; an entity put on
// a layer of that name is drawn with that layer, not with the one the number
// stood for when the layers were last read.
TEST(CadWindow, ALayerNameGivenBackAndTakenAgainIsNotMistaken)
{
    struct Restore {
        ~Restore() { EntityName::setLimitForTest(4194304); }
    } restore;
    EntityName::setLimitForTest(EntityName::held() + 64); // every close gives names back
    auto other = std::make_unique<Document>();
    other->Layers().Add(QStringLiteral("GONE"));
    other->ModelSpace().AddLine({0, 0, 0}, {1, 1, 0})->setLayer(QStringLiteral("GONE"));
    QByteArray dxf = test::dxfGroups({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}});
    const struct {
        const char* name;
        const char* aci;
    } layers[] = {{"0", "7"}, {"GONE", "1"}, {"NEW", "5"}};
    for (const auto& l : layers)
        dxf += test::dxfGroups({{0, "LAYER"}, {2, l.name}, {70, "0"}, {62, l.aci}});
    dxf += test::dxfGroups({{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "0"},
                            {10, "10"}, {20, "50"}, {11, "90"}, {21, "50"}, {0, "ENDSEC"}, {0, "EOF"}});
    const std::unique_ptr<Document> read = readDxfBytes(dxf);
    Document& doc = *read;
    DrawingScene scene;
    scene.setDocument(&doc);
    const ViewTransform view = squareView(Box{0, 0, 100, 100});
    test::sceneImage(scene, view); // the layers read while the name is held
    other.reset();
    Entity* line = doc.ModelSpace().AddLine({10, 60, 0}, {90, 60, 0});
    line->setLayer(QStringLiteral("NEW"));
    scene.entityChanged(line, false); // as the window is told
    const QImage image = test::sceneImage(scene, view);
    EXPECT_GT(litCount(image, qRgb(0, 0, 255)), 50);
    EXPECT_EQ(litCount(image, qRgb(255, 0, 0)), 0);
}

TEST(CadWindow, BlocksWidthsAndTextsArePainted)
{
    Host h;
    Document& d = h.doc();
    Block& blk = d.BlocksAdd({0, 0, 0}, QStringLiteral("MARK"));
    blk.AddLine({-1, 0, 0}, {1, 0, 0})->setColor(ColorByBlock);
    blk.AddCircle({0, 0, 0}, 1)->setColor(3);
    Entity* ref = h.ms().InsertBlock({50, 50, 0}, QStringLiteral("MARK"), 10, 10, 1, M_PI / 2);
    ref->setColor(1);
    Entity* wide = h.ms().AddLightWeightPolyline({10, 10, 40, 10});
    wide->setConstantWidth(4);
    wide->setColor(5);
    Entity* text = h.ms().AddText(QStringLiteral("房屋"), {60, 10, 0}, 6);
    text->setColor(2);
    h.showing({0, 0}, {100, 100});
    const QImage img = h.image();
    const double px = 1 / h.pixel();

    // the block's line, turned upright by the insertion, in the insert's colour
    const QRect redArea = litArea(img, qRgb(255, 0, 0));
    EXPECT_NEAR(redArea.height(), 20 * px, 2);
    EXPECT_LE(redArea.width(), 2);
    EXPECT_NEAR(litArea(img, qRgb(0, 255, 0)).width(), 20 * px, 2);
    // a width of 4 drawing units
    EXPECT_NEAR(litArea(img, qRgb(0, 0, 255)).height(), 4 * px, 2);
    // the text inside its box: two characters of the height's width each
    const QRect yellow = litArea(img, qRgb(255, 255, 0));
    ASSERT_FALSE(yellow.isEmpty());
    const QRectF box(h.win.view()->toScreen({60, 16, 0}), h.win.view()->toScreen({72, 10, 0}));
    EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(QRectF(yellow))) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height() << " vs " << yellow.x() << "," << yellow.y() << " " << yellow.width() << "x" << yellow.height();
    EXPECT_GT(yellow.width(), box.width() * 0.7);
}

// Kept entities of kinds the host does not model are drawn, in their
// colours; the rest stays undrawn.
TEST(CadWindow, ForeignEntitiesAreDrawnWhereSimple)
{
    Host h;
    QByteArray dxf;
    auto put = [&dxf](std::initializer_list<std::pair<int, const char*>> groups) {
        for (const auto& [code, value] : groups)
            dxf += QByteArray::number(code).rightJustified(3, ' ') + "\r\n" + value + "\r\n";
    };
    put({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "*D1"}, {70, "1"}, {10, "0"}, {20, "0"}, {30, "0"},
         {3, "*D1"}, {0, "LINE"}, {8, "0"}, {62, "0"}, {10, "70"}, {20, "60"}, {11, "90"}, {21, "70"}, {0, "ENDBLK"},
         {8, "0"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    // a spline through its fit points; its control points lie far off
    put({{0, "SPLINE"}, {8, "0"}, {62, "1"}, {70, "8"}, {71, "3"}, {10, "10"}, {20, "90"}, {10, "30"}, {20, "95"},
         {11, "10"}, {21, "10"}, {11, "20"}, {21, "20"}, {11, "30"}, {21, "10"}});
    put({{0, "SPLINE"}, {8, "0"}, {62, "6"}, {10, "40"}, {20, "10"}, {10, "50"}, {20, "20"}, {10, "60"}, {20, "10"}});
    put({{0, "ELLIPSE"}, {8, "0"}, {62, "3"}, {10, "20"}, {20, "40"}, {11, "10"}, {21, "0"}, {40, "0.5"}, {41, "0"},
         {42, "6.283185307179586"}});
    put({{0, "SOLID"}, {8, "0"}, {62, "4"}, {10, "40"}, {20, "35"}, {11, "60"}, {21, "35"}, {12, "40"}, {22, "45"},
         {13, "60"}, {23, "45"}});
    put({{0, "3DFACE"}, {8, "0"}, {62, "5"}, {10, "70"}, {20, "35"}, {11, "90"}, {21, "35"}, {12, "90"}, {22, "45"},
         {13, "70"}, {23, "45"}});
    put({{0, "HATCH"}, {8, "0"}, {62, "2"}, {10, "0"}, {20, "0"}, {2, "SOLID"}, {70, "1"}, {71, "0"}, {91, "1"},
         {92, "2"}, {72, "0"}, {73, "1"}, {93, "4"}, {10, "10"}, {20, "60"}, {10, "30"}, {20, "60"}, {10, "30"},
         {20, "70"}, {10, "10"}, {20, "70"}, {97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}});
    // edges: a line, the upper half circle and, clockwise, the lower half of a smaller one
    put({{0, "HATCH"}, {8, "0"}, {62, "8"}, {10, "0"}, {20, "0"}, {2, "ANSI31"}, {70, "0"}, {71, "0"}, {91, "1"},
         {92, "1"}, {93, "3"}, {72, "1"}, {10, "40"}, {20, "60"}, {11, "60"}, {21, "60"}, {72, "2"}, {10, "50"},
         {20, "60"}, {40, "10"}, {50, "0"}, {51, "180"}, {73, "1"}, {72, "2"}, {10, "50"}, {20, "60"}, {40, "5"},
         {50, "0"}, {51, "180"}, {73, "0"}, {97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}});
    put({{0, "DIMENSION"}, {8, "0"}, {62, "9"}, {2, "*D1"}, {10, "90"}, {20, "70"}, {70, "32"}});
    put({{0, "MLINE"}, {8, "0"}, {62, "30"}, {10, "50"}, {20, "85"}, {11, "50"}, {21, "85"}, {11, "60"}, {21, "90"}});
    put({{0, "ENDSEC"}, {0, "EOF"}});
    QDir().mkpath(paths::resolve(QStringLiteral("d:\\maps")));
    QFile f(paths::resolve(QStringLiteral("d:\\maps\\shapes.dxf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dxf);
    f.close();
    h.app.DocumentsOpen(QStringLiteral("d:\\maps\\shapes.dxf"));
    ASSERT_EQ(h.ms().Count(), 9);
    h.showing({0, 0}, {100, 100});
    const QImage img = h.image();

    const struct {
        const char* what;
        int aci;
        cad::Box box; // drawing units
        int slack = 2; // pixels
    } drawn[] = {
        {"spline through its fit points", 1, {10, 10, 30, 20}},
        {"spline along its control points", 6, {40, 10, 60, 20}},
        {"ellipse", 3, {10, 35, 30, 45}},
        {"solid", 4, {40, 35, 60, 45}},
        {"3D face", 5, {70, 35, 90, 45}},
        {"hatch of a polyline path", 2, {10, 60, 30, 70}},
        // its pattern's lines reach its edges only where they cross them
        {"hatch of line and arc edges", 8, {40, 55, 60, 70}, 12},
        {"dimension by its block, ByBlock in its colour", 9, {70, 60, 90, 70}},
    };
    for (const auto& d : drawn) {
        const QRect lit = litArea(img, aciColour(d.aci));
        const QPointF lo = h.win.view()->toScreen({d.box.minX, d.box.maxY, 0});
        const QPointF hi = h.win.view()->toScreen({d.box.maxX, d.box.minY, 0});
        EXPECT_NEAR(lit.left(), lo.x(), d.slack) << d.what;
        EXPECT_NEAR(lit.top(), lo.y(), d.slack) << d.what;
        EXPECT_NEAR(lit.right(), hi.x(), d.slack) << d.what;
        EXPECT_NEAR(lit.bottom(), hi.y(), d.slack) << d.what;
    }
    // the solid is filled, the 3D face only edged
    const QPointF middle = h.win.view()->toScreen({50, 40, 0}), face = h.win.view()->toScreen({80, 40, 0});
    EXPECT_EQ(img.pixel(middle.toPoint()) & 0xffffff, aciColour(4) & 0xffffff);
    EXPECT_EQ(img.pixel(face.toPoint()) & 0xffffff, 0u);
    EXPECT_EQ(litCount(img, aciColour(30)), 0) << "a multiline is not drawn";
}

TEST(CadWindow, ZoomExtentsKeepsTheOutermostLinesInside)
{
    Host h;
    h.showing({0, 0}, {100, 100});
    h.ms().AddLightWeightPolyline({0, 0, 300, 0, 300, 100, 0, 100, 0, 0})->setColor(1);
    h.win.zoomExtents();
    const QImage shot = h.win.view()->grab().toImage();
    const QRgb red = aciColour(1) & 0xffffff;
    // the frame's sides are lit a few pixels in from the window's edges, and
    // the edges themselves stay dark
    const int midX = shot.width() / 2, midY = shot.height() / 2;
    const QRect lit = litArea(shot, red);
    EXPECT_GE(lit.left(), 3);
    EXPECT_LE(lit.right(), shot.width() - 4);
    EXPECT_GE(lit.top(), 3);
    EXPECT_LE(lit.bottom(), shot.height() - 4);
    for (const QPoint edge : {QPoint(0, midY), QPoint(shot.width() - 1, midY), QPoint(midX, 0),
                              QPoint(midX, shot.height() - 1)})
        EXPECT_NE(shot.pixel(edge) & 0xffffff, red) << edge.x() << "," << edge.y();
    // the two long sides are whole: lit at the middle column
    int hits = 0;
    for (int y = 0; y < shot.height(); ++y)
        hits += (shot.pixel(midX, y) & 0xffffff) == red;
    EXPECT_GE(hits, 2);
    // what scripts read back of the zoom is the drawing's extents, unmargined
    h.app.ZoomExtents();
    EXPECT_EQ(h.app.view().minX, 0);
    EXPECT_EQ(h.app.view().maxX, 300);
    EXPECT_EQ(h.app.events().last(), QStringLiteral("ZoomExtents"));
}

namespace {

// A drawing file of these splines (colour 1) in model space, and of those
// in block B, referenced once by the placement given.
QByteArray splinesDxf(const std::vector<geom::Nurbs>& shown, const std::vector<geom::Nurbs>& inBlock = {},
                      const Affine& placement = {})
{
    QByteArray dxf;
    const auto put = [&dxf](int code, const QByteArray& value) {
        dxf += QByteArray::number(code).rightJustified(3, ' ') + "\r\n" + value + "\r\n";
    };
    const auto num = [](double v) { return QByteArray::number(v, 'g', 17); };
    const auto spline = [&](const geom::Nurbs& c) {
        put(0, "SPLINE");
        put(8, "0");
        put(62, "1");
        put(70, c.weights.empty() ? "8" : "12");
        put(71, QByteArray::number(c.degree));
        put(72, QByteArray::number(c.knots.size()));
        put(73, QByteArray::number(c.controls.size()));
        for (double k : c.knots)
            put(40, num(k));
        for (double w : c.weights)
            put(41, num(w));
        for (const Pt2& q : c.controls) {
            put(10, num(q.x));
            put(20, num(q.y));
        }
    };
    put(0, "SECTION");
    put(2, "BLOCKS");
    put(0, "BLOCK");
    put(8, "0");
    put(2, "B");
    put(70, "0");
    put(10, "0");
    put(20, "0");
    for (const geom::Nurbs& c : inBlock)
        spline(c);
    put(0, "ENDBLK");
    put(0, "ENDSEC");
    put(0, "SECTION");
    put(2, "ENTITIES");
    for (const geom::Nurbs& c : shown)
        spline(c);
    if (!inBlock.empty()) {
        put(0, "INSERT");
        put(8, "0");
        put(2, "B");
        put(10, num(placement.tx));
        put(20, num(placement.ty));
        const double scale = std::hypot(placement.a, placement.c);
        put(41, num(scale));
        put(42, num(scale));
        put(50, num(std::atan2(placement.c, placement.a) * 180 / M_PI));
    }
    put(0, "ENDSEC");
    put(0, "EOF");
    return dxf;
}

Document& openDxf(Host& h, const QByteArray& dxf)
{
    QDir().mkpath(paths::resolve(QStringLiteral("d:\\maps")));
    QFile f(paths::resolve(QStringLiteral("d:\\maps\\splines.dxf")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dxf);
    f.close();
    return h.app.DocumentsOpen(QStringLiteral("d:\\maps\\splines.dxf"));
}

// A cubic over these control points (weights: none, or one each), its
// knots clamped and evenly spaced.
geom::Nurbs cubic(std::vector<Pt2> controls, std::vector<double> weights = {})
{
    const int n = int(controls.size());
    std::vector<double> knots(4, 0.0);
    for (int k = 1; k < n - 3; ++k)
        knots.push_back(k);
    knots.insert(knots.end(), 4, double(n - 3));
    return geom::Nurbs{3, std::move(knots), std::move(controls), std::move(weights)};
}

// Forty control points along from x0 to x1 at height y, each by
// rise(i) above it, of weight weight(i): a spline long enough to be read
// only when shown.
geom::Nurbs along(double x0, double x1, double y, const std::function<double(int)>& rise,
                  const std::function<double(int)>& weight = {})
{
    std::vector<Pt2> controls;
    std::vector<double> weights;
    for (int i = 0; i < 40; ++i) {
        controls.push_back({x0 + (x1 - x0) * i / 39, y + rise(i)});
        if (weight)
            weights.push_back(weight(i));
    }
    return cubic(std::move(controls), std::move(weights));
}

} // namespace

// A scene's extents are its curves' extremes, which their control points
// may overreach far, whatever order the curves come in and wherever a
// block places them; so they stay after a paint, and a fresh scene finds
// the same.
TEST(CadScene, ExtentsAreTheCurvesExtremes)
{
    // the ends on the line, the points between far to either side
    const auto zigzag = [](double height) {
        return [height](int i) { return i == 0 || i == 39 ? 0.0 : i % 2 ? height : -height; };
    };
    const auto far = [](int i) { return i == 20 ? 1000.0 : 0.0; };
    const auto light = [](int i) { return i == 20 ? 0.001 : 1.0; };
    std::vector<geom::Nurbs> rising; // each reaching further above the one before
    for (int k = 0; k < 30; ++k)
        rising.push_back(along(0, 20, 2.0 * k, [k](int i) { return i % 2 && i != 39 ? 10.0 + k : 0.0; }));
    const Affine turned{0, -2, 2, 0, 100, 50}; // a quarter turn, twice the size
    const struct {
        const char* what;
        std::vector<geom::Nurbs> shown, inBlock;
        Affine placement;
    } cases[] = {
        {"a zigzag whose control points overreach it", {along(0, 30, 0, zigzag(30))}, {}, {}},
        {"a far control point of little weight", {along(0, 10, 0, far, light)}, {}, {}},
        {"curves rising in the order they come", rising, {}, {}},
        {"curves of a block turned by its reference",
         {along(0, 20, 0, zigzag(5))},
         {along(0, 30, 0, zigzag(30)), along(0, 10, 0, far, light)},
         turned},
    };
    for (const auto& c : cases) {
        Host h;
        Document& doc = openDxf(h, splinesDxf(c.shown, c.inBlock, c.placement));
        Box want;
        for (const geom::Nurbs& n : c.shown)
            want.add(geom::curveBox(n));
        for (geom::Nurbs n : c.inBlock) {
            for (Pt2& q : n.controls)
                q = {c.placement.a * q.x + c.placement.b * q.y + c.placement.tx,
                     c.placement.c * q.x + c.placement.d * q.y + c.placement.ty};
            want.add(geom::curveBox(n));
        }
        DrawingScene scene;
        scene.setDocument(&doc);
        const Box first = scene.extents();
        const ViewTransform view = squareView(first);
        test::sceneImage(scene, view);
        DrawingScene fresh;
        fresh.setDocument(&doc);
        const double tol = 1e-9 * std::max(want.maxX - want.minX, want.maxY - want.minY);
        for (const auto& [when, got] : {std::pair{"before a paint", first}, {"after it", scene.extents()},
                                        {"afresh", fresh.extents()}}) {
            EXPECT_NEAR(got.minX, want.minX, tol) << c.what << ", " << when;
            EXPECT_NEAR(got.minY, want.minY, tol) << c.what << ", " << when;
            EXPECT_NEAR(got.maxX, want.maxX, tol) << c.what << ", " << when;
            EXPECT_NEAR(got.maxY, want.maxY, tol) << c.what << ", " << when;
        }
    }
}

// A curve smaller than a pixel or two shows as a dot at the middle of its
// extremes, not of its control points: one whose control point of little
// weight reaches far off, and one whose control points stay within a dot.
TEST(CadScene, ASmallCurveIsADotAtTheMiddleOfItsExtremes)
{
    // two pixels a unit: its extremes' middle (50.15, 39.7) lands at
    // (100.3, 120.6), pixel (100, 121); its control points' middle more
    // than half a pixel above
    const struct {
        const char* what;
        double reach; // of the middle control point above the ends
    } cases[] = {
        {"its control points' box many pixels tall", 30},
        {"its control points' box within a dot", 0.7},
    };
    for (const auto& c : cases) {
        Host h;
        // a diagonal across the sheet makes its extents
        Document& doc =
            openDxf(h, splinesDxf({along(0, 100, 0, [](int i) { return 100.0 * i / 39; }),
                                   along(49.85, 50.45, 39.7, [&](int i) { return i == 20 ? c.reach : 0.0; },
                                         [](int i) { return i == 20 ? 1e-6 : 1.0; })}));
        DrawingScene scene;
        scene.setDocument(&doc);
        const ViewTransform view = squareView(scene.extents()); // as an opened drawing is first shown
        const QImage around = test::sceneImage(scene, view).copy(90, 111, 20, 20);
        EXPECT_EQ(litArea(around, aciColour(1)), QRect(10, 10, 1, 1)) << c.what;
    }
}

// A view holding the whole drawing shows every item without looking at
// each: after an entity is erased or leaves the items shown, such a view
// draws and counts only what a scene made afresh draws and counts.
TEST(CadScene, AViewOfItAllShowsOnlyWhatIsLeft)
{
    const struct {
        const char* what;
        void (*change)(Entity&);
        bool gone; // as the window is told
    } cases[] = {
        {"erased", [](Entity& e) { e.Delete(); }, true},
        {"erased, told as changed", [](Entity& e) { e.Delete(); }, false},
        {"put on a layer that is off", [](Entity& e) { e.setLayer(QStringLiteral("OFF")); }, false},
    };
    for (const auto& c : cases) {
        Host h;
        h.app.beginCommand();
        h.doc().Layers().Add(QStringLiteral("OFF")).LayerOn = false;
        for (int i = 0; i < 5; ++i) // the middle one off the extents' edges
            h.ms().AddLine({10.0 * i, 5.0 + i, 0}, {10.0 * i + 5, 20.0 + i, 0})->setColor(1 + i);
        h.app.endCommand();
        DrawingScene scene;
        scene.setDocument(&h.doc());
        const ViewTransform view = squareView(scene.extents(), 10);
        test::sceneImage(scene, view);
        h.app.beginCommand();
        Entity* middle = h.ms().Item(2);
        c.change(*middle);
        h.app.endCommand();
        scene.entityChanged(middle, c.gone);
        const QImage image = test::sceneImage(scene, view);
        DrawingScene fresh;
        fresh.setDocument(&h.doc());
        EXPECT_EQ(image, test::sceneImage(fresh, view)) << c.what;
        const DrawingScene::Stats& got = scene.lastStats();
        const DrawingScene::Stats& want = fresh.lastStats();
        EXPECT_EQ(got.items, 4) << c.what;
        EXPECT_EQ(got.drawn, want.drawn) << c.what;
        EXPECT_EQ(got.dots, want.dots) << c.what;
        EXPECT_EQ(got.segments, want.segments) << c.what;
    }
}

// Strokes are drawn a colour at a time, the colours in the order they first
// come: each line keeps its own colour however the colours interleave, and
// where two cross, the colour that came later lies on top.
TEST(CadScene, StrokesKeepTheirColoursHoweverTheyInterleave)
{
    const struct {
        const char* what;
        std::vector<int> colours; // of the lines from the bottom up
    } cases[] = {
        {"each colour in one run", {1, 1, 5, 5, 3}},
        {"colours coming back", {1, 5, 1, 3, 5, 1}},
        {"every other line", {1, 5, 1, 5, 1, 5}},
    };
    for (const auto& c : cases) {
        Host h;
        h.app.beginCommand();
        for (size_t i = 0; i < c.colours.size(); ++i)
            h.ms().AddLine({0, 10.0 * i, 0}, {100, 10.0 * i, 0})->setColor(c.colours[i]);
        h.ms().AddLine({50, -5, 0}, {50, 10.0 * c.colours.size() - 5, 0})->setColor(c.colours[1]); // across them all
        h.app.endCommand();
        DrawingScene scene;
        scene.setDocument(&h.doc());
        const ViewTransform view = squareView(scene.extents(), 10);
        const QImage image = test::sceneImage(scene, view);
        // where a line drawn through (x, y) lies on screen: the lit pixel nearest
        const auto lit = [&](QPoint p, QPoint step) {
            for (int d : {0, 1, -1, 2, -2})
                if (const QPoint q = p + d * step; image.valid(q) && image.pixel(q) != qRgb(0, 0, 0))
                    return q;
            return p;
        };
        const auto firstOf = [&](int colour) {
            return std::find(c.colours.begin(), c.colours.end(), colour) - c.colours.begin();
        };
        const int across = lit(view.toScreen(50, 5).toPoint(), {1, 0}).x();
        for (size_t i = 0; i < c.colours.size(); ++i) {
            const QPoint at = lit(view.toScreen(25, 10.0 * i).toPoint(), {0, 1});
            EXPECT_EQ(image.pixel(at), aciColour(c.colours[i])) << c.what << ", line " << i;
            const int top = firstOf(c.colours[i]) <= firstOf(c.colours[1]) ? c.colours[1] : c.colours[i];
            EXPECT_EQ(image.pixel(across, at.y()), aciColour(top)) << c.what << ", crossing line " << i;
            const QPoint between = view.toScreen(50, 10.0 * i + 5).toPoint();
            if (i + 1 < c.colours.size()) {
                EXPECT_EQ(image.pixel(across, between.y()), aciColour(c.colours[1])) << c.what << ", above line " << i;
            }
        }
        EXPECT_EQ(scene.lastStats().segments, int(c.colours.size()) + 1) << c.what;
    }
}
