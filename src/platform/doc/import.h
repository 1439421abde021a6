#pragma once
#include "fragment.h"

namespace kelvor::doc {

// The units as `into` holds them: content read from another package brings
// what its XML names (styles with those they build on, numbering, pictures
// and other parts with their own relationships, links) into `into`, made
// when null. A style or part whose name is taken by something else comes in
// under a new name, and the XML is rewritten to it; a style the same in both
// is shared. Section properties bring their headers and footers; the marks
// of footnotes, endnotes and comments bring their notes, numbered anew
// where the target uses the number, as bookmarks are (numbers and names)
// where `story` (the target's) uses theirs.
Fragment bringIn(const Fragment& units, std::shared_ptr<Package>& into, const Fragment& story);

} // namespace kelvor::doc
