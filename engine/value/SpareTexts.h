#pragma once

// Texts too long to be held inside their object keep their heap room when
// they are dropped, and the next long text made on the thread takes one
// over instead of two blocks of the heap: a value read from bytes makes, and
// a freed one drops, a heap text for about every name and message text it
// holds. Each thread keeps its own, a bounded number of texts of bounded
// room, freed when the thread ends; a thread keeps no more than it made
// itself (beyond a first small array), so one that only frees what another
// made (messages read on the I/O thread, released by the pump) holds none
// for long. Builds with the address sanitiser keep none, as the node pool.

#include "engine/value/NodePool.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv2core::sparetexts {

// The room (bytes, the end mark not counted) a std::string holds in its
// object; longer texts have a heap block.
inline constexpr std::size_t LocalRoom = 15;
// Texts of more room are not kept: a few long texts would hold much memory.
inline constexpr std::size_t MaxRoom = 64;
// Most texts one thread keeps.
inline constexpr std::size_t MaxKept = 16384;
inline constexpr std::size_t FirstSize = 256;

struct ThreadTexts {
    std::string** spare;
    std::uint32_t count;
    std::uint32_t size; // room of `spare`; 0 until the first text is kept
    std::uint64_t made; // long texts the thread made without a spare one
    bool armed;
    bool closed;
};

// Zero-initialised and trivially destructible, so reaching it costs no guard.
extern thread_local ThreadTexts threadTexts __attribute__((tls_model("initial-exec")));

// keep() when the array of spare texts is full or not made yet.
bool keepGrowing(std::string* text) noexcept;

// Keeps `text`, a text made by newText whose room is worth keeping; false
// when it is not kept (the caller frees it).
inline bool keep(std::string* text) noexcept
{
    if (!nodepool::KeepsBlocks)
        return false;
    std::size_t const room = text->capacity();
    if (room <= LocalRoom || room > MaxRoom)
        return false;
    ThreadTexts& t = threadTexts;
    if (t.count == t.size)
        return keepGrowing(text);
    t.spare[t.count++] = text;
    // The text a value freed in reverse drops a few texts on, as the node
    // pool's give() does with its blocks.
    if (t.count + nodepool::GiveAhead <= t.size)
        __builtin_prefetch(t.spare[t.count + nodepool::GiveAhead - 1], 0, 3);
    return true;
}

// A spare text to make a text of `length` bytes from, or null.
inline std::string* take(std::size_t length) noexcept
{
    if (length <= LocalRoom)
        return nullptr;
    ThreadTexts& t = threadTexts;
    if (t.count == 0) {
        ++t.made;
        return nullptr;
    }
    std::string* text = t.spare[--t.count];
    if (t.count > 0)
        __builtin_prefetch(t.spare[t.count - 1], 1);
    return text;
}

} // namespace qv2core::sparetexts
