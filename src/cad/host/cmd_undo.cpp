// U, UNDO and REDO: the drawing's undo history at the command line.
#include "cad/host/cmd_support.h"
#include "cad/model/document.h"
#include "cad/model/undo.h"
#include "routines/routines.h"

#include <cmath>

namespace kelvor::cad::cmd {

namespace {

// Undoes up to n steps through the drawing's history and then reports on the transcript; without a
// host the steps are still undone, but nothing is said.
void takeBack(CommandInput& in, int n)
{
    Document& doc = in.document();
    DocumentHost* host = doc.host();
    // The result is how many steps were actually undone, which may be fewer than n, and it picks
    // the message below.
    const int done = doc.history().undo(n);
    if (!host)
        return;
    if (done == 0) {
        host->appendTranscript(QStringLiteral("没有可放弃的操作。\r\n"));
        return;
    }
    // each step by the command that made it
    QStringList names = doc.history().undoneNames();
    // Unnamed steps are dropped, so names are listed only when every undone step has one. For
    // example, three undone with one unnamed leaves 2 ≠ 3, and only the count is given.
    names.removeAll(QString());
    if (names.size() == done)
        host->appendTranscript(QStringLiteral("已放弃：%1\r\n").arg(names.join(QStringLiteral("，"))));
    else
        host->appendTranscript(QStringLiteral("已放弃 %1 个操作。\r\n").arg(done));
}

void uCommand(CommandInput& in)
{
    takeBack(in, 1);
}

void undoCommand(CommandInput& in)
{
    // Accepts whole numbers from 1 to 1e6; 0 or 2.5 gets the message set by saying(), and Enter
    // gives 1.
    const auto count = [](double n) { return n >= 1 && n == std::floor(n) && n <= 1e6; };
    takeBack(in, ask(in, Question::integer(QStringLiteral("输入要放弃的操作数目 <1>:"))
                             .anyFigure()
                             .fitting(count)
                             .orElse(1)
                             .saying(QStringLiteral("需要正整数。")))
                     .integer());
}

void redoCommand(CommandInput& in)
{
    Document& doc = in.document();
    // A zero result says there is nothing to redo; any other result is reported as a count.
    const int done = doc.history().redo();
    if (DocumentHost* host = doc.host()) {
        host->appendTranscript(done ? QStringLiteral("已重做 %1 个操作。\r\n").arg(done)
                                    : QStringLiteral("没有可重做的操作。\r\n"));
    }
}

} // namespace

// U and REDO get Modify-menu entries with Ctrl+Z and Ctrl+Y; UNDO is reached only by typing its
// name.
CommandRows undoRows()
{
    return {
        {QStringLiteral("U"), QStringLiteral("放弃上一个命令"),
         {CommandMenu::Modify, 0, QStringLiteral("放弃(&U)"), QStringLiteral("Ctrl+Z")}, uCommand},
        {QStringLiteral("UNDO"), QStringLiteral("放弃最近的若干个命令"),
         {}, undoCommand},
        {QStringLiteral("REDO"), QStringLiteral("恢复上一次放弃的命令"),
         {CommandMenu::Modify, 0, QStringLiteral("重做(&R)"), QStringLiteral("Ctrl+Y")}, redoCommand},
    };
}

} // namespace kelvor::cad::cmd
