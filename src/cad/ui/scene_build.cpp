#include "cad/ui/scene_build.h"

#include "cad/dxf/foreign_shape.h"
#include "cad/model/document.h"
#include "cad/model/entity_shape.h"
#include "cad/model/text_layout.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace kelvor::scene {

using cad::Box;
using cad::Entity;
using cad::EntityKind;
using cad::Point;
using cad::Pt2;

namespace {

using Map = cad::PlaneMap;

// A block reference's placement as the model measures it.
Map insertMap(const Entity::Data& d, const Point& origin)
{
    const cad::Affine t = cad::insertTransform(d, origin);
    return Map{t.a, t.b, t.c, t.d, t.tx, t.ty};
}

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

quint64 layerFingerprint(cad::Document& doc)
{
    quint64 h = 1469598103934665603ull;
    auto mix = [&h](quint64 v) { h = (h ^ v) * 1099511628211ull; };
    for (const cad::Layer& l : doc.Layers().items()) {
        mix(qHash(l.Name));
        mix(quint64(l.Color + 1000));
        mix(l.LayerOn ? 3 : 5);
        mix(l.Freeze ? 7 : 11);
        mix(qHash(l.Linetype));
    }
    // what every item is built with: linetype scale and patterns, image frames
    mix(qHash(doc.GetVariable(QStringLiteral("LTSCALE")).toDouble()));
    mix(quint64(doc.GetVariable(QStringLiteral("IMAGEFRAME")).toInt() + 13));
    for (const cad::Linetype& t : doc.Linetypes().items()) {
        mix(qHash(t.Name));
        for (double d : t.pattern)
            mix(qHash(d));
    }
    return h;
}

namespace {

// Builds one top-level entity's item.
struct Builder {
    // Primitives one entity may bring, and the part of a reference's size
    // below which its nested references are not opened (a pixel at a zoom of
    // a thousand on a screen's width of it).
    static constexpr size_t kPrimitiveBudget = 100000;
    static constexpr double kTinyPart = 1e-6;

    cad::Document& doc;
    const Layers& layers;
    DrawingScene::Item& item;
    std::vector<double> dashes; // the pattern of the entity being built (drawing units); empty: solid
    std::vector<DrawingScene::DashText> dashTexts; // its texts, when a complex linetype
    double tiny = 0;            // drawing units: references smaller show as their box

    void path(const std::vector<Pt2>& pts, bool closed, QRgb colour, const Map& t)
    {
        if (pts.empty())
            return;
        DrawingScene::Prim p;
        p.kind = pts.size() == 1 ? DrawingScene::Prim::Dot : DrawingScene::Prim::Path;
        p.closed = closed && pts.size() > 2;
        p.colour = colour;
        p.first = quint32(item.pts.size());
        for (const Pt2& q : pts) {
            const Pt2 w = t.at(q.x, q.y);
            item.pts.push_back(w);
            item.box.add(w.x, w.y);
        }
        p.count = quint32(pts.size());
        if (!dashes.empty() && pts.size() > 1) {
            std::vector<double> scaled = dashes;
            for (double& d : scaled)
                d *= t.lengthScale();
            p.pattern = int(item.rareParts().patterns.size());
            item.rareParts().patterns.push_back(std::move(scaled));
            std::vector<DrawingScene::DashText> texts = dashTexts;
            for (DrawingScene::DashText& x : texts) {
                x.height *= t.lengthScale();
                x.dx *= t.lengthScale();
                x.dy *= t.lengthScale();
            }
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
    QString linetypeKey(const QString& linetype, const QString& layer) const
    {
        const bool byLayer = linetype.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) == 0;
        return (byLayer ? layers.of(layer).linetype : linetype).toUpper();
    }

    // The pattern of a linetype name as the entity resolves it: its own,
    // its layer's for ByLayer, the inserting reference's for ByBlock.
    std::vector<double> patternOf(const QString& linetype, const QString& layer, const std::vector<double>& byBlock,
                                  double scale) const
    {
        if (isByBlock(linetype))
            return byBlock;
        std::vector<double> p = layers.patterns.value(linetypeKey(linetype, layer));
        for (double& d : p)
            d *= scale;
        return p;
    }

    // The texts of the same linetype, resolved and scaled the same way.
    std::vector<DrawingScene::DashText> textsOf(const QString& linetype, const QString& layer,
                                                const std::vector<DrawingScene::DashText>& byBlock,
                                                double scale) const
    {
        if (isByBlock(linetype))
            return byBlock;
        std::vector<DrawingScene::DashText> x = layers.texts.value(linetypeKey(linetype, layer));
        for (DrawingScene::DashText& e : x) {
            e.height *= scale;
            e.dx *= scale;
            e.dy *= scale;
        }
        return x;
    }

    void image(const Entity& e, QRgb colour, const Map& t)
    {
        const Entity::Data& d = e.data();
        // corners of the picture and of its clip, in drawing units
        auto at = [&](double a, double b) {
            return t.at(d.v[0].x + d.rare().u.x * a + d.rare().vv.x * b, d.v[0].y + d.rare().u.y * a + d.rare().vv.y * b);
        };
        const double w = d.rare().pixelsW > 0 ? d.rare().pixelsW : 1, h = d.rare().pixelsH > 0 ? d.rare().pixelsH : 1;
        std::vector<Pt2> outline{at(0, 0), at(w, 0), at(w, h), at(0, h)};
        if (d.rare().clipping && d.rare().clip.size() >= 2) {
            std::vector<Pt2> c = d.rare().clip;
            if (c.size() == 2) // a rectangle by two corners
                c = {c[0], {c[1].x, c[0].y}, c[1], {c[0].x, c[1].y}};
            outline.clear();
            for (const Pt2& q : c)
                outline.push_back(at(q.x + 0.5, h - q.y - 0.5));
        }
        const QImage picture = pictureOf(doc, d.placed().text);
        if (!picture.isNull() && (d.rare().imageDisplay & 1)) {
            DrawingScene::ImageRun run;
            run.image = (d.rare().imageDisplay & 8) ? picture : picture.convertToFormat(QImage::Format_RGB32);
            const Pt2 o = at(0, h), du = at(w, h), dv = at(0, 0); // the top left is pixel (0, 0)
            const double W = picture.width(), H = picture.height();
            run.m[0] = (du.x - o.x) / W;
            run.m[2] = (du.y - o.y) / W;
            run.m[1] = (dv.x - o.x) / H;
            run.m[3] = (dv.y - o.y) / H;
            run.m[4] = o.x;
            run.m[5] = o.y;
            if (d.rare().clipping)
                run.clip = outline;
            DrawingScene::Prim p;
            p.kind = DrawingScene::Prim::Image;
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
        // no picture: its frame and its file name
        path(outline, true, colour, Map{});
        const QString name = QFileInfo(QString(d.placed().text).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        const double side = std::hypot(d.rare().vv.x, d.rare().vv.y) * h * t.lengthScale();
        const Pt2 corner = at(0, 0);
        Map frame;
        const double ang = std::atan2(d.rare().u.y, d.rare().u.x);
        frame.a = std::cos(ang);
        frame.b = -std::sin(ang);
        frame.c = std::sin(ang);
        frame.d = std::cos(ang);
        frame.tx = corner.x + (frame.b * 0.1 + frame.a * 0.05) * side;
        frame.ty = corner.y + (frame.d * 0.1 + frame.c * 0.05) * side;
        text(name, 0, side / 12, Map{}, frame, colour);
    }

    void fill(const std::vector<Pt2>& pts, QRgb colour)
    {
        DrawingScene::Prim p;
        p.kind = DrawingScene::Prim::Fill;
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

    void text(const QString& s, double w, double h, const Map& local, const Map& t, QRgb colour)
    {
        if (s.isEmpty() || h <= 0)
            return;
        const Map m = t.then(local);
        DrawingScene::TextRun run;
        run.text = s;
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
        DrawingScene::Prim p;
        p.kind = DrawingScene::Prim::Text;
        p.colour = colour;
        p.text = int(item.texts.size());
        item.texts.push_back(std::move(run));
        item.prims.push_back(p);
    }

    void polyline(const Entity::Data& d, bool flat, QRgb colour, const Map& t)
    {
        const auto& v = cad::pathVertices(d);
        if (v.empty())
            return;
        const bool closed = (d.polyFlags & 1) && v.size() > 1;
        const size_t segs = closed ? v.size() : v.size() - 1;
        bool wide = false, constant = true;
        double w0 = -1;
        for (size_t i = 0; flat && i < segs; ++i) {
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
            cad::appendBulgeArc(pts, {v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}, flat ? v[i].bulge : 0);
        if (closed && flat && std::abs(v.back().bulge) > 1e-12) {
            cad::appendBulgeArc(pts, {v.back().x, v.back().y}, {v.front().x, v.front().y}, v.back().bulge);
            pts.pop_back();
        }
        if (!wide && !dashes.empty() && !(d.polyFlags & 128) && segs > 1) {
            // linetype generation off: the pattern starts again at every vertex
            for (size_t i = 0; i < segs; ++i) {
                const cad::Vertex& a = v[i];
                const cad::Vertex& b = v[(i + 1) % v.size()];
                std::vector<Pt2> piece{{a.x, a.y}};
                cad::appendBulgeArc(piece, {a.x, a.y}, {b.x, b.y}, flat ? a.bulge : 0);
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
            DrawingScene::Prim& p = item.prims.back();
            p.kind = DrawingScene::Prim::WidePath;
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

    void attributes(const Entity& ins, QRgb insertColour, const QString& insertLayer)
    {
        for (const cad::RawGroups& g : ins.attributes()) {
            QString value, layer = insertLayer;
            double x = 0, y = 0, ax = 0, ay = 0, h = 0, rot = 0, wf = 1, obl = 0;
            int flags = 0, ha = 0, va = 0, aci = cad::ColorByLayer;
            bool hasAlign = false;
            for (const cad::RawGroup& r : g) {
                switch (r.code) {
                case 1: value = r.value; break;
                case 8: layer = r.value; break;
                case 10: x = r.value.toDouble(); break;
                case 20: y = r.value.toDouble(); break;
                case 11: ax = r.value.toDouble(); hasAlign = true; break;
                case 21: ay = r.value.toDouble(); break;
                case 40: h = r.value.toDouble(); break;
                case 41: wf = r.value.toDouble(); break;
                case 50: rot = r.value.toDouble() * M_PI / 180; break;
                case 51: obl = r.value.toDouble() * M_PI / 180; break;
                case 62: aci = r.value.trimmed().toInt(); break;
                case 70: flags = r.value.trimmed().toInt(); break;
                case 72: ha = r.value.trimmed().toInt(); break;
                case 74: va = r.value.trimmed().toInt(); break;
                default: break;
                }
            }
            if (flags & 1)
                continue; // invisible attribute
            const Layers::L l = layers.of(layer);
            if (!l.shown)
                continue;
            const QRgb c = aci == cad::ColorByLayer ? aciColour(l.aci) : (aci == 0 ? insertColour : aciColour(aci));
            placeText(cad::layText(value, {x, y}, {hasAlign ? ax : x, hasAlign ? ay : y}, h, wf, rot, obl, ha, va),
                      Map{}, c);
        }
    }

    void placeText(const cad::TextLine& l, const Map& t, QRgb colour)
    {
        text(l.text, l.w, l.h, l.frame(), t, colour);
    }

    void add(Entity* e, const Map& t, const QString& parentLayer, QRgb parentColour, int depth,
             const std::vector<double>& parentDashes = {},
             const std::vector<DrawingScene::DashText>& parentTexts = {})
    {
        if (!e->Visible() || e->isErased())
            return;
        QString layerName = e->Layer();
        if (depth > 0 && layerName == QLatin1String("0"))
            layerName = parentLayer;
        const Layers::L l = layers.of(layerName);
        if (!l.shown)
            return;
        const int aci = e->Color();
        const QRgb colour = aci == cad::ColorByLayer ? aciColour(l.aci)
            : aci == cad::ColorByBlock                ? (depth > 0 ? parentColour : aciColour(7))
                                                      : aciColour(aci);
        const Entity::Data& d = e->data();
        dashes = patternOf(e->Linetype(), layerName, parentDashes, d.ltscale);
        dashTexts = dashes.empty() ? std::vector<DrawingScene::DashText>{}
                                   : textsOf(e->Linetype(), layerName, parentTexts, d.ltscale);
        const std::vector<double> own = dashes;
        const std::vector<DrawingScene::DashText> ownTexts = dashTexts;
        (this->*drawOf(e->kind()))(Piece{e, d, t, colour, layerName, depth, own, ownTexts});
    }

    // One entity being drawn: where, in what colour, and what it hands down
    // to what it contains (its layer, depth, pattern and its texts).
    struct Piece {
        Entity* e;
        const Entity::Data& d;
        const Map& t;
        QRgb colour;
        const QString& layer;
        int depth;
        const std::vector<double>& dashes;
        const std::vector<DrawingScene::DashText>& texts;
    };
    using Draw = void (Builder::*)(const Piece&);
    // How each kind is drawn, in the order of the kinds.
    static Draw drawOf(EntityKind kind)
    {
        static constexpr Draw kinds[] = {
            &Builder::drawLine,       &Builder::drawPoint,      &Builder::drawCircle,         &Builder::drawArc,
            &Builder::drawText,       &Builder::drawMText,      &Builder::drawPolyline,       &Builder::drawPolyline,
            &Builder::drawPolyline3d, &Builder::drawReference,  &Builder::drawRegion,         &Builder::drawImage,
            &Builder::drawForeign,
        };
        static_assert(std::size(kinds) == size_t(EntityKind::Foreign) + 1);
        return kinds[size_t(kind)];
    }

    void drawLine(const Piece& p)
    {
        path({{p.d.v[0].x, p.d.v[0].y}, {p.d.v[1].x, p.d.v[1].y}}, false, p.colour, p.t);
    }

    // Drawn at its style's size as the view shows it.
    void drawPoint(const Piece& p)
    {
        path({{p.d.v[0].x, p.d.v[0].y}}, false, p.colour, p.t);
        DrawingScene::Prim& mark = item.prims.back();
        mark.kind = DrawingScene::Prim::Mark;
        mark.width = p.d.placed().rotation + std::atan2(p.t.c, p.t.a);
    }

    void drawCircle(const Piece& p)
    {
        std::vector<Pt2> pts = cad::arcPoints({p.d.v[0].x, p.d.v[0].y}, p.d.placed().radius, 0, 2 * M_PI);
        pts.pop_back();
        path(pts, true, p.colour, p.t);
    }

    void drawArc(const Piece& p)
    {
        const cad::EntityPlaced& a = p.d.placed();
        path(cad::arcPoints({p.d.v[0].x, p.d.v[0].y}, a.radius, a.startAngle, a.endAngle), false, p.colour, p.t);
    }

    void drawText(const Piece& p)
    {
        const cad::EntityPlaced& x = p.d.placed();
        placeText(cad::layText(x.text, {p.d.v[0].x, p.d.v[0].y}, {p.d.v[1].x, p.d.v[1].y}, x.height, x.widthFactor,
                               x.rotation, x.oblique, x.hAlign, x.vAlign),
                  p.t, p.colour);
    }

    void drawMText(const Piece& p)
    {
        const Entity::Data& d = p.d;
        for (const cad::TextLine& l : cad::layMText(d.placed().text, {d.v[0].x, d.v[0].y}, d.placed().height,
                                                    d.rare().mtextWidth, d.rare().attachment, d.placed().rotation))
            placeText(l, p.t, p.colour);
    }

    void drawPolyline(const Piece& p) { polyline(p.d, true, p.colour, p.t); }
    void drawPolyline3d(const Piece& p) { polyline(p.d, false, p.colour, p.t); }

    void drawReference(const Piece& p)
    {
        const Entity::Data& d = p.d;
        cad::Block* def = doc.findBlock(d.placed().text);
        if (def && p.depth < 16 && !def->isModelSpace()) {
            const Map inner = p.t.then(insertMap(d, def->Origin()));
            const Box ext = def->extents();
            const double size = std::max(ext.maxX - ext.minX, ext.maxY - ext.minY);
            if (p.depth == 0)
                tiny = size * inner.lengthScale() * kTinyPart;
            // References that fan out would never finish: past the budget, or
            // below a pixel even far zoomed in, a reference shows as its box.
            if (ext.valid() && (item.prims.size() >= kPrimitiveBudget || size * inner.lengthScale() < tiny))
                path({{ext.minX, ext.minY}, {ext.maxX, ext.minY}, {ext.maxX, ext.maxY}, {ext.minX, ext.maxY}}, true,
                     p.colour, inner);
            else
                for (Entity* c : def->entities())
                    add(c, inner, p.layer, p.colour, p.depth + 1, p.dashes, p.texts);
        }
        if (p.depth == 0)
            attributes(*p.e, p.colour, p.layer);
        if (!item.box.valid())
            path({p.t.at(d.v[0].x, d.v[0].y)}, false, p.colour, Map{});
    }

    void drawRegion(const Piece& p)
    {
        for (const cad::Chain& c : p.d.rare().regionShape)
            path(c.pts, c.closed, p.colour, p.t);
    }

    void drawImage(const Piece& p)
    {
        dashes.clear();
        dashTexts.clear();
        image(*p.e, p.colour, p.t);
    }

    // What is simple to show; the rest is kept for the file, not drawn.
    void drawForeign(const Piece& p)
    {
        if (p.d.rare().foreignType == "DIMENSION") {
            cad::Block* def = doc.findBlock(cad::dimensionBlock(p.d));
            if (def && p.depth < 16 && !def->isModelSpace() && def != &doc.PaperSpace())
                for (Entity* c : def->entities())
                    add(c, p.t, p.layer, p.colour, p.depth + 1);
            return;
        }
        for (const cad::Chain& c : cad::foreignOutline(p.d))
            path(c.pts, c.closed, p.colour, p.t);
    }
};

} // namespace

void buildItem(cad::Document& doc, const Layers& layers, DrawingScene::Item& item, Entity* e)
{
    Builder b{doc, layers, item, {}, {}, 0};
    b.add(e, Map{}, QString(), aciColour(7), 0);
}

} // namespace kelvor::scene
