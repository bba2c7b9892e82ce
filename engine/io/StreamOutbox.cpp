/*
 * Keeps what a socket has not taken and sends it before newer bytes. The region from sentFrom to
 * the end of unsent is the backlog, and settle publishes its size after each change.
 */
#include "engine/io/StreamOutbox.h"

#include <sys/socket.h>

#include <cerrno>

namespace qv2core {

long long StreamOutbox::sendNow(int fd, char const* data, std::size_t size)
{
    std::size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // An error after a partial send gives -1 too; the count is dropped because the callers
        // report the stream as failed.
        return -1;
    }
    return static_cast<long long>(sent);
}

StreamOutbox::Result StreamOutbox::flush(int fd)
{
    if (waiting() == 0)
        return Result::Sent;
    if (fd < 0)
        return Result::Failed;
    long long n = sendNow(fd, unsent.data() + sentFrom, waiting());
    if (n < 0) {
        clear();
        return Result::Failed;
    }
    // Moves on progress alone, as stuckFor measures the time since bytes last left.
    if (n > 0)
        lastMove = Clock::now();
    sentFrom += static_cast<std::size_t>(n);
    if (sentFrom == unsent.size()) {
        clear();
        return Result::Sent;
    }
    // Sent bytes leave the front once they are the larger part, so that a
    // long backlog is not moved for every packet.
    if (sentFrom > unsent.size() / 2) {
        // With 1000 bytes held and 600 sent, 600 exceeds 500 and 400 bytes move to the front; with
        // 400 sent nothing moves yet.
        unsent.erase(0, sentFrom);
        sentFrom = 0;
    }
    settle();
    return Result::Kept;
}

StreamOutbox::Result StreamOutbox::write(int fd, std::string_view bytes)
{
    if (fd < 0)
        return Result::Failed;
    if (waiting() == 0) {
        long long n = sendNow(fd, bytes.data(), bytes.size());
        if (n < 0)
            return Result::Failed;
        if (static_cast<std::size_t>(n) == bytes.size())
            return Result::Sent;
        lastMove = Clock::now();
        unsent.assign(bytes.substr(static_cast<std::size_t>(n)));
        sentFrom = 0;
        settle();
        return Result::Kept;
    }
    // New bytes go behind the backlog, never straight to the socket, or they would overtake it.
    unsent.append(bytes);
    settle();
    return flush(fd);
}

bool StreamOutbox::stuckFor(Clock::duration limit) const
{
    return waiting() > 0 && Clock::now() - lastMove > limit;
}

void StreamOutbox::clear()
{
    unsent.clear();
    sentFrom = 0;
    settle();
}

} // namespace qv2core
