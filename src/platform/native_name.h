#pragma once
#include <QByteArray>
#include <QString>

namespace kelvor::paths {

// The bytes that name a native path in the file system, for opening,
// creating or renaming it: the path's UTF-8, save that a part of it that is
// there only in GBK bytes (a name from an archive made on Windows, which a
// listing shows read as GBK, folders::ordinaryFiles) is given by those
// bytes. So a file is opened by the name a listing showed for it.
QByteArray nativeName(const QString& nativePath);
// Whether anything is at the native path (a link followed), by nativeName:
// the check before opening, where QFileInfo would miss such a name.
bool exists(const QString& nativePath);

} // namespace kelvor::paths
