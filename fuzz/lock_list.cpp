// Feeds arbitrary text to the web lock driver's list reader. Every lock it
// keeps has a name of letters and digits only that is a plain var key, and
// an identifier of digits only (it becomes part of a request path); the
// count stays within the cap.
#include "engine/drivers/devices/NukiWifi.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using qv2core::NukiWifi;
    std::string text(reinterpret_cast<char const*>(data), size);
    auto locks = NukiWifi::parseLockList(text);
    if (!locks)
        return 0;
    if (locks->size() > NukiWifi::MaxLocks)
        std::abort();
    for (NukiWifi::Devices const& lock : *locks) {
        if (lock.name.empty() || lock.nukiId.empty() || NukiWifi::filteredName(lock.name) != lock.name)
            std::abort();
        for (char c : lock.nukiId)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                std::abort();
    }
    return 0;
}
