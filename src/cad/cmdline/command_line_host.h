#pragma once
#include "cad/cmdline/input_source.h"
#include "cad/model/document_host.h"

#include <QString>
#include <optional>
#include <vector>

namespace kelvor::cad {

// How a command's selection follows the pointer about the base of its point
// questions: as the answer would move, turn or scale it.
enum class GhostKind { None, Move, Rotate, Scale };

// A host with a command line: where a drawing's questions are answered and
// who carries out a command with answers given as values. The drawing
// itself knows only its DocumentHost.
class CommandLineHost : public DocumentHost {
public:
    virtual InputSource& input() = 0;
    virtual void runCommand(Document& doc, const QString& name, const std::vector<Given>& answers) = 0;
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
};

// The command-line host doc is open in; null for a drawing without one,
// which asks nobody.
CommandLineHost* commandLineHost(const Document& doc);

} // namespace kelvor::cad
