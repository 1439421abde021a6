#pragma once
#include <QString>

class QFile;

namespace kelvor {

// A file a person hands over is read only when it is a regular file (a link
// followed to one). A FIFO, a device, a socket or a folder is refused at
// once: opening a FIFO for reading waits for a writer that never comes.

// True when the path names a regular file; nothing is opened.
bool isRegularFile(const QString& nativePath);

// Opens file (its fileName()) for reading when it is a regular file; false
// when it is anything else or cannot be opened, without waiting either way.
bool openRegularFile(QFile& file);

} // namespace kelvor
