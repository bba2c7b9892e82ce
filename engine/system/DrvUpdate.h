#pragma once

#include <cstdint>
#include <memory>

namespace qv2core {

class Driver;

// One driver timer of a host's system: the driver to update, held weakly so
// the timer never keeps it alive, and the milliseconds between updates (0:
// on every pump run).
struct DrvUpdate {
    DrvUpdate(std::shared_ptr<Driver> const& driver, std::uint64_t period) : driver(driver), period(period) {}

    std::weak_ptr<Driver> driver;
    std::uint64_t period = 0;
};

} // namespace qv2core
