#pragma once
#include "platform/ui.h"

#include <QFileDialog>

namespace kelvor {

// A file dialog as the program shows it, the same on every desktop: Qt's
// own, in its detail view, its columns in the forms a Chinese desktop shows
// (dates and sizes as zh_CN writes them, a file's type named by its
// extension) and wide enough for them. Its place (查找范围) and the places
// beside the list name folders as the path service does ("D:\maps"), and
// the folders above a drive's are left out of the place's list. The places
// beside the list are the program's drives (C:\, D:\ ...) alone, and above
// a drive is the list of drives (the drives root, its folders named by
// their drives), never the machine's folders.
void dressFileDialog(QFileDialog& dialog);

// The program's one file dialog, for every window: dressed as above, and a
// name typed as the program writes paths ("D:\maps", "d:\maps\a.dxf")
// opens that folder (chooses it, when a folder is asked for) or chooses
// that file.
class FileDialog : public QFileDialog {
    Q_OBJECT
public:
    FileDialog(QWidget* parent, const QString& caption, const QString& directory);

    void accept() override;
};

// "desc|*.CG|all|*.*" as a Qt name filter list; patterns match either case,
// and a "*.dwg" pattern also matches the DXF saved beside a DWG.
QStringList qtNameFilters(const QString& filter);

// The program's 打开 and 保存 dialogs over parent, starting at the request's
// file name or folder (as the program writes paths), else at D:\.
// Empty when cancelled.
QStringList askOpenFiles(QWidget* parent, const FileDialogRequest& request);
QString askSaveFile(QWidget* parent, const FileDialogRequest& request);

} // namespace kelvor
