/*
 * Shared helpers for the command functions. They read points until Enter, decide which entities
 * may be edited (not erased, in model space, and not on a locked or frozen layer), and copy layer,
 * linetype, colour and xdata from one entity to another. StopPoint cancels a command by rolling
 * the undo history back to where it was made. Ghost and Sketch hand previews to the command-line
 * host and clear them when they go out of scope. reshape turns an entity into pieces through its
 * kind's row.
 */
#include "cad/host/cmd_support.h"

#include "cad/host/cmd_commands.h"
#include "cad/model/document.h"
#include "cad/model/entity_access.h"
#include "cad/model/entity_kinds.h"
#include "cad/model/undo.h"

#include <algorithm>

namespace kelvor::cad {

namespace cmd {

std::vector<Point> pointsUntilEnter(CommandInput& in, const QString& first, const QString& next)
{
    std::vector<Point> pts;
    while (true) {
        // Silent point questions. Enter returns the points gathered so far, an empty list when
        // Enter comes first.
        const Reply a = ask(in, Question::point(pts.empty() ? first : next).silent());
        if (a.isEnter())
            return pts;
        pts.push_back(*a.point);
    }
}

namespace {

// The name read in place, not copied: asked of every entity of a walk.
const Layer* layerOf(Document& doc, const Entity& e)
{
    return std::as_const(doc.Layers()).find(EntityAccess().layer(&e));
}

} // namespace

// A layer name that is not found counts as visible. Lock is not checked here, unlike editable.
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

// Needs a live model-space entity. An unknown layer does not block editing.
bool editable(Document& doc, const Entity& e)
{
    return liveInModelSpace(e) && !onHeldLayer(doc, e);
}

// anyHeld_ is computed once. When no layer was locked or frozen at construction, operator() skips
// the per-entity layer lookup, so a lock made later is not seen.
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

// The mark is taken before the command's edits, so stop() undoes everything done since then.
StopPoint::StopPoint(Document& doc)
    : doc_(doc)
    , host_(doc.host())
    , mark_(doc.history().mark())
{
    check(); // and the host knows from here on that this command can stop
}

void StopPoint::stop()
{
    // The rollback comes before the fault so the drawing is restored before the Cancelled failure
    // leaves the command.
    doc_.history().rollback(mark_);
    fault(fail::Cancelled, QStringLiteral("stopped"));
}

Ghost::Ghost(CommandInput& in, GhostKind kind, const std::vector<Entity*>& entities)
    : host_(commandLineHost(in.document()))
{
    // Without a command-line host, neither showing nor clearing happens.
    if (host_)
        host_->ghost(kind, entities);
}

Ghost::~Ghost()
{
    // Clearing with GhostKind::None on destruction ends the preview on every way out of the
    // command, exceptions included.
    if (host_)
        host_->ghost(GhostKind::None, {});
}

Sketch::Sketch(CommandInput& in)
    : host_(commandLineHost(in.document()))
{
}

Sketch::~Sketch()
{
    if (host_)
        host_->sketch({});
}

// Only x and y go to the host; z is dropped.
void Sketch::show(const std::vector<Point>& given, bool closed)
{
    if (!host_)
        return;
    Chain c;
    c.closed = closed;
    for (const Point& p : given)
        c.pts.push_back({p.x, p.y});
    host_->sketch({c});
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

std::vector<Entity*> reshape(Entity& e, const std::vector<std::vector<geom::Seg>>& pieces)
{
    Document& doc = e.document();
    std::vector<Entity*> out;
    // An empty piece list deletes the entity and returns no entities.
    if (pieces.empty()) {
        e.Delete();
        return out;
    }
    const auto piece = kindRow(e.kind()).reshape;
    // Kinds without a reshape entry are left untouched and yield no entities.
    if (!piece)
        return out;
    // The vertices are taken before any piece changes e, so every piece works from the same
    // original shape.
    const std::vector<Vertex> original = e.vertices();
    for (size_t k = 0; k < pieces.size(); ++k) {
        // Empty pieces are skipped, so the returned list can be shorter than pieces.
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
