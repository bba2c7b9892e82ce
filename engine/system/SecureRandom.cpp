/*
 * Hands out unpredictable bytes from one process-wide generator, buffered in a block so that small
 * draws seldom reach the library. A call goes from SecureRandom through generator() to
 * Generator::fill, which copies from the block and refills it once it is used up. One mutex covers
 * the block, its position and the library contexts.
 */
#include "engine/system/SecureRandom.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>

#include <cstring>
#include <iostream>
#include <mutex>

namespace qv2core {
namespace {

// Words are drawn in blocks: one generator call serves many small draws.
constexpr std::size_t BlockSize = 256;

class Generator {
public:
    Generator()
    {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        static char const personal[] = "qv2core gate framing";
        // Seeding is tried only here, so after a failure every later fill of one or more bytes
        // returns false.
        seeded = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy,
                                       reinterpret_cast<unsigned char const*>(personal), sizeof personal - 1)
            == 0;
        if (!seeded)
            std::cerr << "Random generator could not be seeded\n";
    }
    ~Generator()
    {
        // The generator holds a pointer to the entropy context, so it is freed first.
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }
    Generator(Generator const&) = delete;
    Generator& operator=(Generator const&) = delete;

    bool fill(unsigned char* out, std::size_t size)
    {
        std::lock_guard guard(lock);
        while (size > 0) {
            // A full count means an empty block, as at the start. A first fill of 300 bytes draws
            // twice: 256 bytes, then 44 from the next block, leaving used at 44.
            if (used == BlockSize) {
                if (!seeded || mbedtls_ctr_drbg_random(&drbg, block, BlockSize) != 0) {
                    std::memset(out, 0, size);
                    return false;
                }
                used = 0;
            }
            std::size_t n = std::min(size, BlockSize - used);
            std::memcpy(out, block + used, n);
            // Bytes handed out are not kept.
            std::memset(block + used, 0, n);
            used += n;
            out += n;
            size -= n;
        }
        return true;
    }

private:
    std::mutex lock;
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    unsigned char block[BlockSize] = {};
    std::size_t used = BlockSize;
    bool seeded = false;
};

Generator& generator()
{
    static Generator instance;
    return instance;
}

} // namespace

bool SecureRandom::fill(void* bytes, std::size_t size)
{
    return generator().fill(static_cast<unsigned char*>(bytes), size);
}

std::uint32_t SecureRandom::u32()
{
    std::uint32_t word = 0;
    fill(&word, sizeof word);
    return word;
}

} // namespace qv2core
