#pragma once

namespace kelvor {
class CommandRegistry;
}

namespace kelvor::cass {

// The CASS开发 items of this subsystem, one line each.
void registerCassCommands(CommandRegistry& registry);

} // namespace kelvor::cass
