#pragma once

#include "engine/system/Driver.h"

namespace qv2core {

// Stands for a driver whose class this engine lacks: that driver's map is
// read and kept as the stub's value, under the stub's own class UID 4095.
class DriverStub : public Driver {
public:
    DriverStub() = default;
    explicit DriverStub(unsigned int uid) : stubUID(uid) {}

    std::string Idf() const override { return "driverStub"; }

    // The class UID of the driver this stub stands for; 0 when unknown.
    unsigned int stubUID = 0;
};

} // namespace qv2core
