// TXT文件转换 over an arbitrary "d:\1.txt": "d:\2.txt" is written whole or
// not touched.
#include "coords/zone_change.h"
#include "fuzz_support.h"

#include <QFile>

using namespace kelvor;

// Seeds the output with the bytes old, runs the text zone change between meridians 117 and 120,
// then checks that the output still exists and that any change came with a shown window or a
// message.
KELVOR_FUZZ_INIT

KELVOR_FUZZ_TARGET(data, size)
{
    fuzz::Home& home = fuzz::Home::fresh();
    home.put(QStringLiteral("d:\\1.txt"), fuzz::bytesOf(data, size));
    const QString out = home.put(QStringLiteral("d:\\2.txt"), QByteArray("old"));

    coords::ZoneForm form;
    form.sourceMeridian = QStringLiteral("117");
    form.targetMeridian = QStringLiteral("120");
    coords::textZoneChange(home.context, form);
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        fuzz::finding("the old output vanished");
    const QByteArray now = f.readAll();
    // Unchanged bytes pass silently; changed bytes need some word to the user.
    if (now != "old" && home.ui.textWindowFiles().isEmpty() && home.ui.messages().isEmpty())
        fuzz::finding("the output changed without a word");
    return 0;
}
