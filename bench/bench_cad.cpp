// The embedded CAD host on a large drawing: DXF load and save of 200,000
// entities (and ezdxf's read and write of the same file, when python3 has
// it), select-all with a layer filter, a small window-polygon selection.
#include "big_drawing.h"
#include "cad/cad.h"
#include "cad/host/cmd_commands.h"
#include "cad/model/geom_snap.h"

#include "process_memory.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kelvor::cad;

namespace {

using kelvor::bench::bigDrawing;
using kelvor::bench::kEntities;

// KELVOR_BENCH_DXF names a drawing kept between runs (written when it is
// missing), so that a run measured from outside (/usr/bin/time -v) holds
// only the work under test. KELVOR_BENCH_SAVED keeps what BM_SaveDxf
// wrote, so that two builds' bytes out of one drawing can be compared.
struct Files {
    QTemporaryDir dir;
    QString kept = qEnvironmentVariable("KELVOR_BENCH_DXF");
    QString saved = qEnvironmentVariable("KELVOR_BENCH_SAVED");
    QString path() const { return kept.isEmpty() ? dir.filePath(QStringLiteral("big.dxf")) : kept; }
    QString out() const { return saved.isEmpty() ? dir.filePath(QStringLiteral("out.dxf")) : saved; }
    Files()
    {
        if (!kept.isEmpty() && QFile::exists(kept))
            return;
        auto d = bigDrawing({.cassCodes = true});
        writeDxf(*d, path());
    }
};

Files& files()
{
    static Files f;
    return f;
}

void BM_LoadDxf(benchmark::State& state)
{
    const QString path = files().path();
    for (auto _ : state) {
        auto d = readDxf(path);
        benchmark::DoNotOptimize(d->ModelSpace().Count());
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_LoadDxf)->Unit(benchmark::kMillisecond);

void BM_SaveDxf(benchmark::State& state)
{
    auto d = readDxf(files().path());
    const QString out = files().out();
    for (auto _ : state)
        writeDxf(*d, out);
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_SaveDxf)->Unit(benchmark::kMillisecond);

// One open and save as a person does it; peak_extra_MB is what it needed
// above the process's size before.
void BM_OpenSave(benchmark::State& state)
{
    const QString path = files().path();
    const QString out = files().dir.filePath(QStringLiteral("saved.dxf"));
    kelvor::bench::resetPeakRss();
    const double baseKb = kelvor::bench::statusKb("VmRSS:");
    for (auto _ : state) {
        auto d = readDxf(path);
        writeDxf(*d, out);
    }
    state.counters["file_MB"] = double(QFile(path).size()) / 1048576.0;
    state.counters["peak_extra_MB"] = (kelvor::bench::statusKb("VmHWM:") - baseKb) / 1024.0;
}
BENCHMARK(BM_OpenSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EzdxfReadWrite(benchmark::State& state)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString script = QStringLiteral("import sys, ezdxf\nezdxf.readfile(sys.argv[1]).saveas(sys.argv[2])\n");
    const QString out = files().dir.filePath(QStringLiteral("ezdxf.dxf"));
    for (auto _ : state) {
        QProcess p;
        p.start(python, {QStringLiteral("-c"), script, files().path(), out});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("python3 with ezdxf not available");
            return;
        }
    }
}
BENCHMARK(BM_EzdxfReadWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The first window selection after opening: the index is built inside.
void BM_FirstWindowSelection(benchmark::State& state)
{
    const std::vector<double> poly{539000, 2556000, 0, 539100, 2556000, 0, 539100, 2556100, 0, 539000, 2556100, 0};
    for (auto _ : state) {
        state.PauseTiming();
        auto d = readDxf(files().path());
        state.ResumeTiming();
        SelectionSet& s = ScratchSelectionSet(*d, QStringLiteral("text"));
        s.SelectByPolygon(SelectWindowPolygon, poly);
        benchmark::DoNotOptimize(s.Count());
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstWindowSelection)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SelectAllByLayer(benchmark::State& state)
{
    auto d = readDxf(files().path());
    const SelectionFilter f = BuildFilter({0, QStringLiteral("LWPOLYLINE"), 8, QStringLiteral("jmd,DGX")});
    for (auto _ : state) {
        SelectionSet& s = ScratchSelectionSet(*d, QStringLiteral("text"));
        s.Select(SelectAll, {}, {}, f);
        benchmark::DoNotOptimize(s.Count());
    }
}
BENCHMARK(BM_SelectAllByLayer)->Unit(benchmark::kMillisecond);

void BM_WindowPolygonSmall(benchmark::State& state)
{
    auto d = readDxf(files().path());
    // a 100 m square: about 1/10,000 of the drawing
    const std::vector<double> poly{539000, 2556000, 0, 539100, 2556000, 0, 539100, 2556100, 0, 539000, 2556100, 0};
    {
        SelectionSet& warm = ScratchSelectionSet(*d, QStringLiteral("text"));
        warm.SelectByPolygon(SelectWindowPolygon, poly); // builds the index once
    }
    for (auto _ : state) {
        SelectionSet& s = ScratchSelectionSet(*d, QStringLiteral("text"));
        s.SelectByPolygon(SelectWindowPolygon, poly);
        benchmark::DoNotOptimize(s.Count());
    }
}
BENCHMARK(BM_WindowPolygonSmall)->Unit(benchmark::kMicrosecond);

void BM_WindowPolygonSmallAfterEdit(benchmark::State& state)
{
    auto d = readDxf(files().path());
    const std::vector<double> poly{539000, 2556000, 0, 539100, 2556000, 0, 539100, 2556100, 0, 539000, 2556100, 0};
    ScratchSelectionSet(*d, QStringLiteral("text")).SelectByPolygon(SelectWindowPolygon, poly);
    Entity* moved = d->ModelSpace().Item(7);
    for (auto _ : state) {
        moved->Move({0, 0, 0}, {0.001, 0, 0}); // one changed entity between selections
        SelectionSet& s = ScratchSelectionSet(*d, QStringLiteral("text"));
        s.SelectByPolygon(SelectWindowPolygon, poly);
        benchmark::DoNotOptimize(s.Count());
    }
}
BENCHMARK(BM_WindowPolygonSmallAfterEdit)->Unit(benchmark::kMicrosecond);

void BM_WindowPolygonScanBaseline(benchmark::State& state)
{
    // what the same window costs when every entity is tested
    auto d = readDxf(files().path());
    const std::vector<Pt2> poly{{539000, 2556000}, {539100, 2556000}, {539100, 2556100}, {539000, 2556100}};
    for (auto _ : state) {
        int n = 0;
        for (Entity* e : d->ModelSpace().entities())
            n += shapeInsidePolygon(e->shape(), poly);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_WindowPolygonScanBaseline)->Unit(benchmark::kMillisecond);

// _-Boundary inside one of the rectangles: the curves near the point are
// searched first, so the trace costs what is near, not the whole drawing.
void BM_BoundaryTrace(benchmark::State& state)
{
    Application app;
    registerEditingCommands(app);
    Document& d = app.DocumentsOpen(files().path());
    const Point corner = d.ModelSpace().Item(1)->Coordinate(0);
    const QString text = QStringLiteral("_-BOUNDARY\r%1,%2\r\r").arg(corner.x + 5, 0, 'f', 3).arg(corner.y + 4, 0, 'f', 3);
    const int before = d.ModelSpace().Count();
    for (auto _ : state) {
        d.SendCommand(text);
        if (d.ModelSpace().Count() == before) {
            state.SkipWithError("no boundary around the point");
            break;
        }
        Entity* traced = d.ModelSpace().Item(d.ModelSpace().Count() - 1);
        benchmark::DoNotOptimize(traced->Area());
        traced->Delete();
    }
}
BENCHMARK(BM_BoundaryTrace)->Unit(benchmark::kMicrosecond);

// One running snap of a pick near a line's end with OSMODE 675.
void BM_Snap(benchmark::State& state)
{
    auto d = readDxf(files().path());
    const Point end = d->ModelSpace().Item(0)->StartPoint();
    for (auto _ : state)
        benchmark::DoNotOptimize(findSnap(*d, {end.x + 0.2, end.y + 0.1, 0}, 675, 1.0));
}
BENCHMARK(BM_Snap)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
