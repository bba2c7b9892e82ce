#pragma once

#include "engine/value/PNewValue.h"

#include <string>

namespace qv2core {

// Base of every driver: a value whose own register is a map holding at
// least "cfg" (settings) and "var" (run-time state). A driver has no binary
// form of its own: it travels as the value form of its map.
//
// Only what the object forms need exists so far; the driver model (life
// cycle, script methods, folders) replaces this when it is built.
class Driver : public PNewValue {
public:
    Driver();

    // The driver's type name, used by the factory and by scripts.
    virtual std::string Idf() const = 0;
};

} // namespace qv2core
