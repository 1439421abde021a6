#pragma once
#include <QString>
#include <functional>

namespace kelvor {

class Ui;

// "是否保存对“<name>”的修改？", the question a host window asks for each
// file with unsaved changes before it closes.
QString saveChangesQuestion(const QString& name);

// Asks it with 是/否/取消: 是 saves (save tells its own failure and returns
// false to keep the file open), 否 lets the changes go, 取消 keeps the file.
// True when the file may close.
bool confirmClose(Ui& ui, const QString& title, const QString& name, const std::function<bool()>& save);

// The question asked when a save meets a file changed on disk since it was
// read (ChangedOnDisk), with 是/否/取消: 是 writes over the other program's
// file; 否 and 取消 leave it as it is and do what the window gives them.
struct ChangedOnDiskQuestion {
    QString text;
    QString title;
    int defaultButton = 2; // 否
    std::function<void()> no, cancel;
};

// "文件“<path>”已被其他程序修改，是否覆盖？"
ChangedOnDiskQuestion overwriteChangedQuestion(const QString& title, const QString& path);

// Runs save; when it fails with ChangedOnDisk, asks the question and does
// what the answer says, saveOver on 是. True when the file was written.
bool saveAskingOverChanges(Ui& ui, const ChangedOnDiskQuestion& question, const std::function<void()>& save,
                           const std::function<void()>& saveOver);

} // namespace kelvor

namespace kelvor {

class RunError;

// Why a file could not be opened or saved, for a box that names the file
// itself: the raiser's words without the file's path (in any of its forms),
// the standard English description of an error number in its Chinese, and
// what is still not Chinese (a library's own words, bytes of the file) left
// out; the error number's Chinese reason when nothing else is left.
QString fileFailureReason(const RunError& e, const QString& path);

// "<action>失败：<path>" and the reason on the next line, the path shown
// once as paths::shown shows it.
QString fileFailureText(const QString& action, const QString& path, const RunError& e);

// Message text as shown: CR LF, lone CR and lone LF each break the line.
QString displayText(const QString& text);

} // namespace kelvor
