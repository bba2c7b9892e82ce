// A TCP client gate notices a server that has gone silent: a hub engine
// reached through a loopback relay, which cuts the forwarding without
// closing anything, as a network cut does.
#include "engine/io/TCPClient.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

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

// A fresh client gate probes a quiet server after a minute.
TEST(TCPClientLink, AFreshClientGateProbesAfterAMinute)
{
    TestEngine engine;
    auto gate = engine.addDriver<TCPClient>("tcpClient");
    EXPECT_EQ(static_cast<long long>(gate->member("cfg")["keepAlive"]), 60);
}
