#pragma once
#include "platform/text_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <optional>
#include <string_view>

// Streaming line input and output for files far larger than memory should
// hold (DXF drawings): lines are handed out as bytes with their own line
// end, so unchanged lines are copied byte for byte. The input keeps the
// reading rule of every text file a person gives: a UTF-8 mark is dropped,
// a UTF-16 file is handed out as UTF-8, and control bytes or broken UTF-16
// anywhere raise error 321, so junk never passes as lines.
namespace kelvor::coords {

// What the input refuses. A person's text file refuses control bytes; a
// drawing the DXF reader has taken is read as it stands, since the reader
// passes over 0x1A after EOF and keeps control bytes inside texts.
enum class LineBytes { Text, CheckedDrawing };

class LineInput {
public:
    // Opens a native path; error 53 when missing, 75 when unreadable.
    explicit LineInput(const QString& nativePath, LineBytes bytes = LineBytes::Text);
    ~LineInput();

    // True when the lines are UTF-8: a UTF-8 or UTF-16 mark, or unmarked
    // bytes that the reading rule takes as UTF-8 for the file as a whole.
    bool utf8() const;
    // A line's bytes as text, for messages: by the file's encoding.
    QString text(std::string_view line) const;

    // The next line without its end in `line` and the end itself ("\r\n",
    // "\r", "\n" or "" at the end of the file) in `end`. Both stay valid
    // until the next call. False when the file is used up.
    bool next(std::string_view& line, std::string_view& end);
    qint64 lineNumber() const { return line_; } // lines handed out by next() so far
    qint64 bytesRead() const { return consumed_ + pos_; } // bytes of the lines handed out
    qint64 size() const { return file_.size(); }

    // For callers that look ahead and copy unchanged runs whole: the bytes
    // not handed out yet, found in place with lineAt(); consume() hands them
    // out; more() reads on (about `bytes` more), keeping the rest of the
    // window but moving it, so views into the old window die. False when the
    // file was used up before.
    std::string_view window() const { return {buf_.get() + pos_, size_t(size_ - pos_)}; }
    bool atEnd() const { return eof_; }
    // Whether the window may hold a CR that ends a line alone (not before an
    // LF); without one, lineAt() finds each line with a single search.
    bool loneCr() const { return loneCr_; }
    void consume(size_t bytes) { pos_ += qsizetype(bytes); }
    bool more(qint64 bytes = 1 << 20);

    // A line found in a window: [start, start + length), its end, then the next line at `next`.
    struct Line {
        size_t start = 0, length = 0, next = 0;
    };
    enum class Found { Line, NeedMore, None };
    // The line at `at` of `window`; NeedMore when its end may lie beyond the
    // window and the file goes on (`atEnd` false), None when nothing is left.
    // `loneCr` false promises that the window ends no line with a CR alone.
    static Found lineAt(std::string_view window, size_t at, bool atEnd, Line& line, bool loneCr = true);

private:
    void fill(qint64 bytes);
    void room(qint64 bytes);
    qint64 readUtf16(qint64 bytes);
    QFile file_;
    QString path_; // opened by descriptor, file_ may not keep its name
    std::unique_ptr<Utf16Text> utf16_; // set for a UTF-16 file
    mutable bool utf8_ = false;
    mutable bool surveyed_ = false;
    // Kept from read to read: a buffer grown anew each time costs more in
    // fresh pages than the read itself.
    std::unique_ptr<char[]> buf_;
    qsizetype size_ = 0, capacity_ = 0;
    qsizetype pos_ = 0;
    qint64 consumed_ = 0; // bytes dropped from the front of buf_
    bool eof_ = false;
    bool loneCr_ = true;
    bool refuseControls_ = true;
    qint64 line_ = 0;
};

// Writes through a temporary file beside the target; the target appears
// only on commit(), so a failed run leaves no half-written file and never
// touches a file of the same name before then. The AtomicFile alone buffers
// the bytes. Errors are AtomicFile's: the target's at once, the disk's when
// the buffer spills or at commit().
class LineOutput {
public:
    explicit LineOutput(const QString& nativePath) : file_(nativePath) {}
    void write(std::string_view bytes)
    {
        if (!bytes.empty())
            file_.write(bytes.data(), qsizetype(bytes.size()));
    }
    // Room for `n` bytes (a few hundred at most) to be filled in place and
    // then kept with `wrote`.
    char* room(qsizetype n) { return file_.room(n); }
    void wrote(const char* end) { file_.wrote(end); }
    void commit() { file_.commit(); }

private:
    AtomicFile file_;
};

// A number as NumberText shows it (15 significant digits, "E" exponent, "0"
// for zero), written at `out`; returns the end. Needs 32 bytes.
char* putNumberText(char* out, double value);

// A number's text (GBK bytes of one field): plain decimals directly, any
// other form (blanks, "+", a D exponent) as ParseNumber reads it. No value
// for a text that is no finite number.
std::optional<double> numberIn(std::string_view text);

// Bytes that are no line of a whole text file (a number's field, a
// drawing's line) as text: by the reading rule on these bytes alone.
QString lineText(std::string_view bytes);

// Whether two native paths name one file, also when either does not exist yet.
bool sameFile(const QString& a, const QString& b);

} // namespace kelvor::coords
