#include "cad/ui/cad_window.h"
#include "platform/ui/host_texts.h"

#include "cad/ui/busy_box.h"
#include "cad/ui/cad_view.h"

#include "cad/dxf/dwg_source.h"
#include "cad/dxf/dxf.h"
#include "cad/dxf/dxf_text.h"
#include "cad/host/cmd_commands.h"
#include "cad/model/document.h"
#include "cad/cmdline/input_source.h"
#include "cad/ui/plot_output.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace kelvor {

using cad::Input;

namespace {

// Answers the host's questions from the window while it exists.
class WindowInput : public cad::InputSource {
public:
    explicit WindowInput(CadHostWindow* w)
        : w_(w)
    {
    }
    Input next(cad::Asking asking, const QString& prompt) override
    {
        return w_ ? w_->ask(asking, prompt) : Input{};
    }

private:
    QPointer<CadHostWindow> w_;
};

} // namespace

CadHostWindow::CadHostWindow(cad::Application& app, Ui& ui, QWidget* parent)
    : QMainWindow(parent)
    , app_(app)
    , ui_(ui)
{
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(&workTimer_, &QTimer::timeout, this, [this] { workStep(); });
    installPlotDevices(); // the host's plots go to paper through the window's renderer
    resize(1024, 720);
    view_ = new CadView(scene_, this);
    setCentralWidget(view_);

    buildCommandLine();
    coordinates_ = new QLabel;
    coordinates_->setObjectName(QStringLiteral("coordinates"));
    statusBar()->addPermanentWidget(coordinates_);

    fileMenu_ = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    fileMenu_->addAction(QStringLiteral("新建(&N)"), QKeySequence::New, this, [this] { newDrawing(); });
    fileMenu_->addAction(QStringLiteral("打开(&O)..."), QKeySequence::Open, this, [this] { openDrawing(); });
    fileMenu_->addAction(QStringLiteral("保存(&S)"), QKeySequence::Save, this, [this] { saveDrawing(); });
    fileMenu_->addAction(QStringLiteral("另存为(&A)..."), this, [this] { saveDrawingAs(); });
    fileMenu_->addAction(QStringLiteral("关闭(&C)"), QKeySequence(Qt::CTRL | Qt::Key_W), this, [this] { closeDrawing(); });
    fileMenu_->addSeparator();
    // the person answers -PLOT's questions at the command line
    fileMenu_->addAction(QStringLiteral("打印(&P)..."), QKeySequence::Print, this,
                         [this] { runMenuMacro(QStringLiteral("_-PLOT ")); });
    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("视图(&V)"));
    viewMenu->addAction(QStringLiteral("范围缩放(&E)"), this, [this] { zoomExtents(); });
    buildDrawingMenus();
    docsMenu_ = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    connect(docsMenu_, &QMenu::aboutToShow, this, [this] { fillDocumentsMenu(); });

    connect(view_, &CadView::clicked, this, &CadHostWindow::onClick);
    connect(view_, &CadView::released, this,
            [this](QPointF at, bool dragged) { controller_.released(pointer(at), dragged); });
    connect(view_, &CadView::dragStarted, this, [this](QPointF from) { controller_.dragStarted(pointer(from)); });
    connect(view_, &CadView::moved, this, &CadHostWindow::onMove);
    view_->setOverlay([this](QPainter& p) { paintOverlay(p); });

    app_.setHostView(this);
    app_.setInputSource(std::make_unique<WindowInput>(this));
    // the host runs hidden until a command shows it
    syncing_ = true;
    app_.setVisible(false);
    syncing_ = false;
    showDocument();
    line_->promptIdle();
}

CadHostWindow::~CadHostWindow()
{
    if (app_.hostView() == this)
        app_.setHostView(nullptr);
    app_.setInputSource(nullptr);
}

// ---------------------------------------------------------------- host events

void CadHostWindow::hostChanged(Change what)
{
    if (what == Running)
        emit runningChanged(app_.running());
    if (syncing_)
        return;
    switch (what) {
    case Visibility:
        if (app_.Visible() && app_.running()) {
            applyWindowState();
        } else {
            hide();
        }
        break;
    case WindowState:
        if (isVisible())
            applyWindowState();
        break;
    case Activation:
        if (isVisible()) {
            raise();
            activateWindow();
        }
        break;
    case View:
        // the host keeps the extents as they are; the window shows them with a margin
        if (app_.viewIsExtents())
            view_->zoomExtents();
        else
            view_->zoomTo(app_.view());
        break;
    case Documents:
        showDocument();
        break;
    case Running:
        if (!app_.running()) {
            hide();
        } else if (!app_.hasDocument()) {
            app_.DocumentsAdd(); // a started host opens with a new drawing
        }
        break;
    case Regen:
        scene_.invalidate();
        view_->sceneChanged();
        break;
    case Menus:
        // once the command has finished filling them (help strings come last)
        if (!menusDue_) {
            menusDue_ = true;
            QTimer::singleShot(0, this, [this] { fillHostMenus(); });
        }
        break;
    }
}

void CadHostWindow::entityChanged(cad::Document& doc, cad::Entity* entity, bool gone)
{
    if (&doc != scene_.document())
        return;
    scene_.entityChanged(entity, gone);
    view_->sceneChanged();
    if (workClock_.isValid())
        workStep(); // the caption follows when the command ends
    else if (doc.Saved() == captionMarked_)
        refreshCaption(); // only its mark can change here
}

void CadHostWindow::movedRigidly(cad::Document& doc, const std::vector<cad::Entity*>& entities,
                                 const cad::Affine& motion)
{
    if (&doc != scene_.document())
        return;
    scene_.movedRigidly(entities, motion);
    view_->sceneChanged();
    if (!workClock_.isValid() && doc.Saved() == captionMarked_)
        refreshCaption();
}

namespace {
// How often work that lets events through is stepped along, milliseconds.
constexpr int kWorkStepEvery = 100;
// Paints what waits; what is typed at the window reaches its command line,
// the rest of the person's input is set aside.
void paintPassingTyping(const std::function<bool(QObject*)>& ours, const std::function<void()>& escElsewhere = {},
                        const std::function<bool(const QKeyEvent&)>& keep = {});
}

QWidget* CadHostWindow::busyBox() const
{
    return workBox_ ? workBox_.data() : view_->progressPanel();
}

void CadHostWindow::workStep()
{
    if (!workClock_.isValid())
        return; // a question waits: the person's time
    const qint64 now = workClock_.elapsed();
    if (now < progressDelay_ || (workShownAt_ >= 0 && now - workShownAt_ < progressEvery_))
        return;
    if (workShownAt_ < 0)
        view_->holdFrame(true); // the panel over the drawing as it was: a full paint each step would double the work
    workShownAt_ = now;
    if (workOver_) {
        if (!workBox_)
            workBox_ = new BusyBox(workOver_, QStringLiteral("busyBox")); // as the drawing's view shows the person's own
        workBox_->say(workLabel_);
    } else {
        view_->showProgress(workLabel_, -1); // how much is left only the command knows
    }
    // typed here, shown as typed (Esc among it stops the work); typed at the
    // window a toolbox command was given in, read there when it ends
    if (stoppable_ || !workOver_)
        paintPassingTyping([this](QObject* o) { return ownsWidget(o); }, {},
                           [this](const QKeyEvent& k) { return keepShortcut(k); });
    else
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CadHostWindow::startWork(const QString& name)
{
    workLabel_ = QStringLiteral("正在执行 %1 ……").arg(name);
    workShownAt_ = -1;
    stoppable_ = stop_ = false;
    workClock_.start();
    // work that changes nothing is seen where it reads a file, waits for a
    // DWG's conversion or lets events through (DoEvents)
    workTimer_.start(kWorkStepEvery);
    cad::setFileProgress([this](qint64, qint64) { workStep(); });
    workDwg_.emplace([this] {
        workStep();
        return true;
    });
}

void CadHostWindow::endWork()
{
    workTimer_.stop();
    cad::setFileProgress({});
    workDwg_.reset();
    workClock_.invalidate();
    stoppable_ = stop_ = false;
    view_->hideProgress();
    view_->holdFrame(false);
    delete workBox_;
    workOver_ = nullptr;
}

void CadHostWindow::runForPerson(const QString& text)
{
    startWork(text.section(QLatin1Char('\r'), 0, 0).section(QLatin1Char(' '), 0, 0).toUpper());
    app_.runCommandText(app_.ActiveDocument(), text);
    endWork();
}

void CadHostWindow::commandRunning(const QString& name, bool starting)
{
    // the person's own commands are timed from their first key; a hidden window shows nothing
    if (starting && !workClock_.isValid() && isVisible()) {
        bracketWork_ = true;
        controller_.working(true);
        startWork(name);
        // given in another window of the program: the box shows where the person looks
        if (QWidget* given = QApplication::activeWindow(); given && given != this)
            workOver_ = given;
    } else if (!starting && bracketWork_) {
        bracketWork_ = false;
        endWork();
        controller_.working(false);
        idleAgain();
        refreshCaption();
    }
}

void CadHostWindow::idleAgain()
{
    if (!controller_.waiting() && !controller_.busy())
        line_->idleAgain();
}

bool CadHostWindow::keepShortcut(const QKeyEvent& k)
{
    const QKeySequence typed(k.keyCombination());
    const auto ours = [&](const QAction* a) { return !a->shortcut().isEmpty() && a->shortcut() == typed; };
    const QList<QAction*> actions = findChildren<QAction*>();
    if (!k.matches(QKeySequence::Undo) && !k.matches(QKeySequence::Redo) && typed != QKeySequence(Qt::CTRL | Qt::Key_Y)
        && std::none_of(actions.begin(), actions.end(), ours))
        return false;
    controller_.shortcut(typed.toString(QKeySequence::NativeText), [this, typed] {
        QKeyEvent press(QEvent::KeyPress, typed[0].key(), typed[0].keyboardModifiers());
        if (drawingKey(&press))
            return;
        if (controller_.waiting()) {
            ui_.beep(); // as the menus are while a question waits
            return;
        }
        for (QAction* a : findChildren<QAction*>())
            if (a->isEnabled() && a->shortcut() == typed) {
                a->trigger();
                return;
            }
    });
    return true;
}

bool CadHostWindow::stopAsked()
{
    stoppable_ = true;
    workStep(); // a change told only when it ends (a motion) still shows its progress
    return std::exchange(stop_, false);
}

void CadHostWindow::transcriptAppended(const QString& text)
{
    line_->add(text);
}

void CadHostWindow::applyWindowState()
{
    syncing_ = true;
    switch (app_.WindowState()) {
    case 2: showMinimized(); break;
    case 3: showMaximized(); break;
    default: showNormal(); break;
    }
    syncing_ = false;
}

void CadHostWindow::showDocument()
{
    cad::Document* doc = app_.hasDocument() ? &app_.ActiveDocument() : nullptr;
    if (doc != scene_.document()) {
        scene_.setDocument(doc);
        controller_.showing(doc);
        ViewTransform v = view_->view();
        v.fit(cad::Box{});
        view_->setView(v);
        if (scene_.extents().valid()) {
            view_->zoomExtents();
        } else {
            cad::Box sheet; // an empty drawing shows an A3 sheet's worth
            sheet.add(0, 0);
            sheet.add(420, 297);
            view_->zoomTo(sheet);
        }
    }
    view_->sceneChanged();
    refreshCaption();
}

void CadHostWindow::refreshCaption()
{
    // the host's caption stays as commands activate it by; the mark is the window's
    cad::Document* doc = app_.hasDocument() ? &app_.ActiveDocument() : nullptr;
    QString title = app_.Caption();
    captionMarked_ = doc && !doc->Saved();
    if (doc && !doc->Saved())
        title.replace(QLatin1Char('[') + doc->Name() + QLatin1Char(']'),
                      QLatin1Char('[') + doc->Name() + QStringLiteral("*]"));
    setWindowTitle(title);
}

// ---------------------------------------------------------------- menus

void CadHostWindow::newDrawing()
{
    app_.DocumentsAdd();
}

namespace {

// Typing passes to the command line, which keeps it for the questions to
// come; shortcuts, clicks and other windows' input are set aside, but for
// an Esc there, which goes to escElsewhere when given.
class TypingThrough : public QObject {
public:
    TypingThrough(std::function<bool(QObject*)> ours, std::function<void()> escElsewhere,
                  std::function<bool(const QKeyEvent&)> keep)
        : ours_(std::move(ours))
        , escElsewhere_(std::move(escElsewhere))
        , keep_(std::move(keep))
    {
        qApp->installEventFilter(this);
    }
    ~TypingThrough() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept(); // no menu shortcut runs meanwhile
            return true;
        }
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            const auto& k = *static_cast<QKeyEvent*>(e);
            if (typing(k) && ours_(o))
                return false;
            if (keep_ && k.type() == QEvent::KeyPress && ours_(o) && keep_(k))
                return true; // a shortcut of ours: it runs in its turn
            if (escElsewhere_ && k.type() == QEvent::KeyPress && k.key() == Qt::Key_Escape)
                escElsewhere_();
            return true;
        }
        return dynamic_cast<QInputEvent*>(e) != nullptr;
    }

private:
    static bool typing(const QKeyEvent& k)
    {
        if (k.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        switch (k.key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Backspace:
            return true;
        default:
            return !k.text().isEmpty() && k.text().at(0).isPrint();
        }
    }

    std::function<bool(QObject*)> ours_;
    std::function<void()> escElsewhere_;
    std::function<bool(const QKeyEvent&)> keep_;
};

void paintPassingTyping(const std::function<bool(QObject*)>& ours, const std::function<void()>& escElsewhere,
                        const std::function<bool(const QKeyEvent&)>& keep)
{
    TypingThrough typing(ours, escElsewhere, keep);
    QApplication::processEvents();
}

// A long open or save: the busy cursor at once, the file's name and a
// progress bar in the middle of the drawing's own view once it has taken
// longer than the delay, and the windows kept painted meanwhile (the
// person's input waits until the file is done). While a DWG converts,
// converting is called after each paint; its false stops the conversion.
class ProgressShown {
public:
    ProgressShown(CadView* view, const QString& label, int delayMs, std::function<bool()> converting = {})
        : view_(view)
        , label_(label)
        , delay_(delayMs)
    {
        if (converting)
            dwgWaiting_.emplace([this, converting = std::move(converting)] {
                show(0, 0);
                return converting();
            });
        QApplication::setOverrideCursor(Qt::WaitCursor);
        clock_.start();
        cad::setFileProgress([this](qint64 done, qint64 total) { step(done, total); });
    }
    ~ProgressShown()
    {
        cad::setFileProgress(std::move(outer_)); // a command's, when it opened the file
        if (view_)
            view_->hideProgress();
        QApplication::restoreOverrideCursor();
    }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

private:
    void show(qint64 done, qint64 total)
    {
        if (view_ && clock_.elapsed() >= delay_)
            view_->showProgress(label_, total > 0 ? int(done * 1000 / total) : -1);
    }
    void step(qint64 done, qint64 total)
    {
        show(done, total);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    cad::FileProgress outer_ = cad::fileProgress();
    QPointer<CadView> view_;
    QString label_;
    int delay_;
    QElapsedTimer clock_;
    std::optional<cad::DwgWaitingScope> dwgWaiting_;
};

QString shortName(const QString& path)
{
    const int cut = int(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))));
    return path.mid(cut + 1);
}

} // namespace

namespace {

QString folderOf(const QString& path)
{
    return QFileInfo(paths::resolve(path)).absolutePath();
}

} // namespace

void CadHostWindow::refuse(const QString& failed, const QString& path, const RunError& e)
{
    if (const auto* dwg = dynamic_cast<const cad::UnreadableDwg*>(&e)) {
        line_->add(QStringLiteral("\n%1\n%2 ").arg(dwg->text(), line_->prompt()->text()));
        if (!dynamic_cast<const cad::DwgCancelled*>(dwg)) // the person's own Esc needs no box
            ui_.message(dwg->text(), QStringLiteral("错误"), Icon::Critical);
        return;
    }
    const QString why = cad::readableReason(fileFailureReason(e, path));
    // on a line of its own, then the prompt again for what comes next
    line_->add(QStringLiteral("\n%1 %2：%3\n%4 ").arg(failed, paths::shown(path), why, line_->prompt()->text()));
    ui_.message(QStringLiteral("%1 %2\r%3").arg(failed, paths::shown(path), why), QStringLiteral("错误"), Icon::Critical);
}

void CadHostWindow::startOrShow(const QString& drawing)
{
    if (!app_.running())
        app_.setRunning(true);
    // shown first: a long read paints its progress in this window, not over
    // whichever window asked for the drawing
    app_.setVisible(true);
    if (!drawing.isEmpty()) {
        // the new drawing a started host opens with gives way, untouched, to the one asked for
        cad::Document* blank = app_.DocumentsCount() == 1 && app_.ActiveDocument().FullName().isEmpty()
                                       && app_.ActiveDocument().Saved()
                                   ? &app_.ActiveDocument()
                                   : nullptr;
        takeKeys(); // what is typed while it reads comes here
        openOrShow(drawing);
        if (blank && &app_.ActiveDocument() != blank)
            blank->Close();
    }
    try {
        app_.activate(app_.Caption());
    } catch (const RunError&) {
        // shown is enough when the window cannot come forward
    }
}

void CadHostWindow::openDrawing()
{
    FileDialogRequest r;
    r.title = QStringLiteral("选择图形文件");
    r.filter = QStringLiteral("图形文件 (*.dwg *.dxf)|*.dwg;*.dxf");
    const QString path = ui_.openFile(r);
    takeKeys(); // what is typed while it reads comes here too
    if (!path.isEmpty()) {
        openOrShow(path);
        takeKeys(); // a refusal's box had them
    }
}

void CadHostWindow::takeKeys()
{
    // a dialog gives the activation back to whichever window it likes
    activateWindow();
    line_->input()->setFocus();
}

void CadHostWindow::openOrShow(const QString& path)
{
    // what is typed while it reads waits for the drawing, as it waits for a
    // command's work; Esc stops a DWG's conversion with what was typed before it
    controller_.working(true);
    stop_ = false;
    try {
        ProgressShown shown(view_, QStringLiteral("正在打开 %1 ……").arg(shortName(path)), progressDelay_, [this] {
            paintPassingTyping([this](QObject* o) { return ownsWidget(o); }, [this] { escapeKey(); },
                               [this](const QKeyEvent& k) { return keepShortcut(k); });
            return !stop_;
        });
        app_.open(path);
        lastFolder_ = folderOf(path);
    } catch (const RunError& e) {
        refuse(QStringLiteral("无法打开图形文件"), path, e);
    }
    stop_ = false;
    controller_.working(false);
    idleAgain();
}

bool CadHostWindow::saveDrawing()
{
    return app_.hasDocument() && saveDocument(app_.ActiveDocument());
}

void CadHostWindow::said(const QString& line)
{
    line_->add(QStringLiteral("\n%1\n%2 ").arg(line, line_->prompt()->text()));
}

namespace {

// What each answer does, said in the question itself.
QString changedOnDiskQuestion(const QString& path, bool closing)
{
    return QStringLiteral("文件“%1”已被其他程序修改。\r\r是：覆盖它\r%2")
        .arg(paths::shown(path), closing ? QStringLiteral("否：不保存，关闭图形\r取消：返回，不关闭")
                                         : QStringLiteral("否：另存为其他文件\r取消：不保存"));
}

} // namespace

bool CadHostWindow::saveDocument(cad::Document& doc, bool closing)
{
    if (doc.FullName().isEmpty())
        return saveDocumentAs(doc);
    // a DWG's save goes to the DXF beside it, which may hold other work
    if (const QString dxf = cad::drawingPath(doc.FullName());
        cad::isDwgName(doc.FullName()) && QFileInfo::exists(dxf)
        && ui_.message(QStringLiteral("DXF 图形“%1”已存在，要替换它吗？").arg(paths::shown(dxf)),
                       QStringLiteral("Kelvor CAD"), Icon::Question, Buttons::YesNo, 2)
               != Answer::Yes)
        return false;
    const bool dwg = cad::isDwgName(doc.FullName()); // its save says where the DXF went itself
    try {
        ProgressShown shown(view_, QStringLiteral("正在保存 %1 ……").arg(shortName(doc.FullName())), progressDelay_);
        bool mayGo = false; // after 否 or 取消
        ChangedOnDiskQuestion question{changedOnDiskQuestion(doc.FullName(), closing), QStringLiteral("Kelvor CAD"), 3,
                                       {}, {}};
        question.no = [&] {
            if (closing) {
                said(QStringLiteral("未保存：%1").arg(paths::shown(doc.FullName())));
                mayGo = true;
            } else {
                said(QStringLiteral("未覆盖：%1，另存为……").arg(paths::shown(doc.FullName())));
                mayGo = saveDocumentAs(doc);
            }
        };
        question.cancel = [&] {
            said(closing ? QStringLiteral("未关闭：%1").arg(paths::shown(doc.FullName()))
                         : QStringLiteral("未保存：%1").arg(paths::shown(doc.FullName())));
        };
        if (!saveAskingOverChanges(ui_, question, [&] { doc.Save(); }, [&] { doc.SaveOverChanges(); }))
            return mayGo;
        lastFolder_ = folderOf(doc.FullName());
    } catch (const RunError& e) {
        refuse(QStringLiteral("无法保存图形文件"), doc.FullName(), e);
        return false;
    }
    if (!dwg)
        said(QStringLiteral("已保存：%1").arg(paths::shown(doc.FullName())));
    refreshCaption();
    return true;
}

bool CadHostWindow::saveDrawingAs()
{
    return app_.hasDocument() && saveDocumentAs(app_.ActiveDocument());
}

bool CadHostWindow::saveDocumentAs(cad::Document& doc)
{
    FileDialogRequest r;
    r.title = QStringLiteral("图形另存为");
    r.filter = QStringLiteral("AutoCAD 2000 DXF(*.dxf)|*.dxf");
    // a drawing read from a file: the dialog starts in its folder, a DWG's
    // under its DXF name; a new one where the last drawing opened or saved lies
    r.fileName = !doc.FullName().isEmpty() ? cad::drawingPath(doc.FullName())
                 : lastFolder_.isEmpty()   ? QStringLiteral("D:\\") + doc.Name()
                                           : QDir(lastFolder_).filePath(doc.Name());
    r.defaultExt = QStringLiteral("dxf");
    const QString path = ui_.saveFile(r);
    if (path.isEmpty())
        return false;
    try {
        ProgressShown shown(view_, QStringLiteral("正在保存 %1 ……").arg(shortName(path)), progressDelay_);
        doc.SaveAs(path);
        lastFolder_ = folderOf(path);
    } catch (const RunError& e) {
        refuse(QStringLiteral("无法保存图形文件"), path, e);
        return false;
    }
    said(QStringLiteral("已保存：%1").arg(paths::shown(doc.FullName())));
    refreshCaption();
    return true;
}

void CadHostWindow::zoomExtents()
{
    view_->zoomExtents();
}

void CadHostWindow::fillDocumentsMenu()
{
    docsMenu_->clear();
    for (int i = 0; i < app_.DocumentsCount(); ++i) {
        cad::Document* d = &app_.DocumentsItem(i);
        QAction* a = docsMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(d->Name()));
        a->setCheckable(true);
        a->setChecked(d == scene_.document());
        a->setEnabled(!controller_.waiting());
        connect(a, &QAction::triggered, this, [this, d] {
            if (!d->isClosed())
                app_.setActive(*d);
        });
    }
}

void CadHostWindow::fillHostMenus()
{
    menusDue_ = false;
    for (QMenu* m : hostMenus_) {
        menuBar()->removeAction(m->menuAction());
        m->deleteLater();
    }
    hostMenus_.clear();
    for (int i = 0; i < app_.MenuBarCount(); ++i) {
        const cad::PopupMenu* pm = app_.MenuBarItem(i);
        if (pm->items().empty())
            continue; // the host's own menus, which the window has itself
        QMenu* m = menuBar()->addMenu(pm->Name());
        for (const cad::MenuItem& it : pm->items()) {
            if (it.separator) {
                m->addSeparator();
                continue;
            }
            QAction* a = m->addAction(it.label);
            a->setStatusTip(it.HelpString);
            a->setToolTip(it.HelpString);
            connect(a, &QAction::triggered, this, [this, macro = it.macro] { runMenuMacro(macro); });
        }
        hostMenus_.push_back(m);
    }
}

void CadHostWindow::runMenuMacro(const QString& macro)
{
    controller_.macro(macro);
}

void CadHostWindow::setBusyMenus(bool waiting)
{
    fileMenu_->setEnabled(!waiting);
}

void CadHostWindow::buildDrawingMenus()
{
    struct Shown {
        QMenu* menu;
        int section;
    };
    std::map<cad::CommandMenu, Shown> menus{{cad::CommandMenu::Draw, {menuBar()->addMenu(QStringLiteral("绘图(&D)")), -1}},
                                            {cad::CommandMenu::Modify, {menuBar()->addMenu(QStringLiteral("修改(&M)")), -1}}};
    // the rows' order, a line wherever a menu's section changes
    for (const cad::CommandRow& row : cad::hostCommands()) {
        const auto shown = menus.find(row.menu.menu);
        if (shown == menus.end())
            continue;
        auto& [menu, section] = shown->second;
        if (section >= 0 && section != row.menu.section)
            menu->addSeparator();
        section = row.menu.section;
        const QString name = row.name;
        QAction* a = menu->addAction(row.menu.label, this, [this, name] { controller_.command(name); });
        a->setShortcut(QKeySequence(row.menu.shortcut));
        a->setStatusTip(name);
    }
}

std::optional<double> CadHostWindow::pickBox() const
{
    if (!scene_.document())
        return std::nullopt;
    return controller_.pickReach(); // as a click's
}

std::optional<cad::Box> CadHostWindow::shownArea() const
{
    if (!scene_.document() || view_->width() <= 0)
        return std::nullopt;
    const cad::Point a = view_->toDrawing(QPointF(0, view_->height()));
    const cad::Point b = view_->toDrawing(QPointF(view_->width(), 0));
    cad::Box box;
    box.add(a.x, a.y);
    box.add(b.x, b.y);
    return box;
}

void CadHostWindow::dragFrom(const std::optional<cad::Point>& base)
{
    drag_.setBase(base);
    controller_.setBase(base);
    view_->update();
}

void CadHostWindow::ghost(cad::GhostKind kind, const std::vector<cad::Entity*>& entities)
{
    drag_.setGhost(kind, entities);
}

void CadHostWindow::sketch(const cad::Shape& given)
{
    drag_.setSketch(given);
    view_->update();
}

void CadHostWindow::onMove(QPointF at)
{
    hover_ = at;
    controller_.hover(view_->toDrawing(at));
}

void CadHostWindow::readout(const cad::Point& p)
{
    // as the drawing's precision (LUPREC) writes its figures
    int decimals = 4;
    if (cad::Document* doc = scene_.document())
        decimals = std::clamp(doc->GetVariable(QStringLiteral("LUPREC")).toInt(), 0, 8);
    coordinates_->setText(QString::number(p.x, 'f', decimals) + QStringLiteral(", ")
                          + QString::number(p.y, 'f', decimals));
}

namespace {

// A selection box: a crossing green and dashed, a window blue.
void paintBox(QPainter& p, const QPointF& from, const QPointF& to, bool crossing)
{
    p.setPen(QPen(crossing ? QColor(80, 200, 80) : QColor(80, 120, 255), 1, crossing ? Qt::DashLine : Qt::SolidLine));
    p.setBrush(crossing ? QColor(80, 200, 80, 50) : QColor(80, 120, 255, 50));
    p.drawRect(QRectF(from, to).normalized());
    p.setBrush(Qt::NoBrush);
}

} // namespace

void CadHostWindow::paintOverlay(QPainter& p)
{
    if (const std::optional<cad::SelectionBox> box = controller_.box())
        paintBox(p, view_->toScreen(box->from), view_->toScreen(box->to), box->crossing);
    drag_.paintSketch(p, [this](double x, double y) { return view_->toScreen({x, y, 0}); });
    if (controller_.dragging())
        drag_.paint(p, controller_.hoverSnap() ? controller_.hoverPoint() : view_->toDrawing(hover_),
                    [this](double x, double y) { return view_->toScreen({x, y, 0}); });
    if (const int snap = controller_.shownSnap()) {
        const QPointF c = view_->toScreen(controller_.hoverPoint());
        p.setPen(QPen(QColor(255, 200, 0), 2));
        const QRectF box(c.x() - 5, c.y() - 5, 10, 10);
        switch (snap) {
        case 1: p.drawRect(box); break;                       // endpoint: a square
        case 2:                                              // midpoint: a triangle
            p.drawPolygon(QPolygonF{{c.x() - 6, c.y() + 5}, {c.x() + 6, c.y() + 5}, {c.x(), c.y() - 6}});
            break;
        case 4: p.drawEllipse(box); break;                   // centre: a circle
        case 8:                                              // node: a circle with a cross
            p.drawEllipse(box);
            p.drawLine(box.topLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomLeft());
            break;
        case 16:                                             // quadrant: a diamond
            p.drawPolygon(QPolygonF{{c.x(), c.y() - 6}, {c.x() + 6, c.y()}, {c.x(), c.y() + 6}, {c.x() - 6, c.y()}});
            break;
        case 32:                                             // intersection: a cross
            p.drawLine(box.topLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomLeft());
            break;
        case 64:                                             // insertion: two squares
            p.drawRect(QRectF(c.x() - 6, c.y() - 6, 7, 7));
            p.drawRect(QRectF(c.x() - 1, c.y() - 1, 7, 7));
            break;
        case 128:                                            // perpendicular: a right angle on its foot
            p.drawLine(box.bottomLeft(), box.bottomRight());
            p.drawLine(box.bottomLeft(), box.topLeft());
            p.drawLine(QPointF(box.left(), c.y()), c);
            p.drawLine(c, QPointF(c.x(), box.bottom()));
            break;
        case 256:                                            // tangent: a circle under a line
            p.drawEllipse(box);
            p.drawLine(box.topLeft(), box.topRight());
            break;
        default: {                                           // nearest: the hourglass
            const QPointF q[4] = {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()};
            p.drawLine(q[0], q[1]);
            p.drawLine(q[1], q[2]);
            p.drawLine(q[2], q[3]);
            p.drawLine(q[3], q[0]);
        }
        }
    }
}

// ---------------------------------------------------------------- window

bool CadHostWindow::confirmDiscard(cad::Document& doc)
{
    if (doc.Saved())
        return true;
    // a failed or cancelled save keeps the drawing open
    return confirmClose(ui_, QStringLiteral("Kelvor CAD"), doc.Name(), [&] { return saveDocument(doc, true); });
}

bool CadHostWindow::closeDrawing()
{
    if (controller_.waiting() || !app_.hasDocument()) {
        ui_.beep(); // a command is waiting: Esc first
        return false;
    }
    cad::Document& doc = app_.ActiveDocument();
    const QString name = doc.Name();
    if (!confirmDiscard(doc))
        return false;
    doc.Close();
    said(QStringLiteral("已关闭：%1").arg(name));
    showDocument();
    takeKeys();
    return true;
}

void CadHostWindow::closeEvent(QCloseEvent* event)
{
    // closing the host stops it: its drawings close, commands find none
    closing_ = true;
    const bool waiting = controller_.asking().has_value();
    if (waiting)
        qApp->removeEventFilter(this); // the questions below need the rest of the screen
    std::vector<cad::Document*> open;
    for (int i = 0; i < app_.DocumentsCount(); ++i)
        open.push_back(&app_.DocumentsItem(i));
    for (cad::Document* d : open) {
        if (!confirmDiscard(*d)) {
            // the person keeps the host: the command waits on
            if (waiting)
                qApp->installEventFilter(this);
            closing_ = false;
            refreshCaption();
            event->ignore();
            return;
        }
    }
    if (waiting)
        controller_.closing();
    syncing_ = true;
    for (cad::Document* d : open)
        d->Close();
    app_.setVisible(false);
    app_.setRunning(false);
    syncing_ = false;
    showDocument();
    closing_ = false;
    event->accept();
}

void CadHostWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || syncing_ || !isVisible())
        return;
    const int state = isMinimized() ? 2 : (isMaximized() ? 3 : 1);
    if (state != app_.WindowState()) {
        syncing_ = true;
        app_.setWindowState(state);
        syncing_ = false;
    }
}

// ---------------------------------------------------------------- command line

void CadHostWindow::buildCommandLine()
{
    line_ = new CommandLine([this] { return app_.commandList(); });
    line_->input()->installEventFilter(this);
    auto* dock = new QDockWidget(QStringLiteral("命令行"), this);
    dock->setObjectName(QStringLiteral("commandLine"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setWidget(line_);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    resizeDocks({dock}, {line_->startHeight()}, Qt::Vertical); // four lines to start

    connect(line_->input(), &QLineEdit::returnPressed, this, [this] { submitTyped(); });
    connect(view_, &CadView::keyTyped, this, [this](QKeyEvent* e) {
        if (drawingKey(e))
            return;
        if (e->key() == Qt::Key_Escape) {
            escapeKey();
        } else if (e->key() == Qt::Key_F1) {
            showCommandHelp();
        } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            submitTyped();
        } else if (e->key() == Qt::Key_Space && controller_.spaceIsEnter()) {
            submitTyped(true);
        } else if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
            // typing over the drawing goes to the command line
            line_->input()->setFocus();
            line_->input()->insert(e->text());
        }
    });
}

// ---------------------------------------------------------------- questions

Input CadHostWindow::ask(cad::Asking asking, const QString& prompt)
{
    return controller_.ask(asking, prompt);
}

cad::PointerAt CadHostWindow::pointer(const QPointF& at, Qt::KeyboardModifiers modifiers) const
{
    return {view_->toDrawing(at), bool(modifiers & Qt::ShiftModifier), cad::PointerAt::Left};
}

void CadHostWindow::onClick(QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    cad::PointerAt p = pointer(at, modifiers);
    p.button = button == Qt::LeftButton    ? cad::PointerAt::Left
               : button == Qt::RightButton ? cad::PointerAt::Right
                                           : cad::PointerAt::Other;
    controller_.click(p);
}

void CadHostWindow::submitTyped(bool bySpace)
{
    controller_.enter(bySpace);
}

void CadHostWindow::escapeKey()
{
    if (controller_.busy())
        stop_ = true; // the command's long change stops at once, too
    controller_.escape();
}

void CadHostWindow::prompt(const QString& text)
{
    line_->prompt()->setText(text);
}

void CadHostWindow::promptIdle()
{
    line_->showIdle();
}

void CadHostWindow::historyIdle()
{
    line_->promptIdle();
}

void CadHostWindow::echo(const QString& text)
{
    line_->add(text);
}

void CadHostWindow::answered(const QString& echo)
{
    line_->readOn();
    line_->add(echo + QLatin1Char('\n'));
    if (loop_)
        loop_->quit();
}

void CadHostWindow::highlight(const std::vector<cad::Entity*>& entities)
{
    view_->setHighlighted({entities.begin(), entities.end()});
    // A large set's highlight is the longest paint there is: past the
    // progress delay the busy box says so while it is rendered. Work under
    // way shows its own.
    if (view_->isVisible() && !workClock_.isValid() && !view_->progressPanel() && !entities.empty()
        && view_->highlightMs(entities.size()) >= progressDelay_)
        view_->renderUnder(QStringLiteral("正在选择…"));
}

void CadHostWindow::overlayChanged()
{
    view_->update();
}

cad::Entity* CadHostWindow::entityAt(const cad::Point& p, double reach)
{
    return scene_.pick(p, reach);
}

double CadHostWindow::pixels(double n) const
{
    return n / view_->view().scale;
}

bool CadHostWindow::mayAsk()
{
    return !closing_ && app_.running();
}

void CadHostWindow::questionStarts()
{
    if (!isVisible()) {
        // nobody can answer a hidden window
        app_.setVisible(true);
    }
    raise();
    activateWindow();
    refreshCaption();
}

void CadHostWindow::wait(cad::Asking asking)
{
    setBusyMenus(true);
    line_->input()->setFocus(); // what was typed ahead stays on the line
    qApp->installEventFilter(this);
    // the person's time does not count as the command's
    const bool working = workClock_.isValid();
    workClock_.invalidate();
    view_->hideProgress();
    view_->holdFrame(false);
    delete workBox_;
    emit questionAsked(asking);

    if (controller_.asking()) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }

    qApp->removeEventFilter(this);
    if (working) {
        workShownAt_ = -1;
        workClock_.start();
    }
}

void CadHostWindow::questionEnds()
{
    setBusyMenus(false);
}

void CadHostWindow::run(const QString& text)
{
    runForPerson(text);
    refreshCaption();
}

void CadHostWindow::setTyped(const QString& text)
{
    line_->input()->setText(text);
    line_->input()->setFocus();
}

QString CadHostWindow::takeTyped()
{
    line_->readOn();
    const QString raw = line_->input()->text();
    line_->input()->clear();
    return raw;
}

void CadHostWindow::clearTyped()
{
    line_->input()->clear();
}

void CadHostWindow::beep()
{
    ui_.beep();
}

void CadHostWindow::later(std::function<void()> f)
{
    QTimer::singleShot(0, this, std::move(f));
}

void CadHostWindow::typedAhead(const QStringList& lines)
{
    line_->showAhead(lines);
}

void CadHostWindow::showCommandHelp()
{
    // the list goes between the prompt and a fresh copy of it
    line_->add(QStringLiteral("\n") + app_.commandHelp() + line_->prompt()->text() + QLatin1Char(' '));
}

bool CadHostWindow::drawingKey(QKeyEvent* k)
{
    if (k->matches(QKeySequence::Undo)) {
        runMenuMacro(QStringLiteral("\x1b\x1b_U "));
        return true;
    }
    if (k->matches(QKeySequence::Redo) || (k->key() == Qt::Key_Y && k->modifiers() == Qt::ControlModifier)) {
        runMenuMacro(QStringLiteral("\x1b\x1b_REDO "));
        return true;
    }
    if (k->key() == Qt::Key_F3 && scene_.document()) {
        controller_.toggleRunningSnaps();
        onMove(hover_);
        return true;
    }
    return k->key() == Qt::Key_Delete && line_->input()->text().isEmpty() && controller_.erasePicked();
}

bool CadHostWindow::ownsWidget(QObject* o) const
{
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return true; // windows' handles and the application: let them be
    for (QWidget* top = w->window(); top; top = top->parentWidget() ? top->parentWidget()->window() : nullptr)
        if (top == this)
            return true;
    return false;
}

bool CadHostWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == line_->input() && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (drawingKey(k))
            return true;
        if (k->key() == Qt::Key_Escape) {
            escapeKey();
            return true;
        }
        if (k->key() == Qt::Key_F1) {
            showCommandHelp();
            return true;
        }
        if (k->key() == Qt::Key_Space && controller_.spaceIsEnter()) {
            submitTyped(true); // the space bar is Enter, as on a CAD command line
            return true;
        }
        return false;
    }
    if (!controller_.waiting())
        return false;
    // while a question waits the rest of the program takes no input
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return !ownsWidget(watched);
    default:
        return false;
    }
}

} // namespace kelvor

