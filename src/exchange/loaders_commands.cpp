/*
 * Binds each loader command name to its handler in the registry; callcassdx reaches the same
 * loading as APPLOADPCY, because its handler just calls that one.
 */
#include "loaders_commands.h"

#include "load_kzjl.h"
#include "load_pcy.h"
#include "load_sj.h"

#include "platform/commands.h"

namespace kelvor::exchange {

void registerLoaderCommands(CommandRegistry& registry)
{
    registry.add(QStringLiteral("APPLOADPCY"), APPLOADPCY_Click);
    registry.add(QStringLiteral("callcassdx"), callcassdx_Click);
    registry.add(QStringLiteral("callcassdxmenu"), callcassdxmenu_Click);
    registry.add(QStringLiteral("removekzjlsj"), removekzjlsj_Click);
    registry.add(QStringLiteral("outcordnumber"), outcordnumber_Click);
}

} // namespace kelvor::exchange
