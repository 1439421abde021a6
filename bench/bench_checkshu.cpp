// 查重复数据 over large files: 2,000 identical lines (1,999,000 pairs, an
// 80 MB report) and files of distinct lines (no pair). Time must grow with
// the file plus the report, memory with the file only.
// 注记行序号 over files of up to 2 GB: memory stays that of one line (the
// peak_MB counter, well under 256 MB), time grows with the file.
// 文件合并(批量) joins a 1 GB file of real lines under an address-space
// limit of 256 MB above what the process holds before (set where no
// sanitizer reserves its shadow); the join fails if it ever holds the file.
//
// A file of your own, for /usr/bin/time -v (maximum resident size):
//   KELVOR_CHECKSHU_FILE=/path/big.txt build/bench/bench_checkshu --benchmark_filter=GivenFile
#include "app/tools/text_tools.h"
#include "process_memory.h"
#include "platform/context.h"
#include "platform/paths.h"
#include "platform/scripted.h"
#include "platform/settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <vector>

using namespace kelvor;

namespace {

// Writes lines made by line(i) to d:\data.txt of a fresh home, streaming.
template <class Line>
QString makeFile(const QTemporaryDir& home, qint64 lines, Line line)
{
    paths::configureHome(home.path());
    const QString path = paths::resolve(QStringLiteral("d:\\data.txt"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (qint64 i = 0; i < lines; ++i) {
        chunk += line(i);
        chunk += "\r\n";
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return path;
}

// One run of a toolbox command that opens the file first; `more` adds the
// answers after the file.
void runOn(const QString& file, void (*command)(Context&), const std::vector<ScriptedAnswer>& more = {})
{
    SettingsStore settings(paths::current().settingsFile);
    AnswerQueue answers;
    ScriptedUi ui(answers);
    Context ctx(settings, ui);
    ScriptedAnswer open;
    open.kind = AnswerKind::Open;
    open.list = {file};
    answers.push(open);
    for (const ScriptedAnswer& a : more)
        answers.push(a);
    command(ctx);
}

// One run of the command on the file, whole lines compared, report not shown.
void search(const QString& file)
{
    ScriptedAnswer yes;
    yes.kind = AnswerKind::Button;
    yes.text = QStringLiteral("Yes");
    ScriptedAnswer cancel = yes;
    cancel.text = QStringLiteral("Cancel");
    runOn(file, tools::checkshu_Click, {yes, cancel});
}

void BM_IdenticalLines(benchmark::State& state)
{
    QTemporaryDir home;
    const QString file =
        makeFile(home, state.range(0), [](qint64) { return QByteArray("K1,2532163.233,496573.073,27.24"); });
    for (auto _ : state)
        search(file);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["pairs"] = double(state.range(0)) * double(state.range(0) - 1) / 2;
    state.counters["report_MB"] = double(QFileInfo(paths::resolve(tools::duplicateReportPath())).size()) / 1e6;
}
BENCHMARK(BM_IdenticalLines)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_DistinctLines(benchmark::State& state)
{
    QTemporaryDir home;
    const QString file = makeFile(home, state.range(0), [](qint64 i) {
        return "K" + QByteArray::number(i) + ',' + QByteArray::number(2532163.233 + double(i) * 0.001, 'f', 3)
               + ",496573.073,27.24";
    });
    for (auto _ : state)
        search(file);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}
BENCHMARK(BM_DistinctLines)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One run of 注记行序号 on the file.
void number(const QString& file)
{
    runOn(file, tools::setnumber_Click);
}

void BM_Numbering(benchmark::State& state)
{
    QTemporaryDir home;
    const QString file = makeFile(home, state.range(0), [](qint64 i) {
        return "K" + QByteArray::number(i) + ",2532163.233,496573.073,27.24";
    });
    bench::resetPeakRss();
    for (auto _ : state)
        number(file);
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
    state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
    state.counters["peak_MB"] = bench::statusKb("VmHWM:") / 1e3;
}
// the last: about 2.2 GB of text
BENCHMARK(BM_Numbering)->Arg(1000000)->Arg(55000000)->Iterations(1)->Unit(benchmark::kMillisecond);

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// The process's address space may grow by at most `more` bytes from now on.
bool limitAddressSpace(qint64 more)
{
    const rlimit limit{rlim_t(bench::statusKb("VmSize:") * 1024 + double(more)), RLIM_INFINITY};
    return !kSanitized && ::setrlimit(RLIMIT_AS, &limit) == 0;
}

void BM_Joining(benchmark::State& state)
{
    QTemporaryDir home;
    const QByteArray line(1022, 'x'); // with CR LF, 1 KB a line
    const QString file = makeFile(home, state.range(0), [&](qint64) { return line; });
    const QString joined = paths::scratch(QStringLiteral("watch.txt"));
    bench::resetPeakRss();
    const double before = bench::statusKb("VmHWM:");
    rlimit unlimited{};
    ::getrlimit(RLIMIT_AS, &unlimited);
    const bool limited = limitAddressSpace(256LL << 20);
    for (auto _ : state)
        runOn(file, tools::addfilepl_Click);
    ::setrlimit(RLIMIT_AS, &unlimited);
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
    state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
    state.counters["joined_MB"] = double(QFileInfo(joined).size()) / 1e6;
    state.counters["peak_growth_MB"] = (bench::statusKb("VmHWM:") - before) / 1e3;
    state.counters["limit_256MB"] = limited ? 1 : 0;
    if (QFileInfo(joined).size() != QFileInfo(file).size())
        state.SkipWithError("the join did not copy every line");
}
// 1 GiB of text
BENCHMARK(BM_Joining)->Arg(1 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GivenFile(benchmark::State& state)
{
    const QString given = qEnvironmentVariable("KELVOR_CHECKSHU_FILE");
    if (given.isEmpty()) {
        state.SkipWithError("KELVOR_CHECKSHU_FILE names no file");
        return;
    }
    QTemporaryDir home;
    paths::configureHome(home.path());
    for (auto _ : state)
        search(given);
    state.SetBytesProcessed(state.iterations() * QFileInfo(given).size());
}
BENCHMARK(BM_GivenFile)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
