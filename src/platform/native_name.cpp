/*
 * Turns a native path into the bytes that name it on disk. For each non-ASCII part, it picks the
 * UTF-8 or the GBK spelling by which one exists, and exists checks presence through that choice.
 */
#include "native_name.h"

#include "text_rule.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <sys/stat.h>

namespace kelvor::paths {

namespace {

bool there(const QByteArray& name)
{
    // lstat does not follow links, so a dangling link counts as there.
    struct stat st;
    return ::lstat(name.constData(), &st) == 0;
}

bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

QByteArray nativeName(const QString& nativePath)
{
    const QByteArray utf8 = QFile::encodeName(nativePath);
    if (utf8.isEmpty() || isAscii(nativePath) || there(utf8))
        return utf8;
    // out holds the bytes resolved so far, so each part is checked inside its parent as that
    // parent is really spelled. "/a/x" splits into "", "a", "x", and the empty first part restores
    // the leading slash.
    QByteArray out;
    const QStringList parts = nativePath.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        const QByteArray mine = QFile::encodeName(parts[i]);
        if (!isAscii(parts[i]) && !there(out + mine)) {
            // only a name GBK can carry whole, or "?" would stand for a character
            const QByteArray gbk = encodeGbk(parts[i]);
            // The GBK bytes are used only if they decode back to the part and that spelling
            // exists; otherwise the UTF-8 bytes are kept.
            if (gbkText(gbk) == parts[i] && there(out + gbk)) {
                out += gbk;
                continue;
            }
        }
        out += mine;
    }
    return out;
}

bool exists(const QString& nativePath)
{
    // stat follows links, unlike the lstat used while choosing spellings, so a dangling link does
    // not exist here.
    struct stat st;
    return !nativePath.isEmpty() && ::stat(nativeName(nativePath).constData(), &st) == 0;
}

} // namespace kelvor::paths
