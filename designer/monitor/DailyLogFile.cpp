#include "designer/monitor/DailyLogFile.h"

#include "ravik/core/Exceptions.h"

#include <QDir>
#include <QFile>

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

QByteArray const& DailyLogFile::timeBytes(QDateTime const& moment)
{
    // Entries come many to the second: the text is made once per second.
    QDateTime const second = moment.addMSecs(-moment.time().msec());
    if (second != timeOf_ || timeText_.isEmpty()) {
        timeOf_ = second;
        timeText_ = TimeText(second).toUtf8();
    }
    return timeText_;
}

QByteArray DailyLogFile::path() const
{
    QByteArray file = folderPath_ + '/' + dayName_;
    if (part_ > 0)
        file += '.' + QByteArray::number(part_);
    return file;
}

int DailyLogFile::openPart(QByteArray const& file)
{
    int fd = ::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENOENT && QDir().mkpath(folder_))
        fd = ::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return fd;
}

void DailyLogFile::Append(QDateTime const& moment, QString const& text)
{
    QByteArray const& time = timeBytes(moment);
    QByteArray const body = text.toUtf8();
    QByteArray entry;
    entry.reserve(1 + time.size() + 6 + body.size());
    entry += '\n';
    entry += time;
    entry += " ---> ";
    entry += body;

    QDate const day = moment.date();
    if (day != day_) {
        day_ = day;
        dayName_ = DayName(day).toUtf8();
        // The day goes on in its last file, also one an earlier run wrote:
        // a later entry never lands before an earlier one.
        part_ = 0;
        struct stat next{};
        while (::stat((folderPath_ + '/' + dayName_ + '.' + QByteArray::number(part_ + 1)).constData(), &next) == 0)
            ++part_;
    }
    for (;;) {
        QByteArray const file = path();
        int const fd = openPart(file);
        if (fd < 0)
            throw ravik::IOException(QStringLiteral("Cannot write the log file ") + QFile::decodeName(file)
                                     + QStringLiteral(": ") + reasonOf(errno));
        struct stat status{};
        if (::fstat(fd, &status) != 0) {
            int const error = errno;
            ::close(fd);
            throw ravik::IOException(QStringLiteral("Cannot write the log file ") + QFile::decodeName(file)
                                     + QStringLiteral(": ") + reasonOf(error));
        }
        if (sizeCap_ > 0 && status.st_size > 0 && status.st_size + entry.size() > sizeCap_) {
            ::close(fd);
            ++part_;
            continue;
        }
        qsizetype written = 0;
        int error = 0;
        while (written < entry.size()) {
            ssize_t const done = ::write(fd, entry.constData() + written, size_t(entry.size() - written));
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                error = done < 0 ? errno : ENOSPC;
                break;
            }
            written += done;
        }
        if (error != 0 && written > 0) {
            // Nothing of a failed entry stays behind.
            [[maybe_unused]] int const undone = ::ftruncate(fd, status.st_size);
        }
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error != 0)
            throw ravik::IOException(QStringLiteral("Cannot write the log file ") + QFile::decodeName(file)
                                     + QStringLiteral(": ") + reasonOf(error));
        return;
    }
}
