#pragma once
#include "platform/ui.h"

#include <QPointer>
#include <QWidget>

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

} // namespace kelvor
