#include "engine/system/StorageOpenFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qv2core {

namespace {

int openFile(std::string const& path, int flags)
{
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t const put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

} // namespace

bool StorageOpenFiles::Held::holds(std::string const& hostPath, struct stat const& status) const
{
    return fd >= 0 && path == hostPath && device == status.st_dev && inode == status.st_ino;
}

void StorageOpenFiles::Held::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    path.clear();
}

StorageOpenFiles::~StorageOpenFiles()
{
    closeAll();
}

void StorageOpenFiles::doneReading()
{
    std::lock_guard guard(lock_);
    reading_.close();
}

void StorageOpenFiles::closeAll()
{
    std::lock_guard guard(lock_);
    reading_.close();
    writing_.close();
}

StorageOpenFiles::Outcome StorageOpenFiles::read(std::string const& hostPath, struct stat const& status,
                                                 unsigned long long offset, unsigned long long size, std::string& out)
{
    std::lock_guard guard(lock_);
    if (!reading_.holds(hostPath, status)) {
        reading_.close();
        int const fd = openFile(hostPath, O_RDONLY);
        struct stat opened {};
        if (fd < 0)
            return Outcome::OpenFailed;
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return Outcome::OpenFailed;
        }
        reading_ = Held{hostPath, fd, opened.st_dev, opened.st_ino};
    }
    out.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < out.size()) {
        ssize_t const n = ::pread(reading_.fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return Outcome::Done;
}

StorageOpenFiles::Outcome StorageOpenFiles::write(std::string const& hostPath, std::string_view bytes, bool truncate,
                                                  struct stat const* given)
{
    std::lock_guard guard(lock_);
    struct stat status {};
    if (given)
        status = *given;
    bool const held = !truncate && (given || ::stat(hostPath.c_str(), &status) == 0) && writing_.holds(hostPath, status);
    if (!held) {
        writing_.close();
        int const fd = openFile(hostPath, O_WRONLY | O_CREAT | O_APPEND | (truncate ? O_TRUNC : 0));
        if (fd < 0)
            return Outcome::OpenFailed;
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
            writing_ = Held{hostPath, fd, opened.st_dev, opened.st_ino};
        } else {
            bool const whole = writeAll(fd, bytes);
            return ::close(fd) == 0 && whole ? Outcome::Done : Outcome::IOFailed;
        }
    }
    if (!writeAll(writing_.fd, bytes)) {
        writing_.close();
        return Outcome::IOFailed;
    }
    return Outcome::Done;
}

} // namespace qv2core
