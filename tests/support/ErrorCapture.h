#pragma once

#include "engine/value/LogBuffer.h"

#include <iostream>
#include <string>

namespace qvtest {

// Collects what the engine writes to std::cerr while it lives (from any
// thread); the stream's buffer is put back afterwards.
class ErrorCapture {
public:
    ErrorCapture() : previous_(std::cerr.rdbuf(&buffer_)) {}
    ~ErrorCapture() { std::cerr.rdbuf(previous_); }
    ErrorCapture(ErrorCapture const&) = delete;
    ErrorCapture& operator=(ErrorCapture const&) = delete;

    // Everything collected since the last call.
    std::string text() { return buffer_.str(); }

private:
    qv2core::protStringBuffer buffer_;
    std::streambuf* previous_;
};

} // namespace qvtest
