// The undo history on the shared 200,000-entity drawing: U of ERASE ALL
// against the ERASE itself (U should cost at most twice as much), and what
// a history of 1,000 small commands adds to the drawing's memory (under a
// tenth). Both run through the host's command line, as a person's commands do.
#include "big_drawing.h"
#include "cad/cad.h"
#include "cad/host/cmd_commands.h"
#include "cad/model/undo.h"
#include "process_memory.h"

#include <benchmark/benchmark.h>

using namespace kelvor::cad;

namespace {

struct Host {
    Application app;
    Document& doc;
    Host()
        : doc(app.ActiveDocument())
    {
        registerEditingCommands(app);
        kelvor::bench::fillBigDrawing(&doc, {});
        doc.history().clear(); // the drawing as opened
    }
    void type(const QString& text)
    {
        app.runCommandText(doc, text);
        app.clearRecords(); // the transcript would grow with every round
    }
};

Host& host()
{
    static Host* h = new Host;
    return *h;
}

void BM_EraseAll(benchmark::State& state)
{
    Host& h = host();
    for (auto _ : state) {
        h.type(QStringLiteral("ERASE\rALL\r\r"));
        state.PauseTiming();
        h.type(QStringLiteral("U\r"));
        state.ResumeTiming();
    }
    state.counters["entities"] = h.doc.ModelSpace().Count();
}
BENCHMARK(BM_EraseAll)->Unit(benchmark::kMillisecond);

void BM_UndoEraseAll(benchmark::State& state)
{
    Host& h = host();
    for (auto _ : state) {
        state.PauseTiming();
        h.type(QStringLiteral("ERASE\rALL\r\r"));
        state.ResumeTiming();
        h.type(QStringLiteral("U\r"));
        benchmark::DoNotOptimize(h.doc.ModelSpace().Count()); // the list of entities settled too
    }
    state.counters["entities"] = h.doc.ModelSpace().Count();
}
BENCHMARK(BM_UndoEraseAll)->Unit(benchmark::kMillisecond);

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

} // namespace

BENCHMARK_MAIN();
