// 生成导线成果表 [批量] over an arbitrary adjustment report (and the same
// report twice): watch.txt is either written whole or the error shown.
#include "exchange/report_coords.h"
#include "fuzz_support.h"

using namespace kelvor;

KELVOR_FUZZ_INIT

KELVOR_FUZZ_TARGET(data, size)
{
    fuzz::Home& home = fuzz::Home::fresh();
    home.put(QStringLiteral("d:\\in.cg"), fuzz::bytesOf(data, size));
    try {
        (void)exchange::readReportPoints(QStringLiteral("d:\\in.cg"));
    } catch (const RunError& e) {
        // 321: bytes that are no text, or a figure too large for a double,
        // which is junk of the report as well
        if (e.number() != err::InputPastEnd && e.number() != err::BadFileFormat)
            fuzz::finding("unexpected error number");
    }
    home.answerOpen({QStringLiteral("d:\\in.cg"), QStringLiteral("d:\\in.cg")});
    exchange::batoutcgb_Click(home.context);
    return 0;
}
