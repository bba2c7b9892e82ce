#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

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

} // namespace qv2core
