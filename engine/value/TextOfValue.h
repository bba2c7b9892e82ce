#pragma once

#include "engine/value/PNewValue.h"

#include <string>

namespace qv2core::valuetext {

// The text a value converts to: a text as it is, anything else printed.
inline std::string text(PNewValue const& value)
{
    return static_cast<std::string>(value);
}

} // namespace qv2core::valuetext
