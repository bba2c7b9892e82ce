/*
 * Gives the current time from the system, or from the clock handed to Set while one is in place.
 */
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

QString NowText(QString const& format)
{
    // A replaced clock bypasses the kept text, because its time need not follow the system's
    // seconds that the text is kept by.
    if (auto const& clock = replacement())
        return clock().toString(format);
    static qint64 madeAt = -1;
    static QString madeFormat;
    static QString text;
    qint64 const second = QDateTime::currentSecsSinceEpoch();
    if (second != madeAt || format != madeFormat) {
        text = QDateTime::fromSecsSinceEpoch(second).toString(format);
        madeAt = second;
        madeFormat = format;
    }
    return text;
}

void Set(std::function<QDateTime()> clock)
{
    replacement() = std::move(clock);
}

} // namespace MonitorClock
