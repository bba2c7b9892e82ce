/*
 * Moves a listener forward one step per call, with its state held in pfd, tlsMode and identity.
 * accept does the work: it opens the socket on demand, checks it for a pending error, polls for a
 * caller and takes one. listenTCP and listenSSL build on it, and listenSSL adds the handshake on
 * the socket it was given. close() sets the descriptor back to -1, so the next call starts again
 * from loading and binding.
 */
#include "engine/io/ListenerSocket.h"

#include "engine/io/TlsSession.h"
#include "engine/value/DebugLog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <sstream>

namespace qv2core {
namespace {

// A caller gets this long to arrive per TLS listen call.
constexpr int TlsAcceptWaitMs = 1000;

bool readWhole(std::string const& path, std::string& text)
{
    // An empty file still gives true with an empty text; the parser then turns it down.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

} // namespace

ListenerSocket::~ListenerSocket()
{
    close(0);
}

bool ListenerSocket::open(unsigned port)
{
    // Checked before the cast to 16 bits, where 70000 would wrap to 4464.
    if (port == 0 || port > 0xFFFF)
        return false;
    debugLine("Opening a socket for listening");
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        debugLine("listenTCP failed to create socket");
        return false;
    }
    // Stored before bind and listen so that close() can release the descriptor when a later step
    // fails.
    pfd.fd = fd;
    listenAddress = {};
    listenAddress.sin_family = AF_INET;
    listenAddress.sin_port = htons(static_cast<std::uint16_t>(port));
    listenAddress.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!bindAddress.empty() && ::inet_pton(AF_INET, bindAddress.c_str(), &listenAddress.sin_addr) != 1) {
        std::cerr << "Not an IPv4 address to listen on: " << bindAddress << "\n";
        close(0);
        return false;
    }
    // Quick restarts on a port in TIME_WAIT; unlike port sharing, another
    // socket still cannot bind the port while this one listens.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr const*>(&listenAddress), sizeof listenAddress) != 0) {
        debugLine("failed to bind socket fd " + std::to_string(fd));
        close(errno);
        return false;
    }
    if (::listen(fd, backlog) != 0) {
        debugLine("failed to listen on socket fd " + std::to_string(fd));
        close(errno);
        return false;
    }
    debugLine("Socket " + std::to_string(fd) + " is listening on port " + std::to_string(port));
    return true;
}

bool ListenerSocket::listenTCP(IOSocket& client, unsigned port)
{
    return accept(client, port, false, 0);
}

bool ListenerSocket::accept(IOSocket& client, unsigned port, bool tls, int waitMs)
{
    // Changing between plain and TLS closes the listener, so an open TLS listener has an identity.
    // The port counts only while opening: a later call with another port stays on the first one.
    if (pfd.fd >= 0 && tlsMode != tls)
        close(0);
    tlsMode = tls;
    if (pfd.fd < 0) {
        if (tls) {
            if (!identity && !loadIdentity())
                return false;
            debugLine("BINDING");
        }
        if (!open(port))
            return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it. After a pending error this call gives up and the next one
    // opens a new socket.
    if (::getsockopt(pfd.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        debugLine("Failed to get socket options");
    } else if (error != 0) {
        debugLine("Error on socket,reopening");
        close(0);
        return false;
    }
    pfd.events = POLLIN;
    pfd.revents = 0;
    if (IOSocket::pollOne(pfd, waitMs) <= 0)
        return false;
    if (!(pfd.revents & POLLIN)) {
        debugLine("ERRRRORRR LISTENER SOCKET");
        close(1);
        return false;
    }
    sockaddr_in peer{};
    socklen_t peerSize = sizeof peer;
    // The listener is non-blocking, so a caller who left after the poll cannot stall this call.
    // Linux does not pass the flags on to an accepted socket, so they are given again.
    int fd = ::accept4(pfd.fd, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return false; // the caller left the queue again
    client = IOSocket(fd);
    client.peerAddress = peer;
    int one = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one) == 0)
        debugLine("Set keep alive ok");
    return true;
}

bool ListenerSocket::loadIdentity()
{
    // Filled locally and published only at the end, so a failed read or parse leaves identity as
    // it was.
    auto loaded = std::make_shared<TlsIdentity>();
    std::string certText, keyText;
    if (!readWhole(certFile, certText) || !readWhole(keyFile, keyText)) {
        std::cerr << "Failed to read the certificate or key file\n";
        return false;
    }
    debugLine("CERT size: " + std::to_string(certText.size()));
    debugLine("KEY size: " + std::to_string(keyText.size()));
    // mbedTLS wants the closing null of PEM text counted: a 1200-byte file is passed as 1201
    // bytes.
    int result = mbedtls_x509_crt_parse(&loaded->certificate, reinterpret_cast<unsigned char const*>(certText.c_str()),
                                        certText.size() + 1);
    if (result != 0) {
        std::cerr << "Failed to parse certificate: " << tlsErrorText(result) << "\n";
        return false;
    }
    result = mbedtls_pk_parse_key(&loaded->key, reinterpret_cast<unsigned char const*>(keyText.c_str()),
                                  keyText.size() + 1,
                                  keyPassword.empty() ? nullptr
                                                      : reinterpret_cast<unsigned char const*>(keyPassword.data()),
                                  keyPassword.size());
    if (result != 0) {
        std::cerr << "Failed to parse private key: " << tlsErrorText(result) << "\n";
        return false;
    }
    identity = std::move(loaded);
    return true;
}

bool ListenerSocket::listenSSL(IOSocket& client, unsigned port)
{
    if (!accept(client, port, true, TlsAcceptWaitMs))
        return false;
    debugLine("FD = " + std::to_string(client.fd()) + " ACCEPTED");
    return client.acceptTLS(identity, handshakeTimeoutMs);
}

void ListenerSocket::close(int reason)
{
    // Dropped even when no descriptor is open, so the next TLS open reads the files again.
    identity.reset();
    if (pfd.fd < 0)
        return;
    // Logged before the release, while the number still belongs to this socket.
    if (reason != 0)
        IOSocket::logCloseReason(pfd.revents, pfd.fd);
    ::close(pfd.fd);
    pfd.fd = -1;
}

} // namespace qv2core
