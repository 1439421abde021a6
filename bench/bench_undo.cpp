// The undo history on the shared survey-like drawing: U of ERASE ALL
// against the ERASE itself (U should cost at most twice as much), and what
// a history of 1,000 small commands adds to the drawing's memory (under a
// tenth). Then what the history costs by the size of what commands change:
// 100 DIST on a drawing of 50,000 groups against one of none (at most
// twice), a group of every entity at 20,000 and 200,000, ERASE ALL, its U and COPY's U, and their REDO, on 1,000,000
// entities against 200,000 (within 5.5 times; warm and with the caches emptied; beside them, what reading one mark of
// each entity costs), what MOVE ALL and its U add to a drawing of
// 1,000,000 (less than the drawing), and 300 MOVE ALL of 200,000 entities
// (the history stays within its bound). All but that one read run through
// the host's command line, as a person's commands do; report medians of a
// Release build.
#include "big_drawing.h"
#include "cad/cad.h"
#include "cad/host/cmd_commands.h"
#include "cad/model/undo.h"
#include "process_memory.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace kelvor::cad;

namespace {

struct Host {
    Application app;
    Document& doc;
    explicit Host(int entities = kelvor::bench::kEntities)
        : doc(app.ActiveDocument())
    {
        registerEditingCommands(app);
        kelvor::bench::fillBigDrawing(&doc, {.entities = entities});
        doc.history().clear(); // the drawing as opened
    }
    void type(const QString& text)
    {
        app.runCommandText(doc, text);
        app.clearRecords(); // the transcript would grow with every round
    }
};

// 1,000 MOVEs of one entity each; the counters give the drawing's resident
// size, what the history added to it, and that as a percentage.
void BM_HistoryOfSmallCommands(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        kelvor::bench::resetPeakRss();
        const double empty = kelvor::bench::statusKb("VmRSS:");
        auto h = std::make_unique<Host>();
        const std::vector<Entity*> all = h->doc.ModelSpace().entities();
        QStringList moves;
        for (int i = 0; i < 1000; ++i)
            moves << QStringLiteral("MOVE\r(handent \"%1\")\r\r0,0\r1,1\r").arg(all[size_t(i) * all.size() / 1000]->Handle());
        kelvor::bench::resetPeakRss();
        const double drawing = kelvor::bench::statusKb("VmRSS:") - empty;
        state.ResumeTiming();
        for (const QString& m : moves)
            h->type(m);
        state.PauseTiming();
        kelvor::bench::resetPeakRss();
        const double added = kelvor::bench::statusKb("VmRSS:") - empty - drawing;
        state.counters["drawing_kB"] = drawing;
        state.counters["history_kB"] = added;
        state.counters["history_counted_kB"] = double(h->doc.history().memory()) / 1024;
        state.counters["added_percent"] = 100 * added / drawing;
        state.counters["steps"] = h->doc.history().steps();
        h.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryOfSmallCommands)->Unit(benchmark::kMillisecond)->Iterations(1);

// 100 DIST commands on a drawing as saved, each followed by the window's
// question whether it still is; the argument is the number of groups, a
// line each.
void BM_DistWithGroups(benchmark::State& state)
{
    Host h;
    const std::vector<Entity*> all = h.doc.ModelSpace().entities();
    for (int i = 0; i < state.range(0); ++i)
        h.doc.GroupsAdd(QStringLiteral("行%1").arg(i)).AppendItems({all[size_t(i) % all.size()]});
    h.doc.history().clear();
    h.doc.markSaved();
    for (auto _ : state)
        for (int i = 0; i < 100; ++i) {
            h.type(QStringLiteral("DIST\r0,0\r%1,4\r").arg(i));
            benchmark::DoNotOptimize(h.doc.Saved());
        }
    state.counters["groups"] = double(state.range(0));
}
BENCHMARK(BM_DistWithGroups)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond);

// One group of every entity of a drawing of the argument's size, appended
// in one call: the time per entity should not grow with the size.
void BM_GroupOfAll(benchmark::State& state)
{
    Host h(int(state.range(0)));
    const std::vector<Entity*> all = h.doc.ModelSpace().entities();
    int n = 0;
    for (auto _ : state) {
        Group& g = h.doc.GroupsAdd(QStringLiteral("全部%1").arg(n++));
        g.AppendItems(all);
        g.AppendItems(all); // all held already
        benchmark::DoNotOptimize(&g);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(all.size()));
}
BENCHMARK(BM_GroupOfAll)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Reads far more memory than the last-level cache holds, so that what the
// untimed command before left there is gone.
void emptyCaches()
{
    static std::vector<char> other(512 << 20, 1);
    long sum = 0;
    for (size_t i = 0; i < other.size(); i += 64)
        sum += other[i];
    benchmark::DoNotOptimize(sum);
}

// ERASE ALL, its U, and the U of a COPY of all, on a drawing of the
// argument's size; each timed alone. A COPY taken back stays in the drawing,
// deleted, so COPY runs a fixed number of rounds: left to the clock, rounds
// of a few milliseconds each would fill the memory. REDO gives back an ERASE
// ALL or a COPY that U took back, and U then takes it back again untimed.
enum class Bulk { Erase, UndoErase, UndoCopy, RedoErase, RedoCopy };
void BM_BulkEdits(benchmark::State& state, Bulk which, bool cold)
{
    Host h(int(state.range(0)));
    const QString erase = QStringLiteral("ERASE\rALL\r\r"), copy = QStringLiteral("COPY\rALL\r\r0,0\r10,10\r\r"),
                  undo = QStringLiteral("U\r"), redo = QStringLiteral("REDO\r");
    const bool redoing = which == Bulk::RedoErase || which == Bulk::RedoCopy;
    for (auto _ : state) {
        if (which == Bulk::Erase) {
            h.type(erase);
            state.PauseTiming();
            h.type(undo);
            if (cold)
                emptyCaches();
            state.ResumeTiming();
            continue;
        }
        state.PauseTiming();
        h.type(which == Bulk::UndoErase || which == Bulk::RedoErase ? erase : copy);
        if (redoing)
            h.type(undo);
        if (cold)
            emptyCaches();
        state.ResumeTiming();
        if (!redoing) {
            h.type(undo);
            benchmark::DoNotOptimize(h.doc.ModelSpace().Count());
            continue;
        }
        h.type(redo);
        state.PauseTiming();
        h.type(undo);
        state.ResumeTiming();
    }
    state.counters["entities"] = double(state.range(0));
}
BENCHMARK_CAPTURE(BM_BulkEdits, EraseAll, Bulk::Erase, false)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkEdits, UndoEraseAll, Bulk::UndoErase, false)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkEdits, UndoCopyAll, Bulk::UndoCopy, false)->Arg(200000)->Arg(1000000)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkEdits, RedoEraseAll, Bulk::RedoErase, false)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkEdits, RedoCopyAll, Bulk::RedoCopy, false)->Arg(200000)->Arg(1000000)->Iterations(8)->Unit(benchmark::kMillisecond);
// The same with the caches emptied before each: the drawing as a person
// comes back to it, and a 200,000-entity drawing no longer answered from a
// cache that cannot hold the larger one.
BENCHMARK_CAPTURE(BM_BulkEdits, EraseAllCold, Bulk::Erase, true)->Arg(200000)->Arg(1000000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkEdits, UndoEraseAllCold, Bulk::UndoErase, true)->Arg(200000)->Arg(1000000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkEdits, UndoCopyAllCold, Bulk::UndoCopy, true)->Arg(200000)->Arg(1000000)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkEdits, RedoEraseAllCold, Bulk::RedoErase, true)->Arg(200000)->Arg(1000000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkEdits, RedoCopyAllCold, Bulk::RedoCopy, true)->Arg(200000)->Arg(1000000)->Iterations(8)->Unit(benchmark::kMillisecond);

// The floor under the bulk edits: one mark read from each entity, newest
// first as U goes, and nothing else; warm after a walk in list order as
// ERASE leaves the caches, or with them emptied. Its ratio of 1,000,000 to
// 200,000 is what the caches alone make of the rows above.
void BM_ReadEachEntity(benchmark::State& state, bool cold)
{
    Host h(int(state.range(0)));
    const std::vector<Entity*> all = h.doc.ModelSpace().entities();
    size_t erased = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold)
            emptyCaches();
        else
            forEachFetched(all, [&erased](const Entity* e) { erased += e->isErased(); });
        state.ResumeTiming();
        for (size_t i = all.size(); i-- > 0;) {
            if (i >= PrefetchDistance)
                prefetchEntity(all[i - PrefetchDistance]);
            erased += all[i]->isErased();
        }
    }
    benchmark::DoNotOptimize(erased);
    state.counters["entities"] = double(state.range(0));
}
BENCHMARK_CAPTURE(BM_ReadEachEntity, Warm, false)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadEachEntity, Cold, true)->Arg(200000)->Arg(1000000)->Iterations(20)->Unit(benchmark::kMillisecond);

// A host with a drawing of the given size, and what the drawing added to
// the resident size (kB).
std::unique_ptr<Host> measuredHost(int entities, double& emptyKb, double& drawingKb)
{
    kelvor::bench::resetPeakRss();
    emptyKb = kelvor::bench::statusKb("VmRSS:");
    auto h = std::make_unique<Host>(entities);
    kelvor::bench::resetPeakRss();
    drawingKb = kelvor::bench::statusKb("VmRSS:") - emptyKb;
    return h;
}

// What MOVE ALL and its U add to the resident size of a drawing of
// 1,000,000 entities, against what the drawing takes.
void BM_MoveAllMemory(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        double empty = 0, drawing = 0;
        auto h = measuredHost(int(state.range(0)), empty, drawing);
        state.ResumeTiming();
        h->type(QStringLiteral("MOVE\rALL\r\r0,0\r3,4\r"));
        h->type(QStringLiteral("U\r"));
        state.PauseTiming();
        kelvor::bench::resetPeakRss();
        const double added = kelvor::bench::statusKb("VmRSS:") - empty - drawing;
        state.counters["drawing_MB"] = drawing / 1024;
        state.counters["added_MB"] = added / 1024;
        state.counters["added_percent"] = 100 * added / drawing;
        state.counters["history_counted_MB"] = double(h->doc.history().memory()) / (1 << 20);
        h.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MoveAllMemory)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// 300 MOVE ALL of 200,000 entities: the history's resident growth, by the
// process, against its bound (a quarter of the drawing or 256 MB).
void BM_ManyMoveAll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        double empty = 0, drawing = 0;
        auto h = measuredHost(int(state.range(0)), empty, drawing);
        state.ResumeTiming();
        for (int i = 0; i < 300; ++i)
            h->type(QStringLiteral("MOVE\rALL\r\r0,0\r1,%1\r").arg(i % 2 ? -1 : 1));
        state.PauseTiming();
        kelvor::bench::resetPeakRss();
        const double added = kelvor::bench::statusKb("VmRSS:") - empty - drawing;
        const double bound = std::max(double(UndoHistory::DefaultFloor) / 1024, drawing / 4);
        state.counters["drawing_MB"] = drawing / 1024;
        state.counters["history_MB"] = added / 1024;
        state.counters["bound_MB"] = bound / 1024;
        state.counters["steps"] = h->doc.history().steps();
        h.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ManyMoveAll)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
