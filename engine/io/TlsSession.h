#pragma once

// State of one TLS connection over mbed TLS, shared by the client sockets
// and the listening socket that hands out server-side connections. Private
// to engine/io.

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace qv2core {

// A server certificate and its key, loaded once per listener and kept alive
// by every connection that presents them.
struct TlsIdentity {
    mbedtls_x509_crt certificate;
    mbedtls_pk_context key;

    TlsIdentity();
    ~TlsIdentity();
    TlsIdentity(TlsIdentity const&) = delete;
    TlsIdentity& operator=(TlsIdentity const&) = delete;
};

struct TlsSession {
    mbedtls_ssl_context ssl;
    mbedtls_ssl_config config;
    // Its descriptor is the connection's; freeing the session closes it.
    mbedtls_net_context net;
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context random;
    // The authorities a client trusts.
    mbedtls_x509_crt trust;
    std::shared_ptr<TlsIdentity const> identity;

    TlsSession();
    ~TlsSession();
    TlsSession(TlsSession const&) = delete;
    TlsSession& operator=(TlsSession const&) = delete;

    // Seeds this session's own generator; false (and reported) on failure.
    bool seed(char const* personalisation);
    // Descriptor of the connection, -1 when there is none.
    int fd() const { return net.fd; }
};

// The transport functions given to mbed TLS: plain send and receive on the
// descriptor of the network context. A peer that has gone away fails the
// send instead of raising the broken-pipe signal, and an empty socket
// reports "want read" so that callers can wait on the descriptor.
int my_net_send(void* context, unsigned char const* bytes, std::size_t length);
int my_net_recv(void* context, unsigned char* bytes, std::size_t length);

// Runs the handshake on a non-blocking descriptor, waiting for it in poll
// until `deadline`. 0 on success, an mbed TLS error otherwise
// (MBEDTLS_ERR_SSL_TIMEOUT when the deadline passed).
int tlsHandshake(TlsSession& session, std::chrono::steady_clock::time_point deadline);

// "<code>: <mbed TLS error text>".
std::string tlsErrorText(int code);

} // namespace qv2core
