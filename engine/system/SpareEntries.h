#pragma once

#include "engine/value/Register.h"

#include <cstddef>

namespace qv2core {

// What the maps of spare messages keep between messages: texts of a short
// message's size and maps of at most a few dozen such texts. A spare holds a
// short message's worth, not the largest one ever seen.
inline constexpr std::size_t SpareMapEntries = 32;
inline constexpr std::size_t SpareTextBytes = 4096;

// Exact tags: a flag bit left on a kept register would stay on the value
// written into it.
inline bool spareText(Register const& r)
{
    return r.tag == K_TEXT && r.data.text->capacity() <= SpareTextBytes;
}

inline bool spareEntry(Register const& r)
{
    if (r.tag != K_MAP)
        return spareText(r);
    if (r.data.map->size() > SpareMapEntries)
        return false;
    for (auto const& [key, element] : *r.data.map)
        if (!spareText(element))
            return false;
    return true;
}

// Releases and empties every entry a spare does not keep, so that the spare
// keeps nothing alive that its message referred to.
inline void emptyUnkeptEntries(StrMap& map)
{
    for (auto& [key, slot] : map)
        if (!spareEntry(slot)) {
            CleanReg(slot);
            slot = Register();
        }
}

} // namespace qv2core
