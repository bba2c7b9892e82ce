#include "designer/monitor/MonitorClock.h"

namespace MonitorClock {

namespace {

std::function<QDateTime()>& replacement()
{
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

QDateTime Now()
{
    auto const& clock = replacement();
    return clock ? clock() : QDateTime::currentDateTime();
}

void Set(std::function<QDateTime()> clock)
{
    replacement() = std::move(clock);
}

} // namespace MonitorClock
