/*
 * Opens a text file in a modeless editor window, saves the edited text back as GBK with CR LF line
 * ends, and asks before closing over unsaved edits. showFile checks the file first and reports a
 * missing one in a non-modal box without making a window. The constructor builds the menu, reads
 * the file through reload(), and adds the window to a static registry. closeEvent removes it again
 * only when the close is accepted, and the document's modified flag drives the "*" in the title.
 */
#include "text_window.h"

#include "file_dialog.h"
#include "host_texts.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>

namespace kelvor {

namespace {
// A function-local static, made on first use.
QList<TextWindow*>& registry()
{
    static QList<TextWindow*> list;
    return list;
}

// Not modal: the command that showed the file has already gone on.
void sayMissing(const QString& text, QWidget* parent)
{
    // The box deletes itself on close; open() returns at once.
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("错误"), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
} // namespace

TextWindow* TextWindow::showFile(const QString& path)
{
    if (const QString missing = textWindowMissing(path); !missing.isEmpty()) {
        sayMissing(missing, nullptr);
        return nullptr;
    }
    auto* w = new TextWindow(path);
    w->show();
    w->raise();
    return w;
}

TextWindow::TextWindow(const QString& path, QWidget* parent)
    : QMainWindow(parent)
    , path_(paths::resolve(path))
    , editor_(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("TextWindow"));
    // Closing deletes the window, after closeEvent has taken it out of the registry.
    setAttribute(Qt::WA_DeleteOnClose);
    editor_->setObjectName(QStringLiteral("Text1"));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setCentralWidget(editor_);

    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(QStringLiteral("保存(&S)"), QKeySequence::Save, this, [this] { save(); });
    file->addAction(QStringLiteral("另存为(&A)..."), this, [this] {
        FileDialogRequest r; // the program's one file dialog
        r.title = QStringLiteral("另存为");
        r.filter = QStringLiteral("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*");
        r.fileName = path_;
        QWidget* active = QApplication::activeWindow(); // over the window the person works in
        // The dialog sits over the active window when that is visible, else over this one.
        const QString p = askSaveFile(active && active->isVisible() ? active : this, r);
        if (!p.isEmpty())
            saveAs(p);
    });
    file->addAction(QStringLiteral("重新读入(&R)"), this, [this] { reload(); });
    file->addSeparator();
    file->addAction(QStringLiteral("关闭(&X)"), this, &QWidget::close);

    connect(editor_->document(), &QTextDocument::modificationChanged, this, [this] { updateTitle(); });
    reload();
    resize(760, 560);
    registry().append(this);
}

void TextWindow::reload()
{
    if (const QString missing = textWindowMissing(path_); !missing.isEmpty()) {
        sayMissing(missing, this);
        return;
    }
    QString text;
    try {
        text = readTextFileUnchecked(path_); // shown as it is, as Notepad shows any file chosen
    } catch (const RunError&) {
        // a file that cannot be read opens empty
    }
    // The editor works with LF; CR LF and lone CR both become line breaks.
    editor_->setPlainText(displayText(text));
    // Loading counts as no edit, so the title drops its "*".
    editor_->document()->setModified(false);
    updateTitle();
}

bool TextWindow::save()
{
    return saveAs(path_);
}

bool TextWindow::saveAs(const QString& path)
{
    QString text = editor_->toPlainText();
    // The editor holds LF only; each becomes CR LF before encoding.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    try {
        writeFileBytes(path, encodeGbk(text));
    } catch (const RunError& e) {
        QMessageBox::critical(this, QStringLiteral("错误"),
                              QStringLiteral("文件不能保存：%1").arg(e.number()));
        return false;
    }
    // path_ changes only after a successful write, so a failed save-as keeps the old name.
    path_ = paths::resolve(path);
    editor_->document()->setModified(false);
    updateTitle();
    return true;
}

QList<TextWindow*> TextWindow::openWindows()
{
    return registry();
}

void TextWindow::closeEvent(QCloseEvent* event)
{
    if (editor_->document()->isModified()) {
        const auto r = QMessageBox::question(this, QStringLiteral("文本窗口"),
                                             QStringLiteral("文件已修改，是否保存？"),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Yes with a failed save keeps the window open, as Cancel does; No closes and drops the
        // edits.
        if (r == QMessageBox::Cancel || (r == QMessageBox::Yes && !save())) {
            event->ignore();
            return;
        }
    }
    // Removed only when the close goes ahead, so a refused close stays listed.
    registry().removeAll(this);
    event->accept();
}

void TextWindow::updateTitle()
{
    setWindowTitle(QStringLiteral("%1%2 - 文本窗口")
                       .arg(editor_->document()->isModified() ? QStringLiteral("*") : QString(),
                            paths::toWindows(path_)));
}

} // namespace kelvor
