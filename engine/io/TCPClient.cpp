/*
 * Keeps one connection to a server, and finds that server when none is known. While disconnected,
 * run tries the stored address and then scans the local net; while connected, it answers other
 * clients' scans, probes a silent server and sends the backlog. markConnected and markLost are the
 * two ends of a connection's life. Input passes from the socket, through inbox when the host's
 * loop reads it, to getIncData; output passes from dataOut through outbox. socketLock guards the
 * socket and both buffers, addressLock the addresses, and upLock the takeover of a new connection
 * against disable.
 */
#include "engine/io/TCPClient.h"

#include "engine/io/TcpHandshake.h"
#include "engine/system/GateRecords.h"
#include "engine/system/IOHandler.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

namespace qv2core {
namespace {

using namespace std::chrono_literals;

// Bounds one wait for events while connected without a backlog, and is also the pause after a scan
// caller was answered.
constexpr unsigned ConnectedPauseMs = 200;
// How often a backlog is looked at while the socket has no room.
constexpr unsigned BacklogPollMs = 50;
constexpr unsigned SearchPauseMs = 1000;
// The scan checks its end time and the active flag between polls, so it can overrun its window or
// notice a disable late by up to this long.
constexpr int ScanPollMs = 1000;

SteadyClock::time_point::rep ticksNow()
{
    return SteadyClock::now().time_since_epoch().count();
}

SteadyClock::time_point timeOf(SteadyClock::time_point::rep ticks)
{
    return SteadyClock::time_point(SteadyClock::time_point::duration(ticks));
}

// "host[:port]": the host, and the port when one is given (a number in the
// base its prefix names).
std::string splitHostPort(std::string const& address, std::uint32_t& port)
{
    std::size_t colon = address.find(':');
    if (colon == std::string::npos)
        return address;
    // "host:0x1F90" gives port 8080. Without a colon the port keeps the value the caller put in,
    // which is how an address alone comes to use infoPort.
    port = static_cast<std::uint32_t>(std::strtoul(address.c_str() + colon + 1, nullptr, 0));
    return address.substr(0, colon);
}

} // namespace

// Starts a connect to one host of the net in `address` and returns without waiting for it. The
// descriptor is returned even when the connect failed at once, so the caller's poll sorts it out
// and the caller has to close it; a negative result means no socket was made.
int createSocket(std::uint8_t host, sockaddr_in address, std::map<int, SteadyClock::time_point>* deadlines)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::cerr << "Failed to create socket(max reached?)\n";
        return fd;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(&address.sin_addr.s_addr);
    // s_addr is in network order, so the byte at index 3 is the last part of the dotted address
    // whatever the machine's byte order.
    bytes[3] = host;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    debugLine("Connecting to(" + std::to_string(ntohs(address.sin_port)) + ") with fd " + std::to_string(fd));
    alwaysHexLine(std::string_view(reinterpret_cast<char const*>(bytes), 4));
    if (::connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        debugLine("Result of connect not EINPROGRESS:" + std::to_string(errno));
        std::cerr << "TPerror:" << std::strerror(errno) << '\n';
    }
    if (deadlines)
        (*deadlines)[fd] = SteadyClock::now() + 5s;
    return fd;
}

TCPClient::TCPClient() = default;

TCPClient::~TCPClient()
{
    // A scan in progress tests this flag between polls, so clearing it first shortens the wait for
    // the thread.
    active.store(false);
    stopAndWait();
}

void TCPClient::init(IOCon* from)
{
    ownSendThread = false;
    Gate::init(from);
    if (from)
        return;
    // Defaults are written here just for a gate created without `from`; enable has its own
    // fallback for each key that is absent.
    PNewValue cfg = member("cfg");
    cfg["server"] = "";
    cfg["autoScan"] = true;
    cfg["infoPort"] = static_cast<long long>(DefaultInfoPort);
    cfg["keepAlive"] = static_cast<long long>(DefaultKeepAliveS);
}

PNewValue TCPClient::enable()
{
    Gate::enable();
    PNewValue cfg = member("cfg");
    {
        std::lock_guard guard(addressLock);
        // The settings are all read before active is set and the thread starts, because the thread
        // works with them from its first pass.
        serverAddress = cfg.contains("server") ? static_cast<std::string>(cfg["server"]) : std::string();
    }
    autoScan = cfg.contains("autoScan") ? static_cast<bool>(cfg["autoScan"]) : true;
    infoPort.store(cfg.contains("infoPort") ? static_cast<std::uint32_t>(cfg["infoPort"]) : DefaultInfoPort);
    // Clamped to 0..86400 seconds, so -5 becomes 0. Zero switches off both the probes and the
    // socket's own keep-alive.
    keepAliveS = cfg.contains("keepAlive")
                     ? static_cast<unsigned>(std::clamp<long long>(static_cast<long long>(cfg["keepAlive"]), 0, 86400))
                     : DefaultKeepAliveS;
    member("var")["connected"] = false;
    if (std::shared_ptr<System> system = System::sys) {
        system->updateAddrHelper();
        ownAddress = system->getOwnAddress();
    }
    active.store(true);
    start();
    return Error::OK;
}

PNewValue TCPClient::disable()
{
    {
        // A connection being taken over now either is up before the gate
        // goes down below, or sees the gate inactive.
        std::lock_guard guard(upLock);
        active.store(false);
    }
    Gate::disable();
    // Once the gate thread has stopped, the port it answered scans on is
    // free for whoever serves there.
    if (stop())
        listener.close(0);
    // Closes the connection without markLost, so this step raises no second gateDown and asks for
    // no driver update. Clearing both buffers keeps old bytes out of the next connection.
    std::lock_guard guard(socketLock);
    connected.store(false);
    loopWatch.end();
    inbox.clear();
    outbox.clear();
    serverSocket.close(false);
    return Error::OK;
}

PNewValue TCPClient::update(PNewValue& values)
{
    bool up = connected.load();
    member("var")["connected"] = up;
    std::string verified;
    {
        std::lock_guard guard(addressLock);
        // connectedAddress is compared, not serverAddress: the latter may hold a neighbour's word
        // that no handshake has confirmed, and that must not be saved.
        verified = connectedAddress;
    }
    PNewValue cfg = member("cfg");
    std::string stored = cfg.contains("server") ? static_cast<std::string>(cfg["server"]) : std::string();
    if (up && !verified.empty() && stored != verified) {
        cfg["server"] = verified;
        saveConfig(values);
    }
    return Error::OK;
}

std::string TCPClient::currentServer()
{
    std::lock_guard guard(addressLock);
    return serverAddress;
}

// Takes over a socket whose handshake succeeded. The locks are taken in the order upLock,
// socketLock, addressLock. disable clears active under upLock, so it either comes first and the
// socket is refused here, or waits until gateUp and the driver update below are done.
bool TCPClient::markConnected(IOSocket&& socket, std::string const& address, std::uint32_t port)
{
    std::lock_guard up(upLock);
    {
        std::lock_guard guard(socketLock);
        if (!active.load()) {
            socket.close(false);
            return false;
        }
        serverSocket = std::move(socket);
        serverSocket.noDelay();
        {
            std::lock_guard addresses(addressLock);
            serverAddress = address;
            connectedAddress = address;
        }
        // The port that worked becomes the one for later scans and for the scan responder, which
        // listens on the same number.
        infoPort.store(port);
        // Both times start now, so silence is not counted from an earlier connection. The probe
        // state starts anew as well, since this may be a different server.
        lastHeard.store(ticksNow());
        lastWritten.store(ticksNow());
        probeSent.store(0);
        probeAnswered.store(false);
        keepSocketAlive();
        inbox.clear();
        outbox.clear();
        // The watch holds a weak reference, so it does not keep the client alive; a callback after
        // its end finds nothing and does nothing.
        std::weak_ptr<Gate> gate = selfGate();
        loopWatch.start(serverSocket.getSocketFd(), [gate] {
            if (auto client = std::static_pointer_cast<TCPClient>(gate.lock()))
                client->readFromLoop();
        });
        // Set last, so whoever sees it without holding the lock finds the times and the probe
        // state of this connection.
        connected.store(true);
    }
    gateUp();
    if (std::shared_ptr<System> system = System::sys)
        system->driverNeedUpdate(std::dynamic_pointer_cast<Driver>(self()));
    return true;
}

// The caller holds socketLock. Several paths can notice the same loss: a failed write, the end of
// the stream or a missing answer.
void TCPClient::markLost()
{
    loopWatch.end();
    inbox.clear();
    outbox.clear();
    serverSocket.close(false);
    // The exchange lets gateDown and the driver update run once for each connection, whoever
    // notices the loss first.
    if (!connected.exchange(false))
        return;
    gateDown();
    if (std::shared_ptr<System> system = System::sys)
        system->driverNeedUpdate(std::dynamic_pointer_cast<Driver>(self()));
}

// Runs the caller's side of the handshake: read the marker, send it back with our own address,
// then read one line. Returns 2 when a server accepted us, 1 when a connected neighbour named its
// server, and 0 otherwise. After 1 the named address is already in serverAddress, and the caller
// has to try it and put the old one back if it fails.
int TCPClient::talkTC(IOSocket& socket)
{
    debugLine("fd is " + std::to_string(socket.getSocketFd()));
    std::string marker;
    if (!socket.read(marker, 4, static_cast<int>(IoTimeoutMs))) {
        debugLine("read failed");
        return 0;
    }
    if (marker != Gate::TIDS) {
        std::cerr << "TCPGate: not at QV-TCP Device\n";
        alwaysHexLine(marker);
        socket.close(false);
        return 0;
    }
    std::uint64_t written = socket.write(Gate::TIDS, IoTimeoutMs);
    debugLine("Writing " + std::to_string(written));
    socket.write(ownAddress + "\n", IoTimeoutMs);
    std::string line;
    if (!readHandshakeLine(socket, line, MaxLineLength, IoTimeoutMs) || line.empty())
        return 0;
    if (line == "OK") {
        debugLine("Found a QV-TCP server");
        return 2;
    }
    if (line == "NOK") {
        debugLine("Wrong user");
        return 0;
    }
    std::lock_guard guard(addressLock);
    // A neighbour that names the address already held brings nothing new, so it is not dialled
    // again.
    if (line == serverAddress)
        return 0;
    serverAddress = line;
    return 1;
}

bool TCPClient::connectServer(std::string const& address)
{
    debugLine("Trying to connect " + address);
    // infoPort serves as the default that splitHostPort overrides when the address names a port.
    std::uint32_t port = infoPort.load();
    std::string host = splitHostPort(address, port);
    IOSocket socket = IOSocket::connectTCP(host, port, IoTimeoutMs);
    if (!socket.isOpen())
        return false;
    if (talkTC(socket) == 2)
        return markConnected(std::move(socket), address, port);
    // Results 0 and 1 both give false. After 1 serverAddress has changed, and search notices that
    // by comparing it with the earlier value.
    socket.close(false);
    return false;
}

void TCPClient::run()
{
    if (connected.load())
        answerScan();
    else
        search();
}

// Decides whether the server is gone. With keepAliveS at 30 and the last byte heard at 0 s, a
// probe goes out at 30 s and the server counts as lost at 60 s, provided it has answered a probe
// on this connection before. If our own bytes last moved at 45 s, the verdict waits until 75 s.
bool TCPClient::serverSilent()
{
    if (keepAliveS == 0)
        return false;
    auto const now = SteadyClock::now();
    auto const keepAlive = std::chrono::seconds(keepAliveS);
    auto const sent = probeSent.load();
    // Any bytes heard since the probe settle it, not just a ProbeAnswer.
    if (sent != 0 && lastHeard.load() >= sent) {
        probeSent.store(0);
    } else if (sent != 0) {
        // Bytes of ours still going out may hold the probe back; while they
        // leave, the server is not judged.
        if (now - std::max(timeOf(sent), timeOf(lastWritten.load())) < keepAlive)
            return false;
        if (probeAnswered.load())
            return true;
        // A server that has never answered a probe may be of an earlier
        // build: the socket's keep-alive judges it instead.
        probeSent.store(0);
    }
    // After an unanswered probe to a server that never answered one, this test lets the next probe
    // go out in the same pass.
    if (now - timeOf(lastHeard.load()) < keepAlive)
        return false;
    auto probe = std::make_shared<GateCommand>();
    probe->command = GateCommand::Probe;
    debugLine("TCPClient probes the server");
    // The stored time was taken before sending, so an answer that arrives during the send still
    // counts as later than the probe. A send that fails leaves probeSent at 0, and the next pass
    // tries again.
    if (sendObject("", probe))
        probeSent.store(now.time_since_epoch().count());
    return false;
}

void TCPClient::keepSocketAlive()
{
    if (keepAliveS == 0)
        return;
    int const idle = static_cast<int>(keepAliveS);
    // For 30 seconds the arguments are 30, 10 and 3. The maximum matters for 1 and 2 seconds,
    // where the division gives 0.
    serverSocket.keepAlive(idle, std::max(1, idle / 3), 3);
}

bool TCPClient::commandReceived(std::string const& peer, std::shared_ptr<GateCommand> const& command)
{
    // Stays set until the next markConnected; from then on a missing answer is enough for
    // serverSilent to give the server up.
    if (command && command->command == GateCommand::ProbeAnswer)
        probeAnswered.store(true);
    return Gate::commandReceived(peer, command);
}

void TCPClient::answerScan()
{
    if (serverSilent()) {
        std::cerr << "TCPClient: the server " << currentServer() << " did not answer within " << keepAliveS
                  << " s: connection lost\n";
        std::lock_guard guard(socketLock);
        markLost();
        return;
    }
    IOSocket caller;
    if (!listener.listenTCP(caller, infoPort.load())) {
        int serverFd;
        bool backlog;
        {
            // The state is copied under the lock and the poll runs without it, so writers and the
            // I/O handler are not held up while this thread waits. poll ignores an entry whose
            // descriptor is -1.
            std::lock_guard guard(socketLock);
            serverFd = serverSocket.fd();
            backlog = outbox.waiting() > 0;
            // The host's loop reads the server's bytes itself.
            if (loopWatch.watched())
                serverFd = -1;
        }
        // Bytes from the server wake the I/O handler at once; room in the
        // socket takes what waits in the outbox.
        pollfd watched[3] = {{serverFd, POLLIN, 0}, {listener.fd(), POLLIN, 0}, {outboxWake.fd(), POLLIN, 0}};
        if (backlog) {
            // With a backlog the socket is watched for room even when the host's loop does the
            // reading; POLLIN is added when this thread watches for input too.
            std::lock_guard guard(socketLock);
            watched[0] = {serverSocket.fd(), static_cast<short>(serverFd >= 0 ? POLLIN | POLLOUT : POLLOUT), 0};
        }
        int ready = ::poll(watched, 3, backlog ? static_cast<int>(BacklogPollMs) : static_cast<int>(ConnectedPauseMs));
        // A timeout flushes as well, since that is where a backlog stuck for too long is noticed.
        if (ready <= 0)
            return flushOutbox();
        if (watched[2].revents)
            outboxWake.drain();
        flushOutbox();
        // Hang-up and error count as well as input, so the I/O handler meets the end of the
        // stream. The short wait gives it time to read; unread bytes would make the next poll
        // return at once.
        if (serverFd >= 0 && (watched[0].revents & ~POLLOUT)) {
            System::ioHandler.wakeUp();
            wait(1);
        }
        return;
    }
    // The other side of talkTC, which reads the marker before it sends anything, so this side has
    // to write first.
    caller.write(Gate::TIDS, IoTimeoutMs);
    std::string marker;
    caller.read(marker, 4, static_cast<int>(IoTimeoutMs));
    if (marker != Gate::TIDS) {
        debugLine("Caller no quorvel");
        caller.close(false);
        return;
    }
    std::string line;
    bool complete = readHandshakeLine(caller, line, MaxLineLength, IoTimeoutMs);
    debugLine("User " + line + " is calling");
    // A caller of another user gets NOK, which talkTC turns into 0, and learns nothing of the
    // server's address.
    if (!complete || userOf(line) != userOf(ownAddress)) {
        caller.write("NOK\n", IoTimeoutMs);
        caller.close(false);
        return;
    }
    std::string server;
    {
        std::lock_guard guard(addressLock);
        // Passes on the address our own handshake confirmed; the caller's talkTC stores it and
        // returns 1.
        server = connectedAddress;
    }
    caller.write(server + "\n", IoTimeoutMs);
    wait(ConnectedPauseMs);
}

void TCPClient::search()
{
    // The scan responder listens on the server's port only while the link
    // is up: a server on this machine that went away takes its port back
    // when it returns, and the next attempt reaches it rather than us.
    listener.close(0);
    if (SteadyClock::now() > nextConnect) {
        debugLine("Trying connect");
        std::string before = currentServer();
        // Set before the attempt, so the time the attempt takes counts towards the spacing.
        nextConnect = SteadyClock::now() + std::chrono::milliseconds(AttemptSpacingMs);
        if (!before.empty()) {
            debugLine("TCPCLient trying connect/reconnect to" + before);
            if (connectServer(before)) {
                debugLine("TCPClient success");
                return;
            }
            // The handshake above may have met a neighbour instead of a server and replaced
            // serverAddress with the one it named.
            std::string named = currentServer();
            if (named != before) {
                if (connectServer(named))
                    return;
                // A neighbour's word that did not lead to a server is not
                // kept: the next attempt goes to the address it replaced.
                std::lock_guard guard(addressLock);
                serverAddress = before;
            }
        }
        // active is asked again because the gate may have been disabled during the connects above.
        if (autoScan && active.load())
            scanServer(ScanCount, 0);
    }
    wait(SearchPauseMs);
}

// Tries `count` hosts that share the first three parts of our own address. The connects run side
// by side, and since a server or a connected client speaks first, readable input marks a candidate
// worth a handshake. Port 0 means infoPort.
void TCPClient::scanServer(unsigned count, unsigned port)
{
    PNewValue none;
    std::shared_ptr<System> system = System::sys;
    std::string own = system ? static_cast<std::string>(system->getIPAddress(none)) : std::string("0.0.0.0");
    in_addr parsed{};
    if (::inet_pton(AF_INET, own.c_str(), &parsed) != 1) {
        debugLine("Invalid Net " + own);
        return;
    }
    auto ownBytes = reinterpret_cast<unsigned char const*>(&parsed.s_addr);
    std::uint8_t ownHost = ownBytes[3];
    if (ownHost == 0) {
        debugLine("TCP CLient(not connected to INET?)");
        return;
    }
    std::string prefix = own.substr(0, own.rfind('.') + 1);
    std::uint32_t scanPort = port != 0 ? port : infoPort.load();
    std::uint8_t first = scanNext.load();
    debugLine("Testing " + std::to_string(first) + " to " + std::to_string((first + count) % 256) + " on port " +
              std::to_string(scanPort));

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr = parsed;
    target.sin_port = htons(static_cast<std::uint16_t>(scanPort));
    std::vector<pollfd> candidates;
    std::vector<std::uint8_t> hosts;
    for (unsigned i = 0; i < count; ++i) {
        // The host number wraps at 256: from 250 with a count of 10 come 250 to 255 and 0 to 3, of
        // which 0 is skipped, and the next scan starts at 4.
        auto host = static_cast<std::uint8_t>(first + i);
        if (host == 0 || host == ownHost)
            continue;
        int fd = createSocket(host, target);
        if (fd < 0)
            continue;
        // Both lists grow together, so an index names the same host in each. A finished candidate
        // gets the descriptor -1 and stays in place to keep them aligned.
        candidates.push_back({fd, POLLIN, 0});
        hosts.push_back(host);
    }
    scanNext.store(static_cast<std::uint8_t>(first + count));

    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScanWindowMs);
    auto anyLeft = [&candidates] {
        for (pollfd const& candidate : candidates)
            if (candidate.fd >= 0)
                return true;
        return false;
    };
    bool found = false;
    while (!found && active.load() && anyLeft() && std::chrono::steady_clock::now() < end) {
        int ready = ::poll(candidates.data(), candidates.size(), ScanPollMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        for (std::size_t i = 0; i < candidates.size() && !found; ++i) {
            pollfd& candidate = candidates[i];
            if (candidate.fd < 0 || candidate.revents == 0)
                continue;
            int fd = candidate.fd;
            // A connect that failed reports an error and is never a server.
            if (!(candidate.revents & POLLIN)) {
                ::close(fd);
                candidate.fd = -1;
                continue;
            }
            // The IOSocket takes the descriptor over; without the -1 the loop at the end would
            // close it a second time, by when the number may belong to another file.
            candidate.fd = -1;
            IOSocket socket(fd);
            debugLine("Found somebody to love(" + std::to_string(fd) + ")");
            // Kept because talkTC overwrites serverAddress on 1; it is put back when the named
            // server cannot be reached.
            std::string previous = currentServer();
            int result = talkTC(socket);
            if (result == 2) {
                std::string address = prefix + std::to_string(hosts[i]) + ":" + std::to_string(scanPort);
                debugLine("Connected to " + address);
                found = markConnected(std::move(socket), address, scanPort);
            } else if (result == 1) {
                socket.close(false);
                found = connectServer(currentServer());
                if (!found) {
                    std::lock_guard guard(addressLock);
                    serverAddress = previous;
                }
            } else {
                socket.close(false);
            }
        }
    }
    // What is left never became readable or was not reached before the scan ended.
    for (pollfd const& candidate : candidates)
        if (candidate.fd >= 0)
            ::close(candidate.fd);
}

void TCPClient::readFromLoop()
{
    {
        std::lock_guard guard(socketLock);
        // With 4 MiB waiting nothing more is read; the rest stays in the socket, and TCP slows the
        // server down.
        if (!connected.load() || inbox.size() >= StreamOutbox::ReadAhead)
            return;
        // A closed connection is found by the pass below, which holds the
        // I/O handler's lock that going down takes. A read gives its bytes in
        // place of what the text held.
        std::string more;
        if (serverSocket.read(inbox.empty() ? inbox : more)) {
            inbox.append(more);
            lastHeard.store(ticksNow());
        }
    }
    // Called after socketLock is released, as getIncData takes that lock to fetch the inbox. It is
    // also called when the read brought nothing, so that a closed socket is noticed.
    System::ioHandler.passNowOver(selfGate());
}

void TCPClient::flushOutbox()
{
    bool roomAgain = false;
    {
        std::lock_guard guard(socketLock);
        std::size_t const before = outbox.waiting();
        if (before == 0 || !connected.load())
            return;
        StreamOutbox::Result result = outbox.flush(serverSocket.fd());
        if (result == StreamOutbox::Result::Failed ||
            outbox.stuckFor(std::chrono::milliseconds(IoTimeoutMs))) {
            std::cerr << "TCPClient: the server " << currentServer() << " takes nothing: connection lost\n";
            outbox.clear();
            // The next read meets the end and the gate goes down there, under
            // the I/O handler's lock that going down takes.
            ::shutdown(serverSocket.fd(), SHUT_RDWR);
            System::ioHandler.wakeUp();
            return;
        }
        // Counted only when bytes really left; serverSilent puts off its verdict by this time.
        if (outbox.waiting() < before)
            lastWritten.store(ticksNow());
        // True when this flush crosses the limit: from 300 KiB to 200 KiB it does, as the limit is
        // 256 KiB, while from 200 to 100 no object was held back.
        roomAgain = before >= StreamOutbox::ObjectBacklog && outbox.waiting() < StreamOutbox::ObjectBacklog;
    }
    // Objects held back for the backlog may go now.
    if (roomAgain)
        System::ioHandler.wakeUp();
}

bool TCPClient::readyForObject(std::string const&)
{
    std::lock_guard guard(socketLock);
    // Holds back new objects only; dataOut takes bytes whatever the backlog is.
    return outbox.waiting() < StreamOutbox::ObjectBacklog;
}

bool TCPClient::getIncData(std::string& peer, std::string& bytes)
{
    if (!connected.load())
        return false;
    // The first test spares the lock while disconnected; the second is needed because the
    // connection may have been lost before the lock was obtained.
    std::lock_guard guard(socketLock);
    if (!connected.load())
        return false;
    // What the loop read ahead comes before anything still in the socket.
    if (!inbox.empty()) {
        // The buffers change places, so neither side allocates anew.
        bytes.swap(inbox);
        inbox.clear();
        peer.clear();
        return true;
    }
    // The host's loop reads a watched socket (and finds its end) itself.
    if (loopWatch.watched() && LoopWatch::onLoopThread() && serverSocket.fd() >= 0)
        return false;
    // A read that meets the end of the stream or an error closes the
    // socket.
    if (serverSocket.fd() < 0) {
        // Reached when an earlier read closed the socket. The inbox was emptied first, so the last
        // bytes are delivered before the gate goes down.
        markLost();
        return false;
    }
    bytes.clear();
    bool got = serverSocket.read(bytes);
    peer.clear();
    if (got)
        lastHeard.store(ticksNow());
    else if (serverSocket.fd() < 0)
        markLost();
    return got;
}

// Bytes kept in the outbox count as written, so the full size comes back even when the socket took
// none of them; a lost connection gives 0.
std::size_t TCPClient::dataOut(std::string const&, std::string_view bytes)
{
    if (!connected.load())
        return 0;
    std::lock_guard guard(socketLock);
    if (!connected.load())
        return 0;
    // A broken connection fails the write.
    bool const hadBacklog = outbox.waiting() > 0;
    StreamOutbox::Result result = outbox.write(serverSocket.fd(), bytes);
    if (result == StreamOutbox::Result::Failed) {
        markLost();
        return 0;
    }
    // When the first bytes are kept, the gate thread may sit in a poll that does not watch for
    // room, so it is woken. With an older backlog it already watches and needs no signal.
    if (result == StreamOutbox::Result::Sent)
        lastWritten.store(ticksNow());
    else if (!hadBacklog)
        outboxWake.signal();
    return bytes.size();
}

} // namespace qv2core
