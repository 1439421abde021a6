#pragma once
#include <QString>
#include <functional>

class QMainWindow;
class QToolBar;

namespace kelvor {
class Context;
}

namespace kelvor::app {

// The main window's parts its Toolbar1 works on: the window (resized by the
// compact switch), the bar, the context, and how an item runs as from its
// menu.
struct ToolbarWindow {
    QMainWindow* window;
    QToolBar* bar;
    Context* ctx;
    std::function<void(const QString&)> runItem;
};

// Fills the main window's Toolbar1: eleven buttons identified by their key
// (the action's objectName), in four groups; button 7 drops down five
// entries that run nothing.
void installToolbar1(const ToolbarWindow& form);
// Toolbar1_ButtonClick: the key's registry item, or the compact switch.
void toolbarButtonClick(const ToolbarWindow& form, const QString& key);
// The compact-mode switch of the key "参数设定", decided by Toolbar1.Tag
// alone: caption, outer height and always-on-top change; left, top and
// width stay.
void switchCompactMode(const ToolbarWindow& form);

} // namespace kelvor::app
