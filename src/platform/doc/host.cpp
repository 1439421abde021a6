/*
 * Opens documents for the automation host and keeps the instances that hold them. openDocument
 * accepts only a regular file, reads a .docx package directly, and sends a file with the
 * compound-file signature through convertedDoc, which converts a copy in a scratch folder and
 * reads the .docx it produces. Each Instance owns its documents in opening order; the last one is
 * the active document that every editing call works on, and each change is followed by changed().
 * Hosts makes started instances that share one Shared, so they use a single clipboard and give the
 * one-time .doc note only once.
 */
#include "host.h"

#include "docx.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

namespace kelvor::doc {
namespace {

// Set by setOfficeConverter; once set, it is returned as it stands, even when empty, instead of
// searching the PATH for soffice.
QString converterOverride;
bool converterSet = false;

// Sixty seconds for one conversion; after that the process is killed and the open fails.
constexpr int ConvertTimeoutMs = 60000;

bool hasSuffix(const QString& path, const char16_t* suffix)
{
    // Case-insensitive, so "REPORT.DOC" matches ".doc".
    return path.endsWith(QStringView(suffix), Qt::CaseInsensitive);
}

// The first bytes of a compound file (the old binary .doc).
bool isCompoundFile(QFile& opened)
{
    // Reads eight bytes from the current position, so it must run right after opening; a shorter
    // file yields fewer bytes and never matches.
    return opened.read(8) == QByteArray::fromHex("D0CF11E0A1B11AE1");
}

Document convertedDoc(const QString& path, const QString& native, Shared& shared)
{
    const QString soffice = officeConverter();
    // No converter: the note is shown only when a Ui is set and the flag is still false, the flag
    // is set either way, and the open fails with 5174.
    if (soffice.isEmpty()) {
        if (!shared.toldAboutDoc && shared.ui)
            shared.ui->message(DocNeedsLibreOffice, QString(), Icon::Exclamation);
        shared.toldAboutDoc = true;
        raise(err::CannotOpenDocument, path);
    }
    // Both folders are removed when these objects are destroyed, on return or on raise; the
    // profile folder gives the converter a user installation of its own for this run.
    QTemporaryDir out(paths::windir() + QStringLiteral("/docconv-XXXXXX"));
    QTemporaryDir profile(paths::windir() + QStringLiteral("/docprofile-XXXXXX"));
    // The stamp is taken from the original file, not the scratch copy, so a later save compares
    // against the file that was asked for.
    const FileStamp source = stampOf(native);
    // The source is copied first: LibreOffice may lock or touch what it opens.
    const QString copy = out.filePath(QStringLiteral("source.doc"));
    if (!out.isValid() || !QFile::copy(native, copy))
        raise(err::CannotOpenDocument, path);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("docx"),
                      QStringLiteral("--outdir"), out.path(), copy});
    // The process is killed and given up to a second to end before the error is raised.
    if (!p.waitForFinished(ConvertTimeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        raise(err::CannotOpenDocument, path + QStringLiteral("：转换超时"));
    }
    // The converter names its output after its input, so a missing source.docx means the
    // conversion failed even though the process exited.
    const QString converted = out.filePath(QStringLiteral("source.docx"));
    if (!QFileInfo(converted).isFile())
        raise(err::CannotOpenDocument, path + QStringLiteral("：转换失败"));
    Document doc = readDocx(converted);
    doc.path = path;
    doc.stamp = source;
    doc.lossy = true; // saving writes a .docx, never the binary file
    return doc;
}

} // namespace

QString officeConverter()
{
    if (converterSet)
        return converterOverride;
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

void setOfficeConverter(const QString& program)
{
    converterOverride = program;
    converterSet = true;
}

Document openDocument(const QString& path, Shared& shared)
{
    QString name = path;
    // Example: if "plan.doc" is not a regular file, "plan.docx" is tried; if "plan.doc" exists, it
    // keeps its name and its signature is checked below.
    if (!isRegularFile(paths::resolve(name)) && hasSuffix(name, u".doc"))
        name += u'x'; // as "name.dwg" is taken for "name.dxf"
    const QString native = paths::resolve(name);
    QFile file(native);
    // Only a regular file is opened at all: a FIFO would hold the host until
    // someone wrote to it, a device might be read for ever.
    if (!openRegularFile(file))
        raise(err::CannotOpenDocument, path);
    // The signature decides, not the suffix: a binary file under a .docx name is converted, and a
    // package under a .doc name is read directly.
    if (isCompoundFile(file))
        return convertedDoc(name, native, shared);
    file.close();
    Document doc = readDocx(name);
    doc.path = name;
    return doc;
}

// ---- Instance ----------------------------------------------------------------

Instance::Instance(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

QString Instance::caption() const
{
    const QString app = QStringLiteral("Kelvor 文档");
    if (documents_.empty())
        return app;
    const QString path = documents_.back()->path;
    // Example: "jobs/report.docx" gives "report.docx - Kelvor 文档"; a document with an empty path
    // shows 文档1.
    const QString name = path.isEmpty() ? QStringLiteral("文档1") : QFileInfo(paths::resolve(path)).fileName();
    return name + QStringLiteral(" - ") + app;
}

Document& Instance::open(const QString& path)
{
    return adopt(openDocument(path, *shared_));
}

Document& Instance::adopt(Document doc)
{
    // Appending makes the new document the active one; unique_ptr keeps each Document at a fixed
    // address, so references returned earlier stay valid as the vector grows.
    documents_.push_back(std::make_unique<Document>(std::move(doc)));
    changed();
    return *documents_.back();
}

Document& Instance::activeDocument()
{
    if (documents_.empty())
        raise(err::NoSuchItem, QStringLiteral("no document is open"));
    return *documents_.back();
}

void Instance::close(Document& doc)
{
    // Documents are matched by address; a document not held here removes nothing, but changed()
    // still runs.
    std::erase_if(documents_, [&](const std::unique_ptr<Document>& d) { return d.get() == &doc; });
    changed();
}

void Instance::quit()
{
    // Documents are dropped and quit_ is set; Hosts::collect later frees a started instance in
    // this state.
    documents_.clear();
    quit_ = true;
    visible_ = false;
    changed();
}

void Instance::wholeStory()
{
    Document& d = activeDocument();
    d.select(0, d.length());
}

void Instance::copy()
{
    Document& d = activeDocument();
    shared_->clipboard = d.copy(d.selection().start, d.selection().end);
    // Records whether the copy reached the story's end; paste uses this to choose the Closing
    // mode.
    shared_->clipboardEndsStory = d.selection().end >= d.length();
}

void Instance::paste()
{
    Document& d = activeDocument();
    const Selection s = d.selection();
    // The selection is emptied first, and the insertion point is then read from the document's
    // selection, not from s.
    d.replace(s.start, s.end, QString());
    // A whole story brings its last section's settings, as its own section.
    const int after = d.insert(d.selection().start, shared_->clipboard,
                               shared_->clipboardEndsStory ? Document::Closing::OwnSection
                                                           : Document::Closing::JoinsSection);
    // insert returns the position after the pasted units, and the selection collapses there.
    d.select(after, after);
    changed();
}

void Instance::insertBreak(int type)
{
    // Only type 7 is accepted; any other type raises 5 before the active document is looked up,
    // even when none is open.
    if (type != 7)
        raise(err::InvalidArgument);
    Document& d = activeDocument();
    const Selection s = d.selection();
    const int after = d.replace(s.start, s.end, QString(PageBreakChar));
    d.select(after, after);
    changed();
}

int Instance::pageNumber()
{
    const Document& d = activeDocument();
    const Selection s = d.selection();
    // Example: a selection of 10–15 gives the page of 14, its last selected unit; a collapsed
    // selection at 10 gives the page of 10.
    return d.pageOf(s.end > s.start ? s.end - 1 : s.start);
}

bool Instance::find(const QString& text)
{
    Document& d = activeDocument();
    int start = 0;
    int end = 0;
    // The search starts at the selection's end, so repeated calls step through later matches; a
    // miss leaves the selection unchanged and does not call changed().
    if (!d.find(text, d.selection().end, &start, &end))
        return false;
    d.select(start, end);
    changed();
    return true;
}

// ---- Hosts -------------------------------------------------------------------

Hosts::Hosts(Ui* ui) : shared_(std::make_shared<Shared>())
{
    shared_->ui = ui;
}

WordApplication* Hosts::runningWord()
{
    // An instance without documents counts as not running: needDocument, when set, is called to
    // show the window, and null is returned.
    if (running_ && running_->holdsDocument())
        return running_;
    if (needDocument)
        needDocument();
    return nullptr;
}

WordApplication* Hosts::startWord()
{
    started_.push_back(std::make_unique<Instance>(shared_));
    return started_.back().get();
}

int Hosts::liveStarted() const
{
    return int(std::count_if(started_.begin(), started_.end(), [](const auto& i) { return !i->quitted(); }));
}

void Hosts::collect()
{
    // Destroys the instances that have quit; pointers from startWord and references from started()
    // to them become invalid, and the indexes of the rest shift.
    std::erase_if(started_, [](const std::unique_ptr<Instance>& i) { return i->quitted(); });
}

} // namespace kelvor::doc
