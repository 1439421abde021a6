// Writing N sheet files into one folder, as a batch that cuts a strip into
// sheets does: each named as the program names it ("d:\strip\<sheet>.dxf",
// looked up without regard to case) and written through the atomic writer.
// Each size starts from an empty folder; the growth fit (BigO) should say
// N: a cost per file that grows with the folder (a listing of it per file)
// makes the batch quadratic. The folder lies on a memory file system where
// there is one (KELVOR_BENCH_DIR chooses another), so that the syncs of a
// busy disk do not drown the folder's own costs.
#include "platform/paths.h"
#include "platform/text_file.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kelvor;

namespace {

// A small sheet's bytes: the size of the file does not matter here.
QByteArray sheetBytes()
{
    QByteArray b = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
    for (int i = 0; i < 40; ++i)
        b += "  0\r\nLINE\r\n  8\r\n0\r\n 10\r\n" + QByteArray::number(534250 + i) + "\r\n 20\r\n2551000\r\n 11\r\n"
             + QByteArray::number(534500 + i) + "\r\n 21\r\n2551200\r\n";
    return b + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

// The standard number of the k-th 50 cm × 50 cm sheet of a strip.
QString sheetName(int k)
{
    return QStringLiteral("%1-%2.dxf").arg(2551.0 + 0.25 * (k / 400), 0, 'f', 2).arg(534.0 + 0.25 * (k % 400), 0, 'f', 2);
}

QString benchFolder()
{
    const QString chosen = qEnvironmentVariable("KELVOR_BENCH_DIR");
    if (!chosen.isEmpty())
        return chosen;
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

void BM_WriteSheetsIntoOneFolder(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QByteArray bytes = sheetBytes();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home(benchFolder() + QStringLiteral("/kelvor-bench-XXXXXX"));
        paths::configureHome(home.path());
        QDir().mkpath(paths::resolve(QStringLiteral("d:\\strip\\")));
        state.ResumeTiming();
        for (int k = 0; k < n; ++k)
            writeFileBytes(paths::resolve(QStringLiteral("d:\\strip\\") + sheetName(k)), bytes);
        state.PauseTiming();
        paths::reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_WriteSheetsIntoOneFolder)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
