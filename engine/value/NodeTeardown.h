#pragma once

// Emptying a map or list of registers from its last element to its first:
// each element's value is released (by the caller's function) just before
// its node goes back to the pool. A value read from bytes makes each node
// just before the value it holds, in order, so this gives the blocks back in
// the reverse of the order they were taken, and the pool (which hands out
// the block given last first) lays the next value read over the same memory
// in the same order. Released in any other order, the blocks of a large
// value get mixed across its whole memory in a few rounds, and every node
// walked is a cache miss of its own.

#include <iterator>

namespace qv2core {

template <class Map, class Release>
void tearDownMap(Map& map, Release release) noexcept
{
    while (!map.empty()) {
        auto const last = std::prev(map.end());
        release(last->second);
        map.erase(last);
    }
}

template <class List, class Release>
void tearDownList(List& list, Release release) noexcept
{
    while (!list.empty()) {
        release(list.back());
        list.pop_back();
    }
}

} // namespace qv2core
