#pragma once

#include "ravik/core/Object.h"

namespace ravik {

// The framework's point: two coordinates, made empty and filled by name like
// any other object with properties.
class Point : public Object {
    RAVIK_OBJECT
public:
    Point() = default;
    Point(double x, double y) : X(x), Y(y) {}

    double X = 0;
    double Y = 0;
};

} // namespace ravik
