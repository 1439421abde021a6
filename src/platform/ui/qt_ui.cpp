/*
 * Implements the Ui port with Qt: message and input boxes, the program's file and folder dialogs,
 * the text window, the busy cursor and the caption. Every dialog's parent comes from dialogParent.
 * It follows the active window and remembers the last one it used, so a dialog opened just after
 * another closes still stands over the same window. Message and prompt texts pass through
 * paths::shownInText and then displayText before they are shown. installChineseTranslations sets
 * zh_CN as the default locale and installs two translators: a small one for the file dialogs' type
 * names, and Qt's zh_CN catalogue.
 */
#include "qt_ui.h"

#include "file_dialog.h"
#include "host_texts.h"
#include "platform/paths.h"
#include "text_window.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QPushButton>

namespace kelvor {

QtUi::QtUi(QWidget* owner)
    : owner_(owner)
{
}

Answer QtUi::message(const QString& text, const QString& title, Icon icon, Buttons buttons, int defaultButton)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(shownTitle(title));
    box.setText(displayText(paths::shownInText(text)));
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    }
    // The order of this list sets the default-button numbering. For example, YesNoCancel with
    // defaultButton 2 makes No the default.
    QList<QPair<QMessageBox::StandardButton, Answer>> list;
    switch (buttons) {
    case Buttons::OK: list = {{QMessageBox::Ok, Answer::OK}}; break;
    case Buttons::OKCancel: list = {{QMessageBox::Ok, Answer::OK}, {QMessageBox::Cancel, Answer::Cancel}}; break;
    case Buttons::AbortRetryIgnore:
        list = {{QMessageBox::Abort, Answer::Abort}, {QMessageBox::Retry, Answer::Retry},
                {QMessageBox::Ignore, Answer::Ignore}};
        break;
    case Buttons::YesNoCancel:
        list = {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}, {QMessageBox::Cancel, Answer::Cancel}};
        break;
    case Buttons::YesNo: list = {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}}; break;
    case Buttons::RetryCancel: list = {{QMessageBox::Retry, Answer::Retry}, {QMessageBox::Cancel, Answer::Cancel}}; break;
    }
    QMessageBox::StandardButtons flags;
    for (const auto& b : list)
        flags |= b.first;
    box.setStandardButtons(flags);
    // A number out of range leaves Qt's own choice of default button.
    if (defaultButton >= 1 && defaultButton <= list.size())
        box.setDefaultButton(list[defaultButton - 1].first);
    // exec returns the standard button that was pressed, and the loop below maps it back to its
    // Answer.
    const int r = box.exec();
    for (const auto& b : list) {
        if (r == b.first)
            return b.second;
    }
    // Closing the box counts as its cancel button, or its only button.
    for (const auto& b : list) {
        // With no match, the answer is the first Cancel or No in the list's order.
        if (b.second == Answer::Cancel || b.second == Answer::No)
            return b.second;
    }
    // A box with neither Cancel nor No, such as OK or AbortRetryIgnore, answers with its first
    // button.
    return list.first().second;
}

QString QtUi::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    bool ok = false;
    const QString t = QInputDialog::getText(dialogParent(), shownTitle(title), displayText(paths::shownInText(prompt)),
                                            QLineEdit::Normal, defaultText, &ok);
    // A cancelled dialog and an empty entry both give an empty string.
    return ok ? t : QString();
}

QWidget* QtUi::dialogParent() const
{
    // A visible active window becomes the parent and is remembered. Otherwise the last parent is
    // kept while it is still visible, and the owner is used as the fallback. The QPointers turn
    // null when their widgets are destroyed.
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible())
        lastParent_ = active;
    else if (!lastParent_ || !lastParent_->isVisible())
        lastParent_ = owner_;
    return lastParent_;
}

namespace {

// Qt texts its Chinese translations leave in English: the kinds of entries
// the file dialogs show in their type column.
class OwnTranslations : public QTranslator {
public:
    using QTranslator::QTranslator;
    // This translator loads no file, so it reports itself as not empty, which makes Qt treat it as
    // holding texts.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        (void)disambiguation;
        (void)n;
        // Returning an empty string means no translation, so Qt goes on to the other translators
        // or keeps the source text.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        static const struct {
            const char* source;
            const char* chinese;
        } texts[] = {
            {"Folder", "文件夹"}, {"File Folder", "文件夹"}, {"Drive", "驱动器"},
            {"Alias", "快捷方式"}, {"Shortcut", "快捷方式"}, {"File", "文件"}, {"%1 File", "%1 文件"},
        };
        // "%1 File" keeps its placeholder, so the caller's arg still fills in the suffix.
        for (const auto& t : texts)
            if (qstrcmp(source, t.source) == 0)
                return QString::fromUtf8(t.chinese);
        return QString();
    }
};

} // namespace

bool installChineseTranslations()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Qt asks translators in the reverse order of installation. The catalogue installed below is
    // asked first, and these texts answer only where it has none.
    QCoreApplication::installTranslator(new OwnTranslations(qApp));
    auto* t = new QTranslator(qApp);
    // If the catalogue fails to load, only it is dropped; the default locale and the small
    // translator stay in place.
    if (!t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    return true;
}

QStringList QtUi::openFiles(const FileDialogRequest& r)
{
    return askOpenFiles(dialogParent(), r);
}

QString QtUi::saveFile(const FileDialogRequest& r)
{
    return askSaveFile(dialogParent(), r);
}

QString QtUi::pickFolder(const QString& prompt)
{
    FileDialog dlg(dialogParent(), prompt, paths::resolve(QStringLiteral("d:\\")));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    // The chosen folder is returned in the Windows form the program writes paths in.
    return paths::toWindows(dlg.selectedFiles().first());
}

void QtUi::openTextWindow(const QString& path)
{
    TextWindow::showFile(path);
}

void QtUi::setCaption(const QString& text)
{
    // The caption goes on the owner's top-level window, even when the owner is a child widget.
    if (owner_)
        owner_->window()->setWindowTitle(text);
}

void QtUi::setBusy(bool busy)
{
    // Qt stacks override cursors. The flag keeps at most one pushed by this object, so a single
    // setBusy(false) restores the cursor.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtUi::beep()
{
    QApplication::beep();
}

QDateTime QtUi::now()
{
    return QDateTime::currentDateTime();
}

void QtUi::processEvents()
{
    QApplication::processEvents();
}

} // namespace kelvor
