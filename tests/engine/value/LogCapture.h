#pragma once

#include "engine/value/DebugLog.h"
#include "engine/value/LogBuffer.h"

#include <iostream>
#include <string>

namespace qvtest {

// Collects what the engine writes to std::clog while it lives, with the debug
// flag set as asked; both are put back afterwards.
class LogCapture {
public:
    explicit LogCapture(bool debug = false)
        : previous_(std::clog.rdbuf(&buffer_)), previousDebug_(qv2core::debugLog.exchange(debug))
    {
    }
    ~LogCapture()
    {
        std::clog.rdbuf(previous_);
        qv2core::debugLog.store(previousDebug_);
    }
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    // Everything collected since the last call.
    std::string text() { return buffer_.str(); }

private:
    qv2core::protStringBuffer buffer_;
    std::streambuf* previous_;
    bool previousDebug_;
};

} // namespace qvtest
