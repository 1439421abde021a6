// Pictures of what the window draws as the drawing defines it: linetypes
// at their scales, point styles, a clipped raster image, a spline-fit
// polyline. Each picture is drawn by the window's renderer from a drawing
// made here, saved beside the test binary (cadwin_<name>.png) for a person
// to look at, and checked at chosen pixels.
#include "cad/cad.h"
#include "cad/dxf/dxf.h"
#include "cad/model/geom_spline.h"
#include "cad/ui/cad_scene.h"
#include "cad_host.h"
#include "window_person.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace kelvor;
using namespace kelvor::cad;
using kelvor::test::sceneImage;

namespace {

// The drawing's box (minX, minY) to (maxX, maxY) on a square picture of
// `pixels` a side, black as the window's background.
struct Picture {
    QImage image;
    ViewTransform view;
    Picture(Document& doc, double minX, double minY, double maxX, double maxY, int pixels, const QString& name)
    {
        DrawingScene scene;
        scene.setDocument(&doc);
        view.width = view.height = pixels;
        Box b;
        b.add(minX, minY);
        b.add(maxX, maxY);
        view.fit(b);
        image = QImage(pixels, pixels, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        scene.render(p, view);
        p.end();
        image.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("cadwin_%1.png").arg(name)));
    }
    // Whether anything is drawn within one pixel of the drawing point.
    bool inked(double x, double y) const
    {
        const QPointF s = view.toScreen(x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = int(std::floor(s.x())) + dx, py = int(std::floor(s.y())) + dy;
                if (image.rect().contains(px, py) && (image.pixel(px, py) & 0xffffff) != 0)
                    return true;
            }
        return false;
    }
    // Whether the colour is drawn within r pixels of the drawing point.
    bool seen(QRgb colour, double x, double y, int r) const
    {
        const QPointF s = view.toScreen(x, y);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int px = int(std::floor(s.x())) + dx, py = int(std::floor(s.y())) + dy;
                if (image.rect().contains(px, py) && (image.pixel(px, py) & 0xffffff) == (colour & 0xffffff))
                    return true;
            }
        return false;
    }
    QRgb at(double x, double y) const
    {
        const QPointF s = view.toScreen(x, y);
        return image.pixel(int(std::floor(s.x())), int(std::floor(s.y()))) & 0xffffff;
    }
};

void addDashed(Document& doc, const std::vector<double>& pattern)
{
    Linetype& lt = doc.Linetypes().Add(QStringLiteral("DASHED"));
    lt.pattern = pattern;
}

} // namespace

TEST(CadWindowStyles, DashedLineAtTwoLinetypeScales)
{
    const struct {
        const char* what;
        double ltscale, entityScale;
        std::vector<std::pair<double, bool>> samples; // x along the line, inked
    } cases[] = {
        {"LTSCALE 1: dash 0-5, gap 5-10", 1, 1, {{2.5, true}, {7.5, false}, {12.5, true}, {17.5, false}}},
        {"LTSCALE 2: dash 0-10, gap 10-20", 2, 1, {{2.5, true}, {7.5, true}, {12.5, false}, {22.5, true}}},
        {"the entity's own scale multiplies", 1, 2, {{7.5, true}, {12.5, false}}},
    };
    for (const auto& c : cases) {
        test::CadHost h;
        addDashed(h.doc(), {5, -5});
        h.doc().SetVariable(QStringLiteral("LTSCALE"), c.ltscale);
        Entity* line = h.ms().AddLine({0, 0, 0}, {100, 0, 0});
        line->setLinetype(QStringLiteral("DASHED"));
        line->setLinetypeScale(c.entityScale);
        const Picture pic(h.doc(), 0, -50, 100, 50, 1000, QStringLiteral("dashed_%1").arg(int(c.ltscale * 10 + c.entityScale)));
        for (auto [x, ink] : c.samples)
            EXPECT_EQ(pic.inked(x, 0), ink) << c.what << " at " << x;
    }
    // so small that its dashes fall under a pixel: drawn solid
    test::CadHost h;
    addDashed(h.doc(), {0.001, -0.001});
    h.ms().AddLine({0, 0, 0}, {100, 0, 0})->setLinetype(QStringLiteral("DASHED"));
    const Picture pic(h.doc(), 0, -50, 100, 50, 1000, QStringLiteral("dashed_fine"));
    for (double x : {2.5, 7.5, 12.5, 17.5})
        EXPECT_TRUE(pic.inked(x, 0)) << x;
}

TEST(CadWindowStyles, TextElementsOfAComplexLinetypeStandInTheirGaps)
{
    // "G" stands 6 back from the end of each gap, 1.5 below the path, 3 high:
    // across x 12..14 of each 18-long repeat, turned with the path.
    const struct {
        const char* what;
        double ltscale;
        Point from, to;
        double textAt; // along the path, where the first text stands
    } cases[] = {
        {"along a horizontal line", 1, {0, 0, 0}, {90, 0, 0}, 13},
        {"turned with a vertical line", 1, {0, 0, 0}, {0, 90, 0}, 13},
        {"LTSCALE 2 doubles pattern, offsets and height", 2, {0, 0, 0}, {90, 0, 0}, 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::CadHost h;
        Linetype& lt = h.doc().Linetypes().Add(QStringLiteral("GAS"));
        lt.pattern = {10, -8};
        auto g = [](int code, const char* v) { return KeptGroup{code, QByteArray(v)}; };
        lt.elements.resize(2);
        lt.elements[0].groups = {g(74, "0")};
        lt.elements[1].groups = {g(74, "2"), g(75, "0"), g(46, "3"), g(50, "0"), g(44, "-6"), g(45, "-1.5"), g(9, "G")};
        lt.elements[1].style = QStringLiteral("Standard");
        h.doc().SetVariable(QStringLiteral("LTSCALE"), c.ltscale);
        h.ms().AddLine(c.from, c.to)->setLinetype(QStringLiteral("GAS"));
        const Picture pic(h.doc(), -45, -45, 95, 95, 1000, QStringLiteral("gas_%1").arg(&c - cases));
        const bool vertical = c.to.x == 0;
        auto on = [&](double along, double across) {
            return vertical ? pic.inked(-across, along) : pic.inked(along, across);
        };
        int inked = 0;
        for (double a = c.textAt - 1; a <= c.textAt + 1; a += 0.1)
            for (double d = -1 * c.ltscale; d <= 1 * c.ltscale; d += 0.1)
                inked += on(a, d);
        EXPECT_GT(inked, 5) << "no text in the gap";
        // the end of the gap stays empty, the dash after it is drawn
        EXPECT_FALSE(on(17.5 * c.ltscale, 0));
        EXPECT_TRUE(on(20 * c.ltscale, 0));
    }
}

TEST(CadWindowStyles, LinetypeByLayerAndPolylineGeneration)
{
    const struct {
        const char* what;
        bool generation;
        bool inkedAt9;
    } cases[] = {
        {"generation on: the pattern runs on over the vertices", true, false},
        {"generation off: each 4-unit piece starts with its dash", false, true},
    };
    for (const auto& c : cases) {
        test::CadHost h;
        addDashed(h.doc(), {6, -6});
        Layer& l = h.doc().Layers().Add(QStringLiteral("dash"));
        l.Linetype = QStringLiteral("DASHED");
        Entity* p = h.ms().AddLightWeightPolyline({0, 0, 4, 0, 8, 0, 12, 0, 16, 0, 20, 0, 24, 0});
        p->setLayer(QStringLiteral("dash")); // ByLayer: the layer's dashes
        p->setLinetypeGeneration(c.generation);
        const Picture pic(h.doc(), 0, -12, 24, 12, 960, QStringLiteral("plinegen_%1").arg(c.generation));
        EXPECT_TRUE(pic.inked(3, 0)) << c.what;
        EXPECT_EQ(pic.inked(9, 0), c.inkedAt9) << c.what;
        EXPECT_EQ(pic.inked(10.5, 0), c.inkedAt9) << c.what;
    }
}

TEST(CadWindowStyles, PointStylesAndSizes)
{
    // 400 pixels over 4 units: PDSIZE 0.2 and -5 both give 20 pixels
    const struct {
        int pdmode;
        std::vector<std::pair<std::pair<double, double>, bool>> samples; // offset from the point, inked
    } cases[] = {
        {0, {{{0, 0}, true}, {{0.04, 0}, false}}},
        {2, {{{0.08, 0}, true}, {{0, 0.08}, true}, {{0.06, 0.06}, false}}},
        {3, {{{0.06, 0.06}, true}, {{0.08, 0}, false}}},
        {34, {{{0.0707, 0.0707}, true}, {{0.08, 0}, true}, {{0.04, 0.03}, false}}},
        {66, {{{0.1, 0.1}, true}, {{0.1, 0}, true}, {{0.06, 0.06}, false}}},
    };
    for (double pdsize : {0.2, -5.0}) {
        for (const auto& c : cases) {
            test::CadHost h;
            h.doc().SetVariable(QStringLiteral("PDMODE"), c.pdmode);
            h.doc().SetVariable(QStringLiteral("PDSIZE"), pdsize);
            h.ms().AddPoint({2, 2, 0});
            const Picture pic(h.doc(), 0, 0, 4, 4, 400,
                              QStringLiteral("points_%1_%2").arg(c.pdmode).arg(pdsize < 0 ? QStringLiteral("pct") : QStringLiteral("units")));
            for (const auto& [off, ink] : c.samples)
                EXPECT_EQ(pic.inked(2 + off.first, 2 + off.second), ink)
                    << "PDMODE " << c.pdmode << " PDSIZE " << pdsize << " at +" << off.first << ",+" << off.second;
        }
    }
}

TEST(CadWindowStyles, PointStylesUnderAPixelShowAsADotOrNothing)
{
    // PDSIZE 0.001 over 400 pixels for 4 units: a tenth of a pixel
    const struct {
        int pdmode;
        bool inked;
    } cases[] = {{0, true}, {1, false}, {3, true}, {33, true}, {66, true}};
    for (const auto& c : cases) {
        test::CadHost h;
        h.doc().SetVariable(QStringLiteral("PDMODE"), c.pdmode);
        h.doc().SetVariable(QStringLiteral("PDSIZE"), 0.001);
        h.ms().AddPoint({2, 2, 0});
        const Picture pic(h.doc(), 0, 0, 4, 4, 400, QStringLiteral("tiny_points_%1").arg(c.pdmode));
        EXPECT_EQ(pic.seen(qRgb(255, 255, 255), 2, 2, 1), c.inked) << "PDMODE " << c.pdmode;
    }
}

TEST(CadWindowStyles, ImageClippedByAPolygonWithAndWithoutFrame)
{
    for (int frame : {1, 0}) {
        test::CadHost h;
        const QString png = h.home.path(QStringLiteral("red.png"));
        QImage red(8, 8, QImage::Format_ARGB32);
        red.fill(QColor(255, 0, 0));
        ASSERT_TRUE(red.save(png));
        h.doc().SendCommand(QStringLiteral("_imageframe\r%1\r").arg(frame)); // the current value is 1
        ASSERT_EQ(h.doc().GetVariable(QStringLiteral("IMAGEFRAME")).toInt(), frame);
        Entity* img = h.ms().AddRaster(png, {0, 0, 0}, 10, 0);
        img->setLayer(QStringLiteral("0"));
        // clip to the lower-right triangle of the picture
        h.doc().SendCommand(QStringLiteral("_imageclip\r") + axEnt2lspEnt(*img)
                            + QStringLiteral("\rN\rP\r0,0\r10,0\r10,10\r\r"));
        ASSERT_TRUE(img->ClippingEnabled()) << h.app.transcript().toStdString();
        const Picture pic(h.doc(), -1, -1, 11, 11, 480, QStringLiteral("image_frame_%1").arg(frame));
        EXPECT_EQ(pic.at(8, 2), qRgb(255, 0, 0) & 0xffffff) << "inside the clip";
        EXPECT_EQ(pic.at(2, 8), 0u) << "cut away";
        EXPECT_EQ(pic.seen(qRgb(255, 255, 255), 3, 3, 2), frame == 1) << "the frame on the clip's diagonal";
        EXPECT_EQ(pic.seen(qRgb(255, 255, 255), 5, 0, 2), frame == 1) << "the frame along the bottom";
    }
}

TEST(CadWindowStyles, SplineFitPolylineIsDrawnByItsFit)
{
    test::CadHost h;
    Entity* pl = h.ms().AddLightWeightPolyline({0, 0, 10, 0, 10, 10, 20, 10});
    CommandLineScript(h.doc(), {QStringLiteral("_PEDIT"), axEnt2lspEnt(*pl), QStringLiteral("s"), QString()});
    const Picture pic(h.doc(), -2, -7, 22, 17, 480, QStringLiteral("spline_fit"));
    EXPECT_TRUE(pic.inked(10, 5)) << "the cubic passes the middle of the frame";
    EXPECT_FALSE(pic.inked(10, 0.5)) << "the frame's corner is not drawn";
    EXPECT_FALSE(pic.inked(5, 0)) << "nor its first side";
    EXPECT_TRUE(pic.inked(0, 0)) << "the curve starts at the first vertex";
}

// A hatch's pattern lines are made when it is first drawn large enough to
// show them: one first seen as a dot is then drawn as a scene showing it
// large at once draws it (in lines, not filled), and one never drawn is
// picked by a line inside it.
TEST(CadWindowStyles, PatternHatchFirstSeenAsADotIsDrawnWholeLater)
{
    // ANSI31 in a triangle: lines x - y = 4.49 k
    const QByteArray dxf = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nHATCH\r\n  8\r\n0\r\n  2\r\nANSI31\r\n"
                           " 70\r\n0\r\n 71\r\n0\r\n 91\r\n1\r\n 92\r\n2\r\n 72\r\n0\r\n 73\r\n1\r\n 93\r\n3\r\n"
                           " 10\r\n0\r\n 20\r\n0\r\n 10\r\n10\r\n 20\r\n0\r\n 10\r\n5\r\n 20\r\n8\r\n"
                           " 97\r\n0\r\n 75\r\n0\r\n 76\r\n1\r\n 52\r\n0\r\n 41\r\n1\r\n 77\r\n0\r\n"
                           " 78\r\n0\r\n 98\r\n0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    std::unique_ptr<Document> doc = readDxfBytes(dxf);
    auto draw = [](DrawingScene& scene, double across, ViewTransform* shown = nullptr) {
        ViewTransform v;
        v.width = v.height = 200;
        Box b;
        b.add(5 - across / 2, 4 - across / 2);
        b.add(5 + across / 2, 4 + across / 2);
        v.fit(b);
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        scene.render(p, v);
        if (shown)
            *shown = v;
        return image;
    };
    DrawingScene direct, dotFirst, neverDrawn;
    for (DrawingScene* s : {&direct, &dotFirst, &neverDrawn})
        s->setDocument(doc.get());
    ViewTransform v;
    const QImage whole = draw(direct, 12, &v);
    auto inked = [&](double x, double y) {
        const QPointF at = v.toScreen(x, y);
        return (whole.pixel(int(at.x()), int(at.y())) & 0xffffff) != 0;
    };
    EXPECT_TRUE(inked(4, 4)) << "a line of the pattern";
    EXPECT_FALSE(inked(6.2, 4)) << "between two lines";
    draw(dotFirst, 10000);
    EXPECT_EQ(dotFirst.lastStats().dots, 1) << "far out, a dot";
    EXPECT_TRUE(draw(dotFirst, 12) == whole) << "then drawn as a scene showing it large at once draws it";
    EXPECT_EQ(neverDrawn.pick({4, 4, 0}, 0.1), doc->ModelSpace().Item(0));
}

namespace {

// A drawing of one red cubic of n control points zigzagging as a contour
// line does, clamped and uniform; course is that curve.
std::unique_ptr<Document> zigzagSpline(int n, geom::Nurbs& course)
{
    QByteArray dxf = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nSPLINE\r\n  8\r\n0\r\n 62\r\n1\r\n"
                     " 70\r\n8\r\n 71\r\n3\r\n 72\r\n"
        + QByteArray::number(n + 4) + "\r\n 73\r\n" + QByteArray::number(n) + "\r\n";
    course = geom::Nurbs{};
    course.knots.assign(3, 0.0);
    for (int k = 0; k <= n - 3; ++k)
        course.knots.push_back(k);
    course.knots.insert(course.knots.end(), 3, double(n - 3));
    for (double t : course.knots)
        dxf += " 40\r\n" + QByteArray::number(t) + "\r\n";
    for (int k = 0; k < n; ++k) {
        course.controls.push_back({double(k), (k * 7919 % 13) / 4.0});
        dxf += " 10\r\n" + QByteArray::number(course.controls.back().x) + "\r\n 20\r\n"
            + QByteArray::number(course.controls.back().y) + "\r\n 30\r\n0.0\r\n";
    }
    dxf += "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    return readDxfBytes(dxf);
}

// A square view of 400 pixels, `across` drawing units wide about (cx, cy).
ViewTransform squareView(double cx, double cy, double across)
{
    ViewTransform v;
    v.width = v.height = 400;
    Box b;
    b.add(cx - across / 2, cy - across / 2);
    b.add(cx + across / 2, cy + across / 2);
    v.fit(b);
    return v;
}

} // namespace

// A spline is drawn within a pixel of its course however near it is seen:
// in one scene at a view of the whole of it, then ten times nearer (where
// what the first view kept would stray pixels off), then panned on, then
// back at the whole; and nowhere does its course go undrawn.
TEST(CadWindowStyles, SplineKeepsWithinAPixelOfItsCourseAtEveryZoom)
{
    geom::Nurbs course;
    std::unique_ptr<Document> doc = zigzagSpline(40, course);
    const std::vector<Pt2> dense = geom::nurbsPoints(course, 512);

    DrawingScene scene;
    scene.setDocument(doc.get());
    const struct {
        const char* what;
        double cx, across;
    } views[] = {
        {"the whole", 19.5, 44},
        {"ten times nearer", 19.5, 4.4},
        {"panned on", 22.5, 4.4},
        {"the whole again", 19.5, 44},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.what);
        const ViewTransform v = squareView(view.cx, 1.5, view.across);
        const QImage image = sceneImage(scene, v);
        std::vector<QPointF> onScreen;
        for (const Pt2& q : dense)
            onScreen.push_back(v.toScreen(q.x, q.y));
        // each red pixel's middle near the course (a stroke lights the pixels it passes)
        double worst = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xffffff) != (qRgb(255, 0, 0) & 0xffffff))
                    continue;
                const QPointF at(x + 0.5, y + 0.5);
                double best = HUGE_VAL;
                for (size_t i = 0; i + 1 < onScreen.size(); ++i) {
                    const QPointF &a = onScreen[i], &c = onScreen[i + 1];
                    if (std::min(a.x(), c.x()) > at.x() + 3 || std::max(a.x(), c.x()) < at.x() - 3
                        || std::min(a.y(), c.y()) > at.y() + 3 || std::max(a.y(), c.y()) < at.y() - 3)
                        continue;
                    const QPointF d = c - a;
                    const double len2 = QPointF::dotProduct(d, d);
                    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(at - a, d) / len2, 0.0, 1.0) : 0;
                    const QPointF f = a + d * t;
                    best = std::min(best, std::hypot(at.x() - f.x(), at.y() - f.y()));
                }
                worst = std::max(worst, best);
            }
        EXPECT_LE(worst, 1.25) << "pixels from the course";
        // each point of the course in the picture has a red pixel within a pixel or so
        int undrawn = 0;
        for (const QPointF& q : onScreen) {
            const int px = int(std::floor(q.x())), py = int(std::floor(q.y()));
            if (px < 2 || py < 2 || px >= image.width() - 2 || py >= image.height() - 2)
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = (image.pixel(px + dx, py + dy) & 0xffffff) == (qRgb(255, 0, 0) & 0xffffff);
            undrawn += !near;
        }
        EXPECT_EQ(undrawn, 0);
    }
}

// A spline's picture of a view is the one a scene made afresh paints of it,
// pixel for pixel, whatever views the scene showed before: the whole, a
// little or much nearer, or beside it; and so are its picks along it.
TEST(CadWindowStyles, SplinePictureOfAViewWhateverCameBefore)
{
    geom::Nurbs course;
    std::unique_ptr<Document> doc = zigzagSpline(400, course);
    const ViewTransform whole = squareView(199.5, 1.5, 420), half = squareView(199.5, 1.5, 210),
                        quarter = squareView(120, 1.5, 105), tenth = squareView(100, 1.5, 42),
                        beside = squareView(121, 1.5, 42), near = squareView(100, 1.5, 4.2);
    const struct {
        const char* what;
        std::vector<ViewTransform> before;
        ViewTransform view;
    } cases[] = {
        {"the whole after a quarter of it", {quarter}, whole},
        {"the whole after half of it", {half}, whole},
        {"half after the whole", {whole}, half},
        {"a tenth after the whole", {whole}, tenth},
        {"a tenth after nearer", {near}, tenth},
        {"a tenth after one beside it", {whole, beside}, tenth},
        {"beside a tenth after it", {tenth}, beside},
        {"near after the whole and a tenth", {whole, tenth}, near},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingScene scene, fresh;
        scene.setDocument(doc.get());
        fresh.setDocument(doc.get());
        for (const ViewTransform& v : c.before)
            sceneImage(scene, v);
        const QImage ours = sceneImage(scene, c.view), theirs = sceneImage(fresh, c.view);
        int differing = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x)
                differing += ours.pixel(x, y) != theirs.pixel(x, y);
        EXPECT_EQ(differing, 0) << "pixels differ";
        const double tolerance = 3 / c.view.scale; // three pixels
        for (double x = c.view.cx - 10 / c.view.scale; x <= c.view.cx + 10 / c.view.scale; x += 0.7 / c.view.scale)
            for (double y : {0.0, 0.75, 1.5, 2.25, 3.0})
                EXPECT_EQ(scene.pick({x, y, 0}, tolerance), fresh.pick({x, y, 0}, tolerance)) << x << ", " << y;
    }
}

// Before any paint a spline is only bounded; a pick then finds it along its
// course, not along the chord between its ends that stands in for it.
TEST(CadWindowStyles, SplinePickedAlongItsCourseBeforeAnyPaint)
{
    geom::Nurbs course;
    std::unique_ptr<Document> doc = zigzagSpline(40, course);
    Entity* spline = doc->ModelSpace().Item(0);
    const std::vector<Pt2> dense = geom::nurbsPoints(course, 16);
    const Pt2 offCourse{19.5, 0}; // on the chord of its ends, y = 0
    double away = HUGE_VAL; // from the course, to within its steps of a tenth or so
    for (const Pt2& q : dense)
        away = std::min(away, std::hypot(q.x - offCourse.x, q.y - offCourse.y));
    ASSERT_GT(away, 0.6);
    const struct {
        const char* what;
        Pt2 at;
        Entity* found;
    } cases[] = {
        {"on its course", dense[dense.size() / 3], spline},
        {"on its course further on", dense[dense.size() * 2 / 3], spline},
        {"on the chord of its ends, away from its course", offCourse, nullptr},
    };
    for (const auto& c : cases) {
        DrawingScene scene;
        scene.setDocument(doc.get());
        EXPECT_TRUE(scene.extents().valid()) << c.what;
        EXPECT_EQ(scene.pick({c.at.x, c.at.y, 0}, 0.05), c.found) << c.what;
    }
}
