#pragma once

#include <atomic>
#include <iostream>
#include <string>
#include <string_view>

namespace qv2core {

// The engine's process-wide debug flag. While it is set, debug lines go to the
// engine's log stream (std::clog); otherwise they are not written. It starts
// clear, so a running engine does not fill its log with routine lines;
// scripts switch it with drv.sys.setDebugLog.
inline std::atomic<bool> debugLog{false};

// Writes one debug line when the debug flag is set. The line goes out as one
// write so that lines from different threads do not interleave.
inline void debugLine(std::string_view text)
{
    if (!debugLog.load(std::memory_order_relaxed))
        return;
    std::string line(text);
    line += '\n';
    std::clog << line;
}

} // namespace qv2core
