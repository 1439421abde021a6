/*
 * Rounds a value by writing it through a pattern and reading the text back, with a bare point read
 * as zero.
 */
#include "rounding.h"

#include "routines/routines.h"

namespace kelvor::traverse {

double readRounded(const QString& text)
{
    if (text == QLatin1String(".") || text == QLatin1String("-."))
        return 0.0;
    return StrictNumber(text);
}

double roundThrough(double value, const QString& pattern)
{
    return readRounded(FormatPattern(value, pattern));
}

} // namespace kelvor::traverse
