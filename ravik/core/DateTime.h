#pragma once

#include <QDateTime>
#include <QString>

namespace ravik {

// The framework's date and time, in local time to the second.
class DateTime {
public:
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    explicit DateTime(QDateTime value);

    static DateTime Now();
    // Reads the text form of ToString ("YYYY-MM-DD HH:MM:SS", or the date
    // alone); throws UnsupportedFormatException for any other text.
    static DateTime FromString(QString const& text);

    int Year() const { return value_.date().year(); }
    int Month() const { return value_.date().month(); }
    int Day() const { return value_.date().day(); }
    int Hour() const { return value_.time().hour(); }
    int Minute() const { return value_.time().minute(); }
    int Second() const { return value_.time().second(); }

    QString ToString() const;
    QDateTime const& toQDateTime() const { return value_; }

    friend bool operator==(DateTime const& a, DateTime const& b) { return a.value_ == b.value_; }

private:
    QDateTime value_;
};

} // namespace ravik
