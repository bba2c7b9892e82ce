#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace qvtest {

// Whether the condition holds within the limit, looked at every 20 ms. The
// limit is generous: it only turns a fault into a failure instead of a hang.
inline bool eventually(std::function<bool()> const& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(15))
{
    auto const end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

} // namespace qvtest
