#pragma once

#include <cstdint>

namespace qv2core {

// What decoding one object received from a peer may still cost: the wire
// bytes the object may still have, and the memory its values may take.
// Every element a value reader creates costs far more memory than the byte
// or two it takes on the wire, so capping the wire bytes alone still lets a
// frame of empty elements allocate many times its size.
//
// Whoever feeds a peer's bytes to a reader installs the object's budget on
// its thread (Scope) while the reader runs and tells it how many bytes the
// object has taken so far. Readers ask decodeFits before they trust a count
// or length and decodeTake before they allocate; with no budget installed
// (stored files, local copies) both always agree.
class DecodeBudget {
public:
    // Memory one object from a peer may take once decoded.
    static constexpr std::uint64_t MaxMemory = std::uint64_t(128) << 20;

    DecodeBudget(std::uint64_t wireBytes, std::uint64_t memoryBytes = MaxMemory)
        : wireLimit(wireBytes), memoryLeft(memoryBytes)
    {
    }

    // Makes `budget` the calling thread's budget until the scope ends.
    class Scope {
    public:
        explicit Scope(DecodeBudget& budget) : previous(current) { current = &budget; }
        ~Scope() { current = previous; }
        Scope(Scope const&) = delete;
        Scope& operator=(Scope const&) = delete;

    private:
        DecodeBudget* previous;
    };

    // The wire bytes the object has taken so far.
    void setWireUsed(std::uint64_t used) { wireUsed = used; }
    std::uint64_t wireTaken() const { return wireUsed; }
    // The wire bytes the object may still have.
    std::uint64_t wireLeft() const { return wireUsed < wireLimit ? wireLimit - wireUsed : 0; }
    // True when `count` items of at least `minBytes` wire bytes each can
    // still follow.
    bool fits(std::uint64_t count, std::uint64_t minBytes) const
    {
        return minBytes == 0 || count <= wireLeft() / minBytes;
    }
    // Takes `bytes` of memory; false, now and for every later request, once
    // the budget is spent.
    bool take(std::uint64_t bytes)
    {
        if (spent || bytes > memoryLeft) {
            spent = true;
            return false;
        }
        memoryLeft -= bytes;
        return true;
    }
    bool exhausted() const { return spent; }

    // The calling thread's budget; null when none is installed.
    static DecodeBudget* active() { return current; }

private:
    static inline thread_local DecodeBudget* current __attribute__((tls_model("initial-exec"))) = nullptr;

    std::uint64_t wireLimit;
    std::uint64_t wireUsed = 0;
    std::uint64_t memoryLeft;
    bool spent = false;
};

// Memory estimates of what readers create, for decodeTake: a container,
// text or object on the heap, and one element of a map or a list (a node
// with its register).
inline constexpr std::uint64_t DecodedObjectCost = 64;
inline constexpr std::uint64_t DecodedNodeCost = 96;

// The thread's budget, asked as above; true when none is installed.
inline bool decodeFits(std::uint64_t count, std::uint64_t minBytes)
{
    DecodeBudget* budget = DecodeBudget::active();
    return !budget || budget->fits(count, minBytes);
}

inline bool decodeTake(std::uint64_t bytes)
{
    DecodeBudget* budget = DecodeBudget::active();
    return !budget || budget->take(bytes);
}

} // namespace qv2core
