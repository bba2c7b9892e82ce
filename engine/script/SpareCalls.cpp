#include "engine/script/SpareCalls.h"

#include "engine/script/MacroList.h"
#include "engine/script/MacroVarCall.h"
#include "engine/value/NodePool.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace qv2core::sparecalls {
namespace {

// Zero-initialised and trivially destructible, so reaching it costs no guard.
struct ThreadCalls {
    MacroVarCall** spare;
    std::uint32_t count;
    std::uint32_t size; // room of `spare`; 0 until the first call is kept
    std::uint64_t made; // calls the thread built without a spare one
    MacroList* block;
    bool armed;
    bool closed;
};

thread_local ThreadCalls threadCalls __attribute__((tls_model("initial-exec")));

// Frees the thread's spare calls when the thread ends; calls let go of on
// it after that are deleted at once.
struct SpareReleaser {
    SpareReleaser() { threadCalls.armed = true; }
    void arm() const {}
    ~SpareReleaser()
    {
        ThreadCalls& t = threadCalls;
        t.closed = true;
        // The block's calls are deleted with it, none kept any more.
        delete std::exchange(t.block, nullptr);
        while (t.count > 0)
            delete t.spare[--t.count];
        std::free(t.spare);
        t.spare = nullptr;
        t.size = 0;
    }
};

thread_local SpareReleaser spareReleaser;

bool keepGrowing(MacroVarCall* call) noexcept
{
    ThreadCalls& t = threadCalls;
    if (t.closed)
        return false;
    std::size_t const limit = std::min<std::uint64_t>(MaxKept, t.made);
    if (t.size >= limit)
        return false;
    if (!t.armed)
        spareReleaser.arm(); // the first use constructs it, which ties it to the thread's end
    std::size_t const size = std::min<std::size_t>(limit, std::max<std::size_t>(64, 2 * std::size_t(t.size)));
    void* spare = std::realloc(t.spare, size * sizeof(MacroVarCall*));
    if (!spare)
        return false;
    t.spare = static_cast<MacroVarCall**>(spare);
    t.size = static_cast<std::uint32_t>(size);
    t.spare[t.count++] = call;
    return true;
}

} // namespace

bool keep(MacroVarCall* call) noexcept
{
    if (!nodepool::KeepsBlocks)
        return false;
    ThreadCalls& t = threadCalls;
    if (t.count == t.size)
        return keepGrowing(call);
    t.spare[t.count++] = call;
    return true;
}

MacroVarCall* take() noexcept
{
    ThreadCalls& t = threadCalls;
    if (t.count == 0) {
        ++t.made;
        return nullptr;
    }
    return t.spare[--t.count];
}

bool keepBlock(MacroList* block) noexcept
{
    if (!nodepool::KeepsBlocks)
        return false;
    ThreadCalls& t = threadCalls;
    if (t.closed || t.block)
        return false;
    if (!t.armed)
        spareReleaser.arm();
    t.block = block;
    return true;
}

MacroList* takeBlock() noexcept
{
    return std::exchange(threadCalls.block, nullptr);
}

} // namespace qv2core::sparecalls
