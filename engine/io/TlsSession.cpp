#include "engine/io/TlsSession.h"

#include "engine/value/DebugLog.h"

#include <mbedtls/error.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <sys/socket.h>

namespace qv2core {

TlsIdentity::TlsIdentity()
{
    mbedtls_x509_crt_init(&certificate);
    mbedtls_pk_init(&key);
}

TlsIdentity::~TlsIdentity()
{
    mbedtls_pk_free(&key);
    mbedtls_x509_crt_free(&certificate);
}

TlsSession::TlsSession()
{
    mbedtls_ssl_init(&ssl);
    mbedtls_ssl_config_init(&config);
    mbedtls_net_init(&net);
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&random);
    mbedtls_x509_crt_init(&trust);
}

TlsSession::~TlsSession()
{
    mbedtls_ssl_free(&ssl);
    mbedtls_ssl_config_free(&config);
    mbedtls_net_free(&net);
    mbedtls_x509_crt_free(&trust);
    mbedtls_ctr_drbg_free(&random);
    mbedtls_entropy_free(&entropy);
}

bool TlsSession::seed(char const* personalisation)
{
    int result = mbedtls_ctr_drbg_seed(&random, mbedtls_entropy_func, &entropy,
                                       reinterpret_cast<unsigned char const*>(personalisation),
                                       std::strlen(personalisation));
    if (result != 0) {
        std::cerr << "mbedtls_ctr_drbg_seed returned " << -result << "\n";
        return false;
    }
    return true;
}

int my_net_send(void* context, unsigned char const* bytes, std::size_t length)
{
    int fd = static_cast<mbedtls_net_context*>(context)->fd;
    if (fd < 0)
        return MBEDTLS_ERR_NET_INVALID_CONTEXT;
    ssize_t sent = ::send(fd, bytes, length, MSG_NOSIGNAL);
    if (sent >= 0)
        return static_cast<int>(sent);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return MBEDTLS_ERR_SSL_WANT_WRITE;
    if (errno == EPIPE || errno == ECONNRESET)
        return MBEDTLS_ERR_NET_CONN_RESET;
    return MBEDTLS_ERR_NET_SEND_FAILED;
}

int my_net_recv(void* context, unsigned char* bytes, std::size_t length)
{
    int fd = static_cast<mbedtls_net_context*>(context)->fd;
    if (fd < 0)
        return MBEDTLS_ERR_NET_INVALID_CONTEXT;
    ssize_t got = ::recv(fd, bytes, length, 0);
    if (got >= 0)
        return static_cast<int>(got);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return MBEDTLS_ERR_SSL_WANT_READ;
    if (debugLog.load(std::memory_order_relaxed))
        debugLine(std::string("read failed: ") + std::strerror(errno) + ", errno = " + std::to_string(errno));
    if (errno == ECONNRESET)
        return MBEDTLS_ERR_NET_CONN_RESET;
    return MBEDTLS_ERR_NET_RECV_FAILED;
}

int tlsHandshake(TlsSession& session, std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    for (;;) {
        int result = mbedtls_ssl_handshake(&session.ssl);
        if (result == 0)
            return 0;
        if (result != MBEDTLS_ERR_SSL_WANT_READ && result != MBEDTLS_ERR_SSL_WANT_WRITE)
            return result;
        auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            return MBEDTLS_ERR_SSL_TIMEOUT;
        pollfd waitFor{session.fd(), static_cast<short>(result == MBEDTLS_ERR_SSL_WANT_READ ? POLLIN : POLLOUT), 0};
        int ready = ::poll(&waitFor, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            return MBEDTLS_ERR_NET_POLL_FAILED;
        if (ready == 0)
            return MBEDTLS_ERR_SSL_TIMEOUT;
    }
}

std::string tlsErrorText(int code)
{
    char text[100];
    mbedtls_strerror(code, text, sizeof text);
    char number[16];
    std::snprintf(number, sizeof number, "-0x%04X", static_cast<unsigned>(-code));
    return std::string(number) + ": " + text;
}

} // namespace qv2core
