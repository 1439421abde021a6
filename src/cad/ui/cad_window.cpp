#include "cad/ui/cad_window.h"
#include "platform/ui/host_texts.h"

#include "cad/ui/cad_view.h"
#include "cad/ui/command_help.h"
#include "cad/ui/command_line.h"

#include "cad/dxf/dwg_source.h"
#include "cad/dxf/dxf.h"
#include "cad/dxf/dxf_text.h"
#include "cad/host/cmd_commands.h"
#include "cad/model/document.h"
#include "cad/ui/plot_output.h"
#include "routines/routines.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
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
#include <cmath>

namespace kelvor {

using cad::Input;

CadHostWindow::CadHostWindow(cad::Application& app, Ui& ui, QWidget* parent)
    : QMainWindow(parent)
    , app_(app)
    , ui_(ui)
{
    setAttribute(Qt::WA_QuitOnClose, false);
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
    connect(view_, &CadView::released, this, &CadHostWindow::onRelease);
    connect(view_, &CadView::dragStarted, this, &CadHostWindow::onDragStart);
    connect(view_, &CadView::moved, this, &CadHostWindow::onMove);
    view_->setOverlay([this](QPainter& p) { paintOverlay(p); });

    app_.setHostView(this);
    app_.setInputSource(windowInput(this));
    // the host runs hidden until a command shows it
    syncing_ = true;
    app_.setVisible(false);
    syncing_ = false;
    showDocument();
    promptIdle();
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

namespace {
// How often a long command's progress is shown, milliseconds.
constexpr qint64 kWorkShownEvery = 100;
// Paints what waits, the person's input set aside; true when Esc was among it.
bool paintWatchingEsc();
}

void CadHostWindow::workStep()
{
    const qint64 now = workClock_.elapsed();
    if (now < progressDelay_ || (workShownAt_ >= 0 && now - workShownAt_ < kWorkShownEvery))
        return;
    if (workShownAt_ < 0)
        view_->holdFrame(true); // the panel over the drawing as it was: a full paint each step would double the work
    workShownAt_ = now;
    view_->showProgress(workLabel_, -1); // how much is left only the command knows
    if (stoppable_)
        stop_ = paintWatchingEsc() || stop_;
    else
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); // typed ahead, read when it ends
}

void CadHostWindow::startWork(const QString& name)
{
    workLabel_ = QStringLiteral("正在执行 %1 ……").arg(name);
    workShownAt_ = -1;
    stoppable_ = stop_ = false;
    workClock_.start();
}

void CadHostWindow::endWork()
{
    workClock_.invalidate();
    stoppable_ = stop_ = false;
    view_->hideProgress();
    view_->holdFrame(false);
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
        startWork(name);
    } else if (!starting && bracketWork_) {
        bracketWork_ = false;
        endWork();
        refreshCaption();
    }
}

bool CadHostWindow::stopAsked()
{
    stoppable_ = true;
    return std::exchange(stop_, false);
}

void CadHostWindow::transcriptAppended(const QString& text)
{
    history(text);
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
        idlePicked_.clear();
        view_->setHighlighted({});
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

// While a DWG converts, the windows paint and the person's input is set
// aside, but for Esc, which asks the conversion to stop.
class EscWatch : public QObject {
public:
    EscWatch() { qApp->installEventFilter(this); }
    ~EscWatch() override { qApp->removeEventFilter(this); }
    bool pressed() const { return pressed_; }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept(); // no menu shortcut runs meanwhile
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            pressed_ = true;
        return dynamic_cast<QInputEvent*>(e) != nullptr;
    }

private:
    bool pressed_ = false;
};

bool paintWatchingEsc()
{
    EscWatch esc;
    QApplication::processEvents();
    return esc.pressed();
}

// A long open or save: the busy cursor at once, the file's name and a
// progress bar in the middle of the drawing's own view once it has taken
// longer than the delay, and the windows kept painted meanwhile (the
// person's input waits until the file is done; Esc stops a DWG's
// conversion).
class ProgressShown {
public:
    ProgressShown(CadView* view, const QString& label, int delayMs)
        : view_(view)
        , label_(label)
        , delay_(delayMs)
        , dwgWaiting_([this] { return convertingDwg(); })
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        clock_.start();
        cad::setFileProgress([this](qint64 done, qint64 total) { step(done, total); });
    }
    ~ProgressShown()
    {
        cad::setFileProgress({});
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
    bool convertingDwg()
    {
        if (!esc_)
            esc_ = std::make_unique<EscWatch>();
        show(0, 0);
        QApplication::processEvents();
        return !esc_->pressed();
    }

    QPointer<CadView> view_;
    QString label_;
    int delay_;
    QElapsedTimer clock_;
    std::unique_ptr<EscWatch> esc_;
    cad::DwgWaitingScope dwgWaiting_;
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
        history(QStringLiteral("\n%1\n%2 ").arg(dwg->text(), prompt_->text()));
        if (!dynamic_cast<const cad::DwgCancelled*>(dwg)) // the person's own Esc needs no box
            ui_.message(dwg->text(), QStringLiteral("错误"), Icon::Critical);
        return;
    }
    const QString why = cad::readableReason(fileFailureReason(e, path));
    // on a line of its own, then the prompt again for what comes next
    history(QStringLiteral("\n%1 %2：%3\n%4 ").arg(failed, paths::shown(path), why, prompt_->text()));
    ui_.message(QStringLiteral("%1 %2\r%3").arg(failed, paths::shown(path), why), QStringLiteral("错误"), Icon::Critical);
}

void CadHostWindow::startOrShow(const QString& drawing)
{
    if (!app_.running())
        app_.setRunning(true);
    // shown first: a long read paints its progress in this window, not over
    // whichever window asked for the drawing
    app_.setVisible(true);
    if (!drawing.isEmpty())
        openOrShow(drawing);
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
    if (!path.isEmpty())
        openOrShow(path);
}

void CadHostWindow::openOrShow(const QString& path)
{
    try {
        ProgressShown shown(view_, QStringLiteral("正在打开 %1 ……").arg(shortName(path)), progressDelay_);
        app_.open(path);
        lastFolder_ = folderOf(path);
    } catch (const RunError& e) {
        refuse(QStringLiteral("无法打开图形文件"), path, e);
    }
}

bool CadHostWindow::saveDrawing()
{
    return app_.hasDocument() && saveDocument(app_.ActiveDocument());
}

void CadHostWindow::said(const QString& line)
{
    history(QStringLiteral("\n%1\n%2 ").arg(line, prompt_->text()));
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
        a->setEnabled(!pending_);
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
    QString text = macro;
    bool escaped = false;
    while (text.startsWith(QChar(27))) {
        text.remove(0, 1);
        escaped = true;
    }
    if (pending_) {
        if (!escaped) {
            ui_.beep(); // a command is waiting and the macro does not cancel it
            return;
        }
        cancel();
        // the cancelled command unwinds first
        QTimer::singleShot(0, this, [this, text] { runMenuMacro(text); });
        return;
    }
    if (!app_.hasDocument() || text.isEmpty())
        return;
    text.replace(QLatin1Char(';'), QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char(' ')))
        text.back() = QLatin1Char('\r');
    const qsizetype end = text.lastIndexOf(QLatin1Char('\r'));
    const QString typed = text.mid(end + 1);
    if (end >= 0) {
        const QString run = text.left(end + 1);
        history(QString(run).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        runForPerson(run);
        promptIdle();
        refreshCaption();
    }
    input_->setText(typed);
    input_->setFocus();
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
        QAction* a = menu->addAction(row.menu.label, this, [this, name] {
            if (pending_) {
                runMenuMacro(QStringLiteral("\x1b\x1b_") + name + QLatin1Char(' '));
                return;
            }
            runPersonsCommand(name);
        });
        a->setShortcut(QKeySequence(row.menu.shortcut));
        a->setStatusTip(name);
    }
}

std::optional<double> CadHostWindow::pickBox() const
{
    if (!scene_.document())
        return std::nullopt;
    // as a click's: PICKBOX pixels, three at the least
    return std::max(3, scene_.document()->GetVariable(QStringLiteral("PICKBOX")).toInt()) / view_->view().scale;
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
    view_->update();
}

void CadHostWindow::ghost(cad::GhostKind kind, const std::vector<cad::Entity*>& entities)
{
    drag_.setGhost(kind, entities);
}

void CadHostWindow::onMove(QPointF at)
{
    hover_ = at;
    hoverSnap_ = 0;
    if (pending_ && (pending_->asking == cad::Asking::Point || pending_->snap))
        hoverPoint_ = snapped(at, &hoverSnap_);
    if (pending_ && pending_->boxing)
        pending_->boxTo = at;
    if (idleBoxFrom_)
        idleBoxTo_ = at;
    showCoordinates(hoverSnap_ ? hoverPoint_ : view_->toDrawing(at));
    view_->update();
}

void CadHostWindow::showCoordinates(const cad::Point& p)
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
    if (pending_ && pending_->boxing) {
        const cad::Point a = view_->toDrawing(pending_->boxFrom), b = view_->toDrawing(pending_->boxTo);
        paintBox(p, pending_->boxFrom, pending_->boxTo,
                 pending_->selector ? pending_->selector->boxCrossing(a, b) : cad::boxIsCrossing(a, b));
    }
    if (!pending_ && idleBoxFrom_)
        paintBox(p, *idleBoxFrom_, idleBoxTo_,
                 cad::boxIsCrossing(view_->toDrawing(*idleBoxFrom_), view_->toDrawing(idleBoxTo_)));
    if (pending_ && pending_->asking == cad::Asking::Point)
        drag_.paint(p, hoverSnap_ ? hoverPoint_ : view_->toDrawing(hover_),
                    [this](double x, double y) { return view_->toScreen({x, y, 0}); });
    if (hoverSnap_ && pending_ && (pending_->asking == cad::Asking::Point || pending_->snap)) {
        const QPointF c = view_->toScreen(hoverPoint_);
        p.setPen(QPen(QColor(255, 200, 0), 2));
        const QRectF box(c.x() - 5, c.y() - 5, 10, 10);
        switch (hoverSnap_) {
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
    if (pending_ || !app_.hasDocument()) {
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
    return true;
}

void CadHostWindow::closeEvent(QCloseEvent* event)
{
    // closing the host stops it: its drawings close, commands find none
    closing_ = true;
    const bool waiting = pending_ && !pending_->answered;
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
        answer(Input{}, QStringLiteral("*取消*"));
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

} // namespace kelvor

