#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qv2core::shortbytes {

// Keys, address parts and most texts a message carries are a few bytes
// long: these copy and compare them in place, in two loads or stores that
// may overlap, where a call of memcpy or memcmp costs more than the bytes.

// The first and the last word of `n` bytes (one word <= n <= two), read
// before either is written, so that the two may overlap.
template <class W>
[[gnu::always_inline]] inline void copyEnds(char* to, char const* from, std::size_t n)
{
    W head;
    W tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

template <class W>
[[gnu::always_inline]] inline bool sameEnds(char const* a, char const* b, std::size_t n)
{
    W a0, a1, b0, b1;
    std::memcpy(&a0, a, sizeof a0);
    std::memcpy(&a1, a + n - sizeof a1, sizeof a1);
    std::memcpy(&b0, b, sizeof b0);
    std::memcpy(&b1, b + n - sizeof b1, sizeof b1);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Words of 16 and 32 bytes, which the compiler moves in one or two vector
// loads and stores.
struct Bytes16 {
    std::uint64_t half[2];
};
struct Bytes32 {
    Bytes16 half[2];
};

// Copies `n` bytes from `from` to `to`, which do not overlap.
[[gnu::always_inline]] inline void copy(char* to, char const* from, std::size_t n)
{
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        copyEnds<std::uint64_t>(to, from, n);
    } else if (n >= 4) {
        copyEnds<std::uint32_t>(to, from, n);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Copies a path of `n` bytes to `to`, which does not overlap it; up to 32
// bytes (the name paths of generated calls) in place, as two overlapping
// halves past 16.
[[gnu::always_inline]] inline void copyPath(char* to, char const* from, std::size_t n)
{
    if (n > 16 && n <= 32) {
        copy(to, from, 16);
        copy(to + n - 16, from + n - 16, 16);
        return;
    }
    copy(to, from, n);
}

// copy() for the bytes of a text, moved in place up to 64 bytes (names,
// most message texts). Kept apart from copy(): inlined into the writer's
// loops, the longer copies cost it more than the calls they spare.
[[gnu::always_inline]] inline void copyText(char* to, char const* from, std::size_t n)
{
    if (n > 64)
        std::memcpy(to, from, n);
    else if (n > 32)
        copyEnds<Bytes32>(to, from, n);
    else if (n > 16)
        copyEnds<Bytes16>(to, from, n);
    else
        copy(to, from, n);
}

// Whether the `n` bytes at `a` and at `b` are the same.
[[gnu::always_inline]] inline bool same(char const* a, char const* b, std::size_t n)
{
    if (n > 16)
        return std::memcmp(a, b, n) == 0;
    if (n >= 8)
        return sameEnds<std::uint64_t>(a, b, n);
    if (n >= 4)
        return sameEnds<std::uint32_t>(a, b, n);
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

[[gnu::always_inline]] inline bool same(std::string const& a, std::string const& b)
{
    return a.size() == b.size() && same(a.data(), b.data(), a.size());
}

// Whether `a` and `b` are the same text; up to 32 bytes (the name paths of
// generated calls, "drv.strip.setLeds") they are compared in place, as two
// overlapping halves past 16.
[[gnu::always_inline]] inline bool sameText(std::string_view a, std::string_view b)
{
    std::size_t const n = a.size();
    if (n != b.size())
        return false;
    if (n > 16 && n <= 32)
        return same(a.data(), b.data(), 16) && same(a.data() + n - 16, b.data() + n - 16, 16);
    return same(a.data(), b.data(), n);
}

// Makes `to` hold the bytes of `from`; a text that holds them already (as
// a copy made again of the same address does) is not written.
[[gnu::always_inline]] inline void assign(std::string& to, std::string const& from)
{
    if (!same(to, from))
        to = from;
}

} // namespace qv2core::shortbytes
