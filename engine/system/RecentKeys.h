#pragma once

#include "engine/system/GenerationClock.h"
#include "engine/value/NodePool.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <vector>

namespace qv2core {

// Keys remembered for a few periods of the steady clock, to tell a repeat
// from something new. They are kept in generations: once a period has
// passed, the oldest generation is forgotten and a new one started; after a
// pause as long as all generations together everything is forgotten. Time
// is looked at when a key is checked, so a key stays at least
// (generations - 1) periods and can be found for up to (generations + 1)
// periods after it was remembered.
//
// Not locked: the owner guards it.
class RecentKeys {
public:
    RecentKeys(std::chrono::nanoseconds period, std::size_t generations);

    // Whether `key` is remembered; remembers it when it is not.
    bool remember(std::uint64_t key);
    // Whether any key from `low` to `high` (both included) is remembered.
    bool anyBetween(std::uint64_t low, std::uint64_t high) const;
    // Forgets every key; the current period starts now.
    void forgetAll();

private:
    void age();

    GenerationClock clock_;
    // The generation that takes new keys, and the older ones as sorted
    // lists, the most recent first: a list holds a key in a fifth of the
    // memory of a tree node. The tree's nodes come from the node pool: a key
    // is remembered for every request taken in.
    std::set<std::uint64_t, std::less<std::uint64_t>, PoolAllocator<std::uint64_t>> newest_;
    std::deque<std::vector<std::uint64_t>> older_;
};

} // namespace qv2core
