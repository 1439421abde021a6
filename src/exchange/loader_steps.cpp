/*
 * Holds the steps the loaders end with: handing over to the sheet's known-point lookup, and
 * shifting the last loaded station into the sheet's last-station cells.
 */
#include "loader_steps.h"

#include "traverse/known_points.h"
#include "traverse/sheet.h"

namespace kelvor::exchange {

void runKnownPointLookup(Context& ctx)
{
    traverse::Label39_DblClick(ctx);
}

void moveToLastStation(traverse::TraverseSheet& sheet, int stations)
{
    using traverse::Column;
    if (stations < 1 || stations > traverse::StationRows)
        return;
    const int name = traverse::stationCell(stations - 1, Column::Name);
    const int angle = traverse::stationCell(stations - 1, Column::Angle);
    // Both texts are copied before the row is cleared; clearing first would move empty text.
    sheet.setStationText(traverse::LastStationName, sheet.stationText(name));
    sheet.setStationText(traverse::LastStationAngle, sheet.stationText(angle));
    sheet.setStationText(name, QString());
    sheet.setStationText(angle, QString());
}

} // namespace kelvor::exchange
