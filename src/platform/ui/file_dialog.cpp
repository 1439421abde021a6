#include "file_dialog.h"

#include "platform/paths.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QTreeView>
#include <QUrl>

namespace kelvor {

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

namespace {

QString drivesRoot()
{
    return QFileInfo(paths::current().drivesRoot).absoluteFilePath();
}

// A drive's folder: one lower-case letter in the drives root.
bool isDrive(const QFileInfo& info)
{
    return info.isDir() && info.fileName().size() == 1 && info.fileName()[0].isLower()
           && info.absolutePath() == drivesRoot();
}

// The machine's folders above the drives (its root, "My Computer" as Qt
// names none, the program's home): where a drive's parent would lead.
bool aboveDrives(const QString& path)
{
    const QString root = drivesRoot();
    if (path.isEmpty())
        return true;
    const QString dir = QFileInfo(path).absoluteFilePath();
    return dir != root && root.startsWith(dir.endsWith(u'/') ? dir : dir + u'/');
}

// The file model's names, size, type and date columns as a Chinese desktop
// shows them, whatever the machine's locale (the model itself follows it):
// a drive's folder by its drive ("D:\").
class ChineseColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    enum Column { Name, Size, Type, Modified };

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Qt's own Chinese heads it 体积
        if (section == Size && orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringLiteral("大小");
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == Name)
            return isDrive(info) ? QVariant(paths::shown(info.absoluteFilePath())) : QIdentityProxyModel::data(index, role);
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
    // above a drive is the list of drives (the up button, a "/" typed): the
    // machine's folders there are none of the person's
    if (auto* files = dialog.findChild<QFileSystemModel*>())
        QObject::connect(
            files, &QFileSystemModel::rootPathChanged, &dialog,
            [&dialog](const QString& path) {
                if (aboveDrives(path))
                    dialog.setDirectory(drivesRoot());
            },
            Qt::QueuedConnection);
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

QStringList askOpenFiles(QWidget* parent, const FileDialogRequest& r)
{
    FileDialog dlg(parent, r.title.isEmpty() ? QStringLiteral("打开") : r.title, startDir(r));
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

QString askSaveFile(QWidget* parent, const FileDialogRequest& r)
{
    FileDialog dlg(parent, r.title.isEmpty() ? QStringLiteral("保存") : r.title, startDir(r));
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

} // namespace kelvor
