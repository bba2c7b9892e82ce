#pragma once

#include "engine/io/LoopWatch.h"
#include "engine/io/UdpAddressBook.h"
#include "engine/io/WakeFd.h"
#include "engine/system/MultiGate.h"

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace qv2core {

// The engine's own UDP gate. Engine objects travel through the I/O handler
// as packets of at most TransferSize bytes, one datagram each, behind an
// 8-byte word that names the sending engine, so that an engine drops its own
// datagrams whichever address they come back from.
//
// It receives on its port (cfg.port, shared with other engines on the same
// host) and sends from a socket of its own, whose port tells the engines of
// one host apart. Received data is from the peer "<IPv4><port>" (6 bytes,
// network order); a reply goes to exactly that socket. A peer name with no
// learned address is reached by broadcast on each local private network and
// on the loopback network, so engines on one host find each other too.
//
// The host's loop reads both sockets once it has taken them up (LoopWatch)
// and frames what came with a handler pass over this gate; until then, or
// on a host without a loop, the gate's thread reads them. Sends never wait:
// a datagram the socket has no room for waits in the gate's outbox, and the
// gate's thread sends it as room comes.
class UDPGate2 : public MultiGate {
public:
    static inline std::string const broadcast{"\xFF\xFF\xFF\xFF", 4};
    // Distinct senders whose packets are being rebuilt at one time; a new
    // sender beyond that replaces the one heard longest ago.
    static constexpr std::size_t MaxSenders = 64;
    // Datagrams waiting for the I/O handler; more are dropped.
    static constexpr std::size_t MaxWaiting = 1024;
    // Bytes of datagrams waiting for room in the socket beyond which a new
    // object waits, and beyond which datagrams are dropped (the network is
    // gone).
    static constexpr std::size_t ObjectBacklog = std::size_t(256) << 10;
    static constexpr std::size_t MaxUnsent = std::size_t(4) << 20;
    // Waiting datagrams that could not leave for this long are dropped.
    static constexpr unsigned UnsentTimeoutMs = 5000;

    UDPGate2();
    ~UDPGate2() override;

    std::string Idf() const override { return "udp"; }
    void init(IOCon* from) override;
    PNewValue enable() override;
    PNewValue disable() override;
    void performSend(Entry& entry) override;
    std::atomic<bool>& IsReady() override;
    // A log target "<device>/<stream>" whose device is a learned sender or
    // a dotted address listed in cfg.logHost.
    std::streambuf* registerStream(std::string const& target, std::ostream& stream, unsigned int size) override;
    std::size_t dataOut(std::string const& peer, std::string_view bytes) override;
    bool getIncData(std::string& peer, std::string& bytes) override;
    bool notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object) override;
    // Every datagram leaves from the one sending socket, and a receiver
    // takes all that comes from it as one stream: several names can stand
    // for one address (a hub and the engines behind it), and a broadcast
    // reaches every receiver. So objects leave one after the other.
    std::string linkOf(std::string const&) const override { return {}; }
    // A new object waits while the outbox holds a backlog.
    bool readyForObject(std::string const&) override;
    // Neither sending nor taking what came waits for the host's loop.
    bool movesOnAnyThread() const override { return true; }

    // The word in front of every datagram this engine sends.
    static std::uint64_t engineWord();
    // True when the address is in a private IPv4 network (10/8,
    // 172.16/12, 192.168/16, 169.254/16); network byte order.
    static bool isPrivate(std::uint32_t address);

    // Whether the receive side is bound and up (for tests and status).
    bool isUp() const { return up.load(); }
    // Whether the host's loop reads the receiving socket now.
    bool readByLoop();
    std::uint16_t boundPort() const { return port; }
    std::size_t knownNames() const { return addressBook.size(); }

protected:
    // The receive thread: finds a network, binds, collects datagrams, and
    // starts again after a failure until the gate is disabled.
    void run() override;

private:
    // Broadcast addresses of the networks the gate serves; empty when
    // there is none.
    std::set<std::uint32_t> broadcastTargets() const;
    bool openSockets();
    void closeSockets();
    // Asks the host's loop to read both sockets; socketLock held.
    void watchSockets();
    // Whether the loop reads the socket of `watch` now.
    bool loopTookOver(LoopWatch const& watch);
    // Takes up to `most` datagrams waiting on `fd` into `received`, their
    // count in `queued`; false when the socket failed. Any thread.
    bool receiveFrom(int fd, std::size_t most, std::size_t& queued);
    // On the host's loop: takes what came on `fd` and frames it at once.
    void readFromLoop(int fd);
    // Waits up to `ms` or until the gate is disabled; false when disabled.
    bool pause(unsigned ms);
    // Sends at once what the socket takes, else keeps it in the outbox;
    // false when the datagram is lost. socketLock held.
    bool sendDatagram(std::string const& datagram, std::uint32_t address, std::uint16_t toPort);
    // Sends what waits in the outbox as far as the socket takes it; drops
    // it when nothing has left for UnsentTimeoutMs. socketLock held.
    void flushUnsent();

    std::uint32_t ownAddress = 0;
    std::uint16_t port = 3334;
    UdpAddressBook addressBook;

    std::mutex receiveMutex;
    std::deque<std::pair<std::string, std::string>> received;
    // Senders by the time they were last heard (a running count).
    std::map<std::string, std::uint64_t> senders;
    std::uint64_t heard = 0;

    // Guards the two sockets and the outbox: the receive thread opens and
    // closes the sockets while the I/O handler, the pump and the host's loop
    // use them. Taken before receiveMutex.
    std::mutex socketLock;
    int inSocket = -1;
    int outSocket = -1;
    struct Unsent {
        std::string datagram;
        sockaddr_in to;
    };
    std::deque<Unsent> unsent;
    std::size_t unsentBytes = 0;
    std::chrono::steady_clock::time_point lastSent{};
    // Under socketLock: started by the gate's thread, looked at by others.
    LoopWatch inWatch;
    LoopWatch outWatch;
    // Wakes the gate's thread: datagrams wait in the outbox, or the loop
    // found a socket failed.
    WakeFd wake;
    std::atomic<bool> loopFoundFailure{false};

    std::thread receiveThread;
    std::atomic<bool> running{false};
    std::atomic<bool> up{false};
    std::mutex pauseLock;
    std::condition_variable pauseSignal;
};

// The base of a UDP gate whose socket belongs to the host: it writes
// objects on its own send thread, learns sender addresses and redirects the
// log; the host class moves the bytes (dataOut, sendTo).
class UDPGate : public MultiGate {
public:
    // Peers with a connection at one time; a new peer beyond that replaces
    // one of them.
    static constexpr std::size_t MaxPeers = 64;

    std::string Idf() const override { return "udpold"; }
    void init(IOCon* from) override;
    void dataIn(std::string const& peer, std::string_view bytes) override;
    void performSend(Entry& entry) override;
    std::streambuf* registerStream(std::string const& target, std::ostream& stream, unsigned int size) override;
    bool notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object) override;
    // Script method "sendTo" (ip, data): raw data to an address.
    virtual PNewValue sendTo(PNewValue& params) = 0;

    // Where packets for a peer without a learned address go; the host class
    // sets its own broadcast address.
    std::string broadcastPeer{"\xFF\xFF\xFF\xFF", 4};

protected:
    UdpAddressBook addressBook;
};

} // namespace qv2core
