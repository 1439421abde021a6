#pragma once
// The DXF writer's groups as the file spells them: a right-aligned code
// line, then the value (numbers as the shortest text that reads back the
// same, handles in upper-case hex, texts in GBK with caret pairs), each line
// ended by CR LF.
#include "cad/dxf/dxf_text.h"
#include "cad/model/entity.h"

#include <QByteArray>
#include <QString>
#include <charconv>
#include <cmath>
#include <functional>

namespace kelvor::cad::writing {

// The group code lines "  0\r\n" .. "1071\r\n", made once.
class CodeLines {
public:
    static constexpr int Count = 1072;
    CodeLines();
    QByteArrayView of(int c) const { return {text_[c], size_[c]}; }

private:
    char text_[Count][8];
    char size_[Count];
};

// Passes the bytes on to `out` in pieces of about a megabyte.
class TagWriter {
public:
    using Sink = std::function<void(const QByteArray&)>;
    explicit TagWriter(Sink out)
        : out_(std::move(out))
    {
        b_.reserve(FlushAt + (64 << 10));
    }

    void code(int c)
    {
        static const CodeLines lines;
        pass();
        if (c >= 0 && c < CodeLines::Count) {
            b_.append(lines.of(c));
            return;
        }
        char buf[16]; // any int: a kept group may carry a code beyond the usual range
        const int n = std::snprintf(buf, sizeof buf, "%3d\r\n", c);
        b_.append(buf, n);
    }
    // bareCarets: see caretEncode
    void str(int c, const QString& s, bool bareCarets = false)
    {
        if (c == 9)
            place_ = s;
        code(c);
        bool ascii = true;
        for (QChar ch : s)
            if (ch.unicode() >= 0x80 || ch.unicode() < 0x20 || ch == QLatin1Char('^')) {
                ascii = false;
                break;
            }
        if (ascii) {
            const qsizetype at = b_.size();
            b_.resize(at + s.size());
            char* p = b_.data() + at;
            for (QChar ch : s)
                *p++ = char(ch.unicode());
        } else
            b_.append(encodeDxfGbk(caretEncode(s, bareCarets)));
        b_.append("\r\n", 2);
    }
    void lit(int c, const char* s)
    {
        if (c == 9)
            place_ = QString::fromLatin1(s);
        code(c);
        b_.append(s);
        b_.append("\r\n", 2);
    }
    // A number no reader takes back would make the whole file unreadable:
    // the save fails instead, naming where the number stood.
    void num(int c, double v)
    {
        if (!std::isfinite(v))
            notFinite(c);
        code(c);
        if (v == 0)
            v = 0; // no "-0"
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        b_.append(buf, int(r.ptr - buf));
        bool hasPoint = false;
        for (char* p = buf; p < r.ptr; ++p)
            if (*p == '.' || *p == 'e' || *p == 'n' || *p == 'i')
                hasPoint = true;
        if (!hasPoint)
            b_.append(".0", 2);
        b_.append("\r\n", 2);
    }
    // An angle held in radians, in the degrees a file gives: the shortest
    // that reads back to the same radians, so that 15 read stays 15 and not
    // 14.999999999999998, its radians times 180/π.
    void degrees(int c, double radians)
    {
        const double deg = radians * (180.0 / M_PI);
        char buf[32];
        for (int digits = 15; digits < 17 && std::isfinite(deg); ++digits) {
            const auto r = std::to_chars(buf, buf + sizeof buf, deg, std::chars_format::general, digits);
            double typed = 0;
            std::from_chars(buf, r.ptr, typed);
            if (typed * (M_PI / 180.0) == radians)
                return num(c, typed);
        }
        num(c, deg);
    }
    void integer(int c, long long v)
    {
        code(c);
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        b_.append(buf, qsizetype(r.ptr - buf));
        b_.append("\r\n", 2);
    }
    void hex(int c, quint64 h)
    {
        if (c == 5) {
            handle_ = h;
            place_.clear();
        }
        code(c);
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, h, 16);
        for (char* p = buf; p < r.ptr; ++p)
            if (*p >= 'a')
                *p = char(*p - 'a' + 'A');
        b_.append(buf, qsizetype(r.ptr - buf));
        b_.append("\r\n", 2);
    }
    void point(int c, double x, double y, double z)
    {
        num(c, x);
        num(c + 10, y);
        num(c + 20, z);
    }
    void raw(const RawGroups& g)
    {
        for (const RawGroup& r : g)
            str(r.code, r.value);
    }
    // A value kept as read, its bytes as they are.
    void bytes(int c, const QByteArray& value)
    {
        code(c);
        b_.append(value);
        b_.append("\r\n", 2);
    }
    void kept(const KeptGroups& g)
    {
        for (const KeptGroup& k : g)
            bytes(k.code, k.value);
    }
    // Passes on what is left.
    void finish()
    {
        out_(b_);
        b_.resize(0);
    }

private:
    static constexpr qsizetype FlushAt = 1 << 20;
    void pass()
    {
        if (b_.size() >= FlushAt) {
            out_(b_);
            b_.resize(0);
        }
    }
    [[noreturn]] void notFinite(int c) const;

    Sink out_;
    QByteArray b_;
    // Where the groups being written belong: a header variable, else the
    // record of handle_.
    QString place_;
    quint64 handle_ = 0;
};

} // namespace kelvor::cad::writing
