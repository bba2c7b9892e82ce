#pragma once

#include "engine/system/Driver.h"

namespace qv2core {

// A transport driver: the base of every driver that carries objects between
// engines. Only the class exists so far, so that values can be asked whether
// they hold a gate; the gate model replaces this when it is built.
class Gate : public Driver {
};

} // namespace qv2core
