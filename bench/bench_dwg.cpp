// Opening a DWG against its parts: the converter alone, then our reader on
// the converter's DXF. Wall time throughout, as the converter is another
// process. The drawing is KELVOR_BENCH_DWG, else example_2000.dwg of the
// public test drawings (KELVOR_CORPUS, else ../shared/corpus).
#include "cad/dxf/dwg_source.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kelvor::cad;

namespace {

QString dwgPath()
{
    const QString corpus = qEnvironmentVariable("KELVOR_CORPUS", QStringLiteral("../shared/corpus"));
    return QFileInfo(qEnvironmentVariable("KELVOR_BENCH_DWG", corpus + QStringLiteral("/dwg/example_2000.dwg")))
        .absoluteFilePath();
}

struct Files {
    QTemporaryDir dir;
    QString dwg = dwgPath();
    QString dxf = dir.filePath(QStringLiteral("converted.dxf"));
};

Files& files()
{
    static Files f;
    return f;
}

// The converter run as the host runs it.
bool convert(const QString& dwg, const QString& dxf)
{
    const DwgConverter c = dwgConverter();
    QProcess p;
    p.start(c.node, {QStringLiteral("--liftoff-only"), QDir(c.folder).filePath(QStringLiteral("dwg2dxf.mjs")), dwg, dxf});
    return p.waitForFinished(c.timeoutMs) && p.exitCode() == 0;
}

bool ready(benchmark::State& state)
{
    if (QFileInfo::exists(files().dwg) && (QFileInfo::exists(files().dxf) || convert(files().dwg, files().dxf)))
        return true;
    state.SkipWithError("no DWG or no converter (KELVOR_BENCH_DWG, KELVOR_CORPUS, tools/install-deps.sh)");
    return false;
}

void BM_ConvertDwg(benchmark::State& state)
{
    if (!ready(state))
        return;
    const QString out = files().dir.filePath(QStringLiteral("again.dxf"));
    for (auto _ : state)
        benchmark::DoNotOptimize(convert(files().dwg, out));
}
BENCHMARK(BM_ConvertDwg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenConvertedDxf(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(readDxf(files().dxf)->ModelSpace().Count());
}
BENCHMARK(BM_OpenConvertedDxf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenDwg(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(readDrawing(files().dwg)->ModelSpace().Count());
}
BENCHMARK(BM_OpenDwg)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    return 0;
}
