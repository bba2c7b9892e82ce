#pragma once

#include "engine/value/Register.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace qv2core {

// Text form of one register, by storage kind; one indentation level is a tab.
void printRegister(Register& r, std::ostream& stream, unsigned short const& indent);

// Turns a borrowed text into an owned text with the same characters.
Register& CharToStr(Register& r);

// One lookup step of a key or path (containers, texts, map iterators).
bool RegisterFind(Register& walked, Register& key);

// Whether a map's key is `text`: keys up to 16 bytes (most of them) are
// compared as two words that may overlap, without a call of memcmp.
[[gnu::always_inline]] inline bool sameKeyText(std::string const& key, std::string_view text)
{
    std::size_t const n = text.size();
    if (key.size() != n)
        return false;
    char const* const x = key.data();
    char const* const y = text.data();
    auto same = [x, y, n](auto word) {
        decltype(word) p, q, r, s;
        std::memcpy(&p, x, sizeof p);
        std::memcpy(&q, y, sizeof q);
        std::memcpy(&r, x + n - sizeof r, sizeof r);
        std::memcpy(&s, y + n - sizeof s, sizeof s);
        return p == q && r == s;
    };
    if (n >= 8)
        return n > KeyLess::ShortKey ? std::memcmp(x, y, n) == 0 : same(std::uint64_t());
    if (n >= 4)
        return same(std::uint32_t());
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

// The entry under a key of a map register of either kind, where it stands;
// null when there is none or `map` is no map. Makes nothing.
Register* findInMap(Register& map, std::string_view key);

// The entry under a text key of a map register (K_MAP), the step that
// RegisterFind takes for it: looked up where it stands, and made where the
// search ended when the map is open. None when a closed map lacks it.
Register* mapEntry(Register& map, std::string_view key);
// The same for a map of the other kind (K_CMAP), where an entry that holds
// an element's position stands for that element; none when that is gone.
Register* constMapEntry(Register& map, std::string_view key);

} // namespace qv2core
