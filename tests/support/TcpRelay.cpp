#include "tests/support/TcpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace qvtest {
namespace {

constexpr int PollMs = 20;

sockaddr_in loopback(unsigned port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

TcpRelay::TcpRelay(unsigned targetPort) : targetPort_(targetPort)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listenFd_ >= 0)
            ::close(listenFd_);
        throw std::runtime_error("relay cannot listen");
    }
    port_ = ntohs(address.sin_port);
    worker_ = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay()
{
    stopping_.store(true);
    worker_.join();
    for (Pair const& pair : pairs_) {
        ::close(pair.client);
        ::close(pair.server);
    }
    ::close(listenFd_);
}

bool TcpRelay::forward(int from, int to)
{
    char chunk[65536];
    ssize_t got = ::recv(from, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got == 0)
        return false;
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    for (ssize_t sent = 0; sent < got;) {
        ssize_t put = ::send(to, chunk + sent, std::size_t(got - sent), MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        sent += put;
    }
    return true;
}

void TcpRelay::run()
{
    while (!stopping_.load()) {
        // While silent only new connections are taken; nothing moves.
        std::vector<pollfd> waits{{listenFd_, POLLIN, 0}};
        bool const silent = silent_.load();
        std::vector<Pair> polled;
        if (!silent)
            polled.swap(pairs_);
        for (Pair const& pair : polled) {
            waits.push_back({pair.client, POLLIN, 0});
            waits.push_back({pair.server, POLLIN, 0});
        }
        if (::poll(waits.data(), waits.size(), PollMs) <= 0) {
            pairs_.insert(pairs_.end(), polled.begin(), polled.end());
            continue;
        }
        if (waits[0].revents & POLLIN) {
            int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in target = loopback(targetPort_);
            if (client >= 0 && server >= 0 &&
                ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
                pairs_.push_back({client, server});
                accepted_.fetch_add(1);
            } else {
                if (client >= 0)
                    ::close(client);
                if (server >= 0)
                    ::close(server);
            }
        }
        for (std::size_t i = 0; i < polled.size(); ++i) {
            Pair const& pair = polled[i];
            pollfd const& client = waits[1 + 2 * i];
            pollfd const& server = waits[2 + 2 * i];
            bool alive = true;
            if (client.revents)
                alive = forward(pair.client, pair.server);
            if (alive && server.revents)
                alive = forward(pair.server, pair.client);
            if (alive) {
                pairs_.push_back(pair);
            } else {
                ::close(pair.client);
                ::close(pair.server);
            }
        }
    }
}

} // namespace qvtest
