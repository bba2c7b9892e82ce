#include "ravik/core/Dictionary.h"

#include "ravik/core/Introspection.h"
#include "ravik/core/TextCompare.h"

#include <QHash>

#include <atomic>
#include <cmath>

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
    if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        out = std::int64_t(d);
        return true;
    }
    return false;
}

} // namespace

size_t Dictionary::hashKey(Variant const& key)
{
    struct Visitor {
        Variant const& key;
        size_t operator()(std::monostate) const { return 0x9e3779b9u; }
        size_t operator()(QString const& s) const { return qHash(caseKey(s)); }
        size_t operator()(bool b) const { return b ? 0x51u : 0x50u; }
        size_t operator()(Color c) const { return qHash(c.Value()) ^ 0xc0u; }
        size_t operator()(DateTime const& d) const { return qHash(d.toQDateTime().toSecsSinceEpoch()) ^ 0xd7u; }
        size_t operator()(Variant::Ptr p) const { return qHash(p.address); }
        size_t operator()(std::shared_ptr<Object> const& o) const { return qHash(quintptr(o.get())); }
        size_t operator()(std::shared_ptr<Array> const& a) const { return qHash(quintptr(a.get())); }
        size_t number() const
        {
            std::int64_t i = 0;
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
            return u <= std::uint64_t(INT64_MAX) && integralValue(other, i) && i == std::int64_t(u);
        }
        if (a.IsInteger() && b.IsInteger())
            return a.Int64Value() == b.Int64Value();
        return a.DoubleValue() == b.DoubleValue();
    }
    return a == b;
}

std::optional<size_t> Dictionary::find(Variant const& key) const
{
    return find(key, hashKey(key));
}

std::optional<size_t> Dictionary::find(Variant const& key, size_t hash) const
{
    auto const [first, last] = index_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (SameKey(slots_[it->second].key, key))
            return it->second;
    }
    return std::nullopt;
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
    static std::atomic<std::uint64_t> lastStamp{0};
    stamp_ = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Dictionary::Value(Variant const& key, Variant const& value)
{
    changed();
    // Hashing folds the key's case: once is enough.
    size_t const hash = hashKey(key);
    if (std::optional<size_t> const at = find(key, hash)) {
        slots_[*at].value = value;
        return;
    }
    slots_.push_back(Slot{key, value, true});
    index_.emplace(hash, slots_.size() - 1);
    ++liveCount_;
}

void Dictionary::Reserve(std::size_t count)
{
    slots_.reserve(count);
    index_.reserve(count);
}

Variant Dictionary::Lookup(Variant const& key, Variant const& defaultValue) const
{
    std::optional<size_t> const at = find(key);
    return at ? slots_[*at].value : defaultValue;
}

void Dictionary::Remove(Variant const& key)
{
    size_t const hash = hashKey(key);
    auto const [first, last] = index_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        Slot& slot = slots_[it->second];
        if (SameKey(slot.key, key)) {
            changed();
            slot = Slot{{}, {}, false};
            index_.erase(it);
            --liveCount_;
            if (slots_.size() > 16 && liveCount_ < slots_.size() / 2)
                compact();
            return;
        }
    }
    throw KeyNotFoundException(QStringLiteral("key not found"));
}

void Dictionary::compact()
{
    std::vector<Slot> live;
    live.reserve(liveCount_);
    for (Slot& slot : slots_) {
        if (slot.live)
            live.push_back(std::move(slot));
    }
    slots_ = std::move(live);
    index_.clear();
    for (size_t i = 0; i < slots_.size(); ++i)
        index_.emplace(hashKey(slots_[i].key), i);
}

void Dictionary::RemoveAll()
{
    changed();
    slots_.clear();
    index_.clear();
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
    if (liveCount_ == slots_.size())
        return slots_[size_t(index)].key;
    for (Slot const& slot : slots_) {
        if (slot.live && index-- == 0)
            return slot.key;
    }
    return {};
}

std::shared_ptr<Dictionary> Dictionary::Clone() const
{
    auto copy = std::make_shared<Dictionary>();
    if (liveCount_ == slots_.size()) {
        // No removed entries: the order and the hash index carry over as
        // they stand, without hashing any key again.
        copy->slots_ = slots_;
        copy->index_ = index_;
        copy->liveCount_ = liveCount_;
        if (liveCount_ > 0)
            copy->changed();
    } else {
        copy->Reserve(liveCount_);
        for (Slot const& slot : slots_) {
            if (slot.live)
                copy->Value(slot.key, slot.value);
        }
    }
    copy->binCount_ = binCount_;
    return copy;
}

std::shared_ptr<Dictionary> Dictionary::DeepClone() const
{
    std::shared_ptr<Dictionary> copy = Dictionary::Clone();
    // Replacing a value in its slot leaves the order and the index as they are.
    for (Slot& slot : copy->slots_) {
        if (slot.live && slot.value.IsA<Dictionary>())
            slot.value = Variant(slot.value.ObjectValue<Dictionary>()->DeepClone());
    }
    return copy;
}

void Dictionary::BinCount(std::int64_t bins)
{
    binCount_ = bins;
    if (bins > 0 && bins < (1 << 20))
        index_.reserve(size_t(bins));
}

} // namespace ravik
