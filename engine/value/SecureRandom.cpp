#include "engine/value/SecureRandom.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>

#include <cstdlib>
#include <iostream>
#include <mutex>

namespace qv2core {
namespace {

class Generator {
public:
    Generator()
    {
        mbedtls_entropy_init(&entropy_);
        mbedtls_ctr_drbg_init(&drbg_);
        static constexpr unsigned char personal[] = "qv2core message ids";
        if (mbedtls_ctr_drbg_seed(&drbg_, mbedtls_entropy_func, &entropy_, personal, sizeof personal - 1) != 0)
            fail("Could not seed the random generator");
    }
    ~Generator()
    {
        mbedtls_ctr_drbg_free(&drbg_);
        mbedtls_entropy_free(&entropy_);
    }
    Generator(Generator const&) = delete;
    Generator& operator=(Generator const&) = delete;

    std::uint32_t next()
    {
        std::uint32_t word = 0;
        std::lock_guard lock(mutex_);
        if (mbedtls_ctr_drbg_random(&drbg_, reinterpret_cast<unsigned char*>(&word), sizeof word) != 0)
            fail("The random generator failed");
        return word;
    }

private:
    [[noreturn]] static void fail(char const* why)
    {
        std::cerr << why << '\n';
        std::abort();
    }

    std::mutex mutex_;
    mbedtls_entropy_context entropy_;
    mbedtls_ctr_drbg_context drbg_;
};

Generator& generator()
{
    static Generator instance;
    return instance;
}

} // namespace

std::uint32_t SecureRandom::uniform(std::uint32_t low, std::uint32_t high)
{
    std::uint64_t span = static_cast<std::uint64_t>(high) - low + 1;
    if (span == (std::uint64_t{1} << 32))
        return generator().next();
    // Draws at or above the largest multiple of the span are drawn again, so
    // every result is equally likely.
    std::uint64_t limit = ((std::uint64_t{1} << 32) / span) * span;
    for (;;) {
        std::uint64_t word = generator().next();
        if (word < limit)
            return low + static_cast<std::uint32_t>(word % span);
    }
}

} // namespace qv2core
