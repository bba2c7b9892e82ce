/*
 * Wraps a QDateTime cut to whole seconds and converts it from and to one fixed text form. Text
 * that does not parse raises an exception, so no invalid value comes out of FromString.
 */
#include "ravik/core/DateTime.h"

#include "ravik/core/Exceptions.h"

namespace ravik {

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second)
    : value_(QDate(year, month, day), QTime(hour, minute, second))
{
    // A day that the calendar lacks, such as 30 February, is refused and not rolled over into
    // March.
    if (!value_.isValid())
        throw UnsupportedFormatException(QStringLiteral("invalid date or time"));
}

DateTime::DateTime(QDateTime value)
    : value_(std::move(value))
{
    // Drops the milliseconds, which ToString does not write and which would make two values with
    // the same text compare unequal.
    value_.setTime(QTime(value_.time().hour(), value_.time().minute(), value_.time().second()));
}

DateTime DateTime::Now()
{
    return DateTime(QDateTime::currentDateTime());
}

DateTime DateTime::FromString(QString const& text)
{
    QString const trimmed = text.trimmed();
    QDateTime value = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The full pattern does not match a date alone, which is read as midnight of that day.
    if (!value.isValid()) {
        QDate const date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            value = QDateTime(date, QTime(0, 0));
    }
    if (!value.isValid())
        throw UnsupportedFormatException(QStringLiteral("\"%1\" is not a date").arg(text));
    return DateTime(value);
}

QString DateTime::ToString() const
{
    return value_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace ravik
