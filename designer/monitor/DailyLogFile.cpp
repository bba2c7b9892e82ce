#include "designer/monitor/DailyLogFile.h"

#include "ravik/core/Exceptions.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

// How an entry survives kill -9.
//
// The system can cut one write short when the process is killed during it
// (Linux copies a write page by page and stops at a pending fatal signal):
// the file then holds a leading part of the bytes and nothing after them. A
// leading part of an entry looks like a whole entry with a shorter text, and
// entries cannot be told apart by their content (a text may hold line ends
// and anything that looks like a time), so an unfinished entry has to carry
// a mark that also says where it began. NUL bytes are that mark: a finished
// entry holds none (a NUL in a text is written as U+FFFD) and never ends in
// one.
//
// - An entry of at most LongEntry bytes is appended with a NUL in place of
//   its first byte, the line end, which is then written in place. Until
//   then the file holds one NUL, at the entry's start, at most LongEntry
//   bytes before its end: the repair cuts the file at the first NUL among
//   its last LongEntry bytes. The append goes wherever the file ends at
//   that moment, so another program appending at the same time cannot land
//   on it.
// - A longer entry, n bytes, first grows the file by D NUL bytes, D the
//   least power of two above 2n, writes itself at the start of that room and
//   then cuts the file back to its own end. Until then the file ends in a run
//   of D - k NULs after the k <= n bytes written, longer than D / 2 and at
//   most D: the least power of two not below the run's length is D again,
//   and the entry began D bytes before the file's end. (Finished entries end
//   in something else, so the run starts where the written part ends.)
// - A short entry cut after its NUL alone leaves a run of one NUL: D = 1
//   gives its start as well.
//
// Only an unfinished entry is cut off, and Append had not returned for it.
// Reserving room for short entries too would cost at least one truncation
// per entry (1.8 times a plain append, against 1.4 for this way), and room
// of the entry's exact size filled by one write leaves nothing that says
// where a cut entry began.
//
// A folder has one writing program at a time. Appends of another one
// running beside it stay whole, but a repair made while it is in the middle
// of an entry, or a long entry's cut back, could take its entry with it.

namespace {

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// 0, or the errno of the failure.
int writeAt(int fd, char const* data, qint64 size, off_t at)
{
    while (size > 0) {
        ssize_t const done = ::pwrite(fd, data, size_t(size), at);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return done < 0 ? errno : ENOSPC;
        data += done;
        size -= done;
        at += done;
    }
    return 0;
}

// Appends at the file's end, wherever that is when the bytes go in, and
// sets `start` to where they went; 0, or the errno of the failure, when
// `start` says what to cut off again.
int appendAll(int fd, char const* data, qint64 size, off_t& start)
{
    start = -1;
    while (size > 0) {
        iovec piece{const_cast<char*>(data), size_t(size)};
        ssize_t const done = ::pwritev2(fd, &piece, 1, -1, RWF_APPEND);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return done < 0 ? errno : ENOSPC;
        if (start < 0) {
            // The file's offset follows an append made at offset -1.
            start = ::lseek(fd, 0, SEEK_CUR) - done;
            if (start < 0)
                return errno;
        }
        data += done;
        size -= done;
    }
    return 0;
}

// 0, or the errno of the failure.
int readAt(int fd, char* data, qint64 size, off_t at)
{
    while (size > 0) {
        ssize_t const done = ::pread(fd, data, size_t(size), at);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return done < 0 ? errno : EIO;
        data += done;
        size -= done;
        at += done;
    }
    return 0;
}

// Cuts off the entry a killed writer left unfinished at the end of the
// file, when there is one (see the top of this file); 0, or the errno of
// the failure.
int cutUnfinishedEntry(int fd)
{
    off_t const end = ::lseek(fd, 0, SEEK_END);
    if (end <= 0)
        return end < 0 ? errno : 0;
    QByteArray tail(qsizetype(std::min<off_t>(end, DailyLogFile::LongEntry)), Qt::Uninitialized);
    off_t from = end - tail.size();
    if (int const error = readAt(fd, tail.data(), tail.size(), from))
        return error;
    off_t cut = end;
    if (tail.back() == '\0') {
        // Where the run of NULs at the end starts; it can reach further back
        // than the part read.
        off_t runStart = from;
        for (;;) {
            qsizetype at = tail.size();
            while (at > 0 && tail.at(at - 1) == '\0')
                --at;
            runStart = from + at;
            if (at > 0 || from == 0)
                break;
            qint64 const step = std::min<off_t>(from, 64 * 1024);
            tail.resize(qsizetype(step));
            from -= step;
            if (int const error = readAt(fd, tail.data(), tail.size(), from))
                return error;
        }
        auto const room = off_t(std::bit_ceil(quint64(end - runStart)));
        cut = room <= end ? end - room : runStart;
    } else if (void const* nul = std::memchr(tail.constData(), 0, size_t(tail.size()))) {
        cut = from + (static_cast<char const*>(nul) - tail.constData());
    }
    if (cut < end && ::ftruncate(fd, cut) != 0)
        return errno;
    return 0;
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

void DailyLogFile::RepairNewestFile(QString const& folder)
{
    // Daily files are "<date>" and "<date>.<part>"; the newest is the last
    // part of the latest day.
    QString newest;
    QString newestDay;
    int newestPart = -1;
    for (QString const& name : QDir(folder).entryList(QDir::Files | QDir::NoSymLinks, QDir::NoSort)) {
        QString const day = name.left(10);
        if (day.size() != 10 || DayName(QDate::fromString(day, QStringLiteral("yyyy-MM-dd"))) != day)
            continue;
        int part = 0;
        if (name.size() > 10) {
            bool number = false;
            part = name.mid(11).toInt(&number);
            if (name[10] != QLatin1Char('.') || !number || part < 1 || QString::number(part) != name.mid(11))
                continue;
        }
        if (day > newestDay || (day == newestDay && part > newestPart)) {
            newest = name;
            newestDay = day;
            newestPart = part;
        }
    }
    if (newest.isEmpty())
        return;
    // Best effort: the file the writer goes on in is repaired again, with its
    // failure reported, when it is opened.
    int const fd = ::open(QFile::encodeName(folder + QLatin1Char('/') + newest).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    cutUnfinishedEntry(fd);
    ::close(fd);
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
    // Read as well: a file's first opening looks for an unfinished entry.
    int fd = ::open(path_.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENOENT && QDir().mkpath(folder_))
        fd = ::open(path_.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    return fd;
}

ravik::IOException DailyLogFile::failure(int error) const
{
    return ravik::IOException(QStringLiteral("Cannot write the log file ") + QFile::decodeName(path_) + QStringLiteral(": ")
                              + reasonOf(error));
}

int DailyLogFile::writeEntry(int fd)
{
    char* const data = entry_.data();
    qint64 const size = entry_.size();
    off_t start = -1;
    int error = 0;
    if (size <= LongEntry) {
        data[0] = '\0';
        error = appendAll(fd, data, size, start);
        data[0] = '\n';
        if (error == 0)
            error = writeAt(fd, data, 1, start);
    } else {
        start = ::lseek(fd, 0, SEEK_END);
        if (start < 0)
            return errno;
        if (::ftruncate(fd, start + off_t(std::bit_ceil(quint64(2 * size + 1)))) != 0)
            error = errno;
        if (error == 0)
            error = writeAt(fd, data, size, start);
        if (error == 0 && ::ftruncate(fd, start + size) != 0)
            error = errno;
    }
    if (error != 0) {
        // Nothing of a failed entry stays behind: the file ends where the
        // entry began.
        if (start >= 0) {
            [[maybe_unused]] int const undone = ::ftruncate(fd, start);
        }
        return error;
    }
    partSize_ = start + size;
    return 0;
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
    entry_.resize(out - entry_.constData());
    // NUL marks an unfinished entry in the file.
    if (std::memchr(entry_.constData(), 0, size_t(entry_.size())))
        entry_.replace('\0', "\xEF\xBF\xBD");

    if (!newestRepaired_) {
        // A writer killed in its last entry left it in the newest file, which
        // can be an earlier day's.
        RepairNewestFile(folder_);
        newestRepaired_ = true;
    }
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
        // cap by what they add. Nothing is added after an unfinished entry:
        // it is cut off first.
        if (partSize_ < 0) {
            int error = cutUnfinishedEntry(fd);
            struct stat status{};
            if (error == 0 && ::fstat(fd, &status) != 0)
                error = errno;
            if (error != 0) {
                ::close(fd);
                throw failure(error);
            }
            partSize_ = status.st_size;
        }
        qsizetype const size = entry_.size();
        if (sizeCap_ > 0 && partSize_ > 0 && partSize_ + size > sizeCap_) {
            ::close(fd);
            choosePart(part_ + 1);
            continue;
        }
        int error = writeEntry(fd);
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error != 0) {
            partSize_ = -1;
            throw failure(error);
        }
        return;
    }
}
