// The embedded CAD host on a large drawing: DXF load and save of 200,000
// entities (and ezdxf's read and write of the same file, when python3 has
// it), select-all with a layer filter, a small window-polygon selection;
// the open of drawings as another program writes them, with the memory each
// entity holds, beside a reader that keeps nothing (dxflib, when present);
// the open of a sheet of notes beside that of the same strings as texts;
// one spline of a sheet of them flattened, and the sheet's splines boxed.
#include "big_drawing.h"
#include "cad/cad.h"
#include "cad/host/cmd_commands.h"
#include "cad/model/entity_kinds.h"
#include "cad/model/geom_snap.h"
#include "cad/model/geom_spline.h"

#include "foreign_drawing.h"
#include "process_memory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#ifdef KELVOR_BENCH_DXFLIB
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif

using namespace kelvor::cad;

namespace {

using kelvor::bench::bigDrawing;
using kelvor::bench::foreignDrawing;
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

// Opens `path` and saves it as `out` each round; peak_extra_MB is what that
// needed above the process's size before.
void openAndSave(benchmark::State& state, const QString& path, const QString& out)
{
    kelvor::bench::resetPeakRss();
    const double baseKb = kelvor::bench::statusKb("VmRSS:");
    for (auto _ : state) {
        auto d = readDxf(path);
        writeDxf(*d, out);
    }
    state.counters["peak_extra_MB"] = (kelvor::bench::statusKb("VmHWM:") - baseKb) / 1024.0;
}

// One open and save as a person does it; peak_extra_MB is what it needed
// above the process's size before.
void BM_OpenSave(benchmark::State& state)
{
    const QString path = files().path();
    openAndSave(state, path, files().dir.filePath(QStringLiteral("saved.dxf")));
    state.counters["file_MB"] = double(QFile(path).size()) / 1048576.0;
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

// One open of the drawing; bytes_per_<unit> is what the drawing holds once
// open, peak_per_<unit> the most the open needed on the way; user_s and
// sys_s the process's CPU in user space and in the kernel for it.
void measureOpen(benchmark::State& state, const QString& path, double units, const char* unit)
{
    double held = 0, peak = 0;
    kelvor::bench::CpuTimes cpu;
    for (auto _ : state) {
        state.PauseTiming();
        kelvor::bench::resetPeakRss();
        const double before = kelvor::bench::statusKb("VmRSS:");
        const kelvor::bench::CpuTimes start = kelvor::bench::cpuTimes();
        state.ResumeTiming();
        auto d = readDxf(path);
        state.PauseTiming();
        cpu = kelvor::bench::cpuTimes() - start;
        peak = (kelvor::bench::statusKb("VmHWM:") - before) * 1024;
        kelvor::bench::resetPeakRss();
        held = (kelvor::bench::statusKb("VmRSS:") - before) * 1024;
        benchmark::DoNotOptimize(d->ModelSpace().Count());
        d.reset();
        state.ResumeTiming();
    }
    state.counters[std::string("bytes_per_") + unit] = held / units;
    state.counters[std::string("peak_per_") + unit] = peak / units;
    state.counters["file_MB"] = double(QFile(path).size()) / 1048576.0;
    state.counters["user_s"] = cpu.user;
    state.counters["sys_s"] = cpu.system;
    state.counters["page_faults"] = cpu.faults;
}

// Lines, closed polylines and texts with extended data: args entities,
// Chinese texts (1) or plain ones (0).
void BM_OpenForeignSheet(benchmark::State& state)
{
    const QString kind = state.range(1) ? QStringLiteral("sheet-cn") : QStringLiteral("sheet");
    const QString path = foreignDrawing(state, kind, int(state.range(0)));
    if (!path.isEmpty())
        measureOpen(state, path, double(state.range(0)), "entity");
}
BENCHMARK(BM_OpenForeignSheet)
    ->ArgsProduct({{200000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A sheet of notes as a file holds them (args: how many; the same strings
// as single-line texts 0, as multi-line notes wrapped onto four lines 1),
// each measured as the open measures it.
void BM_OpenNotes(benchmark::State& state)
{
    static QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("notes-%1-%2.dxf").arg(state.range(0)).arg(state.range(1)));
    if (!QFile::exists(path))
        writeDxf(*kelvor::bench::noteSheet(int(state.range(0)), true, state.range(1) == 0), path);
    measureOpen(state, path, double(state.range(0)), "entity");
}
BENCHMARK(BM_OpenNotes)
    ->Args({kEntities / 2, 0})
    ->Args({kEntities / 2, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Open and save of the ezdxf-written sheet (arg: its entities), and ezdxf's
// readfile and saveas of the same file, timed by the CPU python spends
// (bench/open_save_ratio.sh prints the one over the other).
void BM_OpenSaveForeignSheet(benchmark::State& state)
{
    const QString path = foreignDrawing(state, QStringLiteral("sheet"), int(state.range(0)));
    if (path.isEmpty())
        return;
    openAndSave(state, path, files().dir.filePath(QStringLiteral("foreign-saved.dxf")));
}
BENCHMARK(BM_OpenSaveForeignSheet)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_EzdxfOpenSaveForeignSheet(benchmark::State& state)
{
    const QString path = foreignDrawing(state, QStringLiteral("sheet"), int(state.range(0)));
    if (path.isEmpty())
        return;
    const QString script = QStringLiteral("import sys, ezdxf\nezdxf.readfile(sys.argv[1]).saveas(sys.argv[2])\n");
    const QString out = files().dir.filePath(QStringLiteral("foreign-ezdxf.dxf"));
    const auto childCpu = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    for (auto _ : state) {
        const double before = childCpu();
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, out});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("python3 with ezdxf not available");
            return;
        }
        state.SetIterationTime(childCpu() - before);
    }
}
BENCHMARK(BM_EzdxfOpenSaveForeignSheet)->Arg(200000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_OpenForeignHatches(benchmark::State& state)
{
    const QString path = foreignDrawing(state, QStringLiteral("hatches"), int(state.range(0)));
    if (!path.isEmpty())
        measureOpen(state, path, double(state.range(0)), "hatch");
}
BENCHMARK(BM_OpenForeignHatches)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same million control points and more as splines of a thousand, of
// a quarter and of four thousand: args splines, control points each.
void splineSheets(benchmark::internal::Benchmark* b)
{
    b->Args({2000, 1000})->Args({1000, 1000})->Args({4000, 250})->Args({250, 4000});
}

void BM_OpenForeignSplines(benchmark::State& state)
{
    const QString path = foreignDrawing(state, kelvor::bench::splineSheet(int(state.range(0))), int(state.range(1)));
    if (!path.isEmpty())
        measureOpen(state, path, double(state.range(0)) * double(state.range(1)), "control_point");
}
BENCHMARK(BM_OpenForeignSplines)->Apply(splineSheets)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef KELVOR_BENCH_DXFLIB
// dxflib's parse of the drawing at path into nothing, each iteration.
void dxflibReads(benchmark::State& state, const QString& path)
{
    const std::string name = QFile::encodeName(path).toStdString();
    for (auto _ : state) {
        DL_CreationAdapter nothing;
        DL_Dxf dxf;
        if (!dxf.in(name, &nothing)) {
            state.SkipWithError("dxflib could not read the drawing");
            return;
        }
    }
}

// dxflib reading the same sheet into a creation interface that keeps nothing:
// the cost of the file's parse alone.
void BM_DxflibReadForeignSheet(benchmark::State& state)
{
    const QString kind = state.range(1) ? QStringLiteral("sheet-cn") : QStringLiteral("sheet");
    const QString path = foreignDrawing(state, kind, int(state.range(0)));
    if (path.isEmpty())
        return;
    dxflibReads(state, path);
}
BENCHMARK(BM_DxflibReadForeignSheet)
    ->ArgsProduct({{200000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// And the sheets of splines, as BM_OpenForeignSplines reads them.
void BM_DxflibReadForeignSplines(benchmark::State& state)
{
    const QString path = foreignDrawing(state, kelvor::bench::splineSheet(int(state.range(0))), int(state.range(1)));
    if (path.isEmpty())
        return;
    dxflibReads(state, path);
}
BENCHMARK(BM_DxflibReadForeignSplines)->Apply(splineSheets)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

// One of the sheet's splines as ezdxf_drawing.py makes it: a thousand
// control points a unit apart, wavering three units across.
geom::Nurbs sheetSpline()
{
    geom::Nurbs c;
    c.knots.assign(3, 0.0);
    for (int k = 0; k < 998; ++k)
        c.knots.push_back(k);
    c.knots.insert(c.knots.end(), 3, 997.0);
    for (int k = 0; k < 1000; ++k)
        c.controls.push_back({7024.721 + k, 3513.02 + (k * 7919 % 13) / 4.0});
    return c;
}

// That spline flattened as the sheet's first paint flattens it (its
// extents: a pixel some ten units) and as a zoom to a tenth of it does.
void BM_FlattenSheetSpline(benchmark::State& state)
{
    const geom::Nurbs c = sheetSpline();
    const double tol = state.range(0) == 0 ? 2 : 0.25;
    std::vector<Pt2> out;
    for (auto _ : state) {
        out.clear();
        geom::flatten(c, tol, {}, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = double(out.size());
}
BENCHMARK(BM_FlattenSheetSpline)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The box of each spline of a sheet of twenty as read, from the numbers
// its groups hold: what a first paint reads to place them.
void BM_SheetSplineBoxes(benchmark::State& state)
{
    const QString path = foreignDrawing(state, kelvor::bench::splineSheet(20), 1000);
    if (path.isEmpty())
        return;
    const std::unique_ptr<Document> d = readDxf(path);
    const std::vector<Entity*> splines = d->ModelSpace().entities();
    for (auto _ : state)
        for (const Entity* e : splines)
            benchmark::DoNotOptimize(rowOf(*e).box(*e));
}
BENCHMARK(BM_SheetSplineBoxes)->Unit(benchmark::kMicrosecond);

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
