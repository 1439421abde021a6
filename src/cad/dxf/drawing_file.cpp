/*
 * Looks up a native path once, giving its absolute name and current disk state.
 */
#include "cad/dxf/drawing_file.h"

#include <QFileInfo>

namespace kelvor::cad {

DrawingFile DrawingFile::at(const QString& nativePath)
{
    return {QFileInfo(nativePath).absoluteFilePath(), stateOf(nativePath)};
}

} // namespace kelvor::cad
