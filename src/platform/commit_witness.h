#pragma once
#include <QString>

namespace kelvor {

// Test seam: while set, hears every file a writer names to it once the file
// is committed in place (the drawing writer names each drawing it saved), so
// that the tests can check every drawing they saved.
using CommitWitness = void (*)(const QString& target);
void setCommitWitness(CommitWitness witness);
void tellCommitWitness(const QString& target);

} // namespace kelvor
