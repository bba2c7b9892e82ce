#include "engine/drivers/devices/SHA12.h"

#include <mbedtls/sha1.h>

struct SHA12::State {
    mbedtls_sha1_context context;
    State()
    {
        mbedtls_sha1_init(&context);
        mbedtls_sha1_starts_ret(&context);
    }
    ~State() { mbedtls_sha1_free(&context); }
};

SHA12::SHA12() : state(std::make_unique<State>()) {}

SHA12::~SHA12() = default;

void SHA12::update(std::string const& text)
{
    mbedtls_sha1_update_ret(&state->context, reinterpret_cast<unsigned char const*>(text.data()), text.size());
}

void SHA12::update(std::istream& stream)
{
    char block[64];
    while (stream) {
        stream.read(block, sizeof block);
        std::streamsize got = stream.gcount();
        if (got <= 0)
            break;
        mbedtls_sha1_update_ret(&state->context, reinterpret_cast<unsigned char const*>(block),
                                static_cast<std::size_t>(got));
    }
}

std::string SHA12::final()
{
    unsigned char digest[20];
    mbedtls_sha1_finish_ret(&state->context, digest);
    state = std::make_unique<State>();
    static char const hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 0x0F];
    }
    return out;
}
