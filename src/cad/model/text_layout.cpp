#include "cad/model/text_layout.h"

#include <algorithm>
#include <cmath>

namespace kelvor::cad {

double PlaneMap::lengthScale() const
{
    return std::sqrt(std::abs(a * d - b * c));
}

double textUnits(const QString& s)
{
    double u = 0;
    for (QChar c : s)
        u += c.unicode() >= 0x1100 ? 1.0 : 0.6;
    return u;
}

QStringList mtextLines(const QString& raw)
{
    QString s = raw;
    s.replace(QLatin1String("\\P"), QLatin1String("\n"));
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('{') || c == QLatin1Char('}'))
            continue;
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar k = s.at(i + 1);
            if (k == QLatin1Char('\\') || k == QLatin1Char('{') || k == QLatin1Char('}')) {
                out += k;
                ++i;
            } else if (QStringLiteral("LlOoKk").contains(k)) {
                ++i;
            } else if (k == QLatin1Char('~')) {
                out += QLatin1Char(' ');
                ++i;
            } else {
                const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
                i = semi < 0 ? s.size() : semi;
            }
            continue;
        }
        out += c;
    }
    return out.split(QLatin1Char('\n'));
}

PlaneMap TextLine::frame() const
{
    const double cs = std::cos(rotation), sn = std::sin(rotation);
    const double k = std::tan(oblique);
    PlaneMap m;
    m.a = cs;
    m.b = cs * k - sn;
    m.c = sn;
    m.d = sn * k + cs;
    m.tx = ref.x + x0 * cs - y0 * sn;
    m.ty = ref.y + x0 * sn + y0 * cs;
    return m;
}

std::array<Pt2, 4> TextLine::corners() const
{
    const double cs = std::cos(rotation), sn = std::sin(rotation);
    auto at = [&](double x, double y) { return Pt2{ref.x + x * cs - y * sn, ref.y + x * sn + y * cs}; };
    return {at(x0, y0), at(x0 + w, y0), at(x0 + w, y0 + h), at(x0, y0 + h)};
}

TextLine layText(const QString& text, const Pt2& insertion, const Pt2& alignment, double height,
                 double widthFactor, double rotation, double oblique, int hAlign, int vAlign)
{
    TextLine l;
    l.text = text;
    l.ref = insertion;
    l.rotation = rotation;
    l.oblique = oblique;
    l.h = height;
    l.w = height * widthFactor * textUnits(text);
    if (hAlign == 3 || hAlign == 5) { // aligned, fit: from insertion to alignment point
        const double len = std::hypot(alignment.x - insertion.x, alignment.y - insertion.y);
        if (len > 0) {
            l.w = len;
            l.rotation = std::atan2(alignment.y - insertion.y, alignment.x - insertion.x);
        }
    } else if (!(hAlign == 0 && vAlign == 0)) {
        l.ref = alignment;
        if (hAlign == 1 || hAlign == 4)
            l.x0 = -l.w / 2;
        else if (hAlign == 2)
            l.x0 = -l.w;
        if (hAlign == 4 || vAlign == 2)
            l.y0 = -height / 2;
        else if (vAlign == 3)
            l.y0 = -height;
    }
    return l;
}

namespace {

struct MTextBlock {
    QStringList lines;
    double w = 0, total = 0, top = 0, left = 0;
    int col = 0;
};

MTextBlock mtextBlock(const QString& raw, double h, double boxWidth, int attachment)
{
    MTextBlock b;
    b.lines = mtextLines(raw);
    double units = 0;
    for (const QString& s : b.lines)
        units = std::max(units, textUnits(s));
    b.w = boxWidth > 0 ? boxWidth : h * units;
    b.total = h * (1 + 1.5 * double(b.lines.size() - 1));
    b.col = (attachment - 1) % 3;
    const int row = (attachment - 1) / 3; // 0 top (the box below the point), 1 middle, 2 bottom
    b.top = row == 0 ? 0 : (row == 1 ? b.total / 2 : b.total);
    b.left = -b.w * b.col / 2.0;
    return b;
}

} // namespace

std::vector<TextLine> layMText(const QString& raw, const Pt2& insertion, double height, double boxWidth,
                               int attachment, double rotation)
{
    const MTextBlock b = mtextBlock(raw, height, boxWidth, attachment);
    std::vector<TextLine> out;
    for (qsizetype i = 0; i < b.lines.size(); ++i) {
        TextLine l;
        l.text = b.lines[i];
        l.ref = insertion;
        l.rotation = rotation;
        l.h = height;
        l.w = height * textUnits(b.lines[i]);
        l.x0 = b.left + (b.w - l.w) * b.col / 2.0;
        l.y0 = b.top - height - 1.5 * height * double(i);
        out.push_back(std::move(l));
    }
    return out;
}

TextLine mtextBox(const QString& raw, const Pt2& insertion, double height, double boxWidth, int attachment,
                  double rotation)
{
    const MTextBlock b = mtextBlock(raw, height, boxWidth, attachment);
    TextLine l;
    l.ref = insertion;
    l.rotation = rotation;
    l.x0 = b.left;
    l.y0 = b.top - b.total;
    l.w = b.w;
    l.h = b.total;
    return l;
}

} // namespace kelvor::cad
