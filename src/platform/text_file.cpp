/*
 * Reads and writes the program's text files. TextReader decodes a whole file, up to
 * kWholeTextLimit, into text_ once, then hands out lines by advancing pos_ and counting line_.
 * checked() also refuses non-regular paths and binary-looking content with BadFileFormat, whereas
 * unchecked() stops at the existence, type, permission and size checks. TextWriter encodes text as
 * GBK into an AtomicFile; in Append mode it first copies the existing file in. The remaining
 * helpers wrap these classes or turn failures into messages on a Ui.
 */
#include "text_file.h"

#include "errors.h"
#include "paths.h"
#include "regular_file.h"
#include "text_limit.h"
#include "ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelvor {

void TextReader::takeBytes(const QByteArray& bytes)
{
    // decodeText also sets broken_, which holdsBinary consults together with a scan for control
    // characters.
    text_ = decodeText(bytes, &broken_);
}

bool TextReader::holdsBinary() const
{
    return broken_ || holdsControls(text_);
}

// The checks run in a fixed order: blank or missing path raises FileNotFound, then a non-regular
// file raises PathFileAccess, then a failed open raises PermissionDenied. Size is checked before
// readAll, so an oversized file is never read.
TextReader::TextReader(const QString& path)
{
    const QString real = paths::resolve(path);
    if (path.trimmed().isEmpty() || !paths::exists(real))
        raise(err::FileNotFound);
    if (!isRegularFile(real))
        raise(err::PathFileAccess);
    QFile f(real);
    if (!openRegularFile(f))
        raise(err::PermissionDenied);
    if (f.size() > kWholeTextLimit)
        throw FileTooLarge(path);
    takeBytes(f.readAll());
}

FileTooLarge::FileTooLarge(const QString& path)
    : RunError(err::BadFileFormat, QStringLiteral("文件过大：") + path)
{
}

TextReader TextReader::unchecked(const QString& path)
{
    return TextReader(path);
}

TextReader TextReader::fromBytes(const QByteArray& bytes)
{
    TextReader r;
    r.takeBytes(bytes);
    return r;
}

TextReader TextReader::checked(const QString& path)
{
    // A folder, FIFO, socket or device where a person's data belongs is no
    // data: it is refused as junk is, by its name, and never opened.
    const QString real = paths::resolve(path);
    if (!path.trimmed().isEmpty() && QFileInfo::exists(real) && !isRegularFile(real))
        raise(err::BadFileFormat);
    // Repeats the constructor's checks, so a missing path still raises FileNotFound rather than
    // BadFileFormat.
    TextReader r(path);
    if (r.holdsBinary())
        raise(err::BadFileFormat);
    return r;
}

bool TextReader::atEnd() const
{
    return pos_ >= text_.size();
}

// Returns the index of the next CR or LF at or after from, or the text size when there is none.
qsizetype TextReader::lineEnd(qsizetype from) const
{
    qsizetype i = from;
    while (i < text_.size() && text_[i] != u'\r' && text_[i] != u'\n')
        ++i;
    return i;
}

QString TextReader::readLine()
{
    if (atEnd())
        raise(err::InputPastEnd);
    qsizetype i = lineEnd(pos_);
    const QString line = text_.mid(pos_, i - pos_);
    // CRLF is consumed as one break, and a lone CR or LF as one. For "a\r\nb", lineEnd(0) is 1,
    // both characters are skipped and pos_ becomes 3. A trailing break yields no extra empty line,
    // because atEnd is then true.
    if (i < text_.size())
        i += text_[i] == u'\r' && i + 1 < text_.size() && text_[i + 1] == u'\n' ? 2 : 1;
    pos_ = i;
    ++line_;
    return line;
}

QString TextReader::lineAt(qsizetype position) const
{
    return text_.mid(position, lineEnd(position) - position);
}

// Moves pos_ to the end without counting lines.
QString TextReader::readRest()
{
    const QString s = text_.mid(pos_);
    pos_ = text_.size();
    return s;
}

namespace {

QStringList allLines(TextReader& r)
{
    QStringList lines;
    while (!r.atEnd())
        lines.append(r.readLine());
    return lines;
}

} // namespace

QStringList readTextLinesUnchecked(const QString& path)
{
    TextReader r = TextReader::unchecked(path);
    return allLines(r);
}

QStringList readDataLines(const QString& path)
{
    TextReader r = TextReader::checked(path);
    return allLines(r);
}

QString readDataText(const QString& path)
{
    return TextReader::checked(path).readRest();
}

// Every line must survive a GBK round trip. Text that TextWriter's GBK encoding would alter is
// refused before any rewrite.
QStringList readLinesToRewrite(const QString& path)
{
    const QStringList lines = readDataLines(path);
    for (const QString& line : lines)
        if (decodeGbk(encodeGbk(line)) != line)
            raise(err::BadFileFormat);
    return lines;
}

// True only for a readable, non-binary file with at least one non-blank line. Any RunError counts
// as false.
bool holdsTextData(const QString& path)
{
    try {
        TextReader r = TextReader::unchecked(path);
        if (r.holdsBinary())
            return false;
        while (!r.atEnd())
            if (!r.readLine().trimmed().isEmpty())
                return true;
    } catch (const RunError&) {
    }
    return false;
}

QString badDataText(const QString& path)
{
    return QStringLiteral("文件格式不正确：") + path;
}

void showBadData(Ui& ui, const QString& path)
{
    ui.message(badDataText(path), QStringLiteral("错误"), Icon::Critical);
}

// Returns false for other errors so the caller can report them. A FileTooLarge, which shares the
// BadFileFormat number, gets its own message.
bool toldBadData(Ui& ui, const RunError& failure, const QString& path)
{
    if (failure.number() != err::BadFileFormat)
        return false;
    if (dynamic_cast<const FileTooLarge*>(&failure))
        ui.message(QStringLiteral("文件过大：") + path, QStringLiteral("错误"), Icon::Critical);
    else
        showBadData(ui, path);
    return true;
}

void showUnwritten(Ui& ui, const QString& path)
{
    ui.message(QStringLiteral("无法写入:") + path, QString(), Icon::Critical);
}

QString readTextFileUnchecked(const QString& path)
{
    TextReader r = TextReader::unchecked(path);
    return r.readRest();
}

bool textFileExists(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    QFileInfo fi(paths::resolve(path));
    return fi.exists() && fi.isFile();
}

// Returns an empty string when there is nothing to report, including for a blank path. Otherwise
// it returns a message naming the resolved path in Windows form.
QString textWindowMissing(const QString& path)
{
    if (path.trimmed().isEmpty())
        return QString();
    if (!textFileExists(path))
        return QStringLiteral("找不到文件：") + paths::toWindows(paths::resolve(path));
    // never shown empty, where a save would put nothing in its place
    if (QFileInfo(paths::resolve(path)).size() > kWholeTextLimit)
        return QStringLiteral("文件过大：") + paths::toWindows(paths::resolve(path));
    return QString();
}

namespace {

QString writerTarget(const QString& path)
{
    if (path.trimmed().isEmpty())
        raise(err::FileNotFound);
    return paths::resolve(path);
}

} // namespace

// path_ is initialised before file_, so a blank path raises FileNotFound before any AtomicFile is
// created. In Append mode, an existing file's bytes are copied in first, and a failed copy raises
// PermissionDenied.
TextWriter::TextWriter(const QString& path, Mode mode)
    : path_(writerTarget(path)), file_(path_, AtomicFile::Open::Late)
{
    if (mode == Append && paths::exists(path_) && !file_.writeCopyOf(path_))
        raise(err::PermissionDenied);
}

TextWriter::~TextWriter() = default;

void TextWriter::write(const QString& text)
{
    file_.write(encodeGbk(text));
}

void TextWriter::writeLine(const QString& line)
{
    file_.write(encodeGbk(line));
    // Every line ends in CRLF, whatever the platform.
    file_.write("\r\n", 2);
}

void TextWriter::writeRaw(const QByteArray& bytes)
{
    file_.write(bytes);
}

// Later calls do nothing once the first commit has finished.
void TextWriter::commit()
{
    if (committed_)
        return;
    file_.commit();
    committed_ = true;
}

void writeTextLines(const QString& path, const QStringList& lines)
{
    TextWriter w(path);
    for (const QString& l : lines)
        w.writeLine(l);
    w.commit();
}

// Unlike TextWriter, the bytes go out unencoded, and the AtomicFile opens at once with the
// caller's expected stamp.
void writeFileBytes(const QString& path, const QByteArray& bytes, const FileStamp& expected)
{
    AtomicFile f(paths::resolve(path), AtomicFile::Open::Now, expected);
    f.write(bytes);
    f.commit();
}

} // namespace kelvor
