#pragma once
// What follows the pointer while a command asks for a point: a rubber band
// from the base the answer is measured from, and the command's selection as
// that answer would leave it (moved, turned or scaled about the base).
#include "cad/cmdline/command_line_host.h"
#include "cad/model/document.h"

#include <QPointF>
#include <functional>
#include <optional>

class QPainter;

namespace kelvor {

class DragFeedback {
public:
    // A selection of more entities, or of outlines past this many points in
    // all, shows as its box: it follows the pointer at the cost of four corners.
    static constexpr size_t kMaxGhostEntities = 1000;
    static constexpr size_t kMaxGhostPoints = 20000;

    void setBase(const std::optional<cad::Point>& base) { base_ = base; }
    void setGhost(cad::GhostKind kind, const std::vector<cad::Entity*>& entities);
    const std::optional<cad::Point>& base() const { return base_; }
    bool showsBox() const { return boxOnly_; }
    // What a command has built of a figure given point by point, drawn
    // as it will stand whether or not a point is asked.
    void setSketch(cad::Shape given) { sketch_ = std::move(given); }
    void paintSketch(QPainter& p, const std::function<QPointF(double, double)>& toScreen) const;
    // Paints for the pointer at `at`; toScreen maps drawing x, y to the view.
    void paint(QPainter& p, const cad::Point& at, const std::function<QPointF(double, double)>& toScreen) const;

private:
    std::optional<cad::Point> base_;
    cad::GhostKind kind_ = cad::GhostKind::None;
    cad::Shape ghost_;
    cad::Shape sketch_;
    bool boxOnly_ = false;
};

} // namespace kelvor
