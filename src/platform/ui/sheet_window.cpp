/*
 * Shows a sheet host's active sheet in a Qt main window and sends a person's edits, sheet
 * switches, cell jumps and file commands back to the host. SheetTableModel reads and writes cells
 * of the host's active sheet, turning 0-based model indexes into 1-based sheet rows and columns.
 * CellDelegate paints cells so that texts spill over empty neighbours, and it asks the window to
 * widen any column that cuts a number. SheetWindow builds the menu, address box, table and sheet
 * tabs, and refresh() pulls the host's state into them whenever the host calls host_.changed.
 * refreshing_ stays set through all of refresh(), so the signals its own updates raise are not
 * sent back to the host as a person's choices.
 */
#include "platform/ui/sheet_window.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/sheet/sheet_files.h"
#include "platform/ui.h"
#include "platform/ui/host_texts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>

namespace kelvor {

namespace {

// The size the window opens at and is centred with; windowPlacement makes it smaller only when the
// screen's free area cannot hold it.
const QSize kUsualSize(900, 600);

// A typed text becomes a double only if sheet::exactNumberText gives back exactly the same text.
// So "12.5" is a number, while "12.50" or "011" stays a text because the round trip differs.
QVariant typedValue(const QString& text)
{
    bool ok = false;
    const double d = text.toDouble(&ok);
    // A parse that yields a non-finite double is kept as text.
    if (ok && qIsFinite(d) && sheet::exactNumberText(d) == text)
        return d;
    return text;
}

// Cells as a spreadsheet draws them: a text too long for its cell runs on
// over the empty cells to its right (and is cut at the first one that holds
// something), with no grid line under it. Each cell paints only its own
// rectangle, the part of a neighbour's text that crosses it included, so any
// repaint of any cell shows the same picture.
//
// A number is never cut: a column too narrow for one asks to be widened to
// it, as a spreadsheet widens a column when a number is entered. Asked when
// painted, so only the cells a person sees are measured.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(std::function<void(int column, int width)> widen, QObject* parent)
        : QStyledItemDelegate(parent)
        , widen_(std::move(widen))
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Draws the background, selection and focus with the text blanked. The text is then drawn
        // separately, either as the cell's own or as a neighbour's spill-over.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString own = opt.text;
        opt.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        // the text shown in this cell: its own, or one running on from the left
        QModelIndex from = index;
        QRect textRect = option.rect;
        // An empty cell looks left, up to kReach columns, for the nearest cell that holds
        // something. textRect moves left by each empty column's width and then by that cell's own
        // width. Example: with 80 px columns, text in A and painting C, the rect moves 80 for B
        // and 80 for A, so it starts 160 px left of C. If none is found, or the one found is a
        // number, nothing is drawn here.
        if (own.isEmpty()) {
            from = QModelIndex();
            for (int c = index.column() - 1, n = 0; c >= 0 && n < kReach; --c, ++n) {
                const QModelIndex left = index.siblingAtColumn(c);
                if (!text(left).isEmpty()) {
                    from = left;
                    break;
                }
                textRect.translate(-columnWidth(widget, c), 0);
            }
            if (from.isValid())
                textRect.translate(-columnWidth(widget, from.column()), 0);
        }
        // Stays this cell's right edge unless a running text is drawn; below it decides whether
        // the right grid line is left out.
        int textRight = option.rect.right();
        // An own left-aligned text also takes this branch (from == index). The part of it that
        // crosses into the next cell is painted when that cell paints.
        if (from.isValid() && runsOn(from)) {
            const QString t = text(from);
            const QRect drawn = textRect.adjusted(kMargin, 0, 0, 0);
            textRight = drawn.left() + opt.fontMetrics.horizontalAdvance(t);
            painter->save();
            // Only this cell's rectangle is touched; the rest of a long text is drawn by the cells
            // it crosses.
            painter->setClipRect(option.rect);
            painter->setFont(opt.font);
            painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                  : QPalette::Text));
            // The rectangle is at least as wide as the whole text, so drawText does not elide it
            // at the cell edge; the clip does all the cutting.
            painter->drawText(QRect(drawn.left(), drawn.top(), std::max(drawn.width(), textRight - drawn.left() + 1),
                                    drawn.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
            painter->restore();
        } else if (!own.isEmpty()) {
            opt.text = own;
            QStyledItemDelegate::paint(painter, opt, index);
            const int whole = numberWidth(opt, own);
            // Asked on every paint that finds the column too narrow; the window's queued check
            // ignores a request already met.
            if (whole > option.rect.width())
                widen_(index.column(), whole);
        }

        // the grid: no line where the text runs on into an empty cell
        const bool runsIntoNext = textRight > option.rect.right() && text(index.siblingAtColumn(index.column() + 1)).isEmpty();
        painter->save();
        // The view's own grid is switched off, so the line colour is taken from the style's table
        // grid hint.
        painter->setPen(QColor(QRgb(style->styleHint(QStyle::SH_Table_GridLineColor, &opt, widget))));
        // Each cell draws only its bottom and right edges; together the cells make the whole grid.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        // The right line goes only when the text passes this cell's edge and the next cell is
        // empty. A filled next cell keeps the line and paints over nothing of this text, so the
        // text is cut there.
        if (!runsIntoNext)
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

    // The width a cell needs to show its number whole: the text and the
    // margins the style keeps on both sides of it.
    static int numberWidth(const QStyleOptionViewItem& opt, const QString& text)
    {
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // One focus-frame margin plus a pixel on each side, plus one more pixel. Example: a 50 px
        // text with a 2 px metric needs 50 + 2*3 + 1 = 57.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        return opt.fontMetrics.horizontalAdvance(text) + 2 * margin + 1;
    }

private:
    std::function<void(int column, int width)> widen_;
    static constexpr int kMargin = 3; // the text's distance from the cell's left edge
    // Bounds the leftward search, so an empty cell far from any text costs at most 30 look-ups per
    // paint.
    static constexpr int kReach = 30; // columns a text may run over

    // An index past the last column is invalid and reads as empty, so the last column never drops
    // its right line.
    static QString text(const QModelIndex& i) { return i.isValid() ? i.data(Qt::DisplayRole).toString() : QString(); }
    // Texts run on; numbers stay in their cells, right-aligned.
    static bool runsOn(const QModelIndex& i)
    {
        // Anything not right-aligned runs on, including a cell that gives no alignment.
        return !(Qt::Alignment(i.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    }
    static int columnWidth(const QWidget* widget, int column)
    {
        const auto* view = qobject_cast<const QTableView*>(widget);
        // Zero outside a QTableView, which leaves textRect where it was.
        return view ? view->columnWidth(column) : 0;
    }
};

} // namespace

SheetTableModel::SheetTableModel(sheet::SheetHost& host, QObject* parent)
    : QAbstractTableModel(parent)
    , host_(host)
{
}

int SheetTableModel::rowCount(const QModelIndex& parent) const
{
    // Once a workbook exists the table always spans sheet::MaxRows rows, however few cells are
    // filled; with none, or for a child index, it is empty.
    return parent.isValid() || !host_.hasWorkbook() ? 0 : sheet::MaxRows;
}

int SheetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !host_.hasWorkbook() ? 0 : sheet::MaxColumns;
}

QVariant SheetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !host_.hasWorkbook())
        return QVariant();
    // Model row and column 0 are sheet row and column 1.
    const QVariant v = host_.workbook()->activeSheet().cell(index.row() + 1, index.column() + 1);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return sheet::cellText(v);
    case Qt::TextAlignmentRole:
        // Numbers to the right, texts to the left, as spreadsheets show them.
        return v.typeId() == QMetaType::Double ? int(Qt::AlignRight | Qt::AlignVCenter)
                                               : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

bool SheetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only edit-role writes are taken. The text goes through typedValue, the workbook is marked
    // modified, and dataChanged lets the window update its title mark.
    if (role != Qt::EditRole || !index.isValid() || !host_.hasWorkbook())
        return false;
    sheet::Workbook& book = *host_.workbook();
    book.activeSheet().setCell(index.row() + 1, index.column() + 1, typedValue(value.toString()));
    book.modified = true;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags SheetTableModel::flags(const QModelIndex& index) const
{
    // Every cell is editable, empty ones included.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Section 0 is shown as columnLetters(1) across and "1" down.
    return orientation == Qt::Horizontal ? sheet::columnLetters(section + 1) : QString::number(section + 1);
}

void SheetTableModel::reset()
{
    // An empty begin/end pair makes the views re-read the counts and all data; it is used when the
    // workbook or sheet itself changes.
    beginResetModel();
    endResetModel();
}

void SheetTableModel::cellsChanged()
{
    // One dataChanged spans the whole sheet. With no workbook rowCount is 0, and nothing is
    // emitted.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

SheetWindow::SheetWindow(sheet::SheetHost& host, Ui& ui, QWidget* parent)
    : QMainWindow(parent)
    , host_(host)
    , ui_(ui)
    , model_(new SheetTableModel(host, this))
{
    setObjectName(QStringLiteral("SheetWindow"));
    resize(kUsualSize);

    auto* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    auto* tools = addToolBar(QStringLiteral("文件"));
    tools->setObjectName(QStringLiteral("fileBar"));
    // Each command goes into both the menu and the toolbar, under an object name it can be found
    // by.
    auto action = [&](const char* name, const QString& text, QKeySequence::StandardKey key, void (SheetWindow::*slot)()) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        file->addAction(a);
        tools->addAction(a);
    };
    action("newBook", QStringLiteral("新建"), QKeySequence::New, &SheetWindow::newWorkbook);
    action("openBook", QStringLiteral("打开..."), QKeySequence::Open, &SheetWindow::openWorkbook);
    action("saveBook", QStringLiteral("保存"), QKeySequence::Save, &SheetWindow::save);
    action("saveBookAs", QStringLiteral("另存为..."), QKeySequence::SaveAs, &SheetWindow::saveAs);

    address_ = new QLineEdit;
    address_->setObjectName(QStringLiteral("address"));
    address_->setMaximumWidth(120);
    address_->setToolTip(QStringLiteral("活动单元格"));
    connect(address_, &QLineEdit::returnPressed, this, &SheetWindow::goToAddress);

    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("cells"));
    table_->setModel(model_);
    // Widened after the paint that found the number cut, never narrowed.
    table_->setItemDelegate(new CellDelegate(
        [this](int column, int width) {
            // Queued so the resize runs after the current paint rather than inside it. The width
            // is read again then, so several requests from one paint widen the column once and
            // never narrow it.
            QMetaObject::invokeMethod(
                table_,
                [this, column, width] {
                    if (table_->columnWidth(column) < width)
                        table_->setColumnWidth(column, width);
                },
                Qt::QueuedConnection);
        },
        table_));
    table_->setShowGrid(false); // the cells draw it, leaving it out under a text that runs on
    table_->verticalHeader()->setDefaultSectionSize(22);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setDefaultSectionSize(80);
    // a person's edit marks the title at once
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] {
        // refresh() sets its own title at its end, so the dataChanged it causes is skipped here.
        if (!refreshing_)
            refreshTitle();
    });
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { cellChosen(current); });

    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("sheets"));
    tabs_->setShape(QTabBar::RoundedSouth);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
        // Skipped while refresh() sets the tab itself, so a tab chosen by the host is not written
        // back to it.
        if (refreshing_ || !host_.hasWorkbook())
            return;
        host_.workbook()->setActiveIndex(i);
        refresh();
    });

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(address_);
    column->addWidget(table_, 1);
    column->addWidget(tabs_);

    empty_ = new QLabel(QStringLiteral("没有打开的工作簿"));
    empty_->setObjectName(QStringLiteral("noWorkbook"));
    empty_->setAlignment(Qt::AlignCenter);

    // Page 0 is the "no workbook" label and page 1 the sheet; refresh() picks one by whether a
    // workbook exists.
    stack_ = new QStackedWidget;
    stack_->addWidget(empty_);
    stack_->addWidget(page);
    setCentralWidget(stack_);

    // A host change made while refresh() runs does not start a second, nested refresh.
    host_.changed = [this] {
        if (!refreshing_)
            refresh();
    };
    // Also applies the host's visibility, so the window stays hidden until the host is visible.
    refresh();
}

SheetWindow::~SheetWindow()
{
    // The host must not call into the window once it is gone.
    host_.changed = nullptr;
}

void SheetWindow::refresh()
{
    refreshing_ = true;
    const sheet::Workbook* book = host_.workbook();
    stack_->setCurrentIndex(book ? 1 : 0);
    if (book) {
        // Only the counts are compared; names are set again below in either case.
        const bool sameTabs = tabs_->count() == book->sheets().size();
        if (!sameTabs) {
            while (tabs_->count())
                tabs_->removeTab(0);
            for (const sheet::Sheet& s : book->sheets())
                tabs_->addTab(s.name());
        }
        for (qsizetype i = 0; i < book->sheets().size(); ++i)
            tabs_->setTabText(int(i), book->sheets()[i].name());
        // An empty model means the last refresh had no workbook, so a workbook that has just
        // appeared also gets a full reset.
        const bool sheetChanged = tabs_->currentIndex() != book->activeIndex() || model_->rowCount() == 0;
        // The currentChanged this emits is ignored because refreshing_ is set.
        tabs_->setCurrentIndex(book->activeIndex());
        if (sheetChanged || !sameTabs)
            model_->reset();
        else
            model_->cellsChanged();
        showActiveCell();
    } else {
        model_->reset();
    }
    refreshTitle();
    // The window is placed on the screen only the first time it is shown; later showings keep
    // where it was.
    if (host_.visible() != isVisible()) {
        if (host_.visible() && !placed_) {
            placeOnScreen();
            placed_ = true;
        }
        setVisible(host_.visible());
    }
    refreshing_ = false;
}

QRect windowPlacement(const QSize& wanted, const QMargins& frame, const QRect& available)
{
    const QSize room = available.size().shrunkBy(frame);
    // expandedTo keeps the size at least 1×1 when the frame alone fills the area.
    const QSize size = wanted.boundedTo(room.expandedTo(QSize(1, 1)));
    const QRect outer(QPoint(), size.grownBy(frame));
    // Example: wanted 900×600, frame (4,30,4,4) and area 1280×800 at 0,0. Then outer is 908×634,
    // placed at (186,83), and the client rect returned is (190,113) 900×600.
    QRect placed(available.center() - outer.center(), outer.size());
    // Clamped at the top-left only: a frame larger than the area hangs off the right and bottom,
    // never above or left of the area.
    placed.moveTopLeft(QPoint(qMax(placed.left(), available.left()), qMax(placed.top(), available.top())));
    return placed.marginsRemoved(frame);
}

void SheetWindow::placeOnScreen()
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect f = frameGeometry();
    const QRect g = geometry();
    // The frame is the difference between the outer frame geometry and the client geometry on each
    // side.
    QMargins frame(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    if (frame.isNull()) {
        // not shown yet: a title bar and a border stand for the frame to come
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        frame = QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
    }
    setGeometry(windowPlacement(kUsualSize, frame, s->availableGeometry()));
}

void SheetWindow::refreshTitle()
{
    const sheet::Workbook* book = host_.workbook();
    const QString app = QStringLiteral("工作表");
    // For example "name* - app" while unsaved changes remain, and just the application title
    // without a workbook.
    setWindowTitle(book ? bookName() + (book->modified ? QStringLiteral("*") : QString()) + QStringLiteral(" - ") + app
                        : app);
}

QString SheetWindow::bookName() const
{
    const sheet::Workbook* book = host_.workbook();
    // A workbook never saved has no path and gets the default name.
    return !book || book->path.isEmpty() ? QStringLiteral("新工作簿") : QFileInfo(book->path).fileName();
}

void SheetWindow::closeEvent(QCloseEvent* event)
{
    const sheet::Workbook* book = host_.workbook();
    // The close is refused when confirmClose returns false; the save it may offer goes through
    // saveNow and counts only if a file was written.
    if (book && book->modified
        && !confirmClose(ui_, QStringLiteral("工作表"), bookName(), [this] { return saveNow(false); })) {
        event->ignore();
        return;
    }
    event->accept();
}

void SheetWindow::showActiveCell()
{
    // Needs a workbook; refresh() calls this only when one exists.
    const sheet::Sheet& s = host_.workbook()->activeSheet();
    address_->setText(sheet::cellAddress(s.activeRow(), s.activeColumn()));
    const QModelIndex at = model_->index(s.activeRow() - 1, s.activeColumn() - 1);
    // An unchanged current index is left alone, so the table is not scrolled back to it on every
    // refresh.
    if (table_->currentIndex() != at) {
        table_->setCurrentIndex(at);
        table_->scrollTo(at);
    }
}

void SheetWindow::cellChosen(const QModelIndex& index)
{
    if (refreshing_ || !index.isValid() || !host_.hasWorkbook())
        return;
    // The model's 0-based index becomes the sheet's 1-based cell.
    host_.workbook()->activeSheet().setActiveCell(index.row() + 1, index.column() + 1);
    address_->setText(sheet::cellAddress(index.row() + 1, index.column() + 1));
}

void SheetWindow::goToAddress()
{
    int row = 0;
    int column = 0;
    // Without a workbook, or with a text parseCellAddress rejects, the only answer is a beep.
    if (!host_.hasWorkbook() || !sheet::parseCellAddress(address_->text().trimmed(), &row, &column)) {
        ui_.beep();
        return;
    }
    // The table is not moved here; it follows when refresh() runs.
    host_.setActiveCell(row, column);
}

void SheetWindow::report(const QString& action, const std::function<void()>& step)
{
    try {
        // Only RunError is caught and reported with the action and host_.target(); any other
        // exception passes on.
        step();
    } catch (const RunError& e) {
        ui_.message(fileFailureText(action, host_.target(), e), QStringLiteral("工作表"), Icon::Critical);
    }
}

void showSheetWindows(sheet::SheetHosts& hosts, Ui& ui)
{
    // hosts and ui are captured by reference and must outlive every window made here. Each window
    // deletes itself on close, and its destruction ends the host.
    hosts.started = [&hosts, &ui](sheet::SheetHost& host) {
        auto* w = new SheetWindow(host, ui);
        w->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(w, &QObject::destroyed, [&hosts] { hosts.end(); });
    };
}

void SheetWindow::newWorkbook()
{
    host_.newWorkbook();
}

void SheetWindow::openWorkbook()
{
    FileDialogRequest r;
    r.title = QStringLiteral("打开工作簿");
    r.filter = QStringLiteral("工作簿(*.xlsx;*.csv)|*.xlsx;*.csv|所有文件(*.*)|*.*");
    const QString path = ui_.openFile(r);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    report(QStringLiteral("打开"), [&] { host_.open(path); });
}

bool SheetWindow::saveNow(bool askName)
{
    QString written;
    report(QStringLiteral("保存"), [&] {
        if (askName) {
            written = host_.saveAs(ui_);
            return;
        }
        // An empty path is asked about when no workbook is open.
        const QString path = host_.workbook() ? paths::resolve(host_.workbook()->path) : QString();
        // Both ways of writing are handed over; each records the path it wrote.
        saveAskingOverChanges(
            ui_, overwriteChangedQuestion(QStringLiteral("工作表"), path), [&] { written = host_.save(ui_); },
            [&] { written = host_.saveOverChanges(); });
    });
    // written stays empty when the save was cancelled or a RunError was reported, so only a real
    // write returns true.
    return !written.isEmpty();
}

void SheetWindow::save()
{
    saveNow(false);
}

void SheetWindow::saveAs()
{
    saveNow(true);
}

} // namespace kelvor
