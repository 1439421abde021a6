#pragma once

namespace kelvor {
class CommandRegistry;
} // namespace kelvor

namespace kelvor::exchange {

// The three field-data loaders by their menu items: APPLOADPCY, callcassdx,
// callcassdxmenu, removekzjlsj and outcordnumber (quick_call_next(3) passes
// on to outcordnumber).
void registerLoaderCommands(CommandRegistry& registry);

} // namespace kelvor::exchange
