#include "engine/value/AtomicFile.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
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

} // namespace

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
    ::close(fd);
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
    if (!stream_.is_open())
        return false;
    stream_.flush();
    bool written = stream_.good();
    stream_.close();
    written = written && !stream_.fail();
    if (!written || !syncPath(temporary_, O_RDONLY)
        || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temporary_.clear();
    // Makes the rename itself durable; the data is in place either way.
    syncPath(folderOf(target_), O_RDONLY | O_DIRECTORY);
    return true;
}

void AtomicFile::discard()
{
    if (stream_.is_open())
        stream_.close();
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    target_.clear();
}

} // namespace qv2core
