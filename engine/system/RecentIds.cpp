#include "engine/system/RecentIds.h"

#include <algorithm>

namespace qv2core {
namespace {

constexpr std::size_t FirstTableSize = 64;

} // namespace

RecentIds::RecentIds(std::chrono::nanoseconds period, std::size_t generations)
    : clock_(period, generations), generations_(clock_.generations())
{
}

std::size_t RecentIds::Table::slotOf(std::uint32_t id) const
{
    // Fibonacci hashing: ids that differ in their low bits only (a counter)
    // spread as well as random ones.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> 32)
        & (slots_.size() - 1);
}

bool RecentIds::Table::contains(std::uint32_t id) const
{
    if (count_ == 0)
        return false;
    std::size_t const mask = slots_.size() - 1;
    for (std::size_t slot = slotOf(id);; slot = (slot + 1) & mask) {
        if (slots_[slot] == id)
            return true;
        if (slots_[slot] == 0)
            return false;
    }
}

bool RecentIds::Table::insert(std::uint32_t id)
{
    if ((count_ + 1) * 2 > slots_.size())
        grow();
    std::size_t const mask = slots_.size() - 1;
    std::size_t slot = slotOf(id);
    while (slots_[slot] != 0 && slots_[slot] != id)
        slot = (slot + 1) & mask;
    if (slots_[slot] != 0)
        return false;
    slots_[slot] = id;
    ++count_;
    return true;
}

void RecentIds::Table::grow()
{
    std::vector<std::uint32_t> old(std::max(slots_.size() * 2, FirstTableSize), 0);
    old.swap(slots_);
    count_ = 0;
    for (std::uint32_t id : old)
        if (id != 0)
            insert(id);
}

void RecentIds::Table::clear(std::size_t expected)
{
    std::size_t wanted = slots_.empty() && expected == 0 ? 0 : std::max(slots_.size(), FirstTableSize);
    while (wanted < expected * 2)
        wanted *= 2;
    if (wanted != slots_.size())
        slots_.assign(wanted, 0);
    else if (count_ != 0)
        std::fill(slots_.begin(), slots_.end(), 0);
    count_ = 0;
}

void RecentIds::age()
{
    switch (clock_.turn()) {
    case GenerationClock::Turn::None:
        break;
    case GenerationClock::Turn::Next: {
        // The oldest generation's table becomes the newest, emptied. It
        // keeps its size, and takes the size of the period that ended when
        // that is larger: the next period is likely as busy, and a table
        // that grows as it fills copies its ids at every step.
        std::size_t const lately = generations_[newest_].count();
        newest_ = (newest_ + 1) % generations_.size();
        generations_[newest_].clear(lately);
        break;
    }
    case GenerationClock::Turn::All:
        forgetAll();
        break;
    }
}

void RecentIds::forgetAll()
{
    for (Table& table : generations_)
        table.clear();
    clock_.restart();
}

bool RecentIds::remember(std::uint32_t id)
{
    age();
    // The newest generation is searched where the id would go in: one walk
    // of its slots finds the id or takes it.
    for (std::size_t at = 0; at < generations_.size(); ++at)
        if (at != newest_ && generations_[at].contains(id))
            return true;
    return !generations_[newest_].insert(id);
}

} // namespace qv2core
