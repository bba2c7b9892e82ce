#include "engine/system/RecentKeys.h"

#include <algorithm>
#include <utility>

namespace qv2core {
namespace {

constexpr std::size_t FirstKeyTableSize = 64;

std::uint32_t upperWordOf(std::uint64_t key)
{
    return static_cast<std::uint32_t>(key >> 32);
}

} // namespace

RecentKeys::RecentKeys(std::chrono::nanoseconds period, std::size_t generations)
    : clock_(period, generations), generations_(clock_.generations())
{
}

std::size_t RecentKeys::Table::slotOf(std::uint32_t upper) const
{
    // Fibonacci hashing spreads upper words that differ in a few bits.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(upper) * 0x9E3779B97F4A7C15ull) >> 32)
        & (slots_.size() - 1);
}

bool RecentKeys::Table::contains(std::uint64_t key) const
{
    if (key == 0)
        return holdsZero_;
    if (count_ == 0)
        return false;
    std::size_t const mask = slots_.size() - 1;
    for (std::size_t slot = slotOf(upperWordOf(key));; slot = (slot + 1) & mask) {
        if (slots_[slot] == key)
            return true;
        if (slots_[slot] == 0)
            return false;
    }
}

bool RecentKeys::Table::anyBetween(std::uint64_t low, std::uint64_t high) const
{
    if (low == 0 && holdsZero_)
        return true;
    if (count_ == 0 || low > high)
        return false;
    auto within = [low, high](std::uint64_t key) { return key != 0 && key >= low && key <= high; };
    if (upperWordOf(low) != upperWordOf(high))
        return std::any_of(slots_.begin(), slots_.end(), within);
    std::size_t const mask = slots_.size() - 1;
    for (std::size_t slot = slotOf(upperWordOf(low)); slots_[slot] != 0; slot = (slot + 1) & mask)
        if (within(slots_[slot]))
            return true;
    return false;
}

bool RecentKeys::Table::insert(std::uint64_t key)
{
    if (key == 0)
        return !std::exchange(holdsZero_, true);
    if ((count_ + 1) * 2 > slots_.size())
        grow();
    std::size_t const mask = slots_.size() - 1;
    std::size_t slot = slotOf(upperWordOf(key));
    while (slots_[slot] != 0) {
        if (slots_[slot] == key)
            return false;
        slot = (slot + 1) & mask;
    }
    slots_[slot] = key;
    ++count_;
    return true;
}

void RecentKeys::Table::grow()
{
    std::vector<std::uint64_t> old(std::max(slots_.size() * 2, FirstKeyTableSize), 0);
    old.swap(slots_);
    count_ = 0;
    for (std::uint64_t key : old)
        if (key != 0)
            insert(key);
}

void RecentKeys::Table::clear()
{
    // The table keeps a size that suits the period just ended, so that a
    // steady load allocates nothing and a burst does not hold its memory.
    std::size_t fitting = FirstKeyTableSize;
    while (fitting < 4 * count_)
        fitting *= 2;
    if (slots_.size() > 2 * fitting)
        std::vector<std::uint64_t>(fitting, 0).swap(slots_);
    else if (count_ != 0)
        std::fill(slots_.begin(), slots_.end(), 0);
    count_ = 0;
    holdsZero_ = false;
}

void RecentKeys::age(SteadyClock::time_point now)
{
    switch (clock_.turn(now)) {
    case GenerationClock::Turn::None:
        break;
    case GenerationClock::Turn::Next:
        // The oldest generation's table becomes the newest, emptied.
        newest_ = (newest_ + 1) % generations_.size();
        generations_[newest_].clear();
        break;
    case GenerationClock::Turn::All:
        for (Table& table : generations_)
            table.clear();
        break;
    }
}

bool RecentKeys::remember(std::uint64_t key)
{
    return remember(key, SteadyClock::now());
}

bool RecentKeys::remember(std::uint64_t key, SteadyClock::time_point now)
{
    age(now);
    for (std::size_t i = 0; i < generations_.size(); ++i)
        if (i != newest_ && generations_[i].contains(key))
            return true;
    return !generations_[newest_].insert(key);
}

bool RecentKeys::anyBetween(std::uint64_t low, std::uint64_t high) const
{
    return std::any_of(generations_.begin(), generations_.end(),
                       [low, high](Table const& table) { return table.anyBetween(low, high); });
}

void RecentKeys::forgetAll()
{
    for (Table& table : generations_)
        table.clear();
    clock_.restart();
}

} // namespace qv2core
