#include "engine/io/HTTPConnections.h"

#include "engine/io/HTTPHeaders.h"
#include "engine/value/DebugLog.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace qv2core {

std::optional<std::size_t> HTTPConnections::requestLength(std::string_view text, Limits const& limits)
{
    std::size_t const headEnd = text.find("\r\n\r\n");
    if (headEnd == std::string_view::npos)
        return text.size() > limits.maxHeadBytes ? std::nullopt : std::optional<std::size_t>(0);
    if (headEnd > limits.maxHeadBytes)
        return std::nullopt;
    std::size_t const bodyAt = headEnd + 4;
    BodyFraming const framing = bodyFraming(text.substr(0, bodyAt));
    if (framing.chunked()) {
        std::string_view body = text.substr(bodyAt);
        if (std::optional<std::size_t> end = chunkedBodyEnd(body))
            return bodyAt + *end;
        if (body.size() > limits.maxBodyBytes)
            return std::nullopt;
        return 0;
    }
    if (framing.contentLength) {
        std::optional<std::int64_t> length = parseContentLength(*framing.contentLength);
        if (!length || static_cast<std::uint64_t>(*length) > limits.maxBodyBytes)
            return std::nullopt;
        std::size_t const whole = bodyAt + static_cast<std::size_t>(*length);
        return text.size() >= whole ? whole : 0;
    }
    return bodyAt;
}

HTTPConnections::~HTTPConnections()
{
    std::lock_guard guard(lock);
    for (auto& [id, connection] : connections)
        connection.socket.close(false);
}

bool HTTPConnections::idle(Connection const& connection)
{
    return !connection.awaiting && !connection.sending && connection.outbox.waiting() == 0;
}

bool HTTPConnections::hasRoom()
{
    std::lock_guard guard(lock);
    return connections.size() < limits.maxConnections ||
           std::any_of(connections.begin(), connections.end(), [](auto const& entry) { return idle(entry.second); });
}

bool HTTPConnections::closeLongestIdle(std::optional<std::uint32_t> address)
{
    auto longest = connections.end();
    for (auto at = connections.begin(); at != connections.end(); ++at) {
        Connection const& connection = at->second;
        if (!idle(connection) || (address && connection.address != *address))
            continue;
        if (longest == connections.end() || connection.since < longest->second.since)
            longest = at;
    }
    if (longest == connections.end())
        return false;
    debugLine("Idle connection closed to make room for a new caller");
    close(longest);
    return true;
}

bool HTTPConnections::add(IOSocket caller)
{
    std::uint32_t const address = caller.peer().sin_addr.s_addr;
    std::lock_guard guard(lock);
    auto const there = perAddress.find(address);
    bool const roomMade = there != perAddress.end() && there->second >= limits.maxPerAddress
                              ? closeLongestIdle(address)
                              : connections.size() < limits.maxConnections || closeLongestIdle(std::nullopt);
    if (!roomMade) {
        debugLine("Caller refused: every connection of the server or of its address is busy");
        return false; // the caller's connection closes here
    }
    std::size_t& fromThere = perAddress[address];
    // Answers leave in one write each; none should wait for the caller's
    // acknowledgement of the one before.
    int one = 1;
    ::setsockopt(caller.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ++fromThere;
    Connection& connection = connections[nextId++];
    connection.socket = std::move(caller);
    connection.address = address;
    connection.since = Clock::now();
    return true;
}

std::size_t HTTPConnections::readCap(Connection const& connection) const
{
    // While a request waits for its answer, only the head of the next one
    // is read ahead.
    return connection.awaiting ? limits.maxHeadBytes : limits.maxHeadBytes + limits.maxBodyBytes + FramingSlack;
}

void HTTPConnections::watch(std::vector<pollfd>& polled)
{
    std::lock_guard guard(lock);
    polled.push_back({wake.fd(), POLLIN, 0});
    polledIds.clear();
    for (auto const& [id, connection] : connections) {
        short events = 0;
        if (!connection.peerDone && !connection.closeAfter && !connection.broken &&
            connection.inbox.size() < readCap(connection))
            events |= POLLIN;
        if (connection.outbox.waiting() > 0)
            events |= POLLOUT;
        polled.push_back({events ? connection.socket.fd() : -1, events, 0});
        polledIds.push_back(id);
    }
}

int HTTPConnections::waitMs(int mostMs)
{
    std::lock_guard guard(lock);
    Clock::time_point const now = Clock::now();
    Clock::time_point next = now + std::chrono::milliseconds(mostMs);
    for (auto const& [id, connection] : connections) {
        if (connection.outbox.waiting() > 0)
            next = std::min(next, now + std::chrono::milliseconds(100));
        if (connection.awaiting)
            continue;
        bool const waitsForNext = connection.inbox.empty() && connection.answered > 0;
        next = std::min(next, connection.since + (waitsForNext ? limits.idleTimeout : limits.headerTimeout));
    }
    auto const ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::clamp<long long>(ms + 1, 0, mostMs));
}

void HTTPConnections::took(Connection& connection, long received, int error, Clock::time_point now)
{
    if (received > 0) {
        // The next request of a kept-alive connection begins: its read
        // time-out starts now.
        if (connection.inbox.empty() && connection.answered > 0 && !connection.awaiting)
            connection.since = now;
        connection.inbox.append(readBuffer.data(), static_cast<std::size_t>(received));
        connection.fresh = true;
    } else if (received == 0) {
        connection.peerDone = true;
        connection.fresh = true;
    } else if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
        connection.broken = true;
    }
}

void HTTPConnections::cut(std::uint64_t id, Connection& connection, std::vector<Arrival>& arrived)
{
    if (!connection.fresh || connection.closeAfter)
        return;
    if (connection.awaiting || connection.sending) {
        connection.held = true;
        return;
    }
    connection.fresh = false;
    std::optional<std::size_t> length = requestLength(connection.inbox, limits);
    if (!length) {
        connection.inbox.clear();
        connection.awaiting = true;
        connection.closeAfter = true;
        arrived.push_back({id, {}, false});
        return;
    }
    if (*length == 0)
        return;
    arrived.push_back({id, connection.inbox.substr(0, *length), true});
    connection.inbox.erase(0, *length);
    connection.awaiting = true;
}

bool HTTPConnections::finished(Connection& connection, Clock::time_point now) const
{
    if (connection.sending)
        return false;
    if (connection.broken || connection.outbox.stuckFor(limits.writeTimeout))
        return true;
    if (connection.awaiting)
        return false;
    if (connection.closeAfter || connection.peerDone)
        return connection.outbox.waiting() == 0;
    bool const idle = connection.inbox.empty() && connection.answered > 0 && connection.outbox.waiting() == 0;
    return idle && now - connection.since > limits.idleTimeout;
}

void HTTPConnections::close(std::map<std::uint64_t, Connection>::iterator at)
{
    auto from = perAddress.find(at->second.address);
    if (from != perAddress.end() && --from->second == 0)
        perAddress.erase(from);
    at->second.socket.close(false);
    connections.erase(at);
}

void HTTPConnections::serve(pollfd const* polled, std::vector<Arrival>& arrived)
{
    receiving.clear();
    {
        std::lock_guard guard(lock);
        if (polled[0].revents != 0)
            wake.drain();
        for (std::size_t i = 0; i < polledIds.size(); ++i) {
            short const events = polled[i + 1].revents;
            auto found = connections.find(polledIds[i]);
            if (events == 0 || found == connections.end())
                continue;
            Connection& connection = found->second;
            if (events & (POLLERR | POLLNVAL)) {
                connection.broken = true;
                continue;
            }
            if ((events & POLLOUT) && !connection.sending &&
                connection.outbox.flush(connection.socket.fd()) == StreamOutbox::Result::Failed)
                connection.broken = true;
            std::size_t const cap = readCap(connection);
            if ((events & (POLLIN | POLLHUP)) && connection.inbox.size() < cap)
                receiving.push_back({found->first, connection.socket.fd(),
                                     std::min(readBuffer.size(), cap - connection.inbox.size())});
        }
    }
    // The receives leave the lock free for answers written meanwhile.
    for (Reading const& from : receiving) {
        ssize_t const n = ::recv(from.fd, readBuffer.data(), from.want, MSG_DONTWAIT);
        int const error = n < 0 ? errno : 0;
        std::lock_guard guard(lock);
        auto found = connections.find(from.id);
        if (found != connections.end())
            took(found->second, static_cast<long>(n), error, Clock::now());
    }
    std::lock_guard guard(lock);
    Clock::time_point const now = Clock::now();
    for (auto at = connections.begin(); at != connections.end();) {
        Connection& connection = at->second;
        if (!connection.broken)
            cut(at->first, connection, arrived);
        bool const reading = !connection.awaiting && !connection.closeAfter && !connection.peerDone &&
                             !connection.sending && !(connection.inbox.empty() && connection.answered > 0);
        // The head must come within the header time-out, the whole request
        // within the read time-out.
        bool const late = now - connection.since >
                          (connection.inbox.find("\r\n\r\n") == std::string::npos ? limits.headerTimeout
                                                                                  : limits.readTimeout);
        if (reading && late) {
            debugLine("No whole request in time, closing the connection");
            connection.inbox.clear();
            connection.awaiting = true;
            connection.closeAfter = true;
            arrived.push_back({at->first, {}, false});
        }
        if (finished(connection, now))
            close(at++);
        else
            ++at;
    }
}

bool HTTPConnections::answer(std::uint64_t id, std::string_view response, bool close)
{
    int fd = -1;
    {
        std::lock_guard guard(lock);
        auto found = connections.find(id);
        if (found == connections.end())
            return false;
        Connection& connection = found->second;
        connection.awaiting = false;
        ++connection.answered;
        connection.since = Clock::now();
        if (close || connection.peerDone)
            connection.closeAfter = true;
        if (!serving) {
            connection.socket.write(std::string(response), static_cast<int>(limits.writeTimeout.count()));
            this->close(found);
            return true;
        }
        if (connection.outbox.waiting() > 0 || connection.broken) {
            if (connection.outbox.write(connection.socket.fd(), response) == StreamOutbox::Result::Failed)
                connection.broken = true;
            if (settled(connection))
                wake.signal();
            return true;
        }
        // With nothing waiting before it, the answer is written outside the
        // lock: the serving thread, which takes the lock at every poll, does
        // not wait for this send, nor the sender for that thread's receives.
        connection.sending = true;
        fd = connection.socket.fd();
    }
    long long const sent = StreamOutbox::sendNow(fd, response.data(), response.size());
    bool const failed = sent < 0;
    if (!failed)
        response.remove_prefix(static_cast<std::size_t>(sent));
    bool wakeUp = false;
    {
        std::lock_guard guard(lock);
        // The serving thread closes no connection that is being written;
        // only stopping, which no writer overlaps, removes it.
        auto found = connections.find(id);
        if (found == connections.end())
            return true;
        Connection& connection = found->second;
        connection.sending = false;
        if (failed)
            connection.broken = true;
        else if (!response.empty() &&
                 connection.outbox.write(connection.socket.fd(), response) == StreamOutbox::Result::Failed)
            connection.broken = true;
        wakeUp = settled(connection);
    }
    if (wakeUp)
        wake.signal();
    return true;
}

bool HTTPConnections::settled(Connection& connection)
{
    connection.fresh = !connection.inbox.empty();
    // The serving thread looks again only when there is something for it:
    // bytes left to send, a connection to close, a next request it read
    // ahead and left. Bytes it read while the answer was being written and
    // has not looked at yet, it cuts on its own.
    bool const heldBack = connection.held;
    connection.held = false;
    return connection.broken || connection.closeAfter || heldBack || connection.outbox.waiting() > 0;
}

void HTTPConnections::stopServing()
{
    std::lock_guard guard(lock);
    serving = false;
    for (auto at = connections.begin(); at != connections.end();) {
        Connection& connection = at->second;
        bool const keep = connection.awaiting && !connection.broken &&
                          connection.outbox.flush(connection.socket.fd()) == StreamOutbox::Result::Sent;
        if (keep) {
            connection.inbox.clear();
            ++at;
        } else {
            close(at++);
        }
    }
}

void HTTPConnections::startServing()
{
    std::lock_guard guard(lock);
    serving = true;
}

} // namespace qv2core
