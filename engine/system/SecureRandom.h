#pragma once

#include <cstddef>
#include <cstdint>

namespace qv2core {

// Random words that peers must not be able to guess: a CTR-DRBG seeded from
// the operating system's entropy, shared by the whole process and safe to
// use from any thread.
class SecureRandom {
public:
    // Fills `size` bytes; false only when the generator could not be seeded
    // or reseeded (the bytes are then zero).
    static bool fill(void* bytes, std::size_t size);
    // A uniformly drawn word (0 when the generator fails).
    static std::uint32_t u32();
};

} // namespace qv2core
