#pragma once
// A region's body as drawing files of AC1015 carry it: the ACIS text form
// (SAT, version 7.0) of one planar face at z = 0 whose loops are line and
// arc edges, each line of it "encrypted" as those files store it.
#include "cad/model/entity.h"

#include <QStringList>
#include <vector>

namespace kelvor::cad {

// One closed loop: a vertex per edge, the edge's bulge at its start vertex.
using RegionLoop = std::vector<Vertex>;

// The SAT lines (plain) of a face bounded by the loops (the first the
// outline, any further ones holes).
QStringList regionBodyLines(const std::vector<RegionLoop>& loops);
// The loops of a body read from a file (lines as stored), as a plan shows
// them; empty when it holds edges of other kinds or true ellipses, faces
// in more than one plane or seen edge on, or a turned placement.
std::vector<RegionLoop> regionLoopsOf(const QStringList& storedLines);

// Body lines (plain) as a file's groups: each "encrypted" as files store
// it, a line longer than a group holds going on in 3 groups.
RawGroups satGroups(const QStringList& plain);

// The files' character substitution, both ways.
QString satEncode(const QString& line);
QString satDecode(const QString& line);

} // namespace kelvor::cad
