#pragma once

// Waiting in tests for the result of a queued run: time slices run until it
// is there.

#include "engine/script/IExec.h"
#include "engine/value/PNewValue.h"

#include <chrono>
#include <thread>

namespace qvtest {

// Runs slices until the run's result is there, for about a second at most.
inline bool collect(unsigned short handle, qv2core::PNewValue& out)
{
    for (int i = 0; i < 100; ++i) {
        if (qv2core::IExec::getResult(handle, out))
            return true;
        qv2core::IExec::executeCode(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace qvtest
