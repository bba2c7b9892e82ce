#include "engine/system/SpareReadMap.h"

#include "engine/system/SpareEntries.h"
#include "engine/value/DeferredRelease.h"

#include <atomic>

namespace qv2core {
namespace {

// The release and the next take run on different threads: the exchange
// orders what one did to the map before what the other does.
constinit std::atomic<StrMap*> spareReadMap{nullptr};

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
    if (message.tag != K_MAP || message.data.map->size() > SpareMapEntries || DeferredRelease::active())
        return false;
    StrMap* map = message.data.map;
    emptyUnkeptEntries(*map);
    message = Register();
    if (StrMap* before = spareReadMap.exchange(map, std::memory_order_acq_rel))
        freeMap(before);
    return true;
}

StrMap* takeReadMap()
{
    return spareReadMap.exchange(nullptr, std::memory_order_acq_rel);
}

} // namespace qv2core
