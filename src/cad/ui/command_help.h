#pragma once
// The list of the command line's commands as the drawing window shows it.
#include <QDialog>
#include <QStringList>
#include <utility>
#include <vector>

class QPlainTextEdit;
class QTableWidget;

namespace kelvor {

// The names that share a description, then the description.
using HelpRows = std::vector<std::pair<QStringList, QString>>;

// The rows as name and description columns, every row in view: the window
// grows to the list, and where the screen is too short for it the list goes
// on in a further pair of columns beside, so the person reads it without
// scrolling.
class CommandHelpWindow : public QDialog
{
public:
    explicit CommandHelpWindow(QWidget* parent);
    void showRows(const HelpRows& rows);
    QTableWidget* list() const { return list_; }

private:
    QTableWidget* list_ = nullptr;
};

// Rewrites the rows after the heading block of a plain-text command list
// ("  NAMES  ...  description") so that a tab, stopping past the widest
// names as the history's font measures them, leads every description: the
// descriptions share one column whatever the font's pitch.
void alignCommandRows(QPlainTextEdit* history, int headingBlock);

} // namespace kelvor
