#pragma once

// Recycling of the small fixed-size nodes that map entries and list elements
// live in. Reading a value of many small containers makes and frees tens of
// thousands of such nodes; each thread keeps the nodes it frees in a bounded
// cache of its own and hands them out again without asking the general heap.
//
// Every node is an ordinary heap block of its size class, so a node made on
// one thread may be freed on any other (values travel between threads); a
// full cache passes what it gets on to the heap, and a thread's cache goes
// back to the heap when the thread ends. A cache holds no more blocks than
// its thread took from the heap (beyond a first small array): a thread that
// frees what another made (messages read on the I/O thread and released by
// the pump) would otherwise keep megabytes it never takes again, while the
// other thread keeps taking new blocks from the heap.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv2core {

namespace nodepool {

// Size classes of 16 bytes, up to this many bytes.
inline constexpr std::size_t Granule = 16;
inline constexpr std::size_t Largest = 128;
inline constexpr std::size_t ClassCount = Largest / Granule;
// What one thread keeps of one class: the nodes of a value of some megabytes
// read and freed in turn, and those of the element tree of a script of some
// ten thousand statements (about 30 list elements and 7 elements of 96 bytes
// each), compiled and freed in turn: beyond the cache every node is a call
// of the heap both ways.
inline constexpr std::size_t CacheBytes = std::size_t(16) << 20;
// Blocks a thread keeps of a class beyond those it took from the heap
// itself (the room of a cache's first array).
inline constexpr std::size_t FirstCacheSize = 256;

// Blocks kept for reuse would hide uses after free from the address
// sanitiser, so its builds keep none.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool KeepsBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool KeepsBlocks = false;
#else
inline constexpr bool KeepsBlocks = true;
#endif
#else
inline constexpr bool KeepsBlocks = true;
#endif

constexpr std::size_t classOf(std::size_t bytes)
{
    return (bytes + Granule - 1) / Granule - 1;
}

constexpr std::size_t blockBytes(std::size_t cls)
{
    return (cls + 1) * Granule;
}

// The free blocks of a class lie in an array of pointers, not in a list
// through the blocks: taking one then reads no cold block memory, and the
// next one can be fetched ahead. `size` is the room of that array; it stays 0
// until the thread's first block comes back (which ties the emptying of the
// cache to the end of the thread), and again once the thread is ending.
struct ClassCache {
    void** freeBlocks;
    std::uint32_t count;
    std::uint32_t size;
    // Blocks the thread took from the heap.
    std::uint64_t fromHeap;
};

struct ThreadCaches {
    ClassCache classes[ClassCount];
    bool armed;
    bool closed;
};

// Zero-initialised and trivially destructible, so reaching it costs no guard.
extern thread_local ThreadCaches threadCaches __attribute__((tls_model("initial-exec")));

void* takeFromHeap(std::size_t cls);
void giveBack(void* block, std::size_t cls) noexcept;

// A block of blockBytes(cls) bytes.
inline void* take(std::size_t cls)
{
    ClassCache& c = threadCaches.classes[cls];
    if (c.count == 0)
        return takeFromHeap(cls);
    void* block = c.freeBlocks[--c.count];
    if (c.count > 0) {
        char* const next = static_cast<char*>(c.freeBlocks[c.count - 1]);
        __builtin_prefetch(next, 1);
        // A block of more than 48 bytes always reaches into a second line.
        if (blockBytes(cls) > 48)
            __builtin_prefetch(next + blockBytes(cls) - 1, 1);
    }
    return block;
}

// How many blocks ahead give() fetches the block it expects then: about one
// or two records of a value of many small ones.
inline constexpr std::uint32_t GiveAhead = 32;

// Gives back a block that take(cls) handed out, on any thread.
inline void give(void* block, std::size_t cls) noexcept
{
    ClassCache& c = threadCaches.classes[cls];
    if (c.count == c.size)
        return giveBack(block, cls);
    c.freeBlocks[c.count++] = block;
    // The places above still name the blocks last taken from them (or are
    // null). A value freed in about the reverse of the order it was made in
    // (NodeTeardown.h) gives about those back next, the blocks of one record
    // perhaps trading places, and its walk reaches each by a link read from
    // the block before, waiting for every one not in the cache: the block
    // GiveAhead places on is fetched now. A wrong guess costs one fetch.
    if (c.count + GiveAhead <= c.size) {
        char const* const next = static_cast<char const*>(c.freeBlocks[c.count + GiveAhead - 1]);
        __builtin_prefetch(next, 0, 3);
        if (blockBytes(cls) > 48)
            __builtin_prefetch(next + blockBytes(cls) - 1, 0, 3);
    }
}

// Most blocks one thread keeps of a class.
constexpr std::size_t capacity(std::size_t cls)
{
    return CacheBytes / blockBytes(cls);
}

// An object's own memory for a class-wide operator new: a pool block when
// it fits one, else a plain heap block. deallocate takes the size delete
// was given, so each goes back where it came from.
inline void* allocate(std::size_t bytes)
{
    return bytes <= Largest ? take(classOf(bytes)) : ::operator new(bytes);
}

inline void deallocate(void* block, std::size_t bytes) noexcept
{
    if (bytes <= Largest)
        give(block, classOf(bytes));
    else
        ::operator delete(block);
}

} // namespace nodepool

// Allocator of node-based containers: single nodes come from the pool, any
// other request from the heap. It holds no state, so all instances are equal
// and nodes move freely between containers of one type.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(PoolAllocator<U> const&) noexcept
    {
    }

    static constexpr bool Pooled = sizeof(T) <= nodepool::Largest && alignof(T) <= alignof(std::max_align_t);

    T* allocate(std::size_t n)
    {
        if constexpr (Pooled)
            if (n == 1)
                return static_cast<T*>(nodepool::take(nodepool::classOf(sizeof(T))));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if constexpr (Pooled)
            if (n == 1)
                return nodepool::give(p, nodepool::classOf(sizeof(T)));
        std::allocator<T>().deallocate(p, n);
    }
    friend bool operator==(PoolAllocator const&, PoolAllocator const&) { return true; }
};

// A container whose own object, made with new, is a pool block too: values
// hold their containers by pointer, and a read makes one per container.
// Blocks are plain heap blocks, so one freed through the base type's delete
// still goes back to the heap correctly.
template <class Container>
struct PooledObject : Container {
    using Container::Container;
    PooledObject() = default;

    static void* operator new(std::size_t bytes) { return nodepool::allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { nodepool::deallocate(p, bytes); }
};

} // namespace qv2core
