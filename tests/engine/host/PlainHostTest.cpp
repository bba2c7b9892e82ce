#include "ravik/rvk/PlainHost.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A connected socket pair, closed at the end.
struct WatchedPair {
    WatchedPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0); }
    ~WatchedPair()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    void put(char c) { EXPECT_EQ(::write(ends[1], &c, 1), 1); }
    std::string take()
    {
        char bytes[16];
        ssize_t n = ::read(ends[0], bytes, sizeof bytes);
        return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
    }
    int ends[2] = {-1, -1};
};

// The loop's wait ends when a watched descriptor becomes readable (the limit
// here is far longer than the test), and the next run calls its action;
// once unwatched it is neither waited for nor called.
TEST(PlainHostWatch, AReadableDescriptorEndsTheWaitAndRunsItsActionUntilUnwatched)
{
    rvk::PlainHost host;
    WatchedPair pair;
    std::string got;
    rvk::Host::WatchId const id = host.watchReadable(pair.ends[0], [&] { got += pair.take(); });
    ASSERT_NE(id, 0u);
    pair.put('a');
    host.waitForWork(60s);
    EXPECT_EQ(host.runDue(), 1u);
    EXPECT_EQ(got, "a");

    host.unwatch(id);
    pair.put('b');
    host.waitForWork(1ms);
    EXPECT_EQ(host.runDue(), 0u);
    EXPECT_EQ(got, "a");
    EXPECT_EQ(pair.take(), "b");
}

// Actions that end watches while the ready ones run: a watch ended by an
// action that ran before it is not called any more.
TEST(PlainHostWatch, AWatchEndedByAnEarlierActionIsNotCalled)
{
    rvk::PlainHost host;
    WatchedPair first, second;
    std::vector<std::string> calls;
    rvk::Host::WatchId secondId = 0;
    rvk::Host::WatchId firstId = host.watchReadable(first.ends[0], [&] {
        calls.push_back("first " + first.take());
        host.unwatch(firstId);
        host.unwatch(secondId);
    });
    secondId = host.watchReadable(second.ends[0], [&] { calls.push_back("second " + second.take()); });
    first.put('1');
    second.put('2');
    host.waitForWork(60s);
    host.runDue();
    EXPECT_EQ(calls, std::vector<std::string>{"first 1"});
}

} // namespace
