#pragma once
// Shared pieces of the host's own command-line commands.
#include "cad/host/application.h"
#include "cad/host/cmd_commands.h"
#include "cad/model/geom_curve.h"
#include "cad/cmdline/object_selector.h"

#include <functional>
#include <vector>

namespace kelvor::cad::cmd {

// An answer of no text: Enter, which ends a list or a command.
inline bool isEnter(const QString& item)
{
    return item.trimmed().isEmpty();
}

// Points until Enter, the first asked with `first`, the others with `next`;
// answers that are no point are passed over.
std::vector<Point> pointsUntilEnter(CommandInput& in, const QString& first = QStringLiteral("指定第一点:"),
                                    const QString& next = QStringLiteral("指定下一点:"));

// Whether the command may change the entity: alive, in model space, on a
// layer that is neither locked nor frozen.
bool editable(Document& doc, const Entity& e);
// editable() for every entity of a walk: the layers are read once, and with
// none locked or frozen no entity's layer is looked up.
class Editable {
public:
    explicit Editable(Document& doc);
    bool operator()(const Entity& e) const;

private:
    Document& doc_;
    bool anyHeld_ = false;
};
// Whether the entity counts as a cutting edge or boundary: alive, shown,
// on a layer that is on and not frozen.
bool visibleForEdit(Document& doc, const Entity& e);

// Gives a curve entity the shape of the pieces: the first reshapes the
// entity itself (a circle is replaced by an arc), every further one becomes
// a copy with the same properties and extended data. No pieces delete it.
std::vector<Entity*> reshape(Entity& e, const std::vector<std::vector<geom::Seg>>& pieces);

// Object selection of a command (ObjectSelector's answers: entities,
// points, W, C, ALL, L, P, R, A, and a set chosen on screen taken whole),
// ended by Enter; becomes the drawing's previous selection. What each
// answer found is said once.
std::vector<Entity*> selectObjects(CommandInput& in);
// The same, shared with the drawing's previous selection instead of copied:
// for a command that keeps the list as it is.
inline Document::SelectionList selectObjectsShared(CommandInput& in)
{
    return cad::ask(in, Question::selection()).selection;
}

// While it lives, the host shows the entities following the pointer about
// the base of each point question, as that answer would leave them.
class Ghost {
public:
    Ghost(CommandInput& in, GhostKind kind, const std::vector<Entity*>& entities);
    ~Ghost();
    Ghost(const Ghost&) = delete;
    Ghost& operator=(const Ghost&) = delete;

private:
    CommandLineHost* host_;
};

// While it lives, the host shows what a figure built point by point has so
// far, as it will be drawn; gone with it.
class Sketch {
public:
    explicit Sketch(CommandInput& in);
    ~Sketch();
    Sketch(const Sketch&) = delete;
    Sketch& operator=(const Sketch&) = delete;
    void show(const std::vector<Point>& given, bool closed = false);

private:
    CommandLineHost* host_;
};

// A long change that stops cleanly: check() between its steps cancels the
// command when the person asked it to stop (Esc while its progress shows),
// taking back first what it changed since the stop point was made.
class StopPoint {
public:
    explicit StopPoint(Document& doc);
    void check()
    {
        if (host_ && host_->stopAsked())
            stop();
    }

private:
    [[noreturn]] void stop();
    Document& doc_;
    DocumentHost* host_;
    size_t mark_;
};

// The mirror image of an entity about the line through a and b, made on a
// copy through the entity's own members. Texts keep reading forwards (their
// points are mirrored, not their letters); regions, images and kinds the
// host does not model fail with fail::NoMember, nothing made.
Entity* mirrorCopy(Entity& source, const Point& a, const Point& b);

// The whole-circle bearing from north, clockwise, of a step of dEast and
// dNorth, in degrees, minutes and seconds to a tenth ("45°00′00.0″").
QString surveyBearing(double dEast, double dNorth);
// What DIST says of two points: the distance, the bearing and the steps in
// the survey order (ΔX north, ΔY east), four decimals.
QString distReport(const Point& a, const Point& b);

// The selection of an editing command: what selectObjects gives that the
// command may change; those on locked layers are said and left out.
std::vector<Entity*> selectEditable(CommandInput& in);
// Says how many of a selection were left out as on locked layers.
void sayLocked(Document& doc, size_t locked);
// `change` for each editable one of `chosen`, in the walk that checks it;
// those on locked layers are said.
template <class F>
void forEachEditable(Document& doc, const std::vector<Entity*>& chosen, F change)
{
    const Editable editable(doc);
    size_t locked = 0;
    forEachFetched(chosen, [&](Entity* e) {
        if (editable(*e))
            change(e);
        else
            ++locked;
    });
    sayLocked(doc, locked);
}
// What selectEditable gives, each handed to `change` as it is checked: one
// walk over a large selection instead of two, for a command that asks
// nothing after the selection.
template <class F>
void changeEditable(CommandInput& in, F change)
{
    forEachEditable(in.document(), *selectObjectsShared(in), change);
}

// Copies layer, linetype, colour, visibility and extended data.
void takeProperties(Entity& to, const Entity& from);

} // namespace kelvor::cad::cmd
