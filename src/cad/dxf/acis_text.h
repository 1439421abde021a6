#pragma once
// Bodies of solids and regions that a file of R2013 or later gives in the
// binary form (SAB) in its ACDSDATA section, given back in their entities'
// text form (SAT) for the files we save, whose readers look for a body
// only there.
#include "cad/model/entity.h"

#include <QByteArrayView>
#include <QStringList>
#include <map>
#include <optional>
#include <set>

namespace kelvor::cad {

// The SAT lines of a SAB body, token for token at the body's own ACIS
// version: the header, each record on a line of its own ending in "#", the
// end record. Lines are plain (not yet "encrypted" as drawing files store
// them). Nothing when the bytes are no whole body, or hold what the text
// form cannot say for certain: a logical of a record whose words are not
// known here, an enumeration, history data, a text beyond printable ASCII.
std::optional<QStringList> satFromSab(QByteArrayView sab);

// The bodies of an ACDSDATA section (its groups as read) that go back as
// text, those in binary translated, those the section gives as text as
// they stand, by the handle of their entity; a record whose handle another record
// repeats, or whose body does not translate, is not among them.
std::map<quint64, QStringList> satBodiesOf(const KeptGroups& section);

// The section less the body records of the entities in `given`: a body
// goes to a reader once.
KeptGroups withoutBodiesOf(const KeptGroups& section, const std::set<quint64>& given);

} // namespace kelvor::cad
