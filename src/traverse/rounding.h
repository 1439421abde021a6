#pragma once
#include <QString>

namespace kelvor::traverse {

// Several steps round a value by writing it with a "###."-pattern and reading
// the text back. A value that rounds to nothing is written "." (or "-."),
// and such a text reads back as 0.
double readRounded(const QString& text);
double roundThrough(double value, const QString& pattern);

} // namespace kelvor::traverse
