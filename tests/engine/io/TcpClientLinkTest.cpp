// A TCP client gate notices a server that has gone silent: a hub engine
// reached through a loopback relay, which cuts the forwarding without
// closing anything, as a network cut does.
#include "engine/io/TCPClient.h"
#include "engine/system/Gate.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace qv2core;
using namespace qvtest;
using namespace std::chrono_literals;

TEST(TCPClientLink, ASilentServerIsLostWithinTheKeepAliveAndReachedAgain)
{
    unsigned const port = freeLoopbackPort();
    TcpRelay relay(port);
    std::string const server = "127.0.0.1:" + std::to_string(relay.port());
    EngineNodes nodes;
    NodeOptions hub;
    hub.tcpServerPort = port;
    hub.debug = true;
    nodes.add("h", hub);
    NodeOptions client;
    client.tcpServer = server;
    client.tcpKeepAlive = 1;
    client.debug = true;
    nodes.add("a", client);
    ASSERT_TRUE(nodes.start());
    ASSERT_TRUE(nodes["h"].waitFor("log User test.mesh.a registered", 20s));
    ASSERT_TRUE(nodes["a"].waitFor("log TCPClient success", 20s));

    // A quiet server that answers its probes stays connected.
    for (int probe = 0; probe < 3; ++probe)
        ASSERT_TRUE(nodes["a"].waitFor("log TCPClient probes the server", 20s)) << probe;
    EXPECT_FALSE(nodes["a"].saw("connection lost"));

    relay.silence();
    EXPECT_TRUE(nodes["a"].waitFor("error TCPClient: the server " + server + " did not answer within 1 s", 20s));

    // The connection made anew carries probes and their answers again.
    relay.resume();
    EXPECT_TRUE(nodes["a"].waitFor("log TCPClient success", 30s));
    EXPECT_EQ(relay.accepted(), 2u);
    for (int probe = 0; probe < 2; ++probe)
        ASSERT_TRUE(nodes["a"].waitFor("log TCPClient probes the server", 20s)) << probe;
    std::size_t losses = 0;
    for (std::string const& line : nodes["a"].lines())
        losses += line.find("connection lost") != std::string::npos;
    EXPECT_EQ(losses, 1u);
    nodes.stop();
    for (char const* name : {"h", "a"})
        EXPECT_EQ(nodes[name].exitCode(), 0) << name;
}

namespace {

// A server of an earlier build: it speaks the handshake, then reads and
// drops whatever comes and never answers a probe.
class ProbeDeafServer {
public:
    ProbeDeafServer()
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(listenFd_, 4);
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        worker_ = std::thread([this] { serve(); });
    }
    ~ProbeDeafServer()
    {
        ::shutdown(listenFd_, SHUT_RDWR);
        ::close(listenFd_);
        worker_.join();
    }
    unsigned port() const { return port_; }
    std::size_t accepted() const { return accepted_.load(); }

private:
    void serve()
    {
        for (;;) {
            int const fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0)
                return;
            ++accepted_;
            std::string const marker = Gate::TIDS;
            bool talking = ::write(fd, marker.data(), marker.size()) == 4;
            // The client's marker and its address line, then our "OK".
            std::string heard;
            char byte;
            while (talking && heard.size() < 512 && heard.find('\n', 4) == std::string::npos)
                talking = ::read(fd, &byte, 1) == 1 && (heard.push_back(byte), true);
            if (talking)
                talking = ::write(fd, "OK\n", 3) == 3;
            char drop[4096];
            while (talking && ::read(fd, drop, sizeof drop) > 0) {
            }
            ::close(fd);
        }
    }

    int listenFd_ = -1;
    unsigned port_ = 0;
    std::atomic<std::size_t> accepted_{0};
    std::thread worker_;
};

} // namespace

// A server that never answers a probe is of an earlier build, not gone: the
// client keeps probing without dropping it.
TEST(TCPClientLink, AServerThatNeverAnswersProbesIsKept)
{
    ProbeDeafServer server;
    EngineNodes nodes;
    NodeOptions client;
    client.tcpServer = "127.0.0.1:" + std::to_string(server.port());
    client.tcpKeepAlive = 1;
    client.debug = true;
    nodes.add("a", client);
    ASSERT_TRUE(nodes.start());
    ASSERT_TRUE(nodes["a"].waitFor("log TCPClient success", 20s));
    for (int probe = 0; probe < 4; ++probe)
        ASSERT_TRUE(nodes["a"].waitFor("log TCPClient probes the server", 20s)) << probe;
    EXPECT_FALSE(nodes["a"].saw("connection lost"));
    EXPECT_EQ(server.accepted(), 1u);
    nodes.stop();
    EXPECT_EQ(nodes["a"].exitCode(), 0);
}

// A fresh client gate probes a quiet server after a minute.
TEST(TCPClientLink, AFreshClientGateProbesAfterAMinute)
{
    TestEngine engine;
    auto gate = engine.addDriver<TCPClient>("tcpClient");
    EXPECT_EQ(static_cast<long long>(gate->member("cfg")["keepAlive"]), 60);
}
