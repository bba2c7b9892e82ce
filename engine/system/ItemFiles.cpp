#include "engine/system/ItemFiles.h"

#include "engine/value/AtomicFile.h"
#include "engine/value/DirHelper.h"
#include "engine/value/IOCon.h"
#include "engine/value/IOObject.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <stdio.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

namespace qv2core::ItemFiles {
namespace {

// What the file `name` holds now (nothing when it does not exist); false
// when it is something other than a regular file, which is never replaced.
bool snapshot(DirHelper dir, std::string const& name, std::optional<std::string>& content)
{
    struct stat info;
    if (::lstat((dir.path() + "/" + name).c_str(), &info) != 0) {
        content.reset();
        return errno == ENOENT;
    }
    if (!S_ISREG(info.st_mode))
        return false;
    std::ifstream file;
    if (!dir.readFile(name, file, true))
        return false;
    content.emplace((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool apply(DirHelper dir, std::string const& name, std::optional<std::string> const& content)
{
    if (!content) {
        std::ifstream probe;
        return !dir.readFile(name, probe, true) || dir.deleteFile(name);
    }
    return dir.writeFile(name, [&content](std::ostream& out) {
        out.write(content->data(), static_cast<std::streamsize>(content->size()));
        return static_cast<bool>(out);
    });
}

bool renameNoReplace(DirHelper const& dir, std::string const& from, std::string const& to)
{
    std::string source = dir.path() + "/" + from;
    std::string target = dir.path() + "/" + to;
    return ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
}

} // namespace

bool streamBytes(IOObject const& object, std::string& bytes)
{
    if (!object.withinReaderLimits())
        return false;
    std::ostringstream out(std::ios::binary);
    {
        IOCon connection(out);
        object.toIOCon(connection);
        if (connection.writeFailed())
            return false;
    }
    bytes = out.str();
    return true;
}

bool replaceTogether(DirHelper const& folder, std::vector<Change> const& changes)
{
    // Every new file is written and on the disk before the first one takes
    // its place; the places are then taken in order, and the folder is
    // synced once for all of them. A file not placed is removed when its
    // writer goes.
    DirHelper dir = folder;
    std::vector<std::optional<std::string>> before(changes.size());
    std::vector<std::unique_ptr<AtomicFile>> written(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        Change const& change = changes[i];
        if (!snapshot(folder, change.name, before[i]))
            return false;
        if (!change.content)
            continue;
        written[i] = std::make_unique<AtomicFile>();
        if (!dir.createFile(change.name, *written[i], true))
            return false;
        written[i]->stream().write(change.content->data(), static_cast<std::streamsize>(change.content->size()));
        if (!written[i]->flushToDisk())
            return false;
    }
    for (std::size_t i = 0; i < changes.size(); ++i) {
        bool const placed = written[i] ? written[i]->place() : apply(folder, changes[i].name, std::nullopt);
        if (!placed) {
            for (std::size_t back = i; back-- > 0;)
                apply(folder, changes[back].name, before[back]);
            return false;
        }
    }
    AtomicFile::syncFolder(dir.path());
    return true;
}

bool copyFile(DirHelper const& folder, std::string const& from, std::string const& to)
{
    std::optional<std::string> content;
    return snapshot(folder, from, content) && content && apply(folder, to, content);
}

std::string setAside(DirHelper const& folder, std::string const& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = name + ".corrupt" + (attempt ? std::to_string(attempt) : "");
        if (renameNoReplace(folder, name, aside)) {
            std::cerr << name << " set aside as " << aside << '\n';
            return aside;
        }
    }
    std::cerr << name << " could not be set aside\n";
    return {};
}

bool listPatiently(DirHelper const& folder, std::set<std::string>& names, std::string const& filter, bool folders)
{
    // Each try waits up to DirHelper::ListLockTimeout for the listing lock.
    constexpr int Attempts = 50;
    DirHelper dir = folder;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::set<std::string> found;
        if (folders ? dir.getDirs(found, filter) : dir.getFiles(found, filter)) {
            names.insert(found.begin(), found.end());
            return true;
        }
    }
    return false;
}

bool renamePair(DirHelper const& folder, std::string const& companionFrom, std::string const& companionTo,
                std::string const& mainFrom, std::string const& mainTo, bool& companionMoved)
{
    companionMoved = renameNoReplace(folder, companionFrom, companionTo);
    if (renameNoReplace(folder, mainFrom, mainTo))
        return true;
    if (companionMoved)
        renameNoReplace(folder, companionTo, companionFrom);
    return false;
}

} // namespace qv2core::ItemFiles
