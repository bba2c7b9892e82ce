#include "engine/value/NodePool.h"

#include <new>

namespace qv2core::nodepool {

thread_local ThreadCaches threadCaches __attribute__((tls_model("initial-exec")));

namespace {

// Empties the thread's caches when the thread ends; blocks freed on it after
// that go straight to the heap.
struct PoolReleaser {
    PoolReleaser()
    {
        threadCaches.armed = true;
        for (std::size_t cls = 0; cls < ClassCount; ++cls)
            threadCaches.classes[cls].room = static_cast<std::uint32_t>(capacity(cls));
    }
    void arm() const {}
    ~PoolReleaser()
    {
        threadCaches.closed = true;
        for (ClassCache& c : threadCaches.classes) {
            while (FreeBlock* block = c.head) {
                c.head = block->next;
                ::operator delete(block);
            }
            c.count = 0;
            c.room = 0;
        }
    }
};

thread_local PoolReleaser poolReleaser;

// Blocks kept for reuse would hide uses after free from the address sanitiser.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool KeepBlocks = false;
#else
constexpr bool KeepBlocks = true;
#endif

} // namespace

void* takeFromHeap(std::size_t cls)
{
    return ::operator new(blockBytes(cls));
}

void giveBack(void* block, std::size_t cls) noexcept
{
    if (KeepBlocks && !threadCaches.armed && !threadCaches.closed) {
        poolReleaser.arm(); // the first use constructs it, which opens the caches
        return give(block, cls);
    }
    ::operator delete(block);
}

} // namespace qv2core::nodepool
