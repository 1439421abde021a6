/*
 * Finds the drawing's command-line host by downcasting its DocumentHost; null otherwise.
 */
#include "cad/cmdline/command_line_host.h"

#include "cad/model/document.h"

namespace kelvor::cad {

CommandLineHost* commandLineHost(const Document& doc)
{
    return dynamic_cast<CommandLineHost*>(doc.host());
}

} // namespace kelvor::cad
