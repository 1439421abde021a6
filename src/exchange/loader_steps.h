#pragma once

namespace kelvor {
class Context;
} // namespace kelvor

namespace kelvor::traverse {
class TraverseSheet;
} // namespace kelvor::traverse

// What the three field-data loaders share once they have filled the sheet.
namespace kelvor::exchange {

// The known-point lookup every loader ends with: X, Y and H of the four
// known points from the user's known-points file.
void runKnownPointLookup(Context& ctx);

// Moves the name and angle of the last of fewer than 13 stations into the
// last-station cells (the thirteenth already sits there).
void moveToLastStation(traverse::TraverseSheet& sheet, int stations);

} // namespace kelvor::exchange
