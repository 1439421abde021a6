/*
 * Builds the traverse sheet's form and keeps it in step with a TraverseSheet in both directions:
 * the known-point boxes, the station grid with its headers and row labels, the grade and contour
 * combos, the export-folder controls and the command buttons. Each edit's textChanged calls a
 * sheet setter, and the sheet's changed signal runs refresh, which writes texts, visibility and
 * red marks back while refreshing_ is set so those writes are not sent to the sheet again. Keys,
 * focus changes and double-clicks arrive through eventFilter, which turns Qt keys into vk codes,
 * asks knownBoxKey or cellKey for an effect and applies the focus it names. Buttons go through
 * runItem, and KnownHeader paints its column words centred over the boxes it was handed.
 */
#include "sheet_widget.h"

#include "traverse/known_points.h"
#include "traverse/list_output.h"
#include "traverse/sheet.h"
#include "traverse/sheet_rules.h"
#include "traverse/temp_file.h"

#include "platform/commands.h"
#include "platform/context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace kelvor::traverse {

namespace {

const QColor Red(255, 0, 0);
// Row shading: even grid rows and the last station's line take LightRow, odd rows DarkRow.
const QColor LightRow(224, 224, 224);
const QColor DarkRow(192, 192, 192);
const QColor ComboBlue(192, 192, 255);

// One caption per station column; build gives columns 3 to 5 the fore-sight tooltip and 6 to 8 the
// back-sight one.
const char* const Headers[StationColumns] = {"点号", "水平角", "平 距", "垂直角", "仪器高",
                                                      "觇标高", "垂直角", "仪器高", "觇标高"};

// Copies the palette, changes one role and sets it back, so the widget's other colours stay as
// they were.
void setColour(QWidget* w, QPalette::ColorRole role, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
}

// The 40 px minimum is only a floor; build raises it with widthShowing for boxes that hold
// numbers.
QLineEdit* lineEdit(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMinimumWidth(40);
    return e;
}

// Any key not listed gives 0, which keyInKnown and keyInCell treat as not theirs, so the filter
// returns false and the edit handles the key itself.
int virtualKey(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::Enter;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_PageUp:
        return vk::PageUp;
    case Qt::Key_PageDown:
        return vk::PageDown;
    case Qt::Key_Left:
        return vk::Left;
    case Qt::Key_Up:
        return vk::Up;
    case Qt::Key_Right:
        return vk::Right;
    case Qt::Key_Down:
        return vk::Down;
    case Qt::Key_Delete:
        return vk::Delete;
    default:
        return 0;
    }
}

// The longest values the cells are read with: coordinates to 0.1 mm, and
// angles, distances and heights with four decimals.
const QString kWidestCoordinate = QStringLiteral("3381800.0004");
const QString kWidestHeight = QStringLiteral("1800.0004");
const QString kWidestCell = QStringLiteral("147.5022");

// The eight words KnownHeader::places centres, one per box in the order handed to setColumns: B's
// name, X, Y, H, then C's.
const char* const KnownWords[] = {"点名", "X 坐标", "Y 坐标", "H 高程", "点名", "X 坐标", "Y 坐标", "H 高程"};

} // namespace

// The frame and content insets are found by laying out a notional 1000 px wide edit and
// subtracting its contents rect. For example, a 994 px contents rect with no text margins gives an
// overhead of 6 + 4 = 10, so an 80 px sample asks for 91 px.
int widthShowing(const QLineEdit* edit, const QString& sample)
{
    // What the style and the edit's own margins take from the box's width.
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = QRect(0, 0, 1000, edit->sizeHint().height());
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    const QRect inner = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    const QMargins m = edit->textMargins();
    const int overhead = 1000 - inner.width() + m.left() + m.right() + 4; // 2 px each side inside the edit
    return edit->fontMetrics().horizontalAdvance(sample) + overhead + 1;
}

// The caption stays as the label's text, but paintEvent below draws only the placed words.
KnownHeader::KnownHeader(const QString& caption, QWidget* parent)
    : QLabel(caption, parent)
{
}

// Each box's left edge is carried into header coordinates through global coordinates, so this
// works whatever layout sits between them. The word is then centred on the box's width: a box at x
// = 100 that is 90 px wide, with a 30 px word, gives a rect from x = 130. The loop stops at
// whichever runs out first, boxes_ or KnownWords.
QList<KnownHeader::Place> KnownHeader::places() const
{
    QList<Place> out;
    const QFontMetrics fm = fontMetrics();
    for (int i = 0; i < boxes_.size() && i < int(std::size(KnownWords)); ++i) {
        const QWidget* box = boxes_.at(i);
        const QString word = QString::fromUtf8(KnownWords[i]);
        const int left = mapFromGlobal(box->mapToGlobal(QPoint(0, 0))).x();
        const int w = fm.horizontalAdvance(word);
        out.append({word, QRect(left + (box->width() - w) / 2, 0, w, height())});
    }
    return out;
}

// A zero width lets the layout stretch the header across the frame; the height is one text line
// plus 4 px.
QSize KnownHeader::sizeHint() const
{
    return {0, fontMetrics().height() + 4};
}

QSize KnownHeader::minimumSizeHint() const
{
    return sizeHint();
}

// Places are worked out again on every paint, so the words follow the boxes after any resize or
// relayout.
void KnownHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    for (const Place& place : places())
        p.drawText(place.rect, Qt::AlignCenter, place.word);
}

// build must run before refresh so every box exists, and the changed connection comes after the
// first refresh.
SheetWidget::SheetWidget(TraverseSheet& sheet, Context& ctx, CommandRegistry* registry, QWidget* parent)
    : QWidget(parent)
    , sheet_(sheet)
    , ctx_(ctx)
    , registry_(registry)
{
    setObjectName(QStringLiteral("Frame1(0)"));
    build();
    refresh();
    connect(&sheet_, &TraverseSheet::changed, this, &SheetWidget::refresh);
}

void SheetWidget::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(2);

    auto* header = new KnownHeader(
        QStringLiteral(" 点名    X 坐标      Y 坐标    H 高程   点名     X 坐标    Y 坐标     H 高程"), this);
    header->setObjectName(QStringLiteral("Label4(0)"));
    outer->addWidget(header);

    // Known points: A and D on the upper line, B and C below.
    auto* known = new QGridLayout;
    known->setSpacing(1);
    // Row and column of each known cell in the known grid; row 0, column 3 is left free for
    // label39_.
    const int place[KnownCells][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 3},
                                                     {0, 4}, {0, 5}, {0, 6}, {1, 4}, {1, 5}, {1, 6}, {1, 7}};
    // True when cell i is one of point p's four cells: name, X, Y or H.
    const auto ofPoint = [](int i, const KnownPointCells& p) {
        return i == p.name || i == p.x || i == p.y || i == p.h;
    };
    for (int i = 0; i < KnownCells; ++i) {
        QLineEdit* e = lineEdit(this, QStringLiteral("Text1(%1)").arg(i));
        const bool orientation = ofPoint(i, StartOrientation) || ofPoint(i, EndOrientation);
        const bool heightBox = i == StartStation.h || i == EndStation.h;
        const bool nameBox =
            i == StartOrientation.name || i == StartStation.name || i == EndOrientation.name || i == EndStation.name;
        e->setToolTip(orientation ? QStringLiteral("已知点[定向点数据]") : QStringLiteral("已知点[测站点数据]"));
        e->setAlignment(heightBox ? Qt::AlignHCenter : Qt::AlignLeft);
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, [this, i](const QString& t) {
            if (!refreshing_)
                sheet_.setKnownText(i, t);
        });
        known->addWidget(e, place[i][0], place[i][1]);
        text1_[size_t(i)] = e;
        // Name boxes keep the 40 px floor, while value boxes are widened to show the widest height
        // or coordinate.
        if (!nameBox)
            e->setMinimumWidth(widthShowing(e, heightBox ? kWidestHeight : kWidestCoordinate));
    }
    // The lower line holds all eight columns: B's and C's name, X, Y, H.
    QList<QWidget*> columns;
    for (const KnownPointCells& p : {StartStation, EndStation})
        for (int i : {p.name, p.x, p.y, p.h})
            columns << text1_[size_t(i)];
    header->setColumns(columns);
    // Its double-click is caught in eventFilter and run as the "Label39" item through runItem.
    label39_ = new QLabel(this);
    label39_->setObjectName(QStringLiteral("Label39"));
    label39_->setToolTip(QStringLiteral("双击获取已知点高程"));
    label39_->setMinimumWidth(16);
    label39_->installEventFilter(this);
    known->addWidget(label39_, 0, 3);
    outer->addLayout(known);

    // The station grid, its headers, row labels and the last station.
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    // Grid rows: the headers, the twelve station rows, then the last station's line.
    constexpr int LastLine = StationRows + 1;
    // Headers sit on grid row 0, one column to the right, because column 0 holds the row labels.
    for (int h = 0; h < StationColumns; ++h) {
        QLineEdit* e = lineEdit(this, QStringLiteral("Text21(%1)").arg(h));
        e->setText(QString::fromUtf8(Headers[h]));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAlignment(Qt::AlignHCenter);
        if (h >= 3)
            e->setToolTip(h <= 5 ? QStringLiteral("直觇数据") : QStringLiteral("反觇数据"));
        e->installEventFilter(this);
        grid->addWidget(e, 0, h + 1);
        text21_[size_t(h)] = e;
    }
    // Cells below GridCells are placed by rowOf and columnOf; the rest belong to the last station
    // and go on LastLine starting at column 1.
    for (int k = 0; k < StationCells; ++k) {
        QLineEdit* e = lineEdit(this, QStringLiteral("Text5(%1)").arg(k));
        const bool last = k >= GridCells;
        const int row = rowOf(k);
        const bool nameCell = last ? k == LastStationName : columnOf(k) == Column::Name;
        e->setAlignment(nameCell ? Qt::AlignLeft : Qt::AlignRight);
        setColour(e, QPalette::Base, row % 2 == 0 || last ? LightRow : DarkRow);
        if (k == stationCell(0, Column::ForeVertical))
            e->setToolTip(QStringLiteral("直觇数据"));
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, [this, k](const QString& t) {
            if (!refreshing_)
                sheet_.setStationText(k, t);
        });
        e->setMinimumWidth(widthShowing(e, kWidestCell));
        // The last station's line sits below the grid, under the name and angle columns.
        grid->addWidget(e, last ? LastLine : row + 1, last ? k - GridCells + 1 : int(columnOf(k)) + 1);
        text5_[size_t(k)] = e;
    }
    // Label 0 reads 13 and sits on the last station's line, while labels 1 to 12 sit beside grid
    // rows 1 to 12.
    for (int l = 0; l <= StationRows; ++l) {
        auto* label = new QLabel(QString::number(l == 0 ? 13 : l), this);
        label->setObjectName(QStringLiteral("Label5(%1)").arg(l));
        grid->addWidget(label, l == 0 ? LastLine : l, 0);
        label5_[size_t(l)] = label;
    }
    auto* hint = new QLabel(QStringLiteral("<--为最后一站的[测站名]和[水平角值]"), this);
    hint->setObjectName(QStringLiteral("Label7"));
    // The hint covers columns 3 to 8 of the last line, to the right of the last station's two
    // cells.
    grid->addWidget(hint, LastLine, 3, 1, 6);
    outer->addLayout(grid);

    // Grade, contour interval, buttons.
    auto* boxes = new QHBoxLayout;
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setToolTip(QStringLiteral("导线等级"));
    combo2_ = new QComboBox(this);
    combo2_->setObjectName(QStringLiteral("Combo2"));
    combo2_->setToolTip(QStringLiteral("测图基本等高距"));
    // Both combos are editable, so currentTextChanged also fires while the user types and passes
    // each keystroke to the sheet.
    for (QComboBox* c : {combo1_, combo2_}) {
        c->setEditable(true);
        setColour(c, QPalette::Base, ComboBlue);
        boxes->addWidget(c);
    }
    connect(combo1_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!refreshing_)
            sheet_.setGrade(t);
    });
    connect(combo2_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!refreshing_)
            sheet_.setContourInterval(t);
    });
    check1_ = new QCheckBox(QStringLiteral("quelt默认保存到"), this);
    check1_->setObjectName(QStringLiteral("Check1"));
    text20_ = new QLineEdit(this);
    text20_->setObjectName(QStringLiteral("Text20"));
    // Unlike the sheet-bound boxes, these two write straight into the context's state and do not
    // check refreshing_.
    connect(check1_, &QCheckBox::toggled, this, [this](bool on) {
        ctx_.state().exportToFolder = on;
        text20_->setEnabled(on);
    });
    connect(text20_, &QLineEdit::textChanged, this, [this](const QString& t) { ctx_.state().exportFolder = t; });
    boxes->addWidget(check1_);
    boxes->addWidget(text20_);
    outer->addLayout(boxes);

    // Object names are the items runItem dispatches on; the first five buttons go on the upper row
    // and the rest below.
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {
        {"Command9", "清空"},
        {"Command10", "保存(临时)"},
        {"Command11", "打开上次"},
        {"Command34", "列表输出"},
        {"Command37", "[ 平 差/概 算 ]"},
        {"Command38", "[角度估算]"},
        {"Command41", "[正反路线计算]"},
        {"Command44", "[距离估算]"},
        {"Command12", "转换到Quelt格式"},
        {"Command17", "测试键"},
    };
    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    // The tab chain runs through the 14 known boxes, then the station cells in index order, then
    // the buttons, which follow the last station's angle cell.
    QWidget* previous = text5_[LastStationAngle];
    for (int i = 0; i < KnownCells - 1; ++i)
        setTabOrder(text1_[size_t(i)], text1_[size_t(i + 1)]);
    setTabOrder(text1_[KnownCells - 1], text5_[0]);
    for (int k = 0; k + 1 < StationCells; ++k)
        setTabOrder(text5_[size_t(k)], text5_[size_t(k + 1)]);
    int n = 0;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        const QString name = QString::fromLatin1(b.name);
        button->setObjectName(name);
        if (name == QLatin1String("Command10") || name == QLatin1String("Command11"))
            button->setToolTip(QStringLiteral("SYS.read.tmp"));
        connect(button, &QPushButton::clicked, this, [this, name] { runItem(name); });
        (n++ < 5 ? row1 : row2)->addWidget(button);
        setTabOrder(previous, button);
        previous = button;
        // Kept so applyFocus can move focus to the clear button.
        if (name == QLatin1String("Command9"))
            command9_ = button;
    }
    outer->addLayout(row1);
    outer->addLayout(row2);
    outer->addStretch();

    refreshing_ = true;
    // setChecked(false) on an unchecked box emits no toggled signal, which is why text20_'s
    // enabled state is also set here directly.
    check1_->setChecked(ctx_.state().exportToFolder);
    text20_->setEnabled(ctx_.state().exportToFolder);
    text20_->setText(ctx_.state().exportFolder);
    refreshing_ = false;
}

// Each box is written only when its text differs, so unchanged boxes keep their caret and
// selection and send no textChanged.
void SheetWidget::refresh()
{
    refreshing_ = true;
    for (int i = 0; i < KnownCells; ++i)
        if (text1_[size_t(i)]->text() != sheet_.knownText(i))
            text1_[size_t(i)]->setText(sheet_.knownText(i));
    for (int k = 0; k < StationCells; ++k) {
        QLineEdit* e = text5_[size_t(k)];
        if (e->text() != sheet_.stationText(k))
            e->setText(sheet_.stationText(k));
        // isHidden, not isVisible: the frame itself may not be shown yet.
        if (e->isHidden() == sheet_.cellVisible(k))
            e->setVisible(sheet_.cellVisible(k));
        // refresh only turns cells red; their text colour goes back to the widget's palette on
        // focus-out in eventFilter.
        if (sheet_.cellRed(k))
            setColour(e, QPalette::Text, Red);
    }
    // Only the label whose index equals redLabel() turns red, and the others get a default
    // palette; an index outside 0 to 12 leaves every label plain.
    for (int l = 0; l <= StationRows; ++l) {
        QLabel* label = label5_[size_t(l)];
        if (l == sheet_.redLabel())
            setColour(label, QPalette::WindowText, Red);
        else
            label->setPalette(QPalette());
    }
    // The items are rebuilt only when the lists differ, and the edit text is saved first because
    // clear() would otherwise wipe what the user typed.
    const auto syncItems = [](QComboBox* combo, const QStringList& items) {
        QStringList now;
        for (int i = 0; i < combo->count(); ++i)
            now << combo->itemText(i);
        if (now == items)
            return;
        const QString text = combo->currentText();
        combo->clear();
        combo->addItems(items);
        combo->setEditText(text);
    };
    syncItems(combo1_, sheet_.gradeList());
    syncItems(combo2_, sheet_.contourList());
    if (combo1_->currentText() != sheet_.grade())
        combo1_->setEditText(sheet_.grade());
    if (combo2_->currentText() != sheet_.contourInterval())
        combo2_->setEditText(sheet_.contourInterval());
    refreshing_ = false;
}

// Four commands and the Label39 double-click are called directly; every other item goes to the
// registry, and with no registry it is dropped.
void SheetWidget::runItem(const QString& item)
{
    if (item == QLatin1String("Command9"))
        Command9_Click(ctx_);
    else if (item == QLatin1String("Command10"))
        Command10_Click(ctx_);
    else if (item == QLatin1String("Command11"))
        Command11_Click(ctx_);
    else if (item == QLatin1String("Command34"))
        Command34_Click(ctx_);
    else if (item == QLatin1String("Label39"))
        Label39_DblClick(ctx_);
    else if (registry_)
        registry_->run(item, ctx_);
}

// Known and Cell focus a box and then set the caret, and index must lie within the array because
// at() checks it. ClearButton focuses the clear button and returns before any caret handling,
// while Stay leaves focus where it is.
void SheetWidget::applyFocus(int box, int index, int caret)
{
    QLineEdit* target = nullptr;
    switch (SheetFocus::Box(box)) {
    case SheetFocus::Known:
        target = text1_.at(size_t(index));
        break;
    case SheetFocus::Cell:
        target = text5_.at(size_t(index));
        break;
    case SheetFocus::ClearButton:
        command9_->setFocus(Qt::TabFocusReason);
        return;
    case SheetFocus::Stay:
        return;
    }
    target->setFocus(Qt::OtherFocusReason);
    switch (SheetFocus::Caret(caret)) {
    case SheetFocus::SelectAll:
        target->selectAll();
        break;
    case SheetFocus::Start:
        target->setCursorPosition(0);
        break;
    case SheetFocus::End:
        target->setCursorPosition(int(target->text().size()));
        break;
    }
}

bool SheetWidget::keyInKnown(int i, QKeyEvent* e)
{
    const int key = virtualKey(e);
    if (!key)
        return false;
    // The keypad flag is removed so keypad keys count as plain; only Shift with no other modifier
    // counts as shifted.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const SheetKeyEffect effect = knownBoxKey(sheet_, i, key, mods == Qt::ShiftModifier);
    applyFocus(effect.focus.box, effect.focus.index, effect.focus.caret);
    return effect.taken;
}

bool SheetWidget::keyInCell(int k, QKeyEvent* e)
{
    const int key = virtualKey(e);
    if (!key)
        return false;
    QLineEdit* cell = text5_[size_t(k)];
    // cellKey is told whether the caret is at the start or the end of the cell's text, so one key
    // can act differently depending on where the caret sits.
    const bool atStart = cell->cursorPosition() == 0;
    const bool atEnd = cell->cursorPosition() == cell->text().size();
    const SheetKeyEffect effect = cellKey(sheet_, k, key, atStart, atEnd);
    applyFocus(effect.focus.box, effect.focus.index, effect.focus.caret);
    return effect.taken;
}

// Only these four event types are examined, and every other type goes straight to the base filter.
// Focus events on boxes return false, so the edit still receives them after the recolouring.
// Header and label39_ double-clicks return true, which consumes them.
bool SheetWidget::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::FocusOut &&
        type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);

    for (int i = 0; i < KnownCells; ++i) {
        if (watched != text1_[size_t(i)])
            continue;
        if (type == QEvent::KeyPress)
            return keyInKnown(i, static_cast<QKeyEvent*>(event));
        if (type == QEvent::FocusIn)
            setColour(text1_[size_t(i)], QPalette::Base, LightRow);
        else if (type == QEvent::FocusOut)
            setColour(text1_[size_t(i)], QPalette::Base, palette().color(QPalette::Base));
        return false;
    }
    for (int k = 0; k < StationCells; ++k) {
        if (watched != text5_[size_t(k)])
            continue;
        if (type == QEvent::KeyPress)
            return keyInCell(k, static_cast<QKeyEvent*>(event));
        if (type == QEvent::FocusIn)
            setColour(text5_[size_t(k)], QPalette::Text, Red);
        else if (type == QEvent::FocusOut) {
            setColour(text5_[size_t(k)], QPalette::Text, palette().color(QPalette::Text));
            // Leaving a cell also clears the sheet's red mark for it, so the next refresh does not
            // turn it red again.
            sheet_.setCellRed(k, false);
        }
        return false;
    }
    if (type == QEvent::MouseButtonDblClick) {
        for (int h = 0; h < StationColumns; ++h) {
            if (watched == text21_[size_t(h)]) {
                Text21_DblClick(ctx_, h);
                return true;
            }
        }
        if (watched == label39_) {
            runItem(QStringLiteral("Label39"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvor::traverse
