// kelvor-sweep: runs every registered item through kelvor-run under answer
// plans made from what the item asks, question by question, and checks what
// no command may ever do. See tests/e2e/README.md ("The sweep").
#include "sweep.h"

#include "app/registry.h"
#include "platform/commands.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

using namespace kelvor;
using namespace kelvor::sweep;

namespace {

// Goes through the expectations in table order and stops at the first that fits: its item is "*"
// or equals the item, the finding starts with its check name and a colon, and its detail is empty
// or appears anywhere in the finding. For example, "crash: exit 3" fits an expectation with check
// "crash" and no detail. *which is set only on a match.
bool expected(const QString& item, const QString& broken, const Expectation** which)
{
    for (const Expectation& e : expectations()) {
        if ((e.item == QLatin1String("*") || e.item == item) && broken.startsWith(e.check + QLatin1Char(':'))
            && (e.detail.isEmpty() || broken.contains(e.detail))) {
            *which = &e;
            return true;
        }
    }
    return false;
}

// Counts for one item or one scenario name. broken rises at most once per check in each run,
// because record skips repeats of a check within a run. accepted rises once for every finding an
// expectation took.
struct ItemStats {
    int plans = 0;
    int runs = 0;
    std::map<QString, int> broken;   // check → runs
    int accepted = 0;
};

// A job is an item on one drawing when scenarioName is empty, or else a written scenario whose
// answers are varied. Only item jobs use fixture and seed.
struct Job {
    QString item;
    // Index into Sweep::fixtures_.
    int fixture = 0;
    // Comes from stableSeed. In a slice it picks this job's drawings and shuffles its variants, so
    // a rerun of the same slice plans the same runs.
    quint32 seed = 0;
    bool carefulOnly = false; // the slice's run on a hostile drawing
    // A scenario varied answer by answer: the careful answers are its own,
    // so the variants reach the questions that only good input files and
    // real picks lead to. Empty name: an item from its first question.
    QString scenarioName;
    QJsonObject scenario; // paths made absolute; without answers, home, expect and comment
    QJsonObject written;  // as its file holds it, for the kept plans
    QJsonArray answers;
    // Holds only the string entries of the scenario's "run" array. When it is empty, record
    // matches expectations against item alone.
    QStringList runItems; // every item it runs, for the expectation table
    Fixture drawing;      // its drawing's picks, for the variants and the answers a variant brings up
};

// An item's questions as a careful person answers them, one by one.
struct Careful {
    // Parallel to answers: questions[k] is the question that answers[k] replies to, because
    // discover appends both at once. last is the outcome of the final discovery run.
    std::vector<Question> questions;
    QJsonArray answers;
    Outcome last;
};

// A variant in place of the careful answer to question k.
struct Planned {
    // Position of the replaced answer, and an index into Careful::questions and answers.
    int k;
    Variant variant;
};

// Copies the careful answers and swaps in the variant at k. For example, answers [a, b, c] with k
// = 1 give [a, v, c]. Callers keep k below answers.size().
QJsonArray spliced(const QJsonArray& answers, int k, const QJsonObject& answer)
{
    QJsonArray plan;
    for (int i = 0; i < k; ++i)
        plan.append(answers.at(i));
    plan.append(answer);
    for (int i = k + 1; i < answers.size(); ++i)
        plan.append(answers.at(i));
    return plan;
}

// On a hostile drawing, planVariants varies only questions of these three kinds.
bool asksForDrawing(const Question& q)
{
    return q.kind == QLatin1String("point") || q.kind == QLatin1String("entity") || q.kind == QLatin1String("select");
}

// What a run made where nothing was planted becomes an old result of the
// plans after it; true when there was such a file.
bool plantResults(const Outcome& o, Seeds& seeds)
{
    // Only a file that is new to this run and has no old file yet gets the fixed placeholder
    // bytes. Files already seeded by the careful run are never replaced.
    bool planted = false;
    for (const QString& below : o.made) {
        if (!o.newOutputs.count(below) || seeds.oldFiles.count(below))
            continue;
        seeds.oldFiles[below] = QByteArrayLiteral("an old result the sweep planted\r\n");
        planted = true;
    }
    return planted;
}

// One instance is shared by all worker threads. mutex_ guards the statistics, the listing and the
// counters. The job methods touch only the worker's own run folder and their local Seeds. cfg_ is
// held by reference, so the Config must outlive the Sweep.
class Sweep {
public:
    Sweep(const Config& cfg, std::vector<Fixture> fixtures)
        : cfg_(cfg)
        , fixtures_(std::move(fixtures))
    {
    }

    // Jobs from itemJobs have no scenario name. Jobs from scenarioJobs always carry the file name.
    void runJob(const Job& job, int worker)
    {
        if (job.scenarioName.isEmpty())
            runItemJob(job, worker);
        else
            runScenarioJob(job, worker);
    }

    int report(double seconds) const;

private:
    // Gives each worker its own folder, such as out/runs/w2 for worker 2, so that concurrent runs
    // never share files.
    QString runFolder(int worker) const { return QStringLiteral("%1/runs/w%2").arg(cfg_.out).arg(worker); }

    // First the careful answers are found, then their outputs become the old files, then every
    // planned variant runs against them. The plan count is the careful plan plus the variants,
    // even though discovery itself took several runs.
    void runItemJob(const Job& job, int worker)
    {
        const Fixture& f = fixtures_[job.fixture];
        const QString dir = runFolder(worker);
        // The base scenario keeps everything scenarioFor builds except the answers. Each run
        // supplies its own answer array instead.
        QJsonObject base = scenarioFor(job.item, {}, f.path, QString());
        base.remove(QStringLiteral("answers"));
        // The true marks a run of a single item, which runPlanted needs before it plants results.
        // oldFiles starts empty.
        Seeds seeds{f.path, base, true, {}};
        const Careful careful = discover(job, dir, seeds, f);
        // what that made becomes the old files of every other plan
        for (const auto& [below, bytes] : careful.last.outputBytes)
            seeds.oldFiles[below] = bytes;
        // A careful-only job, such as a slice's hostile drawing, runs no variants.
        const std::vector<Planned> plans = job.carefulOnly ? std::vector<Planned>() : planVariants(job, careful, f);
        for (const auto& [k, v] : plans) {
            const Question& q = careful.questions[k];
            // A label reads like: question 2 (point "first forty characters of the prompt"): the
            // variant's label.
            const QString label = QStringLiteral("question %1 (%2 \"%3\"): %4").arg(k + 1).arg(q.kind, q.prompt.left(40), v.label);
            runVariant(job, dir, seeds, f, spliced(careful.answers, k, v.answer), k, label);
        }
        addPlans(job.item, 1 + int(plans.size()));
    }

    // The item's questions, each answered as a careful person would.
    Careful discover(const Job& job, const QString& dir, const Seeds& seeds, const Fixture& f)
    {
        // Each pass runs the answers so far, asks stopOf where the run stopped, and appends the
        // careful answer to that question. With maxQuestions 4 there are at most five runs and
        // four answers. In a slice the cap is never above 4.
        Careful c;
        const int maxQuestions = cfg_.slice >= 0 ? std::min(cfg_.maxQuestions, 4) : cfg_.maxQuestions;
        for (int k = 0; k <= maxQuestions; ++k) {
            c.last = runOnce(cfg_, dir, c.answers, seeds);
            record(job, c.answers, QStringLiteral("defaults to question %1").arg(k + 1), c.last);
            const Stop s = stopOf(c.last.output, int(c.answers.size()));
            if (!s.asked || k == maxQuestions)
                break;
            // Answers the run did not use are dropped, so the new answer lands in the position
            // where the question was actually asked.
            while (c.answers.size() > s.used)
                c.answers.removeLast();
            c.questions.push_back(s.question);
            c.answers.append(defaultAnswer(s.question, f, int(c.answers.size())));
        }
        return c;
    }

    // Every variant at every question (a question asked in a loop at its
    // first two askings; on a hostile drawing only where the drawing is
    // asked). The slice takes two by the seed (or as --variants says) and,
    // at every question, the answer that found faults before, so that
    // putting one back fails it.
    std::vector<Planned> planVariants(const Job& job, const Careful& careful, const Fixture& f) const
    {
        // seen counts askings by kind and prompt, so a question repeated in a loop is varied only
        // at its first two askings. Outside a slice, or with nothing planned, the list is returned
        // whole and in question order.
        std::vector<Planned> plans;
        std::map<QString, int> seen;
        for (int k = 0; k < int(careful.questions.size()) && k < int(careful.answers.size()); ++k) {
            const Question& q = careful.questions[k];
            if (++seen[q.kind + QLatin1Char(' ') + q.prompt] > 2 || (f.hostile && !asksForDrawing(q)))
                continue;
            for (const Variant& v : variants(q, f, cfg_.damaged))
                plans.push_back({k, v});
        }
        if (cfg_.slice < 0 || plans.empty())
            return plans;
        // Sharp variants are always kept and come first. The rest are shuffled by the job's seed
        // and cut to sliceVariants. With 12 rest variants and --variants 2, two of them survive.
        std::vector<Planned> sharp, rest;
        // Moving out of plans is fine here because plans is not read again.
        for (Planned& p : plans)
            (p.variant.sharp ? sharp : rest).push_back(std::move(p));
        std::mt19937 random(job.seed);
        std::shuffle(rest.begin(), rest.end(), random);
        rest.resize(std::min<size_t>(rest.size(), size_t(cfg_.sliceVariants)));
        sharp.insert(sharp.end(), rest.begin(), rest.end());
        return sharp;
    }

    // One plan whose answer k is a variant; a question the variant brings up
    // gets the careful answer (up to maxExtend more).
    void runVariant(const Job& job, const QString& dir, Seeds& seeds, const Fixture& f, QJsonArray plan, int k,
                    const QString& label)
    {
        // Each pass runs the plan. If the program asks a new question, the careful answer is
        // appended and the plan runs again, up to maxExtend extra times.
        for (int extend = 0;; ++extend) {
            const Outcome o = runPlanted(job, dir, seeds, plan, label);
            const Stop s = stopOf(o.output, int(plan.size()));
            // When the run stopped having used fewer than k + 1 answers, the variant at k was
            // never reached. Trimming to s.used would then drop the variant, so the plan ends
            // there instead.
            if (!s.asked || extend == cfg_.maxExtend || s.used < k + 1)
                break;
            while (plan.size() > s.used)
                plan.removeLast();
            plan.append(defaultAnswer(s.question, f, int(plan.size())));
        }
    }

    // One run; where random bytes made a result that no earlier plan made,
    // that result is planted and the plan runs again, so that a reader that
    // takes junk in silence is seen over an old result too.
    Outcome runPlanted(const Job& job, const QString& dir, Seeds& seeds, const QJsonArray& plan, const QString& label)
    {
        // A second run happens only when something was planted, the run took junk input, and the
        // job is a single-item run. Planted files stay in seeds, so every later plan of the job
        // sees them as old results.
        const Outcome o = runOnce(cfg_, dir, plan, seeds);
        record(job, plan, label, o);
        if (!plantResults(o, seeds) || !o.tookJunk || !seeds.oneItem)
            return o;
        const Outcome again = runOnce(cfg_, dir, plan, seeds);
        record(job, plan, label + QStringLiteral(", its results planted"), again);
        return again;
    }

    // A scenario job runs its answers as written once, then swaps each variant into the answers it
    // can read as questions.
    void runScenarioJob(const Job& job, int worker)
    {
        const QString dir = runFolder(worker);
        const QString drawing = job.scenario.value(QStringLiteral("drawing")).toString();
        // A drawing given with a drive letter, such as d:\x.dxf, leaves the seed path empty. Any
        // other path is passed on as is. The run counts as a single item when "run" has exactly
        // one entry.
        Seeds seeds{drawing.size() >= 2 && drawing[1] == QLatin1Char(':') ? QString() : drawing, job.scenario,
                    job.scenario.value(QStringLiteral("run")).toArray().size() == 1, {}};
        const Outcome first = runOnce(cfg_, dir, job.answers, seeds);
        record(job, job.answers, QStringLiteral("as written"), first);
        // Outputs of the as-written run become the old files that every variant runs against.
        for (const auto& [below, bytes] : first.outputBytes)
            seeds.oldFiles[below] = bytes;
        int plans = 0;
        std::map<QString, int> seen; // the first four answers of each kind are varied
        for (int k = 0; k < int(job.answers.size()); ++k) {
            // Answers from which questionOf reads no question are never varied.
            const std::optional<Question> q = questionOf(job.answers.at(k).toObject());
            if (!q || ++seen[q->kind] > 4)
                continue;
            for (const Variant& v : variants(*q, job.drawing, cfg_.damaged)) {
                QJsonArray plan = job.answers;
                // This has the same effect as spliced: only answer k changes and the plan keeps
                // its length.
                plan.replace(k, v.answer);
                const QString label = QStringLiteral("answer %1 (%2): %3").arg(k + 1).arg(q->kind, v.label);
                ++plans;
                runVariant(job, dir, seeds, job.drawing, plan, k, label);
            }
        }
        addPlans(job.scenarioName, 1 + plans);
    }

    // Called from worker threads, so it takes the lock like record does.
    void addPlans(const QString& name, int n)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stats_[name].plans += n;
    }

    // The plan of a broken run as a scenario that runs from tests/e2e/scenarios.
    QJsonObject keptScenario(const Job& job, const QJsonArray& plan, const QString& label, const QString& broken) const
    {
        // This note goes into each kept scenario's comment, because the files it names are made by
        // the sweep itself.
        const QString sweepFiles = QStringLiteral("the read-only folder d:\\sweep\\ro, d:\\sweep\\empty.txt, the random "
                                                  "bytes d:\\sweep\\junk.* and the damaged drawings are made by the sweep");
        QJsonObject sc;
        QJsonObject copies;
        // A plain fixture is referred to relative to the scenarios folder as ../drawings/name. A
        // hostile fixture keeps its absolute path in the sweep's own folder.
        if (job.scenarioName.isEmpty()) {
            const Fixture& f = fixtures_[job.fixture];
            sc = scenarioFor(job.item, plan, f.hostile ? f.path : QStringLiteral("../drawings/") + f.name, QString());
            sc.insert(QStringLiteral("comment"), QStringLiteral("%1 on %2, %3 — %4 (found by the sweep; %5)")
                                                      .arg(job.item, f.name, label, broken, sweepFiles));
        } else {
            // The written scenario is kept whole except for expect, so the kept plan records the
            // broken run without its old expectations. Its own copy_files entries are kept too.
            sc = job.written;
            sc.remove(QStringLiteral("expect"));
            sc.insert(QStringLiteral("answers"), plan);
            sc.insert(QStringLiteral("comment"), QStringLiteral("%1 varied, %2 — %3 (found by the sweep; %4)")
                                                      .arg(job.scenarioName, label, broken, sweepFiles));
            copies = sc.value(QStringLiteral("copy_files")).toObject();
        }
        // The empty file and the junk file are mapped in every kept scenario, whether or not the
        // plan uses them.
        copies.insert(QLatin1String(kEmptyFile), QStringLiteral("../drawings/sweep_empty.txt"));
        copies.insert(QLatin1String(kJunkFile), QStringLiteral("../drawings/sweep_junk.bin"));
        // Any answer path that starts with the junk stem, in any letter case, is mapped to the
        // same random-bytes fixture.
        for (const QJsonValue& a : plan)
            for (const QJsonValue& p : a[QStringLiteral("paths")].toArray())
                if (p.toString().startsWith(QLatin1String(kJunkStem), Qt::CaseInsensitive))
                    copies.insert(p.toString(), QStringLiteral("../drawings/sweep_junk.bin"));
        // Every damaged drawing is copied from the hostile folder into the damaged folder under
        // its own name.
        for (const QString& name : cfg_.damaged)
            copies.insert(QStringLiteral("%1\\%2").arg(QLatin1String(kDamagedFolder), name),
                          hostileFolder(cfg_) + QLatin1Char('/') + name);
        sc.insert(QStringLiteral("copy_files"), copies);
        return sc;
    }

    // Runs under the lock. A finding that an expectation accepts for any of the run's items is
    // counted as accepted and is not kept.
    void record(const Job& job, const QJsonArray& plan, const QString& label, const Outcome& o)
    {
        const QString name = job.scenarioName.isEmpty() ? job.item : job.scenarioName;
        const QString where = job.scenarioName.isEmpty() ? fixtures_[job.fixture].name : job.drawing.name;
        std::lock_guard<std::mutex> lock(mutex_);
        ItemStats& s = stats_[name];
        ++s.runs;
        ++runs_;
        QSet<QString> checks;
        for (const QString& b : o.broken) {
            const Expectation* e = nullptr;
            const QStringList items = job.runItems.isEmpty() ? QStringList{job.item} : job.runItems;
            // With no run items recorded, only job.item is matched. If several items match,
            // e.points to the match of the first one.
            if (std::any_of(items.begin(), items.end(), [&](const QString& i) { return expected(i, b, &e); })) {
                ++s.accepted;
                ++acceptedBy_[e];
                continue;
            }
            // The check is the text before the first colon. For example, "crash: exit 3" gives
            // "crash", and a second crash finding in the same run is skipped.
            const QString check = b.section(QLatin1Char(':'), 0, 0);
            if (checks.contains(check))
                continue;
            checks.insert(check);
            ++s.broken[check];
            const int n = ++kept_;
            // Runs of characters other than letters, digits and underscore become one underscore.
            // For example, item "a.b" on "c.dxf" with check crash, kept as plan 7, gives
            // broken/a_b_c_crash_7.json.
            QString file = QStringLiteral("%1_%2_%3").arg(name, QFileInfo(where).baseName(), check);
            file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]+")), QStringLiteral("_"));
            writeFile(QStringLiteral("%1/broken/%2_%3.json").arg(cfg_.out, file).arg(n),
                      QJsonDocument(keptScenario(job, plan, label, b)).toJson(QJsonDocument::Indented));
            // every broken run is kept; the listing shows the first few of each item and check
            if (++listed_[name + QLatin1Char(' ') + check] <= 3)
                lines_.append(QStringLiteral("BROKEN %1 on %2, %3\n    %4\n    -> broken/%5_%6.json")
                                  .arg(name, where, label, b.left(400), file).arg(n));
        }
    }

    // A reference to the caller's Config, which loadFixtures has already filled in.
    const Config& cfg_;
    std::vector<Fixture> fixtures_;
    std::mutex mutex_;
    std::map<QString, ItemStats> stats_;
    QStringList lines_;
    // Keyed by name, a space and the check. It limits the listing to three lines per key.
    std::map<QString, int> listed_;
    // Keyed by an expectation's address, so report finds the counts again only if expectations()
    // yields the same objects on each call.
    std::map<const Expectation*, int> acceptedBy_;
    int runs_ = 0;
    int kept_ = 0;
};

// The listed broken runs come first, then one table row per item with a column per check, then the
// totals and the expectation lines. The same text goes to stdout and to report.txt.
int Sweep::report(double seconds) const
{
    // This order sets the columns. A check that is not in the list still counts toward
    // brokenItems, but it is neither shown nor part of the exit code.
    const QStringList checks{QLatin1String(kNeverEnds), QLatin1String(kCrash), QLatin1String(kInternalError),
                             QLatin1String(kBadDrawing), QLatin1String(kOutsideHome), QLatin1String(kTempLeft),
                             QLatin1String(kOldChanged), QLatin1String(kInputChanged), QLatin1String(kSilentChange),
                             QLatin1String(kEmptyMessage), QLatin1String(kNamedMissing),
                             QLatin1String(kJunkSuccess), QLatin1String(kMalformed)};
    QString out;
    for (const QString& l : lines_)
        out += l + QLatin1Char('\n');
    // A width of -28 left-aligns the name in 28 characters. The numbers are right-aligned in 6.
    out += QStringLiteral("\n%1 %2 %3").arg(QStringLiteral("item"), -28).arg(QStringLiteral("plans"), 6).arg(QStringLiteral("runs"), 6);
    for (const QString& c : checks)
        out += QStringLiteral(" %1").arg(c, 6);
    out += QStringLiteral("  accepted\n");
    ItemStats total;
    int brokenItems = 0;
    for (const auto& [item, s] : stats_) {
        out += QStringLiteral("%1 %2 %3").arg(item, -28).arg(s.plans, 6).arg(s.runs, 6);
        for (const QString& c : checks) {
            const auto it = s.broken.find(c);
            const int n = it == s.broken.end() ? 0 : it->second;
            total.broken[c] += n;
            // Zero shows as "." so the rare faults stand out. Each column is at least 6 wide, or
            // as wide as its check name.
            out += QStringLiteral(" %1").arg(n ? QString::number(n) : QStringLiteral("."), c.size() < 6 ? 6 : int(c.size()));
        }
        out += QStringLiteral("  %1\n").arg(s.accepted);
        total.plans += s.plans;
        total.runs += s.runs;
        total.accepted += s.accepted;
        brokenItems += !s.broken.empty();
    }
    out += QStringLiteral("%1 %2 %3").arg(QStringLiteral("total"), -28).arg(total.plans, 6).arg(total.runs, 6);
    int brokenRuns = 0;
    for (const QString& c : checks) {
        brokenRuns += total.broken[c];
        out += QStringLiteral(" %1").arg(total.broken[c], c.size() < 6 ? 6 : int(c.size()));
    }
    out += QStringLiteral("  %1\n").arg(total.accepted);
    const QString what = cfg_.scenarios.isEmpty()
                             ? QStringLiteral("%1 items on %2 drawings (%3 damaged ones handed over)")
                                       .arg(stats_.size()).arg(fixtures_.size()).arg(cfg_.damaged.size())
                             : QStringLiteral("%1 scenarios").arg(stats_.size());
    // The seconds are printed rounded to whole seconds.
    out += QStringLiteral("\n%1, %3 plans, %4 runs in %5 s with %6 at a time; "
                          "%7 items with broken checks (%8 kept plans in %9/broken); %10 runs as expected.\n")
               .arg(what).arg(total.plans).arg(total.runs)
               .arg(seconds, 0, 'f', 0).arg(cfg_.jobs).arg(brokenItems).arg(kept_).arg(cfg_.out).arg(total.accepted);
    if (!expectations().empty()) {
        // a line that took no run may no longer hold
        out += QStringLiteral("\nExpected, not counted (runs taken):\n");
        for (const Expectation& e : expectations()) {
            const auto taken = acceptedBy_.find(&e);
            out += QStringLiteral("  %1 %2%3 [%4]: %5%6\n")
                       .arg(e.item, e.check, e.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(e.detail))
                       .arg(taken == acceptedBy_.end() ? 0 : taken->second)
                       .arg(e.openFault ? QStringLiteral("OPEN FAULT, ") : QString(), e.reason);
        }
    }
    const QByteArray bytes = out.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    writeFile(cfg_.out + QStringLiteral("/report.txt"), bytes);
    // Exit 1 when any listed check broke in a run that no expectation accepted, and 0 otherwise.
    return brokenRuns ? 1 : 0;
}

// The same item and slice give the same seed in every process (qHash of a
// string is seeded anew per process where the CPU hashes with AES).
quint32 stableSeed(const QString& item, long slice)
{
    // 32-bit FNV-1a over the UTF-8 bytes, with the slice mixed into the offset basis. An empty
    // item with slice 0 gives 2166136261.
    quint32 h = 2166136261u ^ quint32(slice);
    for (const char c : item.toUtf8())
        h = (h ^ quint8(c)) * 16777619u;
    return h;
}

// Every scenario of a folder that runs in a home of its own and is not
// malformed on purpose, with its paths made absolute.
std::vector<Job> scenarioJobs(const QString& folder)
{
    // The folder's *.json files are read in name order. A file that does not open is skipped. One
    // that does not parse becomes an empty object, which gives a job with no answers.
    std::vector<Job> jobs;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile f(dir.absoluteFilePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject written = QJsonDocument::fromJson(f.readAll()).object();
        const QJsonObject expect = written.value(QStringLiteral("expect")).toObject();
        // Scenarios with their own home, or that expect exit 2 or an error, are left out. Varying
        // them would only repeat a failure they expect.
        if (written.contains(QStringLiteral("home")) || expect.value(QStringLiteral("exit")).toInt() == 2
            || expect.contains(QStringLiteral("error")))
            continue;
        Job job;
        job.scenarioName = name;
        job.written = written;
        job.scenario = written;
        for (const char* key : {"expect", "comment", "answers", "home"})
            job.scenario.remove(QLatin1String(key));
        job.answers = written.value(QStringLiteral("answers")).toArray();
        // what the drawing holds after the run is checked like any saved drawing
        if (!job.scenario.contains(QStringLiteral("save_drawing")) && !job.scenario.contains(QStringLiteral("cad")))
            job.scenario.insert(QStringLiteral("save_drawing"), QLatin1String(kSavedDrawing));
        // An empty path and a path with a drive letter stay as they are. Any other path is
        // resolved against the scenario folder, so "../drawings/a.dxf" points next to it.
        auto absolute = [&](const QString& path) {
            return path.isEmpty() || (path.size() >= 2 && path[1] == QLatin1Char(':')) ? path : dir.absoluteFilePath(path);
        };
        for (const char* key : {"drawing", "document"})
            if (job.scenario.contains(QLatin1String(key)))
                job.scenario.insert(QLatin1String(key), absolute(job.scenario.value(QLatin1String(key)).toString()));
        QJsonObject copies = job.scenario.value(QStringLiteral("copy_files")).toObject();
        for (auto it = copies.begin(); it != copies.end(); ++it)
            it.value() = absolute(it.value().toString());
        if (!copies.isEmpty())
            job.scenario.insert(QStringLiteral("copy_files"), copies);
        const QString drawing = job.scenario.value(QStringLiteral("drawing")).toString();
        // The picks are read only when the drawing exists as a file. Otherwise job.drawing stays
        // default, and variants get no picks from it.
        if (QFileInfo(drawing).isFile())
            job.drawing = readFixture(QFileInfo(drawing).absolutePath(), QFileInfo(drawing).fileName());
        const QJsonArray run = written.value(QStringLiteral("run")).toArray();
        const QJsonValue first = run.isEmpty() ? QJsonValue() : run.first();
        // A typed command, given as an object in the run array, becomes the typed-item prefix
        // followed by its command line. Otherwise the first entry's string is used, and an empty
        // run gives an empty item.
        job.item = first.isObject() ? QLatin1String(kTypedItem) + first[QStringLiteral("command_line")].toString()
                                    : first.toString();
        for (const QJsonValue& v : run)
            if (v.isString())
                job.runItems.append(v.toString());
        jobs.push_back(std::move(job));
    }
    return jobs;
}

int usage()
{
    // Written to stderr. The caller returns its value, 2, as the exit code.
    std::fprintf(stderr,
                 "usage: kelvor-sweep --runner KELVOR-RUN --drawings DIR --out DIR [--jobs N] [--slice SEED [--variants N]]\n"
                 "                    [--items a,b] [--fixtures a.dxf,b.dxf] [--timeout S] [--memory MB] [--keep]\n"
                 "                    [--careful-only]   (each item's careful plan alone, as the pass at scale runs)\n"
                 "                    [--scenarios DIR]   (vary the scenarios' own answers instead)\n");
    return 2;
}

bool parseArguments(const QStringList& args, Config& cfg)
{
    // --keep and --careful-only take no value. Every other option consumes the next argument, and
    // an unknown option fails. Numbers are clamped, so "--jobs 0" and "--jobs x" both give one
    // worker.
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const QString v = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--keep")) {
            cfg.keepRuns = true;
            continue;
        }
        if (a == QLatin1String("--careful-only")) {
            cfg.carefulOnly = true;
            continue;
        }
        // A value-taking option at the end of the line, or with an empty value, makes the whole
        // command line invalid.
        if (v.isEmpty())
            return false;
        ++i;
        if (a == QLatin1String("--runner")) cfg.runner = QFileInfo(v).absoluteFilePath();
        else if (a == QLatin1String("--drawings")) cfg.drawings = QFileInfo(v).absoluteFilePath();
        else if (a == QLatin1String("--out")) cfg.out = QFileInfo(v).absoluteFilePath();
        else if (a == QLatin1String("--jobs")) cfg.jobs = std::max(1, v.toInt());
        else if (a == QLatin1String("--slice")) cfg.slice = v.toLong();
        else if (a == QLatin1String("--variants")) cfg.sliceVariants = std::max(0, v.toInt());
        else if (a == QLatin1String("--items")) cfg.only = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == QLatin1String("--fixtures")) cfg.fixtures = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == QLatin1String("--timeout")) cfg.timeout = std::max(1, v.toInt());
        else if (a == QLatin1String("--memory")) cfg.memoryMb = v.toLongLong();
        else if (a == QLatin1String("--scenarios")) cfg.scenarios = QFileInfo(v).absoluteFilePath();
        else return false;
    }
    // The runner, the drawings folder and the out folder are required. Everything else keeps its
    // Config default.
    return !cfg.runner.isEmpty() && !cfg.drawings.isEmpty() && !cfg.out.isEmpty();
}

// Only these three subfolders are cleared. Other files in the out folder, such as an earlier
// report.txt, stay until they are rewritten.
void freshOutFolder(const Config& cfg)
{
    for (const char* sub : {"/broken", "/runs", "/drawings"})
        QDir(cfg.out + QLatin1String(sub)).removeRecursively();
    QDir().mkpath(cfg.out + QStringLiteral("/broken"));
}

// Only a RunError counts as unreadable. Any other exception leaves this function.
bool readable(const QString& path)
{
    try {
        readFixture(QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
        return true;
    } catch (const RunError&) {
        return false;
    }
}

// The drawings the items run on: the plain ones and the hostile ones the
// reader takes (or those --fixtures names). The hostile ones it refuses go
// to cfg.damaged. A plain drawing that does not open is the sweep's own
// fault.
bool loadFixtures(Config& cfg, std::vector<Fixture>& fixtures)
{
    // The hostile drawings are written on every start. Those the reader refuses are recorded in
    // cfg.damaged, and keptScenario later copies them by name.
    const QString folder = hostileFolder(cfg);
    if (!writeHostileDrawings(folder)) {
        std::fprintf(stderr, "kelvor-sweep: cannot write the hostile drawings into %s\n", qPrintable(folder));
        return false;
    }
    QStringList names = cfg.fixtures.isEmpty() ? plainFixtures() : cfg.fixtures;
    // Readable hostile drawings join the list only when --fixtures is not given. A name given in
    // --fixtures is run even if it is hostile.
    for (const HostileDrawing& d : hostileDrawings()) {
        if (!readable(folder + QLatin1Char('/') + d.name))
            cfg.damaged.append(d.name);
        else if (cfg.fixtures.isEmpty())
            names.append(d.name);
    }
    for (const QString& name : names) {
        // A damaged drawing never becomes a fixture, even when --fixtures names it.
        if (cfg.damaged.contains(name))
            continue;
        // A name missing from the drawings folder is taken from the hostile folder. If it is in
        // neither, readFixture fails and the sweep stops with exit 2.
        const bool hostile = !QFileInfo::exists(QDir(cfg.drawings).filePath(name));
        try {
            fixtures.push_back(readFixture(hostile ? folder : cfg.drawings, name));
            fixtures.back().hostile = hostile;
        } catch (const RunError& e) {
            std::fprintf(stderr, "kelvor-sweep: %s: %s\n", qPrintable(name), qPrintable(e.description()));
            return false;
        }
    }
    return true;
}

// The items are every registered command item plus the typed ones. --items narrows this to its own
// names in its own order, and any unknown name stops the sweep.
bool chooseItems(const Config& cfg, QStringList& items)
{
    CommandRegistry registry;
    app::registerAllCommands(registry);
    items = registry.items() + typedItems();
    if (cfg.only.isEmpty())
        return true;
    for (const QString& i : cfg.only) {
        if (!items.contains(i)) {
            std::fprintf(stderr, "kelvor-sweep: no item \"%s\"\n", qPrintable(i));
            return false;
        }
    }
    items = cfg.only;
    return true;
}

// Every item on every drawing; the slice takes one plain drawing per item
// by the seed with its plans, and one hostile drawing with the careful
// plan alone.
std::vector<Job> itemJobs(const Config& cfg, const QStringList& items, const std::vector<Fixture>& fixtures)
{
    // In a slice each item gets one plain drawing with variants and one hostile drawing with the
    // careful plan alone. For example, seed 100 with 3 plain and 4 hostile drawings picks plain[1]
    // and hostile[14 % 4 = 2].
    std::vector<int> plain, hostile;
    for (int f = 0; f < int(fixtures.size()); ++f)
        (fixtures[f].hostile ? hostile : plain).push_back(f);
    std::vector<Job> jobs;
    for (const QString& item : items) {
        // Outside a slice the seed is taken as if the slice were 0, so the variants still shuffle
        // the same way. Outside a slice they are not cut, though.
        const quint32 seed = stableSeed(item, cfg.slice < 0 ? 0 : cfg.slice);
        auto add = [&](int f, bool carefulOnly) {
            Job job;
            job.item = item;
            job.fixture = f;
            job.seed = seed;
            job.carefulOnly = carefulOnly;
            jobs.push_back(job);
        };
        if (cfg.slice < 0) {
            // Outside a slice every drawing is run, and --careful-only decides whether variants
            // run too.
            for (int f = 0; f < int(fixtures.size()); ++f)
                add(f, cfg.carefulOnly);
            continue;
        }
        if (!plain.empty())
            add(plain[seed % plain.size()], false);
        if (!hostile.empty())
            add(hostile[(seed / 7) % hostile.size()], true);
    }
    return jobs;
}

// The jobs on cfg.jobs workers, with a line of progress now and then.
void runAll(Sweep& sweep, const std::vector<Job>& jobs, int workers, const QElapsedTimer& clock)
{
    // Workers take the next job index from a shared atomic counter, so each job runs exactly once.
    // The lambda captures by reference, which is why every thread is joined before return.
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            // j gets its value in the loop condition. A worker stops once the counter passes the
            // last job.
            for (size_t j; (j = next++) < jobs.size();) {
                sweep.runJob(jobs[j], w);
                const size_t n = ++done;
                // Progress goes to stderr after every twentieth job and after the last one.
                if (n % 20 == 0 || n == jobs.size())
                    std::fprintf(stderr, "kelvor-sweep: %zu of %zu jobs done, %lld s\n", n, jobs.size(),
                                 clock.elapsed() / 1000);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
}

} // namespace

// Exits 2 on bad arguments or setup failure, and otherwise with report's 0 or 1. Fixtures and
// items are loaded even for --scenarios, because keptScenario needs cfg.damaged. Only itemJobs
// uses the chosen items.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Config cfg;
    if (!parseArguments(QCoreApplication::arguments(), cfg))
        return usage();
    freshOutFolder(cfg);
    std::vector<Fixture> fixtures;
    QStringList items;
    if (!loadFixtures(cfg, fixtures) || !chooseItems(cfg, items))
        return 2;
    const std::vector<Job> jobs = cfg.scenarios.isEmpty() ? itemJobs(cfg, items, fixtures) : scenarioJobs(cfg.scenarios);

    Sweep sweep(cfg, std::move(fixtures));
    QElapsedTimer clock;
    clock.start();
    runAll(sweep, jobs, cfg.jobs, clock);
    // The per-worker run folders are removed once every job has ended, before the report is
    // written.
    QDir(cfg.out + QStringLiteral("/runs")).removeRecursively();
    return sweep.report(clock.elapsed() / 1000.0);
}
