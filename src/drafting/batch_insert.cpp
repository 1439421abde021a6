/*
 * Holds the batch insertion list and its button actions. DrawingList keeps the entries, a parallel
 * selected flag for each one and the current index, and its move and remove methods keep these in
 * step. chooseFolder builds a fresh list from drawingEntries and selects every entry.
 * mergeDrawings then walks the entries and flags by index and inserts each selected drawing into
 * the active document of the attached host.
 */
#include "batch_insert.h"

#include "cad/cad.h"
#include "platform/context.h"
#include "platform/folder_entries.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/ui.h"

#include <algorithm>

namespace kelvor::drafting {

using namespace cad;

bool DrawingList::anySelected() const
{
    return std::find(selected.begin(), selected.end(), true) != selected.end();
}

void DrawingList::selectAll()
{
    selected.assign(entries.size(), true);
}

void DrawingList::moveUp()
{
    // current is checked against entries.size(), so an index left over from a longer list does
    // nothing. Only the texts swap; the selected flags stay where they are.
    if (current <= 0 || current >= entries.size())
        return;
    entries.swapItemsAt(current, current - 1);
    --current;
}

void DrawingList::moveDown()
{
    if (current < 0 || current + 1 >= entries.size())
        return;
    entries.swapItemsAt(current, current + 1);
    ++current;
}

void DrawingList::removeCurrent()
{
    if (current < 0 || current >= entries.size())
        return;
    entries.removeAt(current);
    // The flag is erased at the same index, so each remaining flag still matches its entry.
    selected.erase(selected.begin() + current);
    current = -1;
}

QString entryTip(const QString& entry)
{
    // An entry shorter than 20 characters comes back whole: "D:\a\b.dwg" gives "..\D:\a\b.dwg".
    return QStringLiteral("..\\") + entry.right(20);
}

namespace {

bool isDrawingName(const QString& name)
{
    // The extension is the text from the last dot, so "plan.v2.DWG" is checked as ".DWG". A name
    // without a dot is never a drawing.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && (name.mid(dot).compare(kDrawingExtension, Qt::CaseInsensitive) == 0 || isDwgName(name));
}

} // namespace

QStringList drawingEntries(const QString& folder, QStringList* unlisted)
{
    QString prefix = folder;
    // "D:\" and "D:\data" both end with exactly one backslash, so each entry is this prefix plus
    // the bare name.
    if (!prefix.endsWith(QLatin1Char('\\')))
        prefix += QLatin1Char('\\');
    const std::optional<folders::OrdinaryFiles> found = folders::ordinaryFiles(paths::resolve(prefix));
    // A folder that cannot be listed gives an empty list and leaves unlisted untouched.
    if (!found)
        return {};
    QStringList out;
    for (const QString& name : found->names)
        if (isDrawingName(name))
            out << prefix + name;
    if (unlisted)
        for (const QStringList* names : {&found->unreadable, &found->noFiles})
            for (const QString& name : *names)
                if (isDrawingName(name))
                    *unlisted << prefix + name;
    return eachDrawingOnce(out);
}

bool chooseFolder(Context& ctx, DrawingList& list)
{
    const QString folder = getpath(ctx, QStringLiteral("请选择要操作的目录")).trimmed();
    if (folder.isEmpty())
        return false;
    // The old list is dropped before the write, so a failed write below leaves the list empty.
    list = DrawingList{};
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    try {
        TextWriter emptied(watch);
        emptied.commit();
    } catch (const RunError&) {
        showUnwritten(ctx.ui(), watch);
        return true; // the list stays empty, as the failure ends the button
    }
    QStringList unlisted;
    list.entries = drawingEntries(folder, &unlisted);
    list.selectAll();
    if (!unlisted.isEmpty())
        ctx.ui().message(folders::unlistedNamesText(unlisted), QString(), Icon::Exclamation);
    return true;
}

void mergeDrawings(Context& ctx, const DrawingList& list, bool explode)
{
    Application* app = nullptr;
    try {
        app = &attachCad(ctx);
        app->activate(app->Caption());
    } catch (const RunError&) {
        return;
    }
    int count = 0;
    ctx.ui().processEvents();
    ctx.ui().setBusy(true);
    try {
        Document& doc = app->ActiveDocument();
        for (qsizetype i = 0; i < list.entries.size(); ++i) {
            // If the flag vector is shorter than the entries, the entries without a flag count as
            // not selected.
            if (i >= qsizetype(list.selected.size()) || !list.selected[i])
                continue;
            // count grows before each insert, but the finishing prompt appears only if the whole
            // loop completes.
            ++count;
            Entity* ref = doc.ModelSpace().InsertBlock({0, 0, 0}, list.entries[i].trimmed(), 1, 1, 1, 0);
            if (explode) {
                ref->Explode();
                ref->Delete();
            }
        }
        utilityOf(doc).Prompt(QStringLiteral("OK！Finish:") + QString::number(count));
    } catch (const RunError&) {
        // the batch ends here; what was inserted stays
    }
    ctx.ui().setBusy(false);
}

} // namespace kelvor::drafting
