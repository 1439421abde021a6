// DWG reading through the session's converter against node run afresh for
// each drawing. The converter is another process, so each benchmark counts
// the CPU of this process and of its children together ("cpu_s", seconds
// per iteration; children still running are read from /proc, once they
// have gone quiet) beside wall time. Drawings: the public test DWGs (KELVOR_CORPUS, else
// ../shared/corpus); the one opened second is KELVOR_BENCH_DWG, else
// example_2000.dwg.
//   Batch: BM_DwgBatchInOneConverter against BM_DwgEachInItsOwnNode.
//   Second drawing: BM_DwgSecondOpenedInSession against
//   BM_DwgWarmConversion plus BM_DwgConvertedDxfOpen.
#include "cad/dxf/dwg_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>
#include <sys/resource.h>
#include <unistd.h>

using namespace kelvor::cad;

namespace {

QString corpus()
{
    return QFileInfo(qEnvironmentVariable("KELVOR_CORPUS", QStringLiteral("../shared/corpus")) + QStringLiteral("/dwg"))
        .absoluteFilePath();
}

QStringList corpusDwgs()
{
    QStringList out;
    for (const QString& name : QDir(corpus()).entryList({QStringLiteral("*.dwg")}, QDir::Files, QDir::Name))
        out << QDir(corpus()).filePath(name);
    return out;
}

QString secondDwg()
{
    return QFileInfo(qEnvironmentVariable("KELVOR_BENCH_DWG", corpus() + QStringLiteral("/example_2000.dwg")))
        .absoluteFilePath();
}

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double selfCpu()
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return seconds(self.ru_utime) + seconds(self.ru_stime);
}

// CPU seconds of this process's children, reaped and still running.
double childCpu()
{
    rusage reaped{};
    getrusage(RUSAGE_CHILDREN, &reaped);
    double total = seconds(reaped.ru_utime) + seconds(reaped.ru_stime);
    const double tick = double(sysconf(_SC_CLK_TCK));
    QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        QFile f(procs.next() + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        // after the name in parentheses: state ppid ... utime (14th field) stime (15th)
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12 && fields[1].toLongLong() == getpid())
            total += double(fields[11].toLongLong() + fields[12].toLongLong()) / tick;
    }
    return total;
}

// The children's CPU once they have gone quiet: what the converter does
// after its answer (dropping the drawing's instance) belongs to that drawing.
double settledChildCpu()
{
    double last = childCpu();
    for (int i = 0; i < 100; ++i) {
        usleep(50000);
        const double now = childCpu();
        if (now - last < 0.005)
            return now;
        last = now;
    }
    return last;
}

// Times each iteration by wall clock and reports the CPU of this process
// and its children; setup runs before each, outside both.
template <typename Body>
void measured(benchmark::State& state, Body body, const std::function<void()>& setup = {})
{
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (setup)
            setup();
        const double children = childCpu();
        state.ResumeTiming();
        const double self = selfCpu();
        body();
        cpu += selfCpu() - self;
        state.PauseTiming();
        cpu += settledChildCpu() - children;
        state.ResumeTiming();
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

bool ready(benchmark::State& state)
{
    const DwgConverter c = dwgConverter();
    if (!corpusDwgs().isEmpty() && !c.node.isEmpty() && QFileInfo::exists(QDir(c.folder).filePath("dwg2dxf.mjs")))
        return true;
    state.SkipWithError("no DWGs or no converter (KELVOR_CORPUS, tools/install-deps.sh)");
    return false;
}

// What a batch did before: node started for each drawing, the module
// compiled each time.
void BM_DwgEachInItsOwnNode(benchmark::State& state)
{
    if (!ready(state))
        return;
    const DwgConverter c = dwgConverter();
    const QString script = QDir(c.folder).filePath(QStringLiteral("dwg2dxf.mjs"));
    QTemporaryDir out;
    measured(state, [&] {
        for (const QString& dwg : corpusDwgs()) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(c.node, {QStringLiteral("--liftoff-only"), script, dwg, out.filePath(QStringLiteral("x.dxf"))});
            p.waitForFinished(c.timeoutMs);
        }
    });
}
BENCHMARK(BM_DwgEachInItsOwnNode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A folder batch now: every corpus DWG opened from a session without a
// converter, the converter ended at the close so its CPU is all counted.
void BM_DwgBatchInOneConverter(benchmark::State& state)
{
    if (!ready(state))
        return;
    measured(state, [&] {
        stopDwgConverter();
        for (const QString& dwg : corpusDwgs()) {
            try {
                benchmark::DoNotOptimize(readDrawing(dwg)->ModelSpace().Count());
            } catch (const UnreadableDwg&) {
                // the corpus holds one drawing the converter cannot read
            }
        }
        stopDwgConverter();
    });
}
BENCHMARK(BM_DwgBatchInOneConverter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Before each iteration, a fresh converter warmed by one other drawing:
// the drawing timed is the second of its session.
void warmUp()
{
    stopDwgConverter();
    readDrawing(corpus() + QStringLiteral("/sample_2000.dwg"));
}

void BM_DwgSecondOpenedInSession(benchmark::State& state)
{
    if (!ready(state))
        return;
    measured(state, [&] { benchmark::DoNotOptimize(readDrawing(secondDwg())->ModelSpace().Count()); }, warmUp);
}
BENCHMARK(BM_DwgSecondOpenedInSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

void BM_DwgWarmConversion(benchmark::State& state)
{
    if (!ready(state))
        return;
    QTemporaryDir out;
    const QString dxf = out.filePath(QStringLiteral("x.dxf"));
    measured(state, [&] { convertDwg(secondDwg(), dxf); }, warmUp);
}
BENCHMARK(BM_DwgWarmConversion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

void BM_DwgConvertedDxfOpen(benchmark::State& state)
{
    if (!ready(state))
        return;
    QTemporaryDir out;
    const QString dxf = out.filePath(QStringLiteral("x.dxf"));
    convertDwg(secondDwg(), dxf);
    measured(state, [&] { benchmark::DoNotOptimize(readDxf(dxf)->ModelSpace().Count()); });
}
BENCHMARK(BM_DwgConvertedDxfOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // scratch folders of the reads stay below a temporary home
    QTemporaryDir home;
    qputenv("KELVOR_HOME", home.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopDwgConverter();
    return 0;
}
