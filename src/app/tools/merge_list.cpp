/*
 * Keeps a list of file paths, each with a selected flag, plus a current row that is -1 when there
 * is none, and runs the merge window's commands over that list. Button 0 fills the list from a
 * folder with every entry selected. Buttons 1 to 4 do nothing unless some entry is selected; they
 * then join the selected files into watch.txt, or move or remove the current entry.
 * filterByExtension rewrites the list to the paths whose ends match a typed extension and leaves
 * them unselected.
 */
#include "merge_list.h"

#include "routines/routines.h"
#include "app/tools/text_tools.h"
#include "cad/kit/drawing_kit.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace kelvor::tools {

QStringList MergeList::paths() const
{
    QStringList l;
    for (const Entry& e : entries_)
        l.append(e.path);
    return l;
}

void MergeList::setCurrent(int row)
{
    // A row outside 0..size-1 sets the current row to -1 rather than clamping it.
    current_ = row >= 0 && row < entries_.size() ? row : -1;
}

void MergeList::setSelected(int row, bool on)
{
    if (row >= 0 && row < entries_.size())
        entries_[row].selected = on;
}

bool MergeList::anySelected() const
{
    for (const Entry& e : entries_) {
        if (e.selected)
            return true;
    }
    return false;
}

void MergeList::setEntries(const QStringList& list, bool selected)
{
    entries_.clear();
    for (const QString& p : list)
        entries_.append({p, selected});
    // A new list puts the current row on its first entry, or -1 when the list is empty.
    current_ = entries_.isEmpty() ? -1 : 0;
}

void MergeList::Command1_Click(Context& ctx, int index)
{
    if (index == 0) {
        chooseFolder(ctx);
        return;
    }
    // Moving and removing also wait for a selection, even though they act on the current row and
    // not on the selected entries.
    if (!anySelected())
        return;
    switch (index) {
    case 1:
        join(ctx);
        break;
    case 2:
        moveUp();
        break;
    case 3:
        moveDown();
        break;
    case 4:
        removeCurrent();
        break;
    default:
        break;
    }
}

void MergeList::Command2_Click()
{
    for (Entry& e : entries_)
        e.selected = true;
}

void MergeList::List1_KeyDown()
{
    removeCurrent();
}

void MergeList::chooseFolder(Context& ctx)
{
    QString folder = cad::getpath(ctx, QStringLiteral("请选择要操作的目录"));
    if (TrimBlanks(folder).isEmpty())
        return;
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    QStringList found, unreadable;
    try {
        const folders::OrdinaryFiles files = folderFiles(folder);
        for (const QString& name : files.names)
            found.append(folder + name);
        for (const QString& name : files.unreadable)
            unreadable.append(folder + name);
    } catch (const RunError&) {
        // an unreadable folder lists nothing
    }
    // The list is replaced even when the folder could not be read, which leaves it empty.
    setEntries(found, true);
    if (!unreadable.isEmpty())
        ctx.ui().message(folders::unlistedNamesText(unreadable), QString(), Icon::Exclamation);
}

// A failure on one file is shown and the remaining files still join. watch.txt opens in the text
// window only after commit succeeds; a commit failure shows its number and stops.
void MergeList::join(Context& ctx)
{
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    TextWriter out(watch);
    for (const Entry& e : entries_) {
        if (!e.selected)
            continue;
        try {
            // read through once before a line is copied, so that a file of
            // junk adds nothing; memory holds a line, never a file
            if (copyLines(e.path, nullptr) == 0) {
                ctx.ui().message(e.path + QStringLiteral("文件为空！"), QStringLiteral("提示"), Icon::Exclamation);
                continue;
            }
            copyLines(e.path, &out);
        } catch (const RunError& failure) {
            if (!toldBadData(ctx.ui(), failure, e.path))
                ctx.ui().message(QStringLiteral("错误号:") + SignedNumberText(failure.number()), QString(),
                                 Icon::Critical);
        }
    }
    try {
        out.commit();
    } catch (const RunError& err) {
        ctx.ui().message(QStringLiteral("错误号:") + SignedNumberText(err.number()), QString(), Icon::Critical);
        return;
    }
    ctx.ui().openTextWindow(watch);
}

void MergeList::moveUp()
{
    // Row 0 cannot move up, and current follows the moved entry so that repeated clicks keep
    // moving it.
    if (current_ <= 0 || current_ >= entries_.size())
        return;
    entries_.swapItemsAt(current_, current_ - 1);
    --current_;
}

void MergeList::moveDown()
{
    // On an empty list size()-1 is -1, so any current row returns here.
    if (current_ < 0 || current_ >= entries_.size() - 1)
        return;
    entries_.swapItemsAt(current_, current_ + 1);
    ++current_;
}

void MergeList::removeCurrent()
{
    if (current_ < 0 || current_ >= entries_.size())
        return;
    // When the last entry is removed, current moves to the new last one; emptying the list gives
    // -1.
    entries_.removeAt(current_);
    // The focus stays at the same place in the list.
    if (current_ >= entries_.size())
        current_ = int(entries_.size()) - 1;
}

// Takes as many trailing characters of each trimmed path as the untrimmed, upper-cased answer has,
// and compares them with the trimmed answer, so DWG keeps both x.DWG and b.dwg. Kept paths pass
// through watch.txt and are read back. Any RunError shows its number and leaves the list
// unchanged.
void MergeList::filterByExtension(Context& ctx)
{
    const QString answer = ctx.ui().input(QStringLiteral("请输入扩展名，以便过滤！")).toUpper();
    const qsizetype n = answer.size();
    const QString wanted = TrimBlanks(answer);
    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    QStringList kept;
    try {
        TextWriter out(watch);
        for (const Entry& e : entries_) {
            if (TrimBlanks(e.path).right(n).toUpper() == wanted)
                out.writeLine(e.path);
        }
        out.commit();
        kept = readDataLines(watch);
    } catch (const RunError& err) {
        ctx.ui().message(QStringLiteral("错误:") + SignedNumberText(err.number()), QString(), Icon::None,
                         Buttons::OK);
        return;
    }
    setEntries(kept, false);
}

} // namespace kelvor::tools
