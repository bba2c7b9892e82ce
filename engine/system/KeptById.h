#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qv2core {

// Values kept by a non-zero 32-bit id until a due time, which the caller
// gives in ascending order (a fixed keep time after its clock), and dropped
// in that order as their time passes. For ids drawn at random and many held
// at once (the response scripts of a busy sender): the values lie in a ring
// in the order they were kept, so keeping one and dropping the oldest touch
// its two ends, and an open-addressed index (linear probing over a
// power-of-two table kept at most half full) maps an id to its place in the
// ring, a probe or two where a hashed node map walks a chain of cold nodes.
//
// Not locked: the owner guards it.
template <class Value, class TimePoint = std::chrono::steady_clock::time_point>
class KeptById {
public:
    // The value kept for `id`; null when none is.
    Value* find(std::uint32_t id)
    {
        Slot const* slot = slotFor(id);
        return slot ? &entryAt(slot->sequence).value : nullptr;
    }

    // Room for a value kept for `id` until `due`, and true; when a value is
    // kept for `id` already, that one (which stays as it is) and false. No
    // value is kept for 0 (null and false).
    std::pair<Value*, bool> keep(std::uint32_t id, TimePoint due)
    {
        if (id == 0)
            return {nullptr, false};
        if (Slot const* slot = slotFor(id))
            return {&entryAt(slot->sequence).value, false};
        if (count_ == ring_.size())
            resizeRing(ring_.empty() ? FirstSize : ring_.size() * 2);
        if ((indexed_ + 1) * 2 > index_.size())
            resizeIndex(index_.empty() ? 2 * FirstSize : index_.size() * 2);
        std::uint64_t const sequence = first_ + count_++;
        Entry& entry = entryAt(sequence);
        entry.id = id;
        entry.due = due;
        place(Slot{id, sequence});
        return {&entry.value, true};
    }

    // Drops every value whose due time is before `now`, oldest first; the
    // number dropped.
    std::size_t expire(TimePoint now)
    {
        std::size_t dropped = 0;
        while (count_ != 0 && entryAt(first_).due < now) {
            if (dropOldest())
                ++dropped;
        }
        // A burst does not keep its room for good.
        if (ring_.size() > FirstSize && count_ * 4 <= ring_.size())
            resizeRing(ring_.size() / 2);
        if (index_.size() > 2 * FirstSize && indexed_ * 8 <= index_.size())
            resizeIndex(index_.size() / 2);
        return dropped;
    }

    // Drops the value kept for `id`; whether one was.
    bool erase(std::uint32_t id)
    {
        Slot const* slot = slotFor(id);
        if (!slot)
            return false;
        Entry& entry = entryAt(slot->sequence);
        unindex(slot);
        entry.id = 0;
        entry.value = Value();
        // The ring's ends only move on; an entry dropped at the newest end
        // gives its place back at once.
        while (count_ != 0 && entryAt(first_ + count_ - 1).id == 0) {
            --count_;
        }
        return true;
    }

    // Drops every value kept, and the room with them.
    void clear()
    {
        ring_.clear();
        index_.clear();
        first_ = 0;
        count_ = 0;
        indexed_ = 0;
    }

    std::size_t size() const { return indexed_; }
    bool empty() const { return indexed_ == 0; }
    // As for a map: 1 when a value is kept for `id`, else 0; the value kept
    // for `id`, which must be.
    std::size_t count(std::uint32_t id) const { return slotFor(id) ? 1 : 0; }
    Value& at(std::uint32_t id)
    {
        Value* value = find(id);
        if (!value)
            throw std::out_of_range("no value kept for the id");
        return *value;
    }

private:
    struct Entry {
        std::uint32_t id = 0;
        TimePoint due{};
        Value value{};
    };
    struct Slot {
        // 0: free.
        std::uint32_t id = 0;
        std::uint64_t sequence = 0;
    };

    Entry& entryAt(std::uint64_t sequence) { return ring_[sequence & (ring_.size() - 1)]; }

    std::size_t home(std::uint32_t id) const
    {
        // Fibonacci hashing spreads neighbouring ids as well as random ones.
        return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> 32)
            & (index_.size() - 1);
    }

    Slot const* slotFor(std::uint32_t id) const
    {
        if (indexed_ == 0 || id == 0)
            return nullptr;
        std::size_t const mask = index_.size() - 1;
        for (std::size_t at = home(id);; at = (at + 1) & mask) {
            if (index_[at].id == id)
                return &index_[at];
            if (index_[at].id == 0)
                return nullptr;
        }
    }

    void place(Slot slot)
    {
        std::size_t const mask = index_.size() - 1;
        std::size_t at = home(slot.id);
        while (index_[at].id != 0)
            at = (at + 1) & mask;
        index_[at] = slot;
        ++indexed_;
    }

    // Frees an index slot; the slots after it in its run move back where
    // their probe would find them, so that no run is cut.
    void unindex(Slot const* slot)
    {
        std::size_t const mask = index_.size() - 1;
        std::size_t gap = static_cast<std::size_t>(slot - index_.data());
        for (std::size_t at = (gap + 1) & mask; index_[at].id != 0; at = (at + 1) & mask) {
            std::size_t const wanted = home(index_[at].id);
            // The slot may fill the gap when its home is not in (gap, at].
            bool const homeAfterGap = gap <= at ? (wanted > gap && wanted <= at) : (wanted > gap || wanted <= at);
            if (!homeAfterGap) {
                index_[gap] = index_[at];
                gap = at;
            }
        }
        index_[gap] = Slot{};
        --indexed_;
    }

    // Whether the oldest entry still held a value (one erased leaves its
    // place until it is the oldest).
    bool dropOldest()
    {
        Entry& entry = entryAt(first_);
        bool const held = entry.id != 0;
        if (held) {
            if (Slot const* slot = slotFor(entry.id); slot && slot->sequence == first_)
                unindex(slot);
            entry.id = 0;
            entry.value = Value();
        }
        ++first_;
        --count_;
        return held;
    }

    // Sizes are powers of two: an entry's place is its sequence number's low
    // bits, in a ring of any size that holds all the entries.
    void resizeRing(std::size_t size)
    {
        std::vector<Entry> resized(size);
        for (std::uint64_t sequence = first_; sequence != first_ + count_; ++sequence)
            resized[sequence & (size - 1)] = std::move(entryAt(sequence));
        ring_.swap(resized);
    }

    void resizeIndex(std::size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(index_);
        indexed_ = 0;
        for (Slot const& slot : old)
            if (slot.id != 0)
                place(slot);
    }

    static constexpr std::size_t FirstSize = 64;
    std::vector<Entry> ring_;
    // The sequence number of the oldest entry; entries first_ ..
    // first_ + count_ - 1 are in the ring, each at its number modulo the
    // ring's size.
    std::uint64_t first_ = 0;
    std::size_t count_ = 0;
    std::vector<Slot> index_;
    std::size_t indexed_ = 0;
};

} // namespace qv2core
