#include "engine/value/NodePool.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace qv2core::nodepool {

thread_local ThreadCaches threadCaches __attribute__((tls_model("initial-exec")));

namespace {

// Empties the thread's caches when the thread ends; blocks freed on it after
// that go straight to the heap.
struct PoolReleaser {
    PoolReleaser() { threadCaches.armed = true; }
    void arm() const {}
    ~PoolReleaser()
    {
        threadCaches.closed = true;
        for (ClassCache& c : threadCaches.classes) {
            while (c.count > 0)
                ::operator delete(c.freeBlocks[--c.count]);
            std::free(c.freeBlocks);
            c.freeBlocks = nullptr;
            c.size = 0;
        }
    }
};

thread_local PoolReleaser poolReleaser;

// Makes room for more free blocks in the cache, doubling it up to the
// class's capacity and to what the thread took from the heap; false when the
// cache is at its limit (or no memory).
bool growCache(ClassCache& c, std::size_t cls) noexcept
{
    std::size_t limit = std::min<std::size_t>(capacity(cls), std::max<std::uint64_t>(FirstCacheSize, c.fromHeap));
    if (c.size >= limit)
        return false;
    std::size_t size = std::min<std::size_t>(limit, c.size ? 2 * std::size_t(c.size) : FirstCacheSize);
    void* freeBlocks = std::realloc(c.freeBlocks, size * sizeof(void*));
    if (!freeBlocks)
        return false;
    c.freeBlocks = static_cast<void**>(freeBlocks);
    // give() reads the places above the count as hints.
    std::fill(c.freeBlocks + c.size, c.freeBlocks + size, nullptr);
    c.size = static_cast<std::uint32_t>(size);
    return true;
}

} // namespace

void* takeFromHeap(std::size_t cls)
{
    ++threadCaches.classes[cls].fromHeap;
    return ::operator new(blockBytes(cls));
}

void giveBack(void* block, std::size_t cls) noexcept
{
    if (KeepsBlocks && !threadCaches.closed) {
        if (!threadCaches.armed)
            poolReleaser.arm(); // the first use constructs it, which ties it to the thread's end
        ClassCache& c = threadCaches.classes[cls];
        if (growCache(c, cls)) {
            c.freeBlocks[c.count++] = block;
            return;
        }
    }
    ::operator delete(block);
}

} // namespace qv2core::nodepool
