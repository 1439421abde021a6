#pragma once
#include "cad/host/application.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kelvor::cad {

class Document;

// The drawing window's menus a command can stand in.
enum class CommandMenu { None, Draw, Modify };

// Where a command shows in the window's menus: rows of one section stand
// together in the list's order, a line parts the sections.
struct MenuPlace {
    CommandMenu menu = CommandMenu::None;
    int section = 0;
    QString label = {};    // with its & key
    QString shortcut = {}; // as QKeySequence reads it ("Ctrl+Y")
};

// One command of the host's command line: its name as typed, the Chinese
// line HELP shows beside it, its place in the menus, and what it does.
// A command is added by a row beside its handler in its family's file.
struct CommandRow {
    QString name;
    QString description;
    MenuPlace menu = {};
    CommandHandler handler = {};
};
using CommandRows = std::vector<CommandRow>;

// Every row of every family, in the order the menus show them.
const CommandRows& hostCommands();

// Registers every row; two rows of one name are a programming error
// (std::logic_error), found at start-up.
void registerEditingCommands(Application& app);

// Runs a script file (GBK text): every line is one command-line item.
// Fails with error 53 when the file is missing and 321 when it is not text
// (nothing of it runs); the command line names the file.
void runScript(Document& doc, const QString& path);

// The land-class area table's row height at the drawing's scale.
double landClassRowHeight(Document& doc);

} // namespace kelvor::cad
