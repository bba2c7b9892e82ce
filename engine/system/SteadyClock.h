#pragma once

#include <atomic>
#include <chrono>

namespace qv2core {

// The monotonic clock behind the schedule and the driver timers. Tests
// replace its source so that time moves only when they say.
class SteadyClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    using Source = time_point (*)();

    static time_point now()
    {
        Source source = source_.load(std::memory_order_acquire);
        return source ? source() : std::chrono::steady_clock::now();
    }

    // Null returns to the real clock.
    static void setSource(Source source) { source_.store(source, std::memory_order_release); }

private:
    static inline std::atomic<Source> source_{nullptr};
};

} // namespace qv2core
