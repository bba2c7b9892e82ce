/*
 * Spaces calls of the show action with one single-shot timer: shown_ measures the time since the
 * last showing, and holding_ is set while a showing is pending.
 */
#include "ravik/core/Pacer.h"

#include "ravik/core/UnhandledException.h"

#include <QTimer>

namespace ravik {

Pacer::Pacer(int intervalMilliseconds, std::function<void()> show)
    : interval_(std::max(0, intervalMilliseconds))
    , show_(std::move(show))
    , timer_(std::make_unique<QTimer>())
{
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Guard([this] { Flush(); }); });
}

Pacer::~Pacer() = default;

bool Pacer::Hold()
{
    if (holding_)
        return true;
    if (!shown_.isValid() || shown_.elapsed() >= interval_) {
        shown_.start();
        return false;
    }
    // With an interval of 100 ms and 30 ms elapsed the timer runs 70 ms; max covers the interval
    // running out between the two clock readings.
    holding_ = true;
    timer_->start(int(std::max<qint64>(0, interval_ - shown_.elapsed())));
    return true;
}

void Pacer::HoldComing()
{
    if (holding_)
        return;
    holding_ = true;
    bool const recent = shown_.isValid() && shown_.elapsed() < interval_;
    timer_->start(int(recent ? interval_ - shown_.elapsed() : interval_));
}

void Pacer::Flush()
{
    if (!holding_)
        return;
    show();
}

void Pacer::Cancel()
{
    holding_ = false;
    timer_->stop();
}

void Pacer::show()
{
    // Disarmed before the action runs, so a Hold made inside it starts a new wait.
    Cancel();
    shown_.start();
    show_();
}

} // namespace ravik
