// The PCY observation-text tools over arbitrary texts. Input: the sequence
// file, "\n====\n", the observation text (named "1" in the sequence).
#include "exchange/observation_text.h"
#include "fuzz_support.h"
#include "platform/text_file.h"

using namespace kelvor;

// Counts stations and finds repeats directly on the observation text, then drives the three
// commands over the same files through queued open and folder answers.
KELVOR_FUZZ_INIT

KELVOR_FUZZ_TARGET(data, size)
{
    fuzz::Home& home = fuzz::Home::fresh();
    const auto [sequence, text] = fuzz::splitTwo(fuzz::bytesOf(data, size));
    home.put(QStringLiteral("d:\\obs\\seq.txt"), sequence);
    home.put(QStringLiteral("d:\\obs\\1gc.txt"), text);

    const QStringList lines = readTextLinesUnchecked(QStringLiteral("d:\\obs\\1gc.txt"));
    const int count = exchange::countStations(lines);
    const QStringList repeated = exchange::repeatedStations(lines);
    // Reports only when stations were counted: with zero stations any repeat list passes,
    // otherwise repeats must stay fewer than stations.
    if (repeated.size() >= count && count > 0)
        fuzz::finding("more repeats than stations");

    home.answerOpen(QStringLiteral("d:\\obs\\1gc.txt"));
    exchange::huoqucezhanshu_Click(home.context);
    home.answerOpen(QStringLiteral("d:\\obs\\1gc.txt"));
    exchange::findchongfucezhan_Click(home.context);
    home.answerOpen(QStringLiteral("d:\\obs\\seq.txt"));
    // The merge command is given the obs folder, where both files were put.
    home.answer(QStringLiteral("folder"), QStringLiteral("d:\\obs"));
    exchange::hubinggcsj_Click(home.context);
    return 0;
}
