#include "line_stream.h"

#include "routines/routines.h"
#include "platform/errors.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace kelvor::coords {

namespace {
constexpr qint64 ChunkSize = 1 << 20;

// A CR not followed by an LF, or a CR last (its LF may be in the next
// chunk). One pass without branches, so that it costs little beside the read.
bool mayHoldLoneCr(const char* p, size_t n)
{
    if (n == 0)
        return false;
    unsigned char lone = p[n - 1] == '\r';
    for (size_t i = 0; i + 1 < n; ++i)
        lone |= (p[i] == '\r') & (p[i + 1] != '\n');
    return lone != 0;
}

} // namespace

LineInput::LineInput(const QString& nativePath, LineBytes bytes)
    : file_(nativePath)
    , path_(nativePath)
    , refuseControls_(bytes == LineBytes::Text)
{
    const QFileInfo fi(nativePath);
    if (nativePath.isEmpty() || !fi.exists())
        raise(err::FileNotFound);
    // A folder, FIFO or device is junk to a reader of text, as its bytes
    // would be.
    if (refuseControls_ && !isRegularFile(nativePath))
        raise(err::BadFileFormat);
    if (fi.isDir() || !openRegularFile(file_)) // the stream keeps the reading rule itself
        raise(err::PathFileAccess);
    const TextMark mark = textMarkOf(file_.peek(3));
    file_.skip(markLength(mark));
    if (mark == TextMark::Utf16LE || mark == TextMark::Utf16BE)
        utf16_ = std::make_unique<Utf16Text>(mark);
    if (mark != TextMark::None)
        utf8_ = true;
}

// Unmarked bytes are UTF-8 when the whole file is, by the rule: surveyed
// only when a line needs it, so a file of plain ASCII is read once.
bool LineInput::utf8() const
{
    if (utf8_ || surveyed_)
        return utf8_;
    surveyed_ = true;
    // a file gone since it was opened has its lines shown as GBK
    QFile whole(path_);
    if (!whole.open(QIODevice::ReadOnly)) // the survey, by the reading rule
        return false;
    Utf8Survey survey;
    QByteArray chunk(qsizetype(ChunkSize), Qt::Uninitialized);
    for (qint64 got; !survey.refuted() && (got = whole.read(chunk.data(), ChunkSize)) > 0;)
        survey.feed(QByteArrayView(chunk.constData(), qsizetype(got)));
    utf8_ = survey.utf8();
    return utf8_;
}

QString LineInput::text(std::string_view line) const
{
    const QByteArrayView bytes(line.data(), qsizetype(line.size()));
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    return utf8() ? QString::fromUtf8(bytes) : decodeGbk(bytes.toByteArray());
}

LineInput::~LineInput() = default;

void LineInput::fill(qint64 bytes)
{
    if (eof_)
        return;
    // Keep the unread tail, then append the next chunk.
    if (pos_ > 0) {
        std::memmove(buf_.get(), buf_.get() + pos_, size_t(size_ - pos_));
        size_ -= pos_;
        consumed_ += pos_;
        pos_ = 0;
    }
    // A small file needs no room beyond its size.
    bytes = std::min(bytes, std::max<qint64>(file_.size() - file_.pos(), 0) + 4096);
    const qsizetype from = size_;
    if (utf16_) {
        size_ += qsizetype(readUtf16(bytes));
    } else {
        room(bytes);
        const qint64 got = file_.read(buf_.get() + size_, bytes);
        if (got < 0)
            raise(err::PathFileAccess);
        size_ += qsizetype(got);
        eof_ = got == 0;
        // the Ctrl-Z end mark of DOS tools, as the text reader drops it
        if (file_.atEnd())
            size_ = from + lengthWithoutEndMark(QByteArrayView(buf_.get() + from, size_ - from));
    }
    if (refuseControls_ && holdsControlBytes(QByteArrayView(buf_.get() + from, size_ - from)))
        raise(err::BadFileFormat);
    loneCr_ = mayHoldLoneCr(buf_.get(), size_t(size_));
}

void LineInput::room(qint64 bytes)
{
    if (capacity_ - size_ >= bytes)
        return;
    const qsizetype capacity = std::max(size_ + qsizetype(bytes + bytes / 8), capacity_ * 2);
    std::unique_ptr<char[]> grown(new char[size_t(capacity)]);
    if (size_ > 0)
        std::memcpy(grown.get(), buf_.get(), size_t(size_));
    buf_ = std::move(grown);
    capacity_ = capacity;
}

// Reads about `bytes` of a UTF-16 file and appends them as UTF-8; returns
// the bytes appended. A pair split by the read waits for its second half.
qint64 LineInput::readUtf16(qint64 bytes)
{
    QByteArray raw(qsizetype(bytes), Qt::Uninitialized);
    const qint64 got = file_.read(raw.data(), bytes);
    if (got < 0)
        raise(err::PathFileAccess);
    eof_ = got == 0;
    // The read that reaches the end judges a last odd byte or half pair at
    // once: a later line must not fail first only because the file fitted
    // into one read.
    const QString text = utf16_->decode(QByteArrayView(raw.constData(), qsizetype(got)), eof_ || file_.atEnd());
    if (utf16_->broken())
        raise(err::BadFileFormat);
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return 0; // nothing read yet may mean no buffer yet either
    room(utf8.size());
    std::memcpy(buf_.get() + size_, utf8.constData(), size_t(utf8.size()));
    return utf8.size();
}

bool LineInput::more(qint64 bytes)
{
    if (eof_)
        return false;
    fill(bytes);
    return true;
}

LineInput::Found LineInput::lineAt(std::string_view window, size_t at, bool atEnd, Line& line, bool loneCr)
{
    if (at >= window.size())
        return atEnd ? Found::None : Found::NeedMore;
    const char* start = window.data() + at;
    const char* stop = window.data() + window.size();
    // Most files end lines with LF or CR LF: find the LF, then a CR before it.
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', size_t(stop - start)));
    const char* p = lf ? lf : stop;
    if (!loneCr) {
        if (lf && lf > start && lf[-1] == '\r')
            --p;
    } else if (const void* cr = std::memchr(start, '\r', size_t(p - start))) {
        p = static_cast<const char*>(cr);
    }
    if (!atEnd && (p == stop || (*p == '\r' && p + 1 == stop)))
        return Found::NeedMore; // the line end may continue in the next chunk
    size_t endLen = 0;
    if (p < stop)
        endLen = (*p == '\r' && p + 1 < stop && p[1] == '\n') ? 2 : 1;
    line.start = at;
    line.length = size_t(p - start);
    line.next = at + line.length + endLen;
    return Found::Line;
}

bool LineInput::next(std::string_view& line, std::string_view& end)
{
    for (;;) {
        const std::string_view w = window();
        Line l;
        switch (lineAt(w, 0, eof_, l, loneCr_)) {
        case Found::None:
            return false;
        case Found::NeedMore:
            fill(ChunkSize);
            continue;
        case Found::Line:
            break;
        }
        line = w.substr(l.start, l.length);
        end = w.substr(l.start + l.length, l.next - l.start - l.length);
        pos_ += qsizetype(l.next);
        ++line_;
        return true;
    }
}

char* putNumberText(char* out, double value)
{
    if (value == 0.0) {
        *out = '0';
        return out + 1;
    }
    const auto r = std::to_chars(out, out + 32, value, std::chars_format::general, 15);
    for (char* p = out; p < r.ptr; ++p)
        if (*p == 'e')
            *p = 'E';
    return r.ptr;
}

std::optional<double> numberIn(std::string_view text)
{
    const char* b = text.data();
    const char* e = b + text.size();
    if (b < e && (*b == '-' || *b == '.' || (*b >= '0' && *b <= '9'))) {
        double v = 0;
        const auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc() && r.ptr == e && std::isfinite(v))
            return v;
    }
    return ParseNumber(lineText(text));
}

QString lineText(std::string_view bytes)
{
    return decodeText(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

} // namespace kelvor::coords
