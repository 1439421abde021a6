/*
 * Lists traverse folders and builds their print files. Command19_Click writes the folder names
 * that traverseFolders finds under the result folder into watch.txt, one per line, for the user to
 * edit as a sequence file. Command15_Click reads such a sequence back. For its k-th line it writes
 * CG-k.txt by copying, in order, the files traverseFile gives for the .ou, G.ou and H.ou suffixes.
 * Errors in Command15_Click name the sequence line and folder where they occurred.
 */
#include "print_files.h"

#include "accuracy_stats.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/folder_entries.h"
#include "platform/paths.h"
#include "platform/text_file.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

namespace kelvor::quelt {

QStringList traverseFolders(const QString& resultFolder, QStringList* unlisted)
{
    const std::optional<folders::OrdinaryFiles> found =
        folders::ordinaryFiles(paths::resolve(resultFolder), folders::Listed::Folders);
    if (!found)
        return {};
    if (unlisted)
        for (const QString& name : found->unreadable)
            *unlisted << resultFolder + name;
    return found->names;
}

void Command19_Click(Context& ctx)
{
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    QStringList unlisted;
    try {
        writeTextLines(watch, traverseFolders(ctx.setting(setting::MydxfileSavepath) + QStringLiteral("\\"),
                                              &unlisted));
    } catch (const RunError&) {
        showUnwritten(ctx.ui(), watch);
        return;
    }
    if (!unlisted.isEmpty())
        ctx.ui().message(folders::unlistedNamesText(unlisted), QString(), Icon::Exclamation);
    ctx.ui().openTextWindow(watch);
}

void Command15_Click(Context& ctx, FileDialogRequest& dialog)
{
    Ui& ui = ctx.ui();
    const QString sequencePath = chooseSequenceFile(ui, dialog);
    if (TrimBlanks(sequencePath).isEmpty())
        return;

    const QString resultKey = setting::MydxfileSavepath;
    // k counts sequence lines from 1 and keeps its value when an error is raised, so the message
    // names the failing line.
    int k = 1;
    QString name;
    QString reading = sequencePath;
    std::unique_ptr<TextWriter> print;
    try {
        TextReader sequence = TextReader::checked(sequencePath);
        ui.processEvents();
        for (; !sequence.atEnd(); ++k) {
            name = TrimBlanks(sequence.readLine());
            const QString printPath = ctx.setting(resultKey) + QStringLiteral("\\CG-") + QString::number(k) +
                                      QStringLiteral(".txt");
            // Checked before the writer is made, so a missing result folder raises PathNotFound
            // with no print file open.
            if (!QFileInfo(paths::resolve(printPath)).absoluteDir().exists())
                raise(err::PathNotFound);
            print = std::make_unique<TextWriter>(printPath);
            for (const char* suffix : {".ou", "G.ou", "H.ou"}) {
                reading = traverseFile(ctx, name, QString::fromLatin1(suffix));
                TextReader source = openInFolder(reading);
                do
                    print->writeLine(source.readLine()); // an empty source fails here
                while (!source.atEnd());
            }
            print->commit();
            // Reset after each commit, so the catch only ever commits the print of an unfinished
            // traverse.
            print.reset();
        }
    } catch (const RunError& e) {
        if (toldBadData(ui, e, reading))
            return; // the print file of junk is not written
        if (print) {
            // A failure to commit is dropped, so the original error is still the one shown.
            try {
                print->commit(); // the lines copied so far stay
            } catch (const RunError&) {
            }
        }
        const QString where = SignedNumberText(k) + QStringLiteral(" 行的") + name + QStringLiteral("。");
        if (e.number() == err::PathNotFound)
            ui.message(QStringLiteral("文件路径不正确,发生在") + where, QStringLiteral("错误"), Icon::Critical);
        else
            ui.message(QStringLiteral("处理时发生错误,请检查目录及文件名的正确性,发生在") + where +
                           QStringLiteral("错误号：") + SignedNumberText(e.number()),
                       QStringLiteral("提示"), Icon::Critical);
        return;
    }
    ui.message(QStringLiteral("处理完成！文件保存在[") + ctx.setting(resultKey) +
                   QStringLiteral("]目录下的以CG开头的文本文件。"),
               QStringLiteral("提示"), Icon::Exclamation);
}

} // namespace kelvor::quelt
