#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace kelvor::sweep {

// The checks a run can break, by the names the report prints.
inline const char* const kNeverEnds = "never ends";
inline const char* const kCrash = "crash";
inline const char* const kInternalError = "internal error";
inline const char* const kBadDrawing = "bad drawing";
inline const char* const kOutsideHome = "outside home";
inline const char* const kTempLeft = "temp left";
inline const char* const kOldChanged = "old file changed";
inline const char* const kInputChanged = "chosen input changed";
inline const char* const kSilentChange = "result changed after junk";
inline const char* const kEmptyMessage = "empty message";
inline const char* const kNamedMissing = "named file missing";
inline const char* const kJunkSuccess = "success on bad input";
inline const char* const kMalformed = "malformed plan";

struct Expectation {
    QString item;    // "*": any
    QString check;
    QString detail;  // a part of the broken check's detail; "": any
    bool openFault;  // a fault not mended yet, as opposed to behaviour as designed
    QString reason;
};
const std::vector<Expectation>& expectations();

struct Config {
    QString runner;
    QString drawings;
    QString out;
    QStringList fixtures; // empty: the plain sweep drawings and every hostile one the reader takes
    QStringList only;     // items; empty: all
    int jobs = 4;
    int timeout = 20;        // seconds
    qint64 memoryMb = 2048;  // address space; 0: none (sanitizer builds)
    int maxQuestions = 8;    // answered by defaults while discovering an item's questions
    int maxExtend = 3;       // more default answers after a variant
    long slice = -1;         // seed of the CI slice; -1: the whole sweep
    int sliceVariants = 2;   // variants of an item the slice picks by the seed, beside the sharp ones
    QString scenarios;       // a folder of scenarios to vary answer by answer instead of the items
    bool keepRuns = false;
    bool carefulOnly = false; // every item's careful plan alone: the pass at scale
    QStringList damaged;     // the hostile drawings the reader refuses, found as the sweep starts
};

// ---------------------------------------------------------------- drawings

// The drawings every item runs on, beside the hostile ones.
QStringList plainFixtures();

// Drawings as a colleague might hand them over. Those the reader takes are
// run on like the plain fixtures; those it refuses (damaged ones) are handed
// to the items that read a drawing file or a folder of them.
struct HostileDrawing {
    QString name;
    QByteArray bytes;
};
std::vector<HostileDrawing> hostileDrawings();
// Writes them into folder; false when one cannot be written.
bool writeHostileDrawings(const QString& folder);
// Where the sweep writes them: below its --out folder.
QString hostileFolder(const Config& cfg);

struct Pick {
    QString kind;
    QString handle;
    double x = 0, y = 0, z = 0;
};

struct Fixture {
    QString name;
    QString path;
    std::vector<Pick> picks;
    double onX = 100, onY = 100;       // a point on an entity (the first one)
    double offX = 12345, offY = 6789;  // a point on nothing
    bool hostile = false;              // varied only where the drawing is asked: picks and points
};
Fixture readFixture(const QString& folder, const QString& name);

// ---------------------------------------------------------------- answers

// The sweep's own files in the home, by the Windows paths the answers use.
inline const char* const kEmptyFile = "d:\\sweep\\empty.txt";
inline const char* const kJunkFile = "d:\\sweep\\junk.bin";
inline const char* const kJunkStem = "d:\\sweep\\junk."; // random bytes under any extension
inline const char* const kMissingStem = "d:\\sweep\\missing.";
inline const char* const kDamagedFolder = "d:\\sweep\\damaged"; // the damaged drawings
inline const char* const kFolder = "d:\\sweep\\dir";

// What an item asked when the answers ran out.
struct Question {
    QString kind;    // button, input, open, save, folder, point, entity, select, string, real, integer, keyword
    QString prompt;
    QString buttons; // of a message box
    QString filter;  // of a file dialog
    QString defaultText;
};

struct Variant {
    QString label;
    QJsonObject answer;
    bool sharp = false; // the one the CI slice always tries: where the faults mended so far were found
};

// The answer a careful person gives, so that the item goes on to its next
// question. index: the question's place, so repeated points differ.
QJsonObject defaultAnswer(const Question& q, const Fixture& f, int index);
std::vector<Variant> variants(const Question& q, const Fixture& f, const QStringList& damaged);
// What a scenario's answer answered, as far as the variants need to know.
std::optional<Question> questionOf(const QJsonObject& a);

// The next question from a run that stopped for want of an answer, and how
// many answers the run took before it.
struct Stop {
    bool asked = false;
    Question question;
    int used = 0;
};
Stop stopOf(const QJsonObject& output, int planSize);

// ---------------------------------------------------------------- one run

struct FileState {
    qint64 size = 0;
    QByteArray hash;
};
using Tree = std::map<QString, FileState>; // path below a root → state

struct Outcome {
    bool timedOut = false;
    int signal = 0;
    int exitCode = -1;
    QJsonObject output;
    QByteArray errors;
    QStringList broken; // "check: detail"
    Tree newOutputs;    // files the run made or changed in the home (below the home)
    std::map<QString, QByteArray> outputBytes;
    std::vector<QString> made; // files that were not there before (below the home)
    bool tookJunk = false;     // it was handed random bytes at an open dialog
};

struct Seeds {
    QString drawing;                        // the fixture, as a native path; "" for none
    QJsonObject base;                       // the scenario but for its answers and home
    // Whether a failure is the only item's: where one of several items fails,
    // the files another wrote are no old files it changed.
    bool oneItem = true;
    std::map<QString, QByteArray> oldFiles; // below the home
};

inline const char* const kSavedDrawing = "d:\\sweep_saved.dxf";

// An item typed at the drawing window's command line: this prefix, then the
// command's name ("command_line:MOVE"), one item for every command it knows.
inline const char* const kTypedItem = "command_line:";
QStringList typedItems();

QJsonObject scenarioFor(const QString& item, const QJsonArray& answers, const QString& drawing, const QString& home);
// Runs one plan in a fresh home below dir and checks what it left.
Outcome runOnce(const Config& cfg, const QString& dir, const QJsonArray& answers, const Seeds& seeds);
bool writeFile(const QString& path, const QByteArray& bytes);
// "d:\\a\\b" as drives/d/a/b below the home, a plain path as it stands.
QString belowHome(const QString& path);

} // namespace kelvor::sweep
