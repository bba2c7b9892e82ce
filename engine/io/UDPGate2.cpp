#include "engine/io/UDPGate2.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/system/IOHandler.h"
#include "engine/system/Message.h"
#include "engine/system/NetInfo.h"
#include "engine/system/SecureRandom.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "engine/value/GateWire.h"
#include "engine/value/IOCon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

namespace qv2core {
namespace {

constexpr std::uint16_t UdpDefaultPort = 3334;
constexpr std::size_t WordSize = UdpEngineWordSize;
static_assert(WordSize == sizeof(std::uint64_t));
// Room for the largest packet of any engine's gate and the engine word.
constexpr std::size_t DatagramRoom = 1028 + WordSize;
// How often the receive loop looks whether the gate is still enabled.
constexpr int ReceivePollMs = 200;
constexpr unsigned NoNetworkPauseMs = 5000;
constexpr unsigned BindPauseMs = 1000;

bool isLoopback(std::uint32_t address)
{
    return (ntohl(address) >> 24) == 127;
}

int openUdpSocket(std::uint16_t bindPort, bool shared)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    if (shared)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0)
        std::cerr << "setsockopt failed\n";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(bindPort);
    if (::bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) {
        debugLine("failed to bind UDP socket fd " + std::to_string(fd));
        ::close(fd);
        return -1;
    }
    return fd;
}

// A log target over either UDP gate: the stream name pointed at the
// device's address, then the gate's log buffer for it.
std::streambuf* redirectLog(Gate& gate, UdpAddressBook& book, std::string const& target, std::ostream& stream,
                            unsigned int size, std::uint16_t port)
{
    PNewValue cfg = gate.member("cfg");
    std::string logHosts = cfg.contains("logHost") ? static_cast<std::string>(cfg["logHost"]) : std::string();
    std::optional<std::string> peer = book.pointLogTarget(target, logHosts, port);
    return peer ? gate.Gate::registerStream(*peer, stream, size) : nullptr;
}

// A received message teaches where its sender is.
void learnSender(UdpAddressBook& book, std::string const& peer, std::shared_ptr<IOObject> const& object)
{
    if (object && object->getUID() == MESSAGE)
        if (auto message = std::dynamic_pointer_cast<Message>(object))
            book.learn(message->getSenderString(), peer);
}

} // namespace

UDPGate2::UDPGate2() = default;

UDPGate2::~UDPGate2()
{
    running.store(false);
    pauseSignal.notify_all();
    wake.signal();
    if (receiveThread.joinable())
        receiveThread.join();
    closeSockets();
}

std::uint64_t UDPGate2::engineWord()
{
    static std::uint64_t const word = [] {
        std::uint64_t drawn = 0;
        while (drawn == 0)
            SecureRandom::fill(&drawn, sizeof drawn);
        return drawn;
    }();
    return word;
}

bool UDPGate2::isPrivate(std::uint32_t address)
{
    std::uint32_t host = ntohl(address);
    return (host >> 24) == 10 || (host >> 20) == ((172u << 4) | 1u) || (host >> 16) == ((192u << 8) | 168u) ||
           (host >> 16) == ((169u << 8) | 254u);
}

void UDPGate2::init(IOCon* from)
{
    ownSendThread = false;
    peerBufferSize = 1028;
    MultiGate::init(from);
    if (!from)
        member("cfg")["port"] = UdpDefaultPort;
}

PNewValue UDPGate2::enable()
{
    debugLine("Enabling UDP");
    PNewValue result = MultiGate::enable();
    if (result != Error::OK)
        return result;
    PNewValue cfg = member("cfg");
    port = cfg.contains("port") ? static_cast<std::uint16_t>(cfg["port"]) : UdpDefaultPort;
    if (receiveThread.joinable())
        receiveThread.join();
    running.store(true);
    receiveThread = std::thread([this] { run(); });
    return Error::OK;
}

PNewValue UDPGate2::disable()
{
    PNewValue result = MultiGate::disable();
    if (result != Error::OK)
        return result;
    {
        std::lock_guard guard(pauseLock);
        running.store(false);
    }
    pauseSignal.notify_all();
    wake.signal();
    if (receiveThread.joinable() && receiveThread.get_id() != std::this_thread::get_id())
        receiveThread.join();
    closeSockets();
    return Error::OK;
}

bool UDPGate2::pause(unsigned ms)
{
    std::unique_lock guard(pauseLock);
    pauseSignal.wait_for(guard, std::chrono::milliseconds(ms), [this] { return !running.load(); });
    return running.load();
}

std::set<std::uint32_t> UDPGate2::broadcastTargets() const
{
    std::set<std::uint32_t> targets;
    std::vector<InterfaceAddress> list;
    std::shared_ptr<NetInfo const> provider = System::netInfo;
    if (!provider || !provider->addresses(list))
        return targets;
    for (InterfaceAddress const& entry : list) {
        if (!isPrivate(entry.address) && !isLoopback(entry.address))
            continue;
        std::uint32_t mask = entry.netmask ? *entry.netmask : htonl(0xFFFFFF00u);
        targets.insert((entry.address & mask) | ~mask);
    }
    return targets;
}

bool UDPGate2::openSockets()
{
    std::lock_guard guard(socketLock);
    inSocket = openUdpSocket(port, true);
    if (inSocket < 0)
        return false;
    outSocket = openUdpSocket(0, false);
    if (outSocket < 0) {
        std::cerr << "Failed to create udp-out socket\n";
        ::close(inSocket);
        inSocket = -1;
        return false;
    }
    return true;
}

void UDPGate2::closeSockets()
{
    std::lock_guard guard(socketLock);
    inWatch.end();
    outWatch.end();
    for (int* fd : {&inSocket, &outSocket}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    unsent.clear();
    unsentBytes = 0;
}

void UDPGate2::run()
{
    debugLine("Starting up UDP");
    while (running.load()) {
        if (broadcastTargets().empty()) {
            debugLine("udp:no private ips found");
            pause(NoNetworkPauseMs);
            continue;
        }
        if (!openSockets()) {
            pause(BindPauseMs);
            continue;
        }
        loopFoundFailure.store(false);
        up.store(true);
        gateUp();
        // The loop reads only once the handler knows the gate: what it reads
        // is passed over this gate at once.
        {
            std::lock_guard guard(socketLock);
            watchSockets();
        }
        bool failed = false;
        while (running.load() && !failed) {
            bool backlog, inWatched, outWatched;
            {
                std::lock_guard guard(socketLock);
                backlog = !unsent.empty();
                inWatched = inWatch.watched();
                outWatched = outWatch.watched();
            }
            // Sockets the host's loop reads are left to it; their errors
            // still show here.
            short const inEvents = inWatched ? 0 : POLLIN;
            short const outEvents = static_cast<short>((outWatched ? 0 : POLLIN) | (backlog ? POLLOUT : 0));
            pollfd sockets[3] = {{inSocket, inEvents, 0}, {outSocket, outEvents, 0}, {wake.fd(), POLLIN, 0}};
            int ready = ::poll(sockets, 3, ReceivePollMs);
            if (ready < 0 && errno != EINTR)
                failed = true;
            if (ready > 0 && sockets[2].revents)
                wake.drain();
            for (int i = 0; i < 2 && ready > 0 && !failed; ++i) {
                pollfd const& socket = sockets[i];
                std::size_t queued = 0;
                if (socket.revents & POLLIN) {
                    // The loop took the socket up while this thread waited:
                    // what came is the loop's to read and pass on.
                    if (loopTookOver(i == 0 ? inWatch : outWatch))
                        continue;
                    failed = !receiveFrom(socket.fd, MaxWaiting, queued);
                    if (queued > 0)
                        System::ioHandler.wakeUp();
                } else if (socket.revents & ~POLLOUT) {
                    debugLine("UDP Socket error on:" + std::to_string(socket.fd));
                    failed = true;
                }
            }
            if (loopFoundFailure.load())
                failed = true;
            if (backlog) {
                std::lock_guard guard(socketLock);
                flushUnsent();
            }
        }
        up.store(false);
        gateDown();
        closeSockets();
        if (failed)
            pause(BindPauseMs);
    }
}

bool UDPGate2::loopTookOver(LoopWatch const& watch)
{
    std::lock_guard guard(socketLock);
    return watch.watched();
}

bool UDPGate2::readByLoop()
{
    std::lock_guard guard(socketLock);
    return inWatch.watched();
}

void UDPGate2::watchSockets()
{
    std::weak_ptr<Gate> gate = selfGate();
    for (auto [watch, fd] : {std::pair{&inWatch, inSocket}, std::pair{&outWatch, outSocket}})
        watch->start(fd, [gate, fd = fd] {
            if (auto udp = std::static_pointer_cast<UDPGate2>(gate.lock()))
                udp->readFromLoop(fd);
        });
}

void UDPGate2::readFromLoop(int fd)
{
    // A burst at a time, so that the loop's other work goes on under load.
    constexpr std::size_t Burst = 64;
    std::size_t queued = 0;
    if (!receiveFrom(fd, Burst, queued)) {
        loopFoundFailure.store(true);
        wake.signal();
        return;
    }
    if (queued > 0)
        System::ioHandler.passNowOver(selfGate());
}

bool UDPGate2::receiveFrom(int fd, std::size_t most, std::size_t& queued)
{
    std::vector<std::string> evicted;
    bool intact = true;
    queued = 0;
    {
        std::lock_guard sockets(socketLock);
        // A socket closed (and its number maybe taken again) since the
        // caller looked is not read.
        if (fd < 0 || (fd != inSocket && fd != outSocket))
            return true;
        // Read and queued under one lock, so that datagrams read by two
        // threads at once keep the order they came in.
        std::lock_guard guard(receiveMutex);
        char datagram[DatagramRoom];
        for (std::size_t taken = 0; taken < most; ++taken) {
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            ssize_t size =
                ::recvfrom(fd, datagram, sizeof datagram, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (size < 0) {
                if (errno == EINTR)
                    continue;
                intact = errno == EAGAIN || errno == EWOULDBLOCK;
                break;
            }
            // Not ours, or empty; or more than the handler has left waiting,
            // and dropped (taken all the same, so the loop is not called
            // for it again and again).
            if (static_cast<std::size_t>(size) <= WordSize || received.size() >= MaxWaiting)
                continue;
            std::uint64_t word;
            std::memcpy(&word, datagram, WordSize);
            if (word == engineWord()) {
                debugLine("udp: from myself");
                continue;
            }
            std::string peer = ipv4PortPeer(from.sin_addr.s_addr, from.sin_port);
            auto known = senders.find(peer);
            if (known == senders.end() && senders.size() >= MaxSenders) {
                auto oldest = senders.begin();
                for (auto it = senders.begin(); it != senders.end(); ++it)
                    if (it->second < oldest->second)
                        oldest = it;
                evicted.push_back(oldest->first);
                senders.erase(oldest);
            }
            senders[peer] = ++heard;
            received.emplace_back(std::move(peer),
                                  std::string(datagram + WordSize, static_cast<std::size_t>(size) - WordSize));
            ++queued;
        }
    }
    // The handler forgets the packets it was rebuilding for those senders.
    for (std::string const& sender : evicted)
        System::ioHandler.forgetPeer(selfGate(), sender);
    return intact;
}

bool UDPGate2::getIncData(std::string& peer, std::string& bytes)
{
    bytes.clear();
    // The handler's own passes read sockets the loop watches, so that what
    // comes moves on while the loop is busy; the loop reads them itself.
    int in = -1, out = -1;
    if (!LoopWatch::onLoopThread()) {
        std::lock_guard guard(socketLock);
        if (inWatch.watched()) {
            in = inSocket;
            out = outSocket;
        }
    }
    if (in >= 0) {
        std::size_t queued = 0;
        bool const inOk = receiveFrom(in, MaxWaiting, queued);
        bool const outOk = receiveFrom(out, MaxWaiting, queued);
        if (!inOk || !outOk) {
            loopFoundFailure.store(true);
            wake.signal();
        }
    }
    std::unique_lock guard(receiveMutex, std::try_to_lock);
    if (!guard.owns_lock()) {
        debugLine("Failed to lock UDP mutex");
        return false;
    }
    if (received.empty())
        return false;
    peer = std::move(received.front().first);
    bytes = std::move(received.front().second);
    received.pop_front();
    while (!received.empty() && received.front().first == peer) {
        bytes += received.front().second;
        received.pop_front();
    }
    return !bytes.empty();
}

bool UDPGate2::sendDatagram(std::string const& datagram, std::uint32_t address, std::uint16_t toPort)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = toPort;
    // Datagrams leave in order: while some wait, this one waits behind them.
    if (unsent.empty()) {
        for (;;) {
            ssize_t sent = ::sendto(outSocket, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                                    reinterpret_cast<sockaddr const*>(&to), sizeof to);
            if (sent == static_cast<ssize_t>(datagram.size()))
                return true;
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS)) {
                std::cerr << "sendto failed: " << std::strerror(errno) << "\n";
                return false;
            }
            break;
        }
        lastSent = std::chrono::steady_clock::now();
    }
    if (unsentBytes + datagram.size() > MaxUnsent) {
        std::cerr << "UDP: " << unsent.size() << " datagrams wait for room, a new one is dropped\n";
        return false;
    }
    bool const first = unsent.empty();
    unsent.push_back({datagram, to});
    unsentBytes += datagram.size();
    if (first)
        wake.signal();
    return true;
}

void UDPGate2::flushUnsent()
{
    std::size_t const before = unsentBytes;
    while (!unsent.empty() && outSocket >= 0) {
        Unsent const& next = unsent.front();
        ssize_t sent = ::sendto(outSocket, next.datagram.data(), next.datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                                reinterpret_cast<sockaddr const*>(&next.to), sizeof next.to);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS))
            break;
        if (sent < 0)
            std::cerr << "sendto failed: " << std::strerror(errno) << "\n";
        unsentBytes -= next.datagram.size();
        unsent.pop_front();
        lastSent = std::chrono::steady_clock::now();
    }
    if (!unsent.empty() &&
        std::chrono::steady_clock::now() - lastSent > std::chrono::milliseconds(UnsentTimeoutMs)) {
        std::cerr << "UDP: " << unsent.size() << " datagrams found no room for " << UnsentTimeoutMs
                  << " ms, dropped\n";
        unsent.clear();
        unsentBytes = 0;
    }
    // Objects held back for the backlog may go now.
    if (before >= ObjectBacklog && unsentBytes < ObjectBacklog)
        System::ioHandler.wakeUp();
}

bool UDPGate2::readyForObject(std::string const&)
{
    std::lock_guard guard(socketLock);
    return unsentBytes < ObjectBacklog;
}

std::size_t UDPGate2::dataOut(std::string const& peer, std::string_view bytes)
{
    std::lock_guard guard(socketLock);
    if (outSocket < 0)
        return 0;
    std::string target = addressBook.find(peer).value_or(peer.size() == 6 ? peer : broadcast);
    destination = target;
    std::string datagram(WordSize, '\0');
    std::uint64_t word = engineWord();
    std::memcpy(datagram.data(), &word, WordSize);
    datagram.append(bytes);
    if (target == broadcast) {
        debugLine("BroadCast-UDP");
        bool any = false;
        for (std::uint32_t address : broadcastTargets())
            any = sendDatagram(datagram, address, htons(port)) || any;
        return any ? bytes.size() : 0;
    }
    std::uint32_t address;
    std::uint16_t toPort = htons(port);
    if (target.size() == 4) {
        std::memcpy(&address, target.data(), 4);
    } else if (target.size() == 6) {
        std::memcpy(&address, target.data(), 4);
        std::memcpy(&toPort, target.data() + 4, 2);
    } else {
        debugLine("IP6 not supported yet");
        return 0;
    }
    return sendDatagram(datagram, address, toPort) ? bytes.size() : 0;
}

std::atomic<bool>& UDPGate2::IsReady()
{
    if (ownAddress == 0) {
        debugLine("Searching for IP");
        PNewValue none;
        std::shared_ptr<System> system = System::sys;
        std::string dotted = system ? static_cast<std::string>(system->getIPAddress(none)) : std::string();
        debugLine("My IP is " + dotted);
        in_addr address{};
        if (::inet_pton(AF_INET, dotted.c_str(), &address) == 1)
            ownAddress = address.s_addr;
    }
    ready.store(ownAddress != 0);
    return ready;
}

void UDPGate2::performSend(Entry&)
{
    // Objects leave through the I/O handler; nothing is queued here.
}

std::streambuf* UDPGate2::registerStream(std::string const& target, std::ostream& stream, unsigned int size)
{
    return redirectLog(*this, addressBook, target, stream, size, port);
}

bool UDPGate2::notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object)
{
    learnSender(addressBook, peer, object);
    return Gate::notifyReceived(peer, object);
}

// ---------------------------------------------------------------- UDPGate

void UDPGate::init(IOCon* from)
{
    bool first = !initDone;
    MultiGate::init(from);
    if (!from)
        member("cfg")["port"] = UdpDefaultPort;
    if (first)
        ObjFunction2<UDPGate>::Create(&UDPGate::sendTo, std::dynamic_pointer_cast<UDPGate>(self()), "ip,data",
                                      "sendTo");
}

void UDPGate::dataIn(std::string const& peer, std::string_view bytes)
{
    std::unique_ptr<IOCon> dropped;
    {
        std::lock_guard guard(peersLock);
        if (qvEnable.load() && !peers.count(peer) && peers.size() >= MaxPeers) {
            dropped = std::move(peers.begin()->second);
            peers.erase(peers.begin());
        }
    }
    // Destroyed outside the lock: its reader may still hand an object on.
    dropped.reset();
    MultiGate::dataIn(peer, bytes);
}

void UDPGate::performSend(Entry& entry)
{
    if (!mainCon || !entry.second)
        return;
    destination = addressBook.find(entry.first).value_or(broadcastPeer);
    mainCon->write(Gate::TID).write(static_cast<std::uint32_t>(entry.second->getUID()));
    mainCon->writeObj(*entry.second);
    mainCon->flush();
    mainCon->resetBufferSync();
}

std::streambuf* UDPGate::registerStream(std::string const& target, std::ostream& stream, unsigned int size)
{
    PNewValue cfg = member("cfg");
    auto port = static_cast<std::uint16_t>(cfg.contains("port") ? static_cast<unsigned>(cfg["port"]) : UdpDefaultPort);
    return redirectLog(*this, addressBook, target, stream, size, port);
}

bool UDPGate::notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object)
{
    learnSender(addressBook, peer, object);
    return Gate::notifyReceived(peer, object);
}

} // namespace qv2core
