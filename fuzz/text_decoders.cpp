// Feeds arbitrary text to the path splitter, path lookups, and the Base64 and
// hexadecimal decoders; the first byte picks the decoder.
#include "engine/value/Base64.h"
#include "engine/value/PNewValue.h"
#include "engine/value/StringHelpers.h"

#include <cstdlib>
#include <string>

using namespace qv2core;

extern "C" int LLVMFuzzerTestOneInput(unsigned char const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<char const*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        std::string path = text;
        std::string part;
        long long index = 0;
        // Every call must shorten the path, or callers would loop forever.
        while (!path.empty()) {
            std::size_t before = path.size();
            PNewValue::nextStringPart(path, part, index);
            if (path.size() >= before && !path.empty())
                std::abort();
        }
        PNewValue tree(V_MAP);
        PNewValue found = tree[":" + text];
        tree.contains(":" + text);
        tree.erase(":" + text);
        break;
    }
    case 1: {
        std::string decoded = base64_decode(text, true);
        if (decoded.size() > text.size())
            std::abort();
        // Encoding and decoding again gives the same bytes.
        if (base64_decode(base64_encode(decoded, data[0] & 4)) != decoded)
            std::abort();
        break;
    }
    case 2: {
        std::string decoded = StringHelpers::base64_decode(text);
        if (StringHelpers::base64_decode(StringHelpers::base64_encode(decoded)) != decoded)
            std::abort();
        break;
    }
    default: {
        std::string bytes = StringHelpers::hexToBinaryString(text);
        if (bytes.size() > text.size() / 2 + 1)
            std::abort();
        break;
    }
    }
    return 0;
}
