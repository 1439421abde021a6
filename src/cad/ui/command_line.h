#pragma once
#include "cad/ui/command_help.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kelvor {

// The drawing window's command line: the history over the prompt and the
// typed line. The history shows its end as text comes, save a list of the
// host's commands, which it shows from its top (and whole in a window of its
// own) until the person goes on.
class CommandLine : public QWidget {
public:
    // commandList: the host's commands, for the list's own window.
    explicit CommandLine(std::function<HelpRows()> commandList, QWidget* parent = nullptr);

    QPlainTextEdit* history() const { return history_; }
    QLabel* prompt() const { return prompt_; }
    QLineEdit* input() const { return input_; }
    // Lines typed while the drawing worked, waiting for their turn.
    QLabel* ahead() const { return ahead_; }
    CommandHelpWindow* helpList() const { return helpList_; } // once shown
    // Four lines of the history and the typed line.
    int startHeight() const;

    void add(const QString& text); // to the history
    void promptIdle();             // "命令: " in the history, ready for the next command
    // After lines that work from elsewhere added: "命令: " on a line of its
    // own, unless the history ends with it.
    void idleAgain();
    void showIdle();               // "命令:" as the prompt
    void readOn() { helpTop_ = -1; } // the person goes on: the history follows its end again
    // The lines typed ahead shown between the prompt and the typed line, a
    // blank for each Enter as they were typed; hidden when none wait.
    void showAhead(const QStringList& lines);

private:
    void showHelpList(); // the list last added to the history, aligned and whole

    std::function<HelpRows()> commandList_;
    QPlainTextEdit* history_ = nullptr;
    QLabel* prompt_ = nullptr;
    QLabel* ahead_ = nullptr;
    QLineEdit* input_ = nullptr;
    CommandHelpWindow* helpList_ = nullptr;
    int helpTop_ = -1; // the history's top line while the command list is read
};

} // namespace kelvor
