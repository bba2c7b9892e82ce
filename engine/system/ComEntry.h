#pragma once

#include "engine/system/SteadyClock.h"

#include <cstdint>
#include <memory>

namespace qv2core {

class Gate;

// A learned route: the gate an engine was last heard on, with the hop count
// of the message that taught it and when that was. The gate is held weakly:
// a route never keeps a gate alive.
struct ComEntry {
    ComEntry() : lastSeen(SteadyClock::now()) {}
    ComEntry(std::shared_ptr<Gate> const& gate, std::uint8_t hops) : hops(hops), gate(gate), lastSeen(SteadyClock::now())
    {
    }

    std::uint8_t hops = 0;
    std::weak_ptr<Gate> gate;
    SteadyClock::time_point lastSeen;
};

} // namespace qv2core
