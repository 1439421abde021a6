/*
 * A dialog that lays out help rows in pairs of name and description columns, adding further pairs
 * beside the first so the whole list fits the screen's height, plus a function that aligns the
 * same rows where they sit as plain text in the history. showRows works out the number of pairs
 * from the row height and the room on screen, then fills the table column pair by column pair. It
 * sizes the window, shows it, and then grows it by whatever the viewport still lacks.
 * alignCommandRows rewrites the gap after each row's names as one tab and sets the tab stop past
 * the widest names.
 */
#include "cad/ui/command_help.h"
#include <QGuiApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

namespace kelvor {

CommandHelpWindow::CommandHelpWindow(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("命令行认得的命令"));
    list_ = new QTableWidget;
    // The table is display only: no editing, selection or focus.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setShowGrid(false);
    list_->verticalHeader()->hide();
    // rows as tall as the Chinese glyphs of the font in use
    list_->verticalHeader()->setDefaultSectionSize(
        std::max(list_->verticalHeader()->defaultSectionSize(), list_->fontMetrics().height() + 6));
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* box = new QVBoxLayout(this);
    box->addWidget(list_);
}

void CommandHelpWindow::showRows(const HelpRows& rows)
{
    // Counted as at least one row, so neither pairs nor perPair can be zero when rows is empty.
    const int n = std::max(1, int(rows.size()));
    const int rowHeight = list_->verticalHeader()->defaultSectionSize();
    const QMargins m = layout()->contentsMargins();
    const int chrome = list_->horizontalHeader()->sizeHint().height() + 2 * list_->frameWidth()
                     + m.top() + m.bottom() + 40; // and the title bar
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without any screen the room is made huge, so that boundedTo below never limits the size.
    const QSize room = s ? s->availableGeometry().size() * 0.9 : QSize(1 << 20, 1 << 20);
    // At least one row fits, even when the chrome is taller than the room.
    const int fit = std::max(1, (room.height() - chrome) / rowHeight);
    // Rows go down a column pair before starting the next: for 50 rows with fit 20, pairs is 3 and
    // perPair 17, and row 35 lands in row 1 of pair 2.
    const int pairs = (n + fit - 1) / fit;
    const int perPair = (n + pairs - 1) / pairs;

    list_->clear();
    list_->setRowCount(perPair);
    list_->setColumnCount(2 * pairs);
    QStringList heads;
    for (int p = 0; p < pairs; ++p)
        heads << QStringLiteral("命令") << QStringLiteral("说明");
    list_->setHorizontalHeaderLabels(heads);
    for (int i = 0; i < int(rows.size()); ++i) {
        const int row = i % perPair, pair = i / perPair;
        list_->setItem(row, 2 * pair, new QTableWidgetItem(rows[size_t(i)].first.join(QStringLiteral(", "))));
        list_->setItem(row, 2 * pair + 1, new QTableWidgetItem(rows[size_t(i)].second));
    }
    list_->resizeColumnsToContents();
    int width = 2 * list_->frameWidth() + m.left() + m.right() + 4;
    for (int c = 0; c < list_->columnCount(); ++c)
        width += list_->columnWidth(c);
    // The 40 allowed for the title bar is taken back out, since resize sets the size inside the
    // window frame.
    resize(QSize(width, chrome - 40 + rowHeight * perPair + 4).boundedTo(room));
    show();
    // the header's height is known once shown: grow by what the rows still lack
    layout()->activate();
    // Either part can be negative when the rows already fit; expandedTo below clamps it to zero,
    // so this step only grows the window.
    const QSize lack(list_->horizontalHeader()->length() - list_->viewport()->width(),
                     list_->verticalHeader()->length() - list_->viewport()->height());
    resize((size() + lack.expandedTo(QSize(0, 0))).boundedTo(room));
    layout()->activate();
    raise();
}

void alignCommandRows(QPlainTextEdit* history, int headingBlock)
{
    // Group 1 takes the two leading spaces and the names, lazily up to the first run of two or
    // more spaces; group 2 takes the description.
    static const QRegularExpression row(QStringLiteral("^(  \\S.*?)\\s{2,}(\\S.*)$"));
    const QFontMetricsF fm(history->font());
    qreal widest = 0;
    QTextCursor c(history->document());
    // Starts at the block after the heading and stops at the first block that does not begin with
    // two spaces.
    for (QTextBlock b = history->document()->findBlockByNumber(headingBlock).next();
         b.isValid() && b.text().startsWith(QLatin1String("  ")); b = b.next()) {
        const QRegularExpressionMatch m = row.match(b.text());
        if (!m.hasMatch())
            continue; // a command without a description
        widest = std::max(widest, fm.horizontalAdvance(m.captured(1)));
        // Selects the run of spaces between the names and the description, and the insert replaces
        // it with a single tab.
        c.setPosition(b.position() + int(m.capturedEnd(1)));
        c.setPosition(b.position() + int(m.capturedStart(2)), QTextCursor::KeepAnchor);
        c.insertText(QStringLiteral("\t"));
    }
    // The widest names include their two leading spaces, and two more spaces of width keep each
    // description clear of them.
    if (widest > 0)
        history->setTabStopDistance(widest + fm.horizontalAdvance(QStringLiteral("  ")));
}

} // namespace kelvor
