#pragma once
#include "cad/cmdline/input.h"

namespace kelvor::cad {

// Where command-line answers come from: the scripted queue in tests and
// scenarios, the host window.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual Input next(Asking asking, const QString& prompt) = 0;
};

} // namespace kelvor::cad
