/*
 * Tells repeated 64-bit keys from new ones with a ring of tables, one per generation. Each
 * remember first lets the clock turn the ring, then searches the older tables, and last the
 * newest, which takes the key if it is new. anyBetween does not turn the ring, so it can still
 * find keys that the next remember will drop.
 */
#include "engine/system/RecentKeys.h"

#include <algorithm>
#include <utility>

namespace qv2core {

RecentKeys::RecentKeys(std::chrono::nanoseconds period, std::size_t generations)
    : clock_(period, generations), generations_(clock_.generations())
{
}

bool RecentKeys::Table::insert(std::uint64_t key)
{
    // ProbedSet marks free slots with 0, so this key is kept as a flag; exchange sets it and
    // yields its former state.
    if (key == 0)
        return !std::exchange(holdsZero_, true);
    return keys_.insert(key);
}

bool RecentKeys::Table::anyBetween(std::uint64_t low, std::uint64_t high) const
{
    if (low == 0 && holdsZero_)
        return true;
    if (low > high)
        return false;
    auto within = [low, high](std::uint64_t key) { return key >= low && key <= high; };
    // Bounds 0x500000000 and 0x5FFFFFFFF share the upper word 5, so one run is enough; otherwise
    // the whole table is scanned. A run can also hold keys of other upper words, hence the test of
    // each key.
    if (UpperWord::of(low) != UpperWord::of(high))
        return keys_.any(within);
    return keys_.anyInRun(UpperWord::of(low), within);
}

void RecentKeys::Table::clear(std::size_t expected)
{
    keys_.clear(expected);
    holdsZero_ = false;
}

void RecentKeys::age(SteadyClock::time_point now)
{
    switch (clock_.turn(now)) {
    case GenerationClock::Turn::None:
        break;
    case GenerationClock::Turn::Next: {
        // The oldest generation's table becomes the newest, emptied and
        // sized for the period that ended.
        std::size_t const lately = generations_[newest_].count();
        newest_ = (newest_ + 1) % generations_.size();
        generations_[newest_].clear(lately);
        break;
    }
    case GenerationClock::Turn::All:
        // `newest_` can stay where it is: with all tables empty, any of them can take the new
        // keys.
        for (Table& table : generations_)
            table.clear(0);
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
        table.clear(0);
    clock_.restart();
}

} // namespace qv2core
