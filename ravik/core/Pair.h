#pragma once

#include "ravik/core/Object.h"
#include "ravik/core/Variant.h"

namespace ravik {

// The framework's pair of two values; an object, so that a Variant (a cell
// tag, a dictionary value) can hold one.
class Pair : public Object {
    RAVIK_OBJECT
public:
    Pair() = default;
    Pair(Variant left, Variant right) : Left(std::move(left)), Right(std::move(right)) {}

    Variant Left;
    Variant Right;
};

} // namespace ravik
