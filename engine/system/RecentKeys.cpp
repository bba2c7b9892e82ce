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
    if (since > period_ * static_cast<long>(generations_)) {
        forgetAll();
    } else if (since > period_) {
        older_.emplace_front(newest_.begin(), newest_.end());
        newest_.clear();
        if (older_.size() >= generations_)
            older_.pop_back();
        since_ = now;
    }
}

bool RecentKeys::remember(std::uint64_t key)
{
    age();
    if (newest_.count(key))
        return true;
    for (std::vector<std::uint64_t> const& generation : older_)
        if (std::binary_search(generation.begin(), generation.end(), key))
            return true;
    newest_.insert(key);
    return false;
}

bool RecentKeys::anyBetween(std::uint64_t low, std::uint64_t high) const
{
    auto found = newest_.lower_bound(low);
    if (found != newest_.end() && *found <= high)
        return true;
    return std::any_of(older_.begin(), older_.end(), [&](std::vector<std::uint64_t> const& generation) {
        auto at = std::lower_bound(generation.begin(), generation.end(), low);
        return at != generation.end() && *at <= high;
    });
}

void RecentKeys::forgetAll()
{
    newest_.clear();
    older_.clear();
    since_ = SteadyClock::now();
}

} // namespace qv2core
