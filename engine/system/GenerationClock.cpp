/*
 * Tells a caller when remembered generations fall due by comparing a steady time with the start of
 * the current period; the forgetting itself is left to the caller.
 */
#include "engine/system/GenerationClock.h"

#include <algorithm>

namespace qv2core {

GenerationClock::GenerationClock(std::chrono::nanoseconds period, std::size_t generations)
    : period_(period), generations_(std::max<std::size_t>(generations, 1)), since_(SteadyClock::now())
{
}

GenerationClock::Turn GenerationClock::turn()
{
    return turn(SteadyClock::now());
}

GenerationClock::Turn GenerationClock::turn(SteadyClock::time_point now)
{
    // A clock that was replaced may stand before the period's start.
    if (now < since_) {
        since_ = now;
        return Turn::None;
    }
    auto const since = now - since_;
    if (since <= period_)
        return Turn::None;
    since_ = now;
    // With a 10 s period and 3 generations, 25 s gives a single Next and 31 s gives All.
    return since > period_ * static_cast<long>(generations_) ? Turn::All : Turn::Next;
}

} // namespace qv2core
