// A command that edits and then selects, step after step, as
// 改变控制点显示比例 does: on a generated survey sheet, for every elevation
// point (a block reference) the entities in a window around it are found
// and scaled about it. Each selection follows the edits of the steps
// before it, so the spatial index must answer without walking them; the
// growth fit (BigO) over the sizes shows whether a step stays constant.
#include "cad/cad.h"
#include "survey_sheet.h"

#include <benchmark/benchmark.h>
#include <map>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

// Each size made once per run.
Document& sheet(int entities)
{
    static std::map<int, test::SurveySheet> sheets;
    auto it = sheets.find(entities);
    if (it == sheets.end())
        it = sheets.emplace(entities, test::surveySheet(entities)).first;
    return *it->second.doc;
}

void BM_EditThenSelect(benchmark::State& state)
{
    Document& doc = sheet(int(state.range(0)));
    std::vector<Entity*> anchors;
    for (Entity* e : doc.ModelSpace().entities())
        if (e->kind() == EntityKind::BlockReference)
            anchors.push_back(e);
    doc.modelCandidates(Box{}); // the index laid before, as any first selection lays it
    static int runs = 0; // a set of its own for every run on the same sheet
    SelectionSet& set = doc.SelectionSets().Add(QStringLiteral("bench%1").arg(++runs));
    for (auto _ : state) {
        // a pass by 2 and one by 1/2: any number of iterations and
        // repetitions leaves the sheet about as it found it
        for (const double factor : {2.0, 0.5})
            for (Entity* anchor : anchors) {
                const Point p = anchor->InsertionPoint();
                const double dx = 17, dy = 10;
                set.Clear();
                set.SelectByPolygon(SelectWindowPolygon, {p.x - dx, p.y + dy, 0, p.x - dx, p.y - dy, 0, p.x + dx,
                                                          p.y - dy, 0, p.x + dx, p.y + dy, 0, p.x - dx, p.y + dy, 0});
                for (Entity* e : set.entities())
                    e->ScaleEntity(p, factor);
            }
    }
    state.counters["steps"] = double(anchors.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EditThenSelect)
    ->Arg(25000)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
