#pragma once

#include "engine/system/GateRecords.h"
#include "engine/value/IOObject.h"

#include <memory>
#include <string>

namespace qvtest {

// The bytes a received stream-data object carries, or a marker when the
// object is something else.
inline std::string textOf(std::shared_ptr<qv2core::IOObject> const& object)
{
    auto data = std::dynamic_pointer_cast<qv2core::StreamData>(object);
    return data && data->data ? *data->data : "<not stream data>";
}

} // namespace qvtest
