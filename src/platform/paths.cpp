/*
 * Maps the program's Windows-style paths onto native paths and back. The locations come from a set
 * stored by configure() under a mutex; while none is stored, current() rebuilds them from the
 * environment on every call. resolve() picks an anchor (a drive folder below the drives root, the
 * filesystem root, or the current folder), applies "." and ".." without leaving that anchor, then
 * matches existing components regardless of case. toWindows() and shown() turn native paths back
 * into text, and shownInText() passes every path it finds in a message through shown().
 */
#include "paths.h"

#include "folder_entries.h"
#include "text_rule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <algorithm>
#include <optional>
#include <sys/stat.h>

namespace kelvor::paths {

namespace {

// Every read and write of configured goes through this lock, in current(), configure() and
// reset().
QMutex mutex;
// Empty at start and after reset(); while empty, current() rereads the environment each time it is
// called.
std::optional<Locations> configured;

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// KELVOR_HOME places all four locations below one folder, and each single-location variable then
// overrides just its own field. With KELVOR_HOME=/h and KELVOR_WINDIR=/w, drivesRoot is /h/drives
// and windir is /w.
Locations fromEnvironment()
{
    Locations l;
    const QString home = env("KELVOR_HOME");
    if (!home.isEmpty()) {
        l.settingsFile = home + QStringLiteral("/kelvorconfig.ini");
        l.windir = home + QStringLiteral("/windir");
        l.drivesRoot = home + QStringLiteral("/drives");
        l.programDir = home + QStringLiteral("/program");
    } else {
        const QString user = QDir::homePath();
        l.settingsFile = user + QStringLiteral("/.config/kelvor/kelvorconfig.ini");
        l.windir = user + QStringLiteral("/.local/share/kelvor/windir");
        l.drivesRoot = user + QStringLiteral("/Kelvor");
        l.programDir = user + QStringLiteral("/.local/share/kelvor/program");
    }
    if (!env("KELVOR_SETTINGS").isEmpty())
        l.settingsFile = env("KELVOR_SETTINGS");
    if (!env("KELVOR_WINDIR").isEmpty())
        l.windir = env("KELVOR_WINDIR");
    if (!env("KELVOR_DRIVES").isEmpty())
        l.drivesRoot = env("KELVOR_DRIVES");
    if (!env("KELVOR_PROGRAM_DIR").isEmpty())
        l.programDir = env("KELVOR_PROGRAM_DIR");
    return l;
}

// A lone "/" is kept so the filesystem root survives: "/a//" becomes "/a" and "/" stays "/".
QString stripTrailing(QString p)
{
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// Applies "." and ".." as Windows does: ".." of a root is that root, so a
// path never climbs above the root it starts from.
QStringList normalised(const QStringList& parts)
{
    QStringList out;
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // A ".." with nothing left to remove is dropped, so ["..", "a"] gives ["a"].
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out.append(part);
    }
    return out;
}

// Finds each existing component without regard to case; the rest of the
// path is appended as given.
QString matchCase(const QString& base, const QStringList& parts)
{
    QString cur = base;
    // Once one component is missing, nothing below it can exist. exists then stays false and the
    // remaining parts are appended as given.
    bool exists = QFileInfo::exists(cur);
    for (const QString& part : parts) {
        // Avoids a doubled separator when cur is the root "/".
        QString next = cur.endsWith(QLatin1Char('/')) ? cur + part : cur + QLatin1Char('/') + part;
        // The folder is searched only when the exact spelling is absent. An empty result from
        // entryOtherCase keeps the given spelling.
        if (exists && !QFileInfo::exists(next)) {
            const QString e = folders::entryOtherCase(cur, part);
            if (!e.isEmpty())
                next = cur.endsWith(QLatin1Char('/')) ? cur + e : cur + QLatin1Char('/') + e;
        }
        exists = exists && QFileInfo::exists(next);
        cur = next;
    }
    return cur;
}

QString driveFolder(QChar letter)
{
    // The letter is lower-cased, so "D:" and "d:" share <drivesRoot>/d. The folder is created on
    // first use.
    const QString base = stripTrailing(QDir::cleanPath(current().drivesRoot)) + QLatin1Char('/') + letter.toLower();
    QDir().mkpath(base);
    return base;
}

// A folder a path may not climb out of, and where below it a path starts.
struct Anchor {
    QString root;
    QStringList parts;
};

// The current folder of a relative path. Inside the drives root, WINDIR or
// the program's folder it is the process's own, held to its drive or folder;
// elsewhere it is the program's folder, where a started program begins.
Anchor currentFolder()
{
    const QString cwd = QDir::cleanPath(QDir::currentPath());
    const QString drives = stripTrailing(QDir::cleanPath(current().drivesRoot));
    const auto below = [&](const QString& root) {
        return cwd == root || cwd.startsWith(root + QLatin1Char('/'));
    };
    // Only a one-letter first folder counts as a drive. With drivesRoot /r and cwd /r/d/x/y, the
    // anchor is /r/d with parts [x, y], so ".." can climb no higher than /r/d.
    if (cwd.startsWith(drives + QLatin1Char('/'))) {
        const QStringList rest = cwd.mid(drives.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!rest.isEmpty() && rest.first().size() == 1 && rest.first()[0].isLetter())
            return {driveFolder(rest.first()[0]), rest.mid(1)};
    }
    // WINDIR is tested first, so a cwd lying in both locations is anchored at WINDIR.
    for (const QString& root : {stripTrailing(QDir::cleanPath(current().windir)),
                                stripTrailing(QDir::cleanPath(current().programDir))}) {
        if (below(root))
            return {root, cwd.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)};
    }
    // Any other cwd is ignored entirely, and programDir() creates the folder if needed.
    return {programDir(), {}};
}

} // namespace

// Returns a copy, so later configure() calls do not change a value already handed out.
Locations current()
{
    QMutexLocker lock(&mutex);
    if (configured)
        return *configured;
    return fromEnvironment();
}

void configure(const Locations& locations)
{
    QMutexLocker lock(&mutex);
    configured = locations;
}

// The single-location environment variables play no part here, because a configured set replaces
// the environment completely.
void configureHome(const QString& home)
{
    Locations l;
    l.settingsFile = home + QStringLiteral("/kelvorconfig.ini");
    l.windir = home + QStringLiteral("/windir");
    l.drivesRoot = home + QStringLiteral("/drives");
    l.programDir = home + QStringLiteral("/program");
    configure(l);
}

void reset()
{
    QMutexLocker lock(&mutex);
    configured.reset();
}

QString windir()
{
    const QString w = stripTrailing(QDir::cleanPath(current().windir));
    QDir().mkpath(w);
    return w;
}

// name may use "\" separators. resolve() converts it and matches its existing parts regardless of
// case below WINDIR.
QString scratch(const QString& name)
{
    return resolve(windir() + QLatin1Char('/') + name);
}

QString programDir()
{
    const QString p = stripTrailing(QDir::cleanPath(current().programDir));
    QDir().mkpath(p);
    return p;
}

bool isDrivePath(const QString& path)
{
    // Only ASCII letters count, so a non-ASCII letter followed by ":" is not taken for a drive.
    return path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter() && path[0].unicode() < 128;
}

QString resolve(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString p = path;
    // Separators are converted before anything else, so mixed "\" and "/" split the same way.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    Anchor at;
    QString rest;
    if (isDrivePath(p)) {
        at.root = driveFolder(p[0]);
        // Both "d:foo" and "d:\foo" start at the drive folder, and a bare "d:" gives the drive
        // folder itself.
        rest = p.mid(2);
    } else if (p.startsWith(QLatin1Char('/'))) {
        at.root = QStringLiteral("/");
        rest = p;
    } else {
        at = currentFolder();
        rest = p;
    }
    const QStringList given = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A path ending in a separator, "." or ".." names a folder.
    const bool folder = rest.endsWith(QLatin1Char('/'))
                        || (!given.isEmpty() && (given.last() == QLatin1String(".") || given.last() == QLatin1String("..")));
    // Example: with cwd /r/d/x, "..\..\a.txt" gives the anchor {/r/d, [x]} and the parts [.., ..,
    // a.txt]. These normalise to [a.txt], giving /r/d/a.txt.
    QString out = matchCase(at.root, normalised(at.parts + given));
    // The root "/" already ends in a separator and gets no second one.
    if (folder && !out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}


QString toWindows(const QString& nativePath)
{
    // The trailing "/" stops a sibling such as /r-old from matching the root /r.
    const QString root = stripTrailing(QDir::cleanPath(current().drivesRoot)) + QLatin1Char('/');
    const QString clean = QDir::cleanPath(nativePath);
    if (clean.startsWith(root) && clean.size() > root.size()) {
        QString rest = clean.mid(root.size());
        const QChar drive = rest[0];
        // Example: "/r/d/data/a.txt" becomes "D:\data\a.txt" and "/r/d" becomes "D:\". A first
        // folder longer than one character is not a drive and falls through.
        if (rest.size() == 1 || rest[1] == QLatin1Char('/')) {
            rest = rest.mid(1);
            rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
            if (rest.isEmpty())
                rest = QStringLiteral("\\");
            return QString(drive.toUpper()) + QLatin1Char(':') + rest;
        }
    }
    // The input comes back as given, not in its cleaned form.
    return nativePath;
}

QString shown(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A path written with a drive letter keeps its own letter case. Only its separators are
    // changed to "\".
    if (isDrivePath(p)) {
        p.replace(QLatin1Char('/'), QLatin1Char('\\'));
        return p;
    }
    const QString windows = toWindows(p);
    if (windows != p)
        return windows;
    return QDir::toNativeSeparators(p);
}

namespace {

// Characters that may come right before a path's first one inside a word:
// "1/2" and "[Y/N]" are no paths.
bool inWord(QChar c)
{
    return c.unicode() < 128 && (c.isLetterOrNumber() || QStringLiteral("_.-~/\\").contains(c));
}

bool endsPath(QChar c)
{
    return c.isSpace() || QStringLiteral("\"“”'‘’()（）[]【】<>《》|,，;；。!！?？、").contains(c);
}

bool pathStartsAt(const QString& text, qsizetype i)
{
    // In "1/2" the "1" and in "[Y/N]" the "Y" sit right before the "/", so neither slash starts a
    // path.
    if (i > 0 && inWord(text[i - 1]))
        return false;
    if (text[i] == QLatin1Char('/'))
        return true;
    // A drive letter needs a separator after the colon, and a "d:" at the very end of the text is
    // not a path.
    return i + 2 < text.size() && isDrivePath(text.mid(i, 2))
           && (text[i + 2] == QLatin1Char('\\') || text[i + 2] == QLatin1Char('/'));
}

} // namespace

QString shownInText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (!pathStartsAt(text, i)) {
            out += text[i++];
            continue;
        }
        qsizetype end = i;
        // The path runs to the first blank or listed punctuation mark, or to the end of the text.
        while (end < text.size() && !endsPath(text[end]))
            ++end;
        out += shown(text.mid(i, end - i));
        i = end;
    }
    return out;
}

} // namespace kelvor::paths
