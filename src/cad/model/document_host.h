#pragma once
#include "cad/model/geometry.h"
#include <QString>
#include <optional>
#include <vector>

namespace kelvor::cad {

class Document;
class Entity;
struct PlotPage;

// What a drawing needs of the host it is open in: where its notes are
// shown, who carries out command-line texts, and who draws it. The host
// implements it (as a CommandLineHost, which also answers questions).
class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    virtual void appendTranscript(const QString& text) = 0;
    virtual void runCommandText(Document& doc, const QString& text) = 0;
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
    // A page of the drawing was plotted (for the host's record).
    virtual void plotted(Document& doc, const PlotPage& page)
    {
        (void)doc;
        (void)page;
    }
};

} // namespace kelvor::cad
