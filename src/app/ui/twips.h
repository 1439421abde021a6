#pragma once

namespace kelvor::app {

// Sizes of the main window's layout are given in twips: 15 to a pixel.
constexpr int twips(int t) { return t / 15; }

} // namespace kelvor::app
