#include "engine/io/TcpHandshake.h"

#include "engine/io/IOSocket.h"
#include "engine/value/DebugLog.h"

#include <poll.h>

#include <chrono>
#include <cstdio>

namespace qv2core {

void alwaysHexLine(std::string_view bytes)
{
    std::string line;
    char digits[4];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x ", byte);
        line += digits;
    }
    logLine(line);
}

bool awaitReadable(std::vector<int> const& fds, int ms)
{
    std::vector<pollfd> watched;
    for (int fd : fds)
        if (fd >= 0)
            watched.push_back({fd, POLLIN, 0});
    if (watched.empty())
        return false;
    return ::poll(watched.data(), watched.size(), ms) > 0;
}

bool readHandshakeLine(IOSocket& socket, std::string& line, std::size_t maxLength, unsigned timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    line.clear();
    while (line.size() <= maxLength) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        std::string byte;
        // A read of one byte keeps what else came in the socket for the
        // next read, so nothing after the line is lost.
        if (left <= 0 || !socket.read(byte, 1, static_cast<int>(left)))
            return false;
        if (byte == "\n")
            return true;
        line += byte;
    }
    return false;
}

std::vector<std::string> splitAddress(std::string const& address)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = address.find('.', start)) != std::string::npos; start = dot + 1)
        parts.push_back(address.substr(start, dot - start));
    parts.push_back(address.substr(start));
    return parts;
}

bool isWholeAddress(std::string_view address)
{
    int parts = 1;
    std::size_t partLength = 0;
    for (char c : address) {
        auto const byte = static_cast<unsigned char>(c);
        if (c == '.') {
            if (partLength == 0)
                return false;
            ++parts;
            partLength = 0;
            continue;
        }
        if (byte < 0x20 || byte == 0x7F || c == '*' || c == '+' || c == '#' || c == '/')
            return false;
        ++partLength;
    }
    return parts == 3 && partLength > 0;
}

std::string userOf(std::string const& address)
{
    return address.substr(0, address.find('.'));
}

} // namespace qv2core
