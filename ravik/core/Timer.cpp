/*
 * Keeps one QTimer in step with the mode, period and enabled state: a change to one of them or a
 * reset stops or restarts the wait from zero, and a time-out raises Action under Guard.
 */
#include "ravik/core/Timer.h"

#include "ravik/core/Introspection.h"
#include "ravik/core/UnhandledException.h"

#include <QTimer>

#include <algorithm>

namespace ravik {

TypeInfo const& Timer::StaticType()
{
    static TypeInfo const info(QStringLiteral("Timer"), &Object::StaticType(), makeFactory<Timer>());
    return info;
}

Timer::Timer()
    : timer_(new QTimer)
{
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Guard([this] { fire(); }); });
}

Timer::~Timer()
{
    // The timer may go from inside its own Action.
    if (timer_) {
        timer_->stop();
        QObject::disconnect(timer_, nullptr, nullptr, nullptr);
        timer_->deleteLater();
    }
}

void Timer::RunMode(RunModes mode)
{
    runMode_ = mode;
    apply();
}

void Timer::Period(int milliseconds)
{
    period_ = std::max(0, milliseconds);
    apply();
}

void Timer::Enabled(bool enabled)
{
    enabled_ = enabled;
    apply();
}

void Timer::Reset()
{
    apply();
}

void Timer::apply()
{
    if (!enabled_ || runMode_ == RunModes::Off) {
        timer_->stop();
        return;
    }
    timer_->setSingleShot(runMode_ == RunModes::Single);
    timer_->start(period_);
}

void Timer::fire()
{
    // A Single timer is Off before its handler runs, so a handler that sets the mode again starts
    // a new wait and that setting is not overwritten afterwards.
    if (runMode_ == RunModes::Single)
        runMode_ = RunModes::Off;
    Action.Raise(*this);
}

} // namespace ravik
