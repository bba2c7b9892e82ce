#pragma once

#include <random>
#include <string>

namespace qv2core {

// The engine root. So far it carries only the process-wide state the script
// libraries use.
class System {
public:
    // The save folder; empty until the system is started with one.
    static inline std::string savePath;
    // Source of message ids and of lib.math.random, seeded once from the
    // operating system's random device. It takes no lock.
    static inline std::mt19937_64 generator{std::random_device{}()};
};

} // namespace qv2core
