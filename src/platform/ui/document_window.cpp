/*
 * Shows a Word document read-only in a main window and opens and saves it through the doc layer.
 * The nested Host instance joins the model to the window: visibility and activation reach the
 * window, and every model change calls refresh, which rebuilds the title and redraws the active
 * document's units through showStory. askName and tell use the shared Ui when one is set, else a
 * QtUi on this window. Saves funnel into saveDocumentAs, which writes through writeDocx and then
 * records the new path and stamp.
 */
#include "document_window.h"

#include "platform/doc/docx.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/ui/qt_ui.h"
#include "platform/ui/host_texts.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

namespace kelvor {

namespace {

// A table's cells, row by row, as the story holds them from its first unit;
// *next is the first unit after the table.
QList<QStringList> tableCells(const doc::Fragment& units, qsizetype first, qsizetype* next)
{
    // A table is a run of consecutive units carrying the same table value; the loop stops at the
    // first unit with another value. A Cell mark closes a cell, a Row mark closes a row, and any
    // other mark or a line break inside a cell becomes '\n'.
    const int tag = units[first].table;
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    qsizetype i = first;
    for (; i < units.size() && units[i].table == tag; ++i) {
        const doc::Unit& u = units[i];
        if (u.mark == doc::Mark::Cell) {
            row << cell;
            cell.clear();
        } else if (u.mark == doc::Mark::Row) {
            rows << row;
            row.clear();
        } else if (u.mark != doc::Mark::None || u.ch == doc::LineBreakChar) {
            cell += u'\n';
        } else {
            cell += u.ch;
        }
    }
    // A row whose Row mark never came still counts, so its closed cells are kept.
    if (!row.isEmpty())
        rows << row;
    *next = i;
    return rows;
}

void drawTable(QTextCursor& c, const QList<QStringList>& rows)
{
    // The widest row sets the column count, at least 1, and an empty table still gets one row, so
    // insertTable always gets sizes of at least one; shorter rows leave their trailing cells
    // empty.
    int columns = 1;
    for (const QStringList& r : rows)
        columns = std::max(columns, int(r.size()));
    QTextTableFormat f;
    f.setBorder(1);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderBrush(QColor(Qt::black));
    f.setBorderCollapse(true);
    f.setCellSpacing(0);
    f.setCellPadding(3);
    QTextTable* table = c.insertTable(int(std::max<qsizetype>(1, rows.size())), columns, f);
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype k = 0; k < rows[r].size(); ++k)
            table->cellAt(int(r), int(k)).firstCursorPosition().insertText(rows[r][k]);
    // Moves the cursor out of the table so the text that follows lands after it, not in its last
    // cell.
    c.movePosition(QTextCursor::End);
}

// Paragraphs a block each, each page break a line of its own, tables as a
// grid of cells.
void showStory(QTextDocument* shown, const doc::Fragment& units)
{
    shown->clear();
    QTextCursor c(shown);
    c.beginEditBlock();
    QString run; // text of the paragraph so far
    // Writes the paragraph collected so far; it runs before every table, page break and new block,
    // so text keeps its order.
    const auto flush = [&] {
        c.insertText(run);
        run.clear();
    };
    for (qsizetype i = 0; i < units.size();) {
        const doc::Unit& u = units[i];
        if (u.table >= 0) {
            flush();
            // tableCells moves i past the whole table, which is why the loop skips its own ++i
            // here.
            drawTable(c, tableCells(units, i, &i));
            continue;
        }
        if (u.ch == doc::PageBreakChar) {
            flush();
            c.insertBlock();
            c.insertText(QStringLiteral("———— 分页 ————"));
            c.insertBlock();
        } else if (u.mark != doc::Mark::None || u.ch == doc::LineBreakChar) {
            flush();
            c.insertBlock();
        } else {
            run += u.ch;
        }
        ++i;
    }
    flush();
    c.endEditBlock();
}

QString documentName(const doc::Document& d)
{
    // An untitled document shows as "文档1"; otherwise only the file name is shown, without its
    // folder.
    return d.path.isEmpty() ? QStringLiteral("文档1") : QFileInfo(paths::resolve(d.path)).fileName();
}

} // namespace

// The window's own instance: showing, activating and every change reach
// the window.
class DocumentWindow::Host : public doc::Instance {
public:
    Host(DocumentWindow& window, std::shared_ptr<doc::Shared> shared)
        : doc::Instance(std::move(shared)), window_(window) {}

    void setVisible(bool on) override
    {
        doc::Instance::setVisible(on);
        window_.setVisible(on);
    }
    void activate() override
    {
        doc::Instance::activate();
        window_.show();
        window_.raise();
        window_.activateWindow();
    }
    QString caption() const override { return window_.windowTitle(); }

protected:
    // Every model change redraws the whole window from the active document.
    void changed() override { window_.refresh(); }

private:
    DocumentWindow& window_;
};

DocumentWindow::DocumentWindow(doc::Hosts& hosts, QWidget* parent)
    : QMainWindow(parent), host_(std::make_unique<Host>(*this, hosts.shared())), view_(new QTextEdit(this))
{
    setObjectName(QStringLiteral("DocumentWindow"));
    view_->setReadOnly(true);
    view_->setObjectName(QStringLiteral("view"));
    setCentralWidget(view_);
    resize(720, 560);
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(QStringLiteral("打开(&O)..."), this, &DocumentWindow::openChosen)
        ->setObjectName(QStringLiteral("openDocument"));
    file->addAction(QStringLiteral("保存(&S)"), this, [this] { save(); })->setObjectName(QStringLiteral("saveDocument"));
    file->addAction(QStringLiteral("另存为(&A)..."), this, &DocumentWindow::saveChosen)
        ->setObjectName(QStringLiteral("saveDocumentAs"));
    // askName(false) opens a dialog for .docx and .doc; askName(true) saves .docx only, suggesting
    // the document's own path with an x appended to .doc, so "D:\a.doc" becomes "D:\a.docx", the
    // format writeDocx writes. Cancelling gives "".
    askName = [this](bool forSaving) {
        // the program's own dialog, through the person's port when there is one
        QtUi fallback(this);
        Ui& ui = host_->shared().ui ? *host_->shared().ui : fallback;
        FileDialogRequest r;
        if (!forSaving) {
            r.title = QStringLiteral("打开");
            r.filter = QStringLiteral("Word 文档(*.docx;*.doc)|*.docx;*.doc");
            return paths::toWindows(ui.openFile(r));
        }
        r.title = QStringLiteral("另存为");
        r.filter = QStringLiteral("Word 文档(*.docx)|*.docx");
        r.defaultExt = QStringLiteral("docx");
        if (host_->holdsDocument()) { // starts in the document's own folder, named as it will be written
            r.fileName = host_->activeDocument().path;
            if (r.fileName.endsWith(QStringLiteral(".doc"), Qt::CaseInsensitive))
                r.fileName += u'x';
        }
        return paths::toWindows(ui.saveFile(r));
    };
    tell = [this](const QString& text) {
        if (Ui* ui = host_->shared().ui)
            ui->message(paths::shownInText(text), windowTitle(), Icon::Critical);
        else
            QMessageBox::critical(this, windowTitle(), paths::shownInText(text));
    };
    // Registers this host with the hosts; needDocument brings the window forward whenever the doc
    // layer wants a document shown.
    hosts.setRunning(host_.get());
    hosts.needDocument = [this] { host_->activate(); };
    refresh();
}

DocumentWindow::~DocumentWindow() = default;

doc::Instance& DocumentWindow::instance()
{
    return *host_;
}

bool DocumentWindow::openPath(const QString& path)
{
    try {
        // One document at a time: the new one replaces what was open.
        doc::Document opened = doc::openDocument(path, host_->shared());
        while (host_->holdsDocument())
            host_->close(host_->activeDocument());
        host_->adopt(std::move(opened));
        return true;
    } catch (const RunError& e) {
        tell(QStringLiteral("不能打开文件:") + paths::shown(path) + QStringLiteral("\n") + fileFailureReason(e, path));
        return false;
    }
}

bool DocumentWindow::save()
{
    return host_->holdsDocument() && saveDocument(host_->activeDocument());
}

bool DocumentWindow::saveAs(const QString& path)
{
    return host_->holdsDocument() && saveDocumentAs(host_->activeDocument(), path);
}

bool DocumentWindow::saveDocument(doc::Document& d)
{
    // A document with no path, or a lossy one, never goes back to its own file unasked: it needs a
    // chosen name, and a cancel gives false.
    if (d.path.isEmpty() || d.lossy) {
        const QString chosen = askName(true);
        return !chosen.isEmpty() && saveDocumentAs(d, chosen);
    }
    const QString native = paths::resolve(d.path);
    QtUi fallback(this);
    bool saved = false;
    // The first action saves against the stamp taken when the file was read; the second writes
    // with no stamp. saved stays false unless an action succeeds.
    saveAskingOverChanges(
        host_->shared().ui ? *host_->shared().ui : fallback, overwriteChangedQuestion(QStringLiteral("Kelvor 文档"), native),
        [&] {
            saved = saveDocumentAs(d, d.path, d.stamp);
        },
        [&] { saved = saveDocumentAs(d, d.path); });
    return saved;
}

bool DocumentWindow::saveDocumentAs(doc::Document& d, const QString& path, const FileStamp& expected)
{
    const QString native = paths::resolve(path);
    // Writing over the file it came from would drop what the model does not keep.
    if (d.lossy && !d.path.isEmpty() && QFileInfo(native) == QFileInfo(paths::resolve(d.path))) {
        const QString chosen = askName(true);
        return !chosen.isEmpty() && chosen != path && saveDocumentAs(d, chosen);
    }
    try {
        doc::writeDocx(native, d, expected);
    } catch (const ChangedOnDisk&) {
        // Only ChangedOnDisk goes up to the caller; every other RunError is told to the person and
        // gives false.
        throw; // a save over the file as read: the caller asks
    } catch (const RunError& e) {
        tell(QStringLiteral("不能保存文件:") + paths::shown(path) + QStringLiteral("\n") + fileFailureReason(e, path));
        return false;
    }
    // Taking the new stamp after the write lets the next save check against this file, and
    // clearing modified drops the '*' that refresh shows.
    d.path = path;
    d.stamp = stampOf(native);
    d.lossy = false;
    d.modified = false;
    refresh();
    return true;
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    QtUi fallback(this);
    Ui& ui = host_->shared().ui ? *host_->shared().ui : fallback;
    // Each modified document is offered a save; a cancel or a failed save ignores the event and
    // closes nothing. Documents close only once all of them pass.
    for (int i = 0; i < host_->documentCount(); ++i) {
        doc::Document& d = host_->document(i);
        if (d.modified && !confirmClose(ui, QStringLiteral("Kelvor 文档"), documentName(d), [&] { return saveDocument(d); })) {
            event->ignore();
            return;
        }
    }
    while (host_->holdsDocument())
        host_->close(host_->activeDocument());
    event->accept();
}

QString DocumentWindow::viewText() const
{
    return view_->toPlainText();
}

void DocumentWindow::refresh()
{
    const QString app = QStringLiteral("Kelvor 文档");
    if (!host_->holdsDocument()) {
        setWindowTitle(app);
        view_->clear();
        return;
    }
    doc::Document& d = host_->activeDocument();
    // A changed document's title reads like "a.docx* - Kelvor 文档".
    setWindowTitle(documentName(d) + (d.modified ? QStringLiteral("*") : QString()) + QStringLiteral(" - ") + app);
    showStory(view_->document(), d.units());
}

void DocumentWindow::openChosen()
{
    const QString chosen = askName(false);
    if (!chosen.isEmpty())
        openPath(chosen);
}

void DocumentWindow::saveChosen()
{
    const QString chosen = askName(true);
    if (!chosen.isEmpty())
        saveAs(chosen);
}

} // namespace kelvor
