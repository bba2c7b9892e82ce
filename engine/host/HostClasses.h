#pragma once

// The engine classes of the host binding, registered under their class UIDs
// with the engine's own classes (registerLib): RavikObject 256, RavikProperty
// 257, RavikMethod 258 (HostObjects.h), the USB gate RavikUSBGate 4097
// (RavikUSBGate.h), and the stand-ins RavikSystem 4096 and RavikDriver 8191,
// whose objects read and write the value form of their map until the host
// system and host drivers replace them.

#include "engine/host/HostObjects.h"
#include "engine/host/RavikUSBGate.h"
#include "engine/system/Driver.h"

#include <cstdint>
#include <set>

namespace qv2core {

class RavikSystem : public PNewValue {
public:
    // Handles of script runs the application started with Execute and not
    // yet reported; the pump takes them.
    static inline std::set<std::uint16_t> resultsPending;
};

class RavikDriver : public Driver {
public:
    std::string Idf() const override { return "ravikDriver"; }
};

} // namespace qv2core
