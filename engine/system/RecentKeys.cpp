#include "engine/system/RecentKeys.h"

#include <algorithm>

namespace qv2core {

RecentKeys::RecentKeys(std::chrono::nanoseconds period, std::size_t generations)
    : period_(period), generations_(std::max<std::size_t>(generations, 1)), since_(SteadyClock::now())
{
}

void RecentKeys::age()
{
    SteadyClock::time_point const now = SteadyClock::now();
    // A clock that was replaced may stand before the period's start.
    if (now < since_) {
        since_ = now;
        return;
    }
    auto const since = now - since_;
    if (since > period_ * static_cast<long>(generations_.size())) {
        forgetAll();
    } else if (since > period_) {
        std::rotate(generations_.rbegin(), generations_.rbegin() + 1, generations_.rend());
        generations_.front().clear();
        since_ = now;
    }
}

bool RecentKeys::remember(std::uint64_t key)
{
    age();
    for (std::set<std::uint64_t> const& generation : generations_)
        if (generation.count(key))
            return true;
    generations_.front().insert(key);
    return false;
}

bool RecentKeys::anyBetween(std::uint64_t low, std::uint64_t high) const
{
    return std::any_of(generations_.begin(), generations_.end(), [&](std::set<std::uint64_t> const& generation) {
        auto found = generation.lower_bound(low);
        return found != generation.end() && *found <= high;
    });
}

void RecentKeys::forgetAll()
{
    for (std::set<std::uint64_t>& generation : generations_)
        generation.clear();
    since_ = SteadyClock::now();
}

std::size_t RecentKeys::size() const
{
    std::size_t total = 0;
    for (std::set<std::uint64_t> const& generation : generations_)
        total += generation.size();
    return total;
}

} // namespace qv2core
