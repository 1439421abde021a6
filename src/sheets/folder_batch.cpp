/*
 * Runs a step over each drawing file of a folder a person picks, then reports the outcomes.
 * DwgFolderListing gathers the folder's drawing paths, writes them to a scratch list file and
 * reads them back. It then reports the paths that could not be listed and hands each listed path
 * to the step in turn. visitDrawing opens one drawing, zooms it and runs a per-drawing step;
 * depending on what that step returns, it saves and closes the drawing and classifies the outcome
 * for a BatchTally. The other helpers add lines to the application's transcript and build closing
 * texts from the tally's counts.
 */
#include "folder_batch.h"

#include "pass_over.h"

#include "routines/routines.h"
#include "cad/cad.h"
#include "platform/context.h"
#include "platform/folder_entries.h"
#include "platform/paths.h"
#include "platform/text_file.h"

#include <QFileInfo>

namespace kelvor::sheets {

QStringList drawingFilesOf(const QString& folder, QStringList* unlisted)
{
    // Paths are built by plain concatenation, so the folder gets a trailing backslash when it
    // lacks one.
    const QString base = folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\');
    const std::optional<folders::OrdinaryFiles> found = folders::ordinaryFiles(paths::resolve(folder));
    // A folder that cannot be read gives an empty list and adds nothing to unlisted.
    if (!found)
        return {};
    QStringList out;
    for (const QString& name : found->names) {
        const QString path = base + name;
        // Only names that end as a drawing are taken. Other files are skipped without being
        // counted.
        if (!cad::endsAsDrawing(TrimBlanks(path)))
            continue;
        // a name of two lines would be two in the list file
        if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))) {
            if (unlisted)
                *unlisted << path;
            continue;
        }
        out << path;
    }
    // A name in bytes no path here can carry is named by its bytes and
    // counted as not opened, never passed over.
    // So is what is named as a drawing but is no file to open (a FIFO).
    if (unlisted)
        for (const QStringList* names : {&found->unreadable, &found->noFiles})
            for (const QString& name : *names)
                if (cad::endsAsDrawing(TrimBlanks(name)))
                    *unlisted << base + name;
    return cad::eachDrawingOnce(out);
}

namespace {

void listingFailed(Context& ctx, const QString& what, const QString& file, const RunError& e)
{
    ctx.ui().message(what + QStringLiteral("\r") + file + QStringLiteral("\r") + errorReason(e.number()),
                     QStringLiteral("错误"), Icon::Critical);
}

} // namespace

BatchEnd DwgFolderListing(Context& ctx, const QString& prompt, const FileStep& step,
                          const AfterPicker& afterPicker, const UnlistedStep& unlisted)
{
    const QString folder = TrimBlanks(cad::getpath(ctx, prompt));
    // afterPicker runs even when the picker was left empty, since it comes before the cancel
    // check.
    if (afterPicker)
        afterPicker(folder);
    if (folder.isEmpty())
        return BatchEnd::Cancelled;
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    QStringList lines, notListed;
    try {
        // A failure while writing or reading the list shows the file and the reason, and ends the
        // batch before any step runs.
        writeTextLines(watch, drawingFilesOf(folder, &notListed));
        lines = readTextLinesUnchecked(watch); // the list written just above
    } catch (const RunError& e) {
        listingFailed(ctx, QStringLiteral("无法写入或读取文件列表"), watch, e);
        return BatchEnd::Failed;
    }
    // Paths that could not be listed are reported before the first listed file is visited.
    for (const QString& path : notListed)
        if (unlisted)
            unlisted(path);
    for (const QString& line : lines)
        if (!step(TrimBlanks(line)))
            return BatchEnd::Stopped;
    return BatchEnd::Done;
}

Visited visitDrawing(cad::Application& app, const QString& path,
                     const std::function<VisitEnd(cad::Document&)>& step)
{
    cad::Document* doc = nullptr;
    try {
        // Each failure to open writes one transcript line and counts as NotOpened. No step runs
        // and nothing is closed.
        doc = &app.DocumentsOpen(path);
    } catch (const cad::UnreadableDwg& e) {
        transcriptLine(app, e.text());
        return Visited::NotOpened;
    } catch (const cad::UnreadableDrawing& e) {
        transcriptLine(app, QStringLiteral("无法打开图形文件: ") + path + QStringLiteral("（%1）").arg(e.description()));
        return Visited::NotOpened;
    } catch (const RunError&) {
        transcriptLine(app, QStringLiteral("无法打开图形文件: ") + path);
        return Visited::NotOpened;
    }
    attempt([&] { app.ZoomExtents(); });
    const VisitEnd end = step(*doc);
    // KeepOpen leaves the drawing open and unsaved, and it still counts as Done.
    if (end == VisitEnd::KeepOpen)
        return Visited::Done;
    const bool fromDwg = cad::isDwgName(doc->FullName());
    // SaveAsFailed skips saving and counts as NotSaved. An end other than Save, SaveAsFailed and
    // KeepOpen closes the drawing without saving and gives Done.
    bool saved = end != VisitEnd::SaveAsFailed;
    // A DWG opened means the DXF beside it, if any, is older: no save of
    // ours, so another drawing the batch must not replace (the drawing
    // window asks first). It is named with the drawings not saved.
    const QString dxf = fromDwg ? cad::drawingPath(doc->FullName()) : QString();
    if (end == VisitEnd::Save && fromDwg && QFileInfo::exists(dxf)) {
        transcriptLine(app, QStringLiteral("未能保存:%1（DXF 图形已存在，未替换）").arg(paths::shown(dxf)));
        saved = false;
    } else if (end == VisitEnd::Save && !attempt([&] { doc->Save(); })) {
        tellNotSaved(app, path);
        saved = false;
    }
    // Close is tried whatever the save did, and a failing Close does not change the result.
    attempt([&] { doc->Close(); });
    if (!saved)
        return Visited::NotSaved;
    // A DWG-named drawing that was saved counts as SavedAsDxf, which withDxfCount reports. Other
    // drawings that were saved, or not meant to be saved, count as Done.
    return fromDwg && end == VisitEnd::Save ? Visited::SavedAsDxf : Visited::Done;
}

void tellNotSaved(cad::Application& app, const QString& path)
{
    transcriptLine(app, QStringLiteral("未能保存:") + path);
}

Visited tellNotListed(cad::Application& app, const QString& path)
{
    transcriptLine(app, QStringLiteral("无法打开图形文件: ") + path);
    return Visited::NotOpened;
}

void transcriptLine(cad::Application& app, const QString& text)
{
    // A transcript that does not end in a line feed first gets "\r\n", so each text starts on its
    // own line and ends with one.
    const bool atLineStart = app.transcript().isEmpty() || app.transcript().endsWith(QLatin1Char('\n'));
    app.appendTranscript((atLineStart ? QString() : QStringLiteral("\r\n")) + text + QStringLiteral("\r\n"));
}

QString batchTroubleText(const BatchTally& tally)
{
    // Both counts are named when both are set, otherwise only the one that is set. With neither
    // set, the not-saved wording is used with 0.
    if (tally.notOpened > 0 && tally.notSaved > 0)
        return QStringLiteral("共有%1个图形文件未能打开，%2个图形文件未能保存！").arg(tally.notOpened).arg(tally.notSaved);
    if (tally.notOpened > 0)
        return QStringLiteral("共有%1个图形文件未能打开！").arg(tally.notOpened);
    return QStringLiteral("共有%1个图形文件未能保存！").arg(tally.notSaved);
}

QString withDxfCount(const QString& text, const BatchTally& tally, const QString& separator)
{
    // With no DXF saves the text comes back alone. Otherwise the DXF sentence comes first, joined
    // to the text by separator.
    if (tally.asDxf == 0)
        return text;
    return QStringLiteral("共有%1个 DWG 图形已另存为同名 DXF 图形。").arg(tally.asDxf) + separator + text;
}

void batchFinished(cad::Application& app, const BatchTally& tally)
{
    const QString text = tally.allDone() ? QStringLiteral("已经完成该操作!") : batchTroubleText(tally);
    attempt([&] { utilityOf(app.ActiveDocument()).Prompt(withDxfCount(text, tally, QStringLiteral("\r\n"))); });
}

void tellBatchTrouble(cad::Application& app, const BatchTally& tally)
{
    // With an empty text and separator, withDxfCount gives just the DXF sentence, written as its
    // own transcript line.
    if (tally.asDxf > 0)
        transcriptLine(app, withDxfCount(QString(), tally, QString()));
    if (!tally.allDone())
        transcriptLine(app, batchTroubleText(tally));
}

void prepareBatchTurn(cad::Application& app)
{
    // Each step is tried on its own, so a failure in one still lets the later ones run. The host
    // is activated both before and after osmode and visibility are set.
    attempt([&] { app.activate(app.Caption()); });
    attempt([&] { app.ActiveDocument().SetVariable(QStringLiteral("osmode"), 1); });
    attempt([&] { app.setVisible(true); });
    attempt([&] { app.activate(app.Caption()); });
}

} // namespace kelvor::sheets
