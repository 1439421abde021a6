#pragma once
#include "platform/ui.h"

#include <QPointer>
#include <QWidget>

#include <QFileDialog>

namespace kelvor {

// The Ui port on real windows: Qt message boxes and dialogs, and our own
// text window in place of Notepad.
class QtUi : public Ui {
public:
    explicit QtUi(QWidget* owner = nullptr);

    Answer message(const QString& text, const QString& title = QString(), Icon icon = Icon::None,
                   Buttons buttons = Buttons::OK, int defaultButton = 1) override;
    QString input(const QString& prompt, const QString& title = QString(),
                  const QString& defaultText = QString()) override;
    QStringList openFiles(const FileDialogRequest& request) override;
    QString saveFile(const FileDialogRequest& request) override;
    QString pickFolder(const QString& prompt) override;
    void openTextWindow(const QString& path) override;
    void setBusy(bool busy) override;
    void setCaption(const QString& text) override;
    void beep() override;
    QDateTime now() override;
    void processEvents() override;

    void setOwner(QWidget* owner) { owner_ = owner; }
    // Dialogs sit over the window the person works in (the drawing window
    // when a command runs from it); while no window is active (a dialog just
    // closed), over the one the last dialog stood over; else over the owner.
    QWidget* dialogParent() const;

private:
    QPointer<QWidget> owner_;
    mutable QPointer<QWidget> lastParent_;
    bool busy_ = false;
};

// Qt's own texts (standard buttons, file dialogs) in Chinese whatever the
// machine's locale: the zh_CN translations of Qt, and zh_CN as the default
// locale. False when the translations are not installed.
bool installChineseTranslations();

// A file dialog as the program shows it, the same on every desktop: Qt's
// own, in its detail view, its columns in the forms a Chinese desktop shows
// (dates and sizes as zh_CN writes them, a file's type named by its
// extension) and wide enough for them. Its place (查找范围) and the places
// beside the list name folders as the path service does ("D:\maps"), and
// the folders above a drive's are left out of the place's list. The places
// beside the list are the program's drives (C:\, D:\ ...) alone.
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
// Message text as shown: CR LF, lone CR and lone LF each break the line.
QString displayText(const QString& text);

} // namespace kelvor
