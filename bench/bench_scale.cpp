// Commands at the scale of a district, on generated survey sheets of
// 20,000, 80,000 and 200,000 entities: the opening of each (the measure the
// others are held to), BPOLY at a point in open ground (no region holds
// it) and inside a building, and 对象复制's loop of a copy, a move, a
// colour and a zoom to the extents per entity, beside the same loop without
// the zooms. The BPOLY benchmarks report their growth (BigO) across sizes.
// BM_OpenSheetTexts opens the sheet of ASCII notes (chinese:0) beside the
// one of Chinese notes and a feature code in extended data on every
// polyline (chinese:1): the survey sheet as it really is opens within 1.3
// times the other (real time here; BM_OpenSaveSheetTexts compares open and
// save in CPU time). KELVOR_BENCH_ENTITIES=N runs every benchmark at N, N/4
// and N/10 entities instead (the smoke run, on small sheets).
#include "cad/cad.h"
#include "cad/host/cmd_commands.h"
#include "survey_sheet.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <vector>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

struct Sheet {
    QString path;
    Point openGround, insideBuilding;
};

// Each size and kind written once per run.
const Sheet& sheet(int entities, test::SheetTexts texts = test::SheetTexts::Default)
{
    static QTemporaryDir dir;
    static std::map<std::pair<int, test::SheetTexts>, Sheet> sheets;
    auto it = sheets.find({entities, texts});
    if (it == sheets.end()) {
        test::SurveySheet s = test::surveySheet(entities, texts);
        const QString path = dir.filePath(QStringLiteral("sheet%1_%2.dxf").arg(entities).arg(int(texts)));
        writeDxf(*s.doc, path);
        it = sheets.emplace(std::pair{entities, texts}, Sheet{path, s.openGround, s.insideBuilding}).first;
    }
    return it->second;
}

const std::vector<int> kSizes = [] {
    const int n = qEnvironmentVariableIntValue("KELVOR_BENCH_ENTITIES");
    return n > 0 ? std::vector<int>{n / 10, n / 4, n} : std::vector<int>{20000, 80000, 200000};
}();

void sizes(benchmark::internal::Benchmark* b)
{
    for (int n : kSizes)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_OpenSheet(benchmark::State& state)
{
    const Sheet& s = sheet(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readDxf(s.path)->ModelSpace().Count());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenSheet)->Apply(sizes)->Complexity();

void BM_OpenSheetTexts(benchmark::State& state)
{
    const bool chinese = state.range(1) != 0;
    const Sheet& s = sheet(int(state.range(0)), chinese ? test::SheetTexts::Chinese : test::SheetTexts::Plain);
    for (auto _ : state)
        benchmark::DoNotOptimize(readDxf(s.path)->ModelSpace().Count());
}
BENCHMARK(BM_OpenSheetTexts)->ArgNames({"entities", "chinese"})->Apply([](benchmark::internal::Benchmark* b) {
    for (int n : kSizes)
        b->Args({n, 0})->Args({n, 1});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
});

// The same sheets opened and saved, in CPU time: the Chinese one within 1.5
// times the other.
void BM_OpenSaveSheetTexts(benchmark::State& state)
{
    const bool chinese = state.range(1) != 0;
    const Sheet& s = sheet(int(state.range(0)), chinese ? test::SheetTexts::Chinese : test::SheetTexts::Plain);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("saved.dxf"));
    for (auto _ : state)
        writeDxf(*readDxf(s.path), out);
}
BENCHMARK(BM_OpenSaveSheetTexts)->ArgNames({"entities", "chinese"})->Apply([](benchmark::internal::Benchmark* b) {
    b->Args({kSizes.back(), 0})->Args({kSizes.back(), 1});
    b->Unit(benchmark::kMillisecond);
});

// BPOLY at the point; expects an outline or none, and takes away what it drew.
void boundaryAt(benchmark::State& state, Point Sheet::*where, bool expectOutline)
{
    const Sheet& s = sheet(int(state.range(0)));
    Application app;
    registerEditingCommands(app);
    Document& d = app.DocumentsOpen(s.path);
    const Point p = s.*where;
    const QString text = QStringLiteral("_-BPOLY\r%1,%2\r\r").arg(p.x, 0, 'f', 3).arg(p.y, 0, 'f', 3);
    const int before = d.ModelSpace().Count();
    d.modelCandidates(Box{}); // the spatial index built before, as any first selection builds it
    for (auto _ : state) {
        d.SendCommand(text);
        if ((d.ModelSpace().Count() > before) != expectOutline) {
            state.SkipWithError(expectOutline ? "no outline around the point" : "an outline around open ground");
            break;
        }
        if (expectOutline)
            d.ModelSpace().Item(d.ModelSpace().Count() - 1)->Delete();
    }
    state.SetComplexityN(state.range(0));
}

void BM_BoundaryOpenGround(benchmark::State& state)
{
    boundaryAt(state, &Sheet::openGround, false);
}
BENCHMARK(BM_BoundaryOpenGround)->Apply(sizes)->Complexity(benchmark::oNLogN);

void BM_BoundaryInBuilding(benchmark::State& state)
{
    boundaryAt(state, &Sheet::insideBuilding, true);
}
BENCHMARK(BM_BoundaryInBuilding)->Apply(sizes)->Complexity();

// 对象复制 with everything chosen: state.range(1) says whether each copy
// zooms to the extents.
void BM_ObjectCopy(benchmark::State& state)
{
    const Sheet& s = sheet(int(state.range(0)));
    const bool zoom = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        Application app;
        Document& d = app.DocumentsOpen(s.path);
        const std::vector<Entity*> chosen = d.ModelSpace().entities();
        state.ResumeTiming();
        for (Entity* e : chosen) {
            Entity* copy = e->Copy();
            copy->Move({0, 0, 0}, {2, 0, 0});
            copy->setColor(1);
            if (zoom)
                app.ZoomExtents();
        }
        benchmark::DoNotOptimize(app.view());
        state.PauseTiming();
        d.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ObjectCopy)->ArgNames({"entities", "zoom"})->Args({kSizes[0], 0})->Args({kSizes[0], 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
