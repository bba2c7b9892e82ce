#pragma once

#include <atomic>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

namespace qv2core {

// The engine's process-wide debug flag. While it is set, debug lines go to the
// engine's log stream (std::clog); otherwise they are not written. It starts
// clear, so a running engine does not fill its log with routine lines;
// scripts switch it with drv.sys.setDebugLog.
inline std::atomic<bool> debugLog{false};

// Held by every write to the engine's log stream and by every change of its
// state or buffer: scripts switch the log off and redirect it to a gate
// while other threads write. Recursive, since a buffer that sends the log
// over a gate may log while it does.
inline std::recursive_mutex& logStreamLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Set while this thread sends a piece of the log forwarded over a gate. What
// the thread logs meanwhile is left out: forwarded in turn, it would feed the
// log with its own sending; and waiting here for the log stream, which the
// writer of the piece may hold, would hold up both.
inline thread_local int sendingForwardedLog = 0;

// Writes one line to the log stream whatever the debug flag says. The line
// goes out as one write so that lines from different threads do not
// interleave.
inline void logLine(std::string_view text)
{
    if (sendingForwardedLog > 0)
        return;
    std::string line;
    line.reserve(text.size() + 1);
    line += text;
    line += '\n';
    std::lock_guard guard(logStreamLock());
    std::clog << line;
}

// Writes one debug line when the debug flag is set.
inline void debugLine(std::string_view text)
{
    if (debugLog.load(std::memory_order_relaxed))
        logLine(text);
}

} // namespace qv2core
