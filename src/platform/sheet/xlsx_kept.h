#pragma once
#include "platform/sheet/workbook.h"
#include "platform/zip_package.h"

#include <QList>
#include <QString>
#include <QStringList>

// An .xlsx workbook saved as it was read: every part of its package kept,
// the cells the host changed written into their worksheets' XML.
namespace kelvor::sheet {

// The package a workbook was read from, and its sheets as read.
struct XlsxOriginal {
    QList<ZipEntry> parts;   // in package order
    QString workbookPart;    // "xl/workbook.xml"
    QStringList sheetParts;  // the worksheet part of each sheet
    QList<Sheet> read;       // the cells as read, to tell which changed
};

// Whether the workbook can be written as its original package with its
// changed cells: it has one, its sheets are those read, and no written cell
// heads a shared formula (the cells sharing it would lose their formula).
bool keepsOriginal(const Workbook& book);

// The original's parts with the changed cells written in (a written cell
// drops its formula and keeps its format; other formulas keep their cached
// values), the workbook marked for full recalculation on open and its
// calculation chain dropped. Only when keepsOriginal().
QList<ZipEntry> keptParts(const Workbook& book);

} // namespace kelvor::sheet
