#include "engine/system/RecentIds.h"

namespace qv2core {

RecentIds::RecentIds(std::chrono::nanoseconds period, std::size_t generations)
    : clock_(period, generations), generations_(clock_.generations())
{
}

void RecentIds::age(SteadyClock::time_point now)
{
    switch (clock_.turn(now)) {
    case GenerationClock::Turn::None:
        break;
    case GenerationClock::Turn::Next: {
        // The oldest generation's table becomes the newest, emptied and
        // sized for the period that ended: the next one is likely as busy.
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
        table.clear(0);
    clock_.restart();
}

bool RecentIds::remember(std::uint32_t id)
{
    return remember(id, SteadyClock::now());
}

bool RecentIds::remember(std::uint32_t id, SteadyClock::time_point now)
{
    age(now);
    // The newest generation is searched where the id would go in: one walk
    // of its slots finds the id or takes it.
    // The tables and their number read once: every id passes here.
    Table* const tables = generations_.data();
    std::size_t const count = generations_.size();
    std::size_t const newest = newest_;
    for (std::size_t at = 0; at < count; ++at)
        if (at != newest && tables[at].contains(id))
            return true;
    return !tables[newest].insert(id);
}

} // namespace qv2core
