#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Keys to the index of their first entry in a list (LED numbers, places,
// colours), in one open-addressed table: linear probing over a power-of-two
// table at most half full. A step's few thousand entries cost one
// allocation instead of a node each. Hash gives a key's 64-bit hash.
template <class Key, class Hash>
class IndexTable {
public:
    // Empties the table, sized for that many keys.
    void reset(std::size_t expected)
    {
        std::size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        slots_.assign(size, Slot{});
        count_ = 0;
    }

    // Files the index under the key unless the key is filed already; the
    // index filed under it either way.
    std::size_t firstOf(Key const& key, std::size_t index)
    {
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        Slot& slot = slots_[slotOf(key)];
        if (slot.index == Free) {
            slot = {key, index};
            ++count_;
        }
        return slot.index;
    }

    // The index filed under the key; none when there is none.
    std::size_t find(Key const& key) const { return slots_.empty() ? None : slots_[slotOf(key)].index; }

    static constexpr std::size_t None = ~std::size_t(0);

private:
    // A free slot holds no index.
    static constexpr std::size_t Free = None;
    struct Slot {
        Key key{};
        std::size_t index = Free;
    };

    // The key's slot, or the free slot where it would go.
    std::size_t slotOf(Key const& key) const
    {
        std::size_t const mask = slots_.size() - 1;
        std::uint64_t h = Hash{}(key);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        std::size_t slot = std::size_t(h) & mask;
        while (slots_[slot].index != Free && !(slots_[slot].key == key))
            slot = (slot + 1) & mask;
        return slot;
    }

    void grow()
    {
        std::vector<Slot> old = std::move(slots_);
        reset(old.empty() ? 8 : old.size());
        for (Slot const& slot : old) {
            if (slot.index != Free)
                firstOf(slot.key, slot.index);
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};
