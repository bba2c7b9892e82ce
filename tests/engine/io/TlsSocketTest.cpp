#include "engine/io/IOSocket.h"
#include "engine/io/ListenerSocket.h"
#include "tests/support/TestCA.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qv2core;
using namespace qvtest;

namespace {

class TlsSockets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ca.ok()) << "the openssl command could not make the test certificates";
        IOSocket::setTrustFile(ca.caFile());
    }
    void TearDown() override { IOSocket::setTrustFile(IOSocket::SystemTrustFile); }

    // openssl s_server on 127.0.0.1 with the test leaf, echoing each line
    // reversed; `extra` narrows what it speaks.
    std::unique_ptr<ChildProcess> startServer(unsigned port, std::vector<std::string> const& extra)
    {
        std::vector<std::string> arguments{"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port),
                                           "-cert", ca.certFile(), "-key", ca.keyFile(), "-rev", "-quiet"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        auto server = std::make_unique<ChildProcess>(arguments);
        EXPECT_TRUE(waitForListener(port)) << server->output();
        return server;
    }

    TestCA ca;
};

TEST_F(TlsSockets, AClientTalksToAServerItTrusts)
{
    unsigned port = freeLoopbackPort();
    auto server = startServer(port, {"-tls1_2"});
    IOSocket socket = IOSocket::connectSSL("localhost", port, 5000);
    ASSERT_GE(socket.fd(), 0) << server->output();
    EXPECT_TRUE(socket.isTls());
    EXPECT_EQ(socket.write("hello\n", 2000), 6u);
    std::string out;
    ASSERT_TRUE(socket.read(out, "\n", 5000));
    EXPECT_EQ(out, "olleh");
}

TEST_F(TlsSockets, AClientRefusesServersItCannotVerify)
{
    struct Case {
        char const* name;
        std::string trust;
        std::string host;
        std::vector<std::string> serverOptions;
    };
    Case const cases[] = {
        {"another authority", ca.otherCaFile(), "localhost", {"-tls1_2"}},
        {"no authority at all", ca.emptyFile(), "localhost", {"-tls1_2"}},
        {"a name the certificate does not carry", ca.caFile(), "127.0.0.1", {"-tls1_2"}},
        {"only TLS 1.1", ca.caFile(), "localhost", {"-tls1_1", "-cipher", "ALL:@SECLEVEL=0"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        IOSocket::setTrustFile(c.trust);
        unsigned port = freeLoopbackPort();
        auto server = startServer(port, c.serverOptions);
        IOSocket socket = IOSocket::connectSSL(c.host, port, 5000);
        EXPECT_EQ(socket.fd(), -1);
        EXPECT_FALSE(socket.isTls());
    }
}

TEST_F(TlsSockets, ASilentServerCannotHoldTheClient)
{
    // Accepts the connection and never answers the handshake.
    ListenerSocket silent;
    silent.bindAddress = "127.0.0.1";
    IOSocket accepted;
    unsigned port = freeLoopbackPort();
    silent.listenTCP(accepted, port);
    IOSocket socket = IOSocket::connectSSL("localhost", port, 300);
    EXPECT_EQ(socket.fd(), -1);
}

class TlsListener : public TlsSockets {
protected:
    void SetUp() override
    {
        TlsSockets::SetUp();
        listener.bindAddress = "127.0.0.1";
        listener.certFile = ca.certFile();
        listener.keyFile = ca.keyFile();
        port = freeLoopbackPort();
    }

    // openssl s_client towards the listener, verifying it against the test
    // authority; it sends `input` and ends with its input.
    std::unique_ptr<ChildProcess> startClient(std::vector<std::string> const& extra, std::string const& input)
    {
        std::vector<std::string> arguments{"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(port),
                                           "-servername", "localhost", "-verify_hostname", "localhost",
                                           "-CAfile", ca.caFile(), "-verify_return_error", "-quiet", "-no_ign_eof"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        auto client = std::make_unique<ChildProcess>(arguments);
        client->send(input);
        return client;
    }
    // Listens until a connection is handed out or `calls` calls passed.
    bool accept(IOSocket& client, int calls)
    {
        for (int i = 0; i < calls; ++i)
            if (listener.listenSSL(client, port))
                return true;
        return false;
    }

    ListenerSocket listener;
    unsigned port = 0;
};

TEST_F(TlsListener, AcceptsATls12ClientThatVerifiesIt)
{
    EXPECT_FALSE(listener.listenSSL(*std::make_unique<IOSocket>(), port)); // binds; nobody yet
    auto client = startClient({}, "ping\n");
    IOSocket connection;
    ASSERT_TRUE(accept(connection, 10)) << client->output();
    std::string out;
    ASSERT_TRUE(connection.read(out, "\n", 5000));
    EXPECT_EQ(out, "ping");
    EXPECT_EQ(connection.write("pong\n", 2000), 5u);
    client->endInput();
    client->waitExit(5000);
    EXPECT_NE(client->output().find("pong"), std::string::npos) << client->output();
}

TEST_F(TlsListener, AFailedHandshakeDropsOnlyThatClient)
{
    listener.handshakeTimeoutMs = 300;
    IOSocket connection;
    EXPECT_FALSE(listener.listenSSL(connection, port));
    int listening = listener.fd();
    ASSERT_GE(listening, 0);

    // A client that connects and says nothing is dropped at the deadline.
    IOSocket silent = IOSocket::connectTCP("127.0.0.1", port, 2000);
    ASSERT_GE(silent.fd(), 0);
    EXPECT_FALSE(listener.listenSSL(connection, port));
    // A client offering only TLS 1.1 is refused.
    auto old = startClient({"-tls1_1", "-cipher", "ALL:@SECLEVEL=0"}, "");
    EXPECT_FALSE(accept(connection, 3));
    old->waitExit(5000);
    EXPECT_EQ(listener.fd(), listening);

    // The listener still serves the next good client.
    listener.handshakeTimeoutMs = 5000;
    auto good = startClient({}, "again\n");
    ASSERT_TRUE(accept(connection, 10)) << good->output();
    std::string out;
    ASSERT_TRUE(connection.read(out, "\n", 5000));
    EXPECT_EQ(out, "again");
}

TEST_F(TlsListener, WritingToAVanishedTlsPeerFailsWithoutEndingTheProcess)
{
    auto client = startClient({}, "");
    IOSocket connection;
    ASSERT_TRUE(accept(connection, 10)) << client->output();
    client.reset(); // the peer process is gone
    std::string big(1 << 20, 'w');
    std::uint64_t written = big.size();
    // With the broken-pipe signal, this process would end here.
    for (int i = 0; i < 50 && connection.fd() >= 0; ++i)
        written = connection.write(big, 1000);
    EXPECT_EQ(connection.fd(), -1);
    EXPECT_LT(written, big.size());
}

TEST_F(TlsListener, AnUnreadableKeyFailsEveryAccept)
{
    listener.keyFile = ca.emptyFile();
    IOSocket connection;
    EXPECT_FALSE(listener.listenSSL(connection, port));
    EXPECT_EQ(listener.fd(), -1);
    EXPECT_FALSE(listener.listenSSL(connection, port));
    EXPECT_EQ(connection.fd(), -1);
}

} // namespace
