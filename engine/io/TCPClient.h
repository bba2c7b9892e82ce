#pragma once

#include "engine/io/IOSocket.h"
#include "engine/io/ListenerSocket.h"
#include "engine/io/LoopWatch.h"
#include "engine/io/StreamOutbox.h"
#include "engine/io/WakeFd.h"
#include "engine/system/Gate.h"
#include "engine/system/SteadyClock.h"

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace qv2core {

// The client end of a TCP mesh: connects this engine to a TCPServer gate of
// the same user, at the configured address (cfg.server, "host[:port]") or
// at one found by scanning the own /24 network on cfg.infoPort. While
// connected it answers the scans of other clients of its user with the
// address of its server. Its one peer, the server, is the empty name.
//
// A server that has sent nothing for cfg.keepAlive seconds (default 60; 0
// for never) is probed. Once it has answered a probe on this connection,
// one that has not answered within the keep-alive after the probe went out
// (and after the last bytes written, which may hold the probe back) counts
// as lost, as a network cut closes nothing. A server of an earlier build
// never answers probes: the socket's own keep-alive, set to the same time,
// watches that connection instead, so it is not dropped for its silence.
class TCPClient : public Gate {
public:
    static constexpr unsigned IoTimeoutMs = 5000;
    static constexpr std::uint32_t DefaultInfoPort = 4333;
    // Host numbers one scan tests, and how long it waits for them.
    static constexpr unsigned ScanCount = 6;
    static constexpr unsigned ScanWindowMs = 9000;
    static constexpr unsigned AttemptSpacingMs = 10000;
    static constexpr std::size_t MaxLineLength = 256;
    static constexpr unsigned DefaultKeepAliveS = 60;

    TCPClient();
    ~TCPClient() override;

    std::string Idf() const override { return "tcpClient"; }
    void init(IOCon* from) override;
    PNewValue enable() override;
    PNewValue disable() override;
    PNewValue update(PNewValue& values) override;
    void performSend(Entry&) override {}
    void dataIn(std::string const&, std::string_view) override {}
    std::size_t dataOut(std::string const& receiver, std::string_view bytes) override;
    bool getIncData(std::string& peer, std::string& bytes) override;
    bool commandReceived(std::string const& peer, std::shared_ptr<GateCommand> const& command) override;
    // Objects for every receiver share the one connection to the server.
    std::string linkOf(std::string const&) const override { return {}; }
    // A new object waits while the server has not taken a backlog of ours.
    bool readyForObject(std::string const&) override;
    // Writes never wait (what the socket does not take waits in the outbox
    // for the gate thread), so the pump's thread sends itself.
    bool movesOnAnyThread() const override { return true; }
    bool takesPacketRuns() const override { return true; }

    // Connects to "host[:port]" and runs the handshake; true once the
    // server answered "OK".
    bool connectServer(std::string const& address);
    // The calling side of the handshake: 2 when the server accepted this
    // engine, 1 when a connected neighbour named its server (now in
    // serverAddress), 0 otherwise.
    int talkTC(IOSocket& socket);
    // Tests `count` host numbers of the own network from scanNext on, on
    // `port` (0: infoPort).
    void scanServer(unsigned count, unsigned port);

    bool isConnected() const { return connected.load(); }
    std::string currentServer();
    std::uint8_t nextScanHost() const { return scanNext.load(); }

protected:
    // One pass of the gate thread: the scan responder while connected, a
    // connection attempt or scan while searching.
    void run() override;

private:
    void answerScan();
    void search();
    // Takes over a connection whose handshake the server accepted.
    bool markConnected(IOSocket&& socket, std::string const& address, std::uint32_t port);
    // Caller holds socketLock.
    void markLost();
    // Probes a server that has been quiet for the keep-alive; true once a
    // probe has gone unanswered for the keep-alive.
    bool serverSilent();
    // Asks the kernel to probe the connection after the keep-alive.
    void keepSocketAlive();
    // On the host's loop: takes what the server sent and frames it at once.
    void readFromLoop();
    // Sends what waits in the outbox; gives the connection up when the
    // server has taken nothing for IoTimeoutMs.
    void flushOutbox();

    // Serialises the uses of serverSocket across the gate thread, the I/O
    // handler, the host's loop and disable.
    std::mutex socketLock;
    IOSocket serverSocket;
    // What the loop read and the I/O handler has not taken yet, and what the
    // socket has not taken of ours; both under socketLock.
    std::string inbox;
    StreamOutbox outbox;
    LoopWatch loopWatch;
    // Wakes the gate thread when bytes begin to wait in the outbox.
    WakeFd outboxWake;

    // The address to try next; it may come from a neighbour and is not yet
    // known to be a server.
    std::string serverAddress;
    // The address of the server that accepted this engine; only it is
    // written back to cfg.server.
    std::string connectedAddress;
    std::mutex addressLock;
    std::string ownAddress;
    std::atomic<std::uint8_t> scanNext{75};
    // Read by the connecting thread while a connection another thread made
    // stores the port it used.
    std::atomic<std::uint32_t> infoPort{DefaultInfoPort};
    bool autoScan = true;
    std::atomic<bool> connected{false};
    unsigned keepAliveS = DefaultKeepAliveS;
    // When the server's bytes last came, when ours last went out, and when
    // the unanswered probe was sent (the clock's epoch: none).
    std::atomic<SteadyClock::time_point::rep> lastHeard{0};
    std::atomic<SteadyClock::time_point::rep> lastWritten{0};
    std::atomic<SteadyClock::time_point::rep> probeSent{0};
    // Set once the server has answered a probe on this connection.
    std::atomic<bool> probeAnswered{false};
    // Cleared by disable; a connection is taken over only while it is set.
    std::atomic<bool> active{false};
    // Orders taking over a connection against disable; the I/O handler
    // never takes it.
    std::mutex upLock;
    // Each gate spaces its own attempts, so that two client gates of one
    // engine do not keep each other from trying.
    SteadyClock::time_point nextConnect{};
    ListenerSocket listener;
};

// Opens a non-blocking socket and starts a connect to the host number
// `host` of the /24 network of `address` (whose port it uses); with a
// deadline table, records when the attempt is due to end. The descriptor,
// or a negative number when no socket could be opened.
int createSocket(std::uint8_t host, sockaddr_in address,
                 std::map<int, SteadyClock::time_point>* deadlines = nullptr);

} // namespace qv2core
