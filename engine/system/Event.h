#pragma once

#include "engine/value/PNewValue.h"

namespace qv2core {

// A driver event. It has no binary form of its own: it travels as the value
// form of its map. Conditions, timers and runs come with the driver model.
class Event : public PNewValue {
};

} // namespace qv2core
