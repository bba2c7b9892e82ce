#pragma once

#include <QDateTime>

#include <functional>

// The local time as the monitoring windows read it: log entries and their
// daily files, the recorder's rows and the error report. Tests put their
// own clock in its place.
namespace MonitorClock {

QDateTime Now();
// Now() as text in a format of whole seconds. Reading the system's local
// time looks its time zone up each time: the text is made once per second.
QString NowText(QString const& format);
// Replaces the clock; nullptr goes back to the system's.
void Set(std::function<QDateTime()> clock);

} // namespace MonitorClock
