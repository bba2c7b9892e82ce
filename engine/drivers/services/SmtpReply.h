#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv2core {

// Reads one SMTP reply at a time from what the server sends: lines of a
// three-digit code followed by "-" (more lines follow), by a blank or by
// nothing (the last line). Every line of one reply must carry the same code.
// Line length and line count are capped, so a server cannot make the reader
// hold more than a bounded amount of text.
class SmtpReplyReader {
public:
    enum class State { More, Done, Bad };

    static constexpr std::size_t MaxLine = 2048;
    static constexpr std::size_t MaxLines = 128;

    // One received line without its line feed (a final CR is ignored).
    State addLine(std::string_view line);
    // Received bytes in any chunking: lines are gathered across chunks.
    // Stops at the end of a reply or at a fault; bytes after the end of the
    // reply are kept for the next reply, at most one line's worth.
    State feed(std::string_view bytes);

    // The code of the completed reply (0 before).
    int code() const { return state == State::Done ? replyCode : 0; }
    State current() const { return state; }
    // Starts the next reply; kept bytes stay.
    void next();

private:
    State state = State::More;
    int replyCode = 0;
    std::size_t lines = 0;
    std::string partial;
};

} // namespace qv2core
