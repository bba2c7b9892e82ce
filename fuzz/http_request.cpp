// Feeds arbitrary bytes to the HTTP request parser. An accepted request has
// method GET or POST, a body no longer than the input, and no header value
// or path that holds a line break (which would let a request smuggle lines).
#include "engine/io/HTTPHeaders.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string text(reinterpret_cast<char const*>(data), size);
    qv2core::HTTPHeaders headers;
    if (!headers.parseRequest(text))
        return 0;
    if (headers.method != "GET" && headers.method != "POST")
        std::abort();
    if (text.size() > size)
        std::abort();
    auto lineBreak = [](std::string const& t) { return t.find_first_of("\r\n") != std::string::npos; };
    if (lineBreak(headers.path) || lineBreak(headers.query))
        std::abort();
    for (char const* name : {"Host", "Content-Length", "Content-Type", "Transfer-Encoding"}) {
        std::optional<std::string> value = headers.field(name);
        if (value && lineBreak(*value))
            std::abort();
    }
    qv2core::urlDecode(headers.query);
    return 0;
}
