#include "engine/value/DirHelper.h"

#include "engine/value/AtomicFile.h"
#include "engine/value/DebugLog.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv2core {

TimedMutex DirHelper::filmux;
std::string DirHelper::filter;
bool DirHelper::incDirs = false;
bool DirHelper::incFiles = false;

namespace {

// Folders the engine creates are private to the user.
constexpr mode_t PrivateFolderMode = 0700;
constexpr mode_t PrivateFileMode = 0600;

bool canOpen(std::string const& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

bool isAbsolute(std::string const& path)
{
    return (!path.empty() && path[0] == '/') || (path.size() > 1 && path[1] == ':');
}

bool endsWith(std::string const& text, std::string const& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

DirHelper::DirHelper()
{
    char buffer[1024];
    current_ = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
}

DirHelper::DirHelper(std::string const& path) : current_(path)
{
}

DirHelper DirHelper::Create(std::string const& path)
{
    return DirHelper(canOpen(path) ? path : "/");
}

bool DirHelper::isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

bool DirHelper::changeDir(std::string const& path)
{
    if (path.size() < 2) {
        debugLine("npath is " + path);
        return false;
    }
    std::string next;
    if (isAbsolute(path)) {
        next = path;
    } else if (path == "..") {
        std::string::size_type slash = current_.rfind('/');
        if (slash == std::string::npos || slash <= 1)
            return false;
        next = current_.substr(0, slash);
    } else {
        next = pathOf(path);
    }
    if (!canOpen(next)) {
        debugLine("opendir failed for " + next);
        return false;
    }
    current_ = next;
    return true;
}

bool DirHelper::getFiles(std::set<std::string>& names, std::string const& filter)
{
    return list(names, filter, false);
}

bool DirHelper::getDirs(std::set<std::string>& names, std::string const& filter)
{
    return list(names, filter, true);
}

bool DirHelper::list(std::set<std::string>& names, std::string const& nameFilterText, bool folders)
{
    DIR* dir = ::opendir(current_.c_str());
    if (!dir)
        return false;
    std::unique_lock lock(filmux, std::defer_lock);
    if (!lock.try_lock_for(ListLockTimeout)) {
        debugLine("Ongoing File operation, timeout");
        ::closedir(dir);
        return false;
    }
    filter = nameFilterText;
    incDirs = folders;
    incFiles = !folders;
    while (dirent const* found = ::readdir(dir)) {
        // Some file systems leave the type open; the entry itself decides,
        // so a link to a folder counts as a file, never as a folder.
        dirent typed;
        if (found->d_type == DT_UNKNOWN) {
            typed = {};
            std::size_t length = std::min(std::strlen(found->d_name), sizeof typed.d_name - 1);
            std::memcpy(typed.d_name, found->d_name, length);
            struct stat info;
            if (::fstatat(::dirfd(dir), found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                typed.d_type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
            found = &typed;
        }
        if (!nameFilter(found))
            continue;
        names.insert(found->d_name);
        if (folders)
            debugLine(std::string("Found ") + found->d_name);
    }
    lock.unlock();
    ::closedir(dir);
    return true;
}

bool DirHelper::nameFilter(dirent const* entry)
{
    bool folder = entry->d_type == DT_DIR;
    if (folder ? !incDirs : !incFiles)
        return false;
    std::string name = entry->d_name;
    if (name == "." || name == "..")
        return false;
    if (filter == "*")
        return true;
    if (!filter.empty())
        return endsWith(name, filter);
    return name.find('.') == std::string::npos;
}

bool DirHelper::createDir(std::string const& name, int mode)
{
    std::string full = pathOf(name);
    debugLine("Creating directory " + full);
    mode_t privateMode = static_cast<mode_t>(mode) & PrivateFolderMode;
    if (::mkdir(full.c_str(), privateMode) == 0)
        return true;
    std::string::size_type slash = name.rfind('/');
    if (slash == std::string::npos)
        return false;
    if (!createDir(name.substr(0, slash), PrivateFolderMode))
        return false;
    return ::mkdir(full.c_str(), privateMode) == 0;
}

bool DirHelper::deleteDir(std::string const& name, bool const& files, bool const& folders)
{
    if (name.empty() || name[0] == '.')
        return false;
    // Only a real folder is entered: a link is never followed into its target.
    struct stat info;
    std::string target = isAbsolute(name) ? name : pathOf(name);
    if (::lstat(target.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Entered directly rather than through changeDir, which refuses names of
    // one character.
    std::string origin = current_;
    current_ = target;
    bool removed = ::rmdir(current_.c_str()) == 0;
    if (!removed) {
        bool emptied = true;
        if (files) {
            std::set<std::string> names;
            emptied = getFiles(names, "*");
            for (std::string const& file : names)
                emptied = deleteFile(file) && emptied;
        }
        if (folders) {
            std::set<std::string> names;
            emptied = getDirs(names, "*") && emptied;
            for (std::string const& folder : names)
                emptied = deleteDir(folder, files, folders) && emptied;
        }
        if (emptied)
            removed = ::rmdir(current_.c_str()) == 0;
    }
    // Back to where it started, also when `name` had several levels.
    current_ = origin;
    return removed;
}

bool DirHelper::deleteFile(std::string const& name)
{
    return ::unlink(pathOf(name).c_str()) == 0;
}

bool DirHelper::rename(std::string const& from, std::string const& to)
{
    return ::rename(pathOf(from).c_str(), pathOf(to).c_str()) == 0;
}

bool DirHelper::readFile(std::string const& name, std::ifstream& stream, bool binary)
{
    if (stream.is_open())
        stream.close();
    stream.open(pathOf(name), binary ? std::ios_base::in | std::ios_base::binary : std::ios_base::in);
    return stream.is_open();
}

bool DirHelper::createFile(std::string const& name, std::ofstream& stream, bool binary)
{
    std::string full = pathOf(name);
    debugLine("creating file " + full);
    if (stream.is_open())
        stream.close();
    // A new file is created private first; the stream then opens it.
    int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, PrivateFileMode);
    if (fd >= 0)
        ::close(fd);
    std::ios_base::openmode mode = std::ios_base::out | std::ios_base::trunc;
    stream.open(full, binary ? mode | std::ios_base::binary : mode);
    return stream.is_open();
}

bool DirHelper::createFile(std::string const& name, AtomicFile& file, bool binary)
{
    std::string full = pathOf(name);
    debugLine("creating file " + full);
    return file.open(full, binary);
}

bool DirHelper::readWriteFile(std::string const& name, std::fstream& stream, bool binary)
{
    if (stream.is_open())
        stream.close();
    std::ios_base::openmode mode = std::ios_base::in | std::ios_base::out;
    stream.open(pathOf(name), binary ? mode | std::ios_base::binary : mode);
    return stream.is_open();
}

bool DirHelper::writeFile(std::string const& name, std::function<bool(std::ostream&)> const& write)
{
    AtomicFile file;
    if (!createFile(name, file, true))
        return false;
    if (!write(file.stream())) {
        file.discard();
        return false;
    }
    return file.commit();
}

} // namespace qv2core
