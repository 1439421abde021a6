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
#include <cstring>
#include <functional>

namespace kelvor::cad::writing {

// The group code lines "  0\r\n" .. "1071\r\n", made once.
class CodeLines {
public:
    static constexpr int Count = 1072;
    static constexpr int Width = 8; // of each row, the line and what pads it
    CodeLines();
    QByteArrayView of(int c) const { return {text_[c], size_[c]}; }

private:
    char text_[Count][Width];
    char size_[Count];
};

// Writes a finite v at `at` as a file gives a real: the shortest text that
// reads back the same (std::to_chars), never "-0", and ".0" after a whole
// number; returns where it ends. At most 26 bytes.
char* realText(char* at, double v);

// Passes the bytes on to `out` in pieces of about a megabyte. A group's
// bytes go straight into the piece: each group starts with room for its
// code and a number at least, and a value of any length makes room first.
class TagWriter {
public:
    using Sink = std::function<void(const QByteArray&)>;
    explicit TagWriter(Sink out)
        : out_(std::move(out))
    {
        reopen(FlushAt + Slack);
    }

    void code(int c)
    {
        static const CodeLines lines;
        pass();
        if (c >= 0 && c < CodeLines::Count) {
            const QByteArrayView line = lines.of(c);
            std::memcpy(at_, line.data(), CodeLines::Width); // the whole row: one move
            at_ += line.size();
            return;
        }
        char buf[16]; // any int: a kept group may carry a code beyond the usual range
        const int n = std::snprintf(buf, sizeof buf, "%3d\r\n", c);
        put(buf, n);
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
            room(s.size());
            for (QChar ch : s)
                *at_++ = char(ch.unicode());
        } else
            put(encodeDxfGbk(caretEncode(s, bareCarets)));
        end();
    }
    void lit(int c, const char* s)
    {
        if (c == 9)
            place_ = QString::fromLatin1(s);
        code(c);
        put(QByteArrayView(s));
        end();
    }
    // A number no reader takes back would make the whole file unreadable:
    // the save fails instead, naming where the number stood.
    void num(int c, double v)
    {
        if (!std::isfinite(v))
            notFinite(c);
        code(c);
        at_ = realText(at_, v);
        end();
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
        at_ = std::to_chars(at_, at_ + 24, v).ptr;
        end();
    }
    void hex(int c, quint64 h)
    {
        if (c == 5) {
            handle_ = h;
            place_.clear();
        }
        code(c);
        char* const from = at_;
        at_ = std::to_chars(at_, at_ + 24, h, 16).ptr;
        for (char* p = from; p < at_; ++p)
            if (*p >= 'a')
                *p = char(*p - 'a' + 'A');
        end();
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
    void bytes(int c, QByteArrayView value)
    {
        code(c);
        put(value);
        end();
    }
    void kept(const KeptGroups& g)
    {
        for (const KeptGroup& k : g)
            bytes(k.code, k.value);
    }
    // Passes on what is left.
    void finish() { flush(); }

private:
    static constexpr qsizetype FlushAt = 1 << 20;
    // Room past FlushAt: what one group's code and number take, with plenty to spare.
    static constexpr qsizetype Slack = 64 << 10;
    void pass()
    {
        if (at_ - b_.constData() >= FlushAt)
            flush();
    }
    void flush()
    {
        b_.resize(at_ - b_.constData());
        out_(b_);
        reopen(std::max(FlushAt + Slack, b_.size()));
    }
    // b_ holds `size` bytes to write into (the sink may share what it was
    // given: data() then gives b_ its own).
    void reopen(qsizetype size, qsizetype kept = 0)
    {
        b_.resize(size);
        at_ = b_.data() + kept;
        end_ = b_.data() + b_.size();
    }
    void room(qsizetype n)
    {
        if (n + 2 > end_ - at_) // with the line's end
            reopen(b_.size() + n + Slack, at_ - b_.constData());
    }
    void put(QByteArrayView v)
    {
        room(v.size());
        if (!v.isEmpty())
            std::memcpy(at_, v.data(), size_t(v.size()));
        at_ += v.size();
    }
    void put(const char* s, qsizetype n) { put(QByteArrayView(s, n)); }
    void end()
    {
        std::memcpy(at_, "\r\n", 2);
        at_ += 2;
    }
    [[noreturn]] void notFinite(int c) const;

    Sink out_;
    QByteArray b_;
    char* at_ = nullptr; // where the next byte goes
    char* end_ = nullptr;
    // Where the groups being written belong: a header variable, else the
    // record of handle_.
    QString place_;
    quint64 handle_ = 0;
};

} // namespace kelvor::cad::writing
