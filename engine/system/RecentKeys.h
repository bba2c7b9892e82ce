#pragma once

#include "engine/system/GenerationClock.h"
#include "engine/system/ProbedSet.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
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
// A key is two words: the upper one names what the key is about (a message
// id), and keys with the same upper word can be asked for together.
//
// Not locked: the owner guards it.
class RecentKeys {
public:
    RecentKeys(std::chrono::nanoseconds period, std::size_t generations);

    // Whether `key` is remembered; remembers it when it is not. The second
    // form is told the time, which a caller may have read already.
    bool remember(std::uint64_t key);
    bool remember(std::uint64_t key, SteadyClock::time_point now);
    // Whether any key from `low` to `high` (both included) is remembered;
    // quick when both have the same upper word.
    bool anyBetween(std::uint64_t low, std::uint64_t high) const;
    // Forgets every key; the current period starts now.
    void forgetAll();

private:
    // Keys are probed from the slot their upper word chooses: the keys of
    // one upper word lie in the run of filled slots that begins there, which
    // a search within one upper word walks. The key 0 is a flag of its own.
    struct UpperWord {
        static std::uint32_t of(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); }
    };
    class Table {
    public:
        bool contains(std::uint64_t key) const { return key == 0 ? holdsZero_ : keys_.contains(key); }
        // False when the key was there already.
        bool insert(std::uint64_t key);
        bool anyBetween(std::uint64_t low, std::uint64_t high) const;
        // Empties the table, sized for `expected` keys.
        void clear(std::size_t expected);
        std::size_t count() const { return keys_.count(); }

    private:
        ProbedSet<std::uint64_t, UpperWord> keys_;
        bool holdsZero_ = false;
    };
    void age(SteadyClock::time_point now);

    GenerationClock clock_;
    // One table per generation, used as a ring: newest_ takes new keys.
    std::vector<Table> generations_;
    std::size_t newest_ = 0;
};

} // namespace qv2core
