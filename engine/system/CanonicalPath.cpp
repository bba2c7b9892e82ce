#include "engine/system/CanonicalPath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace qv2core {

namespace {

// Whether `path` is written as realpath writes its answers: "/" or "/"
// followed by segments that are neither empty, "." nor "..".
bool plainAbsolute(std::string_view path)
{
    if (path.empty() || path[0] != '/')
        return false;
    if (path.size() == 1)
        return true;
    if (path.back() == '/' || path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view const segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Whether the whole of `path` exists and no segment of it is a symbolic
// link: then it is its own canonical form. False as well where the kernel
// cannot tell (no openat2), so that realpath decides.
bool linkFree(std::string const& path)
{
#ifdef SYS_openat2
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    int const fd = int(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#else
    (void)path;
    return false;
#endif
}

} // namespace

std::optional<struct stat> linkFreeStatus(std::string const& path)
{
#ifdef SYS_openat2
    if (!plainAbsolute(path))
        return std::nullopt;
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    int const fd = int(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    bool const read = ::fstat(fd, &status) == 0;
    ::close(fd);
    if (!read)
        return std::nullopt;
    return status;
#else
    (void)path;
    return std::nullopt;
#endif
}

std::optional<std::string> canonicalPath(std::string const& path)
{
    if (plainAbsolute(path) && linkFree(path))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::nullopt;
    std::string result(real);
    std::free(real);
    return result;
}

std::optional<std::string> canonicalPathWithin(std::string const& path, std::string const& canonical)
{
    bool const leading = path == "/" || (canonical.compare(0, path.size(), path) == 0
                                         && (canonical.size() == path.size() || canonical[path.size()] == '/'));
    // A leading part of a path in canonical form, cut where a segment ends,
    // is in that form too, unless it is empty.
    if (leading && !path.empty() && plainAbsolute(canonical))
        return path;
    return canonicalPath(path);
}

} // namespace qv2core
