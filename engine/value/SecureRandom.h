#pragma once

#include <cstdint>

namespace qv2core {

// Numbers that peers must not be able to predict (message ids), drawn from a
// CTR-DRBG seeded from the operating system's entropy. One generator serves
// the process; it may be used from any thread.
class SecureRandom {
public:
    // A number drawn uniformly from low to high, both included (low <= high).
    // Aborts the process when no entropy can be had: an engine that cannot
    // make unguessable ids must not run on guessable ones.
    static std::uint32_t uniform(std::uint32_t low, std::uint32_t high);
};

} // namespace qv2core
