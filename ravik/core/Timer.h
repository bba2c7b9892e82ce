#pragma once

#include "ravik/core/Event.h"
#include "ravik/core/Object.h"

#include <QPointer>

class QTimer;

namespace ravik {

// The framework's timer. Its Action runs on the main thread from the event
// loop: once after Period milliseconds (Single) or every Period milliseconds
// (Multiple) until the run mode is Off. Setting the period of a running
// timer starts its wait anew; exceptions from the handler go to the
// application's unhandled-exception handler.
class Timer : public Object {
    RAVIK_OBJECT
public:
    enum class RunModes { Off = 0, Single = 1, Multiple = 2 };

    Timer();
    ~Timer() override;
    Timer(Timer const&) = delete;
    Timer& operator=(Timer const&) = delete;

    RunModes RunMode() const { return runMode_; }
    void RunMode(RunModes mode);
    int Period() const { return period_; }
    void Period(int milliseconds);
    bool Enabled() const { return enabled_; }
    void Enabled(bool enabled);
    // Starts the current wait anew.
    void Reset();

    Event<void(Timer&)> Action;

private:
    void apply();
    void fire();

    QPointer<QTimer> timer_;
    RunModes runMode_ = RunModes::Single;
    int period_ = 1000;
    bool enabled_ = true;
};

} // namespace ravik
