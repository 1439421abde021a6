#pragma once
#include <memory>

namespace kelvor {

namespace cad {
class InputSource;
}
class CadHostWindow;

// The host's questions answered by the window's command line while the
// window exists; once it is gone, every question answers Esc.
std::unique_ptr<cad::InputSource> windowInput(CadHostWindow* window);

} // namespace kelvor
