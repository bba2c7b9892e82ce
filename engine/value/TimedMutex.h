#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qv2core {

// A mutex whose lock can be tried for a limited time (the Lockable and
// TimedLockable shapes, so the standard lock guards work with it).
//
// Built on a plain mutex and a condition variable rather than on
// std::timed_mutex: the timed try of the latter goes through
// pthread_mutex_clocklock, which the thread sanitizer of our compiler does
// not see, so every later unlock would be reported as a fault.
class TimedMutex {
public:
    TimedMutex() = default;
    TimedMutex(TimedMutex const&) = delete;
    TimedMutex& operator=(TimedMutex const&) = delete;

    void lock()
    {
        std::unique_lock guard(state_);
        released_.wait(guard, [this] { return !held_; });
        held_ = true;
    }

    bool try_lock()
    {
        std::lock_guard guard(state_);
        if (held_)
            return false;
        held_ = true;
        return true;
    }

    template <class Rep, class Period>
    bool try_lock_for(std::chrono::duration<Rep, Period> const& limit)
    {
        std::unique_lock guard(state_);
        if (!released_.wait_for(guard, limit, [this] { return !held_; }))
            return false;
        held_ = true;
        return true;
    }

    void unlock()
    {
        // Notified under the state lock: the next holder may destroy this
        // object as soon as it can take it.
        std::lock_guard guard(state_);
        held_ = false;
        released_.notify_one();
    }

private:
    std::mutex state_;
    std::condition_variable released_;
    bool held_ = false;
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
        std::unique_lock guard(state_);
        released_.wait(guard, [this] { return takeable(); });
        take();
    }

    bool try_lock()
    {
        std::lock_guard guard(state_);
        if (!takeable())
            return false;
        take();
        return true;
    }

    template <class Rep, class Period>
    bool try_lock_for(std::chrono::duration<Rep, Period> const& limit)
    {
        std::unique_lock guard(state_);
        if (!released_.wait_for(guard, limit, [this] { return takeable(); }))
            return false;
        take();
        return true;
    }

    void unlock()
    {
        std::lock_guard guard(state_);
        if (--depth_ == 0) {
            owner_ = std::thread::id();
            released_.notify_one();
        }
    }

private:
    bool takeable() const { return depth_ == 0 || owner_ == std::this_thread::get_id(); }
    void take()
    {
        owner_ = std::this_thread::get_id();
        ++depth_;
    }

    std::mutex state_;
    std::condition_variable released_;
    std::thread::id owner_;
    unsigned depth_ = 0;
};

} // namespace qv2core
