#pragma once
#include <QString>
#include <QStringList>

#include "platform/folder_entries.h"

#include <functional>

namespace kelvor {
class Context;
class TextReader;
class TextWriter;
}

namespace kelvor::tools {

// Menu commands on plain text files.
void checkshu_Click(Context& ctx);            // 查重复数据
void setnumber_Click(Context& ctx);           // 注记行序号
void shengchengfilespath_Click(Context& ctx); // 生成文件路径列表 [选择目录]
void addfilepl_Click(Context& ctx);           // 文件合并(批量)
void opentextfile_Click(Context& ctx);        // 打开文本文件
void newfiles_Click(Context& ctx);            // 新建文本文件

// The fixed files of the duplicate search and the numbering.
QString duplicateReportPath(); // d:\watch.txt
QString duplicateRecordsPath(); // d:\bakbak1.txt
QString duplicateCopyPath();    // d:\bakbak2.txt

// The scratch record of a key: 30 characters, cut or padded with blanks.
QString duplicateRecord(const QString& key);

// The duplicate search over the lines of in. Each line's record (its first
// 29 characters when wholeLines, else its first field, as duplicateRecord
// makes it) goes to record() as it is read. Then the report: one line for
// every pair (i, j), i < j, of equal records (compared exactly), in the
// order of i, then j: the record and "数据重复", handed to pair() with the
// number of such lines in a row. Gives the number of pairs. Time grows with
// the lines plus the pairs, memory with the lines.
qint64 duplicateReport(TextReader& in, bool wholeLines, const std::function<void(const QString& record)>& record,
                       const std::function<void(const QString& line, qint64 times)>& pair);

// Line n (from 1) of the numbered copy.
QString numberedLine(qint64 n, const QString& line);

// The ordinary files of a folder (no subfolders, hidden or system files),
// names only, in listing order, each name whatever its bytes
// (folders::ordinaryFiles). Error 76 when the folder cannot be read.
folders::OrdinaryFiles folderFiles(const QString& folder);

// Copies every line of a file a person gives to out, in GBK with CR LF: a
// GBK file's lines byte for byte, those of any other encoding converted.
// Memory holds one line, whatever the file. Without out, only reads them
// through. Gives the number of lines; fails as TextReader::checked does.
qint64 copyLines(const QString& path, TextWriter* out);

// Whether a path's end, upper-cased, equals the extension answer: "*.*"
// keeps all, an empty answer too.
bool matchesExtension(const QString& path, const QString& extension);

} // namespace kelvor::tools
