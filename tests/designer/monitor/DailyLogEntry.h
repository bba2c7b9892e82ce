#pragma once

#include "designer/monitor/DailyLogFile.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The entries the killed writer makes: each names its index at both ends
// and has a length of its own (some hundred bytes, so that entries straddle
// the pages of the file; every eighth one longer than LongEntry, so that
// both ways of writing an entry are cut), all at one moment.
namespace DailyLogEntry {

inline QDateTime moment(long long)
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 30, 45));
}

inline QString text(long long n)
{
    int const length = n % 8 == 7 ? int(DailyLogFile::LongEntry + (n * 37) % 4000) : int(40 + (n * 37) % 700);
    return QStringLiteral("entry %1 ").arg(n) + QString(length, QChar(char16_t(u'a' + n % 26)))
         + QStringLiteral(" end %1").arg(n);
}

} // namespace DailyLogEntry
