#pragma once
#include <QObject>
#include <functional>

class QWidget;

namespace kelvor::app {

class Form1;

// The drawing, sheet, document and text windows stand in for programs of
// their own, which the toolbox's end never closed: a person's unsaved work
// in them must survive 退出.
bool isHostWindow(const QWidget* w);

// The end of the toolbox (退出, closing the main window, the floating bar's
// exit): the main window, the floating bar and the toolbox's other windows
// go at once; a host window that is shown stays open with its work, one that
// is hidden ends with the toolbox. The process ends (endProcess) when no
// host window is left shown, at once when none was.
class Shutdown : public QObject {
    Q_OBJECT
public:
    explicit Shutdown(std::function<void()> endProcess, QObject* parent = nullptr);

    void endToolbox(Form1& form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkLastWindow();

    std::function<void()> endProcess_;
    bool ending_ = false;
    bool ended_ = false;
    bool checkDue_ = false;
};

} // namespace kelvor::app
