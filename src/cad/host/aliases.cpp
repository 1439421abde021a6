/*
 * Turns acad.pgp-style alias lines into a table from upper-case alias to upper-case command, and
 * keeps CommandAliases' copy of that table current. parseCommandAliases does the parsing.
 * usualAliasLines supplies the built-in lines used while no file exists. CommandAliases::command
 * calls refresh before every lookup; refresh compares the file's path, modification time and size
 * with the last ones seen and parses again only when one of them differs. A read that fails with a
 * RunError leaves the table empty instead of passing the error on.
 */
#include "cad/host/aliases.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

#include <QDir>
#include <QFileInfo>

namespace kelvor::cad {

QHash<QString, QString> parseCommandAliases(const QStringList& lines)
{
    QHash<QString, QString> out;
    for (const QString& line : lines) {
        // Everything from the first ';' on is dropped; section returns the whole line when there
        // is no ';', and a line that starts with ';' leaves nothing, so it has no comma and is
        // skipped.
        const QString text = line.section(QLatin1Char(';'), 0, 0);
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        // comma <= 0 skips lines without a comma and lines that begin with one, whose alias would
        // be empty. "SH,,0,..." gets past this, then fails the star test because its target starts
        // with ','.
        if (comma <= 0)
            continue;
        const QString alias = text.left(comma).trimmed().toUpper();
        QString target = text.mid(comma + 1).trimmed();
        if (alias.isEmpty() || !target.startsWith(QLatin1Char('*')))
            continue; // an outside program, not a command
        target = target.mid(1).trimmed();
        // The prefix characters go one at a time, after the blanks that follow the star are
        // trimmed: "* _-line" becomes "line" and then "LINE".
        while (!target.isEmpty() && QStringLiteral("_-'.").contains(target.front()))
            target.remove(0, 1);
        // A target that empties out here, or that holds an inner blank (more than one word), gives
        // no alias.
        if (!target.isEmpty() && !target.contains(QLatin1Char(' ')))
            out.insert(alias, target.toUpper());
    }
    return out;
}

// Built once, on the first call. The seven lines at the top have no star after their comma, and
// the ';' line has nothing before its ';', so only the 39 star lines give aliases. Targets such as
// "*-wblock" and "*brEAK" become WBLOCK and BREAK.
const QStringList& usualAliasLines()
{
    static const QStringList lines = {
        QStringLiteral("CATALOG,DIR /W,0,File pattern: ,0"),
        QStringLiteral("DEL,DEL,       0,File to delete: ,4"),
        QStringLiteral("DIR,DIR,       0,File pattern: ,0"),
        QStringLiteral("EDIT,NOTEPAD,  0,File to edit: ,4"),
        QStringLiteral("SH,,           0,*OS Command: ,4"),
        QStringLiteral("SHELL,,        0,*OS Command: ,4"),
        QStringLiteral("TYPE,TYPE,     0,File to list: ,0"),
        QStringLiteral("; Command alias format:"),
        QStringLiteral("pe,     *pedit"),
        QStringLiteral("scr,    *script"),
        QStringLiteral("de,     *ddedit"),
        QStringLiteral("dd,     *ddedit"),
        QStringLiteral("di,     *dist"),
        QStringLiteral("ci,     *circle"),
        QStringLiteral("sc,     *scale"),
        QStringLiteral("E,      *ERASE"),
        QStringLiteral("v,      *getp"),
        QStringLiteral("ve,     *pedit"),
        QStringLiteral("pl,     *pline"),
        QStringLiteral("M,      *MOVE"),
        QStringLiteral("b,      *brEAK"),
        QStringLiteral("R,      *REDRAW"),
        QStringLiteral("Z,      *ZOOM"),
        QStringLiteral("C,      *COPY"),
        QStringLiteral("P,      *PAN"),
        QStringLiteral("RE,     *REGEN"),
        QStringLiteral("OF,     *OFFSET"),
        QStringLiteral("CH,     *CHANGE"),
        QStringLiteral("RO,     *ROTATE"),
        QStringLiteral("O,      *CHANGEHEIGHT"),
        QStringLiteral("TR,     *TRIM"),
        QStringLiteral("mi,     *mirror"),
        QStringLiteral("in,     *ddinsert"),
        QStringLiteral("wb,     *-wblock"),
        QStringLiteral("la,     *-layer"),
        QStringLiteral("s,      *putp"),
        QStringLiteral("h,      *HUAN"),
        QStringLiteral("off,    *offset"),
        QStringLiteral("bo,     *boundary"),
        QStringLiteral("j,     *polyins"),
        QStringLiteral("EX,    *EXTEND"),
        QStringLiteral("exp,    *explode"),
        QStringLiteral("X,    *DZPB"),
        QStringLiteral("Y,      *POLYINS"),
        QStringLiteral("T,      *FUZHI"),
        QStringLiteral("L,      *polyjoin"),
        QStringLiteral("ds,   *EXPLODEGCD"),
    };
    return lines;
}

// Refreshes first, so a change to the file counts at this very lookup; value() gives an empty
// string for an alias the table lacks.
QString CommandAliases::command(const QString& alias)
{
    refresh();
    return aliases_.value(alias.toUpper());
}

QString aliasFilePath()
{
    // Built again on every call, so a program folder set after the host starts is still found.
    return paths::resolve(QDir(paths::programDir()).filePath(QStringLiteral("acad.pgp")));
}

void CommandAliases::refresh()
{
    // the program's folder may be configured after the host is made
    const QString path = aliasFilePath();
    const QFileInfo info(path);
    // A missing file gives an invalid time and size -1. An existing file never has size -1, so a
    // file appearing or vanishing always counts as a change.
    const QDateTime stamp = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    if (path == path_ && stamp == stamp_ && size == size_)
        return;
    path_ = path;
    stamp_ = stamp;
    size_ = size;
    // Cleared before parsing, so a failed read below leaves none of the aliases from the earlier
    // file.
    aliases_.clear();
    // No file: the built-in lines are parsed in place of it.
    if (size < 0) {
        aliases_ = parseCommandAliases(usualAliasLines());
        return;
    }
    try {
        // Only a RunError is caught here, and it leaves the table empty; any other exception
        // passes to the caller of command.
        aliases_ = parseCommandAliases(readDataLines(path));
    } catch (const RunError&) {
        // unreadable or junk: the command line goes on without aliases
    }
}

} // namespace kelvor::cad
