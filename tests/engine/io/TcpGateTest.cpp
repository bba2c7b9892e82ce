// The TCP server and client gates: both sides of the handshake against raw
// sockets, the hub's routing rules, the client's scan of its network through
// a test-provided net-info, and a hub with two client engines in processes
// of their own.

#include "engine/io/TCPClient.h"
#include "engine/io/TCPServer.h"
#include "engine/system/Gate.h"
#include "engine/system/Message.h"
#include "engine/system/NetInfo.h"
#include "engine/system/System.h"
#include "engine/value/Error.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/ManualClock.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

using TcpClock = std::chrono::steady_clock;

// One raw connection with bounded waits.
class TcpRawPeer {
public:
    explicit TcpRawPeer(int fd) : fd(fd) {}
    TcpRawPeer(TcpRawPeer&& other) noexcept : fd(other.fd) { other.fd = -1; }
    ~TcpRawPeer()
    {
        if (fd >= 0)
            ::close(fd);
    }

    // Connects, retrying while the listener is not up yet; from the local
    // address `from` when one is given.
    static TcpRawPeer connectTo(char const* host, unsigned port, char const* from = nullptr)
    {
        for (auto end = TcpClock::now() + std::chrono::seconds(10); TcpClock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (from) {
                sockaddr_in local{};
                local.sin_family = AF_INET;
                ::inet_pton(AF_INET, from, &local.sin_addr);
                ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
            }
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            ::inet_pton(AF_INET, host, &address.sin_addr);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                return TcpRawPeer(fd);
            ::close(fd);
        }
        return TcpRawPeer(-1);
    }

    void send(std::string const& text) { (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

    // Exactly `count` bytes, or what came before the end or the time-out.
    std::string receive(std::size_t count, int timeoutMs = 8000)
    {
        std::string out;
        auto end = TcpClock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count && TcpClock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[256];
            ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, count - out.size()), 0);
            if (got <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(got));
        }
        return out;
    }

    // True when the peer closed the connection within the time-out (a peer
    // that closes with bytes of ours unread resets it instead).
    bool closedByPeer(int timeoutMs = 8000)
    {
        pollfd p{fd, POLLIN, 0};
        char byte;
        if (::poll(&p, 1, timeoutMs) != 1)
            return false;
        ssize_t got = ::recv(fd, &byte, 1, 0);
        return got == 0 || (got < 0 && errno == ECONNRESET);
    }

    int fd;
};

// A listener that plays the server (or a connected neighbour) for a client
// gate: greets with `greeting`, reads the echo and the user line, answers
// `answer` and keeps the connection open.
class TcpFakeServer {
public:
    TcpFakeServer(char const* host, unsigned port, std::string answer, std::string greeting = Gate::TIDS)
        : answer(std::move(answer)), greeting(std::move(greeting))
    {
        listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, host, &address.sin_addr);
        if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listenFd, 8) != 0)
            throw std::runtime_error("fake server cannot listen");
        worker = std::thread([this] { serve(); });
    }
    ~TcpFakeServer()
    {
        stopping = true;
        worker.join();
        closeListener();
    }
    void closeListener()
    {
        std::lock_guard guard(lock);
        if (listenFd >= 0)
            ::close(listenFd);
        listenFd = -1;
    }
    std::vector<std::string> callers()
    {
        std::lock_guard guard(lock);
        return lines;
    }
    // Waits until a caller's line came; false when none came in time.
    bool waitForCaller(int seconds = 20)
    {
        for (auto end = TcpClock::now() + std::chrono::seconds(seconds); TcpClock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(20)))
            if (!callers().empty())
                return true;
        return false;
    }

private:
    void serve()
    {
        while (!stopping) {
            int fd;
            {
                std::lock_guard guard(lock);
                fd = listenFd;
            }
            if (fd < 0)
                return;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            TcpRawPeer peer(::accept(fd, nullptr, nullptr));
            peer.send(greeting);
            if (peer.receive(4, 3000) != Gate::TIDS)
                continue;
            std::string line;
            for (std::string c; (c = peer.receive(1, 3000)).size() == 1 && c != "\n";)
                line += c;
            {
                std::lock_guard guard(lock);
                lines.push_back(line);
            }
            peer.send(answer);
            kept.push_back(std::move(peer));
        }
    }

    std::string answer, greeting;
    int listenFd = -1;
    std::atomic<bool> stopping{false};
    std::mutex lock;
    std::vector<std::string> lines;
    std::vector<TcpRawPeer> kept;
    std::thread worker;
};

bool tcpEventually(std::function<bool()> const& condition, int seconds = 20)
{
    for (auto end = TcpClock::now() + std::chrono::seconds(seconds); TcpClock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(20)))
        if (condition())
            return true;
    return condition();
}

// A test engine of user "test" with a TCP server gate on a free port.
struct TcpHub {
    explicit TcpHub(unsigned maxClients = 100, char const* bindAddress = "127.0.0.1")
    {
        engine.system->member("cfg")["user"] = "test";
        engine.system->member("cfg")["project"] = "mesh";
        engine.system->member("cfg")["device"] = "hub";
        PNewValue none;
        engine.system->update(none);
        server = engine.addDriver<TCPServer>("tcpServer");
        server->member("cfg")["port"] = port;
        server->member("cfg")["maxClients"] = maxClients;
        server->member("cfg")["bindAddress"] = bindAddress;
        server->enable();
    }
    TcpRawPeer connect(char const* from = nullptr) const { return TcpRawPeer::connectTo("127.0.0.1", port, from); }
    // A caller that completes the handshake with `line`; the reply it got.
    std::string call(TcpRawPeer& peer, std::string const& line)
    {
        if (peer.receive(4) != Gate::TIDS)
            return "<no greeting>";
        peer.send(Gate::TIDS + line);
        std::string reply;
        for (std::string c; (c = peer.receive(1)).size() == 1;) {
            reply += c;
            if (c == "\n")
                break;
        }
        return reply;
    }
    // Runs the server's receive step as the I/O handler does, until the
    // registered names are `expected`.
    bool drainUntil(std::vector<std::string> const& expected)
    {
        return tcpEventually([&] {
            std::string peer, bytes;
            server->getIncData(peer, bytes);
            return server->clientNames() == expected;
        });
    }

    TestEngine engine;
    unsigned port = freeLoopbackPort();
    std::shared_ptr<TCPServer> server;
};

TEST(TCPServer, HandshakeAcceptsOnlyACompleteLineOfTheOwnUser)
{
    struct Case {
        char const* label;
        std::string line;
        bool closeWriting; // the caller ends its stream after the line
        char const* reply;  // nothing: closed without a reply
    };
    TcpHub hub;
    for (Case const& c : {Case{"same user", "test.mesh.a\n", false, "OK\n"},
                          Case{"other user", "bob.mesh.a\n", false, "NOK\n"},
                          Case{"user as a prefix only", "testx.mesh.a\n", false, "NOK\n"},
                          Case{"no dot", "test\n", false, "NOK\n"},
                          Case{"user only", "test.\n", false, "NOK\n"},
                          Case{"patterns", "test.*.*\n", false, "NOK\n"},
                          Case{"a pattern for the device", "test.mesh.*\n", false, "NOK\n"},
                          Case{"empty device", "test.mesh.\n", false, "NOK\n"},
                          Case{"empty project", "test..x\n", false, "NOK\n"},
                          Case{"a fourth part", "test.mesh.c1.extra\n", false, "NOK\n"},
                          Case{"an MQTT wildcard", "test.mesh.c+\n", false, "NOK\n"},
                          Case{"a topic level", "test.mesh/x.c1\n", false, "NOK\n"},
                          Case{"a carriage return", "test.mesh.c1\r\n", false, "NOK\n"},
                          Case{"name beyond the longest", "test.mesh." + std::string(5000, 'x') + "\n", false, "NOK\n"},
                          Case{"line cut off by the end of the stream", "test.mesh.b", true, ""}}) {
        SCOPED_TRACE(c.label);
        TcpRawPeer peer = hub.connect();
        ASSERT_EQ(peer.receive(4), Gate::TIDS);
        peer.send(Gate::TIDS + c.line);
        if (c.closeWriting)
            ::shutdown(peer.fd, SHUT_WR);
        EXPECT_EQ(peer.receive(std::max<std::size_t>(std::string(c.reply).size(), 1)), c.reply);
    }
    EXPECT_EQ(hub.server->clientNames(), std::vector<std::string>{"test.mesh.a"});
}

TEST(TCPServer, ALineCutOffByTheTimeOutIsRefused)
{
    TcpHub hub;
    TcpRawPeer peer = hub.connect();
    ASSERT_EQ(peer.receive(4), Gate::TIDS);
    peer.send(Gate::TIDS + "test.mesh.slow");
    EXPECT_EQ(peer.receive(4, 12000), "NOK\n");
    EXPECT_TRUE(hub.server->clientNames().empty());
}

TEST(TCPServer, ListensOnlyOnTheAddressItIsBoundTo)
{
    // The server's port is held on 127.0.0.1 by a socket that does not
    // listen, so no other test's server can answer there: a connection to it
    // could only succeed if this server listened beyond its own address. A
    // server bound to every address keeps that port taken on 127.0.0.1 in
    // every try.
    std::unique_ptr<TcpHub> hub;
    sockaddr_in elsewhere{};
    elsewhere.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &elsewhere.sin_addr);
    int held = -1;
    for (int attempt = 0; attempt < 10 && held < 0; ++attempt) {
        hub.reset();
        hub = std::make_unique<TcpHub>(100, "127.0.0.2");
        elsewhere.sin_port = htons(static_cast<std::uint16_t>(hub->port));
        held = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::bind(held, reinterpret_cast<sockaddr*>(&elsewhere), sizeof elsewhere) != 0) {
            ::close(held);
            held = -1;
        }
    }
    ASSERT_GE(held, 0) << "the server's port stays taken on 127.0.0.1";
    TcpRawPeer there = TcpRawPeer::connectTo("127.0.0.2", hub->port);
    EXPECT_EQ(there.receive(4), Gate::TIDS);

    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&elsewhere), sizeof elsewhere), 0);
    ::close(fd);
    ::close(held);
}

TEST(TCPServer, ACallerWithoutTheMarkerIsClosedWithoutReply)
{
    TcpHub hub;
    TcpRawPeer peer = hub.connect();
    ASSERT_EQ(peer.receive(4), Gate::TIDS);
    peer.send("HTTPtest.mesh.a\n");
    EXPECT_TRUE(peer.closedByPeer());
    EXPECT_TRUE(hub.server->clientNames().empty());
}

TEST(TCPServer, ACallerIsRefusedWhileTheTablesStayLocked)
{
    TcpHub hub;
    TcpRawPeer peer = hub.connect();
    {
        std::lock_guard held(hub.server->accessMutex);
        EXPECT_EQ(hub.call(peer, "test.mesh.a\n"), "NOK\n");
    }
    EXPECT_TRUE(hub.server->clientNames().empty());
}

TEST(TCPServer, BeyondMaxClientsACallerIsRefusedButAKnownNameReconnects)
{
    TcpHub hub(1);
    auto first = std::make_optional(hub.connect());
    EXPECT_EQ(hub.call(*first, "test.mesh.a\n"), "OK\n");
    TcpRawPeer second = hub.connect();
    EXPECT_EQ(hub.call(second, "test.mesh.b\n"), "NOK\n");
    // The same engine connecting again takes its old place once the old
    // connection has ended.
    first.reset();
    TcpRawPeer again = hub.connect();
    EXPECT_EQ(hub.call(again, "test.mesh.a\n"), "OK\n");
    EXPECT_EQ(hub.server->clientNames(), std::vector<std::string>{"test.mesh.a"});
}

// Whoever knows the user may name any device; a name whose connection lives
// stays with it, so no caller takes over a connected device's messages.
TEST(TCPServer, ALiveNameIsRefusedToASecondCallerUntilItsConnectionIsDead)
{
    TcpHub hub;
    auto device = std::make_optional(hub.connect());
    ASSERT_EQ(hub.call(*device, "test.mesh.c1\n"), "OK\n");
    TcpRawPeer impostor = hub.connect();
    EXPECT_EQ(hub.call(impostor, "test.mesh.c1\n"), "NOK\n");
    EXPECT_TRUE(impostor.closedByPeer());
    // The device still gets what is sent to its name.
    EXPECT_EQ(hub.server->dataOut("test.mesh.c1", "mine"), 4u);
    EXPECT_EQ(device->receive(4), "mine");

    // Once the device's connection has ended, the name is free again.
    device.reset();
    TcpRawPeer back = hub.connect();
    EXPECT_EQ(hub.call(back, "test.mesh.c1\n"), "OK\n");
    EXPECT_EQ(hub.server->clientNames(), std::vector<std::string>{"test.mesh.c1"});
    EXPECT_EQ(hub.server->dataOut("test.mesh.c1", "back"), 4u);
    EXPECT_EQ(back.receive(4), "back");
}

// Handshakes run side by side: callers that connect and say nothing hold up
// no other caller.
TEST(TCPServer, SilentCallersHoldUpNoOtherCaller)
{
    TcpHub hub;
    std::vector<TcpRawPeer> silent;
    for (int i = 0; i < 6; ++i)
        silent.push_back(hub.connect());
    TcpRawPeer caller = hub.connect();
    EXPECT_EQ(hub.call(caller, "test.mesh.a\n"), "OK\n");
    EXPECT_EQ(hub.server->clientNames(), std::vector<std::string>{"test.mesh.a"});
}

// Forty callers from five addresses connect and stay silent; a caller that
// speaks is registered at once while they stay connected.
TEST(TCPServer, FortyIdleCallersFromFiveAddressesHoldUpNoCaller)
{
    TcpHub hub;
    std::vector<TcpRawPeer> idle;
    std::vector<TcpClock::time_point> greeted;
    for (char const* from : {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        for (int i = 0; i < 8; ++i) {
            idle.push_back(hub.connect(from));
            ASSERT_EQ(idle.back().receive(4), Gate::TIDS) << from << " " << i;
            greeted.push_back(TcpClock::now());
        }
    TcpRawPeer caller = hub.connect();
    auto const begin = TcpClock::now();
    ASSERT_EQ(hub.call(caller, "test.mesh.a\n"), "OK\n");
    // A hang guard, far above what the handshake takes.
    EXPECT_LT(TcpClock::now() - begin, std::chrono::milliseconds(TCPServer::HeaderTimeoutMs));
    EXPECT_EQ(hub.server->clientNames(), std::vector<std::string>{"test.mesh.a"});
    // None was closed to make room: one that is closed had its time for the
    // handshake (a loaded machine may take that long for this test).
    for (std::size_t i = 0; i < idle.size(); ++i)
        if (idle[i].closedByPeer(0)) {
            EXPECT_GE(TcpClock::now() - greeted[i], std::chrono::milliseconds(TCPServer::HeaderTimeoutMs)) << i;
        }
}

// One address gets only its share of the handshakes at once: a new caller
// from it takes the place of its oldest, and a caller that says nothing is
// closed after the header time-out.
TEST(TCPServer, AnAddressAtItsShareMakesRoomWithItsOldestCaller)
{
    TcpHub hub;
    std::vector<TcpRawPeer> held;
    auto const first = TcpClock::now();
    for (std::size_t i = 0; i < TCPServer::MaxCallersPerAddress; ++i) {
        held.push_back(hub.connect("127.0.0.2"));
        ASSERT_EQ(held.back().receive(4), Gate::TIDS) << i;
    }
    auto const last = TcpClock::now();
    TcpRawPeer newest = hub.connect("127.0.0.2");
    EXPECT_EQ(hub.call(newest, "test.mesh.a\n"), "OK\n");
    // The oldest was closed when the newest came, before its time was over.
    EXPECT_TRUE(held.front().closedByPeer(0));
    EXPECT_LT(TcpClock::now() - first, std::chrono::milliseconds(TCPServer::HeaderTimeoutMs));
    if (held.back().closedByPeer(0)) {
        EXPECT_GE(TcpClock::now() - last, std::chrono::milliseconds(TCPServer::HeaderTimeoutMs));
    }
    // The others end once their time for the handshake is over.
    EXPECT_TRUE(held.back().closedByPeer(static_cast<int>(TCPServer::HeaderTimeoutMs) + 5000));
    EXPECT_EQ(hub.server->clientNames(), std::vector<std::string>{"test.mesh.a"});
}

TEST(TCPServer, AClientWhoseStreamEndedIsRemovedAndCounted)
{
    TcpHub hub;
    TcpRawPeer a = hub.connect();
    ASSERT_EQ(hub.call(a, "test.mesh.a\n"), "OK\n");
    {
        TcpRawPeer b = hub.connect();
        ASSERT_EQ(hub.call(b, "test.mesh.b\n"), "OK\n");
        EXPECT_EQ(hub.server->clientNames(), (std::vector<std::string>{"test.mesh.a", "test.mesh.b"}));
    }
    EXPECT_TRUE(hub.drainUntil({"test.mesh.a"}));
    PNewValue none;
    EXPECT_EQ(hub.server->update(none), Error::OK);
    EXPECT_EQ(static_cast<long long>(hub.server->member("var")["clients"]), 1);

    // Bytes from a client arrive under its registered name.
    a.send("hello");
    std::string peer, bytes;
    ASSERT_TRUE(tcpEventually([&] { return hub.server->getIncData(peer, bytes); }));
    EXPECT_EQ(peer, "test.mesh.a");
    EXPECT_EQ(bytes, "hello");
}

TEST(TCPServer, PatternsMatchEachPartExactlyOrByStar)
{
    struct Case {
        char const* name;
        char const* pattern;
        bool match;
    };
    for (Case const& c : {Case{"test.mesh.lamp", "test.mesh.lamp", true}, Case{"test.mesh.lamp", "*.*.*", true},
                          Case{"test.mesh.lamp", "test.*.*", true}, Case{"test.mesh.lamp", "*.*.lamp", true},
                          Case{"test.mesh.desklamp", "*.*.lamp", false}, Case{"test.mesh.lamp", "*.*.desklamp", false},
                          Case{"test.mesh.lamp", "tes.*.*", false}, Case{"test.meshes.lamp", "*.mesh.*", false},
                          Case{"test.mesh.lamp", "test.*", false}, Case{"test.mesh", "*.*.*", false}}) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(TCPServer::matches(c.name, c.pattern), c.match);
    }
}

TEST(TCPServer, AMessageMustComeFromThePeerTheHandshakeNamed)
{
    TcpHub hub;
    struct Case {
        char const* sender;
        bool taken;
    };
    for (Case const& c : {Case{"test.mesh.a", true}, Case{"test.mesh.b", false}, Case{"test.mesh.hub", false}}) {
        SCOPED_TRACE(c.sender);
        std::shared_ptr<Message> message = Message::createMessage();
        std::vector<std::string> parts = {"test", "mesh", std::string(c.sender).substr(10)};
        (*message)[":sender.user"] = parts[0];
        (*message)[":sender.project"] = parts[1];
        (*message)[":sender.device"] = parts[2];
        (*message)[":receiver.user"] = "test";
        (*message)[":receiver.project"] = "mesh";
        (*message)[":receiver.device"] = "nobody";
        std::shared_ptr<IOObject> object = message;
        EXPECT_EQ(hub.server->notifyReceived("test.mesh.a", object), c.taken);
    }
}

TEST(TCPServer, AMessageForThisEngineIsTakenInWithTheReceiverPartsItLeftEmptyTakenFromTheSender)
{
    TcpHub hub;
    struct Case {
        char const* name;
        std::function<void(Message&)> shape;
        bool takenIn;
    };
    // Each case starts from a message of test.mesh.a to test.mesh.hub, all
    // its parts texts.
    std::vector<Case> const cases = {
        {"texts", [](Message&) {}, true},
        {"receiver user and project empty",
         [](Message& m) {
             m[":receiver.user"] = "";
             m[":receiver.project"] = "";
         },
         true},
        {"receiver project empty", [](Message& m) { m[":receiver.project"] = ""; }, true},
        {"receiver user empty, another device",
         [](Message& m) {
             m[":receiver.user"] = "";
             m[":receiver.device"] = "lamp";
         },
         false},
        {"receiver with a further entry", [](Message& m) { m[":receiver.room"] = "hall"; }, true},
        {"receiver with a further entry and its project empty",
         [](Message& m) {
             m[":receiver.room"] = "hall";
             m[":receiver.project"] = "";
         },
         true},
        {"sender with a further entry", [](Message& m) { m[":sender.room"] = "hall"; }, true},
        {"another project", [](Message& m) { m[":receiver.project"] = "yard"; }, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Message> message = Message::createMessage();
        (*message)[":sender.user"] = "test";
        (*message)[":sender.project"] = "mesh";
        (*message)[":sender.device"] = "a";
        (*message)[":receiver.user"] = "test";
        (*message)[":receiver.project"] = "mesh";
        (*message)[":receiver.device"] = "hub";
        message->generateId();
        c.shape(*message);
        std::shared_ptr<IOObject> object = message;
        message.reset();
        EXPECT_TRUE(hub.server->notifyReceived("test.mesh.a", object));
        auto const taken = std::dynamic_pointer_cast<Message>(hub.engine.system->nextObject(0));
        ASSERT_EQ(taken != nullptr, c.takenIn);
        if (!taken)
            continue;
        EXPECT_EQ(text((*taken)[":receiver.user"]), "test");
        EXPECT_EQ(text((*taken)[":receiver.project"]), "mesh");
        EXPECT_EQ(text((*taken)[":receiver.device"]), "hub");
        EXPECT_EQ(hub.engine.system->nextObject(0), nullptr);
    }
}

TEST(TCPServer, SendsToOneClientOrToThoseAPatternMatches)
{
    TcpHub hub;
    TcpRawPeer lamp = hub.connect();
    ASSERT_EQ(hub.call(lamp, "test.mesh.lamp\n"), "OK\n");
    TcpRawPeer desk = hub.connect();
    ASSERT_EQ(hub.call(desk, "test.mesh.desklamp\n"), "OK\n");

    EXPECT_EQ(hub.server->dataOut("test.mesh.lamp", "one"), 3u);
    EXPECT_EQ(lamp.receive(3), "one");
    EXPECT_EQ(hub.server->dataOut("test.mesh.nobody", "x"), 0u);
    hub.server->dataOut("*.*.lamp", "two");
    EXPECT_EQ(lamp.receive(3), "two");
    hub.server->dataOut("*.*", "bad");
    hub.server->dataOut("test.*.*", "all");
    EXPECT_EQ(lamp.receive(3), "all");
    // The desk lamp got only what was meant for it: not "one", "two", "bad".
    EXPECT_EQ(desk.receive(3), "all");
}

TEST(TCPServer, AClientThatStopsReadingHoldsUpNoOtherClient)
{
    TcpHub hub;
    TcpRawPeer stalled = hub.connect();
    ASSERT_EQ(hub.call(stalled, "test.mesh.stalled\n"), "OK\n");
    TcpRawPeer reader = hub.connect();
    ASSERT_EQ(hub.call(reader, "test.mesh.reader\n"), "OK\n");
    auto withPayload = [](std::size_t bytes) {
        std::shared_ptr<Message> message = Message::createMessage();
        (*message)["payload"] = std::string(bytes, 'p');
        return message;
    };
    // The I/O handler's passes, as its thread runs them in an engine.
    std::atomic<bool> done{false};
    std::thread handler([&done] {
        while (!done)
            if (!System::ioHandler.pass())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    struct Stop {
        std::atomic<bool>& done;
        std::thread& handler;
        ~Stop()
        {
            done = true;
            handler.join();
        }
    } stop{done, handler};
    // More than the sockets between hold, for a client that reads nothing.
    ASSERT_TRUE(tcpEventually([&] { return hub.server->sendObject("test.mesh.stalled", withPayload(1 << 20)); }));
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(hub.server->sendObject("test.mesh.stalled", withPayload(1 << 20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // An object of many packets still reaches the other client whole.
    std::size_t const size = 256 << 10;
    ASSERT_TRUE(hub.server->sendObject("test.mesh.reader", withPayload(size)));
    std::string got = reader.receive(size, 20000);
    ASSERT_EQ(got.size(), size);
    EXPECT_EQ(got.substr(0, 4), Gate::TIDS);
    // The stalled client's bytes wait for it, in order from its first object.
    EXPECT_EQ(stalled.receive(4), Gate::TIDS);
}

TEST(TCPClient, ConnectsOnlyWhenTheServerAnswersOk)
{
    struct Case {
        char const* label;
        std::string greeting;
        std::string answer;
        bool connected;
    };
    for (Case const& c : {Case{"accepted", Gate::TIDS, "OK\n", true}, Case{"refused", Gate::TIDS, "NOK\n", false},
                          Case{"not a gate", "HTTP", "OK\n", false}}) {
        SCOPED_TRACE(c.label);
        TestEngine engine;
        unsigned port = freeLoopbackPort();
        TcpFakeServer fake("127.0.0.1", port, c.answer, c.greeting);
        auto client = engine.addDriver<TCPClient>("tcpClient");
        std::string address = "127.0.0.1:" + std::to_string(port);
        client->member("cfg")["server"] = "";
        client->member("cfg")["autoScan"] = false;
        client->enable();
        EXPECT_EQ(client->connectServer(address), c.connected);
        EXPECT_EQ(client->isConnected(), c.connected);
        if (c.greeting == Gate::TIDS) {
            EXPECT_EQ(fake.callers(), std::vector<std::string>{engine.system->getOwnAddress()});
        }
        // Only a server that accepted this engine is kept and stored.
        PNewValue none;
        client->update(none);
        EXPECT_EQ(static_cast<std::string>(client->member("cfg")["server"]), c.connected ? address : "");
    }
}

TEST(TCPClient, AServerAddressNamesItsPortInAnyBaseOrUsesTheInfoPort)
{
    TestEngine engine;
    unsigned port = freeLoopbackPort();
    TcpFakeServer fake("127.0.0.1", port, "OK\n");
    char hex[32];
    std::snprintf(hex, sizeof hex, "127.0.0.1:0x%x", port);
    for (std::string const& address : {std::string(hex), std::string("127.0.0.1")}) {
        SCOPED_TRACE(address);
        auto client = engine.addDriver<TCPClient>("tcpClient");
        client->member("cfg")["autoScan"] = false;
        client->member("cfg")["infoPort"] = address == hex ? 1u : port;
        client->enable();
        EXPECT_TRUE(client->connectServer(address));
        client->disable();
    }
}

TEST(TCPClient, AServerThatEndsTheStreamLeavesTheClientSearching)
{
    TestEngine engine;
    unsigned port = freeLoopbackPort();
    auto fake = std::make_unique<TcpFakeServer>("127.0.0.1", port, "OK\n");
    auto client = engine.addDriver<TCPClient>("tcpClient");
    client->member("cfg")["autoScan"] = false;
    client->enable();
    ASSERT_TRUE(client->connectServer("127.0.0.1:" + std::to_string(port)));
    fake.reset();
    std::string peer, bytes;
    EXPECT_TRUE(tcpEventually([&] {
        client->getIncData(peer, bytes);
        return !client->isConnected();
    }));
    EXPECT_EQ(client->dataOut("", "lost"), 0u);
}

TEST(TCPClient, ScanWalksTheOwnNetworkAndStoresTheServerItFound)
{
    TestEngine engine;
    System::netInfo = std::make_shared<FixedNetInfo>(
        std::vector<InterfaceAddress>{{ipv4("127.0.0.9"), ipv4("255.255.255.0")}});
    unsigned port = freeLoopbackPort();
    TcpFakeServer fake("127.0.0.78", port, "OK\n");
    auto client = engine.addDriver<TCPClient>("tcpClient");
    client->member("cfg")["infoPort"] = port;
    client->member("cfg")["autoScan"] = true;
    client->enable();

    ASSERT_TRUE(tcpEventually([&] { return client->isConnected(); }, 30));
    std::string found = "127.0.0.78:" + std::to_string(port);
    EXPECT_EQ(client->currentServer(), found);
    EXPECT_EQ(client->nextScanHost(), 81);
    PNewValue none;
    client->update(none);
    EXPECT_EQ(static_cast<std::string>(client->member("cfg")["server"]), found);
    EXPECT_TRUE(static_cast<bool>(client->member("var")["connected"]));
}

TEST(TCPClient, ScanRangeWrapsAroundAndNoNetworkMeansNoScan)
{
    TestEngine engine;
    auto client = engine.addDriver<TCPClient>("tcpClient");
    client->member("cfg")["infoPort"] = freeLoopbackPort();
    client->member("cfg")["autoScan"] = false;
    client->enable();

    System::netInfo = std::make_shared<FixedNetInfo>(
        std::vector<InterfaceAddress>{{ipv4("127.0.0.9"), ipv4("255.255.255.0")}});
    std::vector<int> starts;
    for (int i = 0; i < 32; ++i) {
        starts.push_back(client->nextScanHost());
        client->scanServer(6, 0);
    }
    EXPECT_EQ(starts.front(), 75);
    EXPECT_EQ(starts[1], 81);
    EXPECT_EQ(starts[30], 255);
    EXPECT_EQ(starts[31], 5);

    // An interface address ending in 0 means no network yet: no scan.
    System::netInfo = std::make_shared<FixedNetInfo>(std::vector<InterfaceAddress>{{ipv4("10.1.2.0"), std::nullopt}});
    std::uint8_t before = client->nextScanHost();
    client->scanServer(6, 0);
    EXPECT_EQ(client->nextScanHost(), before);
}

TEST(TCPClient, ANeighboursUnverifiedServerIsNeitherKeptNorStored)
{
    TestEngine engine;
    System::netInfo = std::make_shared<FixedNetInfo>(
        std::vector<InterfaceAddress>{{ipv4("127.0.0.9"), ipv4("255.255.255.0")}});
    unsigned port = freeLoopbackPort();
    unsigned dead = freeLoopbackPort();
    TcpFakeServer neighbour("127.0.0.76", port, "127.0.0.1:" + std::to_string(dead) + "\n");
    auto client = engine.addDriver<TCPClient>("tcpClient");
    client->member("cfg")["infoPort"] = port;
    client->member("cfg")["autoScan"] = false;
    client->enable();

    client->scanServer(6, 0);
    ASSERT_EQ(neighbour.callers().size(), 1u);
    EXPECT_FALSE(client->isConnected());
    EXPECT_EQ(client->currentServer(), "");
    PNewValue none;
    client->update(none);
    EXPECT_EQ(static_cast<std::string>(client->member("cfg")["server"]), "");
}

TEST(TCPClient, TwoClientGatesBothTryWhileTheClockStandsStill)
{
    TestEngine engine;
    ManualClock clock;
    unsigned portA = freeLoopbackPort();
    TcpFakeServer refusingA("127.0.0.1", portA, "NOK\n");
    unsigned portB = freeLoopbackPort();
    TcpFakeServer refusingB("127.0.0.1", portB, "NOK\n");
    std::vector<std::shared_ptr<TCPClient>> gates;
    for (unsigned port : {portA, portB}) {
        auto gate = engine.addDriver<TCPClient>("tcp" + std::to_string(port));
        gate->member("cfg")["server"] = "127.0.0.1:" + std::to_string(port);
        gate->member("cfg")["autoScan"] = false;
        gates.push_back(gate);
    }
    for (auto const& gate : gates)
        gate->enable();
    // Each gate makes its first attempt, whichever went first.
    EXPECT_TRUE(refusingA.waitForCaller());
    EXPECT_TRUE(refusingB.waitForCaller());
    for (auto const& gate : gates)
        gate->disable();
}

// A client gate of the user "test" connected to a fake server on
// 127.0.0.77, whose listener then closes: the client's scan responder
// listens on the server's port (the fake's accepted connection stays).
struct TcpRespondingClient {
    TcpRespondingClient()
    {
        engine.system->member("cfg")["user"] = "test";
        PNewValue none;
        engine.system->update(none);
        client->member("cfg")["server"] = server;
        client->member("cfg")["autoScan"] = false;
        client->enable();
        up = tcpEventually([&] { return client->isConnected(); });
        fake->closeListener();
    }
    ~TcpRespondingClient() { client->disable(); }

    TestEngine engine;
    unsigned port = freeLoopbackPort();
    std::unique_ptr<TcpFakeServer> fake = std::make_unique<TcpFakeServer>("127.0.0.77", port, "OK\n");
    std::shared_ptr<TCPClient> client = engine.addDriver<TCPClient>("tcpClient");
    std::string server = "127.0.0.77:" + std::to_string(port);
    bool up = false;
};

TEST(TCPClient, AConnectedClientTellsCallersOfItsUserWhereTheServerIs)
{
    TcpRespondingClient linked;
    ASSERT_TRUE(linked.up);
    struct Case {
        char const* line;
        std::string reply;
    };
    for (Case const& c : {Case{"bob.mesh.x\n", "NOK\n"}, Case{"test.other.x\n", linked.server + "\n"}}) {
        SCOPED_TRACE(c.line);
        TcpRawPeer caller = TcpRawPeer::connectTo("127.0.0.1", linked.port);
        ASSERT_EQ(caller.receive(4), Gate::TIDS);
        caller.send(Gate::TIDS + c.line);
        EXPECT_EQ(caller.receive(c.reply.size()), c.reply);
    }
}

// The responder holds the server's port only while the link is up: a server
// that went away (its listener closed before its connections, so that the
// responder took the port in between) can listen there again when it comes
// back, and the client reaches it.
TEST(TCPClient, AServerThatComesBackOnItsPortIsReachedAgain)
{
    TcpRespondingClient linked;
    ASSERT_TRUE(linked.up);
    TcpRawPeer responder = TcpRawPeer::connectTo("127.0.0.1", linked.port);
    ASSERT_EQ(responder.receive(4), Gate::TIDS);

    linked.fake.reset();
    std::string peer, bytes;
    ASSERT_TRUE(tcpEventually([&] {
        linked.client->getIncData(peer, bytes);
        return !linked.client->isConnected();
    }));

    std::unique_ptr<TcpFakeServer> back;
    EXPECT_TRUE(tcpEventually(
        [&] {
            try {
                back = std::make_unique<TcpFakeServer>("127.0.0.77", linked.port, "OK\n");
            } catch (std::runtime_error const&) {
            }
            return back != nullptr;
        },
        5));
    ASSERT_TRUE(back);
    EXPECT_TRUE(tcpEventually([&] { return linked.client->isConnected(); }, 30));
    EXPECT_EQ(linked.client->currentServer(), linked.server);
}

// A script that sends a message from a node to `receiver` (three parts)
// with the statements `onReceive` to run there and `onResponse` back home.
std::string tcpMeshSend(std::string const& receiver, std::string const& onReceive, std::string const& onResponse)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        std::size_t dot = receiver.find('.', start);
        parts.push_back(receiver.substr(start, dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    std::string script = "{m = lib.newMessage(); m.receiver.user = \"" + parts[0] + "\"; m.receiver.project = \"" +
                         parts[1] + "\"; m.receiver.device = \"" + parts[2] + "\";";
    script += " m.onReceive = lib.val.toExec(\"" + onReceive + "\");";
    if (!onResponse.empty())
        script += " m.onResponse = lib.val.toExec(\"" + onResponse + "\");";
    return script + " return(drv.sys.sendMessage(m));}";
}

NodeOptions tcpMeshNode(std::string user, unsigned serverPort, std::string server)
{
    NodeOptions options;
    options.user = std::move(user);
    options.tcpServerPort = serverPort;
    options.tcpServer = std::move(server);
    options.debug = true;
    return options;
}

// A hub "h" with a TCP server gate and the client engines "a" and "b" of its
// user; a test may add more engines before it starts them.
class TCPMesh : public ::testing::Test {
protected:
    void SetUp() override
    {
        nodes.add("h", tcpMeshNode("test", port, ""));
        nodes.add("a", tcpMeshNode("test", 0, address));
        nodes.add("b", tcpMeshNode("test", 0, address));
    }
    // Starts the engines and waits until the hub has registered both clients
    // and each client has its link up: the hub logs a registration once it
    // has written its "OK", which the client has not necessarily read yet,
    // and a client sends only over a link that is up.
    void startAndRegister()
    {
        ASSERT_TRUE(nodes.start());
        for (char const* client : {"a", "b"}) {
            ASSERT_TRUE(nodes["h"].waitFor(std::string("log User test.mesh.") + client + " registered", 20s))
                << client;
            ASSERT_TRUE(tcpEventually([&] {
                std::string const up = nodes[client].get("drv.tcpClient.var.connected").value_or("");
                return up == "true" || up == "1";
            })) << client;
        }
    }

    unsigned port = freeLoopbackPort();
    std::string address = "127.0.0.1:" + std::to_string(port);
    EngineNodes nodes;
};

TEST_F(TCPMesh, AHubCarriesRequestsBetweenTwoClientEnginesAndRefusesAnotherUser)
{
    nodes.add("stranger", tcpMeshNode("bob", 0, address));
    ASSERT_NO_FATAL_FAILURE(startAndRegister());
    // The other user's engine is turned away in the handshake.
    EXPECT_TRUE(nodes["stranger"].waitFor("log Wrong user", 20s));
    EXPECT_TRUE(nodes["h"].waitFor("log Caller refused: bob.mesh.stranger", 20s));

    // A request from one client to the other goes through the hub, and its
    // response comes back the same way.
    std::optional<std::string> sent =
        nodes["a"].run(tcpMeshSend("test.mesh.b", "{me.result = 6 * 7;}", "{home.answer = me.result;}"));
    ASSERT_TRUE(sent && !sent->empty() && std::isdigit(static_cast<unsigned char>((*sent)[0]))) << sent.value_or("");
    unsigned id = static_cast<unsigned>(std::stoul(*sent));
    std::optional<NodeMessage> request = nodes["b"].waitForMessage(id, 20s);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->sender, "test.mesh.a");
    std::optional<NodeMessage> response = nodes["a"].waitForMessage(id, 20s);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->response);
    EXPECT_EQ(response->sender, "test.mesh.b");
    EXPECT_TRUE(tcpEventually([&] { return nodes["a"].get("home.answer").value_or("") == "42"; }));
    EXPECT_FALSE(nodes["h"].saw("message " + std::to_string(id) + " "));

    // A pattern reaches every client of the user and the hub itself.
    sent = nodes["a"].run(tcpMeshSend("test.*.*", "{home.wide = 1;}", ""));
    ASSERT_TRUE(sent && !sent->empty() && std::isdigit(static_cast<unsigned char>((*sent)[0]))) << sent.value_or("");
    unsigned wide = static_cast<unsigned>(std::stoul(*sent));
    for (char const* taker : {"b", "h"})
        EXPECT_TRUE(nodes[taker].waitForMessage(wide, 20s)) << taker;

    nodes.stop();
    for (char const* name : {"h", "a", "b", "stranger"})
        EXPECT_EQ(nodes[name].exitCode(), 0) << name;
}

TEST_F(TCPMesh, NoCallerTakesOverTheNameOfAConnectedEngine)
{
    ASSERT_NO_FATAL_FAILURE(startAndRegister());
    // A caller that knows the user names engine "b".
    auto impostor = [this] {
        TcpRawPeer peer = TcpRawPeer::connectTo("127.0.0.1", port);
        if (peer.receive(4) != Gate::TIDS)
            return std::string("<no greeting>");
        peer.send(Gate::TIDS + "test.mesh.b\n");
        return peer.receive(3);
    };
    EXPECT_EQ(impostor(), "NOK");
    EXPECT_TRUE(nodes["h"].waitFor("log Caller refused: test.mesh.b is connected", 20s));

    // "b" keeps its messages.
    std::optional<std::string> sent = nodes["a"].run(tcpMeshSend("test.mesh.b", "{home.got = 1;}", ""));
    ASSERT_TRUE(sent && !sent->empty() && std::isdigit(static_cast<unsigned char>((*sent)[0]))) << sent.value_or("");
    EXPECT_TRUE(nodes["b"].waitForMessage(static_cast<unsigned>(std::stoul(*sent)), 20s));

    // With "b" gone its name is free.
    nodes["b"].kill();
    EXPECT_TRUE(tcpEventually([&] { return impostor() == "OK\n"; }));
    nodes.stop();
    for (char const* name : {"h", "a"})
        EXPECT_EQ(nodes[name].exitCode(), 0) << name;
}

TEST_F(TCPMesh, AHubCarriesAClientsRequestToAnEngineOnItsOtherGateAndTheResponseBack)
{
    // "c" reaches the hub over a gate of another kind (a device on a
    // serial cable, an engine on UDP): the server gate hands what is for
    // neither its clients nor its own engine to the hub's system.
    nodes.add("c");
    nodes.link("h", "c");
    nodes.add("h", [&] {
        NodeOptions hub = tcpMeshNode("test", port, "");
        hub.hub = true;
        return hub;
    }());
    ASSERT_NO_FATAL_FAILURE(startAndRegister());

    std::optional<std::string> sent =
        nodes["a"].run(tcpMeshSend("test.mesh.c", "{me.result = 6 * 7;}", "{home.answer = me.result;}"));
    ASSERT_TRUE(sent && !sent->empty() && std::isdigit(static_cast<unsigned char>((*sent)[0]))) << sent.value_or("");
    unsigned id = static_cast<unsigned>(std::stoul(*sent));
    std::optional<NodeMessage> request = nodes["c"].waitForMessage(id, 20s);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->sender, "test.mesh.a");
    EXPECT_TRUE(tcpEventually([&] { return nodes["a"].get("home.answer").value_or("") == "42"; }));
}

TEST_F(TCPMesh, ObjectsForTwoReceiversLeaveTheClientOneAfterTheOther)
{
    // Two requests of many packets each, to the hub and through it to the
    // other client, queued at once: on the client's one connection the
    // packets of one must not cut into those of the other.
    ASSERT_NO_FATAL_FAILURE(startAndRegister());

    std::string bulk(60000, 'x');
    // Built first, so that the two sends follow each other closely.
    auto prepare = [&bulk](std::string const& device) {
        return "{m = lib.newMessage(); m.receiver.device = \"" + device + "\"; m.bulk = \"" + bulk +
               "\"; m.onReceive = lib.val.toExec(\"{me.result = 1;}\"); m.onResponse = lib.val.toExec(\"{home." +
               device + "Answer = me.result;}\"); home." + device + "Request = m; return(1);}";
    };
    ASSERT_EQ(nodes["a"].run(prepare("h")), "1");
    ASSERT_EQ(nodes["a"].run(prepare("b")), "1");
    ASSERT_EQ(nodes["a"].run("{home.toH = drv.sys.sendMessage(home.hRequest);"
                             " home.toB = drv.sys.sendMessage(home.bRequest); return(1);}"),
              "1");
    for (std::string receiver : {"h", "b"}) {
        std::string id = nodes["a"].get("home.to" + std::string(receiver == "h" ? "H" : "B")).value_or("");
        ASSERT_TRUE(!id.empty() && std::isdigit(static_cast<unsigned char>(id[0]))) << id;
        std::optional<NodeMessage> request = nodes[receiver].waitForMessage(static_cast<unsigned>(std::stoul(id)), 20s);
        ASSERT_TRUE(request) << receiver;
        EXPECT_NE(request->text.find(bulk), std::string::npos) << receiver;
        EXPECT_TRUE(tcpEventually([&] { return nodes["a"].get("home." + receiver + "Answer").value_or("") == "1"; }))
            << receiver;
    }
    EXPECT_FALSE(nodes["h"].saw("error transfer test fail"));
}

// An object (class UID and body) as an engine sends it over a stream gate:
// packets of the transfer size, each opened by a chain word (the marker for
// the first) and closed by the next packet's word, the last one shorter.
std::string tcpPackets(std::string const& object, std::size_t transferSize = 1024)
{
    std::string out;
    std::uint32_t word = Gate::TID;
    for (std::size_t at = 0;;) {
        out.append(reinterpret_cast<char const*>(&word), 4);
        std::size_t const room = transferSize - 8;
        if (object.size() - at <= room)
            return out + object.substr(at);
        out += object.substr(at, room);
        at += room;
        word = 0x5A5A0000u + static_cast<std::uint32_t>(at);
        out.append(reinterpret_cast<char const*>(&word), 4);
    }
}

TEST_F(TCPMesh, AHubForwardsStatementsNestedDeepInARequestAtOnce)
{
    // A caller's request to "b" holds 200 critical statements, one inside
    // the other, around a text longer than a packet: the hub writes it on
    // in pieces, as it writes any request.
    ASSERT_NO_FATAL_FAILURE(startAndRegister());
    TcpRawPeer caller = TcpRawPeer::connectTo("127.0.0.1", port);
    ASSERT_EQ(caller.receive(4), Gate::TIDS);
    caller.send(Gate::TIDS + "test.mesh.c\n");
    ASSERT_EQ(caller.receive(3), "OK\n");

    auto text = [](std::string const& content) {
        std::uint32_t const length = static_cast<std::uint32_t>(content.size());
        return std::string(reinterpret_cast<char const*>(&length), 4) + content;
    };
    std::string const textType(1, static_cast<char>(V_STRING));
    auto address = [&](std::string const& device) {
        return bytes("19 03 00 00 00") + text("device") + textType + text(device) + text("project") + textType +
               text("mesh") + text("user") + textType + text("test");
    };
    std::string const leaf(20000, 'x');
    // A message (class 16): its entries in key order, then its id and hops.
    std::string const request = bytes("10 00 00 00 19 03 00 00 00") + text("deep") +
                                std::string(200, static_cast<char>(V_CRITICAL)) + textType + text(leaf) +
                                text("receiver") + address("b") + text("sender") + address("c") +
                                bytes("04 03 02 01 00");
    caller.send(tcpPackets(request));
    std::optional<NodeMessage> forwarded = nodes["b"].waitForMessage(0x01020304, 20s);
    ASSERT_TRUE(forwarded);
    EXPECT_EQ(forwarded->sender, "test.mesh.c");
    EXPECT_NE(forwarded->text.find(leaf), std::string::npos);
    nodes.stop();
    for (char const* name : {"h", "a", "b"})
        EXPECT_EQ(nodes[name].exitCode(), 0) << name;
}

// What a client engine of an earlier build (before the host's loop read the
// gates) sent to a hub, recorded off the wire: the marker and its address
// line, then its request 609275806 to test.mesh.h, which runs
// {me.result = 6 * 7;} there and wants a response.
char const* const earlierClientRequest =
    "9AE251C7 746573742E6D6573682E610A"
    "9AE251C7 10000000 1903000000 090000006F6E52656365697665 3422000000F00100726573756C7400F101160000020116030004"
    "0105060105073220FDFE0138FF 080000007265636569766572 1903000000 06000000646576696365 160100000068"
    "0700000070726F6A656374 16040000006D657368 0400000075736572 160400000074657374"
    "0600000073656E646572 1903000000 06000000646576696365 160100000061 0700000070726F6A656374"
    "16040000006D657368 0400000075736572 160400000074657374 9ECF5064 00";

TEST(TCPServer, ARequestRecordedFromAnEarlierBuildIsAnsweredInTheSameWireForm)
{
    unsigned const port = freeLoopbackPort();
    EngineNodes nodes;
    nodes.add("h", tcpMeshNode("test", port, ""));
    ASSERT_TRUE(nodes.start());
    std::string const recorded = bytes(earlierClientRequest);
    std::size_t const request = recorded.find('\n') + 1;
    TcpRawPeer caller = TcpRawPeer::connectTo("127.0.0.1", port);
    ASSERT_EQ(caller.receive(4), Gate::TIDS);
    caller.send(recorded.substr(0, request));
    ASSERT_EQ(caller.receive(3), "OK\n");
    caller.send(recorded.substr(request));

    std::optional<NodeMessage> taken = nodes["h"].waitForMessage(609275806, 20s);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->sender, "test.mesh.a");
    EXPECT_TRUE(taken->wantsResponse);

    // The answer is what that build reads: the marker, then the response
    // in the object form it wrote itself.
    std::string answer = caller.receive(4096, 1500);
    ASSERT_GT(answer.size(), 4u);
    EXPECT_EQ(answer.substr(0, 4), Gate::TIDS);
    auto response = std::dynamic_pointer_cast<Message>(objectFromBufferForm(answer.substr(4)));
    ASSERT_TRUE(response) << hex(answer);
    EXPECT_TRUE(response->isResponse());
    EXPECT_EQ(response->getId(), 609275806u);
    EXPECT_EQ(text((*response)["result"]), "42");
    nodes.stop();
    EXPECT_EQ(nodes["h"].exitCode(), 0);
}

} // namespace
