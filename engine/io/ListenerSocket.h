#pragma once

#include "engine/io/IOSocket.h"

#include <netinet/in.h>
#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>

namespace qv2core {

struct TlsIdentity;

// A listening TCP endpoint. The first listen call opens it; every call
// accepts at most one connection into the socket the caller hands in, so
// an owner calls it from its own loop. The plain listen never waits; the
// TLS listen waits up to a second for a caller and then up to
// handshakeTimeoutMs for its handshake. A connection that fails its
// handshake is closed alone: the listener stays open.
class ListenerSocket {
public:
    ListenerSocket() = default;
    ListenerSocket(ListenerSocket const&) = delete;
    ListenerSocket& operator=(ListenerSocket const&) = delete;
    ~ListenerSocket();

    // True when `client` now holds a new connection (non-blocking, keep-alive
    // on, its peer address filled).
    bool listenTCP(IOSocket& client, unsigned port);
    // True when `client` now holds a TLS 1.2 connection whose handshake
    // completed. The certificate and key come from certFile and keyFile.
    bool listenSSL(IOSocket& client, unsigned port);
    // Accepts one caller into `client`, waiting up to `waitMs` for one, as a
    // plain connection. With `tls` the listener first loads its certificate
    // and key and leaves the caller's handshake to the owner
    // (IOSocket::acceptTLS with tlsIdentity()), which may run it on another
    // thread, so that a caller who never completes it holds no other.
    bool accept(IOSocket& client, unsigned port, bool tls, int waitMs);
    // The certificate and key a TLS listener presents; null before it opened.
    std::shared_ptr<TlsIdentity const> tlsIdentity() const { return identity; }
    // Closes the listening descriptor and drops its certificate (connections
    // already handed out keep theirs). A reason other than 0 is logged.
    void close(int reason);

    int fd() const { return pfd.fd; }

    // The local IPv4 address to listen on; empty: every address.
    std::string bindAddress;
    std::uint8_t backlog = 8;
    std::string certFile;
    std::string keyFile;
    std::string keyPassword;
    unsigned handshakeTimeoutMs = 5000;

private:
    // Binds and listens; false (and reported) when that fails.
    bool open(unsigned port);
    bool loadIdentity();

    pollfd pfd{-1, 0, 0};
    sockaddr_in listenAddress{};
    std::shared_ptr<TlsIdentity const> identity;
    bool tlsMode = false;
};

} // namespace qv2core
