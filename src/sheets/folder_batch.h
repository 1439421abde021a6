#pragma once
// Work over every drawing file of a folder: the folder's drawings are listed
// in watch.txt and handed one by one to the command's step; most steps open
// the drawing, treat it, save it and close it (the drawing visit).
#include <QString>
#include <QStringList>
#include <functional>

namespace kelvor {
class Context;
}
namespace kelvor::cad {
class Application;
class Document;
}

namespace kelvor::sheets {

// The folder picker's prompt every batch shows.
inline const QString kFolderPrompt = QStringLiteral("请选择要操作的目录");

// The regular files directly in the folder (a link followed to one; no
// hidden ones, no sub-folders, no FIFO or device) whose trimmed full path
// ends with a drawing's letters ("DWG" or "DXF", no dot needed), any case,
// sorted by name without regard to case, as full paths with exactly one
// separator after the folder ("D:\" gives "D:\a.dxf"); a DWG and its DXF
// are one drawing, listed by the DWG's name (eachDrawingOnce). A name holding
// a line end, which the watch.txt listing cannot carry, goes to unlisted
// when given, not to the list; so does a drawing whose name is bytes that
// are no UTF-8, as those bytes read in GBK.
QStringList drawingFilesOf(const QString& folder, QStringList* unlisted = nullptr);

enum class BatchEnd {
    Cancelled, // the picker was cancelled: nothing listed, watch.txt untouched
    Failed,    // watch.txt could not be written or read: told, no step ran
    Done,      // every listed file was handed to the step (possibly none)
    Stopped,   // a step stopped the batch
};

// Returns false to stop the batch.
using FileStep = std::function<bool(const QString& path)>;

// Runs right after the picker closes, with its trimmed answer ("" when
// cancelled): a caller brings the host forward or keeps the folder.
using AfterPicker = std::function<void(const QString& folder)>;

// Takes a drawing the listing could not carry (its name holds a line end):
// the batch names it once as not processed.
using UnlistedStep = std::function<void(const QString& path)>;

// Asks for a folder (getpath with prompt), runs afterPicker, writes the
// listing to watch.txt (GBK, CR LF), reads it back line by line and runs
// the step on each trimmed line. Drawings whose names the listing cannot
// carry go to unlisted first, each once.
BatchEnd DwgFolderListing(Context& ctx, const QString& prompt, const FileStep& step,
                          const AfterPicker& afterPicker = {}, const UnlistedStep& unlisted = {});

// What a visit's step wants done with its drawing afterwards.
enum class VisitEnd {
    Save,         // plain save, then close
    Close,        // close without saving (the step saved it under another name, or must not)
    KeepOpen,     // leave it open and unsaved: the step stops the batch
    SaveAsFailed, // close it: the step's save under another name failed, and it named the file (tellNotSaved)
};

// How a visit ended.
enum class Visited {
    NotOpened, // named on the command line, skipped
    Done,
    SavedAsDxf, // read from a DWG and saved as the DXF beside it (said on the command line)
    NotSaved, // the save failed: named on the command line ("未能保存:" + path), the file as it was
};

// Opens the drawing, zooms to its extents, runs the step on exactly that
// document, then saves and closes it as the step says. A drawing that cannot
// be opened is named on its own command-line line ("无法打开图形文件: " +
// path, with the reader's reason when it refused the file) and skipped;
// nothing else is changed, saved or closed. Steps the host refuses are
// passed over; a failed save is named.
Visited visitDrawing(cad::Application& app, const QString& path,
                     const std::function<VisitEnd(cad::Document&)>& step);

// Names a drawing the batch could not save on the command line.
void tellNotSaved(cad::Application& app, const QString& path);

// Names a drawing the listing could not carry as one not opened, and says so.
Visited tellNotListed(cad::Application& app, const QString& path);

// One line of the command line: started on a line of its own and ended with
// a line end, so the next prompt never runs into it.
void transcriptLine(cad::Application& app, const QString& text);

// The drawings of a batch that were not opened or not saved, each already
// named on the command line by its visit.
struct BatchTally {
    int notOpened = 0;
    int notSaved = 0;
    int asDxf = 0; // DWGs saved as their DXF
    void add(Visited v)
    {
        notOpened += v == Visited::NotOpened;
        notSaved += v == Visited::NotSaved;
        asDxf += v == Visited::SavedAsDxf;
    }
    bool allDone() const { return notOpened == 0 && notSaved == 0; }
};

// What a batch's closing message says instead of its success text when
// drawings were not opened or not saved: "共有N个图形文件未能打开！",
// "共有N个图形文件未能保存！", or both counts in one sentence.
QString batchTroubleText(const BatchTally& tally);

// "共有N个 DWG 图形已另存为同名 DXF 图形。" and separator before text when
// the batch saved DWGs as their DXF, else text alone.
QString withDxfCount(const QString& text, const BatchTally& tally, const QString& separator);

// "已经完成该操作!" on the command line of the drawing active now, or
// batchTroubleText when drawings were not opened or saved, after the count
// of DWGs saved as DXF.
void batchFinished(cad::Application& app, const BatchTally& tally = {});

// For a batch without a closing text: the count of DWGs saved as DXF, and
// batchTroubleText as the last line of the command line when drawings were
// not opened or saved; nothing when neither.
void tellBatchTrouble(cad::Application& app, const BatchTally& tally);

// The per-file start of the join-table batches: the host activated, osmode 1
// in the drawing active now, the host visible and activated again.
void prepareBatchTurn(cad::Application& app);

} // namespace kelvor::sheets
