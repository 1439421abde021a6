/*
 * Attaches an event filter to the sheet's Command37 button: a right press opens the quick-call
 * menu at the pointer, and entering or moving over the button refreshes its tooltip through the
 * traverse commands.
 */
#include "quick_popup.h"

#include "traverse/commands.h"

#include <QCursor>
#include <QGroupBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace kelvor::app {

namespace {

class RightButtonPopup : public QObject {
public:
    RightButtonPopup(QMenu* quickCall, Context& ctx, QObject* parent)
        : QObject(parent)
        , quickCall_(quickCall)
        , ctx_(ctx)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            if (QMenu* menu = quickCall_)
                menu->exec(QCursor::pos());
            // The right press is consumed even when the menu is gone, so the button never sees it.
            return true;
        }
        // The tooltip names the report the next adjustment will write.
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            if (auto* button = qobject_cast<QPushButton*>(watched))
                button->setToolTip(traverse::Command37_ToolTip(ctx_, button->toolTip()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // QPointer becomes null if the menu is deleted, and exec is then skipped.
    QPointer<QMenu> quickCall_;
    Context& ctx_;
};

} // namespace

void installQuickPopup(QGroupBox* sheetFrame, QMenu* quickCall, Context& ctx)
{
    auto* button = sheetFrame ? sheetFrame->findChild<QPushButton*>(QStringLiteral("Command37")) : nullptr;
    if (!button)
        return;
    button->setMouseTracking(true); // the tooltip follows the sheet as the pointer moves
    // The filter is parented to the button and is deleted with it; with no frame or no such button
    // nothing is installed.
    button->installEventFilter(new RightButtonPopup(quickCall, ctx, button));
}

} // namespace kelvor::app
