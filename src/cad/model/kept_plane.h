#pragma once
// What the rows of every kind read of a kept kind's plane: a group's number
// and the plane's axes. It knows no kind, so that the rows can read it.
#include "cad/model/geometry.h"

namespace kelvor::cad::kept {

// The first group code's number; otherwise when none holds one. keptNumber
// is found beside the groups' own type, which this file does not know.
template <class Groups>
double first(const Groups& g, int code, double otherwise)
{
    for (const auto& k : g)
        if (k.code == code)
            if (const auto v = keptNumber(k))
                return *v;
    return otherwise;
}
// The plane's own axes in the drawing for its unit normal n (the arbitrary
// axis; z is n).
struct Axes {
    Point x, y, z;
};
Axes axesOf(const Point& n);

} // namespace kelvor::cad::kept
