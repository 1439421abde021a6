#pragma once
#include "atomic_file.h"
#include "text_rule.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvor {

class RunError;
class Ui;

// All text files the program writes are code page 936 (GBK, encodeGbk) with
// CR LF line ends and no byte-order mark. Column widths count characters of
// the decoded text, never bytes.

// Reads a text file line by line, by the reading rule (text_rule.h). A line ends at CR LF, at a lone CR or at a
// lone LF. Paths go through paths::resolve, so "d:\watch.txt" works.
class TextReader {
public:
    // The way in for a file a person gives: error 53 when it does not
    // exist, 75 when it cannot be read, 321 when it holds binary
    // (holdsBinary) or is no regular file (a folder, a FIFO, a socket, a
    // device), which is never opened.
    static TextReader checked(const QString& path);
    // As checked, but junk passes: only for a file the program wrote itself
    // or one shown as it is, with the reason written beside the call.
    static TextReader unchecked(const QString& path);
    static TextReader fromBytes(const QByteArray& bytes);

    bool atEnd() const;
    // The next line without its line end; error 62 when the file is used up.
    QString readLine();
    // Everything not read yet, line ends kept.
    QString readRest();
    int lineNumber() const { return line_; } // lines read so far
    // Where the next line starts, and the line that starts at such a
    // position, without moving on.
    qsizetype position() const { return pos_; }
    QString lineAt(qsizetype position) const;
    // False when the file's last line has no line end (a file cut short).
    bool endsWithLineEnd() const { return text_.isEmpty() || text_.endsWith(u'\r') || text_.endsWith(u'\n'); }
    // True when a line holds NUL or another control character (tab aside),
    // or a UTF-16 file is not valid UTF-16: not data, whatever the reader.
    bool holdsBinary() const;

private:
    TextReader() = default;
    explicit TextReader(const QString& path);
    void takeBytes(const QByteArray& bytes);
    qsizetype lineEnd(qsizetype from) const;
    QString text_;
    bool broken_ = false;
    qsizetype pos_ = 0;
    int line_ = 0;
};

// Every line of a file a person gives: error 53 when missing, 321 when the
// file holds binary (TextReader::holdsBinary).
QStringList readDataLines(const QString& path);
// The whole text of such a file, checked the same way.
QString readDataText(const QString& path);
// Every line of a file a command rewrites in place: as readDataLines, and
// error 321 too when a character would not come back from the GBK rewrite
// (bytes that are no GBK, a sign GBK lacks), so nothing is lost.
QStringList readLinesToRewrite(const QString& path);
// True when the file can be read, holds a line that is not blank and no
// binary: something a command can take as its data.
bool holdsTextData(const QString& path);
// "文件格式不正确：" + path: the bad-data message of a reader that has none
// of its own.
QString badDataText(const QString& path);
// Shows it, titled "错误" with the critical icon.
void showBadData(Ui& ui, const QString& path);
// When the failure is error 321 (junk), shows it as showBadData does and
// gives true; else shows nothing and gives false.
bool toldBadData(Ui& ui, const RunError& failure, const QString& path);
// "无法写入:" + path, with the critical icon: a write that failed, said.
void showUnwritten(Ui& ui, const QString& path);
// Every line, or the whole text, of a file read with junk let through
// (TextReader::unchecked): the reason stands beside each call.
QStringList readTextLinesUnchecked(const QString& path);
QString readTextFileUnchecked(const QString& path);
bool textFileExists(const QString& path);
// What the text window says in a box of its own in place of a file that is
// not there ("找不到文件：" and the path); "" when it can show the file or no
// file is named (a new, untitled text).
QString textWindowMissing(const QString& path);

// Writes a text file through an AtomicFile, so a failure never leaves half a
// file over a good one. The bytes are encoded straight into the AtomicFile,
// which alone buffers them: small files stay in memory until commit(), large
// ones stream to the temporary file. Append mode starts from a copy of the
// existing file.
class TextWriter {
public:
    enum Mode { Replace, Append };
    explicit TextWriter(const QString& path, Mode mode = Replace);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void write(const QString& text);
    void writeLine(const QString& line = QString()); // text + CR LF
    void writeRaw(const QByteArray& bytes);
    // Replaces the target; raises error 75 (or 61, disk full) on failure,
    // leaving the old file untouched.
    void commit();
    QString path() const { return path_; }

private:
    QString path_;
    AtomicFile file_;
    bool committed_ = false;
};

// Convenience: the lines, each followed by CR LF, written atomically.
void writeTextLines(const QString& path, const QStringList& lines);
// Replaces the file with exactly these bytes, atomically.
// `expected`: the file as it was read, for a save over it (AtomicFile).
void writeFileBytes(const QString& path, const QByteArray& bytes, const FileStamp& expected = {});

} // namespace kelvor
