#pragma once
#include <QString>
#include <QStringList>

#include <optional>

// The names in a folder, read once per folder and then kept up to date from
// the kernel's change notices (inotify), whoever changes the folder. A batch
// writing thousands of files into one folder would otherwise list the whole
// folder for every file: the cost grows with the square of the batch.
// Where no notice can be had (the system's limit reached), every call lists
// the folder afresh, as exact and as slow as before.
namespace kelvor::folders {

// The entry of the folder that is `name` without regard to case (as Qt folds
// it), empty when none is. Of several, the first in code order, so the
// choice never depends on the order the file system lists them in.
QString entryOtherCase(const QString& folder, const QString& name);

// The folder's entries whose names start with prefix (case kept), any order.
QStringList entriesStartingWith(const QString& folder, const QString& prefix);

// A folder's ordinary files (or its folders) as a listing shows them to a
// person: regular files (a link followed to one), hidden ones aside, by name
// without regard to letter case, as Windows lists them. A name in bytes
// that are no UTF-8 is given by its bytes read as GBK, and the file opens by
// that name (paths::nativeName); one that is no GBK either cannot be listed
// and goes to `unreadable` instead, shown by bytesShown. Of files, what is
// neither a regular file nor a folder (a FIFO, a socket, a device, a link
// to none of them) goes to `noFiles`, so that a batch names it among those
// it cannot open. None is dropped. No value when the folder cannot be read.
// Every listing of a person's folder goes through here.
struct OrdinaryFiles {
    QStringList names;
    QStringList unreadable;
    QStringList noFiles;
};
enum class Listed { Files, Folders };
std::optional<OrdinaryFiles> ordinaryFiles(const QString& folder, Listed kind = Listed::Files);

// The message that names the unreadable ones of a listing, one path a line.
QString unlistedNamesText(const QStringList& paths);

// The bytes of a name for a message: ASCII and GBK characters as they read,
// every other byte as \xHH ("caf\xE9.dxf").
QString bytesShown(const QByteArray& name);

} // namespace kelvor::folders
