/*
 * Relays TCP connections over loopback on one background thread, which polls the listener and both
 * ends of every link. Bytes read from one socket pass through take() into a StreamFlow, and give()
 * sends them to the other socket once they are due. While the thread runs, links_ is used by it
 * alone, so it needs no lock. drop() and restore() only set an atomic flag that loop() and
 * accept() act on.
 */
#include "bench/soak/FaultProxy.h"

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

// TCP_NODELAY keeps the kernel from merging small pieces again. Call this after connecting:
// connectUpstream() needs a blocking connect to know its result at once.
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

// The address keeps port 0, so the kernel picks a free port and getsockname() reads it back. If a
// step fails, listener_ ends as -1, port_ stays 0 and no thread starts.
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
    // The thread must have ended before the links are closed here, or it could still use their
    // descriptors. Its poll() waits 5 ms at most, which keeps the join short.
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
    // `up` and `down` hold the same two sockets in swapped roles, so closing the pair in `up`
    // closes each once. The -1 left behind marks the link for removal in loop().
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
    link.up.bytes = std::make_unique<StreamFlow>(faults_, random_);
    link.down.bytes = std::make_unique<StreamFlow>(faults_, random_);
    links_.push_back(std::move(link));
    // Counted only once both sides are connected, so callers turned away during a drop do not pass
    // for reconnected ones in ProxyLink::end().
    ++connections_;
}

bool FaultProxy::take(Flow& flow)
{
    char buffer[65536];
    ssize_t n = ::recv(flow.from, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (n == 0)
        return false;
    flow.bytes->take(std::string(buffer, static_cast<std::size_t>(n)));
    return true;
}

bool FaultProxy::give(Flow& flow)
{
    int to = flow.to;
    return flow.bytes->give([to](std::string_view bytes) -> long {
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE. A full send buffer returns 0, so the link stays up.
        ssize_t n = ::send(to, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
        return static_cast<long>(n);
    });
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
                if (!flow->bytes->waiting())
                    continue;
                // POLLOUT is asked for only when bytes are due, as a writable socket would
                // otherwise wake poll() at once. Bytes due in 2 ms shorten the wait from 5 ms to
                // 2.
                if (flow->bytes->nextDue() <= now)
                    wait.push_back({flow->to, POLLOUT, 0});
                else
                    next = std::min(next, flow->bytes->nextDue());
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
                // Either direction failing ends the whole link, and the remaining steps are
                // skipped.
                alive = alive && take(*flow) && give(*flow);
            }
            if (!alive)
                close(link);
        }
        std::erase_if(links_, [](Link const& link) { return link.up.from < 0; });
    }
}

} // namespace qvsoak
