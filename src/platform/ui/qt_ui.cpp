#include "qt_ui.h"

#include "platform/paths.h"
#include "text_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QUrl>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QPushButton>

namespace kelvor {

QString displayText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QStringList qtNameFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            patterns << t;
            // drawings are saved as DXF beside their DWG: a DWG pattern shows both
            if (t.endsWith(QLatin1String(".dwg"), Qt::CaseInsensitive))
                patterns << t.chopped(4) + QStringLiteral(".dxf") << t.chopped(4) + QStringLiteral(".DXF");
            if (t.toLower() != t)
                patterns << t.toLower();
            if (t.toUpper() != t)
                patterns << t.toUpper();
        }
        patterns.removeDuplicates();
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    if (out.isEmpty())
        out << QStringLiteral("所有文件 (*)");
    return out;
}

QtUi::QtUi(QWidget* owner)
    : owner_(owner)
{
}

Answer QtUi::message(const QString& text, const QString& title, Icon icon, Buttons buttons, int defaultButton)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(shownTitle(title));
    box.setText(displayText(paths::shownInText(text)));
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    }
    QList<QPair<QMessageBox::StandardButton, Answer>> list;
    switch (buttons) {
    case Buttons::OK: list = {{QMessageBox::Ok, Answer::OK}}; break;
    case Buttons::OKCancel: list = {{QMessageBox::Ok, Answer::OK}, {QMessageBox::Cancel, Answer::Cancel}}; break;
    case Buttons::AbortRetryIgnore:
        list = {{QMessageBox::Abort, Answer::Abort}, {QMessageBox::Retry, Answer::Retry},
                {QMessageBox::Ignore, Answer::Ignore}};
        break;
    case Buttons::YesNoCancel:
        list = {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}, {QMessageBox::Cancel, Answer::Cancel}};
        break;
    case Buttons::YesNo: list = {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}}; break;
    case Buttons::RetryCancel: list = {{QMessageBox::Retry, Answer::Retry}, {QMessageBox::Cancel, Answer::Cancel}}; break;
    }
    QMessageBox::StandardButtons flags;
    for (const auto& b : list)
        flags |= b.first;
    box.setStandardButtons(flags);
    if (defaultButton >= 1 && defaultButton <= list.size())
        box.setDefaultButton(list[defaultButton - 1].first);
    const int r = box.exec();
    for (const auto& b : list) {
        if (r == b.first)
            return b.second;
    }
    // Closing the box counts as its cancel button, or its only button.
    for (const auto& b : list) {
        if (b.second == Answer::Cancel || b.second == Answer::No)
            return b.second;
    }
    return list.first().second;
}

QString QtUi::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    bool ok = false;
    const QString t = QInputDialog::getText(dialogParent(), shownTitle(title), displayText(paths::shownInText(prompt)),
                                            QLineEdit::Normal, defaultText, &ok);
    return ok ? t : QString();
}

namespace {
QString startDir(const FileDialogRequest& r)
{
    if (!r.fileName.isEmpty())
        return paths::resolve(r.fileName);
    if (!r.initDir.isEmpty())
        return paths::resolve(r.initDir);
    return paths::resolve(QStringLiteral("d:\\"));
}
} // namespace

QWidget* QtUi::dialogParent() const
{
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible())
        lastParent_ = active;
    else if (!lastParent_ || !lastParent_->isVisible())
        lastParent_ = owner_;
    return lastParent_;
}

namespace {

// Qt texts its Chinese translations leave in English: the kinds of entries
// the file dialogs show in their type column.
class OwnTranslations : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        (void)disambiguation;
        (void)n;
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        static const struct {
            const char* source;
            const char* chinese;
        } texts[] = {
            {"Folder", "文件夹"}, {"File Folder", "文件夹"}, {"Drive", "驱动器"},
            {"Alias", "快捷方式"}, {"Shortcut", "快捷方式"}, {"File", "文件"}, {"%1 File", "%1 文件"},
        };
        for (const auto& t : texts)
            if (qstrcmp(source, t.source) == 0)
                return QString::fromUtf8(t.chinese);
        return QString();
    }
};

} // namespace

namespace {

// The file model's size, type and date columns as a Chinese desktop shows
// them, whatever the machine's locale (the model itself follows it).
class ChineseColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    enum Column { Name, Size, Type, Modified };

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || index.column() == Name || !files)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        switch (index.column()) {
        case Size: // whole kilobytes, rounded up, as the desktop counts them
            return info.isDir() ? QString() : QStringLiteral("%1 KB").arg(chinese.toString((info.size() + 1023) / 1024));
        case Type:
            return info.isDir()              ? QStringLiteral("文件夹")
                   : info.suffix().isEmpty() ? QStringLiteral("文件")
                                             : info.suffix().toUpper() + QStringLiteral(" 文件");
        case Modified: return chinese.toString(info.lastModified(), QLocale::ShortFormat);
        default: return QIdentityProxyModel::data(index, role);
        }
    }
};

} // namespace

namespace {

// The url a place row of the dialog's place models holds (Qt's url model
// keeps it under this role).
constexpr int PlaceUrlRole = Qt::UserRole + 1;

bool belowDrives(const QString& native)
{
    return paths::isDrivePath(paths::toWindows(native));
}

// The rows of a place model (the 查找范围 list, the places beside the list)
// named as the path service names them; the model names them anew whenever
// a folder changes, so they are named again after every change. In the
// place list, the folders above a drive's are hidden while a drive's folder
// is shown.
void nameAsPathService(QAbstractItemModel* places, QComboBox* lookIn)
{
    if (!places)
        return;
    const auto rename = [places, lookIn] {
        bool inDrive = false;
        for (int r = 0; r < places->rowCount(); ++r)
            inDrive = inDrive || belowDrives(places->index(r, 0).data(PlaceUrlRole).toUrl().toLocalFile());
        for (int r = 0; r < places->rowCount(); ++r) {
            const QModelIndex i = places->index(r, 0);
            const QString native = i.data(PlaceUrlRole).toUrl().toLocalFile();
            if (native.isEmpty())
                continue;
            const bool ours = belowDrives(native);
            if (ours && i.data().toString() != paths::shown(native))
                places->setData(i, paths::shown(native));
            if (auto* list = lookIn ? qobject_cast<QListView*>(lookIn->view()) : nullptr)
                list->setRowHidden(r, inDrive && !ours);
        }
    };
    QObject::connect(places, &QAbstractItemModel::dataChanged, places, rename);
    QObject::connect(places, &QAbstractItemModel::rowsInserted, places, rename);
    QObject::connect(places, &QAbstractItemModel::modelReset, places, rename);
    rename();
}

// The program's drives, the folders below the drives root named by one
// letter, in order: the places beside the list hold these and nothing else
// of the machine (its root, the machine user's home).
QList<QUrl> driveUrls()
{
    const QDir root(paths::current().drivesRoot);
    QList<QUrl> urls;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (name.size() == 1 && name[0].isLower())
            urls << QUrl::fromLocalFile(root.filePath(name));
    return urls;
}

} // namespace

void dressFileDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setProxyModel(new ChineseColumns(&dialog));
    dialog.setSidebarUrls(driveUrls());
    auto* lookIn = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    if (lookIn)
        nameAsPathService(lookIn->model(), lookIn);
    if (auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar")))
        nameAsPathService(sidebar->model(), nullptr);
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    // each column as wide as the longest text of its kind, and a margin
    const QFontMetrics metrics = view->fontMetrics();
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QString widest[] = {QStringLiteral("测量成果资料汇总表（一级导线）.xlsx"),
                              QStringLiteral("999,999 KB"), QStringLiteral("XLSX 文件"),
                              chinese.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat)};
    int total = 0;
    for (int c = 0; c < 4; ++c) {
        const int width = metrics.horizontalAdvance(widest[c]) + 3 * metrics.averageCharWidth() + 16;
        view->header()->resizeSection(c, width);
        total += width;
    }
    dialog.resize(std::max(dialog.width(), total + 220), dialog.height()); // the sidebar beside the list
}

FileDialog::FileDialog(QWidget* parent, const QString& caption, const QString& directory)
    : QFileDialog(parent, caption, directory)
{
    dressFileDialog(*this);
}

void FileDialog::accept()
{
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = name ? name->text().trimmed() : QString();
    if (!paths::isDrivePath(typed) || typed.startsWith(u'"'))
        return QFileDialog::accept();
    const QString native = paths::resolve(typed);
    if (QFileInfo(native).isDir()) {
        setDirectory(native);
        name->clear();
        if (fileMode() == QFileDialog::Directory)
            QFileDialog::accept(); // a folder is asked for: this one
        return;
    }
    // a file in a folder that exists: chosen as if typed in that folder
    const QFileInfo file(native);
    if (!file.absoluteDir().exists())
        return QFileDialog::accept();
    setDirectory(file.absolutePath());
    name->setText(file.fileName());
    QFileDialog::accept();
}

bool installChineseTranslations()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QCoreApplication::installTranslator(new OwnTranslations(qApp));
    auto* t = new QTranslator(qApp);
    if (!t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    return true;
}

QStringList QtUi::openFiles(const FileDialogRequest& r)
{
    FileDialog dlg(dialogParent(), r.title.isEmpty() ? QStringLiteral("打开") : r.title, startDir(r));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(r.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // the program's own description is the whole label, patterns and all
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = qtNameFilters(r.filter);
    dlg.setNameFilters(filters);
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
        dlg.selectNameFilter(filters[r.filterIndex - 1]);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.selectedFiles();
}

QString QtUi::saveFile(const FileDialogRequest& r)
{
    FileDialog dlg(dialogParent(), r.title.isEmpty() ? QStringLiteral("保存") : r.title, startDir(r));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = qtNameFilters(r.filter);
    dlg.setNameFilters(filters);
    if (!r.defaultExt.isEmpty())
        dlg.setDefaultSuffix(r.defaultExt);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

QString QtUi::pickFolder(const QString& prompt)
{
    FileDialog dlg(dialogParent(), prompt, paths::resolve(QStringLiteral("d:\\")));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return paths::toWindows(dlg.selectedFiles().first());
}

void QtUi::openTextWindow(const QString& path)
{
    TextWindow::showFile(path);
}

void QtUi::setCaption(const QString& text)
{
    if (owner_)
        owner_->window()->setWindowTitle(text);
}

void QtUi::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtUi::beep()
{
    QApplication::beep();
}

QDateTime QtUi::now()
{
    return QDateTime::currentDateTime();
}

void QtUi::processEvents()
{
    QApplication::processEvents();
}

} // namespace kelvor
