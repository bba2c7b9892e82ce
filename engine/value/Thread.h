#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace qv2core {

// The engine's wrapper around one operating-system thread. A worker class
// derives from it and overrides run(); the wrapper starts the worker, repeats
// run() when the thread is periodic, lets the worker sleep or wait for a
// notification, wakes it, and stops it with a bounded wait.
//
// A derived class calls stopAndWait() in its own destructor: by the time the
// base destructor runs, the derived part the worker uses is already gone.
class Thread {
public:
    enum State : std::uint8_t {
        Created = 0,
        Running = 1,
        Waiting = 2,
        StopRequested = 3,
        Stopped = 4,
    };

    using Clock = std::chrono::steady_clock;
    using TimeSource = Clock::time_point (*)();

    // `periodic` set: run() is called again after a pause of `periodMs`
    // milliseconds (0: at once) each time it returns, until a stop.
    Thread(bool periodic, unsigned int periodMs);
    virtual ~Thread();

    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    // Stops any worker still present first; starts nothing when that fails.
    void start();
    // True when the worker has stopped or none was running.
    bool stop();
    bool isRunning() const;
    State state() const { return state_.load(); }

    // Wakes a notify-wait of the worker; false when the thread is not running.
    virtual bool _notifyThread(long value, bool flag);
    bool notify(long value) { return _notifyThread(value, false); }

    // Called by the worker from inside run(). wait() sleeps and only a stop
    // ends it early; notifyWait() returns true when a notification came before
    // the time-out (ms 0: no time-out).
    void wait(unsigned int ms) { _waitThreadMillis(ms); }
    bool notifyWait(unsigned int ms) { return _waitThreadNotify(ms); }

    // The word and flag of the last notification (or the start argument).
    long notifyValue() const;
    bool notifyFlag() const;

    static constexpr unsigned int StopTimeoutMs = 5000;
    static constexpr unsigned int StopPollMs = 10;

protected:
    virtual bool _stopThread();
    virtual void _waitThreadMillis(unsigned int ms);
    virtual bool _waitThreadNotify(unsigned int ms);
    virtual void run() {}
    virtual void preRun() {}
    virtual void postRun() {}

    // stop() that waits for the worker however long it takes: for the
    // destructors of derived classes, whose members the worker may still use.
    void stopAndWait() { stopWith(true); }

    // The clock that measures the stop time-out and notify-wait results;
    // replaceable so that tests need not wait for seconds. Set before start().
    void setTimeSource(TimeSource now) { now_ = now; }

private:
    void _startThread();
    void _runThread(void* argument);
    bool stopWith(bool untilStopped);
    bool enterWait();
    void leaveWait();

    mutable std::mutex lock_;
    long notifyValue_ = 0;
    std::atomic<State> state_{Created};
    std::atomic<bool> notified_{false};
    std::unique_ptr<std::thread> thread_;
    bool notifyFlag_ = true;
    std::condition_variable condition_;
    // Told when the worker has stopped, so that a stop ends as soon as it
    // has, not at the next poll.
    std::condition_variable stoppedSignal_;
    std::atomic<unsigned int*> period_{nullptr};

    std::unique_ptr<unsigned int> ownedPeriod_;
    TimeSource now_ = &Clock::now;
};

} // namespace qv2core
