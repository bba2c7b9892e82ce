#pragma once

// Emptying a map or list of registers from its last element to its first:
// each element's value is released just before its node goes back to the
// pool. A value read from bytes makes each node just before the value it
// holds, in order, so this gives the blocks back in the reverse of the order
// they were taken, and the pool (which hands out the block given last first)
// lays the next value read over the same memory in the same order. Released
// in any other order, the blocks of a large value get mixed across its whole
// memory in a few rounds, and every node walked is a cache miss of its own.

#include "engine/value/Register.h"

namespace qv2core {

// Frees `map` (made with new) and everything its entries own. The standard
// library's map destruction frees the nodes from the last key to the first
// without rebalancing the tree, and each entry's value is released as its
// node is destroyed (MapNodeAllocator), which is the order above; any other
// order would free the same, and the node pool's tests would show it.
template <class Map>
void tearDownMap(Map* map) noexcept
{
    // One count for every entry that goes with the map (see mapEntriesGone):
    // a locked add per node would weigh on freeing large trees.
    if (map && !map->empty())
        mapEntriesGone.fetch_add(1, std::memory_order_relaxed);
    bool const outer = teardown::releasingEntries;
    teardown::releasingEntries = true;
    delete map;
    teardown::releasingEntries = outer;
}

// Empties `list`, `release` releasing each element's value.
template <class List, class Release>
void tearDownList(List& list, Release release) noexcept
{
    while (!list.empty()) {
        release(list.back());
        list.pop_back();
    }
}

} // namespace qv2core
