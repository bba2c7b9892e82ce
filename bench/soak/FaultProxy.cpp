#include "bench/soak/FaultProxy.h"

#include "engine/value/GateWire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qvsoak {

using Clock = std::chrono::steady_clock;

namespace {

constexpr auto PieceSpacing = std::chrono::microseconds(300);

void setQuick(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

int connectUpstream(unsigned port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

} // namespace

FaultProxy::FaultProxy(unsigned upstreamPort) : upstreamPort_(upstreamPort)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread(&FaultProxy::loop, this);
}

FaultProxy::~FaultProxy()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    for (Link& link : links_)
        close(link);
    if (listener_ >= 0)
        ::close(listener_);
}

void FaultProxy::close(Link& link)
{
    for (int fd : {link.up.from, link.up.to})
        if (fd >= 0)
            ::close(fd);
    link.up.from = link.up.to = link.down.from = link.down.to = -1;
}

void FaultProxy::accept()
{
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    // While the link is down a caller gets its connection closed at once,
    // as by a peer that is not there.
    int server = dropped_ ? -1 : connectUpstream(upstreamPort_);
    if (server < 0) {
        ::close(client);
        return;
    }
    setQuick(client);
    setQuick(server);
    Link link;
    link.up.from = link.down.to = client;
    link.up.to = link.down.from = server;
    links_.push_back(std::move(link));
    ++connections_;
}

void FaultProxy::corruptMarkers(Flow& flow, std::string& bytes)
{
    unsigned oneIn = corruptOneIn_;
    std::string_view marker = qv2core::gateMarkerBytes();
    std::string seen = flow.tail + bytes;
    if (oneIn != 0) {
        for (std::size_t at = seen.find(marker); at != std::string::npos; at = seen.find(marker, at + 1)) {
            // The marker's last byte is always among the new bytes.
            std::size_t last = at + marker.size() - 1 - flow.tail.size();
            if (std::uniform_int_distribution<unsigned>(1, oneIn)(random_) != 1)
                continue;
            bytes[last] = static_cast<char>(bytes[last] ^ std::uniform_int_distribution<int>(1, 255)(random_));
            ++corrupted_;
        }
    }
    flow.tail = seen.substr(seen.size() - std::min<std::size_t>(seen.size(), marker.size() - 1));
}

bool FaultProxy::take(Flow& flow)
{
    char buffer[65536];
    ssize_t n = ::recv(flow.from, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (n == 0)
        return false;
    std::string bytes(buffer, static_cast<std::size_t>(n));
    corruptMarkers(flow, bytes);
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(delayMs_.load());
    // Pieces never overtake what waits before them.
    if (!flow.queue.empty())
        due = std::max(due, flow.queue.back().due);
    unsigned chunk = chunk_;
    if (chunk == 0) {
        flow.queue.push_back({due, std::move(bytes)});
        return true;
    }
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t size = std::uniform_int_distribution<std::size_t>(1, chunk)(random_);
        size = std::min(size, bytes.size() - at);
        due += PieceSpacing;
        flow.queue.push_back({due, bytes.substr(at, size)});
        at += size;
    }
    return true;
}

bool FaultProxy::give(Flow& flow)
{
    Clock::time_point now = Clock::now();
    while (!flow.queue.empty() && flow.queue.front().due <= now) {
        std::string& bytes = flow.queue.front().bytes;
        ssize_t n = ::send(flow.to, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        bytes.erase(0, static_cast<std::size_t>(n));
        if (!bytes.empty())
            return true;
        flow.queue.pop_front();
        // Each piece goes in a write of its own.
        if (chunk_ != 0)
            break;
    }
    return true;
}

void FaultProxy::loop()
{
    while (!stopping_) {
        if (dropped_) {
            for (Link& link : links_)
                close(link);
            links_.clear();
        }
        std::vector<pollfd> wait;
        wait.push_back({listener_, POLLIN, 0});
        Clock::time_point now = Clock::now();
        auto next = now + std::chrono::milliseconds(5);
        for (Link& link : links_) {
            for (Flow* flow : {&link.up, &link.down}) {
                wait.push_back({flow->from, POLLIN, 0});
                if (flow->queue.empty())
                    continue;
                if (flow->queue.front().due <= now)
                    wait.push_back({flow->to, POLLOUT, 0});
                else
                    next = std::min(next, flow->queue.front().due);
            }
        }
        auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
        ::poll(wait.data(), wait.size(), static_cast<int>(std::max<long long>(timeout, 0)));
        if (wait[0].revents & POLLIN)
            accept();
        for (std::size_t i = 0; i < links_.size(); ++i) {
            Link& link = links_[i];
            bool alive = true;
            for (Flow* flow : {&link.up, &link.down}) {
                alive = alive && take(*flow) && give(*flow);
            }
            if (!alive)
                close(link);
        }
        std::erase_if(links_, [](Link const& link) { return link.up.from < 0; });
    }
}

} // namespace qvsoak
