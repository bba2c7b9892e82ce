#pragma once

#include <chrono>
#include <thread>

namespace qvtest {

// Polls `condition` until it holds or `limit` has passed; whether it held.
// The limit only bounds a failing test: a passing one returns as soon as the
// condition holds.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace qvtest
