// Single-line and multi-line texts: their rows and their own members. Where
// their letters stand is the text layout's (text_layout.h), which the
// window draws by too.
#include "cad/model/entity_kinds.h"

#include "cad/model/document.h"
#include "cad/model/entity_access.h"
#include "cad/model/entity_draw.h"
#include "cad/model/entity_shape.h"
#include "cad/model/geom_snap.h"
#include "cad/model/text_layout.h"

#include <cmath>

namespace kelvor::cad {

namespace {

TextLine textLine(const Entity::Data& d)
{
    const EntityPlaced& x = d.placed();
    TextLine l = layText(x.textString(), p2(d.v[0]), p2(d.v[1]), x.height, x.widthFactor, x.rotation, x.oblique,
                         x.hAlign, x.vAlign);
    l.backward = x.textGeneration & 2;
    l.upsideDown = x.textGeneration & 4;
    return l;
}

Quad textQuad(const Entity::Data& d)
{
    return textLine(d).corners();
}

// The line spacing factor (44) kept among the mtext's own groups; 1 when none.
double mtextSpacing(const Entity::Data& d)
{
    for (const RawGroup& g : d.rare().extra)
        if (g.code == 44) {
            bool ok = false;
            const double f = g.value.trimmed().toDouble(&ok);
            return ok && f >= 0.25 && f <= 4 ? f : 1;
        }
    return 1;
}

MTextForm mtextForm(const Entity::Data& d)
{
    return {d.placed().height, d.rare().mtextWidth, d.rare().attachment, 0, mtextSpacing(d)};
}

// The note's layout: held with it while its text and form stay, whatever
// moves or turns it, so that its box, its picture and its picks share one.
// Only the window's thread asks a drawing where its letters stand, so the
// layout is kept without a lock. A note without a rare part (none is read
// or added so) holds none, and is laid out each time into a thread's own.
const NoteLayout& noteLayout(const Entity::Data& d)
{
    const QString& raw = d.placed().textString();
    const MTextForm form = mtextForm(d);
    if (!d.hasRare()) {
        thread_local NoteLayout::Ptr loose;
        loose = NoteLayout::make(raw, form);
        return *loose;
    }
    const HeldNote& held = d.rare().note;
    if (!held.get() || !held.get()->madeFrom(raw, form))
        held.hold(NoteLayout::make(raw, form).release());
    return *held.get();
}

// Where its layout stands: at its insertion, turned by its rotation, or
// in its own frame, which its plane places (objectPlane).
struct NotePlace {
    Pt2 at;
    double rotation = 0;
};

NotePlace notePlace(const Entity::Data& d)
{
    if (mtextFrame(d))
        return {};
    return {p2(d.v[0]), d.placed().rotation};
}

MTextLayout mtextLayout(const Entity::Data& d)
{
    const NotePlace at = notePlace(d);
    return noteLayout(d).placed(at.at, at.rotation);
}

Quad mtextQuad(const Entity::Data& d)
{
    const NotePlace at = notePlace(d);
    return noteLayout(d).box(at.at, at.rotation).corners();
}

Shape textShape(const Entity& e)
{
    return {closedChain(textQuad(e.data()))};
}

Box textBox(const Entity& e)
{
    return quadBox(textQuad(e.data()));
}

// What an mtext shows: each run's box and each rule; its box's outline
// while it shows no letter.
Shape mtextShape(const Entity& e)
{
    const NoteLayout& l = noteLayout(e.data());
    const NotePlace at = notePlace(e.data());
    Shape out;
    for (size_t i = 0; i < l.runCount(); ++i)
        if (l.shows(i))
            out.push_back(closedChain(l.run(i, at.at, at.rotation, false).corners()));
    for (size_t i = 0; i < l.ruleCount(); ++i) {
        const MTextLayout::Rule placed = l.rule(i, at.at, at.rotation);
        out.push_back(Chain{{placed.a, placed.b}, false});
    }
    if (out.empty())
        out.push_back(closedChain(l.box(at.at, at.rotation).corners()));
    return out;
}

// The box of its outline, taken straight from its layout.
Box mtextEntityBox(const Entity& e)
{
    const NoteLayout& l = noteLayout(e.data());
    const NotePlace at = notePlace(e.data());
    Box b;
    for (size_t i = 0; i < l.runCount(); ++i)
        if (l.shows(i))
            for (const Pt2& q : l.run(i, at.at, at.rotation, false).corners())
                b.add(q.x, q.y);
    for (size_t i = 0; i < l.ruleCount(); ++i) {
        const MTextLayout::Rule placed = l.rule(i, at.at, at.rotation);
        b.add(placed.a.x, placed.a.y);
        b.add(placed.b.x, placed.b.y);
    }
    if (!b.valid())
        for (const Pt2& q : l.box(at.at, at.rotation).corners())
            b.add(q.x, q.y);
    return b;
}

void textDraw(const Entity& e, DrawSink& s)
{
    s.text(textLine(e.data()));
}

void mtextDraw(const Entity& e, DrawSink& s)
{
    const NotePlace at = notePlace(e.data());
    s.note(noteLayout(e.data()), at.at, at.rotation);
}

// A mirrored text stays readable: it is reflected within its own box
// first, across the box's middle line that keeps its baseline running
// nearest its old way, so the whole is a proper transform that puts the
// box where its mirror image lies.
Affine textUpright(EntityKind kind, const Entity::Data& d, const Affine& t)
{
    const Quad q = kind == EntityKind::Text ? textQuad(d) : mtextQuad(d);
    const Pt2 m{(q[0].x + q[2].x) / 2, (q[0].y + q[2].y) / 2};
    const double rot = d.placed().rotation;
    const Pt2 u{std::cos(rot), std::sin(rot)};
    const Pt2 mu = t.linear(u.x, u.y);
    // the box's own axis to reflect across: its baseline's way, or across it
    const Pt2 axis = mu.x * u.x + mu.y * u.y >= 0 ? u : Pt2{-u.y, u.x};
    return t.after(Affine::reflection({m.x, m.y, 0}, {m.x + axis.x, m.y + axis.y, 0}));
}

Affine textUprightOf(const Entity::Data& d, const Affine& t)
{
    return textUpright(EntityKind::Text, d, t);
}

Affine mtextUprightOf(const Entity::Data& d, const Affine& t)
{
    return textUpright(EntityKind::MText, d, t);
}

// Heights follow the baseline's upright; an uneven scale leans the letters
// and widens them (as a drawing program's TransformBy does).
void textTransform(EntityKind kind, Entity::Data& d, const Affine& t)
{
    EntityPlaced& x = d.placedMut();
    if (t.even()) {
        const double s = t.lengthScale();
        x.height *= s;
        if (kind == EntityKind::MText)
            d.rareMut().mtextWidth *= s;
        x.rotation = turnedAngle(t, x.rotation);
        if (kind == EntityKind::MText)
            turnMTextDirection(d);
        return;
    }
    const Pt2 u = t.linear(std::cos(x.rotation), std::sin(x.rotation));
    const Pt2 up = t.linear(-std::sin(x.rotation), std::cos(x.rotation));
    const double rotation = std::atan2(u.y, u.x);
    const Pt2 lean = t.linear(std::cos(x.rotation + M_PI / 2 - x.oblique), std::sin(x.rotation + M_PI / 2 - x.oblique));
    double oblique = rotation + M_PI / 2 - std::atan2(lean.y, lean.x);
    oblique = std::remainder(oblique, 2 * M_PI);
    const double xs = std::hypot(u.x, u.y);
    double ys = std::hypot(up.x, up.y);
    if (kind == EntityKind::Text) {
        ys *= std::cos(oblique);
        x.oblique = oblique;
        x.widthFactor *= xs / ys;
    } else {
        d.rareMut().mtextWidth *= xs;
    }
    x.height *= ys;
    x.rotation = rotation;
    if (kind == EntityKind::MText)
        turnMTextDirection(d);
}

// Each line a single-line text where the multi-line one shows it: left
// aligned at its box's lower left, of its height, turned as it is, in its
// style (and that style's width), layer and colour; an empty line makes none.
std::vector<Entity*> explodeMText(const Entity& e, int&)
{
    const Entity::Data& d = e.data();
    const EntityPlaced& x = d.placed();
    const TextStyle* style = std::as_const(e.document().TextStyles()).find(x.style);
    std::vector<Entity*> out;
    EntityAccess access;
    // one in its own plane: each line where the drawing seen from above shows it
    const PlaneMap frame = mtextFrame(d).value_or(PlaneMap{});
    for (const TextLine& l : mtextLayout(d).runs) {
        if (l.text.trimmed().isEmpty())
            continue;
        Entity* t = access.sibling(e, EntityKind::Text, *e.owner());
        Entity::Data& td = t->data();
        const Pt2 corner = l.corners()[0], at = frame.at(corner.x, corner.y);
        const Pt2 way{frame.a * std::cos(l.rotation) + frame.b * std::sin(l.rotation),
                      frame.c * std::cos(l.rotation) + frame.d * std::sin(l.rotation)};
        td.v.set(0, Vertex{at.x, at.y, d.v[0].z});
        td.v.set(1, td.v[0]);
        EntityPlaced& tx = td.placedMut();
        tx.textString() = l.text;
        tx.height = l.h;
        tx.rotation = std::atan2(way.y, way.x);
        tx.style = x.style;
        if (style)
            tx.widthFactor = style->widthFactor;
        e.document().entityChanged(t);
        out.push_back(t);
    }
    return out;
}

} // namespace

const KindRow kTextRow{.kind = EntityKind::Text, .dxfName = "TEXT", .objectName = "AcDbText", .automation = 32,
                       .has = HasThickness | HasPlacement | HasTextString | HasInsertion | HasTextLine | HasHeight | HasRotation,
                       .points = 2,
                       .shape = textShape, .box = textBox, .draw = textDraw, .snaps = insertionSnaps,
                       .upright = textUprightOf, .transform = textTransform};
const KindRow kMTextRow{.kind = EntityKind::MText, .dxfName = "MTEXT", .objectName = "AcDbMText", .automation = 21,
                        .has = HasPlacement | HasTextString | HasInsertion | HasHeight | HasRotation | HasMTextBox, .points = 1,
                        .shape = mtextShape, .box = mtextEntityBox, .draw = mtextDraw, .snaps = insertionSnaps,
                        .upright = mtextUprightOf, .transform = textTransform, .explode = explodeMText};

void addTextRows(KindRows& rows)
{
    rows.add(kTextRow);
    rows.add(kMTextRow);
}

QString Entity::TextString() const
{
    need(kindHas(kind_, HasTextString), "TextString");
    return dat()->placed().textString();
}

void Entity::setTextString(const QString& s)
{
    TextString();
    writable();
    dat()->placedMut().textString() = s;
    changed();
}

Point Entity::InsertionPoint() const
{
    need(kindHas(kind_, HasInsertion), "InsertionPoint");
    const Vertex& v = dat()->v[0];
    return {v.x, v.y, v.z};
}

void Entity::setInsertionPoint(const Point& p)
{
    InsertionPoint();
    needFinite(p);
    writable();
    if (kind_ == EntityKind::Text && Alignment() != AlignLeft && Alignment() != AlignAligned
        && Alignment() != AlignFit)
        fault(fail::Failed, QStringLiteral("the insertion point of an aligned text follows its alignment point"));
    dat()->v.coordinate(0, 0) = p.x;
    dat()->v.coordinate(0, 1) = p.y;
    dat()->v.coordinate(0, 2) = p.z;
    changed();
}

Point Entity::TextAlignmentPoint() const
{
    need(kindHas(kind_, HasTextLine), "TextAlignmentPoint");
    const Vertex& v = dat()->v[1];
    return {v.x, v.y, v.z};
}

void Entity::setTextAlignmentPoint(const Point& p)
{
    TextAlignmentPoint();
    needFinite(p);
    writable();
    if (Alignment() == AlignLeft)
        fault(fail::Failed, QStringLiteral("a left-aligned text has no alignment point"));
    Vertex a = dat()->v[1];
    Vertex ins = dat()->v[0];
    if (Alignment() != AlignAligned && Alignment() != AlignFit) {
        needFinite({ins.x + (p.x - a.x), ins.y + (p.y - a.y), ins.z + (p.z - a.z)});
        ins.x += p.x - a.x;
        ins.y += p.y - a.y;
        ins.z += p.z - a.z;
    }
    a.x = p.x;
    a.y = p.y;
    a.z = p.z;
    dat()->v.set(0, ins);
    dat()->v.set(1, a);
    changed();
}

double Entity::Height() const
{
    need(kindHas(kind_, HasHeight), "Height");
    return dat()->placed().height;
}

void Entity::setHeight(double h)
{
    Height();
    needFinite({h});
    writable();
    if (!(h > 0))
        fault(fail::Failed, QStringLiteral("the height must be positive"));
    dat()->placedMut().height = h;
    changed();
}

double Entity::ScaleFactor() const
{
    need(kindHas(kind_, HasTextLine), "ScaleFactor");
    return dat()->placed().widthFactor;
}

void Entity::setScaleFactor(double f)
{
    ScaleFactor();
    needFinite({f});
    writable();
    if (!(f > 0))
        fault(fail::Failed, QStringLiteral("the width factor must be positive"));
    dat()->placedMut().widthFactor = f;
    changed();
}

double Entity::Rotation() const
{
    need(kindHas(kind_, HasRotation), "Rotation");
    if (kind_ == EntityKind::RasterImage)
        return std::atan2(dat()->rare().image().u.y, dat()->rare().image().u.x);
    return dat()->placed().rotation;
}

void Entity::setRotation(double r)
{
    Rotation();
    needAngle({r});
    writable();
    if (kind_ == EntityKind::RasterImage) {
        const Vertex& o = dat()->v[0];
        transform(Affine::rotation({o.x, o.y, o.z}, r - Rotation()));
        return;
    }
    dat()->placedMut().rotation = r;
    changed();
}

double Entity::ObliqueAngle() const
{
    need(kindHas(kind_, HasTextLine), "ObliqueAngle");
    return dat()->placed().oblique;
}

void Entity::setObliqueAngle(double a)
{
    ObliqueAngle();
    needAngle({a});
    writable();
    dat()->placedMut().oblique = a;
    changed();
}

QString Entity::StyleName() const
{
    need(kindHas(kind_, HasHeight), "StyleName");
    return dat()->placed().style;
}

void Entity::setStyleName(const QString& name)
{
    StyleName();
    writable();
    const cad::TextStyle* st = document().TextStyles().find(name);
    if (!st)
        fault(fail::Failed, QStringLiteral("the drawing has no text style \"%1\"").arg(name));
    dat()->placedMut().style = st->Name;
    changed();
}

int Entity::Alignment() const
{
    need(kindHas(kind_, HasTextLine), "Alignment");
    const int h = dat()->placed().hAlign, v = dat()->placed().vAlign;
    if (v == 0)
        return h; // 0..5
    const int base = v == 3 ? AlignTopLeft : (v == 2 ? AlignMiddleLeft : AlignBottomLeft);
    return base + std::min(h, 2);
}

void Entity::setAlignment(int a)
{
    Alignment();
    writable();
    if (a < 0 || a > 14)
        fault(fail::Failed, QStringLiteral("alignment %1 is out of range").arg(a));
    const bool wasLeft = Alignment() == AlignLeft;
    if (a <= 5) {
        dat()->placedMut().hAlign = a;
        dat()->placedMut().vAlign = 0;
    } else {
        dat()->placedMut().hAlign = (a - 6) % 3;
        dat()->placedMut().vAlign = a <= 8 ? 3 : (a <= 11 ? 2 : 1);
    }
    if (wasLeft && a != AlignLeft)
        dat()->v.set(1, dat()->v[0]);
    changed();
}

double Entity::Width() const
{
    need(kindHas(kind_, HasMTextBox), "Width");
    return dat()->rare().mtextWidth;
}

int Entity::AttachmentPoint() const
{
    need(kindHas(kind_, HasMTextBox), "AttachmentPoint");
    return dat()->rare().attachment;
}

} // namespace kelvor::cad
