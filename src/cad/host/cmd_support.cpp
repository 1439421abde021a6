#include "cad/host/cmd_support.h"

#include "cad/host/cmd_commands.h"
#include "cad/model/document.h"
#include "cad/model/entity_kinds.h"
#include "cad/model/undo.h"

#include <algorithm>

namespace kelvor::cad {

namespace cmd {

std::vector<Point> pointsUntilEnter(CommandInput& in, const QString& first, const QString& next)
{
    std::vector<Point> pts;
    while (true) {
        const Input a = in.next(Asking::Point, pts.empty() ? first : next);
        if (a.kind == Input::Kind::Enter)
            return pts;
        if (const std::optional<Point> p = in.pointOf(a))
            pts.push_back(*p);
    }
}

namespace {

// The name read in place, not copied: asked of every entity of a walk.
const Layer* layerOf(Document& doc, const Entity& e)
{
    return std::as_const(doc.Layers()).find(EntityAccess().layer(&e));
}

} // namespace

bool visibleForEdit(Document& doc, const Entity& e)
{
    if (e.isErased() || !e.Visible() || !e.owner() || !e.owner()->isModelSpace())
        return false;
    const Layer* l = layerOf(doc, e);
    return !l || (l->LayerOn && !l->Freeze);
}

namespace {

bool liveInModelSpace(const Entity& e)
{
    return !e.isErased() && e.owner() && e.owner()->isModelSpace();
}

bool onHeldLayer(Document& doc, const Entity& e)
{
    const Layer* l = layerOf(doc, e);
    return l && (l->Lock || l->Freeze);
}

} // namespace

bool editable(Document& doc, const Entity& e)
{
    return liveInModelSpace(e) && !onHeldLayer(doc, e);
}

Editable::Editable(Document& doc)
    : doc_(doc)
    , anyHeld_(std::ranges::any_of(std::as_const(doc.Layers()).items(), [](const Layer& l) { return l.Lock || l.Freeze; }))
{
}

bool Editable::operator()(const Entity& e) const
{
    return liveInModelSpace(e) && (!anyHeld_ || !onHeldLayer(doc_, e));
}

void takeProperties(Entity& to, const Entity& from)
{
    EntityAccess access;
    access.setNames(&to, from.Layer(), from.Linetype(), to.document());
    access.setColor(&to, from.Color(), from.Visible());
    access.setXData(&to, from.GetXData(QString()));
}

namespace {

// The base a question's answer is measured from, shown while it is asked.
class Band {
public:
    Band(CommandInput& in, const Point* base)
        : in_(in)
        , host_(base ? in.document().host() : nullptr)
    {
        if (base)
            in.setBase(*base);
        if (host_)
            host_->dragFrom(*base);
    }
    ~Band()
    {
        in_.setBase(std::nullopt);
        if (host_)
            host_->dragFrom(std::nullopt);
    }
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

private:
    CommandInput& in_;
    DocumentHost* host_;
};

} // namespace

StopPoint::StopPoint(Document& doc)
    : doc_(doc)
    , host_(doc.host())
    , mark_(doc.history().mark())
{
    check(); // and the host knows from here on that this command can stop
}

void StopPoint::stop()
{
    doc_.history().rollback(mark_);
    fault(fail::Cancelled, QStringLiteral("stopped"));
}

Ghost::Ghost(CommandInput& in, GhostKind kind, const std::vector<Entity*>& entities)
    : host_(in.document().host())
{
    if (host_)
        host_->ghost(kind, entities);
}

Ghost::~Ghost()
{
    if (host_)
        host_->ghost(GhostKind::None, {});
}

Answer ask(CommandInput& in, const QString& prompt, const QStringList& keywords, const Point* base, bool numbers)
{
    const Band band(in, base);
    while (true) {
        const Input given = in.next(Asking::Point, prompt, true);
        Answer a;
        a.typed = given.text.trimmed();
        if (given.kind == Input::Kind::Enter)
            return a;
        if ((a.point = in.pointOf(given, base)))
            return a;
        const QString t = given.text.trimmed();
        if (numbers && (a.number = numberOf(t)))
            return a;
        if (!keywords.isEmpty() && !(a.keyword = matchKeyword(t, keywords)).isEmpty())
            return a;
        if (DocumentHost* host = in.document().host())
            host->appendTranscript(looksNumeric(t) || (numbers && keywords.isEmpty()) ? kInvalidNumber + QStringLiteral("\r\n")
                                   : keywords.isEmpty()       ? QStringLiteral("点无效。\r\n")
                                                              : QStringLiteral("需要点或选项关键字。\r\n"));
    }
}

double askNumber(CommandInput& in, const QString& prompt, double fallback, const std::function<bool(double)>& fits)
{
    while (true) {
        const QString t = in.nextWord(Asking::Real, prompt).trimmed();
        if (t.isEmpty())
            return fallback;
        if (const std::optional<double> v = numberOf(t); v && (!fits || fits(*v)))
            return *v;
        if (DocumentHost* host = in.document().host())
            host->appendTranscript(kInvalidNumber + QStringLiteral("\r\n"));
    }
}

Point askPoint(CommandInput& in, const QString& prompt)
{
    while (true)
        if (const Answer a = ask(in, prompt); a.point)
            return *a.point;
}

std::vector<Entity*> selectEditable(CommandInput& in)
{
    std::vector<Entity*> out = selectObjects(in);
    size_t kept = 0; // the editable ones close up in place, behind the walk
    forEachEditable(in.document(), out, [&](Entity* e) { out[kept++] = e; });
    out.resize(kept);
    return out;
}

void sayLocked(Document& doc, size_t locked)
{
    if (locked)
        if (DocumentHost* host = doc.host())
            host->appendTranscript(QStringLiteral("%1 个在锁定的图层上。\r\n").arg(locked));
}

std::vector<Entity*> selectObjects(CommandInput& in)
{
    return *selectObjectsShared(in);
}

Document::SelectionList selectObjectsShared(CommandInput& in)
{
    Document& doc = in.document();
    ObjectSelector sel(doc);
    DocumentHost* host = doc.host();
    while (true) {
        // the plain question is the host's own; a script's answers to it are not echoed
        const QString prompt = sel.prompt() == QStringLiteral("选择对象:") ? QString() : sel.prompt();
        const Input a = in.next(sel.wantsCorner() ? Asking::Point : Asking::Select, prompt);
        if (a.kind == Input::Kind::Enter)
            break;
        if (a.kind == Input::Kind::Selection) {
            // a set chosen on screen, taken whole: it ends the selection as its Enter did
            sel.pick(in.entitiesOf(a));
            if (host && !a.shown) // else the window has said what it found
                host->appendTranscript(sel.said() + QStringLiteral("\r\n"));
            break;
        } else if (a.kind == Input::Kind::Entity) {
            sel.pick(std::vector<Entity*>{in.entityOf(a)});
        } else if (a.kind == Input::Kind::Point) {
            sel.pick(a.point, pickReach(doc));
        } else if (!sel.answer(a.text, pickReach(doc))) {
            if (host)
                host->appendTranscript(QStringLiteral("*无效选择*\r\n"));
            continue;
        }
        if (host && !sel.said().isEmpty())
            host->appendTranscript(sel.said() + QStringLiteral("\r\n"));
    }
    return sel.finish();
}

std::vector<Entity*> reshape(Entity& e, const std::vector<std::vector<geom::Seg>>& pieces)
{
    Document& doc = e.document();
    std::vector<Entity*> out;
    if (pieces.empty()) {
        e.Delete();
        return out;
    }
    const auto piece = kindRow(e.kind()).reshape;
    if (!piece)
        return out;
    const std::vector<Vertex> original = e.vertices();
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k].empty())
            continue;
        Entity* target = piece(e, k == 0, pieces[k], original);
        doc.entityChanged(target);
        out.push_back(target);
    }
    if (!out.empty() && out.front() != &e)
        e.Delete(); // replaced (a circle by arcs)
    return out;
}

} // namespace cmd
} // namespace kelvor::cad
