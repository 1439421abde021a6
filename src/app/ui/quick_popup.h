#pragma once

class QGroupBox;
class QMenu;

namespace kelvor {
class Context;
}

namespace kelvor::app {

// The right mouse button on the sheet's adjustment button Command37 (in
// sheetFrame) pops up the menu quick_call at the pointer; its items run
// through the registry.
void installQuickPopup(QGroupBox* sheetFrame, QMenu* quickCall, Context& ctx);

} // namespace kelvor::app
