// The known-point lookup over an arbitrary list of known points: only the
// coordinate cells of the four known points may change.
#include "fuzz_sheet.h"
#include "fuzz_support.h"
#include "traverse/known_points.h"

using namespace kelvor;
using kelvor::traverse::EndOrientation;
using kelvor::traverse::EndStation;
using kelvor::traverse::StartOrientation;
using kelvor::traverse::StartStation;

KELVOR_FUZZ_INIT

KELVOR_FUZZ_TARGET(data, size)
{
    traverse::TraverseSheet sheet;
    fuzz::Home& home = fuzz::homeWithSheet(sheet);
    // Names the seeds use, so that lines match.
    sheet.setKnownText(StartOrientation.name, QStringLiteral("A"));
    sheet.setKnownText(StartStation.name, QStringLiteral("B"));
    sheet.setKnownText(EndOrientation.name, QStringLiteral("D"));
    sheet.setKnownText(EndStation.name, QStringLiteral("C"));
    home.settings.WriteSetting(QStringLiteral("已知点成果="), QStringLiteral("d:\\yzdcg.txt"));
    home.put(QStringLiteral("d:\\yzdcg.txt"), fuzz::bytesOf(data, size));

    const QStringList before = fuzz::sheetState(sheet);
    traverse::Label39_DblClick(home.context);
    const QStringList after = fuzz::sheetState(sheet);
    for (int i : {0, 3, 7, 10})
        if (after[i] != before[i])
            fuzz::finding("a known point's name changed");
    for (int i = traverse::KnownCells; i < before.size(); ++i)
        if (after[i] != before[i])
            fuzz::finding("the lookup changed a station cell");
    return 0;
}
