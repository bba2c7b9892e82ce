#pragma once

// Looking at values in tests: their printed form and the keys of a map.

#include "engine/value/PNewValue.h"

#include <set>
#include <sstream>
#include <string>

namespace qvtest {

// The print form of a value (at a nesting level, as its containers print it).
inline std::string printed(qv2core::PNewValue const& value, unsigned short level = 0)
{
    std::ostringstream out;
    value.ostrOpHelper(out, level);
    return out.str();
}

// The text a value converts to.
inline std::string text(qv2core::PNewValue const& value)
{
    return static_cast<std::string>(value);
}

// The keys of the map a value stands for, constant-key maps included.
inline std::set<std::string> keysOf(qv2core::PNewValue value)
{
    std::set<std::string> keys;
    qv2core::Register& own = value.Indirect(true);
    if (own.kind() == qv2core::K_CMAP)
        for (auto const& entry : *own.data.cmap)
            keys.insert(std::string(entry.first));
    if (own.kind() == qv2core::K_MAP)
        for (auto const& entry : *own.data.map)
            keys.insert(entry.first);
    return keys;
}

} // namespace qvtest
