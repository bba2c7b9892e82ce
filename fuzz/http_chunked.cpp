// Feeds arbitrary bytes to the chunked-body decoder and to the reader's test
// for the end of a chunked body. Decoding never grows the text, the end lies
// inside the input, and decoding only the bytes up to that end gives what
// decoding everything gives (a reader that stops there loses nothing).
#include "engine/io/HTTPHeaders.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string whole(reinterpret_cast<char const*>(data), size);
    std::optional<std::size_t> end = qv2core::chunkedBodyEnd(whole);
    if (end && *end > size)
        std::abort();

    std::string decoded = whole;
    qv2core::HTTPHeaders::parseChunkedBody(decoded);
    if (decoded.size() > size)
        std::abort();
    if (end) {
        std::string prefix = whole.substr(0, *end);
        qv2core::HTTPHeaders::parseChunkedBody(prefix);
        if (prefix != decoded)
            std::abort();
    }
    return 0;
}
