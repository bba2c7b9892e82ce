#include "engine/io/UDPGate2.h"
#include "engine/system/GateRecords.h"
#include "engine/system/IOHandler.h"
#include "engine/system/Message.h"
#include "engine/system/NetInfo.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "ravik/rvk/PlainHost.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/Eventually.h"
#include "tests/support/MemoryGate.h"
#include "tests/support/NodeRequest.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

std::uint32_t ip(char const* dotted)
{
    in_addr address{};
    ::inet_pton(AF_INET, dotted, &address);
    return address.s_addr;
}

std::string peerOf(char const* dotted, std::uint16_t port)
{
    return ipv4PortPeer(ip(dotted), htons(port));
}

TEST(UDPGate2, PrivateNetworksAreTheRfc1918AndLinkLocalBlocks)
{
    struct Case {
        char const* address;
        bool isPrivate;
    };
    for (Case const& c : {Case{"10.1.2.3", true}, Case{"172.16.0.1", true}, Case{"172.20.5.5", true},
                          Case{"172.31.255.255", true}, Case{"172.15.0.1", false}, Case{"172.32.0.1", false},
                          Case{"192.168.1.1", true}, Case{"192.169.1.1", false}, Case{"169.254.3.4", true},
                          Case{"8.8.8.8", false}, Case{"127.0.0.1", false}}) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(UDPGate2::isPrivate(ip(c.address)), c.isPrivate);
    }
}

TEST(UdpAddressBook, HoldsABoundedNumberOfNamesAndKeepsTheNewest)
{
    UdpAddressBook book;
    for (std::size_t i = 0; i < UdpAddressBook::Capacity + 40; ++i)
        book.learn("dev" + std::to_string(i), peerOf("127.0.0.1", static_cast<std::uint16_t>(1000 + i)));
    EXPECT_EQ(book.size(), UdpAddressBook::Capacity);
    EXPECT_FALSE(book.find("dev0"));
    std::string newest = "dev" + std::to_string(UdpAddressBook::Capacity + 39);
    EXPECT_EQ(book.find(newest), peerOf("127.0.0.1", static_cast<std::uint16_t>(1000 + UdpAddressBook::Capacity + 39)));
    // Learning a name again moves it, and keeps one entry.
    book.learn(newest, peerOf("127.0.0.2", 5));
    EXPECT_EQ(book.size(), UdpAddressBook::Capacity);
    EXPECT_EQ(book.find(newest), peerOf("127.0.0.2", 5));
}

TEST(UdpAddressBook, LogsGoOnlyToLearnedDevicesAndListedLogHosts)
{
    UdpAddressBook book;
    book.learn("u.p.desk", peerOf("127.0.0.1", 4000));
    struct Case {
        char const* target;
        char const* logHosts;
        std::optional<std::string> peer;
    };
    Case const cases[] = {
        {"u.p.desk/Log", "", peerOf("127.0.0.1", 4000)},
        {"u.p.other/Log", "", std::nullopt},
        {"10.0.0.5/Log", "", std::nullopt},
        {"10.0.0.5/Log", "10.0.0.6", std::nullopt},
        {"10.0.0.5/Log", "10.0.0.6, 10.0.0.5", peerOf("10.0.0.5", 3334)},
        {"u.p.desk", "", std::nullopt},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " with " + c.logHosts);
        std::optional<std::string> stream = book.pointLogTarget(c.target, c.logHosts, 3334);
        EXPECT_EQ(stream.has_value(), c.peer.has_value());
        if (stream) {
            EXPECT_EQ(*stream, "Log");
            EXPECT_EQ(book.find("Log"), c.peer);
        }
    }
}

// A host UDP gate that keeps what it would send.
class HostUdpGate : public UDPGate {
public:
    std::size_t dataOut(std::string const& peer, std::string_view bytes) override
    {
        sent.emplace_back(destination, std::string(bytes));
        return bytes.size();
    }
    PNewValue sendTo(PNewValue&) override { return Error::OK; }
    std::size_t connections()
    {
        std::lock_guard guard(peersLock);
        return peers.size();
    }
    std::vector<std::pair<std::string, std::string>> sent;
};

TEST(UDPGate, AHostGateKeepsABoundedNumberOfPeerConnections)
{
    TestEngine engine;
    auto gate = engine.addDriver<HostUdpGate>("udpold");
    gate->enable();
    for (std::size_t i = 0; i < UDPGate::MaxPeers + 10; ++i)
        gate->dataIn(peerOf("127.0.0.1", static_cast<std::uint16_t>(2000 + i)), "x");
    EXPECT_EQ(gate->connections(), UDPGate::MaxPeers);
    gate->disable();
}

TEST(UDPGate, ObjectsGoToTheLearnedAddressOrTheBroadcastPeer)
{
    TestEngine engine;
    auto gate = engine.addDriver<HostUdpGate>("udpold");
    gate->enable();
    std::string desk = peerOf("127.0.0.1", 4000);
    std::shared_ptr<Message> message = Message::createMessage();
    std::shared_ptr<IOObject> object = message;
    gate->notifyReceived(desk, object);
    for (std::string const& name : {message->getSenderString(), std::string("u.p.unknown")}) {
        Gate::Entry entry(name, std::make_shared<StreamData>("hi"));
        gate->performSend(entry);
    }
    ASSERT_EQ(gate->sent.size(), 2u);
    EXPECT_EQ(gate->sent[0].first, desk);
    EXPECT_EQ(gate->sent[1].first, gate->broadcastPeer);
    gate->disable();
}

// A plain UDP socket on 127.0.0.1 that plays another engine.
class RawPeer {
public:
    RawPeer()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        timeval wait{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~RawPeer() { ::close(fd); }
    void sendTo(std::uint16_t toPort, std::uint64_t word, std::string const& payload)
    {
        std::string datagram(8, '\0');
        std::memcpy(datagram.data(), &word, 8);
        datagram += payload;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(toPort);
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The next datagram, without its engine word; empty after 5 s.
    std::string receive()
    {
        char buffer[2048];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        return n > 8 ? std::string(buffer + 8, static_cast<std::size_t>(n) - 8) : std::string();
    }
    std::string peer() const { return peerOf("127.0.0.1", port); }

    int fd;
    std::uint16_t port = 0;
};

class UdpGate : public ::testing::Test {
protected:
    void SetUp() override
    {
        debugLog.store(false);
        port = static_cast<std::uint16_t>(freeLoopbackPort());
        gate = engine.addDriver<UDPGate2>("udp");
        gate->member("cfg")["port"] = port;
        ASSERT_EQ(gate->enable(), Error::OK);
        for (int i = 0; i < 5000 && !gate->isUp(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(gate->isUp());
    }
    void TearDown() override { gate->disable(); }

    // Waits for data the gate received; empty when none came within 5 s.
    std::pair<std::string, std::string> incoming()
    {
        std::string peer, bytes;
        for (int i = 0; i < 5000; ++i) {
            if (gate->getIncData(peer, bytes))
                return {peer, bytes};
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {};
    }

    TestEngine engine;
    std::shared_ptr<UDPGate2> gate;
    std::uint16_t port = 0;
};

TEST_F(UdpGate, DatagramsAreTakenBySenderAndOwnOnesAreDropped)
{
    RawPeer a, b;
    // This engine's own word, from another socket: dropped, however the
    // address looks.
    a.sendTo(port, UDPGate2::engineWord(), "mine");
    a.sendTo(port, 7, "A1");
    a.sendTo(port, 7, "A2");
    b.sendTo(port, 8, "B1");
    // Wait until all three are in, then take them: A's two together.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(incoming(), std::make_pair(a.peer(), std::string("A1A2")));
    EXPECT_EQ(incoming(), std::make_pair(b.peer(), std::string("B1")));
}

TEST_F(UdpGate, RepliesGoToTheSendingSocketAndUnknownNamesAreBroadcastOnLoopback)
{
    RawPeer a;
    a.sendTo(port, 7, "hello");
    auto [peer, bytes] = incoming();
    ASSERT_EQ(peer, a.peer());
    EXPECT_EQ(gate->dataOut(peer, "reply"), 5u);
    EXPECT_EQ(a.receive(), "reply");

    // A name without an address goes to every engine on the gate's port,
    // this host's loopback included; this gate drops its own copy.
    RawPeer listening;
    int one = 1;
    int shared = ::socket(AF_INET, SOCK_DGRAM, 0);
    ::setsockopt(shared, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ASSERT_EQ(::bind(shared, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval wait{5, 0};
    ::setsockopt(shared, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    EXPECT_EQ(gate->dataOut("u.p.unknown", "anyone"), 6u);
    char buffer[64];
    ssize_t n = ::recv(shared, buffer, sizeof buffer, 0);
    ASSERT_EQ(n, 14);
    EXPECT_EQ(std::string(buffer + 8, 6), "anyone");
    ::close(shared);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string none, nothing;
    EXPECT_FALSE(gate->getIncData(none, nothing));
}

TEST_F(UdpGate, ObjectsForTwoNamesAtOneAddressLeaveOneAfterTheOther)
{
    // A hub's address stands for the hub and for every engine reached
    // through it: the receiver takes all that comes from this gate as one
    // stream, in which the packets of two objects must not interleave.
    RawPeer hub;
    for (char const* device : {"hub", "beyond"}) {
        auto message = std::make_shared<Message>();
        (*message)[":sender.user"] = "u";
        (*message)[":sender.project"] = "p";
        (*message)[":sender.device"] = device;
        std::shared_ptr<IOObject> heard = message;
        gate->notifyReceived(hub.peer(), heard);
    }
    IOHandler sending;
    sending.addGate(gate);
    std::vector<std::string> texts = {std::string(2500, 'h'), std::string(2500, 'b')};
    ASSERT_TRUE(sending.sendObjectOverGate(gate, "u.p.hub", std::make_shared<StreamData>(texts[0]), false));
    ASSERT_TRUE(sending.sendObjectOverGate(gate, "u.p.beyond", std::make_shared<StreamData>(texts[1]), false));
    while (sending.pass()) {
    }

    IOHandler reading;
    auto reader = std::make_shared<MemoryGate>();
    reader->init(nullptr);
    reading.addGate(reader);
    for (int datagram = 0; datagram < 6; ++datagram)
        reader->receive("gate", hub.receive());
    while (reading.pass()) {
    }
    std::vector<std::string> arrived;
    std::vector<std::string> shapes;
    for (auto const& [peer, object] : reader->takeReceived())
        if (auto data = std::dynamic_pointer_cast<StreamData>(object); data && data->data) {
            arrived.push_back(*data->data);
            shapes.push_back(data->data->substr(0, 1) + " x " + std::to_string(data->data->size()));
        }
    // Either may go first.
    std::sort(shapes.begin(), shapes.end());
    std::sort(arrived.begin(), arrived.end());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(shapes, (std::vector<std::string>{"b x 2500", "h x 2500"}));
    EXPECT_TRUE(arrived == texts);
}

TEST_F(UdpGate, LogToNeedsALearnedDeviceOrAConfiguredLogHost)
{
    std::streambuf* original = std::clog.rdbuf();
    PNewValue unknown = callMethod(*gate, "logTo", {PNewValue("127.0.0.1"), PNewValue(100)});
    EXPECT_EQ(static_cast<std::string>(unknown), "ErrorCode:2(Register log failed, contact your developer of choice)");
    EXPECT_EQ(std::clog.rdbuf(), original);
    gate->member("cfg")["logHost"] = "127.0.0.1";
    EXPECT_EQ(callMethod(*gate, "logTo", {PNewValue("127.0.0.1"), PNewValue(100)}), Error::OK);
    delete std::clog.rdbuf(original);
}

// The gate, with what it rebuilt recorded with the thread it was rebuilt on.
class RecordingUdpGate : public UDPGate2 {
public:
    bool notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object) override
    {
        std::lock_guard guard(lock);
        received.push_back({peer, object, std::this_thread::get_id()});
        return true;
    }
    struct Arrival {
        std::string peer;
        std::shared_ptr<IOObject> object;
        std::thread::id thread;
    };
    std::mutex lock;
    std::vector<Arrival> received;
};

TEST(UdpGateOnAHostLoop, TheLoopReadsTheSocketAndRebuildsWhatCameOnItsOwnThread)
{
    rvk::PlainHost host;
    struct Current {
        rvk::Host* const before = rvk::Host::current();
        explicit Current(rvk::Host& host) { rvk::Host::setCurrent(&host); }
        ~Current() { rvk::Host::setCurrent(before); }
    } current(host);
    {
        TestEngine engine;
        auto gate = engine.addDriver<RecordingUdpGate>("udp");
        auto const port = static_cast<std::uint16_t>(freeLoopbackPort());
        gate->member("cfg")["port"] = port;
        ASSERT_EQ(gate->enable(), Error::OK);
        auto turn = [&] {
            host.waitForWork(std::chrono::milliseconds(1));
            host.runDue();
        };
        ASSERT_TRUE(eventually([&] {
            turn();
            return gate->readByLoop();
        }));

        RawPeer peer;
        auto data = std::make_shared<StreamData>("over the loop");
        peer.sendTo(port, 7, Gate::TIDS + objectBufferForm(data));
        // No handler thread runs here: only the loop can rebuild it.
        ASSERT_TRUE(eventually([&] {
            turn();
            std::lock_guard guard(gate->lock);
            return !gate->received.empty();
        }));
        std::lock_guard guard(gate->lock);
        ASSERT_EQ(gate->received.size(), 1u);
        EXPECT_EQ(gate->received[0].peer, peer.peer());
        EXPECT_EQ(gate->received[0].thread, std::this_thread::get_id());
        auto arrived = std::dynamic_pointer_cast<StreamData>(gate->received[0].object);
        ASSERT_TRUE(arrived && arrived->data);
        EXPECT_EQ(*arrived->data, "over the loop");
        gate->disable();
    }
}

TEST(UdpEngines, TwoEnginesOnOneHostExchangeARequestAndItsResponse)
{
    EngineNodes nodes;
    NodeOptions options;
    options.udpPort = freeLoopbackPort();
    nodes.add("a", options);
    nodes.add("b", options);
    ASSERT_TRUE(nodes.start());
    expectDoublingExchange(nodes, "a", "b");
}

} // namespace
