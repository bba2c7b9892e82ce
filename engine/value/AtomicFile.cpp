#include "engine/value/AtomicFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string_view>
#include <vector>

namespace qv2core {

namespace {

bool syncPath(std::string const& path, int flags)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

std::string folderOf(std::string const& path)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

constexpr char TemporaryMark[] = ".tmp";
constexpr std::size_t TemporaryMarkLength = sizeof TemporaryMark - 1;
constexpr std::size_t UniqueLength = 6; // the XXXXXX that mkostemp fills

// A name mkostemp made from some target name and the temporary pattern.
bool isTemporaryName(std::string_view name)
{
    std::size_t suffix = TemporaryMarkLength + UniqueLength;
    if (name.size() <= suffix || name.substr(name.size() - suffix, TemporaryMarkLength) != TemporaryMark)
        return false;
    for (char c : name.substr(name.size() - UniqueLength))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Removes one leftover unless a writer still holds it: the file is opened
// without following links, checked to be the regular file that was listed,
// and unlinked only while this call holds its lock.
void removeLeftover(int folder, char const* name)
{
    int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat opened {};
    struct stat listed {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::fstatat(folder, name, &listed, AT_SYMLINK_NOFOLLOW) == 0 && listed.st_ino == opened.st_ino
        && listed.st_dev == opened.st_dev)
        ::unlinkat(folder, name, 0);
    ::close(fd);
}

} // namespace

void AtomicFile::removeLeftovers(std::string const& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent const* entry = ::readdir(dir)) {
        if (isTemporaryName(entry->d_name) && (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN))
            names.emplace_back(entry->d_name);
    }
    for (std::string const& name : names)
        removeLeftover(::dirfd(dir), name.c_str());
    ::closedir(dir);
}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::open(std::string const& path, bool binary)
{
    discard();
    std::string pattern = path + ".tmpXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The lock tells removeLeftovers that this file is being written.
    ::flock(fd, LOCK_EX);
    lockFd_ = fd;
    temporary_ = name.data();
    target_ = path;
    std::ios_base::openmode mode = std::ios_base::out | std::ios_base::trunc;
    if (binary)
        mode |= std::ios_base::binary;
    stream_.clear();
    stream_.open(temporary_, mode);
    if (!stream_.is_open()) {
        discard();
        return false;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (!flushToDisk())
        return false;
    std::string const folder = folderOf(target_);
    if (!place())
        return false;
    // Makes the rename itself durable; the data is in place either way.
    syncFolder(folder);
    return true;
}

bool AtomicFile::flushToDisk()
{
    if (!stream_.is_open())
        return false;
    stream_.flush();
    bool written = stream_.good();
    stream_.close();
    written = written && !stream_.fail();
    if (!written || !syncPath(temporary_, O_RDONLY)) {
        discard();
        return false;
    }
    return true;
}

bool AtomicFile::place()
{
    if (temporary_.empty() || stream_.is_open())
        return false;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temporary_.clear();
    target_.clear();
    closeLock();
    return true;
}

void AtomicFile::syncFolder(std::string const& folder)
{
    syncPath(folder, O_RDONLY | O_DIRECTORY);
}

void AtomicFile::discard()
{
    if (stream_.is_open())
        stream_.close();
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    target_.clear();
    closeLock();
}

void AtomicFile::closeLock()
{
    if (lockFd_ >= 0)
        ::close(lockFd_);
    lockFd_ = -1;
}

} // namespace qv2core
