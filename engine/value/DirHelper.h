#pragma once

#include "engine/value/TimedMutex.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <string_view>

struct dirent;

namespace qv2core {

class AtomicFile;

// The engine's file-system cursor: remembers one current folder and performs
// every file and folder operation relative to it (a name may contain "/").
// Every operation reports success as a boolean and leaves the current folder
// unchanged on failure. Helpers are cheap values, used by one thread at a
// time; only folder listing shares state between them.
class DirHelper {
public:
    // On the process's working folder, or "/" when it cannot be read.
    DirHelper();
    // On `path`, unchecked.
    explicit DirHelper(std::string const& path);

    // A helper on `path` when that folder can be opened, otherwise on "/".
    static DirHelper Create(std::string const& path);

    std::string const& path() const { return current_; }

    // One plain name of a file or folder: not empty, not "." or "..", and
    // without "/" or NUL, so that it stays inside the folder it is used in.
    static bool isPlainName(std::string_view name);

    // Moves to an absolute path ("/..." or "X:..."), to the parent (".."), or
    // into a sub-folder; only to a folder that can be opened. Paths shorter
    // than 2 characters are refused.
    bool changeDir(std::string const& path);

    // Add the names of the files (anything but folders) or sub-folders that
    // pass `filter` to `names`: "*" passes all, an empty filter only names
    // without ".", any other filter names that end with it.
    bool getFiles(std::set<std::string>& names, std::string const& filter);
    bool getDirs(std::set<std::string>& names, std::string const& filter);

    // Creates current/name, and missing parents. Folders are private to the
    // user whatever `mode` asks: at most its owner bits are used.
    bool createDir(std::string const& name, int mode);
    // Removes the sub-folder `name`; one with content only when `files` and
    // `folders` cover all of it. Symbolic links are never followed.
    bool deleteDir(std::string const& name, bool const& files, bool const& folders);
    // Removes current/name; a symbolic link is removed, not its target.
    bool deleteFile(std::string const& name);
    bool rename(std::string const& from, std::string const& to);

    // Open current/name, closing `stream` first; true when it is open after.
    bool readFile(std::string const& name, std::ifstream& stream, bool binary);
    // Creates (mode 0600) or truncates current/name.
    bool createFile(std::string const& name, std::ofstream& stream, bool binary);
    // The same through a temporary file that replaces current/name only when
    // `file.commit()` succeeds; use it for content that must not be lost.
    bool createFile(std::string const& name, AtomicFile& file, bool binary);
    bool readWriteFile(std::string const& name, std::fstream& stream, bool binary);
    // Replaces current/name (binary, mode 0600) with what `write` puts into
    // the stream, all or nothing. False when the file cannot be made, `write`
    // reports a failure, or the bytes do not reach the disk.
    bool writeFile(std::string const& name, std::function<bool(std::ostream&)> const& write);

    // The listing filter over the class-wide listing state below; called with
    // the listing lock held.
    static bool nameFilter(dirent const* entry);

    // Class-wide listing state: set and used only under `filmux`.
    static TimedMutex filmux;
    static std::string filter;
    static bool incDirs;
    static bool incFiles;
    static constexpr std::chrono::milliseconds ListLockTimeout{100};

private:
    std::string pathOf(std::string const& name) const { return current_ + "/" + name; }
    bool list(std::set<std::string>& names, std::string const& filter, bool folders);

    std::string current_;
};

} // namespace qv2core
