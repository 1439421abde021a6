// The PCY exchange-file route over an arbitrary DXF and an arbitrary PCY
// result. Input: the DXF, "\n====\n", the result. Nothing appears where a
// step failed.
#include "coords/pcy_exchange.h"
#include "fuzz_support.h"

#include <QFile>

using namespace kelvor;

// Splits the input into a DXF and a PCY result. It then checks that writing the exchange file and
// merging the result into a new DXF each leave an output file exactly when that step did not
// throw.
KELVOR_FUZZ_INIT

KELVOR_FUZZ_TARGET(data, size)
{
    fuzz::Home& home = fuzz::Home::fresh();
    const auto [dxf, result] = fuzz::splitTwo(fuzz::bytesOf(data, size));
    const QString dxfPath = home.put(QStringLiteral("d:\\in.dxf"), dxf);
    const QString resultPath = home.put(QStringLiteral("d:\\result.txt"), result);
    const QString exchangePath = fuzz::Home::absent(QStringLiteral("d:\\exchange.txt"));
    const QString outPath = fuzz::Home::absent(QStringLiteral("d:\\out.dxf"));

    // Set only after the call returns, so a RunError leaves it false.
    bool wrote = false;
    try {
        coords::writePcyExchangeFile(dxfPath, exchangePath);
        wrote = true;
    } catch (const RunError&) {
    }
    if (wrote != QFile::exists(exchangePath))
        fuzz::finding("the exchange file's existence does not match the outcome");

    QList<coords::PcyRow> rows;
    try {
        rows = coords::readPcyResult(resultPath);
    } catch (const RunError&) {
        // An unreadable result ends the run here, since the merge needs its rows; the
        // exchange-file check above has already been made.
        return 0;
    }
    bool merged = false;
    try {
        coords::mergePcyResult(dxfPath, rows, outPath);
        merged = true;
    } catch (const RunError&) {
    }
    if (merged != QFile::exists(outPath))
        fuzz::finding("the output's existence does not match the outcome");
    return 0;
}
