#include "engine/io/IOSocket.h"
#include "engine/io/ListenerSocket.h"
#include "tests/support/TestCA.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

// A connected pair over 127.0.0.1: `client` from connectTCP, `server` as
// the listener accepted it.
struct Pair {
    ListenerSocket listener;
    IOSocket client;
    IOSocket server;

    Pair()
    {
        listener.bindAddress = "127.0.0.1";
        unsigned port = freeLoopbackPort();
        EXPECT_FALSE(listener.listenTCP(server, port)); // opens it; nobody waits yet
        client = IOSocket::connectTCP("127.0.0.1", port, 2000);
        EXPECT_GE(client.fd(), 0);
        for (int tries = 0; tries < 2000 && !listener.listenTCP(server, port); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GE(server.fd(), 0);
    }
    // Writes raw bytes from the server end.
    void serverSends(std::string const& bytes) { ASSERT_EQ(server.write(bytes, 1000), bytes.size()); }
};

TEST(IOSocket, ASocketWithoutConnectionHoldsNoDescriptor)
{
    IOSocket none;
    EXPECT_EQ(none.fd(), -1);
    EXPECT_FALSE(none.isOpen());
    EXPECT_FALSE(none.canRead());
    std::string out = "kept";
    EXPECT_FALSE(none.read(out));
    EXPECT_EQ(none.write("x", 100), 0u);
    none.close(true); // nothing to close: never descriptor 0
    EXPECT_EQ(none.fd(), -1);
}

TEST(IOSocket, FailedConnectsEndWithoutADescriptor)
{
    // Refused: a port nobody listens on.
    unsigned closedPort = freeLoopbackPort();
    IOSocket refused = IOSocket::connectTCP("127.0.0.1", closedPort, 2000);
    EXPECT_EQ(refused.fd(), -1);

    // Timed out: a listener whose accept queue is full drops further
    // connection requests, so the connect never completes.
    int full = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(full, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(full, 0), 0);
    ASSERT_EQ(::getsockname(full, reinterpret_cast<sockaddr*>(&address), &size), 0);
    std::vector<IOSocket> queued;
    IOSocket timedOut;
    for (int i = 0; i < 8; ++i) {
        IOSocket next = IOSocket::connectTCP(address, 300);
        if (next.fd() < 0) {
            timedOut = std::move(next);
            break;
        }
        queued.push_back(std::move(next));
    }
    EXPECT_LT(queued.size(), 8u);
    EXPECT_EQ(timedOut.fd(), -1);
    ::close(full);

    // A time-out of 0 gives an open, unconnected descriptor; a name
    // resolves.
    IOSocket unconnected = IOSocket::connectTCP("localhost", closedPort, 0);
    EXPECT_GE(unconnected.fd(), 0);
    EXPECT_EQ(::fcntl(unconnected.fd(), F_GETFL) & O_NONBLOCK, O_NONBLOCK);
}

TEST(IOSocket, AcceptedConnectionsAreNonBlockingKeepAliveAndKnowTheirPeer)
{
    Pair pair;
    EXPECT_EQ(::fcntl(pair.server.fd(), F_GETFL) & O_NONBLOCK, O_NONBLOCK);
    int keepAlive = 0;
    socklen_t size = sizeof keepAlive;
    ::getsockopt(pair.server.fd(), SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &size);
    EXPECT_EQ(keepAlive, 1);
    EXPECT_EQ(pair.server.peer().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    sockaddr_in local{};
    size = sizeof local;
    ::getsockname(pair.client.fd(), reinterpret_cast<sockaddr*>(&local), &size);
    EXPECT_EQ(pair.server.peer().sin_port, local.sin_port);
}

TEST(IOSocket, TerminatorAndCountReadsKeepWhatFollows)
{
    Pair pair;
    std::string out;
    pair.serverSends("abc\ndef");
    ASSERT_TRUE(pair.client.read(out, "\n", 2000));
    EXPECT_EQ(out, "abc");
    pair.serverSends("\nabcdef");
    ASSERT_TRUE(pair.client.read(out, "\n", 2000));
    EXPECT_EQ(out, "def");
    ASSERT_TRUE(pair.client.read(out, std::uint64_t(4), 2000));
    EXPECT_EQ(out, "abcd");
    // The rest was kept: served even after the peer has gone.
    pair.server.close(false);
    ASSERT_TRUE(pair.client.read(out, std::uint64_t(2), 2000));
    EXPECT_EQ(out, "ef");
}

TEST(IOSocket, ATerminatorReadHoldsNoMoreThanItsLimit)
{
    struct Case {
        char const* sent;
        char const* terminator;
        bool read;
        char const* out;
        char const* rest; // what a read of what is there finds next; "": nothing
    } const cases[] = {
        {"12345678\nnext\n", "\n", true, "12345678", "next\n"},
        {"1234567\r\n\r\nnext\r\n\r\n", "\r\n\r\n", true, "1234567", "next\r\n\r\n"},
        // Refused as soon as the limit and a terminator's length are read:
        // the rest stays with the peer.
        {"123456789\nnext\n", "\n", false, "123456789", "\nnext\n"},
        {"123456789", "\n", false, "123456789", ""},
        {"123456789\r\n\r", "\r\n\r\n", false, "123456789\r\n\r", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.sent);
        Pair pair;
        pair.serverSends(c.sent);
        std::string out;
        EXPECT_EQ(pair.client.read(out, c.terminator, 60000, 8), c.read);
        EXPECT_EQ(out, c.out);
        std::string rest;
        EXPECT_EQ(pair.client.read(rest), *c.rest != 0);
        EXPECT_EQ(rest, *c.rest ? c.rest : "");
    }

    // A peer that sends without end: the read stops at its limit, and the
    // peer's writes fail once the reader ends the connection.
    Pair pair;
    std::size_t const limit = 100000;
    std::size_t const sentAtMost = 64 << 20;
    std::thread peer([&pair] {
        std::string const chunk(64 << 10, 'x');
        for (std::size_t sent = 0; sent < sentAtMost && pair.server.write(chunk, 5000) == chunk.size();)
            sent += chunk.size();
    });
    std::string out;
    EXPECT_FALSE(pair.client.read(out, "\n", 60000, limit));
    pair.client.close(false);
    peer.join();
    EXPECT_GE(out.size(), limit);
    EXPECT_LT(out.size(), limit + (64 << 10));
}

// Bytes the system holds for the connection and no read has taken yet.
int unreadBytes(IOSocket const& socket)
{
    int count = -1;
    ::ioctl(socket.fd(), FIONREAD, &count);
    return count;
}

// Every read takes at most what its caller asked for and leaves the rest
// with the system (where the peer's sending stalls), not in memory.
TEST(IOSocket, EveryReadTakesNoMoreThanItsCap)
{
    struct Case {
        char const* name;
        bool (*read)(IOSocket&, std::string&);
        bool result;
        std::size_t taken;
    };
    Case const cases[] = {
        {"count", [](IOSocket& s, std::string& out) { return s.read(out, std::uint64_t(10), 2000); }, true, 10},
        {"what is there", [](IOSocket& s, std::string& out) { return s.read(out, 1000); }, true, 1000},
        {"duration", [](IOSocket& s, std::string& out) { return s.readMs(out, 60000, 1000); }, true, 1000},
        // The longest line and the terminator's length, then refused.
        {"terminator", [](IOSocket& s, std::string& out) { return s.read(out, "\n", 2000, 100); }, false, 101},
    };
    std::string const sent(32 << 10, 'x');
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        pair.serverSends(sent);
        for (int tries = 0; tries < 2000 && unreadBytes(pair.client) < static_cast<int>(sent.size()); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::string out;
        EXPECT_EQ(c.read(pair.client, out), c.result);
        EXPECT_EQ(out.size(), c.taken);
        EXPECT_EQ(unreadBytes(pair.client), static_cast<int>(sent.size() - c.taken));
        // Nothing was lost: the rest comes with the next read.
        std::string rest;
        EXPECT_TRUE(pair.client.read(rest, std::uint64_t(sent.size() - c.taken), 2000));
        EXPECT_EQ(out + rest, sent);
    }
}

// A peer that sends without pause cannot make a read hold more than its cap
// nor keep it reading: each read ends with the connection still usable.
TEST(IOSocket, AReadFromAPeerThatNeverPausesEndsAtItsCap)
{
    Pair pair;
    std::atomic<bool> done{false};
    std::thread peer([&pair, &done] {
        std::string const chunk(64 << 10, 'x');
        while (!done && pair.server.write(chunk, 5000) == chunk.size()) {
        }
    });
    std::string out;
    EXPECT_TRUE(pair.client.readMs(out, 60000, 1 << 20));
    EXPECT_EQ(out.size(), std::size_t(1) << 20);
    for (int tries = 0; tries < 2000 && !pair.client.canRead(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(pair.client.read(out, 4096));
    EXPECT_LE(out.size(), 4096u);
    EXPECT_GE(pair.client.fd(), 0);
    done = true;
    pair.client.close(false);
    peer.join();
}

TEST(IOSocket, ReadsOfEveryKindEndWhenThePeerClosesMidRead)
{
    struct Case {
        char const* name;
        bool (*read)(IOSocket&, std::string&);
        bool expected;
    };
    Case const cases[] = {
        {"terminator", [](IOSocket& s, std::string& out) { return s.read(out, "\n", 60000); }, false},
        {"count", [](IOSocket& s, std::string& out) { return s.read(out, std::uint64_t(10), -1); }, false},
        // Whatever came before the close is what the duration collected.
        {"duration", [](IOSocket& s, std::string& out) { return s.readMs(out, 60000); }, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        std::thread peer([&pair] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            pair.server.write("abc", 1000);
            pair.server.close(false);
        });
        std::string out;
        // Waits far beyond the test's time if the close went unnoticed.
        EXPECT_EQ(c.read(pair.client, out), c.expected);
        peer.join();
        EXPECT_EQ(out, "abc");
        EXPECT_EQ(pair.client.fd(), -1);
        EXPECT_TRUE(pair.client.wasDead());
    }
}

TEST(IOSocket, AvailableAndDurationReads)
{
    Pair pair;
    std::string out = "untouched";
    EXPECT_FALSE(pair.client.read(out)); // nothing readable
    EXPECT_EQ(out, "untouched");

    // More than one read buffer arrives in one burst and is drained whole.
    std::string burst(5000, 'b');
    pair.serverSends(burst);
    for (int tries = 0; tries < 2000 && !pair.client.canRead(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string got;
    while (got.size() < burst.size() && pair.client.read(out))
        got += out;
    EXPECT_EQ(got, burst);

    // A duration read collects pieces that come at different times.
    std::thread peer([&pair] {
        pair.server.write("x", 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pair.server.write("y", 1000);
    });
    EXPECT_TRUE(pair.client.readMs(out, 300));
    peer.join();
    EXPECT_EQ(out, "xy");

    // The last bytes before a close are delivered, then the close.
    pair.serverSends("bye");
    pair.server.close(false);
    for (int tries = 0; tries < 2000 && !pair.client.canRead(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(pair.client.read(out));
    EXPECT_EQ(out, "bye");
    EXPECT_FALSE(pair.client.read(out));
    EXPECT_EQ(pair.client.fd(), -1);
}

TEST(IOSocket, AReadOfWhatIsThereReportsAResetAsTheEndOfTheConnection)
{
    Pair pair;
    pair.serverSends("last");
    // Closing with unread bytes of its own makes the server's end send a
    // reset after them instead of an orderly end.
    linger abort{1, 0};
    ASSERT_EQ(::setsockopt(pair.server.fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    pair.client.write("unread", 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pair.server.close(false);
    std::string got;
    bool emptySuccess = false;
    for (int tries = 0; tries < 2000 && pair.client.fd() >= 0; ++tries) {
        std::string out;
        bool const read = pair.client.read(out);
        // A read that succeeds brings bytes; the end is a failed read.
        emptySuccess = emptySuccess || (read && out.empty());
        got += out;
        if (!read)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(emptySuccess);
    EXPECT_EQ(pair.client.fd(), -1);
    EXPECT_TRUE(pair.client.wasDead());
    // What the reset left readable, if anything, came whole.
    EXPECT_TRUE(got.empty() || got == "last") << got;
    std::string after;
    EXPECT_FALSE(pair.client.read(after));
}

TEST(IOSocket, WritingToAClosedPeerFailsWithoutEndingTheProcess)
{
    Pair pair;
    pair.server.close(false);
    std::string big(1 << 20, 'w');
    std::uint64_t written = big.size();
    // The first writes may still be taken by the system; a later one fails
    // (with the broken-pipe signal, this process would end here).
    for (int i = 0; i < 50 && pair.client.fd() >= 0; ++i)
        written = pair.client.write(big, 1000);
    EXPECT_EQ(pair.client.fd(), -1);
    EXPECT_LT(written, big.size());
    EXPECT_TRUE(pair.client.wasDead());
}

TEST(IOSocket, MovingKeepsOneOwnerOfTheConnection)
{
    Pair pair;
    int fd = pair.client.fd();
    IOSocket moved(std::move(pair.client));
    EXPECT_EQ(moved.fd(), fd);
    EXPECT_EQ(pair.client.fd(), -1);
    IOSocket target = IOSocket::connectTCP("127.0.0.1", 1, 0); // an unconnected descriptor
    int replaced = target.fd();
    target = std::move(moved);
    EXPECT_EQ(target.fd(), fd);
    // The target's earlier descriptor was closed, not leaked.
    EXPECT_EQ(::fcntl(replaced, F_GETFD), -1);
    pair.serverSends("ok\n");
    std::string out;
    EXPECT_TRUE(target.read(out, "\n", 2000));
    EXPECT_EQ(out, "ok");
}

TEST(ListenerSocket, PortZeroOpensNothingAndAListenedPortIsNotShared)
{
    ListenerSocket listener;
    listener.bindAddress = "127.0.0.1";
    IOSocket client;
    EXPECT_FALSE(listener.listenTCP(client, 0));
    EXPECT_EQ(listener.fd(), -1);

    unsigned port = freeLoopbackPort();
    EXPECT_FALSE(listener.listenTCP(client, port));
    ASSERT_GE(listener.fd(), 0);
    // A second listener on the same port fails to bind while the first
    // listens, and retries on every call.
    ListenerSocket second;
    second.bindAddress = "127.0.0.1";
    EXPECT_FALSE(second.listenTCP(client, port));
    EXPECT_EQ(second.fd(), -1);
    EXPECT_FALSE(second.listenTCP(client, port));
    EXPECT_EQ(second.fd(), -1);
    // Once the first is gone, the port is taken at once.
    listener.close(0);
    EXPECT_FALSE(second.listenTCP(client, port));
    EXPECT_GE(second.fd(), 0);
}

} // namespace
