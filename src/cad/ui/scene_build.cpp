#include "cad/ui/scene_build.h"

#include "cad/model/document.h"
#include "cad/model/entity_draw.h"
#include "cad/model/entity_kinds.h"
#include "cad/model/text_layout.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

namespace kelvor {

namespace {

QRgb aciShade(int aci)
{
    static const QRgb base[10] = {qRgb(0, 0, 0),       qRgb(255, 0, 0),   qRgb(255, 255, 0), qRgb(0, 255, 0),
                                  qRgb(0, 255, 255),   qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(255, 255, 255),
                                  qRgb(128, 128, 128), qRgb(192, 192, 192)};
    if (aci < 10)
        return base[aci];
    if (aci >= 250 && aci <= 255) {
        static const int grey[6] = {51, 91, 132, 173, 214, 255};
        return qRgb(grey[aci - 250], grey[aci - 250], grey[aci - 250]);
    }
    // 10..249: 24 hues of 15 degrees; the last digit steps the value down in
    // pairs, odd digits are the pale half-saturated shade
    static const double value[5] = {255, 204, 153, 127, 76};
    const double hue = ((aci / 10) - 1) * 15.0;
    const double v = value[(aci % 10) / 2];
    const double low = (aci % 2) ? v * 0.5 : 0;
    auto channel = [&](double offset) {
        double h = std::fmod(hue + offset, 360.0);
        // 1 on [-60, 60] around the channel's own hue, ramps over 60 degrees
        double d = std::abs(h > 180 ? h - 360 : h);
        double f = d <= 60 ? 1 : (d >= 120 ? 0 : (120 - d) / 60);
        return int(low + (v - low) * f);
    };
    return qRgb(channel(0), channel(-120), channel(-240));
}

} // namespace

// Each entity's colour is looked up here: worked out once for every index.
QRgb aciColour(int aci)
{
    static const std::array<QRgb, 256> shades = [] {
        std::array<QRgb, 256> all{};
        for (int i = 0; i < 256; ++i)
            all[size_t(i)] = aciShade(i);
        return all;
    }();
    aci = std::abs(aci);
    return aci > 255 ? shades[7] : shades[size_t(aci)];
}

namespace scene {

using cad::Box;
using cad::Entity;
using cad::EntityKind;
using cad::Point;
using cad::Pt2;

namespace {

using Map = cad::PlaneMap;

// A raster image's picture: the file as the drawing names it (through the
// path service), else the file of that name beside the drawing. Read once
// while the file stays as it was.
QImage pictureOf(cad::Document& doc, const QString& name)
{
    struct Cached {
        QDateTime stamp;
        QImage image;
    };
    static QHash<QString, Cached> cache;
    QString file = paths::resolve(name);
    if (!QFileInfo::exists(file) && !doc.Path().isEmpty())
        file = QDir(doc.Path()).filePath(QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName());
    const QFileInfo fi(file);
    if (!fi.exists())
        return {};
    auto it = cache.find(fi.absoluteFilePath());
    if (it == cache.end() || it->stamp != fi.lastModified()) {
        QImageReader reader(fi.absoluteFilePath());
        reader.setAutoTransform(true);
        it = cache.insert(fi.absoluteFilePath(), Cached{fi.lastModified(), reader.read()});
    }
    return it->image;
}

} // namespace

namespace {

std::optional<QRgb> asRgb(std::optional<quint32> v)
{
    return v ? std::optional<QRgb>(qRgb(int(*v >> 16) & 0xff, int(*v >> 8) & 0xff, int(*v) & 0xff)) : std::nullopt;
}

} // namespace

std::optional<QRgb> trueColour(const cad::KeptGroups& kept, bool common)
{
    return asRgb(cad::keptTrueColour(kept, common));
}

std::optional<QRgb> trueColour(const cad::Entity& e)
{
    const cad::Entity::Data& d = e.data();
    if (!d.hasRare())
        return std::nullopt;
    for (const cad::KeptInPlace& k : d.rare().kept)
        if (k.group.code == 420)
            return asRgb(cad::trueColourValue(k.group.value));
    return e.kind() == EntityKind::Foreign ? asRgb(cad::keptTrueColour(d.rare().foreignBody, true)) : std::nullopt;
}

namespace {

// What every item is built with besides the layers, hashed onto their part:
// linetype scale and patterns, image frames.
quint64 restPrint(cad::Document& doc, quint64 h)
{
    const auto mix = [&h](quint64 v) { h = (h ^ v) * 1099511628211ull; };
    mix(qHash(doc.GetVariable(QStringLiteral("LTSCALE")).toDouble()));
    mix(quint64(doc.GetVariable(QStringLiteral("IMAGEFRAME")).toInt() + 13));
    mix(quint64(doc.GetVariable(QStringLiteral("FILLMODE")).toInt() + 17));
    for (const cad::Linetype& t : std::as_const(doc.Linetypes()).items()) {
        mix(qHash(t.Name));
        for (double d : t.pattern)
            mix(qHash(d));
    }
    return h;
}

} // namespace

Layers::Layers(cad::Document& doc, bool paper)
    : looks(std::as_const(doc).layerLooks())
    , table(std::as_const(doc).Layers())
    , paper(paper)
{
    print = restPrint(doc, looks.print);
    const double ltscale = doc.GetVariable(QStringLiteral("LTSCALE")).toDouble();
    for (const cad::Linetype& t : std::as_const(doc.Linetypes()).items()) {
        std::vector<double> pattern;
        for (double d : t.pattern)
            pattern.push_back(d * (ltscale > 0 ? ltscale : 1));
        if (std::any_of(pattern.begin(), pattern.end(), [](double d) { return d < 0; })) {
            patterns.insert(t.Name.toUpper(), std::move(pattern)); // without a gap it is drawn solid
            std::vector<DashText> x = dashTexts(doc, t, ltscale > 0 ? ltscale : 1);
            if (!x.empty())
                texts.insert(t.Name.toUpper(), std::move(x));
        }
    }
    frames = doc.GetVariable(QStringLiteral("IMAGEFRAME")).toInt() != 0;
    fills = doc.GetVariable(QStringLiteral("FILLMODE")).toInt() != 0;
}

// The layer's record is not read: only its linetype's name is handed on.
Layers::L Layers::lookOf(const cad::LayerLook* k) const
{
    if (!k)
        return {};
    const QRgb colour = k->hasRgb ? qRgb(int(k->rgb >> 16) & 0xff, int(k->rgb >> 8) & 0xff, int(k->rgb) & 0xff)
                                  : aciColour(k->aci);
    return {k->aci, k->shown && (!paper || k->plots), &table.items()[size_t(k - looks.all.data())].Linetype, colour};
}

Layers::L Layers::of(cad::EntityName name) const
{
    if (const cad::LayerLook* k = looks.of(name.id))
        return lookOf(k);
    return of(name.text()); // spelt otherwise than the table does, or a name new since the looks were taken
}

Layers::L Layers::of(const QString& name) const
{
    const cad::Layer* l = table.find(name);
    return lookOf(l ? &looks.all[size_t(l - table.items().data())] : nullptr);
}

quint64 layerFingerprint(cad::Document& doc)
{
    return restPrint(doc, std::as_const(doc).layerLooks().print);
}

namespace {

// Builds one top-level entity's item: each entity's row tells it what the
// entity is made of, and it resolves colours and linetypes, maps block
// contents into place and keeps within its budgets.
struct Builder final : cad::DrawSink {
    // Primitives one entity may bring, and the part of a reference's size
    // below which its nested references are not opened (a pixel at a zoom of
    // a thousand on a screen's width of it).
    static constexpr size_t kPrimitiveBudget = 100000;
    static constexpr double kTinyPart = 1e-6;

    // The entity being drawn: where, in what colour, and what it hands down
    // to what it contains (its layer, depth, pattern and the pattern's texts).
    struct Piece {
        Map t;
        QRgb colour = 0;
        cad::EntityName layer;
        int depth = 0;
        std::vector<double> dashes; // drawing units; empty: solid
        std::vector<DashText> texts; // of a complex linetype
        Map outer; // t without the entity's own plane
    };

    Builder(cad::Document& doc, const Layers& layers, Item& item, QStringList& said, bool later,
            const Fineness& fineness, const Box* filed, bool curvesLater)
        : doc(doc)
        , layers(layers)
        , item(item)
        , said(said)
        , later(later)
        , fineness(fineness)
        , filed(filed)
        , curvesLater(curvesLater)
    {
    }

    cad::Document& doc;
    const Layers& layers;
    Item& item;
    QStringList& said;
    const bool later; // a top-level pattern hatch's strokes left for later
    const Fineness& fineness;
    const Box* const filed; // the item's box, known: its curves are not bounded
    const bool curvesLater; // before a view, curves bounded by their entities' boxes
    Piece cur;
    double tiny = 0; // drawing units: references smaller show as their box

    // Points in t's coordinates, or already placed (its dashes are still t's).
    void path(const std::vector<Pt2>& pts, bool closed, QRgb colour, const Map& t, bool placed = false)
    {
        if (pts.empty())
            return;
        Prim p;
        p.kind = pts.size() == 1 ? Prim::Dot : Prim::Path;
        p.closed = closed && pts.size() > 2;
        p.colour = colour;
        p.first = quint32(item.pts.size());
        if (item.pts.empty()) // most items are one path: made in one piece
            item.pts.reserve(pts.size());
        for (const Pt2& q : pts) {
            const Pt2 w = placed ? q : t.at(q.x, q.y);
            item.pts.push_back(w);
            item.box.add(w.x, w.y);
        }
        p.count = quint32(pts.size());
        if (!cur.dashes.empty() && pts.size() > 1) {
            std::vector<double> scaled = cur.dashes;
            for (double& d : scaled)
                d *= t.lengthScale();
            p.pattern = int(item.rareParts().patterns.size());
            item.rareParts().patterns.push_back(std::move(scaled));
            std::vector<DashText> texts = cur.texts;
            for (DashText& x : texts) {
                x.height *= t.lengthScale();
                x.dx *= t.lengthScale();
                x.dy *= t.lengthScale();
            }
            item.fixed = item.fixed || std::any_of(texts.begin(), texts.end(), [](const DashText& x) { return x.absolute; });
            item.rareParts().patternTexts.push_back(std::move(texts));
        }
        item.prims.push_back(p);
    }

    static bool isByBlock(const QString& linetype)
    {
        return linetype.compare(QLatin1String("ByBlock"), Qt::CaseInsensitive) == 0;
    }
    // The linetype an entity draws with when not ByBlock: its own, or its
    // layer's for ByLayer; upper case, as the tables are keyed.
    QString linetypeKey(const QString& linetype, cad::EntityName layer) const
    {
        const bool byLayer = linetype.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) == 0;
        static const QString continuous = QStringLiteral("Continuous");
        const QString* own = byLayer ? layers.of(layer).linetype : &linetype;
        return (own ? *own : continuous).toUpper();
    }

    // The pattern of a linetype name as the entity resolves it: its own,
    // its layer's for ByLayer, the inserting reference's for ByBlock.
    std::vector<double> patternOf(const QString& linetype, cad::EntityName layer, const std::vector<double>& byBlock,
                                  double scale) const
    {
        if (isByBlock(linetype))
            return byBlock;
        if (layers.patterns.isEmpty()) // a drawing without dashes: nothing to look up
            return {};
        std::vector<double> p = layers.patterns.value(linetypeKey(linetype, layer));
        for (double& d : p)
            d *= scale;
        return p;
    }

    // The texts of the same linetype, resolved and scaled the same way.
    std::vector<DashText> textsOf(const QString& linetype, cad::EntityName layer,
                                                const std::vector<DashText>& byBlock,
                                                double scale) const
    {
        if (isByBlock(linetype))
            return byBlock;
        std::vector<DashText> x = layers.texts.value(linetypeKey(linetype, layer));
        for (DashText& e : x) {
            e.height *= scale;
            e.dx *= scale;
            e.dy *= scale;
        }
        return x;
    }

    void fill(const std::vector<Pt2>& pts, QRgb colour)
    {
        Prim p;
        p.kind = Prim::Fill;
        p.closed = true;
        p.colour = colour;
        p.first = quint32(item.pts.size());
        for (const Pt2& q : pts) {
            item.pts.push_back(q);
            item.box.add(q.x, q.y);
        }
        p.count = quint32(pts.size());
        item.prims.push_back(p);
    }

    // The first run's letters are shared with the text they came from;
    // later ones follow them in the item's letters.
    void textRun(const QString& s, double w, double h, const Map& local, const Map& t, QRgb colour)
    {
        if (s.isEmpty() || h <= 0)
            return;
        QString& letters = item.texts.letters();
        const quint32 from = quint32(letters.size());
        if (letters.isEmpty())
            letters = s;
        else
            letters.append(s);
        placeRun(from, s, w, h, local, t, colour);
    }
    // A run of letters placed at `from` in the item's.
    void placeRun(quint32 from, QStringView s, double w, double h, const Map& local, const Map& t, QRgb colour)
    {
        const Map m = t.then(local);
        TextRun run;
        run.from = from;
        run.size = quint32(s.size());
        run.w = w > 0 ? w : h * cad::textUnits(s);
        run.h = h;
        run.m[0] = m.a;
        run.m[1] = m.b;
        run.m[2] = m.c;
        run.m[3] = m.d;
        run.m[4] = m.tx;
        run.m[5] = m.ty;
        for (auto [u, v] : {std::pair{0.0, 0.0}, {run.w, 0.0}, {run.w, h}, {0.0, h}}) {
            const Pt2 q = m.at(u, v);
            item.box.add(q.x, q.y);
        }
        Prim p;
        p.kind = Prim::Text;
        p.colour = colour;
        p.text = int(item.texts.size());
        item.texts.push_back(run);
        item.prims.push_back(p);
    }

    void placeText(const cad::TextLine& l, const Map& t, QRgb colour)
    {
        textRun(l.text, l.w, l.h, l.frame(), t, colour);
    }

    // Tapering segments: one filled band each.
    void taperedBands(const std::vector<cad::Vertex>& v, size_t segs, QRgb colour, const Map& t)
    {
        for (size_t i = 0; i < segs; ++i) {
            const cad::Vertex& a = v[i];
            const cad::Vertex& b = v[(i + 1) % v.size()];
            std::vector<Pt2> centre{{a.x, a.y}};
            cad::appendBulgeArc(centre, {a.x, a.y}, {b.x, b.y}, a.bulge);
            std::vector<Pt2> world;
            for (const Pt2& q : centre)
                world.push_back(t.at(q.x, q.y));
            const double k = t.lengthScale();
            std::vector<Pt2> left, right;
            for (size_t j = 0; j < world.size(); ++j) {
                const Pt2& p0 = world[j > 0 ? j - 1 : 0];
                const Pt2& p1 = world[j + 1 < world.size() ? j + 1 : j];
                double dx = p1.x - p0.x, dy = p1.y - p0.y;
                const double len = std::hypot(dx, dy);
                if (len <= 0)
                    continue;
                dx /= len;
                dy /= len;
                const double f = world.size() > 1 ? double(j) / double(world.size() - 1) : 0;
                const double half = (a.startWidth + (a.endWidth - a.startWidth) * f) * k / 2;
                left.push_back({world[j].x - dy * half, world[j].y + dx * half});
                right.push_back({world[j].x + dy * half, world[j].y - dx * half});
            }
            if (left.size() < 2) {
                continue;
            }
            std::vector<Pt2> band = left;
            band.insert(band.end(), right.rbegin(), right.rend());
            fill(band, colour);
        }
    }

    void add(Entity* e, const Map& t, cad::EntityName parentLayer, QRgb parentColour, int depth,
             const std::vector<double>& parentDashes = {},
             const std::vector<DashText>& parentTexts = {})
    {
        if (!e->Visible() || e->isErased())
            return;
        cad::EntityName layerName = e->layerName();
        if (depth > 0 && layerName == cad::EntityName{0}) // "0"
            layerName = parentLayer;
        const Layers::L l = layers.of(layerName);
        if (!l.shown)
            return;
        const int aci = e->Color();
        const std::optional<QRgb> own = trueColour(*e);
        const QRgb colour = own                      ? *own
            : aci == cad::ColorByLayer                ? l.colour
            : aci == cad::ColorByBlock                ? (depth > 0 ? parentColour : aciColour(7))
                                                      : aciColour(aci);
        const double ltscale = e->data().ltscale;
        // the parent's parts are read before its piece is put aside
        const std::optional<Map> plane = cad::objectPlane(*e);
        Piece p{plane ? t.then(*plane) : t, colour, layerName, depth,
                patternOf(e->Linetype(), layerName, parentDashes, ltscale), {}, t};
        if (!p.dashes.empty())
            p.texts = textsOf(e->Linetype(), layerName, parentTexts, ltscale);
        std::swap(cur, p);
        cad::rowOf(*e).draw(*e, *this);
        std::swap(cur, p);
    }

    // --- what the rows draw with, in the entity's coordinates

    void path(const std::vector<Pt2>& pts, bool closed) override { path(pts, closed, cur.colour, cur.t); }

    // Flattened in place (a map of the plane takes a curve's control points
    // where it takes its points) as finely as the view asks; boxed to its
    // extremes, which no flattening changes. Before any view, only bounded
    // and drawn as its ends: the first view flattens it.
    void curve(const cad::geom::Nurbs& c) override
    {
        const Map& t = cur.t;
        const bool plain = t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.tx == 0 && t.ty == 0;
        cad::geom::Nurbs moved;
        if (!plain) {
            moved = c;
            for (Pt2& q : moved.controls)
                q = t.at(q.x, q.y);
        }
        const cad::geom::Nurbs& placed = plain ? c : moved;
        // kept from curve to curve: a sheet of them is flattened in the room of its largest
        thread_local std::vector<Pt2> flat;
        flat.clear();
        Box box;
        if (fineness.seen) {
            cad::geom::flatten(placed, fineness.tol(), fineness.sharp, flat, filed ? nullptr : &box);
            item.fineStep = qint16(fineness.step);
        } else {
            box = cad::geom::curveBox(placed);
            if (const std::optional<std::pair<Pt2, Pt2>> ends = cad::geom::curveEnds(placed))
                flat.assign({ends->first, ends->second});
        }
        path(flat, false, cur.colour, t, true);
        item.box.add(box);
        item.curved = true;
    }

    // Before any view, a curve its entity's box holds is bounded by that
    // box, placed, and shows as a dot at its middle: a sheet of them is
    // read once, when first shown, and its extremes measured only where
    // they make the extents or a dot's place.
    bool curveLater(const Box& holds) override
    {
        if (!curvesLater || fineness.seen || !holds.valid() || !holds.finite())
            return false;
        const Map& t = cur.outer;
        Box placed;
        for (const Pt2& q : {Pt2{holds.minX, holds.minY}, Pt2{holds.maxX, holds.minY}, Pt2{holds.maxX, holds.maxY},
                             Pt2{holds.minX, holds.maxY}}) {
            const Pt2 w = t.at(q.x, q.y);
            placed.add(w.x, w.y);
        }
        path({{(placed.minX + placed.maxX) / 2, (placed.minY + placed.maxY) / 2}}, false, cur.colour, t, true);
        item.box.add(placed);
        item.curved = true;
        item.loose = true;
        return true;
    }

    // Drawn at its style's size as the view shows it.
    void mark(const Pt2& at, double angle) override
    {
        path({at}, false, cur.colour, cur.t);
        Prim& m = item.prims.back();
        m.kind = Prim::Mark;
        // a point's own angle stays as a motion leaves it; one in a block turns with its reference
        item.fixed = item.fixed || cur.depth > 0;
        m.width = angle + std::atan2(cur.t.c, cur.t.a);
    }

    // A colour a text's codes gave: an index, ByLayer, ByBlock or a true colour.
    QRgb colourOf(const cad::TextColour& c) const
    {
        if (c.rgb >= 0)
            return qRgb((c.rgb >> 16) & 0xff, (c.rgb >> 8) & 0xff, c.rgb & 0xff);
        if (c.aci < 0 || c.aci == cad::ColorByBlock)
            return cur.colour;
        return c.aci == cad::ColorByLayer ? layers.of(cur.layer).colour : aciColour(c.aci);
    }

    void text(const cad::TextLine& line) override { placeText(line, cur.t, colourOf(line.colour)); }

    // Room for a note's parts is made at once, and its lines' letters are
    // read where its text holds them, or else go one after another into
    // its item's: a sheet of notes makes a block or two for each note, not
    // a few for each of its lines.
    void note(const cad::NoteLayout& layout, const Pt2& at, double rotation) override
    {
        const size_t runs = layout.runCount(), rules = layout.ruleCount();
        // asked for each time: the block they stand in moves as runs come
        const auto held = [this]() -> QString& { return item.texts.letters(); };
        const bool shared = layout.lettersInText() && held().isEmpty();
        if (shared)
            held() = layout.text();
        qsizetype letters = 0;
        size_t shown = 0;
        for (size_t i = 0; i < runs; ++i)
            if (layout.shows(i)) {
                letters += layout.letters(i).size();
                ++shown;
            }
        if (cur.depth == 0) { // in a block, room made for each note would undo the lists' doubling
            item.texts.reserve(item.texts.size() + shown);
            item.prims.reserve(item.prims.size() + shown + rules);
            item.pts.reserve(item.pts.size() + 2 * rules);
            if (!shared)
                held().reserve(held().size() + letters);
        }
        // its lines share its turn, and mostly one lean
        const double cs = std::cos(rotation), sn = std::sin(rotation);
        double oblique = 0, k = 0;
        for (size_t i = 0; i < runs; ++i) {
            const QStringView s = layout.letters(i);
            const cad::TextLine l = layout.run(i, at, rotation, false);
            if (s.isEmpty() || l.h <= 0) // as textRun leaves it out
                continue;
            if (std::bit_cast<quint64>(l.oblique) != std::bit_cast<quint64>(oblique)) {
                oblique = l.oblique;
                k = std::tan(oblique);
            }
            const quint32 from = quint32(shared ? s.data() - held().constData() : held().size());
            if (!shared)
                held().append(s);
            placeRun(from, s, l.w, l.h, l.frame(cs, sn, k), cur.t, colourOf(l.colour));
        }
        for (size_t i = 0; i < rules; ++i) {
            const cad::MTextLayout::Rule placed = layout.rule(i, at, rotation);
            rule(placed.a, placed.b, placed.colour);
        }
    }

    void rule(const Pt2& a, const Pt2& b, const cad::TextColour& colour) override
    {
        const std::vector<double> dashes = std::exchange(cur.dashes, {}); // as its letters, never dashed
        path({a, b}, false, colourOf(colour), cur.t);
        cur.dashes = dashes;
    }

    void polyline(const std::vector<cad::Vertex>& v, bool closed, bool plane, bool patternRunsOn) override
    {
        if (v.empty())
            return;
        const Map& t = cur.t;
        const QRgb colour = cur.colour;
        const size_t segs = closed ? v.size() : v.size() - 1;
        bool wide = false, constant = true;
        double w0 = -1;
        for (size_t i = 0; plane && i < segs; ++i) {
            const double sw = v[i].startWidth, ew = v[i].endWidth;
            if (sw > 0 || ew > 0)
                wide = true;
            if (w0 < 0)
                w0 = sw;
            if (sw != w0 || ew != w0)
                constant = false;
        }
        std::vector<Pt2> pts{{v[0].x, v[0].y}};
        for (size_t i = 0; i + 1 < v.size(); ++i)
            cad::appendBulgeArc(pts, {v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}, plane ? v[i].bulge : 0);
        if (closed && plane && std::abs(v.back().bulge) > 1e-12) {
            cad::appendBulgeArc(pts, {v.back().x, v.back().y}, {v.front().x, v.front().y}, v.back().bulge);
            pts.pop_back();
        }
        if (!wide && !cur.dashes.empty() && !patternRunsOn && segs > 1) {
            // linetype generation off: the pattern starts again at every vertex
            for (size_t i = 0; i < segs; ++i) {
                const cad::Vertex& a = v[i];
                const cad::Vertex& b = v[(i + 1) % v.size()];
                std::vector<Pt2> piece{{a.x, a.y}};
                cad::appendBulgeArc(piece, {a.x, a.y}, {b.x, b.y}, plane ? a.bulge : 0);
                path(piece, false, colour, t);
            }
            return;
        }
        if (!wide) {
            path(pts, closed, colour, t);
            return;
        }
        if (constant) {
            path(pts, closed, colour, t);
            Prim& p = item.prims.back();
            p.kind = Prim::WidePath;
            p.width = w0 * t.lengthScale();
            // the stroke reaches half a width beyond the centre line
            const double half = p.width / 2;
            Box b = item.box;
            item.box.add(b.minX - half, b.minY - half);
            item.box.add(b.maxX + half, b.maxY + half);
            return;
        }
        taperedBands(v, segs, colour, t);
    }

    // Nested too deep (a block that holds itself) it is not opened.
    void reference(const cad::Block& def, const cad::Affine& placement) override
    {
        if (cur.depth >= 16)
            return;
        const Map inner = cur.t.then(Map{placement.a, placement.b, placement.c, placement.d, placement.tx, placement.ty});
        const Box ext = def.extents();
        const double size = std::max(ext.maxX - ext.minX, ext.maxY - ext.minY);
        if (cur.depth == 0)
            tiny = size * inner.lengthScale() * kTinyPart;
        // References that fan out would never finish: past the budget, or
        // below a pixel even far zoomed in, a reference shows as its box.
        if (ext.valid() && (item.prims.size() >= kPrimitiveBudget || size * inner.lengthScale() < tiny))
            path({{ext.minX, ext.minY}, {ext.maxX, ext.minY}, {ext.maxX, ext.maxY}, {ext.minX, ext.maxY}}, true,
                 cur.colour, inner);
        else
            for (Entity* c : def.entities())
                add(c, inner, cur.layer, cur.colour, cur.depth + 1, cur.dashes, cur.texts);
    }

    void attribute(const cad::TextLine& line, const QString& layer, int aci, const Map& plane) override
    {
        const Layers::L l = layers.of(layer);
        if (!l.shown)
            return;
        const QRgb c = aci == cad::ColorByLayer ? l.colour : (aci == 0 ? cur.colour : aciColour(aci));
        placeText(line, cur.outer.then(plane), c);
    }

    void dimension(const cad::Block& def) override
    {
        if (cur.depth >= 16)
            return;
        for (Entity* c : def.entities())
            add(c, cur.t, cur.layer, cur.colour, cur.depth + 1);
    }

    // The picture, framed when IMAGEFRAME asks; without it, its frame and
    // its file's name. Neither takes a linetype.
    void image(const cad::ImageDraw& im) override
    {
        const Map& t = cur.t;
        const QRgb colour = cur.colour;
        cur.dashes.clear();
        cur.texts.clear();
        std::vector<Pt2> outline;
        for (const Pt2& q : im.outline)
            outline.push_back(t.at(q.x, q.y));
        const QImage picture = pictureOf(doc, im.file);
        if (!picture.isNull() && im.shown) {
            ImageRun run;
            run.image = im.transparent ? picture : picture.convertToFormat(QImage::Format_RGB32);
            const Pt2 o = t.at(im.topLeft.x, im.topLeft.y), du = t.at(im.topRight.x, im.topRight.y),
                      dv = t.at(im.bottomLeft.x, im.bottomLeft.y); // the top left is pixel (0, 0)
            const double W = picture.width(), H = picture.height();
            run.m[0] = (du.x - o.x) / W;
            run.m[2] = (du.y - o.y) / W;
            run.m[1] = (dv.x - o.x) / H;
            run.m[3] = (dv.y - o.y) / H;
            run.m[4] = o.x;
            run.m[5] = o.y;
            if (im.clipped)
                run.clip = outline;
            Prim p;
            p.kind = Prim::Image;
            p.colour = colour;
            p.text = int(item.rareParts().images.size());
            for (const Pt2& q : outline)
                item.box.add(q.x, q.y);
            item.rareParts().images.push_back(std::move(run));
            item.prims.push_back(p);
            if (layers.frames)
                path(outline, true, colour, Map{});
            return;
        }
        path(outline, true, colour, Map{});
        const QString name = QFileInfo(QString(im.file).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        const double side = im.side * t.lengthScale();
        const Pt2 corner = t.at(im.bottomLeft.x, im.bottomLeft.y);
        Map frame;
        frame.a = std::cos(im.angle);
        frame.b = -std::sin(im.angle);
        frame.c = std::sin(im.angle);
        frame.d = std::cos(im.angle);
        frame.tx = corner.x + (frame.b * 0.1 + frame.a * 0.05) * side;
        frame.ty = corner.y + (frame.d * 0.1 + frame.c * 0.05) * side;
        textRun(name, 0, side / 12, Map{}, frame, colour);
    }

    // Loops filled as one area, a part each: the loops after the first
    // are filled with it (sameArea), each closed on its own, so that no
    // joint from one loop to the next shows.
    void fill(const cad::Shape& loops) override
    {
        if (!layers.fills) {
            for (const cad::Chain& c : loops)
                path(c.pts, true, cur.colour, cur.t);
            return;
        }
        bool first = true;
        for (const cad::Chain& c : loops) {
            if (c.pts.size() < 3)
                continue;
            Prim p;
            p.kind = Prim::Fill;
            p.closed = true;
            p.sameArea = !first;
            p.colour = cur.colour;
            p.first = quint32(item.pts.size());
            // placed straight into the item's points
            for (const Pt2& q : c.pts) {
                const Pt2 at = cur.t.at(q.x, q.y);
                item.pts.push_back(at);
                item.box.add(at.x, at.y);
            }
            p.count = quint32(c.pts.size());
            item.prims.push_back(p);
            first = false;
        }
    }

    // The points placed into the item as one part of the kind.
    Prim placed(Prim::Kind kind, const std::vector<Pt2>& pts)
    {
        Prim p;
        p.kind = kind;
        p.colour = cur.colour;
        p.first = quint32(item.pts.size());
        for (const Pt2& q : pts) {
            const Pt2 w = cur.t.at(q.x, q.y);
            item.pts.push_back(w);
            item.box.add(w.x, w.y);
        }
        p.count = quint32(pts.size());
        return p;
    }

    void mask(const std::vector<Pt2>& outline) override
    {
        if (outline.size() < 3)
            return;
        Prim p = placed(Prim::Mask, outline);
        p.closed = true;
        item.prims.push_back(p);
    }

    // A pattern lies on the drawing's own lattice: made again after a motion.
    void strokes(const std::vector<Pt2>& ends, const std::vector<Pt2>& dots) override
    {
        item.fixed = true;
        for (const auto& [pts, kind] : {std::pair{&ends, Prim::Strokes}, {&dots, Prim::Dot}}) {
            if (pts->empty())
                continue;
            Prim p = placed(kind, *pts);
            if (kind == Prim::Strokes)
                p.count -= quint32(pts->size() % 2); // a lone end draws nothing
            item.prims.push_back(p);
        }
    }

    // Bounded by its point alone: the drawing's extents leave it out.
    void endless(const Pt2& base, const Pt2& dir, bool bothWays) override
    {
        const Pt2 a = cur.t.at(base.x, base.y), b = cur.t.at(base.x + dir.x, base.y + dir.y);
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (!(len > 0) || !std::isfinite(len))
            return;
        Prim p;
        p.kind = Prim::Endless;
        p.closed = bothWays;
        p.colour = cur.colour;
        p.first = quint32(item.pts.size());
        item.pts.push_back(a);
        item.pts.push_back({a.x + (b.x - a.x) / len, a.y + (b.y - a.y) / len});
        item.box.add(a.x, a.y);
        p.count = 2;
        item.prims.push_back(p);
    }

    // Its loops' outline in its colour, without its linetype, stand in for
    // the strokes; inside a block the strokes are made at once.
    bool patternLater(const cad::Shape& loops) override
    {
        if (!later || cur.depth > 0)
            return false;
        const std::vector<double> dashes = std::exchange(cur.dashes, {});
        for (const cad::Chain& c : loops)
            path(c.pts, true, cur.colour, cur.t);
        cur.dashes = dashes;
        item.later = !item.prims.empty();
        return true;
    }

    void unknownPattern(const QString& name) override
    {
        const QString text = QStringLiteral("填充图案 %1 未定义，只画出其边界。").arg(name);
        if (said.contains(text))
            return;
        said.append(text);
        if (cad::DocumentHost* host = doc.host())
            host->appendTranscript(text);
    }

    bool nested() const override { return cur.depth > 0; }
    bool blank() const override { return !item.box.valid(); }
};

} // namespace

void buildItem(cad::Document& doc, const Layers& layers, Item& item, Entity* e, QStringList& said,
               bool patternsLater, const Fineness& fineness, const Box* filed, bool curvesLater)
{
    Builder b(doc, layers, item, said, patternsLater, fineness, filed, curvesLater);
    b.add(e, Map{}, cad::EntityName{0}, aciColour(7), 0);
    if (item.curved && fineness.sharp.valid() && !(filed ? *filed : item.box).inside(fineness.sharp))
        item.rareParts().sharp = fineness.sharp;
}

namespace {

// Curves are drawn within this part of a pixel of their course, as the
// power of two of drawing units at or below it.
constexpr double kCurvePixels = 0.25;

} // namespace

double Fineness::tol() const
{
    return std::ldexp(1.0, step);
}

Fineness finenessOf(double scale, const Box& visible)
{
    Fineness f;
    const double tol = kCurvePixels / scale;
    if (!(tol > 0) || !std::isfinite(tol))
        return f;
    f.seen = true;
    int e = 0;
    std::frexp(tol, &e); // tol = m 2^e, m in [1/2, 1)
    f.step = std::clamp(e - 1, -1000, 1000);
    const double size = std::max(visible.maxX - visible.minX, visible.maxY - visible.minY);
    if (!(size > 0) || !std::isfinite(size))
        return f;
    std::frexp(size, &e);
    const double g = std::ldexp(1.0, e + 1); // at least twice the view across
    f.sharp = {std::floor(visible.minX / g) * g, std::floor(visible.minY / g) * g, std::ceil(visible.maxX / g) * g,
               std::ceil(visible.maxY / g) * g};
    if (!f.sharp.finite())
        f.sharp = Box{};
    return f;
}

bool flattenedOtherwise(const Item& item, const Fineness& f)
{
    if (!item.curved || !f.seen)
        return false;
    if (item.fineStep != f.step)
        return true;
    if (item.rare && item.rare->sharp.valid()) {
        const Box& a = item.rare->sharp;
        const Box& b = f.sharp;
        return !(a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY);
    }
    return f.sharp.valid() && !item.box.inside(f.sharp);
}

} // namespace scene
} // namespace kelvor
