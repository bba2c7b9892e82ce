#pragma once

#include "engine/system/SteadyClock.h"

#include <chrono>

namespace qvtest {

// Makes the engine's steady clock stand still until the test moves it; the
// real clock comes back when the object goes.
class ManualClock {
public:
    ManualClock();
    ~ManualClock();
    ManualClock(ManualClock const&) = delete;
    ManualClock& operator=(ManualClock const&) = delete;

    void advance(std::chrono::nanoseconds step);
    static qv2core::SteadyClock::time_point now();
};

} // namespace qvtest
