#pragma once

// Stand-ins for the host binding's classes, so that their objects read and
// write their bodies (for now the value form of their map) under their class
// UIDs: RavikObject 256, RavikProperty 257, RavikMethod 258, RavikSystem 4096,
// RavikUSBGate 4097, RavikDriver 8191. They are registered with the engine's
// own classes (registerLib); each is replaced by the real class when the host
// binding is built.

#include "engine/system/Driver.h"

namespace qv2core {

class RavikObject : public PNewValue {
};

class RavikProperty : public PNewValue {
};

class RavikMethod : public PNewValue {
};

class RavikSystem : public PNewValue {
};

class RavikUSBGate : public Driver {
public:
    std::string Idf() const override { return "usb"; }
};

class RavikDriver : public Driver {
public:
    std::string Idf() const override { return "ravikDriver"; }
};

} // namespace qv2core
