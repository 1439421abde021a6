#pragma once
#include "errors.h"

#include <QString>

namespace kelvor {

// The largest file TextReader reads: it holds the whole text, about five
// times the file's bytes once split into lines. A command that may meet a
// larger file reads it line by line (coords::LineInput) instead, and the
// text window says it cannot show one (textWindowMissing).
constexpr qint64 kWholeTextLimit = qint64(64) << 20;

// A file larger than kWholeTextLimit, refused by TextReader before a byte of
// it is read: error 321 as junk is; toldBadData shows "文件过大：" + path.
class FileTooLarge : public RunError {
public:
    explicit FileTooLarge(const QString& path);
};

} // namespace kelvor
