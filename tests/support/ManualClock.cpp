/*
 * Feeds the engine's steady clock from one atomic tick count shared by the whole process, so no
 * two of these objects may overlap: the second would reset the time, and the first to go would
 * unhook both.
 */
#include "tests/support/ManualClock.h"

#include <atomic>

namespace qvtest {
namespace {

// Starts well away from the epoch, so times before "now" exist.
std::atomic<std::chrono::steady_clock::rep> ticks{0};

} // namespace

ManualClock::ManualClock()
{
    // Set before the source is installed, so no reader sees the zero.
    ticks = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::hours(1000)).count();
    qv2core::SteadyClock::setSource(&ManualClock::now);
}

ManualClock::~ManualClock()
{
    qv2core::SteadyClock::setSource(nullptr);
}

void ManualClock::advance(std::chrono::nanoseconds step)
{
    ticks += std::chrono::duration_cast<std::chrono::steady_clock::duration>(step).count();
}

qv2core::SteadyClock::time_point ManualClock::now()
{
    return qv2core::SteadyClock::time_point(std::chrono::steady_clock::duration(ticks.load()));
}

} // namespace qvtest
