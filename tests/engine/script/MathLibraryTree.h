#pragma once

// The library tree with `math` alone, closed as the system makes it.

#include "engine/script/MathLib.h"
#include "engine/value/PNewValue.h"

namespace qvtest {

inline qv2core::PNewValue mathLibraryTree()
{
    qv2core::PNewValue unused;
    qv2core::PNewValue library;
    library.CMap()["math"] = qv2core::MathLib::initMathLib(unused).invalidate();
    library.setClosed(true);
    return library;
}

} // namespace qvtest
