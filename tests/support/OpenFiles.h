#pragma once

// Whether this process holds a file open, as Linux lists its descriptors
// in /proc/self/fd. `path` is the file's canonical path.

#include <filesystem>
#include <string>
#include <system_error>

namespace qvtest {

inline bool openInThisProcess(std::string const& path)
{
    std::error_code failed;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd", failed)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == path)
            return true;
    }
    return false;
}

} // namespace qvtest
