#pragma once
#include "cad/dxf/drawing_file.h"
#include "cad/model/document.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace kelvor::cad {

// DXF drawing files: AutoCAD 2000 (AC1015) or, on request, R14 (AC1014),
// code page ANSI_936 (GBK texts). The reader is a streaming group-pair
// reader: entities of kinds the host does not model, the records of tables
// it does not keep, the classes and the objects are kept as read and
// written back byte for byte; unknown sections are skipped; a UTF-8 mark
// before the first group and whatever follows the EOF marker are passed
// over. Texts are read as the file's header declares them or, where they
// are no text there, in the other of GBK and UTF-8 (DxfTextCodec); the
// command line of `encodingNoteTo` (the host itself when not given) hears
// once when that happened. Binary DXF is read as its ASCII form. Names are
// kept as the file holds them ("plan|WALL", "*ADSK_SYSTEM_LIGHTS"). An
// entity handle used twice or given empty is mended: the first keeps it,
// the others get new ones, and the same command line hears how many
// ("已修复 N 个重复句柄"). A malformed, truncated or unreadable file fails
// with UnreadableDrawing, and no half-read drawing is ever returned.
std::unique_ptr<Document> readDxf(const QString& path, DocumentHost* host = nullptr,
                                  DocumentHost* encodingNoteTo = nullptr);
// The same of a file looked at already: no step asks the disk again
// before the file is opened.
std::unique_ptr<Document> readDxf(const DrawingFile& file, DocumentHost* host = nullptr,
                                  DocumentHost* encodingNoteTo = nullptr);
std::unique_ptr<Document> readDxfBytes(const QByteArray& bytes, DocumentHost* host = nullptr,
                                       const QString& name = QStringLiteral("drawing"));
QByteArray dxfBytes(Document& doc, DrawingFormat format = DrawingFormat::R2000);
// Writes atomically: the old file stays whole when writing fails.
// `expected`: the file as it was read, for a save over it (AtomicFile).
void writeDxf(Document& doc, const QString& path, DrawingFormat format = DrawingFormat::R2000,
              const FileStamp& expected = {});

// The reader's refusal: fail::Failed, described by its Chinese reason
// ("第 12 行：文件在 EOF 标记之前结束，不完整", "文件不存在"), which names no
// file: the message that shows it names the file once.
class UnreadableDrawing : public RunError {
public:
    explicit UnreadableDrawing(const QString& reason);
};

// "无法读取图形文件:" + path + "（" + reason + "）": what a command that
// reads a drawing the person chose says when the reader refuses it.
QString unreadableDrawingText(const QString& path, const QString& reason);

// The reader's reason why the drawing file cannot be read, empty when it
// can: the check before a command uses a drawing file in its own way.
// Reads the whole drawing.
QString whyUnreadable(const QString& path);

// Long reads and writes of drawing files tell this how far they have come
// (bytes done, and the total or 0 when it is not known in advance), about
// once a megabyte, so that a window can show progress and keep painting.
// One hook for the program; none at first.
using FileProgress = std::function<void(qint64 done, qint64 total)>;
void setFileProgress(FileProgress progress);
const FileProgress& fileProgress();

// A path as commands give it ("d:\a.dwg", "d:\a") mapped to the native
// DXF path: ".dwg" becomes the drawing extension, a missing one is added.
QString drawingPath(const QString& path);

} // namespace kelvor::cad
