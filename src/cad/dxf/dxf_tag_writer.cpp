#include "cad/dxf/dxf_tag_writer.h"

#include <cstdio>

namespace kelvor::cad::writing {

CodeLines::CodeLines()
{
    for (int c = 0; c < Count; ++c) {
        char* p = text_[c];
        const int n = std::snprintf(p, sizeof text_[c], "%3d\r\n", c);
        size_[c] = char(n);
    }
}

void TagWriter::notFinite(int c) const
{
    fault(fail::Failed, QStringLiteral("%1 holds a number that is not finite (group %2)")
                            .arg(place_.isEmpty() ? QStringLiteral("handle %1").arg(QString::number(handle_, 16).toUpper())
                                                  : place_)
                            .arg(c));
}

} // namespace kelvor::cad::writing
