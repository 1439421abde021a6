// The window's command line: its history, the prompt and the typed line.
#include "cad/ui/command_line.h"

#include "cad/host/application.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kelvor {

namespace {

const QString kIdlePrompt = QStringLiteral("命令:");

} // namespace

CommandLine::CommandLine(std::function<HelpRows()> commandList, QWidget* parent)
    : QWidget(parent)
    , commandList_(std::move(commandList))
{
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(2, 2, 2, 2);
    lines->setSpacing(2);
    history_ = new QPlainTextEdit;
    history_->setReadOnly(true);
    history_->setFocusPolicy(Qt::NoFocus);
    history_->setMaximumBlockCount(2000);
    // the command list is aligned by measure, the rest reads best in a fixed pitch
    history_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // two lines at least; the splitter above the command line gives it more
    history_->setMinimumHeight(history_->fontMetrics().lineSpacing() * 2 + 10);
    auto* row = new QHBoxLayout;
    prompt_ = new QLabel(kIdlePrompt);
    ahead_ = new QLabel;
    ahead_->setObjectName(QStringLiteral("typedAhead"));
    ahead_->setEnabled(false); // greyed: not run yet
    ahead_->hide();
    input_ = new QLineEdit;
    row->addWidget(prompt_);
    row->addWidget(ahead_);
    row->addWidget(input_, 1);
    lines->addWidget(history_, 1);
    lines->addLayout(row);
}

int CommandLine::startHeight() const
{
    return history_->fontMetrics().lineSpacing() * 4 + 10 + input_->sizeHint().height() + 8;
}

void CommandLine::promptIdle()
{
    add(QStringLiteral("%1 ").arg(kIdlePrompt));
}

void CommandLine::idleAgain()
{
    const QString last = history_->document()->lastBlock().text();
    if (last == QStringLiteral("%1 ").arg(kIdlePrompt))
        return;
    add(last.isEmpty() ? QStringLiteral("%1 ").arg(kIdlePrompt) : QStringLiteral("\n%1 ").arg(kIdlePrompt));
}

void CommandLine::showAhead(const QStringList& lines)
{
    ahead_->setText(lines.join(QLatin1Char(' ')));
    ahead_->setVisible(!lines.isEmpty());
}

void CommandLine::showIdle()
{
    prompt_->setText(kIdlePrompt);
}

void CommandLine::add(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor c(history_->document());
    c.movePosition(QTextCursor::End);
    const int start = c.blockNumber();
    c.insertText(t);
    history_->setTextCursor(c);
    // the command list is read from its top: the history shows its start
    // until the person goes on
    if (const qsizetype at = t.indexOf(cad::kCommandHelpHeading); at >= 0) {
        helpTop_ = start + int(t.left(at).count(QLatin1Char('\n')));
        showHelpList();
    }
    if (helpTop_ >= 0)
        history_->verticalScrollBar()->setValue(helpTop_);
    else
        history_->ensureCursorVisible();
}

void CommandLine::showHelpList()
{
    // the history pane is a few lines tall: the list is read whole in its own window
    alignCommandRows(history_, helpTop_);
    if (!helpList_)
        helpList_ = new CommandHelpWindow(window());
    helpList_->showRows(commandList_());
}

} // namespace kelvor
