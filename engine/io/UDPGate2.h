#pragma once

#include "engine/io/UdpAddressBook.h"
#include "engine/system/MultiGate.h"

#include <atomic>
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
class UDPGate2 : public MultiGate {
public:
    static inline std::string const broadcast{"\xFF\xFF\xFF\xFF", 4};
    // Distinct senders whose packets are being rebuilt at one time; a new
    // sender beyond that replaces the one heard longest ago.
    static constexpr std::size_t MaxSenders = 64;
    // Datagrams waiting for the I/O handler; more are dropped.
    static constexpr std::size_t MaxWaiting = 1024;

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

    // The word in front of every datagram this engine sends.
    static std::uint64_t engineWord();
    // True when the address is in a private IPv4 network (10/8,
    // 172.16/12, 192.168/16, 169.254/16); network byte order.
    static bool isPrivate(std::uint32_t address);

    // Whether the receive side is bound and up (for tests and status).
    bool isUp() const { return up.load(); }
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
    // Takes one datagram from the socket into `received`.
    bool receiveFrom(int fd);
    // Waits up to `ms` or until the gate is disabled; false when disabled.
    bool pause(unsigned ms);
    bool sendDatagram(std::string const& datagram, std::uint32_t address, std::uint16_t toPort);

    std::uint32_t ownAddress = 0;
    std::uint16_t port = 3334;
    UdpAddressBook addressBook;

    std::mutex receiveMutex;
    std::deque<std::pair<std::string, std::string>> received;
    // Senders by the time they were last heard (a running count).
    std::map<std::string, std::uint64_t> senders;
    std::uint64_t heard = 0;

    // Guards the two sockets: the receive thread opens and closes them
    // while the I/O handler sends.
    std::mutex socketLock;
    int inSocket = -1;
    int outSocket = -1;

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
