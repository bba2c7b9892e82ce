/*
 * Carries UDP datagrams between sources and one target, and loses, doubles, delays or reorders
 * them on the way. The constructor opens the listening sockets and starts one thread, which alone
 * reads the sockets, fills the queue and sends from it; other threads reach it just through atomic
 * settings and counters. A datagram passes from receive through impair into a queue ordered by
 * departure time, and sendDue empties that queue. Answers take the same path back, so faults apply
 * in both directions.
 */
#include "bench/soak/DatagramRelay.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace qvsoak {

namespace {

// Larger than any datagram of the gate.
constexpr std::size_t DatagramRoom = 2048;
// How much longer a reordered datagram is held back than those after it.
constexpr int MinHoldBackMs = 5;
constexpr int MaxHoldBackMs = 40;

int boundSocket(in_addr address, bool shared, unsigned& port)
{
    // Non-blocking, because loop reads each socket until a read fails; a blocking socket would
    // hang the thread there.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    if (shared)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr = address;
    socklen_t size = sizeof bound;
    // The port in the address is still zero, so the system picks a free one at bind and
    // getsockname tells which.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(bound.sin_port);
    return fd;
}

std::uint64_t keyOf(sockaddr_in const& address)
{
    // The port fills the low 16 bits and the address the bits above, so no two sources share a
    // key. Both stay in network byte order, as keys are just compared.
    return (std::uint64_t{address.sin_addr.s_addr} << 16) | address.sin_port;
}

} // namespace

DatagramRelay::DatagramRelay(unsigned targetPort, std::string const& ownAddress, bool takesBroadcasts)
{
    target_.sin_family = AF_INET;
    target_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target_.sin_port = htons(static_cast<std::uint16_t>(targetPort));
    if (::inet_pton(AF_INET, ownAddress.c_str(), &ownAddress_) != 1)
        return;
    in_addr loopback{htonl(INADDR_LOOPBACK)};
    front_ = boundSocket(loopback, false, port_);
    if (takesBroadcasts)
        broadcasts_ = boundSocket(in_addr{htonl(INADDR_ANY)}, true, broadcastPort_);
    // Without every socket asked for, no thread starts and ready() stays false.
    ready_ = front_ >= 0 && (!takesBroadcasts || broadcasts_ >= 0);
    if (ready_)
        thread_ = std::thread(&DatagramRelay::loop, this);
}

DatagramRelay::~DatagramRelay()
{
    // The thread must end before the sockets close, since it polls and sends on them. Datagrams
    // still queued are discarded.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    for (int fd : {front_, broadcasts_})
        if (fd >= 0)
            ::close(fd);
    for (auto const& [key, fd] : sources_)
        ::close(fd);
}

bool DatagramRelay::chance(unsigned oneIn)
{
    // Zero is ruled out first, as the range 1 to 0 would be invalid; 1 hits every time.
    return oneIn != 0 && std::uniform_int_distribution<unsigned>(1, oneIn)(random_) == 1;
}

bool DatagramRelay::receive(int fd, sockaddr_in& sender, std::string& bytes)
{
    char buffer[DatagramRoom];
    socklen_t size = sizeof sender;
    ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &size);
    if (n < 0)
        return false;
    bytes.assign(buffer, static_cast<std::size_t>(n));
    return true;
}

int DatagramRelay::sourceSocket(sockaddr_in const& source)
{
    // A run makes few sources (an engine's sending socket, new with each
    // start): their sockets are kept to the end.
    auto known = sources_.find(keyOf(source));
    if (known != sources_.end())
        return known->second;
    unsigned port = 0;
    int fd = boundSocket(ownAddress_, false, port);
    if (fd < 0)
        return -1;
    sources_[keyOf(source)] = fd;
    sourceOf_[fd] = source;
    return fd;
}

void DatagramRelay::impair(Pending datagram)
{
    ++relayed_;
    if (dropped_ || chance(lossOneIn_)) {
        ++lost_;
        return;
    }
    // In order unless reordered on purpose: when a delay ends, what comes
    // next waits for what was held back before it.
    Clock::time_point due = std::max(Clock::now() + std::chrono::milliseconds(delayMs_.load()), lastInOrder_);
    // With the delay cut from 100 ms to 0, a datagram that came at 0 leaves at 100, and one that
    // came at 10 also waits until 100, behind it.
    lastInOrder_ = due;
    if (chance(duplicateOneIn_)) {
        ++duplicated_;
        queue_.emplace(due, datagram);
    }
    // The extra hold-back leaves lastInOrder_ alone, so later datagrams can overtake. A duplicate
    // queued above keeps the earlier time.
    if (chance(reorderOneIn_)) {
        ++reordered_;
        due += std::chrono::milliseconds(std::uniform_int_distribution<int>(MinHoldBackMs, MaxHoldBackMs)(random_));
    }
    queue_.emplace(due, std::move(datagram));
}

void DatagramRelay::sendDue()
{
    Clock::time_point now = Clock::now();
    while (!queue_.empty() && queue_.begin()->first <= now) {
        Pending const& datagram = queue_.begin()->second;
        // A datagram the socket cannot take now is lost, as on a network.
        ::sendto(datagram.from, datagram.bytes.data(), datagram.bytes.size(), MSG_NOSIGNAL,
                 reinterpret_cast<sockaddr const*>(&datagram.to), sizeof datagram.to);
        queue_.erase(queue_.begin());
    }
}

void DatagramRelay::loop()
{
    while (!stopping_) {
        // Built anew each pass, as sourceSocket may add sockets while the entries are walked;
        // those are polled from the next pass on.
        std::vector<pollfd> wait{{front_, POLLIN, 0}};
        if (broadcasts_ >= 0)
            wait.push_back({broadcasts_, POLLIN, 0});
        for (auto const& [fd, source] : sourceOf_)
            wait.push_back({fd, POLLIN, 0});
        Clock::time_point now = Clock::now();
        // The 20 ms cap bounds how long a stop request goes unnoticed when nothing arrives.
        Clock::time_point next = now + std::chrono::milliseconds(20);
        if (!queue_.empty())
            next = std::min(next, queue_.begin()->first);
        auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
        ::poll(wait.data(), wait.size(), static_cast<int>(std::max<long long>(timeout, 0)));
        for (pollfd const& entry : wait) {
            if (!(entry.revents & POLLIN))
                continue;
            sockaddr_in sender{};
            std::string bytes;
            while (receive(entry.fd, sender, bytes)) {
                auto answer = sourceOf_.find(entry.fd);
                if (answer != sourceOf_.end()) {
                    // The target's answer goes to its source from the
                    // relay's port.
                    impair({front_, answer->second, std::move(bytes)});
                    continue;
                }
                if (entry.fd == broadcasts_)
                    ++broadcastsHeard_;
                int own = sourceSocket(sender);
                if (own >= 0)
                    impair({own, target_, std::move(bytes)});
            }
        }
        sendDue();
    }
}

} // namespace qvsoak
