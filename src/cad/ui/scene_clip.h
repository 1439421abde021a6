#pragma once
// Clipping to the screen's rectangle (with a margin) before painting.
#include <QPolygonF>

namespace kelvor::scene {

// Liang-Barsky: clips the segment to the rectangle; false when nothing is left.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, double xmin, double ymin, double xmax, double ymax);
// Sutherland-Hodgman against an axis-aligned rectangle.
QPolygonF clipPolygon(const QPolygonF& in, double xmin, double ymin, double xmax, double ymax);

} // namespace kelvor::scene
