#pragma once

#include "engine/system/GenerationClock.h"
#include "engine/system/ProbedSet.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv2core {

// Non-zero 32-bit ids remembered for a few periods of the steady clock, aged
// as RecentKeys ages its keys (the same generations and times), for a caller
// that only asks whether an id is new. Each generation is an open-addressed
// table of the ids themselves (ProbedSet).
//
// Not locked: the owner guards it.
class RecentIds {
public:
    RecentIds(std::chrono::nanoseconds period, std::size_t generations);

    // Whether `id` (not 0) is remembered; remembers it when it is not. The
    // second form is told the time, where the first reads the clock.
    bool remember(std::uint32_t id);
    bool remember(std::uint32_t id, SteadyClock::time_point now);

private:
    struct IdItself {
        static std::uint32_t of(std::uint32_t id) { return id; }
    };
    using Table = ProbedSet<std::uint32_t, IdItself>;

    void age(SteadyClock::time_point now);
    void forgetAll();

    GenerationClock clock_;
    // One table per generation, used as a ring: newest_ takes new ids.
    std::vector<Table> generations_;
    std::size_t newest_ = 0;
};

} // namespace qv2core
