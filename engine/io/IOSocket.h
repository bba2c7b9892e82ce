#pragma once

#include <netinet/in.h>
#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qv2core {

struct TlsSession;

// One TCP connection over IPv4, plain or TLS, with a bounded wait on every
// blocking step. Text received beyond what a read returned is kept for the
// next read, so line, count and duration reads can share one connection.
//
// The descriptor is -1 whenever the socket holds no connection: never
// opened, closed, or closed because it failed (dead). Descriptors are
// non-blocking; waits are poll on the socket's own descriptor. Writes never
// raise the broken-pipe signal.
class IOSocket {
public:
    IOSocket();
    // Takes ownership of an open descriptor (-1: none).
    explicit IOSocket(int descriptor);
    IOSocket(IOSocket&& other) noexcept;
    // Closes what this socket held, then takes over the other's connection.
    IOSocket& operator=(IOSocket&& other) noexcept;
    IOSocket(IOSocket const&) = delete;
    IOSocket& operator=(IOSocket const&) = delete;
    ~IOSocket();

    // A connection to a dotted IPv4 address or a host name, established
    // within `timeoutMs`. A time-out of 0 gives an open descriptor without a
    // connection attempt. On failure fd() is -1 and the reason is logged.
    static IOSocket connectTCP(std::string const& host, unsigned port, unsigned timeoutMs);
    static IOSocket connectTCP(sockaddr_in address, unsigned timeoutMs);
    // A TLS 1.2 connection whose server certificate must chain to the
    // trusted authorities (trustFile) and carry `host`. Connection and
    // handshake end within `timeoutMs` (0: DefaultTlsTimeoutMs).
    static IOSocket connectSSL(std::string const& host, unsigned port, unsigned timeoutMs, unsigned bufferSize = 0);

    // Turns the open plain connection into a TLS 1.2 connection with the
    // same checks as connectSSL (a protocol's "start TLS" step). Plain text
    // received and not yet read is dropped. False when the handshake fails
    // or `timeoutMs` passes; the connection is then closed.
    bool startTLS(std::string const& host, unsigned timeoutMs);

    // The PEM file of certificate authorities that TLS clients trust; the
    // system bundle unless set. A file without any certificate fails every
    // verification.
    static void setTrustFile(std::string path);
    static std::string trustFile();
    static constexpr char const* SystemTrustFile = "/etc/ssl/certs/ca-certificates.crt";
    static constexpr unsigned DefaultTlsTimeoutMs = 10000;

    // Writes the whole text unless `timeoutMs` passes (negative: no limit) or
    // the socket fails; the count written.
    std::uint64_t write(std::string const& data, int timeoutMs);
    // One read of at most `count` bytes into the read buffer: the count,
    // 0 when the peer closed, negative on an error or when nothing waits
    // (errno EAGAIN).
    std::int64_t read(int count);
    // Everything that arrives within `durationMs`; false when the socket
    // failed or closed and nothing was received.
    bool readMs(std::string& out, unsigned durationMs);
    // What is readable now, without waiting. False when nothing is readable
    // (kept text stays kept) or the peer has closed and nothing came before
    // the close.
    bool read(std::string& out);
    // Up to the first `terminator`, which is dropped; the rest is kept. False
    // when it did not come within `timeoutMs` or the connection ended (out
    // then holds what came). More than `maxBytes` before the terminator
    // fails the read as soon as it shows: the peer decides how much comes,
    // so no more than about `maxBytes` is read, and out holds it. A caller
    // ends a connection whose text it can no longer follow.
    static constexpr std::size_t DefaultMaxLineBytes = 64 << 10;
    bool read(std::string& out, std::string const& terminator, unsigned timeoutMs,
              std::size_t maxBytes = DefaultMaxLineBytes);
    // Exactly `count` bytes within `timeoutMs` (negative: no limit).
    bool read(std::string& out, std::uint64_t count, int timeoutMs);

    // Zero-wait health tests; a socket found in error is closed as dead.
    bool canRead();
    bool isOpen();
    // Ends TLS and closes the descriptor (exactly once).
    void close(bool dead);
    void closeSSL();

    int fd() const { return pfd.fd; }
    int getSocketFd() const;
    bool isTls() const { return tls != nullptr; }
    // The last close was caused by a failure or a hang-up.
    bool wasDead() const { return dead; }
    sockaddr_in const& peer() const { return peerAddress; }

    // Logs why a descriptor was closed, from the events of its last poll.
    static void logCloseReason(short revents, int closedFd);

private:
    friend class ListenerSocket;

    enum class Drained { NoMore, Closed, Failed };

    // Reads what is readable now and appends it to `out`, stopping once
    // `out` holds `limit` bytes (more stays unread).
    Drained drain(std::string& out, std::size_t limit = SIZE_MAX);
    // Polls for `events` up to `ms` (negative: no limit); the poll result.
    int pollFor(short events, int ms);
    void ensureBuffer();
    // Moves the kept text into `out`.
    void takePending(std::string& out);
    // Splits at the first `terminator`: true when found.
    bool splitAt(std::string& out, std::string const& terminator);

    pollfd pfd{-1, 0, 0};
    sockaddr_in peerAddress{};
    std::uint64_t bufferSize = 1024;
    std::string pendingText;
    std::unique_ptr<char[]> readBuffer;
    std::unique_ptr<TlsSession> tls;
    bool dead = false;
};

} // namespace qv2core
