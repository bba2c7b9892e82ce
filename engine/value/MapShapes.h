#pragma once

#include "engine/value/Register.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv2core {

// The key sets of small maps lately read from bytes, kept per thread, so
// that a map read again with the same keys starts as a copy of a tree of
// those keys: a copy links its nodes as they stand, where an insert per
// entry compares keys and rebalances the tree. Messages bring maps of the
// same keys time after time (their addresses, their own entries).
//
// A shape is known by its entry count and first key. It is kept the second
// time a map of it is read without one, so that maps of ever new keys cost
// only that look; a kept shape that maps of its count and first key but
// other keys keep missing is replaced by theirs.
class MapShapes {
public:
    // A new map holding the keys of the kept shape of `count` entries whose
    // first key is `first`, each with an empty register; null when none is
    // kept, or when the map that made the shape took more than the `left`
    // bytes the buffer still holds: a map cut off by the buffer's end would
    // have the shape's entries beyond the cut taken out again, and entries
    // of a map being read go in at its end at about the cost of a copy.
    static StrMap* copyOf(std::uint32_t count, std::string_view first, std::size_t left);
    // Tells that `map`, which was read whole from `count` entries in `bytes`
    // bytes, was made without a shape or left the one it was copied from.
    static void missed(StrMap const& map, std::uint32_t count, std::size_t bytes);
};

} // namespace qv2core
