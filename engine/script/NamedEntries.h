#pragma once

#include "engine/value/Register.h"
#include "engine/value/ValueText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>

namespace qv2core {

// Objects and methods that MEMBER found lately by name in a map, for the
// next MEMBER of the same name in the same map at any position: a frame of
// calls such as drv.strip.setLeds(...) looks up the same two names (a driver
// in the drivers' map, a method in the driver's) at each of its call sites,
// each of which runs once. Entries that hold other values are not kept, so
// that the look-ups of a script's own data do not push these out.
//
// A kept entry is the one a search would find while no entry has left any
// map since it was kept (mapEntriesGone): the map still exists, since freeing
// it takes its entries with it, and the entry is still in it under its name.
// Nothing is kept for a name longer than MaxName bytes.
class NamedEntries {
public:
    // mapEntry of `map`, a K_MAP register.
    [[gnu::always_inline]] Register* mapEntry(Register& map, std::string_view key)
    {
        return entry(*map.data.map, map.isClosed(), key);
    }
    // constMapEntry of `map`, a K_CMAP register.
    [[gnu::always_inline]] Register* constMapEntry(Register& map, std::string_view key)
    {
        return steppedThrough(constMapSlot(map, key));
    }
    // The entry itself that constMapEntry steps through when it holds an
    // iterator.
    [[gnu::always_inline]] Register* constMapSlot(Register& map, std::string_view key)
    {
        return entry(*map.data.cmap, map.isClosed(), key);
    }
    // What constMapEntry makes of the entry `element`: the element an
    // iterator stands on, or the entry.
    [[gnu::always_inline]] static Register* steppedThrough(Register* element)
    {
        if (element && (element->kind() == K_ARRAYIT || element->kind() == K_LISTIT))
            element = iteratorTarget(*element);
        return element;
    }

private:
    static constexpr std::size_t MaxName = 23;
    struct Kept {
        void const* map = nullptr;
        Register* entry = nullptr;
        std::uint64_t gone = 0;
        std::uint8_t length = 0;
        char name[MaxName] = {};
    };

    // The probe is inlined where MEMBER runs; the search is not.
    template <class Map>
    [[gnu::always_inline]] Register* entry(Map& entries, bool closed, std::string_view key)
    {
        std::uint64_t const gone = mapEntriesGone.load(std::memory_order_relaxed);
        for (Kept const& each : kept_)
            if (each.map == &entries && each.gone == gone && each.length == key.size() && sameName(each.name, key))
                return each.entry;
        return search(entries, closed, key, gone);
    }

    // Whether the kept name `name` is `key`, of its length: a method's or a
    // driver's short name in two overlapping words.
    [[gnu::always_inline]] static bool sameName(char const* name, std::string_view key)
    {
        std::size_t const n = key.size();
        if (n < 4 || n > 8)
            return std::memcmp(name, key.data(), n) == 0;
        std::uint32_t p, q, r, t;
        std::memcpy(&p, name, 4);
        std::memcpy(&q, key.data(), 4);
        std::memcpy(&r, name + n - 4, 4);
        std::memcpy(&t, key.data() + n - 4, 4);
        return p == q && r == t;
    }

    // The search as mapEntry and constMapEntry make it, the entry kept
    // when it holds an object or a method.
    template <class Map>
    [[gnu::noinline]] Register* search(Map& entries, bool closed, std::string_view key, std::uint64_t gone)
    {
        auto at = entries.lower_bound(key);
        if (at == entries.end() || !sameKeyText(at->first, key)) {
            if (closed)
                return nullptr;
            at = entries.emplace_hint(at, std::piecewise_construct, std::forward_as_tuple(key), std::tuple<>());
        }
        if (key.size() <= MaxName && (at->second.kind() == K_SHARED || at->second.kind() == K_EXEC)) {
            Kept& into = kept_[next_++ % kept_.size()];
            into.map = &entries;
            into.entry = &at->second;
            into.gone = gone;
            into.length = static_cast<std::uint8_t>(key.size());
            std::memcpy(into.name, key.data(), key.size());
        }
        return &at->second;
    }

    std::array<Kept, 4> kept_{};
    std::size_t next_ = 0;
};

} // namespace qv2core
