#pragma once

#include "ravik/core/Object.h"
#include "ravik/core/Variant.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ravik {

// The framework's dictionary: keys in the order of first insertion (a
// replaced value keeps its place and its key's first spelling); text keys
// compare without regard to letter case, numbers by value whatever their
// width, objects and arrays by identity, other values by kind and value.
// Shared by reference; subclasses may replace any virtual operation (a
// subclass that replaces one Value overload brings the other in with using).
class Dictionary : public Object {
    RAVIK_OBJECT
public:
    Dictionary() = default;

    virtual bool HasKey(Variant const& key) const;
    // Throws KeyNotFoundException when the key is missing.
    virtual Variant Value(Variant const& key) const;
    virtual void Value(Variant const& key, Variant const& value);
    // Room for that many entries, for a caller that fills a large
    // dictionary at once.
    void Reserve(std::size_t count);
    virtual Variant Lookup(Variant const& key, Variant const& defaultValue) const;
    // Throws KeyNotFoundException when the key is missing.
    virtual void Remove(Variant const& key);
    virtual void RemoveAll();
    virtual qsizetype KeyCount() const;
    virtual std::vector<Variant> Keys() const;
    virtual std::vector<Variant> Values() const;
    // The key at a position of the order; OutOfBoundsException outside it.
    virtual Variant Key(qsizetype index) const;
    // A new plain Dictionary with the same entries (values shared, not copied).
    virtual std::shared_ptr<Dictionary> Clone() const;
    // The same, with every nested dictionary value copied the same way
    // (other values shared), for a caller that changes the copy at any depth.
    std::shared_ptr<Dictionary> DeepClone() const;

    // Every change of the entries gives the dictionary a stamp above every
    // stamp any dictionary had before; 0 while it has not changed. So a
    // tree of dictionaries has changed since a moment when the greatest
    // stamp in it is greater than it was then.
    std::uint64_t ChangeStamp() const { return stamp_; }

    // The sizing hint of the hash index; it changes nothing visible.
    std::int64_t BinCount() const { return binCount_; }
    void BinCount(std::int64_t bins);

    // Whether two keys name the same entry.
    static bool SameKey(Variant const& a, Variant const& b);

private:
    struct Slot {
        Variant key;
        Variant value;
        bool live = true;
    };
    // A bucket of the hash index: the entry's position in slots_ plus one
    // (0 marks a free bucket) and the high half of the key's mixed hash,
    // which both rejects most other keys without reading their slot and
    // gives the bucket the entry belongs in at any table size.
    // Trivial, so the table copies and clears as plain memory.
    struct Bucket {
        std::uint32_t entry;
        std::uint32_t tag;
    };

    static constexpr size_t MinBuckets = 8;
    // Bucket positions and entry numbers fit in 32 bits.
    static constexpr size_t MaxEntries = size_t(1) << 31;

    static size_t hashKey(Variant const& key);
    static std::uint32_t tagOf(Variant const& key);
    void changed();
    size_t homeOf(std::uint32_t tag) const;
    // The bucket that holds the key, or else the free bucket where it would go.
    size_t probe(Variant const& key, std::uint32_t tag) const;
    std::optional<size_t> find(Variant const& key) const;
    void reserveIndex(size_t count);
    void rebuildIndex(size_t buckets);
    void eraseBucket(size_t at);
    std::vector<Variant> collect(Variant Slot::*part) const;
    void compact();

    // Entries in the order of first insertion; a removed one stays as a dead
    // slot until compact() closes the gaps.
    std::vector<Slot> slots_;
    // Open addressing with linear probing over a power-of-two table kept at
    // most half full; a removal shifts the rest of its run back, so there
    // are no tombstones. Copying or freeing it is one block.
    std::vector<Bucket> index_;
    size_t liveCount_ = 0;
    std::int64_t binCount_ = 0;
    std::uint64_t stamp_ = 0;
};

} // namespace ravik
