#pragma once
#include "cad/ui/busy_box.h"
#include "cad/ui/cad_scene.h"

#include <QImage>
#include <QWidget>
#include <functional>

namespace kelvor {

// The drawing area of the CAD host window: paints a DrawingScene, pans
// with the middle button, zooms with the wheel about the pointer. Clicks,
// left-button drags and moves go out as signals in widget coordinates; the
// window decides what they answer.
class CadView : public QWidget {
    Q_OBJECT
public:
    explicit CadView(DrawingScene& scene, QWidget* parent = nullptr);

    const ViewTransform& view() const { return view_; }
    void setView(const ViewTransform& v);
    // Shows the box as large as it fits; kept through resizes until the
    // person pans or zooms.
    void zoomTo(const cad::Box& box);
    // The drawing's extents, a few pixels in from the edges so that the
    // outermost lines are not drawn on them, half hidden.
    void zoomExtents();
    cad::Point toDrawing(const QPointF& p) const { return view_.toDrawing(p); }
    QPointF toScreen(const cad::Point& p) const { return view_.toScreen(p.x, p.y); }

    // The drawing changed: paint it anew.
    void sceneChanged();
    void setHighlighted(std::unordered_set<const cad::Entity*> entities);
    // How long a frame highlighting this many entities is expected to take
    // to render, in milliseconds, at the rate the last large highlight was
    // rendered (each highlighted entity is drawn whole, however small).
    double highlightMs(size_t count) const { return double(count) * msPerHighlighted_; }
    const std::unordered_set<const cad::Entity*>& highlighted() const { return highlighted_; }
    // Painted over the drawing at every paint (rubber band, snap marker).
    void setOverlay(std::function<void(QPainter&)> overlay) { overlay_ = std::move(overlay); }

    // A file being read or written: a panel in the middle of the view with
    // what is done (`label`) and how far, in thousandths (below 0: not yet
    // known). Kept centred through resizes until hideProgress.
    void showProgress(const QString& label, int thousandths);
    void hideProgress();
    QWidget* progressPanel() const { return progress_; }
    // While held, paints show the drawing as it last was (a long command is
    // changing it); released, it is painted anew.
    void holdFrame(bool on);

    // Renders the drawing alone into an image of the view's size.
    QImage renderImage();
    // Renders the drawing anew at once, the progress panel saying `label`
    // over the frame painted before until it is done: a render too long to
    // pass unannounced.
    void renderUnder(const QString& label);
    // How many times a paint has rendered the drawing anew (each costs a
    // pass over what is in view); a paint of an unchanged frame does not.
    int framesRendered() const { return framesRendered_; }

signals:
    void clicked(QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void released(QPointF at, bool dragged);
    // The left button held and moved past a click: from where it was pressed.
    void dragStarted(QPointF from);
    void moved(QPointF at);
    void keyTyped(QKeyEvent* event);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void changed(bool byPerson);
    void renderFrame();
    DrawingScene& scene_;
    ViewTransform view_;
    cad::Box fitBox_;
    int fitMargin_ = 0;
    QImage frame_;
    bool frameValid_ = false;
    bool frameHeld_ = false;
    int framesRendered_ = 0;
    double msPerHighlighted_ = 0.01; // until a large highlight is timed: a slow machine's rate
    std::unordered_set<const cad::Entity*> highlighted_;
    std::function<void(QPainter&)> overlay_;
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPointF pressAt_, lastAt_;
    bool dragging_ = false;
    BusyBox* progress_ = nullptr;
};

} // namespace kelvor
