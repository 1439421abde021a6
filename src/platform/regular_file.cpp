#include "regular_file.h"

#include "platform/errors.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvor {

namespace {

FileStamp stampFrom(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace

FileStamp stampOf(const QString& nativePath)
{
    struct stat st;
    if (nativePath.isEmpty() || ::stat(QFile::encodeName(nativePath).constData(), &st) != 0)
        return {};
    return stampFrom(st);
}

FileStamp stampOf(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? stampFrom(st) : FileStamp{};
}

void checkUnchanged(const QString& nativePath, const FileStamp& stamped)
{
    if (!stamped.known())
        return;
    const FileStamp now = stampOf(nativePath);
    if (now.known() && now != stamped)
        throw ChangedOnDisk(nativePath);
}

bool isRegularFile(const QString& nativePath)
{
    struct stat st;
    return !nativePath.isEmpty() && ::stat(QFile::encodeName(nativePath).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool openRegularFile(QFile& file)
{
    const QString path = file.fileName();
    // The kind is asked first, so no device is opened at all; the opened
    // file is asked again, as the name may have changed in between.
    if (!isRegularFile(path))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace kelvor
