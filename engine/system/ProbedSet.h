#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv2core {

// A set of non-zero keys in an open-addressed table: linear probing over a
// power-of-two table kept at most half full, 0 marking a free slot. Each key
// is probed from the slot its probe word chooses (`Probe::of(key)`: keys
// that share a probe word lie in one run of filled slots, which anyInRun
// walks). Keys are never removed one by one, so no run is ever cut:
// the set is only emptied whole. A check is a probe or two and a new key
// no allocation, where a tree costs a node and a walk.
//
// Not locked: the owner guards it.
template <class Key, class Probe>
class ProbedSet {
public:
    static constexpr std::size_t FirstSize = 64;

    bool contains(Key key) const
    {
        if (count_ == 0)
            return false;
        std::size_t const mask = slots_.size() - 1;
        for (std::size_t slot = slotOf(Probe::of(key));; slot = (slot + 1) & mask) {
            if (slots_[slot] == key)
                return true;
            if (slots_[slot] == 0)
                return false;
        }
    }

    // Whether `key` was not held yet; it is held afterwards.
    bool insert(Key key)
    {
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        std::size_t const mask = slots_.size() - 1;
        std::size_t slot = slotOf(Probe::of(key));
        while (slots_[slot] != 0) {
            if (slots_[slot] == key)
                return false;
            slot = (slot + 1) & mask;
        }
        slots_[slot] = key;
        ++count_;
        return true;
    }

    // Whether `found` is true of a key in the run of slots that begins where
    // `probe` chooses, which holds every key probed from that word.
    template <class Found>
    bool anyInRun(std::uint32_t probe, Found&& found) const
    {
        if (count_ == 0)
            return false;
        std::size_t const mask = slots_.size() - 1;
        for (std::size_t slot = slotOf(probe); slots_[slot] != 0; slot = (slot + 1) & mask)
            if (found(slots_[slot]))
                return true;
        return false;
    }

    // Whether `found` is true of any key held.
    template <class Found>
    bool any(Found&& found) const
    {
        return count_ != 0 && std::any_of(slots_.begin(), slots_.end(),
                                          [&](Key key) { return key != 0 && found(key); });
    }

    // Empties the set, sized for `expected` keys (as many as the period just
    // ended brought): a steady load then neither grows the table key by key
    // nor allocates, and a burst does not keep its memory for good.
    void clear(std::size_t expected)
    {
        std::size_t fitting = FirstSize;
        while (fitting < 4 * expected)
            fitting *= 2;
        if (slots_.size() < 2 * expected || slots_.size() > 2 * fitting)
            slots_.assign(fitting, 0);
        else if (count_ != 0)
            std::fill(slots_.begin(), slots_.end(), 0);
        count_ = 0;
    }

    std::size_t count() const { return count_; }

private:
    std::size_t slotOf(std::uint32_t probe) const
    {
        // Fibonacci hashing spreads words that differ in a few bits (a
        // counter) as well as random ones.
        return static_cast<std::size_t>((static_cast<std::uint64_t>(probe) * 0x9E3779B97F4A7C15ull) >> 32)
            & (slots_.size() - 1);
    }

    void grow()
    {
        std::vector<Key> old(std::max(slots_.size() * 2, FirstSize), 0);
        old.swap(slots_);
        count_ = 0;
        for (Key key : old)
            if (key != 0)
                insert(key);
    }

    std::vector<Key> slots_;
    std::size_t count_ = 0;
};

} // namespace qv2core
