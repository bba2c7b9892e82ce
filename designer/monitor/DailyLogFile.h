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
// the moment, " ---> " and the entry text as it is (a NUL character in it
// is written as U+FFFD). The file is opened, written and closed within
// Append: once the call is over the entry is in the file, whatever happens
// to the process next, and nothing of it is held back in a buffer. A write
// that fails part way is undone, so a file never ends in part of an entry.
//
// A process killed in the middle of a write (kill -9) can leave part of an
// entry behind: the system may cut one write short anywhere. Entries are
// therefore written so that an unfinished one carries NUL bytes, which no
// finished entry holds, and a writer cuts such an entry off before it
// writes: in the folder's newest file on its first entry, and in each file
// it opens for the first time. See DailyLogFile.cpp for how the entry's
// start is found again.
//
// Whole entries are never trimmed or deleted. A day's file that an entry would
// take past the size cap continues in "<date>.1", "<date>.2" and so on;
// each file takes at least one entry, so none is ever split or dropped. A
// folder that has gone is made again.
class DailyLogFile {
public:
    static constexpr std::int64_t DefaultSizeCap = 64 * 1024 * 1024;
    // Entries up to this many bytes are appended; longer ones reserve their
    // room first. A writer looks this far back from a file's end for an
    // unfinished entry, so the figure is part of how files are written.
    static constexpr qsizetype LongEntry = 4096;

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
    // Cuts off an entry left unfinished by a killed writer at the end of
    // the folder's newest daily file, as a writer does on its first entry.
    static void RepairNewestFile(QString const& folder);
    // The time an entry of that moment carries.
    QString TimeText(QDateTime const& moment) const;

private:
    QByteArray const& timeBytes(QDateTime const& moment, QDate day);
    void choosePart(int part);
    // The open file of the current part; -1 after setting errno.
    int openPart();
    // Writes entry_ at the end of the open file; 0, or the errno of a
    // failure after the file was put back as it was.
    int writeEntry(int fd);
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
    bool newestRepaired_ = false;
    QByteArray entry_;
    QStringEncoder encoder_{QStringEncoder::Utf8};
    QDate timeDay_;
    int timeSecond_ = -1;
    QByteArray timeText_;
};
