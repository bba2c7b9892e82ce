#pragma once

#include "engine/system/GenerationClock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv2core {

// Non-zero 32-bit ids remembered for a few periods of the steady clock, aged
// as RecentKeys ages its keys (the same generations and times), for a caller
// that only asks whether an id is new. Each generation is an open-addressed
// table of the ids themselves: a check is a few probes per generation and a
// new id no allocation, where a tree costs a node and a walk.
//
// Not locked: the owner guards it.
class RecentIds {
public:
    RecentIds(std::chrono::nanoseconds period, std::size_t generations);

    // Whether `id` (not 0) is remembered; remembers it when it is not.
    bool remember(std::uint32_t id);

private:
    // Linear probing over a power-of-two table, at most half full; 0 marks
    // a free slot.
    class Table {
    public:
        bool contains(std::uint32_t id) const;
        // Whether `id` was not held yet; it is held afterwards.
        bool insert(std::uint32_t id);
        // Empties the table, sized for at least `expected` ids.
        void clear(std::size_t expected = 0);
        std::size_t count() const { return count_; }

    private:
        std::size_t slotOf(std::uint32_t id) const;
        void grow();

        std::vector<std::uint32_t> slots_;
        std::size_t count_ = 0;
    };

    void age();
    void forgetAll();

    GenerationClock clock_;
    // One table per generation, used as a ring: newest_ takes new ids.
    std::vector<Table> generations_;
    std::size_t newest_ = 0;
};

} // namespace qv2core
