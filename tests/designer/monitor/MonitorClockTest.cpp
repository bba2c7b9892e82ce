// The monitoring windows' clock as text.

#include "designer/monitor/MonitorClock.h"

#include <gtest/gtest.h>

namespace {

// The clock is shared by the whole process, so the test takes the replacement out before reading
// and again at the end; a replacement left in would stop the time for tests that run later.
TEST(MonitorClockTest, NowTextIsTheLocalTimeInTheFormatAskedAndFollowsAReplacedClock)
{
    MonitorClock::Set(nullptr);
    for (QString const& format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("HH:mm:ss"),
                                 QStringLiteral("yyyy-MM-dd HH:mm:ss")}) {
        // The time is read before and after, since a second may tick over in between; the text
        // must match one of the two readings.
        QString const before = QDateTime::currentDateTime().toString(format);
        QString const text = MonitorClock::NowText(format);
        QString const after = QDateTime::currentDateTime().toString(format);
        EXPECT_TRUE(text == before || text == after) << text.toStdString() << " " << before.toStdString();
    }
    MonitorClock::Set([] { return QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)); });
    EXPECT_EQ(MonitorClock::NowText(QStringLiteral("yyyy-MM-dd HH:mm:ss")), "2024-05-01 10:20:30");
    MonitorClock::Set([] { return QDateTime(QDate(2024, 5, 1), QTime(10, 20, 31)); });
    EXPECT_EQ(MonitorClock::NowText(QStringLiteral("yyyy-MM-dd HH:mm:ss")), "2024-05-01 10:20:31");
    MonitorClock::Set(nullptr);
}

} // namespace
