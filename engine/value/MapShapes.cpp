#include "engine/value/MapShapes.h"

#include "engine/value/ShortBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qv2core {
namespace {

constexpr std::size_t SlotCount = 4;
// Larger maps gain little beside the reading of their values.
constexpr std::uint32_t MaxEntries = 16;
// Keys a std::string holds in place: a copy of the shape then takes no
// heap block for a key.
constexpr std::size_t MaxKey = 15;
// Misses of a kept shape by maps of its count and first key before theirs
// replaces it.
constexpr std::uint8_t MissesToReplace = 2;

struct Slot {
    StrMap* shape; // null while the shape was seen only once
    std::uint32_t count;
    std::uint32_t bytes; // of the map that made the shape
    std::uint8_t firstLength;
    std::uint8_t misses;
    char first[MaxKey];
};

struct ThreadShapes {
    Slot slots[SlotCount];
    std::uint32_t next;
    bool armed;
    bool closed;
};

// Zero-initialised and trivially destructible, so reaching it costs no
// guard; the releaser, armed with the first shape kept, frees the shapes
// when the thread ends.
thread_local ThreadShapes threadShapes __attribute__((tls_model("initial-exec")));

struct ShapeReleaser {
    ShapeReleaser() { threadShapes.armed = true; }
    void arm() const {}
    ~ShapeReleaser()
    {
        threadShapes.closed = true;
        for (Slot& slot : threadShapes.slots) {
            delete slot.shape;
            slot.shape = nullptr;
        }
    }
};

thread_local ShapeReleaser shapeReleaser;

[[gnu::always_inline]] inline bool sameFirst(Slot const& slot, std::uint32_t count, std::string_view first)
{
    return slot.count == count && slot.firstLength == first.size() &&
           shortbytes::same(slot.first, first.data(), first.size());
}

bool shortKeys(StrMap const& map)
{
    for (auto const& entry : map)
        if (entry.first.size() > MaxKey)
            return false;
    return true;
}

// A shape of the keys of `map`: its tree copied as it stands, every
// register then emptied (the copies of the registers still share the
// storage of the originals, which stays theirs).
StrMap* shapeOf(StrMap const& map)
{
    auto* shape = new StrMap(map);
    for (auto& entry : *shape)
        entry.second = Register{};
    return shape;
}

} // namespace

StrMap* MapShapes::copyOf(std::uint32_t count, std::string_view first, std::size_t left)
{
    for (Slot const& slot : threadShapes.slots)
        if (slot.shape && sameFirst(slot, count, first))
            return slot.bytes <= left ? new StrMap(*slot.shape) : nullptr;
    return nullptr;
}

void MapShapes::missed(StrMap const& map, std::uint32_t count, std::size_t bytes)
{
    if (count == 0 || count > MaxEntries || map.size() != count || threadShapes.closed)
        return;
    std::string_view const first = map.begin()->first;
    if (first.size() > MaxKey)
        return;
    for (Slot& slot : threadShapes.slots) {
        if (!sameFirst(slot, count, first))
            continue;
        if (slot.shape && ++slot.misses < MissesToReplace)
            return;
        if (!shortKeys(map))
            return;
        if (!threadShapes.armed)
            shapeReleaser.arm();
        StrMap* shape = shapeOf(map);
        delete slot.shape;
        slot.shape = shape;
        slot.bytes = static_cast<std::uint32_t>(std::min<std::size_t>(bytes, UINT32_MAX));
        slot.misses = 0;
        return;
    }
    Slot& slot = threadShapes.slots[threadShapes.next];
    threadShapes.next = (threadShapes.next + 1) % SlotCount;
    delete slot.shape;
    slot.shape = nullptr;
    slot.count = count;
    slot.firstLength = static_cast<std::uint8_t>(first.size());
    slot.misses = 0;
    std::memcpy(slot.first, first.data(), first.size());
}

} // namespace qv2core
