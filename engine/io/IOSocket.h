#pragma once

#include <netinet/in.h>
#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qv2core {

struct TlsIdentity;
struct TlsSession;

// One TCP connection over IPv4, plain or TLS, with a bounded wait on every
// blocking step. Text received beyond what a read returned is kept for the
// next read, so line, count and duration reads can share one connection.
//
// The descriptor is -1 whenever the socket holds no connection: never
// opened, closed, or closed because it failed (dead). Descriptors are
// non-blocking; waits are poll on the socket's own descriptor. Writes never
// raise the broken-pipe signal.
//
// Every read is capped: the peer decides how much it sends, so each read
// takes at most what its caller asked for (a count, a line of a longest
// length, a most number of bytes) and leaves the rest unread in the system's
// buffers, where the peer's sending stalls. Timed reads test their deadline
// between every two low-level reads, so a peer that sends without pause
// cannot hold them past it.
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
    // The server side of TLS 1.2 on a connection a listener accepted, with
    // the listener's certificate and key; any thread may run it. False when
    // the handshake fails or `timeoutMs` passes; the connection is then
    // closed.
    bool acceptTLS(std::shared_ptr<TlsIdentity const> identity, unsigned timeoutMs);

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
    // The most a duration read or a read of what is there returns unless
    // its caller says otherwise.
    static constexpr std::size_t DefaultMaxReadBytes = 1 << 20;
    // Everything that arrives within `durationMs`, up to `maxBytes`: the read
    // ends early once `out` holds that much, and the rest waits for the next
    // read. False when the socket failed or closed and nothing was received.
    bool readMs(std::string& out, unsigned durationMs, std::size_t maxBytes = DefaultMaxReadBytes);
    // What is readable now, without waiting, up to `maxBytes` (the rest waits
    // for the next read). False when nothing is readable (kept text stays
    // kept, `out` is untouched) or the connection ended (closed by the peer,
    // reset, failed: the socket is then closed) and nothing came before the
    // end. No readiness poll is made first: the read itself tells.
    bool read(std::string& out, std::size_t maxBytes = DefaultMaxReadBytes);
    // Up to the first `terminator`, which is dropped; the rest is kept. False
    // when it did not come within `timeoutMs` or the connection ended (out
    // then holds what came). More than `maxBytes` before the terminator
    // fails the read as soon as it shows: the peer decides how much comes,
    // so no more than about `maxBytes` is read, and out holds it. A caller
    // ends a connection whose text it can no longer follow.
    static constexpr std::size_t DefaultMaxLineBytes = 64 << 10;
    bool read(std::string& out, std::string const& terminator, unsigned timeoutMs,
              std::size_t maxBytes = DefaultMaxLineBytes);
    // What a read would find now, without taking it: the kept text and, on
    // a plain connection, what waits on the descriptor; at most `maxBytes`.
    std::string peek(std::size_t maxBytes);
    // Exactly `count` bytes within `timeoutMs` (negative: no limit); no
    // more than those are taken from the connection.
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
    // Asks the system to probe an idle connection: after `idleS` seconds
    // without traffic, every `intervalS` seconds, and to fail it after
    // `count` probes go unanswered. A peer that vanished without closing
    // (a power cut, a cable pulled) is then found dead.
    void keepAlive(int idleS, int intervalS, int count);
    // Sends what is written at once instead of holding a short write until
    // the peer acknowledges the last one. An engine link writes each object
    // in one go and waits for its answer: held back, the second of two
    // objects written in a row would wait for the peer's delayed
    // acknowledgement (some 40 ms on Linux).
    void noDelay();
    sockaddr_in const& peer() const { return peerAddress; }

    // Logs why a descriptor was closed, from the events of its last poll.
    static void logCloseReason(short revents, int closedFd);
    // Polls the one descriptor of `watched` for its events and stores what
    // came back in its revents; the poll result. The poll itself works on a
    // local array: handed the address of a member pollfd, GCC's access
    // checks take it for the address of its first field and warn.
    static int pollOne(pollfd& watched, int ms);

private:
    friend class ListenerSocket;

    using Clock = std::chrono::steady_clock;
    enum class Drained { NoMore, Closed, Failed };

    // Reads what is readable now and appends it to `out`, stopping once
    // `out` holds `limit` bytes or the deadline has passed (more stays
    // unread). Bytes TLS has already decrypted are always taken, so that a
    // poll of the descriptor tells whether more is waiting.
    Drained drain(std::string& out, std::size_t limit, Clock::time_point deadline = Clock::time_point::max());
    bool tlsHasBytes() const;
    // Polls for `events` up to `ms` (negative: no limit); the poll result.
    int pollFor(short events, int ms);
    void ensureBuffer();
    // Moves the kept text into `out`, at most `limit` bytes of it.
    void takePending(std::string& out, std::size_t limit = SIZE_MAX);
    // Keeps what `out` holds beyond `limit` (TLS decrypts whole records) for
    // the next read.
    void keepBeyond(std::string& out, std::size_t limit);
    // Splits at the first `terminator`: true when found.
    bool splitAt(std::string& out, std::string const& terminator);

    pollfd pfd{-1, 0, 0};
    sockaddr_in peerAddress{};
    // Bytes one read takes at most: a 16 KiB piece of a transfer comes in
    // one or two reads instead of seventeen.
    std::uint64_t bufferSize = 16384;
    std::string pendingText;
    std::unique_ptr<char[]> readBuffer;
    std::unique_ptr<TlsSession> tls;
    bool dead = false;
};

} // namespace qv2core
