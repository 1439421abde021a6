/*
 * Builds a document with the requested number of entities that comes out the same on every run:
 * eight layers, a one-circle gc200 block, then 40 m sites filled row by row across a square grid.
 * Entities are created only through Sheet's add, which counts its budget down, so the last site
 * can stop part way. One fixed-seed generator is stepped in creation order, so every position
 * depends on all the calls made before it.
 */
#include "survey_sheet.h"

#include <cmath>

namespace kelvor::test {

namespace {

constexpr double kSite = 40;   // metres a side
constexpr int kPerSite = 40;   // entities
constexpr double kX0 = 500000, kY0 = 2530000;

// The same numbers on every machine (the standard distributions are not).
struct Random {
    unsigned long long state = 20261211;
    double next() // 0 .. 1
    {
        // A 64-bit linear congruential step; the top 53 bits of the state then fill a double's
        // mantissa exactly, giving a value in [0, 1).
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    }
    double in(double from, double to) { return from + (to - from) * next(); }
};

class Sheet {
public:
    Sheet(cad::Document& doc, int entities, SheetTexts texts)
        : doc_(doc)
        , ms_(doc.ModelSpace())
        , left_(entities)
        , texts_(texts)
    {
    }
    bool full() const { return left_ <= 0; }

    // A full site adds 1+1+3+16+1+2+8+4+2+2 = 40 entities, the kPerSite by which surveySheet sizes
    // the grid.
    void site(double x, double y, int number)
    {
        const double w = r_.in(10, 14), h = r_.in(8, 12);
        add("JMD", [&] {
            // With w from 10 to 14 and h from 8 to 12, the building always covers x+5..x+15 and
            // y+5..y+13, and never reaches past y+17.
            cad::Entity* e = ms_.AddLightWeightPolyline({x + 5, y + 5, x + 5 + w, y + 5, x + 5 + w, y + 5 + h, x + 5, y + 5 + h});
            e->setClosed(true);
            return coded(e, "141101");
        });
        add("JMD", [&] { return ms_.AddText(note(QStringLiteral("砼%1"), QStringLiteral("C%1")).arg(1 + number % 6), {x + 5 + w / 2, y + 5 + h / 2, 0}, 2); });
        for (int i = 0; i < 3; ++i)
            add("GCD", [&] { return heightPoint(x + r_.in(2, 38), y + r_.in(20, 28)); });
        for (int i = 0; i < 16; ++i) // fences, ticks, steps: in the open part of the site
            add(i % 2 ? "ASSIST" : "DLSS", [&] {
                const double ax = x + r_.in(21, 37), ay = y + r_.in(3, 27), a = r_.in(0, 2 * M_PI), l = r_.in(1, 3);
                return ms_.AddLine({ax, ay, 0}, {ax + l * std::cos(a), ay + l * std::sin(a), 0});
            });
        add("DLSS", [&] { // the road edge, joined to the next site's
            // Starts at the site's left edge and ends at its right edge, both at about y+1, so
            // neighbouring sites in a row meet end to end.
            return coded(ms_.AddLightWeightPolyline({x, y + 1, x + 13, y + 1.2, x + 27, y + 0.8, x + kSite, y + 1}), "164301");
        });
        for (int i = 0; i < 2; ++i)
            add("DGX", [&] {
                std::vector<double> xy;
                for (int k = 0; k < 8; ++k)
                    xy.insert(xy.end(), {x + 2 + k * 5, y + 31 + 3 * i + r_.in(-0.8, 0.8)});
                return coded(ms_.AddLightWeightPolyline(xy), "201101");
            });
        for (int i = 0; i < 8; ++i)
            add("ZJ", [&] {
                return ms_.AddText(i % 2 ? note(QStringLiteral("张家村"), QStringLiteral("ZJC")) : note(QStringLiteral("菜地"), QStringLiteral("CD")),
                                   {x + r_.in(21, 37), y + r_.in(3, 27), 0}, 2.5);
            });
        for (int i = 0; i < 4; ++i)
            add("KZD", [&] { return ms_.AddPoint({x + r_.in(21, 37), y + r_.in(3, 27), r_.in(10, 20)}); });
        for (int i = 0; i < 2; ++i)
            add("ZBTZ", [&] { return ms_.AddCircle({x + r_.in(21, 37), y + r_.in(3, 27), 0}, 0.3); });
        for (int i = 0; i < 2; ++i)
            add("ZBTZ", [&] { return ms_.AddArc({x + r_.in(21, 37), y + r_.in(3, 27), 0}, 0.8, 0, M_PI); });
    }

private:
    QString note(const QString& chinese, const QString& plain) const
    {
        return texts_ == SheetTexts::Plain ? plain : chinese;
    }
    // A feature code in the extended data, on the Chinese sheet.
    cad::Entity* coded(cad::Entity* e, const char* code)
    {
        // Group 1001 names the application and group 1000 carries the code as a string, the usual
        // extended-data layout.
        if (texts_ == SheetTexts::Chinese)
            e->SetXData({cad::xstr(1001, "SOUTH"), cad::xstr(1000, QString::fromLatin1(code))});
        return e;
    }

    template <class F>
    void add(const char* layer, F&& make)
    {
        // make runs only while budget remains, so no entity is created past the requested count.
        if (left_ <= 0)
            return;
        make()->setLayer(QString::fromLatin1(layer));
        --left_;
    }

    cad::Entity* heightPoint(double x, double y)
    {
        const double z = 10 + r_.in(0, 30);
        cad::Entity* e = ms_.InsertBlock({x, y, z}, QStringLiteral("gc200"), 1, 1, 1, 0);
        const QString value = QString::number(z, 'f', 2);
        // The attribute is given as DXF group pairs: layer 8, position 10/20/30 set 0.8 m right of
        // the insert, height 40, value 1, tag 2 and flags 70.
        e->data().rareMut().partsMut().attribs.push_back({{8, QStringLiteral("GCD")}, {100, QStringLiteral("AcDbText")},
                                               {10, QString::number(x + 0.8, 'f', 3)},
                                               {20, QString::number(y, 'f', 3)}, {30, value},
                                               {40, QStringLiteral("2")}, {1, value},
                                               {100, QStringLiteral("AcDbAttribute")}, {2, QStringLiteral("GC")},
                                               {70, QStringLiteral("0")}});
        // The attribute went straight into the entity's data, so the document is told of the
        // change here.
        doc_.entityChanged(e);
        return e;
    }

    cad::Document& doc_;
    cad::Block& ms_;
    int left_;
    SheetTexts texts_;
    Random r_;
};

} // namespace

SurveySheet surveySheet(int entities, SheetTexts texts)
{
    SurveySheet out;
    out.doc = std::make_unique<cad::Document>();
    cad::Document& doc = *out.doc;
    for (const char* l : {"JMD", "GCD", "ASSIST", "DLSS", "DGX", "ZJ", "KZD", "ZBTZ"})
        doc.Layers().Add(QString::fromLatin1(l));
    cad::Block& symbol = doc.BlocksAdd({0, 0, 0}, QStringLiteral("gc200"));
    symbol.AddCircle({0, 0, 0}, 0.5);
    doc.reserveEntities(size_t(std::max(0, entities)) + 16);
    // For 1000 entities: 25 sites, side 5, middle 5*2+2 = 12, which is column 2, row 2, with its
    // corner at (500080, 2530080).
    const int sites = (std::max(0, entities) + kPerSite - 1) / kPerSite;
    const int side = std::max(1, int(std::ceil(std::sqrt(double(sites)))));
    Sheet sheet(doc, entities, texts);
    // A count of zero or less leaves the sheet full at once, so no site is laid.
    for (int i = 0; !sheet.full(); ++i)
        sheet.site(kX0 + (i % side) * kSite, kY0 + (i / side) * kSite, i);
    const int middle = std::min(sites - 1, side * (side / 2) + side / 2);
    const double mx = kX0 + (middle % side) * kSite, my = kY0 + (middle / side) * kSite;
    // Open ground at (x+10, y+24) lies above the building, whose top is at most y+17, and below
    // the contours, which start at y+30.2. The building is the only closed polyline, so this point
    // sits in no closed region.
    out.openGround = {mx + 10, my + 24, 0};
    out.insideBuilding = {mx + 7, my + 7, 0};
    return out;
}

} // namespace kelvor::test
