// Zone change of an arbitrary ASCII DXF: the target appears only when the
// whole file converted, and then with as many lines as the source; cut into
// tiny chunks on three threads, the outcome and the bytes are the same.
#include "coords/zone_change.h"
#include "fuzz_support.h"

#include <QFile>
#include <QStringDecoder>

using namespace kelvor;

KELVOR_FUZZ_INIT

KELVOR_FUZZ_TARGET(data, size)
{
    fuzz::Home& home = fuzz::Home::fresh();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString source = home.put(QStringLiteral("d:\\in.dxf"), bytes);
    const QString target = fuzz::Home::absent(QStringLiteral("d:\\out.dxf"));

    coords::ZoneForm form;
    form.sourceMeridian = QStringLiteral("117");
    form.targetMeridian = QStringLiteral("120");
    auto convert = [&](const QString& to, const coords::DxfSplit& split, QString& failure) {
        try {
            coords::convertDxfZone(source, to, 117, 120, form.projection(), nullptr, split);
            return true;
        } catch (const coords::FileLineError& e) {
            failure = e.message();
        } catch (const RunError& e) {
            failure = e.description();
        }
        return false;
    };
    QString failure, splitFailure;
    const bool converted = convert(target, {}, failure);
    const QString splitTarget = fuzz::Home::absent(QStringLiteral("d:\\split.dxf"));
    const bool splitConverted = convert(splitTarget, {.chunkBytes = 7, .threads = 3}, splitFailure);
    if (converted != splitConverted || failure != splitFailure)
        fuzz::finding("cut into chunks, the conversion ends otherwise");
    if (converted != QFile::exists(target))
        fuzz::finding("the target's existence does not match the outcome");
    if (converted) {
        // Only value texts change; every line end is kept.
        QFile f(target);
        const QByteArray out = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // A UTF-16 source is written as UTF-8: its line ends count as characters.
        const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
        const QString text = utf16 ? QStringDecoder(bytes.startsWith("\xFF") ? QStringDecoder::Utf16LE
                                                                           : QStringDecoder::Utf16BE)(bytes.mid(2))
                                   : QString();
        const qsizetype lf = utf16 ? text.count(u'\n') : bytes.count('\n');
        const qsizetype cr = utf16 ? text.count(u'\r') : bytes.count('\r');
        if (out.count('\n') != lf || out.count('\r') != cr)
            fuzz::finding("the target's lines differ from the source's");
        QFile g(splitTarget);
        if (!g.open(QIODevice::ReadOnly) || g.readAll() != out)
            fuzz::finding("cut into chunks, the conversion writes other bytes");
    }
    return 0;
}
