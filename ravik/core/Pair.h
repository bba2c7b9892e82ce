#pragma once

#include "ravik/core/Variant.h"

namespace ravik {

// The framework's pair of two values.
struct Pair {
    Variant Left;
    Variant Right;
};

} // namespace ravik
