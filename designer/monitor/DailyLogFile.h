#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringEncoder>

#include <cstdint>

namespace ravik {
class IOException;
}

// The daily log files of one kind of log, in one folder. An entry goes to
// the file named by the local date of its moment ("2024-05-01", no
// extension), UTF-8, as one append of a line end, the user's long time of
// the moment, " ---> " and the entry text as it is. The append is a single
// write made before Append returns, and the file is closed again: once the
// call is over the entry is in the file, whatever happens to the process
// next, and nothing of it is held back in a buffer. A write that fails part
// way is undone, so a file never ends in part of an entry.
//
// The files are never trimmed or deleted. A day's file that an entry would
// take past the size cap continues in "<date>.1", "<date>.2" and so on;
// each file takes at least one entry, so none is ever split or dropped. A
// folder that has gone is made again.
class DailyLogFile {
public:
    static constexpr std::int64_t DefaultSizeCap = 64 * 1024 * 1024;

    explicit DailyLogFile(QString folder, std::int64_t sizeCap = DefaultSizeCap);

    // Appends the entry; IOException naming the file and the reason when it
    // could not be written.
    void Append(QDateTime const& moment, QString const& text);

    QString const& Folder() const { return folder_; }
    std::int64_t SizeCap() const { return sizeCap_; }
    // 0 or less: no cap.
    void SizeCap(std::int64_t cap) { sizeCap_ = cap; }

    // The name of a day's first file.
    static QString DayName(QDate day);
    // The time an entry of that moment carries.
    QString TimeText(QDateTime const& moment) const;

private:
    QByteArray const& timeBytes(QDateTime const& moment, QDate day);
    void choosePart(int part);
    // The open file of the current part; -1 after setting errno.
    int openPart();
    ravik::IOException failure(int error) const;

    QString folder_;
    QByteArray folderPath_;
    std::int64_t sizeCap_;
    QLocale locale_;
    QString timeFormat_;
    // The day and part written last, and the time text of the second
    // written last: most entries reuse them.
    QDate day_;
    QByteArray dayName_;
    int part_ = 0;
    QByteArray path_;
    // The current part's size; -1 until it is asked.
    qint64 partSize_ = -1;
    QByteArray entry_;
    QStringEncoder encoder_{QStringEncoder::Utf8};
    QDate timeDay_;
    int timeSecond_ = -1;
    QByteArray timeText_;
};
