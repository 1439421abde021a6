#include "cad/dxf/dxf_tag_writer.h"

#include <cstdint>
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

namespace {

// A survey's coordinates are metres to a few decimals: such a number is
// some integer m over 10^d, and the shortest text is m's digits with d of
// them after the point. Below 2^49 a step of the last place is a sixteenth
// of a unit of m or less, so one m at most reads back as v: the nearest to
// v times 10^d, taken at the most decimals there is room for, its trailing
// zeros dropped. The fixed form is then the shorter one to_chars picks,
// for a whole number too while it has five digits or fewer.
char* shortDecimal(char* at, double v)
{
    static constexpr double pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
    const double a = std::fabs(v);
    if (!(a >= 1 && a < 1e13))
        return nullptr;
    int whole = 1; // digits before the point
    while (whole < 13 && a >= pow10[whole])
        ++whole;
    int d = 14 - whole;
    auto digits = std::uint64_t(a * pow10[d] + 0.5); // exact sums below 2^49
    if (double(digits) / pow10[d] != a)
        return nullptr;
    while (d >= 4 && digits % 10000 == 0) {
        digits /= 10000;
        d -= 4;
    }
    while (d > 0 && digits % 10 == 0) {
        digits /= 10;
        --d;
    }
    if (d == 0 && whole > 5)
        return nullptr;
    if (v < 0)
        *at++ = '-';
    // the digits from the last, the point d of them from the end
    char* const end = at + whole + 1 + (d > 0 ? d : 1);
    char* p = end;
    if (d == 0)
        *--p = '0';
    for (; d > 0; --d) {
        *--p = char('0' + digits % 10);
        digits /= 10;
    }
    *--p = '.';
    while (p > at) {
        *--p = char('0' + digits % 10);
        digits /= 10;
    }
    return end;
}

} // namespace

char* realText(char* at, double v)
{
    if (v == 0) { // no "-0"
        std::memcpy(at, "0.0", 3);
        return at + 3;
    }
    if (char* end = shortDecimal(at, v))
        return end;
    const auto r = std::to_chars(at, at + 26, v);
    for (const char* p = at; p < r.ptr; ++p)
        if (*p == '.' || *p == 'e' || *p == 'n' || *p == 'i')
            return r.ptr;
    std::memcpy(r.ptr, ".0", 2);
    return r.ptr + 2;
}

void TagWriter::notFinite(int c) const
{
    fault(fail::Failed, QStringLiteral("%1 holds a number that is not finite (group %2)")
                            .arg(place_.isEmpty() ? QStringLiteral("handle %1").arg(QString::number(handle_, 16).toUpper())
                                                  : place_)
                            .arg(c));
}

} // namespace kelvor::cad::writing
