#pragma once
#include <QFrame>

class QLabel;
class QProgressBar;

namespace kelvor {

// What is under way, in a panel in the middle of the widget it is made
// over: its words above a bar of how far it has come. The drawing's view
// shows it for a file read or written and for long work; another window of
// the program for a toolbox command given there.
class BusyBox : public QFrame {
public:
    BusyBox(QWidget* over, const QString& name);
    // `thousandths`: how far, below 0 while not known.
    void say(const QString& label, int thousandths = -1);
    // Centred in the widget it is over, wide enough for a long label and
    // never wider than that widget; once more after a resize.
    void place();

private:
    QLabel* label_;
    QProgressBar* bar_;
};

} // namespace kelvor
