#include "cad/model/kept_plane.h"

#include <cmath>

namespace kelvor::cad::kept {

Axes axesOf(const Point& n)
{
    // x is a quarter turn from the world's y (near the z axis) or z, about
    // the normal; y completes the turn
    const double near = 1.0 / 64;
    Point ax = std::abs(n.x) < near && std::abs(n.y) < near ? Point{n.z, 0, -n.x} // (0, 1, 0) x n
                                                            : Point{-n.y, n.x, 0}; // (0, 0, 1) x n
    const double al = std::sqrt(ax.x * ax.x + ax.y * ax.y + ax.z * ax.z);
    ax = {ax.x / al, ax.y / al, ax.z / al};
    return {ax, {n.y * ax.z - n.z * ax.y, n.z * ax.x - n.x * ax.z, n.x * ax.y - n.y * ax.x}, n};
}

} // namespace kelvor::cad::kept
