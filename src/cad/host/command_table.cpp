// The host's command line as one list: every family's rows, in the order the
// menus show them. A new family adds its rows function here.
#include "cad/host/cmd_commands.h"

namespace kelvor::cad {

namespace cmd {
CommandRows undoRows();
CommandRows drawingRows();
CommandRows modifyingRows();
CommandRows trimRows();
CommandRows offsetRows();
CommandRows peditRows();
CommandRows boundaryRows();
CommandRows layerRows();
CommandRows imageRows();
CommandRows scriptRows();
CommandRows plotRows();
CommandRows viewingRows();
CommandRows standInRows();
} // namespace cmd

namespace {

// Writes the help text only when the document's host is an Application; any other host gets
// nothing.
void help(CommandInput& in)
{
    if (auto* app = dynamic_cast<Application*>(in.document().host()))
        app->appendTranscript(app->commandHelp());
}

CommandRows helpRows()
{
    // Both names share one handler, so HELP and ? always print the same list.
    return {
        {QStringLiteral("HELP"), QStringLiteral("列出命令行认得的命令"), {}, help},
        {QStringLiteral("?"), QStringLiteral("列出命令行认得的命令"), {}, help},
    };
}

} // namespace

const CommandRows& hostCommands()
{
    // Built once, on the first call, as a function-local static; later calls return the same list.
    // Rows keep family order, and each family's rows keep their own order, with helpRows last.
    static const CommandRows rows = [] {
        CommandRows all;
        for (CommandRows (*family)() :
             {cmd::undoRows, cmd::drawingRows, cmd::modifyingRows, cmd::trimRows, cmd::offsetRows, cmd::peditRows,
              cmd::boundaryRows, cmd::layerRows, cmd::imageRows, cmd::scriptRows, cmd::plotRows, cmd::viewingRows,
              cmd::standInRows, helpRows}) {
            CommandRows some = family();
            // Moves rather than copies, because each family's list is a temporary that is dropped
            // after the append.
            all.insert(all.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
        }
        return all;
    }();
    return rows;
}

// Registers every row in list order, passing the name, handler and description of each.
void registerEditingCommands(Application& app)
{
    for (const CommandRow& row : hostCommands())
        app.registerCommand(row.name, row.handler, row.description);
}

} // namespace kelvor::cad
