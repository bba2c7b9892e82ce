#pragma once

#include "engine/system/SteadyClock.h"

#include <chrono>
#include <cstddef>

namespace qv2core {

// When the generations of something remembered for a few periods of the
// steady clock turn: once a period has passed the oldest generation gives
// way to a new one, and after a pause as long as all generations together
// everything is forgotten. Time is looked at only when asked.
class GenerationClock {
public:
    enum class Turn { None, Next, All };

    GenerationClock(std::chrono::nanoseconds period, std::size_t generations);

    std::size_t generations() const { return generations_; }
    // What the time since the current period began asks for; with Next and
    // All a new period begins now. The second form is told the time.
    Turn turn();
    Turn turn(SteadyClock::time_point now);
    // A new period begins now (everything was forgotten).
    void restart() { since_ = SteadyClock::now(); }

private:
    std::chrono::nanoseconds period_;
    std::size_t generations_;
    SteadyClock::time_point since_;
};

} // namespace qv2core
