#pragma once
// The survey-like drawing the CAD host's benchmarks share: lines, polylines,
// texts and points spread over a 10 km square, on five layers; a fifth of
// the lines and polylines dashed, the points drawn as circled crosses
// (PDMODE 34). KELVOR_BENCH_ENTITIES makes it smaller (CI runs each
// benchmark once on a small one, only to keep them building and running).
#include "cad/cad.h"

#include <QByteArray>
#include <memory>

namespace kelvor::bench {

// The same spread of coordinates in every run: 0 to 10,000 m by millimetres.
struct Scatter {
    unsigned seed = 12345;
    double operator()()
    {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) % 10000000) / 1000.0;
    }
};

inline const int kEntities = [] {
    const int n = qEnvironmentVariableIntValue("KELVOR_BENCH_ENTITIES");
    return n > 0 ? n : 200000;
}();

struct DrawingOptions {
    bool colouredLayers = false; // layer colours 1 to 5, else the default
    bool cassCodes = false;      // a fifth of the entities with CASS codes
    bool notes = false;          // the texts as multi-line notes, wrapped and coded
    int entities = kEntities;
};

// Fills an empty drawing (one of a host, say) with the entities.
inline void fillBigDrawing(cad::Document* d, DrawingOptions options)
{
    using namespace kelvor::cad;
    const QString layers[] = {"JMD", "dgx", "tk", "ASSIST", "ZBTZ"};
    int colour = 1;
    for (const QString& l : layers) {
        Layer& added = d->Layers().Add(l);
        if (options.colouredLayers)
            added.Color = colour++;
    }
    d->Linetypes().Add(QStringLiteral("DASHED")).pattern = {1.2, -0.6};
    d->SetVariable(QStringLiteral("PDMODE"), 34);
    d->SetVariable(QStringLiteral("PDSIZE"), 0.5);
    Block& ms = d->ModelSpace();
    Scatter rnd;
    for (int i = 0; i < options.entities; ++i) {
        const double x = 534000 + rnd(), y = 2551000 + rnd();
        Entity* e = nullptr;
        switch (i % 4) {
        case 0: e = ms.AddLine({x, y, 0}, {x + 5, y + 3, 0}); break;
        case 1: e = ms.AddLightWeightPolyline({x, y, x + 10, y, x + 10, y + 8, x, y + 8}); break;
        case 2:
            e = options.notes ? ms.AddMText({x, y, 0}, 14,
                                            QStringLiteral("{\\C1;J%1} 砖混 2层 房屋\\P面积 %2.5 m\\S2^;").arg(i).arg(i % 700))
                              : ms.AddText(QStringLiteral("房屋%1").arg(i), {x, y, 0}, 2);
            break;
        default: e = ms.AddPoint({x, y, 12.5}); break;
        }
        e->setLayer(layers[i % 5]);
        if (i % 4 < 2 && i % 10 < 2) // a fifth of the lines and polylines
            e->setLinetype(QStringLiteral("DASHED"));
        if (options.cassCodes && i % 5 == 0)
            e->SetXData({xstr(1001, "South"), xstr(1000, "141111")});
    }
}

// A sheet of notes alone, spread as the big drawing's entities are: each
// 2.5 high in a box 30 wide, where it wraps onto four lines in Chinese
// (chinese), five in English of about the same length; as single-line
// texts of the same strings (asTexts), which nothing wraps. Their numbers
// are six digits at any count, so that a larger sheet is more of the same
// notes, not longer ones that wrap onto more lines.
inline std::unique_ptr<cad::Document> noteSheet(int count, bool chinese, bool asTexts = false)
{
    using namespace kelvor::cad;
    auto d = std::make_unique<cad::Document>();
    Block& ms = d->ModelSpace();
    Scatter rnd;
    for (int i = 0; i < count; ++i) {
        const double x = 534000 + rnd(), y = 2551000 + rnd();
        const QString number = QStringLiteral("%1").arg(i, 6, 10, QChar(u'0'));
        const QString note = chinese
            ? QStringLiteral("J%1号宗地界址点经外业实测，内业平差计算检查无误，面积%2.5平方米").arg(number).arg(i % 700)
            : QStringLiteral("Parcel J%1 marks surveyed, adjusted and checked, area %2.5 sq m").arg(number).arg(i % 700);
        if (asTexts) {
            ms.AddText(note, {x, y, 0}, 2.5);
        } else {
            Entity* e = ms.AddMText({x, y, 0}, 30, note);
            e->setHeight(2.5);
        }
    }
    return d;
}

inline std::unique_ptr<cad::Document> bigDrawing(DrawingOptions options)
{
    auto d = std::make_unique<cad::Document>();
    fillBigDrawing(d.get(), options);
    return d;
}

// A sheet of many layers as a file holds it: `layers` layers, each in a
// true colour of its own (420) beside its colour index, and one line on
// each, spread as the big drawing's entities are.
inline QByteArray manyLayersDxf(int layers)
{
    QByteArray dxf;
    auto put = [&dxf](int code, const QByteArray& value) {
        dxf += QByteArray::number(code).rightJustified(3, ' ') + "\r\n" + value + "\r\n";
    };
    put(0, "SECTION");
    put(2, "TABLES");
    put(0, "TABLE");
    put(2, "LAYER");
    put(70, QByteArray::number(layers));
    for (int i = 0; i < layers; ++i) {
        put(0, "LAYER");
        put(2, "L" + QByteArray::number(i));
        put(70, "0");
        put(62, QByteArray::number(1 + i % 254));
        put(420, QByteArray::number((i * 2654435761u) & 0xffffff));
        put(6, "CONTINUOUS");
    }
    put(0, "ENDTAB");
    put(0, "ENDSEC");
    put(0, "SECTION");
    put(2, "ENTITIES");
    Scatter rnd;
    auto num = [](double v) { return QByteArray::number(v, 'f', 3); };
    for (int i = 0; i < layers; ++i) {
        const double x = 534000 + rnd(), y = 2551000 + rnd();
        put(0, "LINE");
        put(8, "L" + QByteArray::number(i));
        for (auto [c, v] : {std::pair{10, x}, {20, y}, {11, x + 5}, {21, y + 3}})
            put(c, num(v));
    }
    put(0, "ENDSEC");
    put(0, "EOF");
    return dxf;
}

} // namespace kelvor::bench
