#include "engine/system/SpareReadMap.h"

#include "engine/value/DeferredRelease.h"

#include <atomic>
#include <cstddef>

namespace qv2core {
namespace {

// A spare holds a short message's worth, not the largest one ever read.
constexpr std::size_t KeptEntries = 32;
constexpr std::size_t KeptTextBytes = 4096;

// The release and the next take run on different threads: the exchange
// orders what one did to the map before what the other does.
constinit std::atomic<StrMap*> spare{nullptr};

// Exact tags: a flag bit left on a kept register would stay on the value
// read into it.
bool keptText(Register const& r)
{
    return r.tag == K_TEXT && r.data.text->capacity() <= KeptTextBytes;
}

bool kept(Register const& r)
{
    if (r.tag != K_MAP)
        return keptText(r);
    if (r.data.map->size() > KeptEntries)
        return false;
    for (auto const& [key, element] : *r.data.map)
        if (!keptText(element))
            return false;
    return true;
}

void freeMap(StrMap* map)
{
    Register r;
    r.data.map = map;
    r.tag = K_MAP;
    CleanReg(r);
}

} // namespace

bool parkReadMap(Register& message)
{
    if (message.tag != K_MAP || message.data.map->size() > KeptEntries || DeferredRelease::active())
        return false;
    StrMap* map = message.data.map;
    for (auto& [key, slot] : *map)
        if (!kept(slot)) {
            CleanReg(slot);
            slot = Register();
        }
    message = Register();
    if (StrMap* before = spare.exchange(map, std::memory_order_acq_rel))
        freeMap(before);
    return true;
}

StrMap* takeReadMap()
{
    return spare.exchange(nullptr, std::memory_order_acq_rel);
}

} // namespace qv2core
