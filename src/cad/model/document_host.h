#pragma once
#include "cad/model/geometry.h"
#include "cad/model/input_source.h"
#include "cad/model/utility.h"
#include <QString>
#include <optional>
#include <vector>

namespace kelvor::cad {

class Document;
class Entity;
struct PlotPage;

// How a command's selection follows the pointer about the base of its point
// questions: as the answer would move, turn or scale it.
enum class GhostKind { None, Move, Rotate, Scale };

// What a drawing needs of the host it is open in: where its questions are
// answered and its notes shown, who carries out command-line texts, and who
// draws it. The host implements it; a drawing without one has no command
// line and asks nobody.
class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    virtual InputSource& input() = 0;
    virtual void appendTranscript(const QString& text) = 0;
    virtual void runCommandText(Document& doc, const QString& text) = 0;
    virtual void runCommand(Document& doc, const QString& name, const std::vector<Given>& answers) = 0;
    // An entity of doc was added or changed, or (gone) erased.
    virtual void entityChanged(Document& doc, Entity* entity, bool gone) = 0;
    // Entities of doc were each carried by the same turn and shift of the
    // plane (`motion`: no scale, no mirror) and changed in nothing else: MOVE
    // and ROTATE, and the U and REDO of them. Told once for the set, in place
    // of entityChanged for each; a later change of one comes as entityChanged.
    virtual void movedRigidly(Document& doc, const std::vector<Entity*>& entities, const Affine& motion)
    {
        (void)motion;
        for (Entity* e : entities)
            entityChanged(doc, e, false);
    }
    virtual void regenerated(Document& doc) = 0;
    virtual void closeDocument(Document* doc) = 0;
    // The part of the drawing a person sees when doc is the one shown
    // (picks are snapped within it); none otherwise.
    virtual std::optional<Box> shownView(const Document& doc) const = 0;
    // How far a click's pick box reaches, in drawing units, where doc is
    // shown in a window; none otherwise.
    virtual std::optional<double> pickBox(const Document& doc) const
    {
        (void)doc;
        return std::nullopt;
    }
    // The person asked the long change under way to stop (Esc while its
    // progress shows); a command that can stop cleanly asks between steps.
    virtual bool stopAsked() { return false; }
    // A long change that cannot stop midway (U, REDO) is under way: the
    // screen may show its progress.
    virtual void working() {}
    // The point the next point question's answer is measured from (a
    // rubber band follows the pointer from it); none once it is answered.
    virtual void dragFrom(const std::optional<Point>& base) { (void)base; }
    // The entities a command changes about that base while it asks; None
    // with no entities when the command is done with them.
    virtual void ghost(GhostKind kind, const std::vector<Entity*>& entities)
    {
        (void)kind;
        (void)entities;
    }
    // What a command building a figure point by point has of it so far,
    // shown as drawn while it asks for the next point; empty when done.
    virtual void sketch(const Shape& given) { (void)given; }
    // A page of the drawing was plotted (for the host's record).
    virtual void plotted(Document& doc, const PlotPage& page)
    {
        (void)doc;
        (void)page;
    }
};

} // namespace kelvor::cad
