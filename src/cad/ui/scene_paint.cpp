// Painting a view of the scene: its items' parts onto a QPainter, strokes
// batched by colour, text runs in the window's font fitted to their boxes.
#include "cad/ui/cad_scene.h"

#include "cad/ui/scene_clip.h"
#include "cad/ui/scene_styles.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace kelvor {

using cad::Box;
using cad::Entity;
using cad::EntityKind;
using cad::Point;
using cad::Pt2;
using scene::clipPolygon;
using scene::clipSegment;

namespace {

// How a font's glyphs fill a text's height: capitals from the baseline up
// to the height, ideographs (which sit a little below the baseline) raised
// onto it and as tall as the height.
struct GlyphFit {
    double emPerHeight = 1.4;
    double raise = 0; // ems
};
struct Glyphs {
    GlyphFit latin, cjk;
    explicit Glyphs(const QFont& base)
    {
        QFont ref = base;
        ref.setPixelSize(100);
        const QFontMetricsF m(ref);
        const double cap = m.capHeight();
        if (cap > 10)
            latin.emPerHeight = 100 / cap;
        const QRectF ideo = m.tightBoundingRect(QStringLiteral("国"));
        if (ideo.height() > 10) {
            cjk.emPerHeight = 100 / ideo.height();
            cjk.raise = std::max(0.0, ideo.bottom()) / 100;
        } else {
            cjk = latin;
        }
    }
};

const QFont& baseFont()
{
    static const QFont base = [] {
        QFont f;
        f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferDefault | QFont::NoSubpixelAntialias));
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }();
    return base;
}

// Below this size on screen (pixels) an item shows as a dot.
constexpr double kDotPixels = 1.5;

double pixelsAcross(const DrawingScene::Item& it, double scale)
{
    return std::max(it.box.maxX - it.box.minX, it.box.maxY - it.box.minY) * scale;
}

const Glyphs& glyphs()
{
    static const Glyphs g(baseFont());
    return g;
}

// Paints the items of one view, each kind of part by a function of its own:
// strokes are batched by colour and drawn last; fills, pictures and texts go
// at once.
class Painter {
public:
    using Prim = DrawingScene::Prim;
    using Item = DrawingScene::Item;
    using DashText = DrawingScene::DashText;

    Painter(QPainter& painter, const ViewTransform& view, bool paper, int pdmode, double markSize,
            DrawingScene::Stats& stats)
        : painter_(painter)
        , view_(view)
        , s_(view.scale)
        , paper_(paper)
        , pdmode_(pdmode)
        , markSize_(markSize)
        , stats_(stats)
        , xmax_(view.width + kMargin)
        , ymax_(view.height + kMargin)
        , w2_(view.width / 2.0)
        , h2_(view.height / 2.0)
    {
    }

    // One item, or the dot it shows as while it is smaller than a pixel or two.
    void item(const Item& it, bool hl)
    {
        const double extent = pixelsAcross(it, s_);
        ++stats_.drawn;
        const bool mark = it.markFirst && pdmode_ != 0;
        // a point style smaller than a pixel or two shows as a dot, as a small
        // entity does, highlighted or not (a dash cannot show within it):
        // drawing its strokes at every point cost whole seconds
        const bool tinyMark = mark && markSize_ < 1.5;
        if (tinyMark && pdmode_ == 1)
            return;
        if ((extent < kDotPixels && !hl && !mark && !it.endless) || tinyMark) {
            // a dot in the colour of its first part
            const int b = batch(it.firstColour);
            dots_.v.emplace_back(sx((it.box.minX + it.box.maxX) / 2), sy((it.box.minY + it.box.maxY) / 2));
            settle(dots_, b);
            ++stats_.dots;
            return;
        }
        for (const Prim& p : it.prims) {
            const int b = batch(p.colour);
            const Part part{it, p, it.pts.data() + p.first, hl ? dashed_.v : lines_.v, lines_.v, dots_.v, hl};
            (this->*paintOf(p.kind))(part);
            settle(lines_, b);
            settle(dashed_, b);
            settle(dots_, b);
        }
    }

    // Room for about so many strokes, made at once: a list grown by
    // doubling leaves each of its smaller rooms behind, a sheet's strokes
    // held twice over in the heap. Pages past those filled stay untouched.
    // So for as many colours as items shown: a drawing of a true colour for
    // each layer comes near that, and one of a few colours touches a page.
    void expect(size_t strokes, size_t items)
    {
        lines_.v.reserve(strokes);
        lines_.tag.reserve(strokes);
        colours_.reserve(items);
        touched_.reserve(items);
        for (Pending<QLineF>* p : {&lines_, &dashed_}) {
            p->count.reserve(items);
            p->at.reserve(items);
        }
        dots_.count.reserve(items);
        dots_.at.reserve(items);
    }

    // The batched strokes and dots, drawn and let go: a colour's in one
    // call each, the colours in the order they first came.
    void finish()
    {
        if (touched_.empty())
            return;
        // out of order only after an earlier finish
        if (!std::is_sorted(touched_.begin(), touched_.end()))
            std::sort(touched_.begin(), touched_.end());
        for (Pending<QLineF>* p : {&lines_, &dashed_})
            gather(*p);
        gather(dots_);
        for (const int b : touched_) {
            const QRgb c = colours_[size_t(b)];
            if (const int n = lines_.count[b]) {
                painter_.setPen(QPen(ink(c), 0));
                painter_.drawLines(lines_.of(b), n);
                stats_.segments += n;
            }
            if (const int n = dashed_.count[b]) {
                painter_.setPen(QPen(ink(c), 0, Qt::DashLine));
                painter_.drawLines(dashed_.of(b), n);
            }
            if (const int n = dots_.count[b]) {
                painter_.setPen(QPen(ink(c), 0));
                painter_.drawPoints(dots_.of(b), n);
            }
            lines_.count[b] = dashed_.count[b] = dots_.count[b] = 0;
        }
        touched_.clear();
        lines_.clear();
        dashed_.clear();
        dots_.clear();
    }

private:
    static constexpr double kMargin = 64;
    // Strokes or dots waiting to be drawn, each beside its batch (colour).
    // Held in one list, not one for each colour: a drawing of a true
    // colour for each layer brings nearly a colour for each item.
    // A batch's entries that came one after another, as most do, are
    // drawn where they stand; only a batch others came between is gathered.
    template <class T>
    struct Pending {
        std::vector<T> v;
        std::vector<int> tag;   // v's batches; v grows first, tagged after
        std::vector<int> count; // by batch, since the last finish
        // by batch: where its first entry stands in v; -1 - that while
        // others came between its entries, then -1 - where its gathered end
        std::vector<int> at;
        bool split = false; // some batch is
        std::vector<T> gathered; // the split batches' entries, by batch, each in its order
        const T* of(int b) const
        {
            const int a = at[size_t(b)];
            return a >= 0 ? v.data() + a : gathered.data() + (-1 - a) - count[size_t(b)];
        }
        void clear()
        {
            v.clear();
            tag.clear();
            split = false;
        }
    };
    // A part of an item as it is painted: its points and what it adds to,
    // strokes (dashed while highlighted), strokes always solid, and dots.
    struct Part {
        const Item& it;
        const Prim& p;
        const Pt2* pts;
        std::vector<QLineF>& lines;
        std::vector<QLineF>& solid;
        std::vector<QPointF>& dots;
        bool hl;
    };
    using Paint = void (Painter::*)(const Part&);
    // How each kind of part is painted, in the order of the kinds.
    static Paint paintOf(Prim::Kind kind)
    {
        static constexpr Paint kinds[] = {&Painter::path, &Painter::widePath, &Painter::fill,
                                          &Painter::dot,  &Painter::text,     &Painter::mark,
                                          &Painter::image, &Painter::strokes, &Painter::endless,
                                          &Painter::mask};
        static_assert(std::size(kinds) == size_t(Prim::Mask) + 1);
        return kinds[kind];
    }

    // The batch of a colour, made when it first comes. Items in a row
    // mostly share a colour; others are found in an open table of
    // colour << 32 | batch + 1 (0 free), doubled while half full.
    int batch(QRgb c)
    {
        if (c == lastColour_ && lastBatch_ >= 0)
            return lastBatch_;
        if (2 * (colours_.size() + 1) > slots_.size())
            regrow();
        const size_t mask = slots_.size() - 1;
        size_t i = slotOf(c) & mask;
        while (slots_[i] != 0 && QRgb(slots_[i] >> 32) != c)
            i = (i + 1) & mask;
        if (slots_[i] == 0) {
            colours_.push_back(c);
            slots_[i] = quint64(c) << 32 | colours_.size();
            for (Pending<QLineF>* p : {&lines_, &dashed_}) {
                p->count.push_back(0);
                p->at.push_back(0);
            }
            dots_.count.push_back(0);
            dots_.at.push_back(0);
        }
        lastColour_ = c;
        return lastBatch_ = int(quint32(slots_[i])) - 1;
    }
    static size_t slotOf(QRgb c) { return size_t((quint64(c) * 0x9E3779B97F4A7C15ull) >> 32); }
    void regrow()
    {
        slots_.assign(std::max<size_t>(64, slots_.size() * 2), 0);
        const size_t mask = slots_.size() - 1;
        for (size_t b = 0; b < colours_.size(); ++b) {
            size_t i = slotOf(colours_[b]) & mask;
            while (slots_[i] != 0)
                i = (i + 1) & mask;
            slots_[i] = quint64(colours_[b]) << 32 | (b + 1);
        }
    }
    // What the part just painted added to p is the batch's.
    template <class T>
    void settle(Pending<T>& p, int b)
    {
        const size_t added = p.v.size() - p.tag.size();
        if (added == 0)
            return;
        const size_t i = size_t(b);
        if (lines_.count[i] == 0 && dashed_.count[i] == 0 && dots_.count[i] == 0)
            touched_.push_back(b);
        if (p.count[i] == 0) {
            p.at[i] = int(p.tag.size());
        } else if (p.at[i] >= 0 && p.tag.back() != b) {
            p.at[i] = -1 - p.at[i];
            p.split = true;
        }
        p.count[i] += int(added);
        p.tag.resize(p.v.size(), b);
    }
    // The split batches' entries gathered, in the batches' order, each in
    // its own order as they came.
    template <class T>
    void gather(Pending<T>& p)
    {
        if (!p.split)
            return;
        int end = 0;
        for (const int b : touched_)
            if (const size_t i = size_t(b); p.count[i] && p.at[i] < 0) {
                p.at[i] = -1 - end;
                end += p.count[i];
            }
        p.gathered.resize(size_t(end));
        for (size_t k = 0; k < p.v.size(); ++k)
            if (int& a = p.at[size_t(p.tag[k])]; a < 0)
                p.gathered[size_t(-1 - a--)] = p.v[k];
    }
    double sx(double x) const { return (x - view_.cx) * s_ + w2_; }
    double sy(double y) const { return h2_ - (y - view_.cy) * s_; }
    void segment(std::vector<QLineF>& out, double ax, double ay, double bx, double by) const
    {
        if (clipSegment(ax, ay, bx, by, -kMargin, -kMargin, xmax_, ymax_))
            out.emplace_back(ax, ay, bx, by);
    }
    // on paper the screen's white is black
    QColor ink(QRgb c) const { return QColor::fromRgb(paper_ && (c & 0xffffff) == 0xffffff ? qRgb(0, 0, 0) : c); }
    const QFont& font(int px)
    {
        auto f = fonts_.find(px);
        if (f == fonts_.end()) {
            QFont font = baseFont();
            font.setPixelSize(px);
            f = fonts_.insert(px, font);
        }
        return *f;
    }

    void dot(const Part& a)
    {
        for (quint32 i = 0; i < a.p.count; ++i) {
            const double x = sx(a.pts[i].x), y = sy(a.pts[i].y);
            if (x >= -kMargin && y >= -kMargin && x <= xmax_ && y <= ymax_)
                a.dots.emplace_back(x, y);
        }
    }

    void strokes(const Part& a)
    {
        for (quint32 i = 0; i + 1 < a.p.count; i += 2)
            segment(a.lines, sx(a.pts[i].x), sy(a.pts[i].y), sx(a.pts[i + 1].x), sy(a.pts[i + 1].y));
    }

    // From its point (or from the view's edge, both ways) to the view's edge.
    void endless(const Part& a)
    {
        const double x0 = sx(a.pts[0].x), y0 = sy(a.pts[0].y);
        const double dx = sx(a.pts[1].x) - x0, dy = sy(a.pts[1].y) - y0;
        double lo = a.p.closed ? -HUGE_VAL : 0, hi = HUGE_VAL;
        for (const auto& [from, step, min, max] :
             {std::tuple{x0, dx, -kMargin, xmax_}, std::tuple{y0, dy, -kMargin, ymax_}}) {
            if (step == 0) {
                if (from < min || from > max)
                    return;
                continue;
            }
            const double t1 = (min - from) / step, t2 = (max - from) / step;
            lo = std::max(lo, std::min(t1, t2));
            hi = std::min(hi, std::max(t1, t2));
        }
        if (lo < hi)
            a.lines.emplace_back(x0 + dx * lo, y0 + dy * lo, x0 + dx * hi, y0 + dy * hi);
    }

    void mark(const Part& a)
    {
        std::vector<QLineF> strokes;
        pointMark(pdmode_, QPointF(sx(a.pts[0].x), sy(a.pts[0].y)), markSize_, a.p.width, strokes, a.dots);
        for (const QLineF& l : strokes)
            segment(a.lines, l.x1(), l.y1(), l.x2(), l.y2());
    }

    void image(const Part& a)
    {
        const DrawingScene::ImageRun& r = a.it.rare->images[a.p.text];
        painter_.save();
        if (!r.clip.empty()) {
            QPolygonF c;
            for (const Pt2& q : r.clip)
                c << QPointF(sx(q.x), sy(q.y));
            QPainterPath clip;
            clip.addPolygon(c);
            painter_.setClipPath(clip, Qt::IntersectClip);
        }
        painter_.setTransform(
            QTransform(s_ * r.m[0], -s_ * r.m[2], s_ * r.m[1], -s_ * r.m[3], sx(r.m[4]), sy(r.m[5])));
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter_.drawImage(QPointF(0, 0), r.image);
        painter_.restore();
    }

    // A wide path drawn with its width while it is wide enough to show.
    void widePath(const Part& a)
    {
        const Prim& p = a.p;
        if (!(p.width * s_ >= 1.5 && !a.hl)) {
            path(a);
            return;
        }
        QPolygonF poly;
        poly.reserve(p.count + 1);
        bool far = false;
        for (quint32 i = 0; i < p.count; ++i) {
            poly << QPointF(sx(a.pts[i].x), sy(a.pts[i].y));
            far = far || std::abs(poly.back().x()) > 1e5 || std::abs(poly.back().y()) > 1e5;
        }
        if (p.closed)
            poly << poly.front();
        QPen pen(ink(p.colour), p.width * s_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter_.setPen(pen);
        if (!far) {
            painter_.drawPolyline(poly);
            return;
        }
        std::vector<QLineF> cut;
        for (qsizetype i = 0; i + 1 < poly.size(); ++i)
            segment(cut, poly[i].x(), poly[i].y(), poly[i + 1].x(), poly[i + 1].y());
        painter_.drawLines(cut.data(), int(cut.size()));
    }

    void path(const Part& a)
    {
        const Prim& p = a.p;
        if (a.hl) {
            highlightedPath(a);
            return;
        }
        if (p.pattern >= 0) {
            dashedPath(a);
            return;
        }
        const quint32 n = p.closed ? p.count : p.count - 1;
        double px = sx(a.pts[0].x), py = sy(a.pts[0].y);
        for (quint32 i = 1; i <= n; ++i) {
            const Pt2& q = a.pts[i % p.count];
            const double qx = sx(q.x), qy = sy(q.y);
            segment(a.lines, px, py, qx, qy);
            px = qx;
            py = qy;
        }
    }

    // Dashed along the whole path: a pen's dash restarts on every line drawn,
    // and a circle's pieces, shorter than a dash, would show solid. Only the
    // part on screen is cut, so a huge path costs what it shows.
    void highlightedPath(const Part& a)
    {
        constexpr double kDash = 6, kPeriod = 10;
        const Prim& p = a.p;
        const quint32 n = p.closed ? p.count : p.count - 1;
        double along = 0, px = sx(a.pts[0].x), py = sy(a.pts[0].y);
        for (quint32 i = 1; i <= n; ++i) {
            const Pt2& q = a.pts[i % p.count];
            const double qx = sx(q.x), qy = sy(q.y), len = std::hypot(qx - px, qy - py);
            double x0 = px, y0 = py, x1 = qx, y1 = qy;
            if (len > 0 && clipSegment(x0, y0, x1, y1, -kMargin, -kMargin, xmax_, ymax_)) {
                const double from = std::hypot(x0 - px, y0 - py), to = std::hypot(x1 - px, y1 - py);
                const auto at = [&](double d) { return QPointF(px + (qx - px) * d / len, py + (qy - py) * d / len); };
                for (double d = from - std::fmod(along + from, kPeriod); d < to; d += kPeriod)
                    if (const double s = std::max(d, from), e = std::min(d + kDash, to); e > s)
                        a.solid.emplace_back(at(s), at(e));
            }
            along += len;
            px = qx;
            py = qy;
        }
    }

    // A path in its linetype's pattern, with the linetype's texts.
    void dashedPath(const Part& a)
    {
        const Prim& p = a.p;
        std::vector<double> px = a.it.rare->patterns[p.pattern];
        for (double& d : px)
            d *= s_;
        screen_.clear();
        for (quint32 i = 0; i < p.count; ++i)
            screen_.emplace_back(sx(a.pts[i].x), sy(a.pts[i].y));
        std::vector<QLineF> dashes;
        DashPhase phase;
        const std::vector<DashText>& texts = a.it.rare->patternTexts[size_t(p.pattern)];
        marks_.clear();
        dashPath(screen_.data(), int(screen_.size()), p.closed, px, phase, dashes, a.dots,
                 texts.empty() ? nullptr : &marks_);
        for (const QLineF& l : dashes)
            segment(a.lines, l.x1(), l.y1(), l.x2(), l.y2());
        for (const DashMark& m : marks_)
            for (const DashText& x : texts)
                if (x.element == m.element)
                    dashText(x, m, ink(p.colour));
    }

    // A linetype's text at the end of its element: offset along and across
    // the path, turned with it unless its angle is absolute; left out while
    // too small to read.
    void dashText(const DashText& x, const DashMark& m, const QColor& colour)
    {
        const double up = x.height * s_;
        if (up < 4 || up > 4000)
            return;
        const double dir = -m.angle; // the path's direction on the drawing (screen y is down)
        const double ox = x.dx * std::cos(dir) - x.dy * std::sin(dir);
        const double oy = x.dx * std::sin(dir) + x.dy * std::cos(dir);
        const double angle = (x.absolute ? 0 : dir) + x.rotation;
        const bool wide = std::any_of(x.text.begin(), x.text.end(), [](QChar c) { return c.unicode() >= 0x1100; });
        const GlyphFit& fit = wide ? glyphs().cjk : glyphs().latin;
        const int px = std::max(1, int(std::lround(up * fit.emPerHeight)));
        painter_.save();
        painter_.translate(m.at.x() + ox * s_, m.at.y() - oy * s_);
        painter_.rotate(-angle * 180 / M_PI);
        painter_.setFont(font(px));
        painter_.setPen(colour);
        painter_.drawText(QPointF(0, -fit.raise * px), x.text);
        painter_.restore();
        ++stats_.texts;
    }

    // The part's outline in pixels, clipped a margin beyond the view.
    QPolygonF onScreen(const Part& a) const { return onScreen(a.pts, a.p.count); }
    QPolygonF onScreen(const Pt2* pts, quint32 count) const
    {
        QPolygonF poly;
        poly.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            poly << QPointF(sx(pts[i].x), sy(pts[i].y));
        return clipPolygon(poly, -kMargin, -kMargin, xmax_, ymax_);
    }

    // An area with the loops of the parts after it that share it, filled
    // by the even-odd rule as a polygon is; those parts draw nothing
    // themselves. An area of one loop, as most are, needs no path.
    void fill(const Part& a)
    {
        if (a.p.sameArea)
            return;
        const Prim* end = a.it.prims.data() + a.it.prims.size();
        QPolygonF one;
        QPainterPath area;
        area.setFillRule(Qt::OddEvenFill);
        const auto add = [&area](const QPolygonF& poly) {
            area.addPolygon(poly);
            area.closeSubpath();
        };
        for (const Prim* q = &a.p; q != end && (q == &a.p || q->sameArea); ++q) {
            QPolygonF poly = onScreen(a.it.pts.data() + q->first, q->count);
            if (poly.size() <= 2)
                continue;
            if (one.isEmpty() && area.isEmpty()) {
                one = std::move(poly);
                continue;
            }
            if (!one.isEmpty()) {
                add(one);
                one.clear();
            }
            add(poly);
        }
        if (one.isEmpty() && area.isEmpty())
            return;
        painter_.setPen(a.hl ? QPen(ink(a.p.colour), 1, Qt::DashLine) : Qt::NoPen);
        painter_.setBrush(a.hl ? QBrush() : QBrush(ink(a.p.colour)));
        if (!one.isEmpty())
            painter_.drawPolygon(one);
        else
            painter_.drawPath(area);
        painter_.setBrush(Qt::NoBrush);
    }

    // The strokes batched so far go first, so that it hides them too.
    void mask(const Part& a)
    {
        finish();
        const QPolygonF poly = onScreen(a);
        if (poly.size() > 2) {
            painter_.setPen(Qt::NoPen);
            painter_.setBrush(QBrush(paper_ ? Qt::white : Qt::black));
            painter_.drawPolygon(poly);
            painter_.setBrush(Qt::NoBrush);
        }
    }

    // Too small to read (or highlighted): a stroke through the middle of its
    // box (its box's outline).
    void textStroke(const Part& a, const DrawingScene::TextRun& r)
    {
        auto at = [&](double u, double v) {
            return QPointF(sx(r.m[0] * u + r.m[1] * v + r.m[4]), sy(r.m[2] * u + r.m[3] * v + r.m[5]));
        };
        if (!a.hl) {
            const QPointF l = at(0, r.h / 2), c = at(r.w, r.h / 2);
            segment(a.lines, l.x(), l.y(), c.x(), c.y());
            return;
        }
        const QPointF q0 = at(0, 0), q1 = at(r.w, 0), q2 = at(r.w, r.h), q3 = at(0, r.h);
        segment(a.lines, q0.x(), q0.y(), q1.x(), q1.y());
        segment(a.lines, q1.x(), q1.y(), q2.x(), q2.y());
        segment(a.lines, q2.x(), q2.y(), q3.x(), q3.y());
        segment(a.lines, q3.x(), q3.y(), q0.x(), q0.y());
    }

    void text(const Part& a)
    {
        const DrawingScene::TextRun& r = a.it.texts[a.p.text];
        const double up = std::hypot(r.m[1], r.m[3]) * r.h * s_; // height on screen
        if (up < 4 || a.hl) {
            textStroke(a, r);
            return;
        }
        ++stats_.texts;
        const QStringView view = a.it.lettersOf(r);
        const QString letters = QString::fromRawData(view.data(), view.size());
        if (r.advance100 < 0) {
            QFont ref = baseFont();
            ref.setPixelSize(100);
            r.advance100 = std::max(1.0, QFontMetricsF(ref).horizontalAdvance(letters));
        }
        // told again at each paint rather than kept: few texts are read at once
        const bool wide = std::any_of(view.begin(), view.end(), [](QChar c) { return c.unicode() >= 0x1100; });
        const GlyphFit& fit = wide ? glyphs().cjk : glyphs().latin;
        const int px = std::max(1, int(std::lround(std::min(up * fit.emPerHeight, 4000.0))));
        const double kx = r.w / (r.advance100 * px / 100.0); // box units per font pixel
        const double kv = r.h * fit.emPerHeight / px;
        const QTransform t(s_ * r.m[0] * kx, -s_ * r.m[2] * kx, -s_ * r.m[1] * kv, s_ * r.m[3] * kv,
                           sx(r.m[4]), sy(r.m[5]));
        painter_.setTransform(t);
        painter_.setFont(font(px));
        painter_.setPen(ink(a.p.colour));
        painter_.drawText(QPointF(0, -fit.raise * px), letters);
        painter_.resetTransform();
    }

    QPainter& painter_;
    const ViewTransform& view_;
    const double s_;
    const bool paper_;
    const int pdmode_;
    const double markSize_;
    DrawingScene::Stats& stats_;
    const double xmax_, ymax_, w2_, h2_;
    std::vector<QRgb> colours_; // by batch
    std::vector<quint64> slots_; // batches by colour (see batch())
    QRgb lastColour_ = 0;
    int lastBatch_ = -1;
    Pending<QLineF> lines_, dashed_;
    Pending<QPointF> dots_;
    std::vector<int> touched_; // batches with strokes or dots since the last finish, as they came
    QHash<int, QFont> fonts_;
    std::vector<QPointF> screen_; // a path's points, for its dashes
    std::vector<DashMark> marks_; // where its elements end, for linetype texts
};

} // namespace

void DrawingScene::render(QPainter& painter, const ViewTransform& view,
                          const std::unordered_set<const Entity*>& highlighted)
{
    fineness_ = scene::finenessOf(view.scale, view.visible());
    ensure();
    stats_ = Stats{};
    stats_.items = live_;
    const double s = view.scale;
    const double half = 1.0 / s; // a pixel in drawing units
    Box vis = view.visible();
    vis.add(vis.minX - half, vis.minY - half);
    vis.add(vis.maxX + half, vis.maxY + half);
    const std::vector<int> shown = near(vis);
    auto lit = [&](const Item& it) { return (!highlighted.empty() && highlighted.count(it.entity)) || it.lit; };
    std::vector<int> larger, dots;
    // at most a stroke to a point of each item larger than a dot, but in a
    // pattern: counted as the items are walked here, a dot's parts unvisited
    size_t strokes = 0;
    // Walked from the last item back: after a build of a sheet larger than
    // the cache it holds the last ones made still, and what this walk reads
    // last, the first, is what the paint reads first.
    for (auto at = shown.rbegin(); at != shown.rend(); ++at) {
        const int index = *at;
        const Item& it = items_[index];
        const bool large = pixelsAcross(it, s) >= kDotPixels || lit(it);
        if (it.later || scene::flattenedOtherwise(it, fineness_)) {
            if (large)
                larger.push_back(index);
            else if (it.loose) // its dot stands at the middle of its curves' extremes
                dots.push_back(index);
        } else if (large) {
            strokes += it.pts.size();
        }
    }
    std::reverse(larger.begin(), larger.end());
    std::reverse(dots.begin(), dots.end());
    develop(larger, fineness_);
    measureDots(dots);
    for (int index : larger)
        strokes += items_[index].pts.size();

    painter.setRenderHint(QPainter::Antialiasing, false);
    const int pdmode = doc_ ? doc_->GetVariable(QStringLiteral("PDMODE")).toInt() : 0;
    const double markSize = pointSizePixels(doc_ ? doc_->GetVariable(QStringLiteral("PDSIZE")).toDouble() : 0, s,
                                            view.height);
    Painter paint(painter, view, paper_, pdmode, markSize, stats_);
    paint.expect(strokes, shown.size());
    // selected on screen, or highlighted by a command until it says otherwise
    for (int index : shown)
        paint.item(items_[index], lit(items_[index]));
    paint.finish();
}

} // namespace kelvor
