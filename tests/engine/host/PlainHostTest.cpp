#include "ravik/rvk/PlainHost.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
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


// A watched descriptor closed and its number taken by a new one: ending the
// old watch after the new one began leaves the new watch in the wait.
TEST(PlainHostWatch, EndingAWatchOfAClosedDescriptorKeepsANewWatchOfItsNumber)
{
    rvk::PlainHost host;
    auto first = std::make_unique<WatchedPair>();
    int const number = first->ends[0];
    rvk::Host::WatchId const oldId = host.watchReadable(number, [] {});
    first.reset();
    WatchedPair second;
    // The pair that replaced it takes the lowest free numbers again.
    ASSERT_TRUE(second.ends[0] == number || second.ends[1] == number);
    int const reading = second.ends[0] == number ? 0 : 1;
    std::string got;
    host.watchReadable(number, [&] {
        char c = 0;
        if (::read(number, &c, 1) == 1)
            got += c;
    });
    host.unwatch(oldId);
    char const c = 'n';
    ASSERT_EQ(::write(second.ends[1 - reading], &c, 1), 1);
    host.waitForWork(5s);
    host.runDue();
    EXPECT_EQ(got, "n");
}

// A watch begun after a wait is waited for by the next one, beside the
// watches that were there before it.
TEST(PlainHostWatch, AWatchBegunBetweenWaitsIsWaitedForByTheNext)
{
    rvk::PlainHost host;
    WatchedPair first, second;
    std::vector<std::string> calls;
    host.watchReadable(first.ends[0], [&] { calls.push_back("first " + first.take()); });
    first.put('1');
    host.waitForWork(60s);
    host.runDue();
    host.watchReadable(second.ends[0], [&] { calls.push_back("second " + second.take()); });
    second.put('2');
    host.waitForWork(60s);
    host.runDue();
    first.put('3');
    host.waitForWork(60s);
    host.runDue();
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 2", "first 3"}));
}

// Posted actions run in the order they came, each once, by the next run; a
// wait with actions posted ends at once, and one posted from another thread
// ends a wait under way. What an action posts waits for the run after.
TEST(PlainHostPosts, PostedActionsRunInOrderByTheNextRun)
{
    rvk::PlainHost host;
    std::vector<std::string> ran;
    host.post([&] { ran.push_back("a"); });
    host.post([&] {
        ran.push_back("b");
        host.post([&] { ran.push_back("posted by b"); });
    });
    auto const start = std::chrono::steady_clock::now();
    host.waitForWork(60s);
    EXPECT_EQ(host.runDue(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    host.waitForWork(60s);
    EXPECT_EQ(host.runDue(), 1u);
    EXPECT_EQ(host.runDue(), 0u);

    std::thread other([&] {
        std::this_thread::sleep_for(20ms);
        host.post([&] { ran.push_back("from another thread"); });
    });
    host.waitForWork(60s);
    other.join();
    host.runDue();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "posted by b", "from another thread"}));
}

// Posts of the loop's own thread and of others run in the order they were
// made, however they alternate, each once; what an action posts, from
// either thread, runs in the run after.
TEST(PlainHostPosts, PostsOfTheLoopAndOfOtherThreadsKeepTheirOrder)
{
    rvk::PlainHost host;
    std::vector<std::string> ran;
    auto fromOther = [&](std::string const& name) {
        std::thread([&, name] { host.post([&, name] { ran.push_back(name); }); }).join();
    };
    auto fromLoop = [&](std::string const& name) { host.post([&, name] { ran.push_back(name); }); };
    struct Case {
        std::vector<std::string> posts; // "l..." from the loop, "o..." from another thread
    };
    for (Case const& c : std::vector<Case>{{{"l1", "o1", "l2"}},
                                           {{"o1", "l1", "o2", "l2"}},
                                           {{"l1", "l2", "o1", "o2", "l3"}},
                                           {{"o1", "o2"}},
                                           {{"l1", "l2"}}}) {
        ran.clear();
        for (std::string const& name : c.posts) {
            if (name[0] == 'l')
                fromLoop(name);
            else
                fromOther(name);
        }
        host.waitForWork(60s);
        EXPECT_EQ(host.runDue(), c.posts.size());
        EXPECT_EQ(ran, c.posts);
    }

    ran.clear();
    fromOther("o1");
    host.post([&] {
        ran.push_back("l1");
        fromLoop("by l1 from the loop");
        fromOther("by l1 from another thread");
    });
    fromOther("o2");
    host.waitForWork(60s);
    EXPECT_EQ(host.runDue(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"o1", "l1", "o2"}));
    host.waitForWork(60s);
    EXPECT_EQ(host.runDue(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"o1", "l1", "o2", "by l1 from the loop", "by l1 from another thread"}));
    EXPECT_EQ(host.runDue(), 0u);
}

// A descriptor the kernel cannot wait on (a device such as /dev/null) counts
// as readable at every wait, as a poll of it would find it.
TEST(PlainHostWatch, ADescriptorThatCannotBeWaitedOnIsAlwaysReadable)
{
    rvk::PlainHost host;
    int const fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    int calls = 0;
    host.watchReadable(fd, [&] { ++calls; });
    host.waitForWork(5s);
    host.runDue();
    host.waitForWork(5s);
    host.runDue();
    EXPECT_EQ(calls, 2);
    ::close(fd);
}

// A timer whose deadline passed before the wait ends the wait at once,
// whether the loop's wake-up was set for a later deadline, for none, or
// for that timer itself; a zero limit never waits.
TEST(PlainHostTimers, AWaitEndsAtOnceForATimerDueAlready)
{
    enum class WakeUp { Later, None, ForIt };
    for (WakeUp set : {WakeUp::Later, WakeUp::None, WakeUp::ForIt}) {
        rvk::PlainHost host;
        int ran = 0;
        if (set == WakeUp::Later) {
            host.startTimer(50000, [] {});
            host.waitForWork(0ms);
        }
        host.runDue();
        host.startTimer(2, [&] { ++ran; });
        if (set == WakeUp::ForIt)
            host.waitForWork(60s);
        else
            std::this_thread::sleep_for(20ms);
        auto const start = std::chrono::steady_clock::now();
        while (ran == 0 && std::chrono::steady_clock::now() - start < 30s) {
            host.waitForWork(60s);
            host.runDue();
        }
        EXPECT_EQ(ran, 1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
        host.startTimer(50000, [] {});
        auto const zero = std::chrono::steady_clock::now();
        host.waitForWork(0ms);
        EXPECT_LT(std::chrono::steady_clock::now() - zero, 30s);
    }
}

// The wait ends when the earliest timer is due, also when that timer was
// started after a later one had set the loop's wake-up, and a timer started
// from a due action is waited for in turn. The limit (a minute) is far
// beyond the timers: a wait that ran to it would show in the elapsed time.
TEST(PlainHostTimers, AWaitEndsAtTheEarliestTimerStartedBeforeIt)
{
    rvk::PlainHost host;
    std::vector<std::string> ran;
    host.startTimer(50000, [&] { ran.push_back("late"); });
    host.waitForWork(1ms); // the loop's wake-up is set for the late timer
    host.startTimer(20, [&] {
        ran.push_back("early");
        host.startTimer(10, [&] { ran.push_back("from the action"); });
    });
    auto const start = std::chrono::steady_clock::now();
    while (ran.size() < 2 && std::chrono::steady_clock::now() - start < 30s) {
        host.waitForWork(60s);
        host.runDue();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "from the action"}));
}

// A host whose timers the test ends by hand, in the order they were started.
class HandTimerHost : public rvk::PlainHost {
public:
    struct Started {
        TimerId id;
        int milliseconds;
        std::function<void()> action;
    };

    HandTimerHost() { rvk::Host::setCurrent(this); }
    TimerId startTimer(int milliseconds, std::function<void()> action) override
    {
        started.push_back({++lastId, milliseconds, std::move(action)});
        return lastId;
    }
    void stopTimer(TimerId id) override { stopped.push_back(id); }
    // Ends the wait of the last timer started.
    void endLast()
    {
        std::function<void()> action = std::move(started.back().action);
        action();
    }

    std::vector<Started> started;
    std::vector<TimerId> stopped;
    TimerId lastId = 0;
};

// A reset while the timer waits keeps the host timer and moves the deadline:
// the wait that ends before it waits again for the rest, and the action runs
// once, after the moved deadline.
TEST(PlainTimerReset, AResetWhileWaitingMovesTheDeadlineWithoutANewHostTimer)
{
    HandTimerHost host;
    auto timer = std::make_shared<rvk::PlainTimer>();
    int runs = 0;
    timer->action = [&runs](rvk::PlainTimer&) { ++runs; };
    timer->setPeriod(60000);
    ASSERT_EQ(host.started.size(), 1u);
    EXPECT_EQ(host.started[0].milliseconds, 60000);

    timer->reset();
    timer->reset();
    EXPECT_EQ(host.started.size(), 1u);
    EXPECT_TRUE(host.stopped.empty());

    host.endLast();
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(host.started.size(), 2u);
    EXPECT_GT(host.started[1].milliseconds, 0);
    EXPECT_LE(host.started[1].milliseconds, 60000);

    host.endLast();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(timer->runMode(), 0);
    EXPECT_EQ(host.started.size(), 2u);

    // Off, a reset starts nothing; switched on again, it waits anew.
    timer->reset();
    EXPECT_EQ(host.started.size(), 2u);
    timer->setRunMode(1);
    ASSERT_EQ(host.started.size(), 3u);
    host.endLast();
    EXPECT_EQ(runs, 2);
}

// Repeating, each wait that ends without a reset runs the action and waits
// again; switched off while waiting, the host timer is stopped.
TEST(PlainTimerReset, ARepeatingTimerRunsAfterEachWaitUntilSwitchedOff)
{
    HandTimerHost host;
    auto timer = std::make_shared<rvk::PlainTimer>();
    int runs = 0;
    timer->action = [&runs](rvk::PlainTimer&) { ++runs; };
    timer->setRunMode(2);
    timer->setPeriod(60000);
    host.endLast();
    host.endLast();
    EXPECT_EQ(runs, 2);
    ASSERT_FALSE(host.started.empty());
    rvk::Host::TimerId const waiting = host.started.back().id;
    timer->setRunMode(0);
    EXPECT_EQ(host.stopped.back(), waiting);
    EXPECT_EQ(timer->runMode(), 0);
}

} // namespace
