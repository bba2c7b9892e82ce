/*
 * Drives the Thread base class through its life cycle with real threads: start, periodic runs,
 * waits, notifications, stop, restart and destruction. Each test hands a Worker the body of its
 * run(), lets the two sides meet through atomics and the worker's state, and polls with
 * eventually() instead of relying on fixed delays. Tests of a stop that times out replace the
 * clock, so they need not sit through the real time-out, and captured log lines show which path
 * was taken.
 */
#include "engine/value/Thread.h"

#include "tests/engine/value/Eventually.h"
#include "tests/engine/value/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>

using namespace qv2core;
using namespace std::chrono_literals;
using qvtest::eventually;

namespace {

// A worker whose run() is given by the test.
class Worker : public Thread {
public:
    Worker(bool periodic, unsigned int periodMs, std::function<void(Worker&)> body)
        : Thread(periodic, periodMs), body_(std::move(body))
    {
    }
    // The thread must have ended before body_ and the overrides of this class go away, since the
    // running thread still uses them; a stop in the base destructor would come too late.
    ~Worker() override { stopAndWait(); }

    using Thread::setTimeSource;

    // Written by the worker's thread and read by the test's, hence atomic.
    std::atomic<int> runs{0};
    std::atomic<bool> preRan{false};
    std::atomic<bool> postRan{false};

protected:
    void preRun() override { preRan = true; }
    void run() override
    {
        // Counted before the body runs, so a test that sees 1 knows that run() has been entered
        // even if the body never returns.
        ++runs;
        if (body_)
            body_(*this);
    }
    void postRun() override { postRan = true; }

private:
    std::function<void(Worker&)> body_;
};

// Each reading is one second after the last: a stop time-out of seconds
// passes within a few polls.
Thread::Clock::time_point racingClock()
{
    // The count runs on from one test to the next, so only the distance between two readings means
    // anything.
    static std::atomic<long> calls{0};
    return Thread::Clock::time_point(std::chrono::seconds(calls++));
}

double millisSince(Thread::Clock::time_point begin)
{
    return std::chrono::duration<double, std::milli>(Thread::Clock::now() - begin).count();
}

} // namespace

TEST(Thread, StopWithoutStartSucceedsAtOnce)
{
    Worker worker(false, 0, nullptr);
    EXPECT_TRUE(worker.stop());
    EXPECT_EQ(worker.state(), Thread::Created);
    EXPECT_FALSE(worker.isRunning());
    // Nobody is there to take the notification, and the caller is told so.
    EXPECT_FALSE(worker.notify(1));
}

TEST(Thread, RunOnceWorkerRunsOnceAndEndsStopped)
{
    qvtest::LogCapture log;
    Worker worker(false, 0, nullptr);
    worker.start();
    ASSERT_TRUE(eventually([&] { return worker.state() == Thread::Stopped; }));
    EXPECT_EQ(worker.runs, 1);
    EXPECT_TRUE(worker.preRan);
    EXPECT_TRUE(worker.postRan);
    EXPECT_FALSE(worker.isRunning());
    // Stopping a worker that has already ended by itself counts as success.
    EXPECT_TRUE(worker.stop());
    std::string text = log.text();
    EXPECT_NE(text.find("Starting the thread\n"), std::string::npos);
    EXPECT_NE(text.find("HAndle is "), std::string::npos);
    EXPECT_NE(text.find("Thread exiting with status 1\n"), std::string::npos);
    EXPECT_NE(text.find("Thread over\n"), std::string::npos);
}

TEST(Thread, PeriodicWorkerRepeatsUntilStoppedAndKeepsItsPeriodOnRestart)
{
    qvtest::LogCapture log;
    Worker worker(true, 0, nullptr);
    worker.start();
    ASSERT_TRUE(eventually([&] { return worker.runs > 3; }));
    EXPECT_TRUE(worker.isRunning());
    EXPECT_TRUE(worker.stop());
    EXPECT_EQ(worker.state(), Thread::Stopped);
    // Taken after stop() has returned: with a period of 0, a thread still alive would add many
    // runs during the short sleep below.
    int runs = worker.runs;
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(worker.runs, runs);

    // The period is not given again, so several more runs show that the worker is still periodic
    // after a restart.
    worker.start();
    ASSERT_TRUE(eventually([&] { return worker.runs > runs + 3; }));
    EXPECT_TRUE(worker.stop());
}

TEST(Thread, NotifyWaitWithoutLimitEndsByNotificationOrStop)
{
    std::atomic<int> results{0};
    std::atomic<bool> last{false};
    // The loop goes on as long as notifyWait() reports a notification and ends on the false that a
    // stop brings.
    Worker worker(false, 0, [&](Worker& self) {
        do {
            last = self.notifyWait(0);
            ++results;
        } while (last);
    });
    worker.start();
    ASSERT_TRUE(eventually([&] { return worker.state() == Thread::Waiting; }));
    EXPECT_TRUE(worker.notify(42));
    ASSERT_TRUE(eventually([&] { return results >= 1; }));
    EXPECT_TRUE(last);
    EXPECT_EQ(worker.notifyValue(), 42);

    ASSERT_TRUE(eventually([&] { return worker.state() == Thread::Waiting; }));
    EXPECT_TRUE(worker.stop());
    // One result for the notification and one for the stop; a wait that returned for any other
    // reason would raise the count.
    EXPECT_EQ(results, 2);
    EXPECT_EQ(worker.runs, 1);
    EXPECT_FALSE(last);
}

TEST(Thread, NotifyWaitWithLimitTellsWhetherANotificationCame)
{
    // Both flags start at the opposite of what is expected, so a wait that never ran cannot pass.
    std::atomic<bool> withoutNotice{true};
    std::atomic<double> waited{0};
    std::atomic<bool> withNotice{false};
    std::atomic<int> step{0};
    Worker worker(false, 0, [&](Worker& self) {
        auto begin = Thread::Clock::now();
        withoutNotice = self.notifyWait(100);
        waited = millisSince(begin);
        step = 1;
        withNotice = self.notifyWait(10000);
        step = 2;
    });
    worker.start();
    ASSERT_TRUE(eventually([&] { return step == 1; }));
    EXPECT_FALSE(withoutNotice);
    // Only the lower bound is checked, as a busy machine may wake the worker later than asked.
    EXPECT_GE(waited, 100.0);
    ASSERT_TRUE(eventually([&] { return worker.state() == Thread::Waiting; }));
    // Lets the second wait get under way, so that the notification ends a wait in progress, far
    // ahead of its 10 seconds.
    std::this_thread::sleep_for(20ms);
    worker.notify(1);
    ASSERT_TRUE(eventually([&] { return step == 2; }));
    EXPECT_TRUE(withNotice);
}

TEST(Thread, NotificationDuringSleepDoesNotShortenItButStaysPending)
{
    std::atomic<double> slept{0};
    std::atomic<bool> pending{false};
    std::atomic<bool> done{false};
    // The notification is sent during wait(150). The sleep must still last its full time, and the
    // notifyWait() after it must return true from what was left pending.
    Worker worker(false, 0, [&](Worker& self) {
        auto begin = Thread::Clock::now();
        self.wait(150);
        slept = millisSince(begin);
        // Only a notification that is still pending can make this true.
        pending = self.notifyWait(10000);
        done = true;
    });
    worker.start();
    ASSERT_TRUE(eventually([&] { return worker.state() == Thread::Waiting; }));
    EXPECT_TRUE(worker.notify(5));
    ASSERT_TRUE(eventually([&] { return done.load(); }));
    EXPECT_GE(slept, 150.0);
    EXPECT_TRUE(pending);
}

TEST(Thread, StopInterruptsALongSleep)
{
    std::atomic<bool> asleep{false};
    Worker worker(false, 0, [&](Worker& self) {
        asleep = true;
        self.wait(60000);
    });
    worker.start();
    ASSERT_TRUE(eventually([&] { return worker.state() == Thread::Waiting; }));
    // A stop that waited for the whole sleep would time out and fail.
    EXPECT_TRUE(worker.stop());
    EXPECT_EQ(worker.state(), Thread::Stopped);
}

TEST(Thread, StopRequestedBeforeAWaitBeginsIsNotLost)
{
    std::atomic<int> spurious{0};
    // Both waits begin only after the stop request is visible. A wait that looked only for events
    // arriving after its start would sleep on, and stop() would fail.
    Worker worker(true, 0, [&](Worker& self) {
        // The request arrives while the worker is busy, before it waits.
        while (self.state() != Thread::StopRequested)
            std::this_thread::yield();
        // A limit of 0 means no time limit, so this returns only for a notification or a stop; as
        // no notification is sent, each true is counted as spurious.
        while (self.notifyWait(0))
            ++spurious;
        self.wait(60000);
    });
    worker.start();
    ASSERT_TRUE(eventually([&] { return worker.runs == 1; }));
    EXPECT_TRUE(worker.stop());
    EXPECT_EQ(spurious, 0);
    // Though periodic, the worker must not begin another run once a stop was asked for.
    EXPECT_EQ(worker.runs, 1);
}

TEST(Thread, WorkerIgnoringAStopMakesStopFailAndBlocksARestart)
{
    qvtest::LogCapture log;
    std::atomic<bool> release{false};
    Worker worker(false, 0, [&](Worker&) {
        while (!release)
            std::this_thread::sleep_for(1ms);
    });
    // With one second passing per reading, stop() gives up after a few polls instead of real
    // seconds.
    worker.setTimeSource(&racingClock);
    worker.start();
    ASSERT_TRUE(eventually([&] { return worker.runs == 1; }));
    // Reading the log also empties it, so the exact comparison below sees only what stop() wrote.
    log.text();

    EXPECT_FALSE(worker.stop());
    EXPECT_EQ(log.text(), "Thread not stopping??\n");
    EXPECT_EQ(worker.state(), Thread::StopRequested);

    // The old thread still runs, so this start must do nothing: no log line and no second run.
    worker.start();
    EXPECT_EQ(log.text().find("Starting the thread"), std::string::npos);
    EXPECT_EQ(worker.runs, 1);

    // A failed stop is not final: once the body returns, the worker reaches Stopped and a later
    // stop succeeds.
    release = true;
    EXPECT_TRUE(eventually([&] { return worker.state() == Thread::Stopped; }));
    EXPECT_TRUE(worker.stop());
}

TEST(Thread, DestructionWaitsForAWorkerThatOutlivesTheStopTimeOut)
{
    qvtest::LogCapture log;
    std::atomic<bool> release{false};
    std::atomic<bool> leftRun{false};
    // Held by pointer so that the test chooses the moment of destruction.
    auto worker = std::make_unique<Worker>(false, 0, [&](Worker&) {
        while (!release)
            std::this_thread::sleep_for(1ms);
        leftRun = true;
    });
    worker->setTimeSource(&racingClock);
    worker->start();
    ASSERT_TRUE(eventually([&] { return worker->runs == 1; }));

    std::string seen;
    // Lets the body go only after the time-out message has appeared, so destruction is already
    // past the failed stop when the worker ends. The text is gathered piece by piece because each
    // reading empties the log.
    std::thread releaser([&] {
        eventually([&] {
            seen += log.text();
            return seen.find("Thread not stopping??\n") != std::string::npos;
        });
        // Long enough for a destructor that does not wait to be gone.
        std::this_thread::sleep_for(30ms);
        release = true;
    });
    worker.reset();
    // Read before the join: a destructor that returned right after the time-out would find the
    // flag still false, as the release comes 30 ms later.
    bool workerWasDone = leftRun;
    releaser.join();
    EXPECT_TRUE(workerWasDone);
    // Safe to read here, since the thread that fills the string has been joined.
    EXPECT_NE(seen.find("Thread not stopping??\n"), std::string::npos);
}

namespace {

// A log stream whose every write has another thread take the watched
// thread's lock and waits for it, as a log that goes out over a gate
// notifies the gate's sending thread.
class LockTakingLog : public std::streambuf {
public:
    explicit LockTakingLog(Thread const& watched) : watched(watched) {}

    std::string text;

protected:
    std::streamsize xsputn(char const* bytes, std::streamsize count) override
    {
        // Done from a second thread so that it blocks if the writer holds the lock; the join makes
        // the writer wait too, which turns a held lock into a deadlock.
        std::thread([this] { watched.notifyValue(); }).join();
        text.append(bytes, static_cast<std::size_t>(count));
        return count;
    }
    // No buffer is set up, so single characters arrive here; they take the same path as longer
    // writes.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            char const one = traits_type::to_char_type(c);
            xsputn(&one, 1);
        }
        // Anything but eof reports success; eof would put the stream in a failed state and silence
        // later lines.
        return traits_type::not_eof(c);
    }

private:
    Thread const& watched;
};

} // namespace

// Would never end if a life-cycle line were written with the lock held.
TEST(Thread, LifeCycleLinesAreLoggedWithoutTheThreadsLockHeld)
{
    Worker worker(false, 0, nullptr);
    LockTakingLog log(worker);
    std::streambuf* previous;
    {
        // The stream is shared by all threads, so its buffer is exchanged under the lock that
        // guards logging.
        std::lock_guard guard(logStreamLock());
        previous = std::clog.rdbuf(&log);
    }
    worker.start();
    ASSERT_TRUE(eventually([&] { return worker.state() == Thread::Stopped; }));
    EXPECT_TRUE(worker.stop());
    // The former buffer goes back before the local log is destroyed, and holding the lock keeps
    // the text still while it is searched.
    std::lock_guard guard(logStreamLock());
    std::clog.rdbuf(previous);
    for (char const* line : {"Starting the thread\n", "HAndle is ", "Thread over\n"})
        EXPECT_NE(log.text.find(line), std::string::npos) << line;
}
