// A drawing with many layers: open, add a circle and save, at 25,000 and
// 100,000 layers. Every step should grow linearly with the tables, so the
// second costs at most about four times the first (CPU).
#include "cad/cad.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>

using namespace kelvor::cad;

namespace {

// One drawing per count, written once: each layer holds a line.
QString drawingWithLayers(int layers)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    QString& path = made[layers];
    if (path.isEmpty()) {
        Document doc;
        for (int i = 0; i < layers; ++i) {
            const QString name = QStringLiteral("地层-%1").arg(i);
            doc.Layers().Add(name).Color = 1 + i % 255;
            Entity* line = doc.ModelSpace().AddLine({double(i), 0, 0}, {double(i), 1, 0});
            line->setLayer(name);
        }
        path = dir.filePath(QStringLiteral("layers%1.dxf").arg(layers));
        writeDxf(doc, path);
    }
    return path;
}

void BM_OpenAddSaveLayers(benchmark::State& state)
{
    const QString path = drawingWithLayers(int(state.range(0)));
    const QString out = QFileInfo(path).dir().filePath(QStringLiteral("out.dxf"));
    for (auto _ : state) {
        auto doc = readDxf(path);
        doc->ModelSpace().AddCircle({0, 0, 0}, 1);
        writeDxf(*doc, out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenAddSaveLayers)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_OpenLayers(benchmark::State& state)
{
    const QString path = drawingWithLayers(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readDxf(path)->Layers().Count());
}
BENCHMARK(BM_OpenLayers)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SaveLayers(benchmark::State& state)
{
    const QString path = drawingWithLayers(int(state.range(0)));
    const QString out = QFileInfo(path).dir().filePath(QStringLiteral("out.dxf"));
    auto doc = readDxf(path);
    for (auto _ : state)
        writeDxf(*doc, out);
}
BENCHMARK(BM_SaveLayers)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
