#pragma once
#include "platform/regular_file.h"

#include <QString>

namespace kelvor::cad {

// A drawing's file as looked at once, where it is opened, and handed down
// to the reader so that no step on the way asks the disk again: its full
// native name and its state then (not known: there was no file).
struct DrawingFile {
    QString fullName;
    FileStamp state;

    bool exists() const { return state.known(); }
    // The file a native name names, as it stands now.
    static DrawingFile at(const QString& nativePath);
};

} // namespace kelvor::cad
