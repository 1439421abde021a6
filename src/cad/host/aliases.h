#pragma once
// Command aliases: the acad.pgp a person keeps in the program's folder (or,
// without one, the usual alias file the toolbox writes there), in
// the desktop CAD programs' form "pl, *pline" (the alias, a comma, a star and
// the command). Lines without the star name outside programs and are passed
// over, as is everything after a ';'. An alias stands for the command with
// its leading "_-'." dropped and in upper case.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace kelvor::cad {

// Alias (upper case) to command (upper case) of the file's lines; a later
// line for the same alias wins, as it does in those programs.
QHash<QString, QString> parseCommandAliases(const QStringList& lines);

// The usual alias file's 47 lines, as the toolbox writes them to acad.pgp.
const QStringList& usualAliasLines();

// The acad.pgp the host reads: <program folder>/acad.pgp, a native path.
QString aliasFilePath();

// The aliases of <program folder>/acad.pgp, read again whenever the file's
// time or size changes (or it comes or goes), so a file written while the
// host runs counts from the next command on. Without the file, the usual
// aliases hold; a file that is there wins whole, and one that cannot be read,
// or holds binary, gives no aliases.
class CommandAliases {
public:
    // The command alias stands for, upper case; empty when it is no alias.
    QString command(const QString& alias);

private:
    void refresh();
    QString path_;
    QDateTime stamp_;
    qint64 size_ = -1;
    QHash<QString, QString> aliases_;
};

} // namespace kelvor::cad
