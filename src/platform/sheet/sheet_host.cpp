/*
 * Hosts the single open workbook of a spreadsheet host and runs its saves, with SheetHosts owning
 * at most one such host. Every cell and active-cell call goes through activeSheetOrFail, then
 * checks bounds or the sheet's result, and raises through refuse when either fails. Every change
 * ends in notify so the changed callback sees it. save and saveAs both end in writeTo, which
 * records the new path and stamp only after writeWorkbook returns.
 */
#include "platform/sheet/sheet_host.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/sheet/sheet_files.h"
#include "platform/ui.h"

#include <QFileInfo>

namespace kelvor::sheet {
namespace {

// Description and pattern pairs separated by '|'; the .xlsx pair comes first, matching the default
// extension askName sets.
const QString kFilter = QStringLiteral("Excel 工作簿(*.xlsx)|*.xlsx|CSV UTF-8(*.csv)|*.csv");

bool samePath(const QString& a, const QString& b)
{
    // Both paths are resolved and made absolute before comparing, so "Book.xlsx" and "./book.XLSX"
    // in the same folder count as one file.
    const QString ra = QFileInfo(paths::resolve(a)).absoluteFilePath();
    const QString rb = QFileInfo(paths::resolve(b)).absoluteFilePath();
    return ra.compare(rb, Qt::CaseInsensitive) == 0;
}

[[noreturn]] void refuse()
{
    // The one error every refused cell, active-cell or no-workbook call raises.
    raise(err::ObjectDefined);
}

} // namespace

void SheetHost::setVisible(bool on)
{
    visible_ = on;
    notify();
}

void SheetHost::setWorkbook(const Workbook& book)
{
    book_ = book;
    notify();
}

void SheetHost::closeWorkbook()
{
    book_.reset();
    notify();
}

const Sheet& SheetHost::activeSheetOrFail() const
{
    if (!book_)
        refuse();
    return book_->activeSheet();
}

Sheet& SheetHost::activeSheetOrFail()
{
    if (!book_)
        refuse();
    return book_->activeSheet();
}

QVariant SheetHost::cell(int row, int column) const
{
    const Sheet& s = activeSheetOrFail();
    // Sheet::cell would return empty outside the bounds, so the host checks first and raises
    // instead.
    if (!inBounds(row, column))
        refuse();
    return s.cell(row, column);
}

void SheetHost::setCell(int row, int column, const QVariant& value)
{
    // Sheet::setCell returns false outside the bounds; raising here leaves modified and the
    // callback untouched.
    if (!activeSheetOrFail().setCell(row, column, value))
        refuse();
    book_->modified = true;
    notify();
}

int SheetHost::activeRow() const
{
    return activeSheetOrFail().activeRow();
}

int SheetHost::activeColumn() const
{
    return activeSheetOrFail().activeColumn();
}

void SheetHost::setActiveCell(int row, int column)
{
    if (!activeSheetOrFail().setActiveCell(row, column))
        refuse();
    notify();
}

void SheetHost::open(const QString& path)
{
    target_ = path;
    // readWorkbook runs before setWorkbook, so a read that raises leaves the open workbook in
    // place while target_ already names the new path.
    setWorkbook(readWorkbook(path));
}

QString SheetHost::askName(Ui& ui, const QString& title) const
{
    FileDialogRequest r;
    r.title = title;
    r.filter = kFilter;
    r.defaultExt = QStringLiteral("xlsx");
    if (book_ && !book_->path.isEmpty())
        r.fileName = book_->path; // the dialog starts in the workbook's own folder
    return ui.saveFile(r);
}

QString SheetHost::writeTo(const QString& path, const FileStamp& expected)
{
    // Set before writing so target() reports the path even when writeWorkbook raises.
    target_ = path;
    writeWorkbook(*book_, path, expected);
    book_->path = path;
    // The stamp is taken from the file just written, so the next save compares against this write
    // rather than the original open.
    book_->stamp = stampOf(paths::resolve(path));
    if (!savesWhole(*book_))
        book_->original.reset(); // the file written holds the cells alone
    // The file just written holds only what saving keeps, so nothing is recorded as left out any
    // more.
    book_->dropped = Dropped();
    book_->modified = false;
    notify();
    return path;
}

QString SheetHost::save(Ui& ui)
{
    if (!book_)
        return QString();
    if (book_->path.isEmpty())
        return saveAs(ui);
    // When savesWhole rejects the workbook, its own file is never overwritten: the person must
    // pick another name, and the same name is refused.
    if (!savesWhole(*book_)) {
        const QString name = askName(ui, QStringLiteral("另存为（原文件的公式、格式或合并单元格不能保存）"));
        if (name.isEmpty())
            return QString();
        if (samePath(name, book_->path)) {
            ui.message(QStringLiteral("请换一个文件名：原文件含有不能保存的公式、格式或合并单元格。"),
                       QString(), Icon::Exclamation);
            return QString();
        }
        return writeTo(name);
    }
    // Only this path passes the recorded stamp; every other call of writeTo passes an empty
    // FileStamp.
    return writeTo(book_->path, book_->stamp);
}

QString SheetHost::saveOverChanges()
{
    return book_ ? writeTo(book_->path) : QString();
}

QString SheetHost::saveAs(Ui& ui)
{
    if (!book_)
        return QString();
    const QString name = askName(ui, QStringLiteral("另存为"));
    if (name.isEmpty())
        return QString();
    if (!savesWhole(*book_) && samePath(name, book_->path)) {
        ui.message(QStringLiteral("请换一个文件名：原文件含有不能保存的公式、格式或合并单元格。"), QString(),
                   Icon::Exclamation);
        return QString();
    }
    return writeTo(name);
}

SheetHost* SheetHosts::start()
{
    // A host already running is returned even when available is false; only starting a new one is
    // refused.
    if (!host_ && !available)
        return nullptr;
    return &launch();
}

SheetHost& SheetHosts::run(const Workbook& book)
{
    SheetHost& h = launch();
    // Replaces any workbook the running host already holds.
    h.setWorkbook(book);
    return h;
}

SheetHost& SheetHosts::launch()
{
    if (!host_) {
        host_ = std::make_unique<SheetHost>();
        // Runs only when a host is created, so a host ended with end and started again calls
        // started again.
        if (started)
            started(*host_);
    }
    return *host_;
}

void SheetHosts::end()
{
    host_.reset();
}

} // namespace kelvor::sheet
