/*
 * Ends the toolbox while keeping shown host windows open: endToolbox discards the floating bar,
 * hides the main form and every shown top-level window that is not a host window or a child of
 * one, then watches all Hide events in the application. Each time a host window hides, one
 * deferred check runs. Once no host window is visible, the filter is removed and endProcess runs,
 * and it runs at most once.
 */
#include "app/ui/shutdown.h"

#include "app/ui/float_bar.h"
#include "app/ui/form1.h"
#include "cad/ui/cad_window.h"
#include "platform/ui/document_window.h"
#include "platform/ui/sheet_window.h"
#include "platform/ui/text_window.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace kelvor::app {

bool isHostWindow(const QWidget* w)
{
    return qobject_cast<const CadHostWindow*>(w) || qobject_cast<const SheetWindow*>(w)
           || qobject_cast<const DocumentWindow*>(w) || qobject_cast<const TextWindow*>(w);
}

namespace {

// A host window, or a dialog of one.
bool ofHost(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (isHostWindow(w))
            return true;
    return false;
}

bool anyHostShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && isHostWindow(w))
            return true;
    return false;
}

} // namespace

Shutdown::Shutdown(std::function<void()> endProcess, QObject* parent)
    : QObject(parent)
    , endProcess_(std::move(endProcess))
{
}

void Shutdown::endToolbox(Form1& form)
{
    // A second end request, such as a close that arrives after the menu exit, does nothing.
    if (ending_)
        return;
    ending_ = true;
    if (FloatBar* bar = FloatBar::current())
        bar->discard();
    form.hide();
    // the toolbox's own windows and dialogs go with it
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &form && w->isVisible() && !ofHost(w))
            w->hide();
    // The filter is installed before the first check, so a host window hidden later still triggers
    // a check. If no host window is shown now, the check ends the process at once.
    qApp->installEventFilter(this);
    checkLastWindow();
}

bool Shutdown::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched->isWidgetType() && isHostWindow(static_cast<QWidget*>(watched))
        && !checkDue_) {
        // looked at once the window is gone
        checkDue_ = true;
        QTimer::singleShot(0, this, [this] {
            checkDue_ = false;
            checkLastWindow();
        });
    }
    return false;
}

void Shutdown::checkLastWindow()
{
    // ended_ keeps a check that was already queued from calling endProcess a second time.
    if (ended_ || anyHostShown())
        return;
    ended_ = true;
    qApp->removeEventFilter(this);
    if (endProcess_)
        endProcess_();
}

} // namespace kelvor::app
