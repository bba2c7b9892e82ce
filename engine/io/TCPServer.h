#pragma once

#include "engine/io/CallerPool.h"
#include "engine/io/IOSocket.h"
#include "engine/io/ListenerSocket.h"
#include "engine/io/LoopWatch.h"
#include "engine/io/StreamOutbox.h"
#include "engine/io/WakeFd.h"
#include "engine/system/MultiGate.h"

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qv2core {

// The hub of a TCP mesh: engines of the same user connect to its port, and
// it passes messages between them and to its own system. Every caller is
// greeted with the gate marker, must echo it and then send its address
// (user.project.device) and a line feed; it is answered "OK\n" when it is
// registered under that address and "NOK\n" otherwise. Engine objects then
// travel in the I/O handler's framing; the registered address is the peer
// name, and a message must carry it as its sender.
//
// Each caller's handshake runs on a thread of its own (CallerPool), so a
// silent caller holds up neither other callers nor the gate; one that has
// not sent its whole handshake within HeaderTimeoutMs is closed, and the
// oldest handshake makes room when too many run at once. A name whose
// connection is alive is not given to a second caller; the old connection
// makes room only once it is found dead (closed, reset, or silent through
// the keep-alive probes the hub sets on every client connection).
class TCPServer : public MultiGate {
public:
    static constexpr unsigned HandshakeTimeoutMs = 5000;
    // How long a caller may take to send its whole handshake (the echo of
    // the marker and its name).
    static constexpr unsigned HeaderTimeoutMs = 3000;
    static constexpr unsigned LockTimeoutMs = 500;
    static constexpr unsigned IdlePassMs = 300;
    // Longest user line a caller may send.
    static constexpr std::size_t MaxNameLength = 256;
    // Handshakes in progress at once, in all and from one address: room for
    // a fleet that connects at once, one address held to a share of it.
    static constexpr std::size_t MaxCallers = 256;
    static constexpr std::size_t MaxCallersPerAddress = 32;
    // A client connection silent for KeepAliveIdleS seconds is probed every
    // KeepAliveIntervalS seconds and found dead after KeepAliveProbes
    // unanswered probes.
    static constexpr int KeepAliveIdleS = 20;
    static constexpr int KeepAliveIntervalS = 5;
    static constexpr int KeepAliveProbes = 3;

    TCPServer();
    ~TCPServer() override;

    std::string Idf() const override { return "tcpServer"; }
    void init(IOCon* from) override;
    PNewValue enable() override;
    PNewValue disable() override;
    PNewValue update(PNewValue& values) override;
    void performSend(Entry& entry) override;
    std::size_t dataOut(std::string const& receiver, std::string_view bytes) override;
    void dataIn(std::string const&, std::string_view) override {}
    bool getIncData(std::string& peer, std::string& bytes) override;
    bool notifyReceived(std::string const& sender, std::shared_ptr<IOObject>& object) override;
    // A new object for a client waits while that client has not taken a
    // backlog, so a client that reads slowly or not at all holds up nobody.
    bool readyForObject(std::string const& peer) override;
    // Writes never wait (what a socket does not take waits in the client's
    // outbox for the gate thread), so the pump's thread sends itself.
    bool movesOnAnyThread() const override { return true; }
    bool takesPacketRuns() const override { return true; }

    // Whether the peer name (user.project.device) is matched by a pattern
    // of three parts, each either "*" or the exact part.
    static bool matches(std::string const& name, std::string const& pattern);

    // The registered peer names, in registration order (for tests and status).
    std::vector<std::string> clientNames();

protected:
    // One pass of the gate thread: hands every waiting caller to a
    // handshake of its own, then pauses.
    void run() override;

private:
    // What a client connection keeps beside its socket.
    struct Buffers {
        // What the host's loop read and the I/O handler has not taken yet;
        // under accessMutex, as is the watch.
        std::string inbox;
        LoopWatch loopWatch;
        // Every use of the socket, which may close itself in it, and what
        // the socket has not taken of ours are under socketLock.
        std::mutex socketLock;
        StreamOutbox outbox;
    };
    struct Client {
        std::string name;
        std::shared_ptr<IOSocket> socket;
        std::shared_ptr<Buffers> buffers;
    };

    // Registers the caller; false when it was refused (it has then been
    // answered "NOK\n" where it got that far, and closed). On a worker
    // thread of `callers`.
    bool handshake(IOSocket& caller);
    // Takes the name for the caller: false when it is registered to a live
    // connection, being registered by another caller, or there is no room.
    // A registered connection found dead is removed. Caller holds accessMutex.
    bool reserve(std::string const& name, std::string& why);
    // Whether the client's connection still looks alive: not closed, reset or
    // failed by keep-alive. Caller holds accessMutex.
    bool alive(std::size_t index);
    // The client of a registered name, taken under the lock; no socket when
    // the name is not registered or the lock was not had.
    Client clientOf(std::string const& name);
    // Writes to one client without waiting; false when its socket failed.
    bool writeTo(Client const& client, std::string_view bytes);
    // On the host's loop: takes what the client sent and frames it at once.
    void readFromLoop(std::shared_ptr<Buffers> const& buffers);
    // Sends what waits for each client; a client that has taken nothing for
    // HandshakeTimeoutMs is closed.
    void flushOutboxes(std::vector<Client> const& waiting);
    // Sockets of every registered name that the pattern matches.
    std::vector<Client> matching(std::string const& pattern);
    // The pause between passes: up to IdlePassMs, ended early by a caller
    // (while there is room for one) or by bytes from a client, which wake
    // the I/O handler.
    void idlePause(bool watchListener);
    // Caller holds accessMutex.
    void removeAt(std::size_t index);

    // clientPoll[i] watches clients[i]; both change only under accessMutex.
    std::vector<pollfd> clientPoll;
    std::vector<Client> clients;
    // Names whose handshake is between its checks and its registration;
    // guarded by accessMutex.
    std::set<std::string> registering;
    std::size_t pollCursor = 0;
    std::string ownUser;
    std::string ownAddress;
    std::uint16_t port = 0;
    std::uint32_t maxClients = 100;
    std::atomic<bool> registered{false};
    ListenerSocket listener;
    CallerPool callers{MaxCallers, MaxCallersPerAddress};
    // Wakes the gate thread when bytes begin to wait in an outbox.
    WakeFd outboxWake;
};

} // namespace qv2core
