#include "loaders_commands.h"

#include "load_kzjl.h"
#include "load_pcy.h"
#include "load_sj.h"

#include "platform/commands.h"
#include "traverse/known_points.h"
#include "traverse/sheet.h"

namespace kelvor::exchange {

void registerLoaderCommands(CommandRegistry& registry)
{
    registry.add(QStringLiteral("APPLOADPCY"), APPLOADPCY_Click);
    registry.add(QStringLiteral("callcassdx"), callcassdx_Click);
    registry.add(QStringLiteral("callcassdxmenu"), callcassdxmenu_Click);
    registry.add(QStringLiteral("removekzjlsj"), removekzjlsj_Click);
    registry.add(QStringLiteral("outcordnumber"), outcordnumber_Click);
}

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
    sheet.setStationText(traverse::LastStationName, sheet.stationText(name));
    sheet.setStationText(traverse::LastStationAngle, sheet.stationText(angle));
    sheet.setStationText(name, QString());
    sheet.setStationText(angle, QString());
}

} // namespace kelvor::exchange
