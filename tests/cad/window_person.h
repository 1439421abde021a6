// The person at the drawing window, for the window's tests: clicks, typing
// and keys given to the questions as they come; where a colour lies in what
// the view shows.
#pragma once
#include "cad/ui/cad_scene.h"
#include "cad/ui/cad_view.h"
#include "cad/ui/cad_window.h"
#include "cad_host.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace kelvor::test {

// The person at the screen: one action for each question the window asks,
// run inside the question's wait. A question with no action left gets Esc,
// and one still waiting ten seconds after it was asked (its action did not
// end it: a selection given but never closed) fails, naming its prompt, and
// gets Esc until it is left, so a wrong script fails instead of hanging.
class Person : public QObject {
public:
    explicit Person(CadHostWindow& w)
        : w_(w)
    {
        connect(&limit_, &QTimer::timeout, this, [this] { overLimit(); });
        connect(&w, &CadHostWindow::questionAsked, this, [this](cad::Asking asking) {
            asked.push_back(asking);
            if (!failed_)
                limit_.start(kLimitMs);
            std::function<void()> act;
            if (!acts_.empty()) {
                act = acts_.front();
                acts_.pop_front();
            } else {
                act = [this] { QTest::keyClick(w_.commandInput(), Qt::Key_Escape); };
            }
            QTimer::singleShot(0, this, act);
        });
    }
    Person& then(std::function<void()> act)
    {
        acts_.push_back(std::move(act));
        return *this;
    }
    Person& click(QPointF at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
    {
        return then([this, at, b, m] { QTest::mouseClick(w_.view(), b, m, at.toPoint()); });
    }
    Person& type(const QString& text)
    {
        return then([this, text] {
            w_.commandInput()->insert(text);
            QTest::keyClick(w_.commandInput(), Qt::Key_Return);
        });
    }
    Person& key(Qt::Key k)
    {
        return then([this, k] { QTest::keyClick(w_.commandInput(), k); });
    }
    std::vector<cad::Asking> asked;

private:
    static constexpr int kLimitMs = 10000;

    void overLimit()
    {
        if (!w_.asking()) {
            limit_.stop();
            return;
        }
        if (!std::exchange(failed_, true)) {
            ADD_FAILURE() << "a question still waited after " << kLimitMs / 1000 << " seconds at \""
                          << w_.promptLabel()->text().toStdString() << "\"";
            limit_.setInterval(50);
        }
        QTest::keyClick(w_.commandInput(), Qt::Key_Escape);
    }

    CadHostWindow& w_;
    std::deque<std::function<void()>> acts_;
    QTimer limit_;
    bool failed_ = false;
};

struct Host : CadHost {
    CadHostWindow win{app, home.ui};
    Person person{win};
    Host() { win.resize(900, 700); }
    // Shown, with the drawing window given filling the view.
    void showing(const cad::Point& a, const cad::Point& b)
    {
        cad::ConnectToAutoCAD(home.context, {cad::Forward::Visible});
        QApplication::processEvents();
        app.ZoomWindow(a, b);
    }
    QImage image() { return win.view()->renderImage(); }
    double pixel() const { return 1 / win.view()->view().scale; }
};

// What a scene draws of a view, on the drawing's black ground, without a window.
inline QImage sceneImage(DrawingScene& scene, const ViewTransform& view)
{
    QImage image(view.width, view.height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    scene.render(p, view);
    return image;
}

// Where pixels of the colour lie in the image.
inline QRect litArea(const QImage& img, QRgb colour)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                r |= QRect(x, y, 1, 1);
    return r;
}

inline int litCount(const QImage& img, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return n;
}

// Whether a pixel `lit` picks lies along the middle half of the segment a-b
// (screen points), within a pixel either side: a piece drawn there is found
// wherever the window's size (which follows the UI font) puts its pixels.
inline bool litAlong(const QImage& img, QPointF a, QPointF b, const std::function<bool(QRgb)>& lit)
{
    const QPointF from = a + (b - a) / 4, to = a + (b - a) * 3 / 4;
    const int steps = std::max(1, int(std::ceil(QLineF(from, to).length())));
    for (int i = 0; i <= steps; ++i) {
        const QPointF at = from + (to - from) * i / steps;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint p = (at + QPointF(dx, dy)).toPoint();
                if (img.valid(p) && lit(img.pixel(p)))
                    return true;
            }
    }
    return false;
}

// A pixel brighter than the drawing's black ground.
inline bool bright(QRgb p)
{
    return qGray(p) > 128;
}

// What the window shows while the events run: the busy box's label each
// time it is up and the window it is over, and the view's paints meanwhile;
// `whileShown` acts then too. `painted`: the busy box's label each time the
// box itself is painted, shown however briefly.
struct WorkWatch : QObject {
    explicit WorkWatch(CadHostWindow& w)
        : win(w)
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            QWidget* panel = win.busyBox();
            if (!panel || !panel->isVisible())
                return;
            if (auto* label = panel->findChild<QLabel*>())
                shown << label->text();
            over = panel->window();
            if (whileShown)
                whileShown();
        });
        timer.start(0);
        qApp->installEventFilter(this);
    }
    ~WorkWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Paint)
            return false;
        if (o == win.view() && win.view()->progressPanel())
            ++paintedWhileWorking;
        if (QWidget* box = win.busyBox(); box && o == box)
            if (auto* label = box->findChild<QLabel*>())
                painted << label->text();
        return false;
    }
    CadHostWindow& win;
    QTimer timer;
    QStringList shown;
    QStringList painted;
    QWidget* over = nullptr;
    int paintedWhileWorking = 0;
    std::function<void()> whileShown;
};

// Runs the events until `done` holds; a wait that runs out fails, saying
// what it waited for, and Esc cancels whatever question still waits, so
// that a window asking what no one answers fails instead of hanging.
inline bool waitFor(const std::function<bool()>& done, const char* what, int ms = 30000)
{
    bool late = false;
    QTimer esc;
    QObject::connect(&esc, &QTimer::timeout, [&] {
        late = true;
        esc.setInterval(100);
        if (QWidget* w = QApplication::focusWidget())
            QTest::keyClick(w, Qt::Key_Escape);
    });
    esc.start(ms);
    while (!done() && !late)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (late)
        ADD_FAILURE() << "waited " << ms << " ms for " << what;
    return !late;
}

// Keys as a hand types them, queued at once for the widget to read in its
// own time: '\r' is Enter, '\x1b' Esc.
inline void postKeys(QWidget* to, const QString& keys)
{
    for (const QChar c : keys) {
        const int key = c == QLatin1Char('\r') ? int(Qt::Key_Return)
                        : c == QChar(27)       ? int(Qt::Key_Escape)
                                               : int(c.toUpper().unicode()); // ASCII: Qt's key is its code
        for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(to, new QKeyEvent(t, key, Qt::NoModifier, QString(c)));
    }
}

} // namespace kelvor::test
