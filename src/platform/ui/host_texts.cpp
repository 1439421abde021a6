/*
 * Builds the texts and short question flows that host windows use around closing and saving files,
 * and the reason shown when a file fails to open or save. Both questions go through the Ui's
 * message call with 是/否/取消 buttons, so a default-button number counts in that order: 1 is 是, 2 is
 * 否, 3 is 取消. fileFailureReason cuts every form of the path out of a RunError's description, puts
 * each standard English description into its Chinese reason, and keeps only the pieces that hold
 * Chinese.
 */
#include "platform/ui/host_texts.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/ui.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace kelvor {

QString saveChangesQuestion(const QString& name)
{
    return QStringLiteral("是否保存对“%1”的修改？").arg(name);
}

bool confirmClose(Ui& ui, const QString& title, const QString& name, const std::function<bool()>& save)
{
    // Default button 1 is 是. Any answer other than 是 or 否 ends in the default branch and keeps the
    // file open.
    switch (ui.message(saveChangesQuestion(name), title, Icon::Exclamation, Buttons::YesNoCancel, 1)) {
    case Answer::Yes:
        return save();
    case Answer::No:
        return true;
    default:
        return false;
    }
}

ChangedOnDiskQuestion overwriteChangedQuestion(const QString& title, const QString& path)
{
    // Default button 2 is 否, and no or cancel handlers are set, so either answer leaves the file
    // as it is and does nothing more.
    return {QStringLiteral("文件“%1”已被其他程序修改，是否覆盖？").arg(paths::shown(path)), title, 2, {}, {}};
}

bool saveAskingOverChanges(Ui& ui, const ChangedOnDiskQuestion& question, const std::function<void()>& save,
                           const std::function<void()>& saveOver)
{
    // Only ChangedOnDisk is caught here. Any other exception from save passes to the caller
    // without a question being asked.
    try {
        save();
        return true;
    } catch (const ChangedOnDisk&) {
    }
    switch (ui.message(question.text, question.title, Icon::Exclamation, Buttons::YesNoCancel, question.defaultButton)) {
    case Answer::Yes:
        saveOver();
        return true;
    case Answer::No:
        if (question.no)
            question.no();
        return false;
    default:
        if (question.cancel)
            question.cancel();
        return false;
    }
}

} // namespace kelvor

namespace kelvor {

namespace {

bool holdsChinese(const QString& s)
{
    // Any UTF-16 unit at or above U+3000 counts: CJK punctuation, ideographs, full-width forms and
    // every higher unit.
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x3000; });
}

// The error numbers whose standard description a lower layer may pass on.
constexpr int kDescribed[] = {err::InvalidArgument, err::Overflow, err::SubscriptOutOfRange, err::DivisionByZero,
                              err::TypeMismatch, err::FileNotFound, err::BadFileMode, err::DiskFull,
                              err::InputPastEnd, err::DeviceUnavailable, err::PermissionDenied, err::PathFileAccess,
                              err::PathNotFound, err::BadFileFormat};

} // namespace

QString fileFailureReason(const RunError& e, const QString& path)
{
    QString d = e.description();
    // The path as given, resolved, as paths::shown writes it, resolved with native separators, and
    // the bare file name.
    QStringList forms{path, paths::resolve(path), paths::shown(path), QDir::toNativeSeparators(paths::resolve(path)),
                      QFileInfo(paths::resolve(path)).fileName()};
    // the longest first, so that a name is not cut out of its own path
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& form : std::as_const(forms))
        if (!form.isEmpty())
            d.replace(form, QString(), Qt::CaseInsensitive);
    // Removing the path leaves behind the empty quote pair that held it, so those pairs are
    // removed too.
    for (const char* emptied : {"“”", "\"\"", "‘’", "''"})
        d.replace(QString::fromUtf8(emptied), QString());
    for (int n : kDescribed)
        d.replace(errorDescription(n), errorReason(n));
    // what is left, in parts between the marks that joined them
    static const QRegularExpression joints(QStringLiteral("[:：,，;；()（）\\[\\]]+|\\s{2,}"));
    QStringList kept;
    // Traced with the description "读取“d:\a.cg”出错: bad header": the path and its quotes are
    // removed, leaving "读取出错: bad header". The split gives "读取出错" and "bad header", and only the
    // first holds Chinese, so the result is "读取出错".
    for (QString part : d.split(joints, Qt::SkipEmptyParts)) {
        part = part.trimmed();
        while (!part.isEmpty() && QStringLiteral("\"“”'‘’").contains(part.front()))
            part.remove(0, 1);
        while (!part.isEmpty() && QStringLiteral("\"“”'‘’").contains(part.back()))
            part.chop(1);
        part = part.trimmed();
        // Repeated pieces are kept once, in the order they first appear.
        if (holdsChinese(part) && !kept.contains(part))
            kept << part;
    }
    return kept.isEmpty() ? errorReason(e.number()) : kept.join(QStringLiteral("："));
}

QString fileFailureText(const QString& action, const QString& path, const RunError& e)
{
    return action + QStringLiteral("失败：") + paths::shown(path) + QLatin1Char('\n') + fileFailureReason(e, path);
}

QString displayText(const QString& text)
{
    QString t = text;
    // CR LF has to be replaced first. If lone CRs were replaced first, each CR LF would turn into
    // two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

} // namespace kelvor
