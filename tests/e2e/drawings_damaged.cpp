// damaged_*.dxf: a small site as drawings arrive from elsewhere: cut short in
// transfer, with a UTF-8 mark before the first group, with 0x1A after EOF
// (as older exporters end a file), and with its names in UTF-8 under a
// header that declares ANSI_936 (as scripts write them).
#include "cad/dxf/dxf.h"
#include "cad/model/document.h"
#include "cad/model/entity.h"
#include "platform/text_file.h"

#include <QDir>

using namespace kelvor;

void writeBytes(const QString& path, const QByteArray& bytes); // drawings_sweep.cpp

void damagedDrawings(const QDir& folder)
{
    cad::Document doc;
    doc.Layers().Add(QStringLiteral("房屋"));
    cad::Block& ms = doc.ModelSpace();
    const double x0 = 496500, y0 = 2532100;
    cad::Entity* house = ms.AddLightWeightPolyline({x0, y0, x0 + 20, y0, x0 + 20, y0 + 12, x0, y0 + 12});
    house->setClosed(true);
    house->setLayer(QStringLiteral("房屋"));
    ms.AddText(QStringLiteral("砖房"), {x0 + 8, y0 + 5, 0}, 2)->setLayer(QStringLiteral("房屋"));
    ms.AddLine({x0 + 40, y0, 0}, {x0 + 60, y0 + 10, 0});
    const QByteArray good = cad::dxfBytes(doc);
    writeBytes(folder.filePath(QStringLiteral("damaged_cut_short.dxf")), good.left(good.size() * 2 / 3));
    writeBytes(folder.filePath(QStringLiteral("damaged_byte_order_mark.dxf")), "\xEF\xBB\xBF" + good);
    writeBytes(folder.filePath(QStringLiteral("damaged_eof_1a.dxf")), good + '\x1A');
    QByteArray utf8 = good;
    for (const QString& name : {QStringLiteral("房屋"), QStringLiteral("砖房")})
        utf8.replace(encodeGbk(name), name.toUtf8());
    writeBytes(folder.filePath(QStringLiteral("damaged_utf8_names.dxf")), utf8);
}
