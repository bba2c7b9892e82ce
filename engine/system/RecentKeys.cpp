#include "engine/system/RecentKeys.h"

#include <algorithm>

namespace qv2core {

RecentKeys::RecentKeys(std::chrono::nanoseconds period, std::size_t generations) : clock_(period, generations) {}

void RecentKeys::age()
{
    switch (clock_.turn()) {
    case GenerationClock::Turn::None:
        break;
    case GenerationClock::Turn::Next:
        older_.emplace_front(newest_.begin(), newest_.end());
        newest_.clear();
        if (older_.size() >= clock_.generations())
            older_.pop_back();
        break;
    case GenerationClock::Turn::All:
        newest_.clear();
        older_.clear();
        break;
    }
}

bool RecentKeys::remember(std::uint64_t key)
{
    age();
    for (std::vector<std::uint64_t> const& generation : older_)
        if (std::binary_search(generation.begin(), generation.end(), key))
            return true;
    // One walk of the tree both finds a key and places a new one.
    return !newest_.insert(key).second;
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
    clock_.restart();
}

} // namespace qv2core
