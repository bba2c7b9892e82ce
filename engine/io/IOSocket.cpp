/*
 * Opens, secures, reads, writes and closes non-blocking TCP connections, plain or through mbedTLS.
 * Waiting goes through pollFor, which also counts bytes that TLS has already decrypted, and the
 * text reads gather input with drain. What a read takes beyond its caller's limit goes into
 * pendingText, which later reads must empty before they touch the descriptor, or bytes would come
 * out of order. During a TLS handshake the descriptor belongs to the session; afterwards pfd.fd is
 * a copy used for polling, and the session closes it. Failures found on the way end in
 * close(true), which marks the socket dead.
 */
#include "engine/io/IOSocket.h"

#include "engine/io/TlsSession.h"
#include "engine/value/DebugLog.h"

#include <mbedtls/debug.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <mutex>

namespace qv2core {
namespace {

using Clock = std::chrono::steady_clock;

// Guards trustPath, which one thread may set while another starts a handshake. A new path affects
// later handshakes only, since startTLS parses the file anew for its own session.
std::mutex trustLock;
std::string trustPath = IOSocket::SystemTrustFile;

// The one cipher suite a client offers: ECDHE-RSA with AES-128-GCM.
int const ClientSuites[] = {MBEDTLS_TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256, 0};

// Whole milliseconds until the deadline, rounded down and never negative: 0.9 ms left gives 0. The
// floor matters because poll takes a negative wait as "no limit".
int msLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Tells a read or write that merely found nothing to do, or was interrupted, from a real failure.
// The socket stays open in these cases and the caller may try again.
bool noDataNow(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// Reads the flags first and adds to them, since F_SETFL replaces the whole set.
bool setNonBlocking(int fd)
{
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The callback mbedTLS calls for its debug output. The directory is cut from the file name and one
// trailing newline from the text: level 3 text "=> handshake" from library/ssl_tls.c at 42 becomes
// "[MbedTLS] ssl_tls.c:42:  |3|   => handshake".
void my_debug(void*, int level, char const* file, int line, char const* text)
{
    if (!debugLog.load(std::memory_order_relaxed))
        return;
    std::string name = file ? file : "";
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    std::string prefix = name.find("psa") != std::string::npos ? "[PSA] " : "[MbedTLS] ";
    std::string message = text ? text : "";
    if (!message.empty() && message.back() == '\n')
        message.pop_back();
    debugLine(prefix + name + ":" + std::to_string(line) + ":  |" + std::to_string(level) + "|   " + message);
}

} // namespace

IOSocket::IOSocket() = default;

// Any negative value is stored as -1, the one mark of "no connection". The descriptor's flags are
// left as they are, so it must already be non-blocking: drain reads until nothing waits, and on a
// blocking descriptor that last read would hang.
IOSocket::IOSocket(int descriptor)
{
    pfd.fd = descriptor < 0 ? -1 : descriptor;
    if (pfd.fd >= 0)
        ensureBuffer();
}

IOSocket::IOSocket(IOSocket&& other) noexcept
    : pfd(other.pfd), peerAddress(other.peerAddress), bufferSize(other.bufferSize),
      pendingText(std::move(other.pendingText)), readBuffer(std::move(other.readBuffer)), tls(std::move(other.tls)),
      dead(other.dead)
{
    // Without this both objects would own the descriptor, and the destructor of the moved-from one
    // would close it under the new owner.
    other.pfd.fd = -1;
    // A moved-from string is valid but its content is unspecified, so it is emptied explicitly.
    other.pendingText.clear();
}

IOSocket& IOSocket::operator=(IOSocket&& other) noexcept
{
    if (this == &other)
        return *this;
    // The connection held so far must be closed before its fields are overwritten, or its
    // descriptor would leak.
    close(false);
    pfd = other.pfd;
    peerAddress = other.peerAddress;
    bufferSize = other.bufferSize;
    pendingText = std::move(other.pendingText);
    readBuffer = std::move(other.readBuffer);
    tls = std::move(other.tls);
    dead = other.dead;
    other.pfd.fd = -1;
    other.pendingText.clear();
    return *this;
}

IOSocket::~IOSocket()
{
    close(false);
}

void IOSocket::setTrustFile(std::string path)
{
    std::lock_guard guard(trustLock);
    trustPath = std::move(path);
}

std::string IOSocket::trustFile()
{
    std::lock_guard guard(trustLock);
    return trustPath;
}

// close frees the buffer, so read(int) calls this before it fills it. A closed socket holds no
// buffer memory.
void IOSocket::ensureBuffer()
{
    if (!readBuffer)
        readBuffer = std::make_unique<char[]>(bufferSize);
}

// ------------------------------------------------------------- connecting

IOSocket IOSocket::connectTCP(std::string const& host, unsigned port, unsigned timeoutMs)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // inet_pton returns 1 only for a dotted address, so such a host never reaches the resolver.
    // Any other text is looked up as a name.
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
            debugLine("Could not resolve host");
            return IOSocket();
        }
        // Only the address is taken from the first result; the port set above stays. The cast
        // holds because the hints ask for AF_INET alone, and the copy must come before the list is
        // freed.
        address.sin_addr = reinterpret_cast<sockaddr_in const*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
        char dotted[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
        debugLine(host + " is " + dotted);
    }
    return connectTCP(address, timeoutMs);
}

IOSocket IOSocket::connectTCP(sockaddr_in address, unsigned timeoutMs)
{
    IOSocket socket;
    socket.peerAddress = address;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::cerr << "Could not create a socket: " << std::strerror(errno) << "\n";
        return socket;
    }
    // The socket owns the descriptor from here on, so the failure paths below only need close.
    socket.pfd.fd = fd;
    if (!setNonBlocking(fd)) {
        debugLine("Client socket to nonblock failed");
        socket.close(false);
        return socket;
    }
    socket.ensureBuffer();
    if (timeoutMs == 0)
        return socket;

    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int error = 0;
    if (::connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) {
        // An immediate success leaves error at 0 and skips the wait. An interrupted connect is
        // handled like EINPROGRESS, because the system carries on with the attempt and a second
        // connect is not needed.
        error = errno;
        if (error == EINPROGRESS || error == EINTR) {
            // The connection completes in the background; poll says when.
            int ready;
            do
                ready = socket.pollFor(POLLOUT, msLeft(deadline));
            while (ready < 0 && errno == EINTR && msLeft(deadline) > 0);
            if (ready <= 0) {
                debugLine("Failed to connect in " + std::to_string(timeoutMs) + " milliseconds");
                socket.close(false);
                return socket;
            }
            // Poll reports the socket writable after a refused connection too, so only SO_ERROR
            // tells how the attempt ended. It overwrites EINPROGRESS with 0 on success or with the
            // real cause, such as ECONNREFUSED.
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
        }
    }
    if (error != 0 && error != EISCONN) {
        debugLine(std::string("Failed to connect:") + std::strerror(error) + "(" + std::to_string(error) + ")");
        socket.close(false);
        return socket;
    }
    debugLine("Connected to remote with fd " + std::to_string(fd));
    return socket;
}

IOSocket IOSocket::connectSSL(std::string const& host, unsigned port, unsigned timeoutMs, unsigned bufferSize)
{
    if (timeoutMs == 0)
        timeoutMs = DefaultTlsTimeoutMs;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    debugLine("Connecting to " + host + ":" + std::to_string(port));
    IOSocket socket = connectTCP(host, port, timeoutMs);
    if (socket.fd() < 0)
        return socket;
    // Connecting and the handshake share one budget: of 10000 ms, a connect that took 300 leaves
    // about 9700 for TLS. At least 1 ms is passed on. A failure returns a fresh socket, so
    // wasDead() is false on it.
    if (!socket.startTLS(host, static_cast<unsigned>(std::max(1, msLeft(deadline)))))
        return IOSocket();
    if (bufferSize != 0)
        socket.bufferSize = bufferSize;
    socket.ensureBuffer();
    return socket;
}

bool IOSocket::startTLS(std::string const& host, unsigned timeoutMs)
{
    if (pfd.fd < 0 || tls)
        return false;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto session = std::make_unique<TlsSession>();
    // Valid only while pfd still owns the descriptor. Once the session has it, pfd.fd is -1 and
    // close would return before setting the dead flag, which is why a failed handshake sets it by
    // hand.
    auto fail = [this] {
        close(true);
        return false;
    };
    if (!session->seed("quorvel tls client"))
        return fail();
    int result = mbedtls_ssl_config_defaults(&session->config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                             MBEDTLS_SSL_PRESET_DEFAULT);
    if (result != 0) {
        std::cerr << "mbedtls_ssl_config defaults returned " << -result << "\n";
        return fail();
    }
    // mbedTLS keeps the pointer and does not copy the list, so the array must outlive the
    // configuration. The zero ends the list.
    mbedtls_ssl_conf_ciphersuites(&session->config, ClientSuites);
    // Major 3, minor 3 is the protocol number of TLS 1.2. The same value as minimum and maximum
    // pins the version.
    mbedtls_ssl_conf_min_version(&session->config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_max_version(&session->config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);

    // Verification is required; without a trusted authority nothing verifies.
    std::string trust = trustFile();
    // The parser returns a positive count when only some certificates of a bundle are unreadable,
    // so its result alone does not mean failure. The test below asks instead whether at least one
    // certificate was loaded.
    mbedtls_x509_crt_parse_file(&session->trust, trust.c_str());
    if (session->trust.raw.p == nullptr) {
        std::cerr << "No trusted certificate authorities in " << trust << "\n";
        return fail();
    }
    mbedtls_ssl_conf_authmode(&session->config, MBEDTLS_SSL_VERIFY_REQUIRED);
    mbedtls_ssl_conf_ca_chain(&session->config, &session->trust, nullptr);
    mbedtls_ssl_conf_rng(&session->config, mbedtls_ctr_drbg_random, &session->random);
    mbedtls_ssl_conf_dbg(&session->config, my_debug, nullptr);
    result = mbedtls_ssl_setup(&session->ssl, &session->config);
    if (result != 0) {
        std::cerr << "mbedtls_ssl_setup returned " << -result << "\n";
        return fail();
    }
    // The name is sent to the server as SNI and is also the one its certificate is checked
    // against, so it has to be set before the handshake.
    mbedtls_ssl_set_hostname(&session->ssl, host.c_str());

    // Plain text that came before the handshake is not the server's answer
    // to anything said over TLS: it is dropped, never read as such.
    pendingText.clear();
    // Ownership moves to the session before the handshake. With pfd.fd at -1, an early return lets
    // the session alone close the descriptor; two owners could close a number the system has
    // already given to another connection.
    session->net.fd = pfd.fd;
    pfd.fd = -1;
    mbedtls_ssl_set_bio(&session->ssl, &session->net, my_net_send, my_net_recv, nullptr);
    debugLine("performing TLS handshake");
    result = tlsHandshake(*session, deadline);
    if (result != 0) {
        std::cerr << "mbedtls_ssl_handshake returned " << tlsErrorText(result) << "\n";
        dead = true;
        return false; // the session closes the descriptor
    }
    debugLine("Handshake finished");
    // The handshake succeeded, so pfd gets the descriptor back for polling. It does not own it
    // now: close skips its own ::close when a TLS session was present.
    pfd.fd = session->fd();
    tls = std::move(session);
    ensureBuffer();
    return true;
}

bool IOSocket::acceptTLS(std::shared_ptr<TlsIdentity const> identity, unsigned timeoutMs)
{
    if (pfd.fd < 0 || tls || !identity)
        return false;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto session = std::make_unique<TlsSession>();
    // The configuration below stores pointers to the certificate and key, not copies. Holding the
    // shared identity in the session keeps them alive as long as the connection, even if the
    // listener drops its own reference.
    session->identity = std::move(identity);
    auto fail = [this](std::string const& why) {
        debugLine(why);
        close(true);
        return false;
    };
    // Each connection draws from a generator of its own, so none is
    // re-seeded while another connection uses it.
    if (!session->seed("quorvel tls listener"))
        return fail("Failed to initialize DRBG");
    int result = mbedtls_ssl_config_defaults(&session->config, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                                             MBEDTLS_SSL_PRESET_DEFAULT);
    if (result != 0)
        return fail("Failed to set SSL defaults");
    mbedtls_ssl_conf_min_version(&session->config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_max_version(&session->config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    // The server does not ask the client for a certificate, so a successful handshake says nothing
    // about who the client is.
    mbedtls_ssl_conf_authmode(&session->config, MBEDTLS_SSL_VERIFY_NONE);
    mbedtls_ssl_conf_rng(&session->config, mbedtls_ctr_drbg_random, &session->random);
    // mbedTLS takes non-const pointers here, while the identity is shared as const between
    // connections; hence the casts.
    result = mbedtls_ssl_conf_own_cert(&session->config, const_cast<mbedtls_x509_crt*>(&session->identity->certificate),
                                       const_cast<mbedtls_pk_context*>(&session->identity->key));
    if (result != 0) {
        std::cerr << "Failed to load certs: " << tlsErrorText(result) << "\n";
        return fail("Failed to load certs");
    }
    if (mbedtls_ssl_setup(&session->ssl, &session->config) != 0)
        return fail("SSL setup failed");
    mbedtls_ssl_set_bio(&session->ssl, &session->net, my_net_send, my_net_recv, nullptr);
    pendingText.clear();
    session->net.fd = pfd.fd; // from here on the session owns the descriptor
    pfd.fd = -1;
    result = tlsHandshake(*session, deadline);
    if (result == MBEDTLS_ERR_SSL_TIMEOUT)
        std::cerr << "SSL handshake timed out\n";
    else if (result != 0)
        std::cerr << "SSL handshake failed with error code " << tlsErrorText(result) << "\n";
    if (result != 0) {
        dead = true;
        return false; // the session closes the descriptor
    }
    debugLine("SSL handshake successful");
    pfd.fd = session->fd();
    tls = std::move(session);
    dead = false;
    ensureBuffer();
    return true;
}

// The two times and the count add up: with 60, 10 and 5, a vanished peer is found after about 60 +
// 5 × 10 = 110 seconds. The results are not tested, so an option the system refuses leaves the
// connection usable without it.
void IOSocket::keepAlive(int idleS, int intervalS, int count)
{
    int fd = getSocketFd();
    if (fd < 0)
        return;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleS, sizeof idleS);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalS, sizeof intervalS);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

void IOSocket::noDelay()
{
    int fd = getSocketFd();
    if (fd < 0)
        return;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// ---------------------------------------------------------------- writing

std::uint64_t IOSocket::write(std::string const& data, int timeoutMs)
{
    if (!isOpen())
        return 0;
    // The deadline is tested after a write attempt, not before the first one. A time-out of 0
    // therefore still sends what the socket accepts at once and then stops.
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::uint64_t written = 0;
    short events = POLLOUT;
    while (written < data.size()) {
        int wait = timeoutMs < 0 ? -1 : msLeft(deadline);
        int ready = pollFor(events, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        // Poll returned, but with an error or hang-up instead of the event asked for.
        if (!(pfd.revents & events)) {
            debugLine("If outgoing data event is not detected, close socket and return offset");
            close(true);
            break;
        }
        char const* rest = data.data() + written;
        std::size_t size = data.size() - written;
        std::int64_t n;
        events = POLLOUT;
        if (tls) {
            int result = mbedtls_ssl_write(&tls->ssl, reinterpret_cast<unsigned char const*>(rest), size);
            // TLS may need to read before it can go on writing, so the next poll waits for the
            // direction it names. With n at 0 the same pointer and size are passed again, as
            // mbedTLS requires when a write is repeated.
            if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE) {
                events = result == MBEDTLS_ERR_SSL_WANT_READ ? POLLIN : POLLOUT;
                n = 0;
            } else {
                if (result < 1)
                    std::cerr << "mbedtls_ssl_write failed with error " << -result << "\n";
                n = result < 0 ? -1 : result;
            }
        } else {
            n = ::send(pfd.fd, rest, size, MSG_NOSIGNAL);
            if (n < 0 && noDataNow(errno))
                n = 0;
        }
        if (n < 0) {
            debugLine("Unexpected write error on socket " + std::to_string(pfd.fd));
            close(true);
            break;
        }
        written += static_cast<std::uint64_t>(n);
        if (timeoutMs >= 0 && written < data.size() && msLeft(deadline) == 0)
            break;
    }
    // Counts the bytes that the system or the TLS layer accepted, which is no proof that the peer
    // received them. After a failure it still holds what was accepted before it.
    return written;
}

// ---------------------------------------------------------------- reading

std::int64_t IOSocket::read(int count)
{
    if (pfd.fd < 0 || count <= 0) {
        errno = EBADF;
        return -1;
    }
    ensureBuffer();
    // A count above bufferSize is cut down to it, so one call may return less than asked even when
    // more is waiting.
    auto size = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), bufferSize));
    if (!tls)
        return ::recv(pfd.fd, readBuffer.get(), size, 0);
    int n = mbedtls_ssl_read(&tls->ssl, reinterpret_cast<unsigned char*>(readBuffer.get()), size);
    if (n > 0)
        return n;
    if (n == 0 || n == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
        return 0;
    // Typically only part of a TLS record has arrived. Reporting it as EAGAIN lets drain treat
    // plain and TLS connections alike.
    if (n == MBEDTLS_ERR_SSL_WANT_READ || n == MBEDTLS_ERR_SSL_WANT_WRITE) {
        errno = EAGAIN;
        return -1;
    }
    debugLine("mbedtls_ssl_read failed with error " + tlsErrorText(n));
    // Set after the log call, which may itself change errno; drain and its callers judge the
    // failure by this value.
    errno = n == MBEDTLS_ERR_NET_CONN_RESET ? ECONNRESET : EIO;
    return -1;
}

bool IOSocket::tlsHasBytes() const
{
    return tls && mbedtls_ssl_get_bytes_avail(&tls->ssl) > 0;
}

// Appends to out, so text already there counts towards the limit. TLS may overshoot: with limit
// 100, 90 bytes in out and a decrypted record of 500, it reads 10, then the remaining 490, and
// ends with 590. The caller must move the excess into pendingText, through keepBeyond or by its
// own split.
IOSocket::Drained IOSocket::drain(std::string& out, std::size_t limit, Clock::time_point deadline)
{
    for (;;) {
        bool decrypted = tlsHasBytes();
        if (!decrypted && (out.size() >= limit || (deadline != Clock::time_point::max() && Clock::now() >= deadline)))
            return Drained::NoMore;
        // Below the limit no more than the rest of it is asked for, so a
        // plain read never takes a byte beyond it.
        std::size_t want = out.size() < limit ? std::min<std::size_t>(limit - out.size(), bufferSize) : bufferSize;
        std::int64_t n = read(static_cast<int>(want));
        if (n > 0) {
            out.append(readBuffer.get(), static_cast<std::size_t>(n));
            // A plain read that took less than it asked for emptied what the
            // socket held: asking again would only meet its end of data.
            if (!tls && static_cast<std::size_t>(n) < want)
                return Drained::NoMore;
            continue;
        }
        if (n == 0)
            return Drained::Closed;
        return noDataNow(errno) ? Drained::NoMore : Drained::Failed;
    }
}

// Without the shortcut, a poll could wait for the peer while the rest of a decrypted record sits
// in memory, since the descriptor no longer shows it as readable.
int IOSocket::pollFor(short events, int ms)
{
    pfd.events = events;
    pfd.revents = 0;
    // Bytes that TLS has decrypted already wait in memory, not on the socket.
    if ((events & POLLIN) && tlsHasBytes()) {
        pfd.revents = POLLIN;
        return 1;
    }
    return pollOne(pfd, ms);
}

int IOSocket::pollOne(pollfd& watched, int ms)
{
    pollfd polled[1] = {watched};
    int const ready = ::poll(polled, std::size(polled), ms);
    // The events stay in pfd after the call, because close passes them to logCloseReason.
    watched.revents = polled[0].revents;
    return ready;
}

// Replaces what out held, unlike drain, which appends. The text reads rely on this to start with
// nothing but kept text.
void IOSocket::takePending(std::string& out, std::size_t limit)
{
    if (pendingText.size() <= limit) {
        out = std::move(pendingText);
        pendingText.clear();
        return;
    }
    out.assign(pendingText, 0, limit);
    pendingText.erase(0, limit);
}

void IOSocket::keepBeyond(std::string& out, std::size_t limit)
{
    if (out.size() <= limit)
        return;
    // Goes in front, because bytes in out arrived before anything still kept. With limit 4,
    // "abcdef" leaves "abcd" in out and "ef" kept.
    pendingText.insert(0, out, limit);
    out.resize(limit);
}

bool IOSocket::splitAt(std::string& out, std::string const& terminator)
{
    std::size_t at = out.find(terminator);
    if (at == std::string::npos)
        return false;
    // Overwrites pendingText, so the caller must have taken all of it first, as the terminator
    // read does. The tail is copied before the resize cuts it off: "ab;cd" split at ";" gives "ab"
    // and keeps "cd".
    pendingText.assign(out, at + terminator.size());
    out.resize(at);
    return true;
}

// Running out of time is not a failure: true may come with an empty out. On an open socket a
// duration of 0 skips the loop and returns just the kept text.
bool IOSocket::readMs(std::string& out, unsigned durationMs, std::size_t maxBytes)
{
    takePending(out, maxBytes);
    if (out.size() >= maxBytes)
        return true;
    if (!isOpen())
        return !out.empty();
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(durationMs);
    for (int wait = static_cast<int>(durationMs); wait > 0; wait = msLeft(deadline)) {
        int ready = pollFor(POLLIN, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            close(true);
            return !out.empty();
        }
        // The loop header computes the remaining time anew, so a poll that ended early is repeated
        // and a spent duration ends the loop.
        if (ready == 0)
            continue;
        if (!(pfd.revents & POLLIN)) {
            debugLine("If incoming data event is not detected, close socket and return false");
            close(true);
            return false;
        }
        Drained end = drain(out, maxBytes, deadline);
        keepBeyond(out, maxBytes);
        if (end != Drained::NoMore) {
            if (end == Drained::Failed)
                debugLine(std::string("Unexpected read error on socket ") + std::to_string(pfd.fd) + ": " +
                          std::strerror(errno));
            // The peer is gone: waiting out the duration would only spin.
            close(true);
            return !out.empty();
        }
        if (out.size() >= maxBytes)
            return true;
    }
    return true;
}

bool IOSocket::read(std::string& out, std::size_t maxBytes)
{
    if (!pendingText.empty()) {
        // Kept text is readable now, whatever the descriptor says; a close
        // is reported by the call after it.
        takePending(out, maxBytes);
        if (pfd.fd >= 0 && out.size() < maxBytes && drain(out, maxBytes) == Drained::Failed)
            close(true);
        keepBeyond(out, maxBytes);
        return true;
    }
    if (pfd.fd < 0) {
        debugLine("socket not open");
        return false;
    }
    // No byte may be taken, so the answer is only whether a read would find something.
    if (maxBytes == 0)
        return canRead();
    // The first read itself tells whether anything waits: callers read when
    // their own poll or the host's loop found the descriptor readable, and a
    // poll before the read would cost a second system call for every chunk.
    std::size_t const want = std::min<std::size_t>(maxBytes, bufferSize);
    std::int64_t const n = read(static_cast<int>(want));
    // The socket stays open here, while the failure below closes it. A caller that gets false can
    // tell the two apart by fd().
    if (n < 0 && noDataNow(errno))
        return false;
    if (n <= 0) {
        if (n < 0)
            debugLine(std::string("READ ERRRORROR: ") + std::strerror(errno));
        close(true);
        return false;
    }
    out.assign(readBuffer.get(), static_cast<std::size_t>(n));
    // A plain read that took less than it asked for emptied the socket.
    if (!tls && static_cast<std::size_t>(n) < want)
        return true;
    Drained end = drain(out, maxBytes);
    keepBeyond(out, maxBytes);
    if (end == Drained::Failed)
        debugLine(std::string("READ ERRRORROR: ") + std::strerror(errno));
    // Bytes that came just before the close or failure are still delivered;
    // the next call reports the end.
    if (end != Drained::NoMore)
        close(true);
    return true;
}

bool IOSocket::read(std::string& out, std::string const& terminator, unsigned timeoutMs, std::size_t maxBytes)
{
    if (!isOpen())
        return false;
    // Enough to hold the longest text allowed and its terminator: what
    // reaches this size without them is too long.
    std::size_t const enough = maxBytes + terminator.size();
    // With maxBytes 10 and a two-byte terminator, enough is 12. A terminator at offset 10 is
    // accepted, one at 11 is too late, and 12 bytes without any are refused. Offsets beyond the
    // limit can occur because kept text and TLS records may exceed enough.
    auto tooLong = [&] {
        std::size_t at = out.find(terminator);
        return at == std::string::npos ? out.size() >= enough : at > maxBytes;
    };
    auto refuse = [&] {
        std::cerr << "More than " << maxBytes << " bytes came before the terminator\n";
        return false;
    };
    takePending(out);
    // Must run before splitAt, which would accept a terminator at any offset. A refused text stays
    // in out and is not put back into pendingText.
    if (tooLong())
        return refuse();
    if (splitAt(out, terminator))
        return true;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int ready = pollFor(POLLIN, msLeft(deadline));
        if (ready < 0 && errno != EINTR) {
            close(true);
            return false;
        }
        if (ready > 0) {
            if (!(pfd.revents & POLLIN)) {
                close(true);
                return false;
            }
            Drained end = drain(out, enough, deadline);
            // The text is judged before the end of the connection is handled, so a full line that
            // arrives together with the peer's close is still returned as success. The socket is
            // closed by then and the next call fails.
            bool refused = tooLong();
            bool found = !refused && splitAt(out, terminator);
            if (end != Drained::NoMore) {
                if (end == Drained::Failed)
                    std::cerr << "Read error:" << std::strerror(errno) << "\n";
                close(true);
            }
            if (refused)
                return refuse();
            if (found)
                return true;
            if (end != Drained::NoMore)
                return false;
        }
        if (msLeft(deadline) == 0)
            return false;
    }
}

bool IOSocket::read(std::string& out, std::uint64_t count, int timeoutMs)
{
    // Kept text alone can satisfy the read, even after the socket was closed. A count of 0
    // succeeds at once with an empty out.
    if (pendingText.size() >= count) {
        out.assign(pendingText, 0, count);
        pendingText.erase(0, count);
        return true;
    }
    takePending(out);
    if (!isOpen())
        return false;
    // The maximum time point stands for "no limit", and drain skips its clock test for it. msLeft
    // must not be called with it, since that many milliseconds do not fit an int; the tests of
    // timeoutMs below prevent this.
    Clock::time_point deadline = timeoutMs < 0 ? Clock::time_point::max()
                                               : Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto const want = static_cast<std::size_t>(count);
    for (;;) {
        int ready = pollFor(POLLIN, timeoutMs < 0 ? -1 : msLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            if (ready < 0)
                close(true);
            return false;
        }
        if (!(pfd.revents & POLLIN)) {
            debugLine("If incoming data event is not detected, close socket and return false 2");
            close(true);
            return false;
        }
        Drained end = drain(out, want, deadline);
        if (out.size() >= want) {
            // Only TLS, which decrypts whole records, can have read beyond.
            pendingText.assign(out, want);
            out.resize(want);
            if (end != Drained::NoMore)
                close(true);
            return true;
        }
        // The connection ended short of the count. The bytes that did arrive stay in out and are
        // not kept for a later read.
        if (end != Drained::NoMore) {
            debugLine("Unexpected read error on socket " + std::to_string(pfd.fd));
            close(true);
            return false;
        }
        if (timeoutMs >= 0 && msLeft(deadline) == 0)
            return false;
    }
}

// A TLS connection shows its kept text only, as nothing is decrypted for a peek. Otherwise the
// string is grown to receive the bytes directly and then trimmed: with 3 kept bytes, 4 waiting
// make 7, and a failed recv leaves the 3.
std::string IOSocket::peek(std::size_t maxBytes)
{
    std::string seen = pendingText.substr(0, maxBytes);
    if (tls || pfd.fd < 0 || seen.size() >= maxBytes)
        return seen;
    std::size_t const had = seen.size();
    seen.resize(maxBytes);
    ssize_t n = ::recv(pfd.fd, seen.data() + had, maxBytes - had, MSG_PEEK | MSG_DONTWAIT);
    seen.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    return seen;
}

// ----------------------------------------------------------------- health

bool IOSocket::canRead()
{
    if (pfd.fd < 0) {
        debugLine("socket not open");
        return false;
    }
    int ready = pollFor(POLLIN, 0);
    if (ready <= 0)
        return false;
    if (pfd.revents & POLLIN)
        return true;
    close(true);
    return false;
}

// Asks only about writing, so a full send buffer (poll result 0) counts as open. The events must
// equal POLLOUT exactly: an error or hang-up flag beside it closes the socket. A peer that has
// merely finished sending is not noticed here, only by a read.
bool IOSocket::isOpen()
{
    if (pfd.fd < 0)
        return false;
    pfd.events = POLLOUT;
    pfd.revents = 0;
    int ready = pollOne(pfd, 0);
    if (ready == 0 || (ready > 0 && pfd.revents == POLLOUT))
        return true;
    debugLine("CLOSING");
    close(true);
    return false;
}

int IOSocket::getSocketFd() const
{
    return tls ? tls->fd() : pfd.fd;
}

// ---------------------------------------------------------------- closing

void IOSocket::closeSSL()
{
    if (!tls)
        return;
    debugLine("Closing ssl");
    if (tls->fd() >= 0)
        mbedtls_ssl_close_notify(&tls->ssl);
    tls.reset(); // closes the descriptor
}

// Leaves pendingText alone, so text received before the end can still be read afterwards. Calling
// it again is harmless: with the descriptor at -1 it returns before the dead flag is changed, and
// the first reason stands.
void IOSocket::close(bool deadClose)
{
    int closedFd = pfd.fd;
    // Must be noted before closeSSL resets the session. The session has then closed the descriptor
    // already, and a second ::close could hit a number reused by another thread.
    bool hadTls = tls != nullptr;
    closeSSL();
    readBuffer.reset();
    if (closedFd < 0)
        return;
    if (!hadTls)
        ::close(closedFd);
    pfd.fd = -1;
    dead = deadClose;
    debugLine("socket " + std::to_string(closedFd) + " is closed");
    if (deadClose)
        logCloseReason(pfd.revents, closedFd);
}

// The flags can come together, and the first match wins: a hang-up with an error is logged as a
// disconnect. The last case covers failures that a read or write found without poll reporting any
// of these flags.
void IOSocket::logCloseReason(short revents, int closedFd)
{
    std::string number = std::to_string(closedFd);
    if (revents & POLLNVAL)
        debugLine("Socket " + number + " was not opened");
    else if (revents & POLLHUP)
        debugLine("Closing socket fd " + number + ", disconnected by remote");
    else if (revents & POLLERR)
        debugLine("Closing socket fd " + number + ", general error");
    else
        debugLine("Closing socket fd " + number + ", unknown error (read fail?)");
}

} // namespace qv2core
