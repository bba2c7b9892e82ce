#include "engine/value/DeferredRelease.h"

#include "engine/value/PNewValue.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace qv2core {
namespace {

struct Parked {
    std::vector<Register> registers;
    std::vector<StrMap::node_type> mapEntries;
    std::vector<ConstMap::node_type> constMapEntries;
    RegList listEntries;
    std::vector<std::pair<Register*, std::size_t>> buffers;
    // Containers inside the parked storage, gathered on first need during a
    // flush.
    std::unordered_set<void const*> containers;
    bool containersGathered = false;
};

thread_local Parked parked;
// The number of parked items, apart from them: the script machine reads it on
// every turn, and this one costs no call to reach.
thread_local std::size_t parkedCount __attribute__((tls_model("initial-exec"))) = 0;

void markContents(Register& r, bool enterLastShares);

void markOne(Register& r, bool enterLastShares)
{
    r.tag |= TagDetachedBit;
    markContents(r, enterLastShares);
}

void markContents(Register& r, bool enterLastShares)
{
    switch (r.kind()) {
    case K_MAP:
        for (auto& entry : *r.data.map)
            markOne(entry.second, enterLastShares);
        break;
    case K_CMAP:
        for (auto& entry : *r.data.cmap)
            markOne(entry.second, enterLastShares);
        break;
    case K_ARRAY:
        for (auto& element : *r.data.array)
            markOne(element, enterLastShares);
        break;
    case K_LIST:
        for (auto& element : *r.data.list)
            markOne(element, enterLastShares);
        break;
    case K_SHARED: {
        SharedPtr& share = *r.data.shared;
        if (enterLastShares && share && share.use_count() == 1)
            markOne(*share, enterLastShares);
        break;
    }
    default:
        break;
    }
}

void gatherContainers(Register const& r, std::unordered_set<void const*>& into)
{
    switch (r.kind()) {
    case K_MAP:
        into.insert(r.data.map);
        for (auto const& entry : *r.data.map)
            gatherContainers(entry.second, into);
        break;
    case K_CMAP:
        into.insert(r.data.cmap);
        for (auto const& entry : *r.data.cmap)
            gatherContainers(entry.second, into);
        break;
    case K_ARRAY:
        into.insert(r.data.array);
        for (auto const& element : *r.data.array)
            gatherContainers(element, into);
        break;
    case K_LIST:
        into.insert(r.data.list);
        for (auto const& element : *r.data.list)
            gatherContainers(element, into);
        break;
    case K_SHARED: {
        SharedPtr const& share = *r.data.shared;
        if (share && share.use_count() == 1)
            gatherContainers(*share, into);
        break;
    }
    default:
        break;
    }
}

bool deferrable(std::uint8_t kind)
{
    return kind == K_MAP || kind == K_CMAP || kind == K_ARRAY || kind == K_LIST || kind == K_SHARED;
}

// Removes an entry of a map, parking it while releases are deferred.
template <class Map>
void eraseEntry(Map& map, typename Map::iterator at, std::vector<typename Map::node_type>& into)
{
    if (deferDepth == 0) {
        CleanReg(at->second);
        map.erase(at);
        return;
    }
    markOne(at->second, false);
    mapEntriesGone.fetch_add(1, std::memory_order_relaxed);
    into.push_back(map.extract(at));
    ++parkedCount;
}

} // namespace

thread_local int deferDepth __attribute__((tls_model("initial-exec"))) = 0;

DeferredRelease::Scope::Scope() { ++deferDepth; }
DeferredRelease::Scope::~Scope() { --deferDepth; }

DeferredRelease::Pause::Pause() : depth(std::exchange(deferDepth, 0)) {}
DeferredRelease::Pause::~Pause() { deferDepth = depth; }

bool DeferredRelease::active() { return deferDepth > 0; }
bool DeferredRelease::outermost() { return deferDepth == 1; }

bool DeferredRelease::park(Register& r)
{
    if (deferDepth == 0 || !deferrable(r.kind()))
        return false;
    markContents(r, false);
    Register kept;
    kept.adopt(r);
    kept.tag &= TagKindMask;
    parked.registers.push_back(kept);
    ++parkedCount;
    r.setKind(K_EMPTY);
    return true;
}

void DeferredRelease::erase(StrMap& map, StrMap::iterator at) { eraseEntry(map, at, parked.mapEntries); }

void DeferredRelease::erase(ConstMap& map, ConstMap::iterator at) { eraseEntry(map, at, parked.constMapEntries); }

void DeferredRelease::erase(RegList& list, RegList::iterator at)
{
    if (deferDepth == 0) {
        CleanReg(*at);
        list.erase(at);
        return;
    }
    markOne(*at, false);
    parked.listEntries.splice(parked.listEntries.end(), list, at);
    ++parkedCount;
}

void DeferredRelease::parkBuffer(Register* buffer, std::size_t n)
{
    if (deferDepth == 0) {
        std::allocator<Register>().deallocate(buffer, n);
        return;
    }
    parked.buffers.emplace_back(buffer, n);
    ++parkedCount;
}

std::size_t const& DeferredRelease::pending() { return parkedCount; }

void DeferredRelease::markForFlush()
{
    for (auto& r : parked.registers)
        markContents(r, true);
    for (auto& node : parked.mapEntries)
        markOne(node.mapped(), true);
    for (auto& node : parked.constMapEntries)
        markOne(node.mapped(), true);
    for (auto& element : parked.listEntries)
        markOne(element, true);
    // Vacated places hold what a stale reference wrote there, if anything.
    for (auto [buffer, n] : parked.buffers)
        for (std::size_t i = 0; i < n; ++i)
            markOne(buffer[i], true);
}

bool DeferredRelease::isParkedContainer(void const* container)
{
    if (!parked.containersGathered) {
        parked.containersGathered = true;
        for (auto const& r : parked.registers)
            gatherContainers(r, parked.containers);
        for (auto const& node : parked.mapEntries)
            gatherContainers(node.mapped(), parked.containers);
        for (auto const& node : parked.constMapEntries)
            gatherContainers(node.mapped(), parked.containers);
        for (auto const& element : parked.listEntries)
            gatherContainers(element, parked.containers);
    }
    return parked.containers.count(container) != 0;
}

void DeferredRelease::freeParked()
{
    // Taken out first: freeing may run code (the destructor of a shared
    // object) that parks and flushes again.
    auto registers = std::move(parked.registers);
    auto mapEntries = std::move(parked.mapEntries);
    auto constMapEntries = std::move(parked.constMapEntries);
    RegList listEntries;
    listEntries.splice(listEntries.end(), parked.listEntries);
    auto buffers = std::move(parked.buffers);
    parked.registers.clear();
    parked.mapEntries.clear();
    parked.constMapEntries.clear();
    parked.buffers.clear();
    parked.containers.clear();
    parked.containersGathered = false;
    parkedCount = 0;

    int outer = std::exchange(deferDepth, 0);
    for (auto& r : registers)
        CleanReg(r);
    for (auto& node : mapEntries)
        CleanReg(node.mapped());
    for (auto& node : constMapEntries)
        CleanReg(node.mapped());
    for (auto& element : listEntries)
        CleanReg(element);
    for (auto [buffer, n] : buffers) {
        for (std::size_t i = 0; i < n; ++i)
            CleanReg(buffer[i]);
        std::allocator<Register>().deallocate(buffer, n);
    }
    mapEntries.clear();
    constMapEntries.clear();
    listEntries.clear();
    deferDepth = outer;
}

void markDetached(Register& r, bool enterLastShares) { markOne(r, enterLastShares); }

void releaseArrayBuffer(Register* buffer, std::size_t n) { DeferredRelease::parkBuffer(buffer, n); }

} // namespace qv2core
