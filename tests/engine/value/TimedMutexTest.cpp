// The timed mutexes under contention: every holder excludes the others, a
// waiter is woken when the lock comes free (not at the end of its time), a
// timed try gives up while the lock stays held, and the recursive mutex is
// kept until its last unlock.
#include "engine/value/TimedMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace std::chrono_literals;

namespace {

template <class Mutex>
void hammer(Mutex& mutex)
{
    constexpr int Threads = 4;
    constexpr int Rounds = 20000;
    long counter = 0; // guarded by the mutex alone
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < Rounds; ++i) {
                bool timed = (i + t) % 3 == 0;
                if (timed) {
                    while (!mutex.try_lock_for(1ms)) {
                    }
                } else {
                    mutex.lock();
                }
                if (inside.fetch_add(1) != 0)
                    overlap = true;
                ++counter;
                inside.fetch_sub(1);
                mutex.unlock();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(counter, long(Threads) * Rounds);
}

template <class Mutex>
void wokenWhenFree(Mutex& mutex)
{
    mutex.lock();
    std::atomic<bool> waiting{false};
    std::atomic<bool> taken{false};
    auto start = std::chrono::steady_clock::now();
    std::thread waiter([&] {
        waiting = true;
        taken = mutex.try_lock_for(60s);
        if (taken)
            mutex.unlock();
    });
    while (!waiting)
        std::this_thread::yield();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(taken);
    mutex.unlock();
    waiter.join();
    EXPECT_TRUE(taken);
    // Woken by the unlock, long before its time would have run out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

template <class Mutex>
void timedTryGivesUp(Mutex& mutex)
{
    mutex.lock();
    bool taken = true;
    std::thread other([&] { taken = mutex.try_lock_for(20ms) || mutex.try_lock(); });
    other.join();
    EXPECT_FALSE(taken);
    mutex.unlock();
    std::thread later([&] {
        taken = mutex.try_lock();
        if (taken)
            mutex.unlock();
    });
    later.join();
    EXPECT_TRUE(taken);
}

} // namespace

TEST(TimedMutex, ExcludesUnderContention)
{
    TimedMutex plain;
    hammer(plain);
    RecursiveTimedMutex recursive;
    hammer(recursive);
}

TEST(TimedMutex, WaiterIsWokenWhenTheLockComesFree)
{
    TimedMutex plain;
    wokenWhenFree(plain);
    RecursiveTimedMutex recursive;
    wokenWhenFree(recursive);
}

TEST(TimedMutex, TimedTryGivesUpWhileHeld)
{
    TimedMutex plain;
    timedTryGivesUp(plain);
    RecursiveTimedMutex recursive;
    timedTryGivesUp(recursive);
}

TEST(TimedMutex, RecursiveMutexIsKeptUntilItsLastUnlock)
{
    RecursiveTimedMutex mutex;
    mutex.lock();
    EXPECT_TRUE(mutex.try_lock());
    EXPECT_TRUE(mutex.try_lock_for(1ms));
    auto takenElsewhere = [&] {
        bool taken = false;
        std::thread other([&] {
            taken = mutex.try_lock();
            if (taken)
                mutex.unlock();
        });
        other.join();
        return taken;
    };
    mutex.unlock();
    mutex.unlock();
    EXPECT_FALSE(takenElsewhere());
    mutex.unlock();
    EXPECT_TRUE(takenElsewhere());
}
