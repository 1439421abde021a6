/*
 * Renders the scene into a cached frame image and copies that image to the widget at each paint.
 * The frame is rendered again only when it is stale and not held, or when its size no longer
 * matches the widget. Mouse input becomes pans, zooms and signals in widget coordinates. A box
 * given to zoomTo or zoomExtents is remembered and fitted again at each resize until
 * changed(true), called on a pan or wheel zoom, clears it.
 */
#include "cad/ui/cad_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

namespace kelvor {

namespace {
// A press and release closer than this is a click, not a drag.
constexpr double kClickSlop = 4;
// Pixels kept free around the extents.
constexpr int kExtentsMargin = 10;
// Highlights this large time their render: below it the rest of the
// drawing's cost would swamp theirs.
constexpr size_t kHighlightMeasured = 1000;
}

CadView::CadView(DrawingScene& scene, QWidget* parent)
    : QWidget(parent)
    , scene_(scene)
{
    // Each paint covers every pixel with a frame the widget's size, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setMinimumSize(200, 150);
    view_.width = std::max(1, width());
    view_.height = std::max(1, height());
}

void CadView::setView(const ViewTransform& v)
{
    view_ = v;
    // The widget's own size wins over whatever size v carried.
    view_.width = std::max(1, width());
    view_.height = std::max(1, height());
    // Not by the person, so a remembered fit box survives.
    changed(false);
}

void CadView::zoomTo(const cad::Box& box)
{
    // An invalid box leaves the view and any remembered fit untouched.
    if (!box.valid())
        return;
    fitBox_ = box;
    fitMargin_ = 0;
    view_.fit(box);
    changed(false);
}

void CadView::zoomExtents()
{
    const cad::Box box = scene_.extents();
    if (!box.valid())
        return;
    fitBox_ = box;
    fitMargin_ = kExtentsMargin;
    view_.fit(box, fitMargin_);
    changed(false);
}

void CadView::sceneChanged()
{
    if (!frameValid_)
        return; // a paint is due already: a command changing every entity asks once
    frameValid_ = false;
    update();
}

void CadView::setHighlighted(std::unordered_set<const cad::Entity*> entities)
{
    highlighted_ = std::move(entities);
    sceneChanged();
}

void CadView::changed(bool byPerson)
{
    if (byPerson)
        fitBox_ = cad::Box{};
    frameValid_ = false;
    update();
}

QImage CadView::renderImage()
{
    QElapsedTimer clock;
    clock.start();
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    scene_.render(p, view_, highlighted_);
    // Only large highlights are timed: 2000 entities rendered in 40 ms give 0.02 ms each, the rate
    // highlightMs multiplies by.
    if (highlighted_.size() >= kHighlightMeasured)
        msPerHighlighted_ = double(clock.nsecsElapsed()) / 1e6 / double(highlighted_.size());
    return image;
}

void CadView::renderFrame()
{
    frame_ = renderImage();
    frameValid_ = true;
    ++framesRendered_;
}

void CadView::renderUnder(const QString& label)
{
    // Held while the panel is shown, the synchronous repaint draws the old frame under it instead
    // of rendering; the earlier hold is restored afterwards.
    const bool held = std::exchange(frameHeld_, true);
    showProgress(label, -1);
    QCoreApplication::sendPostedEvents(progress_, 0); // its own (its layout): without them this paint leaves it out
    repaint();
    renderFrame();
    hideProgress();
    frameHeld_ = held;
    update();
}

void CadView::holdFrame(bool on)
{
    frameHeld_ = on;
    // what changed while it was held marked the frame stale already; an
    // unchanged drawing keeps its frame, however long rendering it took
    if (!on)
        update();
}

void CadView::paintEvent(QPaintEvent*)
{
    // A size change forces a render even while held, since the old frame would no longer cover the
    // widget.
    if (frame_.size() != size() || (!frameValid_ && !frameHeld_))
        renderFrame();
    QPainter p(this);
    p.drawImage(0, 0, frame_);
    if (overlay_)
        overlay_(p);
}

void CadView::showProgress(const QString& label, int thousandths)
{
    if (!progress_)
        progress_ = new BusyBox(this, QStringLiteral("drawingProgress"));
    progress_->say(label, thousandths);
}

void CadView::hideProgress()
{
    delete progress_;
    progress_ = nullptr;
}

void CadView::resizeEvent(QResizeEvent*)
{
    if (progress_)
        progress_->place();
    view_.width = std::max(1, width());
    view_.height = std::max(1, height());
    if (fitBox_.valid())
        view_.fit(fitBox_, fitMargin_);
    // No update here; the next paint renders at the new size.
    frameValid_ = false;
}

void CadView::mousePressEvent(QMouseEvent* e)
{
    pressAt_ = lastAt_ = e->position();
    dragging_ = false;
    dragButton_ = e->button();
}

void CadView::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF at = e->position();
    const bool pans = e->buttons() & Qt::MiddleButton;
    // Manhattan distance: 3 px across and 2 down make 5, past the slop of 4, so a drag begins.
    if (dragButton_ != Qt::NoButton && !dragging_ && (at - pressAt_).manhattanLength() > kClickSlop) {
        dragging_ = true;
        if (dragButton_ == Qt::LeftButton)
            emit dragStarted(pressAt_);
    }
    // Pixels divided by scale give drawing units; y is subtracted the other way because drawing y
    // points up. At scale 2, moving 10 px right lowers cx by 5, so the drawing follows the
    // pointer.
    if (pans && dragging_) {
        const QPointF d = at - lastAt_;
        view_.cx -= d.x() / view_.scale;
        view_.cy += d.y() / view_.scale;
        changed(true);
    }
    lastAt_ = at;
    emit moved(at);
}

void CadView::mouseReleaseEvent(QMouseEvent* e)
{
    const Qt::MouseButton b = e->button();
    // Read before the reset below, which every release performs.
    const bool dragged = dragging_;
    dragButton_ = Qt::NoButton;
    dragging_ = false;
    if (b == Qt::LeftButton)
        emit released(e->position(), dragged);
    // Any button's click, reported where it was pressed.
    if (!dragged)
        emit clicked(pressAt_, b, e->modifiers());
}

void CadView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::MiddleButton) {
        zoomExtents();
        return;
    }
    // The second press of a double click on other buttons counts as an ordinary press.
    mousePressEvent(e);
}

void CadView::wheelEvent(QWheelEvent* e)
{
    // 120 angle units make one notch; each multiplies the scale by 1.25 (two give 1.5625),
    // negative notches shrink it.
    const double notches = e->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    const QPointF at = e->position();
    const cad::Point before = view_.toDrawing(at);
    view_.scale *= std::pow(1.25, notches);
    view_.scale = std::clamp(view_.scale, 1e-9, 1e9);
    const cad::Point after = view_.toDrawing(at);
    // the point under the pointer stays there
    view_.cx += before.x - after.x;
    view_.cy += before.y - after.y;
    changed(true);
}

void CadView::keyPressEvent(QKeyEvent* e)
{
    emit keyTyped(e);
}

} // namespace kelvor
