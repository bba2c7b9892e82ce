#pragma once

#include "ravik/core/Object.h"
#include "ravik/core/Variant.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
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

    static size_t hashKey(Variant const& key);
    void changed();
    std::optional<size_t> find(Variant const& key) const;
    // The same, for a key whose hash is known already.
    std::optional<size_t> find(Variant const& key, size_t hash) const;
    std::vector<Variant> collect(Variant Slot::*part) const;
    void compact();

    std::vector<Slot> slots_;
    std::unordered_multimap<size_t, size_t> index_;
    size_t liveCount_ = 0;
    std::int64_t binCount_ = 0;
    std::uint64_t stamp_ = 0;
};

} // namespace ravik
