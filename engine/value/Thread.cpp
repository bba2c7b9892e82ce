#include "engine/value/Thread.h"

#include "engine/value/DebugLog.h"

#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

namespace qv2core {

namespace {

// Lines of the thread life cycle go to the log stream always, each in one
// write so that lines of different threads do not interleave.
void logText(std::string const& text)
{
    std::lock_guard guard(logStreamLock());
    std::clog << text;
}

} // namespace

Thread::Thread(bool periodic, unsigned int periodMs)
{
    if (periodic) {
        ownedPeriod_ = std::make_unique<unsigned int>(periodMs);
        period_.store(ownedPeriod_.get());
    }
}

Thread::~Thread()
{
    // The worker uses this object until it reports itself stopped, so the
    // object must not go before that, however long the worker takes.
    stopWith(true);
}

void Thread::start()
{
    _startThread();
}

bool Thread::stop()
{
    return _stopThread();
}

bool Thread::isRunning() const
{
    State s = state_.load();
    return s == Running || s == Waiting;
}

long Thread::notifyValue() const
{
    std::lock_guard guard(lock_);
    return notifyValue_;
}

bool Thread::notifyFlag() const
{
    std::lock_guard guard(lock_);
    return notifyFlag_;
}

void Thread::_startThread()
{
    if (!_stopThread())
        return;
    // Nothing is logged while the lock is held: the log stream may be a gate
    // that notifies a thread, which takes that thread's lock.
    logText("Starting the thread\n");
    std::ostringstream outcome;
    {
        std::lock_guard guard(lock_);
        notified_.store(false);
        // Running before the worker exists, so that a stop requested before
        // the worker gets going is not overwritten by it.
        state_.store(Running);
        try {
            thread_ = std::make_unique<std::thread>(&Thread::_runThread, this, nullptr);
            outcome << "HAndle is " << static_cast<void const*>(thread_.get());
        } catch (std::system_error const& error) {
            state_.store(Stopped);
            outcome << "Thread could not be created: " << error.what() << "\n";
        }
    }
    logText(outcome.str());
}

void Thread::_runThread(void* argument)
{
    {
        std::lock_guard guard(lock_);
        notifyValue_ = reinterpret_cast<long>(argument);
    }
    preRun();
    unsigned int* period = nullptr;
    do {
        run();
        if (state_.load() == StopRequested)
            break;
        period = period_.load();
        // No pause at all goes on at once: even a wait of 0 ms sleeps for
        // the system's timer slack.
        if (period && *period > 0)
            wait(*period);
    } while (state_.load() != StopRequested && period_.load());
    postRun();
    logText("Thread exiting with status " + std::to_string(static_cast<int>(state_.load())) + "\n");
    logText("Thread over\n");

    // Last touches of the object apart from releasing the lock; whoever
    // waits for Stopped takes the lock once more before it lets the object
    // go, and joins the thread, which then ends without touching it.
    std::lock_guard guard(lock_);
    state_.store(Stopped);
    stoppedSignal_.notify_all();
}

bool Thread::enterWait()
{
    State expected = Running;
    return state_.compare_exchange_strong(expected, Waiting);
}

void Thread::leaveWait()
{
    State expected = Waiting;
    state_.compare_exchange_strong(expected, Running);
}

void Thread::_waitThreadMillis(unsigned int ms)
{
    // A stop request that came before the wait began ends it at once.
    if (!enterWait())
        return;
    {
        std::unique_lock guard(lock_);
        condition_.wait_for(guard, std::chrono::milliseconds(ms),
                            [this] { return state_.load() == StopRequested; });
    }
    leaveWait();
}

bool Thread::_waitThreadNotify(unsigned int ms)
{
    if (!enterWait())
        return false;
    Clock::time_point begin = now_();
    {
        std::unique_lock guard(lock_);
        auto woken = [this] { return notified_.load() || state_.load() == StopRequested; };
        if (ms != 0)
            condition_.wait_for(guard, std::chrono::milliseconds(ms), woken);
        else
            condition_.wait(guard, woken);
        notified_.store(false);
    }
    State expected = Waiting;
    if (!state_.compare_exchange_strong(expected, Running))
        return false;
    if (ms == 0)
        return true;
    std::chrono::duration<double, std::milli> elapsed = now_() - begin;
    return elapsed.count() < ms;
}

bool Thread::_notifyThread(long value, bool flag)
{
    if (!isRunning())
        return false;
    {
        std::lock_guard guard(lock_);
        notifyValue_ = value;
        notifyFlag_ = flag;
        notified_.store(true);
    }
    condition_.notify_all();
    return true;
}

bool Thread::_stopThread()
{
    return stopWith(false);
}

bool Thread::stopWith(bool untilStopped)
{
    {
        std::lock_guard guard(lock_);
        if (!thread_)
            return true;
    }
    unsigned int* period = period_.load();
    {
        std::lock_guard guard(lock_);
        // The worker may have finished meanwhile; Stopped must stay Stopped.
        if (state_.load() != Stopped)
            state_.store(StopRequested);
        notified_.store(true);
        period_.store(nullptr);
    }
    condition_.notify_all();

    Clock::time_point begin = now_();
    bool stopped = true;
    while (state_.load() != Stopped) {
        if (now_() - begin > std::chrono::milliseconds(StopTimeoutMs)) {
            if (stopped)
                logText("Thread not stopping??\n");
            stopped = false;
            if (!untilStopped)
                break;
        }
        std::unique_lock guard(lock_);
        stoppedSignal_.wait_for(guard, std::chrono::milliseconds(StopPollMs),
                                [this] { return state_.load() == Stopped; });
    }
    period_.store(period);
    if (state_.load() == Stopped) {
        // The worker sets Stopped while it holds the lock: taking the lock
        // once more makes sure it has let go of this object entirely. The
        // thread itself is joined, so that nothing of it (its thread-local
        // values among them) outlives the stop.
        std::unique_ptr<std::thread> ended;
        {
            std::lock_guard guard(lock_);
            ended = std::move(thread_);
        }
        if (ended && ended->joinable())
            ended->join();
    }
    return stopped;
}

} // namespace qv2core
