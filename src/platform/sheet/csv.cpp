/*
 * Writes the active sheet as UTF-8 CSV, reads CSV back into a one-sheet workbook, and picks CSV or
 * .xlsx by extension. csvBytes walks rows and columns from 1 to the sheet's last used ones.
 * readCsvBytes runs a character-by-character state machine over the decoded text and stores each
 * finished field through endField. fieldValue makes a cell a number only when exactNumberText
 * would write that same text back, so reading what csvBytes wrote gives the same cells.
 */
#include "platform/sheet/sheet_files.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"

#include <QFile>
#include <QFileInfo>

namespace kelvor::sheet {
namespace {

// Larger files are refused with error 75 before anything is read.
constexpr qint64 kCsvLimit = 256LL * 1024 * 1024;
const QByteArray kBom("\xEF\xBB\xBF");

QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QVariant fieldValue(const QString& field, bool quoted)
{
    if (field.isEmpty())
        return QVariant();
    // A quoted field always stays text, so "12" in quotes reads as the text 12.
    if (!quoted) {
        bool ok = false;
        const double d = field.toDouble(&ok);
        if (ok && qIsFinite(d) && exactNumberText(d) == field)
            return d;
    }
    return field;
}

} // namespace

QString exactNumberText(double value)
{
    // Negative zero also compares equal to 0 here, so a field "-0" no longer matches this text and
    // reads as text.
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray csvBytes(const Sheet& sheet)
{
    QByteArray out = kBom;
    const int lastRow = sheet.lastRow();
    const int lastColumn = sheet.lastColumn();
    for (int r = 1; r <= lastRow; ++r) {
        QStringList fields;
        for (int c = 1; c <= lastColumn; ++c) {
            const QVariant v = sheet.cell(r, c);
            // Doubles are never quoted; a cell with no value gives an empty string and so an empty
            // field.
            fields << (v.typeId() == QMetaType::Double ? exactNumberText(v.toDouble()) : csvField(v.toString()));
        }
        out += fields.join(u',').toUtf8() + "\r\n";
    }
    return out;
}

Workbook readCsvBytes(const QByteArray& bytes, const QString& sheetName)
{
    QString text = QString::fromUtf8(bytes.startsWith(kBom) ? bytes.mid(kBom.size()) : bytes);
    Workbook book;
    Sheet& sheet = book.activeSheet();
    sheet.setName(sheetName);
    int row = 1;
    int column = 1;
    QString field;
    bool quoted = false;
    bool inQuotes = false;
    auto endField = [&] {
        // A non-empty field past the bounds sets the dropped flag, while an empty one is skipped
        // silently.
        if (!inBounds(row, column)) {
            if (!field.isEmpty())
                book.dropped.beyondBounds = true;
        } else {
            sheet.setCell(row, column, fieldValue(field, quoted));
        }
        field.clear();
        quoted = false;
        ++column;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (inQuotes) {
            if (ch == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == u'"' && field.isEmpty() && !quoted) {
            inQuotes = true;
            quoted = true;
        } else if (ch == u',') {
            endField();
        } else if (ch == u'\r' || ch == u'\n') {
            endField();
            // CR LF is one line end, while a lone CR or LF also ends the row.
            if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++row;
            column = 1;
        } else {
            field += ch;
        }
    }
    if (inQuotes)
        raise(err::PathFileAccess, sheetName + QStringLiteral("：不是有效的 CSV 文件（引号没有结束）"));
    // This ends a last line that has no line break; after a trailing CR LF the column is back at
    // 1, so no extra row is made, but a final "" is still stored.
    if (!field.isEmpty() || quoted || column > 1)
        endField();
    return book;
}

Workbook readCsv(const QString& path)
{
    const QString real = paths::resolve(path);
    QFileInfo fi(real);
    if (!fi.exists())
        raise(err::FileNotFound, path);
    if (fi.isDir() || fi.size() > kCsvLimit)
        raise(err::PathFileAccess, path);
    QFile f(real);
    if (!openRegularFile(f)) // a workbook, read as the spreadsheet reads CSV
        raise(err::PathFileAccess, path);
    Workbook book = readCsvBytes(f.readAll(), fi.completeBaseName());
    book.path = path;
    // The stamp of the file as read lets a later save over it pass it as `expected`.
    book.stamp = stampOf(f.handle());
    return book;
}

void writeCsv(const Workbook& book, const QString& path, const FileStamp& expected)
{
    writeFileBytes(path, csvBytes(book.activeSheet()), expected);
}

bool isCsvPath(const QString& path)
{
    // The match ignores case, so "DATA.CSV" counts as CSV.
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

Workbook readWorkbook(const QString& path)
{
    return isCsvPath(path) ? readCsv(path) : readXlsx(path);
}

void writeWorkbook(const Workbook& book, const QString& path, const FileStamp& expected)
{
    if (isCsvPath(path))
        writeCsv(book, path, expected);
    else
        writeXlsx(book, path, expected);
}

} // namespace kelvor::sheet
