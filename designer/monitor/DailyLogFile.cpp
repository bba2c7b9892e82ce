#include "designer/monitor/DailyLogFile.h"

#include "ravik/core/Exceptions.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

DailyLogFile::DailyLogFile(QString folder, std::int64_t sizeCap)
    : folder_(std::move(folder))
    , folderPath_(QFile::encodeName(folder_))
    , sizeCap_(sizeCap)
    , locale_(QLocale::system())
    , timeFormat_(locale_.timeFormat(QLocale::LongFormat))
{
}

QString DailyLogFile::DayName(QDate day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString DailyLogFile::TimeText(QDateTime const& moment) const
{
    return locale_.toString(moment, timeFormat_);
}

QByteArray const& DailyLogFile::timeBytes(QDateTime const& moment, QDate day)
{
    // Entries come many to the second: the text is made once per second.
    // The local date and time are read as they stand; turning them into
    // other times would ask the system's time zone each time.
    int const second = moment.time().msecsSinceStartOfDay() / 1000;
    if (second != timeSecond_ || day != timeDay_ || timeText_.isEmpty()) {
        timeSecond_ = second;
        timeDay_ = day;
        timeText_ = TimeText(moment).toUtf8();
    }
    return timeText_;
}

void DailyLogFile::choosePart(int part)
{
    part_ = part;
    path_ = folderPath_ + '/' + dayName_;
    if (part_ > 0)
        path_ += '.' + QByteArray::number(part_);
    partSize_ = -1;
}

int DailyLogFile::openPart()
{
    int fd = ::open(path_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENOENT && QDir().mkpath(folder_))
        fd = ::open(path_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return fd;
}

ravik::IOException DailyLogFile::failure(int error) const
{
    return ravik::IOException(QStringLiteral("Cannot write the log file ") + QFile::decodeName(path_) + QStringLiteral(": ")
                              + reasonOf(error));
}

void DailyLogFile::Append(QDateTime const& moment, QString const& text)
{
    QDate const day = moment.date();
    QByteArray const& time = timeBytes(moment, day);
    // One buffer for every entry: line end, time, arrow, the text in UTF-8.
    entry_.resize(1 + time.size() + 6 + encoder_.requiredSpace(text.size()));
    char* out = entry_.data();
    *out++ = '\n';
    out = std::copy(time.begin(), time.end(), out);
    out = std::copy_n(" ---> ", 6, out);
    out = encoder_.appendToBuffer(out, text);
    qsizetype const size = out - entry_.constData();

    if (day != day_) {
        day_ = day;
        dayName_ = DayName(day).toUtf8();
        // The day goes on in its last file, also one an earlier run wrote:
        // a later entry never lands before an earlier one.
        int last = 0;
        struct stat next{};
        while (::stat((folderPath_ + '/' + dayName_ + '.' + QByteArray::number(last + 1)).constData(), &next) == 0)
            ++last;
        choosePart(last);
    }
    for (;;) {
        int const fd = openPart();
        if (fd < 0)
            throw failure(errno);
        // The size is asked when a file is first opened and then counted;
        // entries another program appends meanwhile can take a file past the
        // cap by what they add.
        if (partSize_ < 0) {
            struct stat status{};
            if (::fstat(fd, &status) != 0) {
                int const error = errno;
                ::close(fd);
                throw failure(error);
            }
            partSize_ = status.st_size;
        }
        if (sizeCap_ > 0 && partSize_ > 0 && partSize_ + size > sizeCap_) {
            ::close(fd);
            choosePart(part_ + 1);
            continue;
        }
        qsizetype written = 0;
        int error = 0;
        while (written < size) {
            ssize_t const done = ::write(fd, entry_.constData() + written, size_t(size - written));
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                error = done < 0 ? errno : ENOSPC;
                break;
            }
            written += done;
        }
        if (error != 0 && written > 0) {
            // Nothing of a failed entry stays behind: the file ends where the
            // entry began.
            off_t const end = ::lseek(fd, 0, SEEK_CUR);
            if (end >= written) {
                [[maybe_unused]] int const undone = ::ftruncate(fd, end - written);
            }
        }
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error != 0) {
            partSize_ = -1;
            throw failure(error);
        }
        partSize_ += size;
        return;
    }
}
