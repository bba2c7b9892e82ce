/*
 * Keeps entries in a vector in insertion order and finds them through a separate hash table that
 * holds slot numbers. Reads and writes meet in probe(), which yields either the key's bucket or
 * the free one where it belongs; a write makes room in the table first. A removal leaves a dead
 * slot behind, and compact() later closes the gaps and renumbers the buckets. Two rules hold it
 * together: keys that SameKey calls equal must hash alike, and liveCount_ must match the occupied
 * buckets.
 */
#include "ravik/core/Dictionary.h"

#include "ravik/core/Introspection.h"
#include "ravik/core/TextCompare.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <utility>

namespace ravik {

TypeInfo const& Dictionary::StaticType()
{
    static TypeInfo const info(
        QStringLiteral("Dictionary"), &Object::StaticType(), makeFactory<Dictionary>(),
        {property<Dictionary, std::int64_t>(
            QStringLiteral("BinCount"), [](Dictionary const& d) { return d.BinCount(); },
            [](Dictionary& d, std::int64_t bins) { d.BinCount(bins); })});
    return info;
}

namespace {

// Numbers compare by value: an integral value hashes as its integer whatever
// the kind that holds it. Unsigned 64-bit values are handled by the callers.
bool integralValue(Variant const& v, std::int64_t& out)
{
    if (v.IsInteger()) {
        out = v.Int64Value();
        return true;
    }
    double const d = v.DoubleValue();
    // NaN fails the first test and infinity the range. The upper bound is exclusive because 2^63
    // is exact as a double but does not fit the integer.
    if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        out = std::int64_t(d);
        return true;
    }
    return false;
}

// A hash of the text as the framework compares it: each position folds its
// letter case on its own (the low half of a surrogate pair as the whole
// character), as the comparison does, without building the folded text.
size_t foldedHash(QString const& text)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    char16_t last = 0;
    for (QChar const unit : text) {
        char16_t const here = unit.unicode();
        char32_t code = here;
        // A shortcut for ASCII that gives what toCaseFolded would, so "Key" and "KEY" hash alike.
        if (here < 0x80) {
            if (here >= 'A' && here <= 'Z')
                code += 'a' - 'A';
        } else {
            if (QChar::isLowSurrogate(here) && QChar::isHighSurrogate(last))
                code = QChar::surrogateToUcs4(last, here);
            code = QChar::toCaseFolded(code);
        }
        last = here;
        hash = (hash ^ code) * 0x100000001b3u;
    }
    // Spreads the last characters into the high bits.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdu;
    hash ^= hash >> 33;
    return size_t(hash);
}

} // namespace

// Must change together with SameKey: if two equal keys hashed differently, a lookup would miss the
// entry and a write would add a second one. The reverse is harmless, since probe() compares the
// keys themselves.
size_t Dictionary::hashKey(Variant const& key)
{
    struct Visitor {
        Variant const& key;
        size_t operator()(std::monostate) const { return 0x9e3779b9u; }
        size_t operator()(QString const& s) const { return foldedHash(s); }
        size_t operator()(bool b) const { return b ? 0x51u : 0x50u; }
        size_t operator()(Color c) const { return qHash(c.Value()) ^ 0xc0u; }
        size_t operator()(DateTime const& d) const { return qHash(d.toQDateTime().toSecsSinceEpoch()) ^ 0xd7u; }
        size_t operator()(Variant::Ptr p) const { return qHash(p.address); }
        size_t operator()(std::shared_ptr<Object> const& o) const { return qHash(quintptr(o.get())); }
        size_t operator()(std::shared_ptr<Array> const& a) const { return qHash(quintptr(a.get())); }
        size_t number() const
        {
            std::int64_t i = 0;
            // The integers 5 and 5.0 and an amount of 5 all hash as the same 64-bit 5, which is
            // also what the unsigned 64-bit overload uses.
            if (integralValue(key, i))
                return qHash(quint64(i));
            return qHash(key.DoubleValue());
        }
        size_t operator()(std::int32_t) const { return number(); }
        size_t operator()(std::uint32_t) const { return number(); }
        size_t operator()(std::int64_t) const { return number(); }
        size_t operator()(std::uint64_t u) const { return qHash(quint64(u)); }
        size_t operator()(float) const { return number(); }
        size_t operator()(double) const { return number(); }
        size_t operator()(Currency) const { return number(); }
    };
    return std::visit(Visitor{key}, key.data_);
}

bool Dictionary::SameKey(Variant const& a, Variant const& b)
{
    auto const* sa = std::get_if<QString>(&a.data_);
    auto const* sb = std::get_if<QString>(&b.data_);
    // Text equals only text, so "5" and 5 are two keys.
    if (sa || sb)
        return sa && sb && same(*sa, *sb);
    if (a.IsNumeric() && b.IsNumeric()) {
        auto const* ua = std::get_if<std::uint64_t>(&a.data_);
        auto const* ub = std::get_if<std::uint64_t>(&b.data_);
        if (ua && ub)
            return *ua == *ub;
        if (ua || ub) {
            std::uint64_t const u = ua ? *ua : *ub;
            Variant const& other = ua ? b : a;
            std::int64_t i = 0;
            // The bound comes before the cast: without it the greatest unsigned value would turn
            // into -1 and match that key.
            return u <= std::uint64_t(INT64_MAX) && integralValue(other, i) && i == std::int64_t(u);
        }
        // Compared as integers because doubles cannot tell 2^53 from 2^53 + 1.
        if (a.IsInteger() && b.IsInteger())
            return a.Int64Value() == b.Int64Value();
        return a.DoubleValue() == b.DoubleValue();
    }
    return a == b;
}

std::uint32_t Dictionary::tagOf(Variant const& key)
{
    // Multiplying spreads every bit of the hash into the high half, whose
    // top bits then pick the bucket.
    return std::uint32_t((std::uint64_t(hashKey(key)) * 0x9e3779b97f4a7c15u) >> 32);
}

size_t Dictionary::homeOf(std::uint32_t tag) const
{
    // Takes as many top bits as the table size needs: with 8 buckets the shift is 29, and a tag of
    // 0xA0000000 gives bucket 5. The size must be a power of two, and the table must not be empty.
    return size_t(tag) >> (32 - std::countr_zero(index_.size()));
}

size_t Dictionary::probe(Variant const& key, std::uint32_t tag) const
{
    // The table is never full, so every run ends at a free bucket.
    size_t const mask = index_.size() - 1;
    for (size_t at = homeOf(tag);; at = (at + 1) & mask) {
        Bucket const& bucket = index_[at];
        // The tag is compared first, so that SameKey, which may have to fold text, runs for few
        // other keys.
        if (bucket.entry == 0 || (bucket.tag == tag && SameKey(slots_[bucket.entry - 1].key, key)))
            return at;
    }
}

std::optional<size_t> Dictionary::find(Variant const& key) const
{
    // A new dictionary has no buckets at all, and probe() needs at least one free bucket to stop
    // at.
    if (liveCount_ == 0)
        return std::nullopt;
    Bucket const& bucket = index_[probe(key, tagOf(key))];
    if (bucket.entry == 0)
        return std::nullopt;
    return bucket.entry - 1;
}

void Dictionary::reserveIndex(size_t count)
{
    // Keeps the table at most half full: 8 buckets serve four entries, and the fifth brings 16.
    if (count <= index_.size() / 2)
        return;
    size_t buckets = MinBuckets;
    while (buckets / 2 < count)
        buckets *= 2;
    if (buckets > index_.size())
        rebuildIndex(buckets);
}

void Dictionary::rebuildIndex(size_t buckets)
{
    // The new table must be in place before the loop, since homeOf() reads its size from index_.
    std::vector<Bucket> const old = std::exchange(index_, std::vector<Bucket>(buckets));
    size_t const mask = buckets - 1;
    for (Bucket const& bucket : old) {
        if (bucket.entry == 0)
            continue;
        // The stored tag is enough to place a bucket, so no key is hashed or compared; the keys
        // are known to be distinct.
        size_t at = homeOf(bucket.tag);
        while (index_[at].entry != 0)
            at = (at + 1) & mask;
        index_[at] = bucket;
    }
}

void Dictionary::eraseBucket(size_t at)
{
    // Moves each later bucket of the run whose home is not between the hole
    // and itself back into the hole, so every entry stays reachable from its
    // home without a gap.
    size_t const mask = index_.size() - 1;
    size_t hole = at;
    for (size_t next = (at + 1) & mask; index_[next].entry != 0; next = (next + 1) & mask) {
        size_t const home = homeOf(index_[next].tag);
        // Distances are taken around the end of the table. With 8 buckets and a run in 6, 7 and 0
        // whose homes are 6, 7 and 6, erasing 6 leaves bucket 7 alone (0 is less than 1) and moves
        // bucket 0 into the hole (2 equals 2); bucket 0 is then freed.
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            index_[hole] = index_[next];
            hole = next;
        }
    }
    index_[hole] = Bucket{};
}

bool Dictionary::HasKey(Variant const& key) const
{
    return find(key).has_value();
}

Variant Dictionary::Value(Variant const& key) const
{
    std::optional<size_t> const at = find(key);
    if (!at)
        throw KeyNotFoundException(QStringLiteral("key not found"));
    return slots_[*at].value;
}

void Dictionary::changed()
{
    // One counter serves all dictionaries, which makes stamps comparable between them. The first
    // stamp is 1, as 0 means unchanged. Relaxed order is enough because the counter guards no
    // other data.
    static std::atomic<std::uint64_t> lastStamp{0};
    stamp_ = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Dictionary::Value(Variant const& key, Variant const& value)
{
    changed();
    // Room first, so the probe below ends where a new key goes.
    reserveIndex(liveCount_ + 1);
    std::uint32_t const tag = tagOf(key);
    size_t const at = probe(key, tag);
    if (index_[at].entry != 0) {
        // Only the value is replaced, so the key keeps its place and its first spelling.
        slots_[index_[at].entry - 1].value = value;
        return;
    }
    // Dead slots count here too, because bucket entries number slots and not live keys.
    if (slots_.size() >= MaxEntries)
        throw OutOfBoundsException(QStringLiteral("a dictionary holds at most %1 entries").arg(MaxEntries));
    // The slot goes in before the bucket: its number plus one is then the new size, and a failed
    // allocation leaves no bucket pointing at a missing slot.
    slots_.push_back(Slot{key, value});
    index_[at] = Bucket{std::uint32_t(slots_.size()), tag};
    ++liveCount_;
}

void Dictionary::Reserve(std::size_t count)
{
    slots_.reserve(count);
    reserveIndex(count);
}

Variant Dictionary::Lookup(Variant const& key, Variant const& defaultValue) const
{
    std::optional<size_t> const at = find(key);
    return at ? slots_[*at].value : defaultValue;
}

void Dictionary::Remove(Variant const& key)
{
    if (liveCount_ == 0)
        throw KeyNotFoundException(QStringLiteral("key not found"));
    size_t const at = probe(key, tagOf(key));
    if (index_[at].entry == 0)
        throw KeyNotFoundException(QStringLiteral("key not found"));
    changed();
    // Emptied before eraseBucket(), which overwrites the bucket that holds the slot number. The
    // empty slot also lets go of the key and value at once.
    slots_[index_[at].entry - 1] = Slot{{}, {}, false};
    eraseBucket(at);
    --liveCount_;
    // Waiting until over half the slots are dead spreads the cost of compacting over many
    // removals: 17 slots are compacted when 7 live ones remain.
    if (slots_.size() > 16 && liveCount_ < slots_.size() / 2)
        compact();
}

namespace {

// Each slot's position once the dead slots before it are gone.
template <typename Entries>
std::vector<std::uint32_t> livePositions(Entries const& entries)
{
    // Slots that are live, dead, live give 0, 1, 1. The number at a dead slot goes unused, as no
    // bucket refers to one.
    std::vector<std::uint32_t> positions(entries.size());
    std::uint32_t next = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        positions[i] = next;
        if (entries[i].live)
            ++next;
    }
    return positions;
}

} // namespace

void Dictionary::compact()
{
    // Worked out while slots_ still has its old numbering, which the buckets use until the last
    // loop.
    std::vector<std::uint32_t> const positions = livePositions(slots_);
    std::vector<Slot> live;
    live.reserve(liveCount_);
    for (Slot& slot : slots_) {
        if (slot.live)
            live.push_back(std::move(slot));
    }
    slots_ = std::move(live);
    // Only live entries are in the index: they keep their buckets.
    for (Bucket& bucket : index_) {
        if (bucket.entry != 0)
            bucket.entry = positions[bucket.entry - 1] + 1;
    }
}

void Dictionary::RemoveAll()
{
    changed();
    slots_.clear();
    // The table keeps its size, so refilling the dictionary need not grow it again.
    std::fill(index_.begin(), index_.end(), Bucket{});
    liveCount_ = 0;
}

qsizetype Dictionary::KeyCount() const
{
    return qsizetype(liveCount_);
}

std::vector<Variant> Dictionary::Keys() const
{
    return collect(&Slot::key);
}

std::vector<Variant> Dictionary::Values() const
{
    return collect(&Slot::value);
}

std::vector<Variant> Dictionary::collect(Variant Slot::*part) const
{
    std::vector<Variant> parts;
    parts.reserve(liveCount_);
    for (Slot const& slot : slots_) {
        if (slot.live)
            parts.push_back(slot.*part);
    }
    return parts;
}

Variant Dictionary::Key(qsizetype index) const
{
    if (index < 0 || index >= KeyCount())
        throw OutOfBoundsException(QStringLiteral("key index %1 outside 0 to %2").arg(index).arg(KeyCount() - 1));
    // Without dead slots, a position in the order is the slot number itself; otherwise the live
    // slots must be counted.
    if (liveCount_ == slots_.size())
        return slots_[size_t(index)].key;
    for (Slot const& slot : slots_) {
        // The index counts down on live slots only, as the test stops early at a dead one.
        if (slot.live && index-- == 0)
            return slot.key;
    }
    // Reached only if a subclass's KeyCount() reports more keys than are stored here.
    return {};
}

std::shared_ptr<Dictionary> Dictionary::Clone() const
{
    // The order and the hash index carry over without hashing any key again;
    // removed entries are left out and the index follows their gaps.
    auto copy = std::make_shared<Dictionary>();
    copy->index_ = index_;
    if (liveCount_ == slots_.size()) {
        copy->slots_ = slots_;
    } else {
        copy->slots_.reserve(liveCount_);
        for (Slot const& slot : slots_) {
            if (slot.live)
                copy->slots_.push_back(slot);
        }
        std::vector<std::uint32_t> const positions = livePositions(slots_);
        for (Bucket& bucket : copy->index_) {
            if (bucket.entry != 0)
                bucket.entry = positions[bucket.entry - 1] + 1;
        }
    }
    copy->liveCount_ = liveCount_;
    // The copy gets a stamp of its own, newer than the source's; an empty copy stays at 0.
    if (liveCount_ > 0)
        copy->changed();
    copy->binCount_ = binCount_;
    return copy;
}

std::shared_ptr<Dictionary> Dictionary::DeepClone() const
{
    // The qualified call bypasses a subclass's Clone(), so the slots edited below are those of a
    // plain copy made here.
    std::shared_ptr<Dictionary> copy = Dictionary::Clone();
    // Replacing a value in its slot leaves the order and the index as they are.
    for (Slot& slot : copy->slots_) {
        // Each nested dictionary is copied per reference: one held under two keys becomes two
        // separate copies.
        if (slot.live && slot.value.IsA<Dictionary>())
            slot.value = Variant(slot.value.ObjectValue<Dictionary>()->DeepClone());
    }
    return copy;
}

void Dictionary::BinCount(std::int64_t bins)
{
    binCount_ = bins;
    // Any hint is stored, but only 1 to 2^20 - 1 sizes the table, and it never shrinks it. A hint
    // of 100 asks for 256 buckets, the first size whose half holds 100.
    if (bins > 0 && bins < (1 << 20))
        reserveIndex(size_t(bins));
}

} // namespace ravik
