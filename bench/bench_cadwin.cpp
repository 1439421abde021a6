// The CAD host window on a large drawing: the first paint of 200,000
// entities (flattening them into the paint cache included), a repaint,
// pans at full extents and at street scale, a crossing over the whole
// drawing with MOVE on what it caught, and MOVE, ROTATE and U of the whole
// drawing typed at the window beside the same on the host alone; ALL
// typed at the window's selection up to the next question; what an
// open holds in memory for each entity; the first paint of sheets of
// notes, English and Chinese, and of one just opened; a sheet of long
// splines painted beside its open.
#include "big_drawing.h"
#include "cad/cad.h"
#include "cad/dxf/dxf.h"
#include "cad/cmdline/input_source.h"
#include "cad/model/undo.h"
#include "cad/ui/cad_scene.h"
#include "cad/ui/cad_view.h"
#include "cad/ui/cad_window.h"
#include "platform/scripted.h"
#include "foreign_drawing.h"
#include "process_memory.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <deque>
#include <map>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

using kelvor::bench::bigDrawing;
using kelvor::bench::fillBigDrawing;
using kelvor::bench::kEntities;
using kelvor::bench::Scatter;

Document& drawing()
{
    static std::unique_ptr<Document> d = bigDrawing({.colouredLayers = true});
    return *d;
}

constexpr int kWidth = 1600, kHeight = 1000;

ViewTransform extentsView(DrawingScene& scene)
{
    ViewTransform v;
    v.width = kWidth;
    v.height = kHeight;
    v.fit(scene.extents());
    return v;
}

void paint(DrawingScene& scene, const ViewTransform& v, QImage& image)
{
    image.fill(Qt::black);
    QPainter p(&image);
    scene.render(p, v);
}

void BM_FirstPaint(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    {
        // the process's first paint sets fonts up once; not what is measured
        DrawingScene warm;
        warm.setDocument(&drawing());
        paint(warm, extentsView(warm), image);
    }
    for (auto _ : state) {
        DrawingScene scene;
        scene.setDocument(&drawing());
        paint(scene, extentsView(scene), image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

// A fresh scene's first paint of doc at its extents, each iteration, after
// one paint that warms the fonts and the caches.
void firstPaints(benchmark::State& state, Document& doc)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    {
        DrawingScene warm;
        warm.setDocument(&doc);
        paint(warm, extentsView(warm), image);
    }
    for (auto _ : state) {
        DrawingScene scene;
        scene.setDocument(&doc);
        paint(scene, extentsView(scene), image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same sheet with its texts as multi-line notes (a colour code, words
// wrapped at the box, a second paragraph, a stacked exponent): each laid
// out as its first paint makes its item.
void BM_FirstPaintNotes(benchmark::State& state)
{
    static std::unique_ptr<Document> notes = bigDrawing({.colouredLayers = true, .notes = true});
    firstPaints(state, *notes);
}
BENCHMARK(BM_FirstPaintNotes)->Unit(benchmark::kMillisecond);

// A sheet of notes alone (args: how many; English 0, Chinese 1), each
// wrapped onto four or five lines as its first paint lays it out.
void BM_FirstPaintNoteSheet(benchmark::State& state)
{
    const std::unique_ptr<Document> notes = kelvor::bench::noteSheet(int(state.range(0)), state.range(1) == 1);
    firstPaints(state, *notes);
}
BENCHMARK(BM_FirstPaintNoteSheet)
    ->Args({kEntities / 8, 1})
    ->Args({kEntities / 4, 1})
    ->Args({kEntities / 2, 0})
    ->Args({kEntities / 2, 1})
    ->Unit(benchmark::kMillisecond);

// A sheet of Chinese notes opened from its file, then painted once at its
// extents (args: how many): the paint timed alone, which should grow as the
// sheet does and find each note laid out by the open; peak_MB the most the
// open and the paint needed together.
void BM_OpenThenPaintNotes(benchmark::State& state)
{
    const QByteArray dxf = dxfBytes(*kelvor::bench::noteSheet(int(state.range(0)), true));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    {
        const std::unique_ptr<Document> few = kelvor::bench::noteSheet(100, true);
        DrawingScene warm;
        warm.setDocument(few.get());
        paint(warm, extentsView(warm), image);
    }
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kelvor::bench::resetPeakRss();
        const double before = kelvor::bench::statusKb("VmRSS:");
        std::unique_ptr<Document> doc = readDxfBytes(dxf);
        auto scene = std::make_unique<DrawingScene>();
        state.ResumeTiming();
        scene->setDocument(doc.get());
        paint(*scene, extentsView(*scene), image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        peak = (kelvor::bench::statusKb("VmHWM:") - before) / 1024.0;
        scene.reset();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_OpenThenPaintNotes)
    ->Arg(kEntities / 8)
    ->Arg(kEntities / 4)
    ->Arg(kEntities / 2)
    ->Unit(benchmark::kMillisecond);

// A sheet of as many entities as a file holds them: a quarter each lines,
// solid hatches, hatches in ANSI31 (named, as the pattern's lines are
// often left out) and cubic splines by their control points, spread as the
// big drawing's are.
const QByteArray& hatchedSheetDxf()
{
    static const QByteArray bytes = [] {
        QByteArray dxf = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
        auto put = [&dxf](int code, const QByteArray& value) {
            dxf += QByteArray::number(code).rightJustified(3, ' ') + "\r\n" + value + "\r\n";
        };
        auto num = [](double v) { return QByteArray::number(v, 'f', 3); };
        Scatter rnd;
        for (int i = 0; i < kEntities; ++i) {
            const double x = 534000 + rnd(), y = 2551000 + rnd();
            switch (i % 4) {
            case 0:
                put(0, "LINE");
                put(8, "0");
                for (auto [c, v] : {std::pair{10, x}, {20, y}, {11, x + 5}, {21, y + 3}})
                    put(c, num(v));
                break;
            case 1:
            case 2:
                put(0, "HATCH");
                put(8, "0");
                put(2, i % 4 == 1 ? "SOLID" : "ANSI31");
                put(70, i % 4 == 1 ? "1" : "0");
                put(71, "0");
                put(91, "1");
                put(92, "2");
                put(72, "0");
                put(73, "1");
                put(93, "4");
                for (auto [u, v] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 8.0}, {0.0, 8.0}}) {
                    put(10, num(x + u));
                    put(20, num(y + v));
                }
                put(97, "0");
                put(75, "0");
                put(76, "1");
                if (i % 4 == 2) {
                    put(52, "0");
                    put(41, "1");
                    put(77, "0");
                    put(78, "0");
                }
                put(98, "0");
                break;
            default:
                put(0, "SPLINE");
                put(8, "0");
                put(70, "8");
                put(71, "3");
                put(72, "8");
                put(73, "4");
                put(74, "0");
                for (double k : {0, 0, 0, 0, 1, 1, 1, 1})
                    put(40, num(k));
                for (auto [u, v] : {std::pair{0.0, 0.0}, {3.0, 6.0}, {7.0, -2.0}, {10.0, 4.0}}) {
                    put(10, num(x + u));
                    put(20, num(y + v));
                }
                break;
            }
        }
        dxf += "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
        return dxf;
    }();
    return bytes;
}

Document& hatchedSheet()
{
    static std::unique_ptr<Document> d = readDxfBytes(hatchedSheetDxf());
    return *d;
}

void BM_FirstPaintHatchesSplines(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    {
        DrawingScene warm;
        warm.setDocument(&hatchedSheet());
        paint(warm, extentsView(warm), image);
    }
    for (auto _ : state) {
        DrawingScene scene;
        scene.setDocument(&hatchedSheet());
        paint(scene, extentsView(scene), image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FirstPaintHatchesSplines)->Unit(benchmark::kMillisecond);

// What a drawing opened from its file holds in memory for each entity:
// the big drawing as saved (arg 0) and the sheet of hatches and splines
// (arg 1), the resident size's growth over the open.
void BM_OpenBytesPerEntity(benchmark::State& state)
{
    const QByteArray dxf = state.range(0) == 0 ? dxfBytes(drawing()) : hatchedSheetDxf();
    double bytes = 0;
    for (auto _ : state) {
        kelvor::bench::resetPeakRss();
        const double before = kelvor::bench::statusKb("VmRSS:");
        std::unique_ptr<Document> d = readDxfBytes(dxf);
        kelvor::bench::resetPeakRss();
        bytes = (kelvor::bench::statusKb("VmRSS:") - before) * 1024;
        benchmark::DoNotOptimize(d->ModelSpace().Count());
    }
    state.counters["bytes_per_entity"] = bytes / kEntities;
}
BENCHMARK(BM_OpenBytesPerEntity)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A sheet of many layers, each in a true colour, a line on each (the
// layers' count the argument): its open, and its first paint, which should
// grow as the drawing does.
const QByteArray& manyLayers(int layers)
{
    static std::map<int, QByteArray> made;
    auto it = made.find(layers);
    if (it == made.end())
        it = made.emplace(layers, kelvor::bench::manyLayersDxf(layers)).first;
    return it->second;
}

void BM_ManyLayersOpen(benchmark::State& state)
{
    const QByteArray& dxf = manyLayers(int(state.range(0)));
    kelvor::bench::resetPeakRss();
    const double before = kelvor::bench::statusKb("VmHWM:");
    for (auto _ : state) {
        std::unique_ptr<Document> d = readDxfBytes(dxf);
        benchmark::DoNotOptimize(d->ModelSpace().Count());
    }
    state.counters["peak_MB"] = (kelvor::bench::statusKb("VmHWM:") - before) / 1024.0;
}
BENCHMARK(BM_ManyLayersOpen)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ManyLayersFirstPaint(benchmark::State& state)
{
    std::unique_ptr<Document> d = readDxfBytes(manyLayers(int(state.range(0))));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    kelvor::bench::resetPeakRss();
    const double before = kelvor::bench::statusKb("VmHWM:");
    for (auto _ : state) {
        DrawingScene scene;
        scene.setDocument(d.get());
        paint(scene, extentsView(scene), image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["peak_MB"] = (kelvor::bench::statusKb("VmHWM:") - before) / 1024.0;
    if (const QString dir = qEnvironmentVariable("KELVOR_BENCH_PICTURE"); !dir.isEmpty())
        image.save(QDir(dir).filePath(QStringLiteral("many_layers_%1.png").arg(state.range(0))));
}
BENCHMARK(BM_ManyLayersFirstPaint)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The sheet of 2,000 splines of 1,000 control points each that bench_cad
// opens (ezdxf_drawing.py), opened and painted at its extents (arg 0), or
// painted so, untimed, and then at a tenth of its width about its middle
// (arg 1). Beside the paint's CPU stand its open's (open_cpu_s) and the
// paint's as a part of it (vs_open); the peaks are above the process
// before the open: the open's (open_peak_MB) and the paint's (peak_MB),
// its drawing held included, and the paint's own (paint_extra_MB).
// KELVOR_BENCH_PICTURE names a folder the pictures are saved into.
void BM_SplineSheetPaint(benchmark::State& state)
{
    const QString path = kelvor::bench::foreignDrawing(state, kelvor::bench::splineSheet(2000), 1000);
    if (path.isEmpty())
        return;
    const bool zoom = state.range(0) == 1;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::black); // its pages are the process's before the open
    double openCpu = 0, openPeak = 0, peak = 0, extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kelvor::bench::resetPeakRss();
        const double base = kelvor::bench::statusKb("VmRSS:");
        const double cpu0 = kelvor::bench::threadCpuSeconds();
        std::unique_ptr<Document> d = readDxf(path);
        openCpu = kelvor::bench::threadCpuSeconds() - cpu0;
        openPeak = kelvor::bench::statusKb("VmHWM:") - base;
        auto scene = std::make_unique<DrawingScene>();
        scene->setDocument(d.get());
        ViewTransform v;
        if (zoom) {
            v = extentsView(*scene);
            paint(*scene, v, image);
            v.scale *= 10;
        }
        kelvor::bench::resetPeakRss();
        const double before = kelvor::bench::statusKb("VmRSS:");
        state.ResumeTiming();
        if (!zoom)
            v = extentsView(*scene); // the extents are the first paint's to find
        paint(*scene, v, image);
        state.PauseTiming();
        peak = kelvor::bench::statusKb("VmHWM:") - base;
        extra = kelvor::bench::statusKb("VmHWM:") - before;
        if (const QString dir = qEnvironmentVariable("KELVOR_BENCH_PICTURE"); !dir.isEmpty())
            image.save(QDir(dir).filePath(zoom ? QStringLiteral("splines_zoom.png") : QStringLiteral("splines_extents.png")));
        scene.reset();
        d.reset();
        state.ResumeTiming();
    }
    state.counters["open_cpu_s"] = openCpu;
    state.counters["vs_open"] =
        benchmark::Counter(openCpu, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["open_peak_MB"] = openPeak / 1024;
    state.counters["peak_MB"] = peak / 1024;
    state.counters["paint_extra_MB"] = extra / 1024;
}
BENCHMARK(BM_SplineSheetPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RepaintExtents(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    DrawingScene scene;
    scene.setDocument(&drawing());
    const ViewTransform v = extentsView(scene);
    paint(scene, v, image);
    for (auto _ : state)
        paint(scene, v, image);
    state.counters["drawn"] = scene.lastStats().drawn;
}
BENCHMARK(BM_RepaintExtents)->Unit(benchmark::kMillisecond);

// One drag step of 40 pixels right, painted in full.
void pan(benchmark::State& state, double metresAcross)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    DrawingScene scene;
    scene.setDocument(&drawing());
    ViewTransform v = extentsView(scene);
    v.scale = kWidth / metresAcross;
    const double startX = v.cx;
    paint(scene, v, image);
    int step = 0;
    for (auto _ : state) {
        v.cx = startX - (step++ % 50) * 40 / v.scale;
        paint(scene, v, image);
    }
    state.counters["drawn"] = scene.lastStats().drawn;
    state.counters["texts"] = scene.lastStats().texts;
}

void BM_PanExtents(benchmark::State& state) { pan(state, 10000); }
BENCHMARK(BM_PanExtents)->Unit(benchmark::kMillisecond);

void BM_PanDistrict(benchmark::State& state) { pan(state, 1500); }
BENCHMARK(BM_PanDistrict)->Unit(benchmark::kMillisecond);

void BM_PanStreet(benchmark::State& state) { pan(state, 300); }
BENCHMARK(BM_PanStreet)->Unit(benchmark::kMillisecond);

// An edit between two paints: one entity moved, the cache mends it alone.
void BM_RepaintAfterEdit(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    Document& d = drawing();
    DrawingScene scene;
    scene.setDocument(&d);
    ViewTransform v = extentsView(scene);
    v.scale = kWidth / 300.0;
    paint(scene, v, image);
    Entity* moved = d.ModelSpace().Item(7);
    for (auto _ : state) {
        moved->Move({0, 0, 0}, {0.001, 0, 0});
        scene.entityChanged(moved, false);
        paint(scene, v, image);
    }
}
BENCHMARK(BM_RepaintAfterEdit)->Unit(benchmark::kMillisecond);

// The person at the window: the answers given, in order.
class Answers : public InputSource {
public:
    std::deque<Input> given;
    Input next(Asking, const QString&) override
    {
        if (given.empty())
            return Input{};
        Input a = std::move(given.front());
        given.pop_front();
        return a;
    }
};

// A crossing over every entity, as the window takes it, then MOVE given
// that set whole; per entity it should cost the same on
// a tenth of the drawing as on all of it.
void BM_CrossingThenMove(benchmark::State& state)
{
    Application app;
    registerEditingCommands(app);
    Document& d = app.ActiveDocument();
    fillBigDrawing(&d, {});
    while (d.ModelSpace().Count() > state.range(0))
        d.ModelSpace().Item(d.ModelSpace().Count() - 1)->Delete();
    d.history().clear();
    auto answers = std::make_unique<Answers>();
    Answers& person = *answers;
    app.setInputSource(std::move(answers));
    DrawingScene scene;
    scene.setDocument(&d);
    Box all = scene.extents();
    all.add(all.minX - 1, all.minY - 1);
    all.add(all.maxX + 1, all.maxY + 1);
    for (auto _ : state) {
        Input set = Input::of(Input::Kind::Selection);
        set.shown = true;
        ObjectSelector crossing(d); // as the window takes a box dragged to the left
        crossing.box({all.maxX, all.maxY, 0}, {all.minX, all.minY, 0});
        for (Entity* e : crossing.chosen())
            set.selection.push_back(e->handleValue());
        person.given = {set, Input::typed(QStringLiteral("0,0")), Input::typed(QStringLiteral("0.001,0"))};
        app.runCommandText(d, QStringLiteral("MOVE\r"));
        state.PauseTiming();
        d.history().clear(); // each move on its own: the history's growth is not measured here
        state.ResumeTiming();
    }
    state.counters["per_entity"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrossingThenMove)->Arg(kEntities / 10)->Arg(kEntities)->Unit(benchmark::kMillisecond);

// The host with its editing commands over the whole drawing, its history
// clear; its window, once asked for, shown at the benchmarks' size.
struct BigHost {
    Application app;
    AnswerQueue answers;
    ScriptedUi ui{answers};
    std::unique_ptr<CadHostWindow> win;
    BigHost()
    {
        registerEditingCommands(app);
        fillBigDrawing(&doc(), {});
        doc().history().clear();
    }
    Document& doc() { return app.ActiveDocument(); }
    CadHostWindow& window()
    {
        win = std::make_unique<CadHostWindow>(app, ui);
        app.setRunning(true);
        app.setVisible(true);
        win->resize(kWidth, kHeight);
        QApplication::processEvents();
        return *win;
    }
};

// MOVE, ROTATE, U and REDO of ALL on the whole drawing: typed at the host window
// (the window told of the set as one motion, its progress shown past half a
// second) and painted once in full when done, or run on the host alone. The
// window's own cost is the first less the second and the repaint
// (BM_RepaintExtents).
enum class EditAll { Move, Rotate, Undo, Redo };
void BM_EditAll(benchmark::State& state, EditAll which, bool inWindow)
{
    BigHost host;
    Document& d = host.doc();
    CadHostWindow* win = inWindow ? &host.window() : nullptr;
    if (win)
        benchmark::DoNotOptimize(win->view()->renderImage().constBits()); // the drawing as the person sees it
    const QString move = QStringLiteral("MOVE\rALL\r\r0,0\r0.001,0\r"),
                  rotate = QStringLiteral("ROTATE\rALL\r\r539000,2556000\r0.001\r"), undo = QStringLiteral("U\r"),
                  redo = QStringLiteral("REDO\r");
    auto run = [&](const QString& text) {
        if (!win) {
            host.app.runCommandText(d, text);
            return;
        }
        win->runMenuMacro(text);
        benchmark::DoNotOptimize(win->view()->renderImage().constBits());
    };
    for (auto _ : state) {
        if (which == EditAll::Undo || which == EditAll::Redo) {
            state.PauseTiming();
            run(move);
            if (which == EditAll::Redo)
                run(undo);
            state.ResumeTiming();
        }
        run(which == EditAll::Move ? move : which == EditAll::Rotate ? rotate : which == EditAll::Undo ? undo : redo);
        state.PauseTiming();
        d.history().clear(); // each on its own: the history's growth is not measured here
        state.ResumeTiming();
    }
    state.counters["entities"] = double(d.ModelSpace().Count());
}
BENCHMARK_CAPTURE(BM_EditAll, MoveOnHost, EditAll::Move, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditAll, MoveInWindow, EditAll::Move, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditAll, RotateOnHost, EditAll::Rotate, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditAll, RotateInWindow, EditAll::Rotate, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditAll, UndoMoveOnHost, EditAll::Undo, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditAll, UndoMoveInWindow, EditAll::Undo, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditAll, RedoMoveOnHost, EditAll::Redo, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditAll, RedoMoveInWindow, EditAll::Redo, true)->Unit(benchmark::kMillisecond);

// ALL typed at MOVE's question on the whole drawing and seen, then Enter,
// up to the base point's question, given up there: what a person waits
// through to select everything, the highlight of all painted and the next
// question shown. Each step runs once its paints are done, as a person's
// keys come after what they look at.
void BM_SelectAllInWindow(benchmark::State& state)
{
    BigHost host;
    CadHostWindow& win = host.window();
    const auto type = [&](const QString& line) {
        win.commandInput()->setText(line);
        emit win.commandInput()->returnPressed();
        QApplication::processEvents();
    };
    QObject::connect(&win, &CadHostWindow::questionAsked, &win, [&](Asking asking) {
        QTimer::singleShot(0, &win, [&, asking] {
            if (asking != Asking::Select) {
                win.runMenuMacro(QStringLiteral("\x1b"));
                return;
            }
            type(QStringLiteral("ALL"));
            type(QString());
        });
    });
    for (auto _ : state)
        type(QStringLiteral("MOVE"));
    state.counters["entities"] = double(host.doc().ModelSpace().Count());
}
BENCHMARK(BM_SelectAllInWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
