#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace qv2core {

// A mutex whose lock can be tried for a limited time (the Lockable and
// TimedLockable shapes, so the standard lock guards work with it).
//
// Built on one atomic word and, for waiting, a plain mutex and a condition
// variable rather than on std::timed_mutex: the timed try of the latter goes
// through pthread_mutex_clocklock, which the thread sanitizer of our compiler
// does not see, so every later unlock would be reported as a fault.
//
// The word holds the held bit and the number of threads waiting. A lock that
// nobody holds is taken, and a lock nobody waits for is given back, with one
// atomic operation each: the script machine takes its locks on every call of
// a compiled function. Only a waiter or the release that must wake one takes
// the mutex of the condition variable.
class TimedMutex {
public:
    TimedMutex() = default;
    TimedMutex(TimedMutex const&) = delete;
    TimedMutex& operator=(TimedMutex const&) = delete;

    void lock()
    {
        if (!tryTake())
            waitToTake();
    }

    bool try_lock() { return tryTake(); }

    template <class Rep, class Period>
    bool try_lock_for(std::chrono::duration<Rep, Period> const& limit)
    {
        return tryTake() || waitToTake(std::chrono::ceil<std::chrono::nanoseconds>(limit));
    }

    void unlock()
    {
        std::uint32_t alone = Held;
        if (word_.compare_exchange_strong(alone, 0))
            return;
        // Someone waits: it counted itself in under the state mutex and holds
        // that mutex until it sleeps, so it is woken here and cannot take the
        // lock (and then destroy this object) before the notification is done.
        std::lock_guard guard(state_);
        word_.fetch_and(~Held);
        released_.notify_one();
    }

private:
    static constexpr std::uint32_t Held = 1;
    static constexpr std::uint32_t Waiter = 2;

    // The waits, apart from the taking that needs none: a lock nobody holds
    // then costs its few instructions without the frame of a wait.
    [[gnu::noinline]] void waitToTake()
    {
        std::unique_lock guard(state_);
        word_.fetch_add(Waiter);
        released_.wait(guard, [this] { return tryTake(); });
        word_.fetch_sub(Waiter);
    }
    [[gnu::noinline]] bool waitToTake(std::chrono::nanoseconds limit)
    {
        std::unique_lock guard(state_);
        word_.fetch_add(Waiter);
        bool taken = released_.wait_for(guard, limit, [this] { return tryTake(); });
        word_.fetch_sub(Waiter);
        return taken;
    }

    bool tryTake()
    {
        std::uint32_t word = word_.load(std::memory_order_relaxed);
        while ((word & Held) == 0) {
            if (word_.compare_exchange_weak(word, word | Held))
                return true;
        }
        return false;
    }

    std::atomic<std::uint32_t> word_{0};
    std::mutex state_;
    std::condition_variable released_;
};

// The same for a mutex that its holder may take again (each lock needs its
// unlock): for state whose guarded sections call code that takes it too.
class RecursiveTimedMutex {
public:
    RecursiveTimedMutex() = default;
    RecursiveTimedMutex(RecursiveTimedMutex const&) = delete;
    RecursiveTimedMutex& operator=(RecursiveTimedMutex const&) = delete;

    void lock()
    {
        if (!reenter()) {
            inner_.lock();
            own();
        }
    }

    bool try_lock()
    {
        if (reenter())
            return true;
        if (!inner_.try_lock())
            return false;
        own();
        return true;
    }

    template <class Rep, class Period>
    bool try_lock_for(std::chrono::duration<Rep, Period> const& limit)
    {
        if (reenter())
            return true;
        if (!inner_.try_lock_for(limit))
            return false;
        own();
        return true;
    }

    void unlock()
    {
        if (--depth_ > 0)
            return;
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        inner_.unlock();
    }

private:
    // Only the holder writes the owner, so a thread reads its own id there
    // exactly while it holds the lock; the depth is the holder's alone.
    bool reenter()
    {
        if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id())
            return false;
        ++depth_;
        return true;
    }
    void own()
    {
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        depth_ = 1;
    }

    TimedMutex inner_;
    std::atomic<std::thread::id> owner_{};
    unsigned depth_ = 0;
};

} // namespace qv2core
