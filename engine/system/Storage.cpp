#include "engine/system/Storage.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/script/NativeLibrary.h"
#include "engine/system/CanonicalPath.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"
#include "engine/value/ValueText.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace qv2core {

std::vector<std::string> Storage::extraRoots;
std::vector<std::string> Storage::hostPaths;

namespace {

PNewValue storageError(std::string const& text)
{
    debugLine(text);
    return errorValue(text);
}

std::string textArg(PNewValue& params, char const* name)
{
    return static_cast<std::string>(params[name]);
}

// The same text, read where the argument holds it when it is a plain text
// (as the conversion gives it), else converted into `spare`. Valid while the
// argument stays: a text the look-up's own value holds is copied too.
std::string_view textArgView(PNewValue& params, char const* name, std::string& spare)
{
    PNewValue value = params[name];
    Register const& held = value.Indirect(false);
    if (held.kind() == K_TEXT && &held != static_cast<Register const*>(&value))
        return *held.data.text;
    spare = static_cast<std::string>(value);
    return spare;
}

// The canonical form of an existing path, or nothing.
std::optional<std::string> canonical(std::string const& path)
{
    return canonicalPath(path);
}

bool inside(std::string_view root, std::string_view path)
{
    if (root == "/")
        return !path.empty() && path[0] == '/';
    return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// A relative script path starts from the current folder.
std::string joinScriptPath(std::string const& current, std::string_view path)
{
    if (!path.empty() && path[0] == '/')
        return std::string(path);
    std::string joined = current;
    if (joined.empty() || joined.back() != '/')
        joined += '/';
    joined += path;
    return joined;
}

// Whether `rest` (segments below a mount, each led by "/") is already as
// mountSegments leaves it: no empty, "." or ".." segment.
bool plainBelow(std::string_view rest)
{
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t end = rest.find('/', start + 1);
        if (end == std::string_view::npos)
            end = rest.size();
        std::string_view const segment = rest.substr(start + 1, end - start - 1);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        start = end;
    }
    return true;
}

// The segments of `rest` below a mount with "." and empty segments dropped
// and ".." applied; nothing when a ".." would climb above the mount.
std::optional<std::vector<std::string>> mountSegments(std::string_view rest)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string_view::npos)
            end = rest.size();
        std::string_view segment = rest.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty())
                return std::nullopt;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.emplace_back(segment);
        }
        start = end + 1;
    }
    return segments;
}

// Whether `path` is `canonical` or a leading part of it, segment by segment.
bool leadingPart(std::string_view path, std::string_view canonical)
{
    return path == "/" || (canonical.compare(0, path.size(), path) == 0 &&
                           (canonical.size() == path.size() || canonical[path.size()] == '/'));
}

// The save folder with links resolved; nothing when there is none.
std::optional<std::string> canonicalSaveFolder()
{
    if (System::savePath.empty())
        return std::nullopt;
    return canonical(System::savePath);
}

// The same, when `real` is a folder just resolved (the save folder is often
// a leading part of it).
std::optional<std::string> canonicalSaveFolderBeside(std::string const& real)
{
    if (System::savePath.empty())
        return std::nullopt;
    return canonicalPathWithin(System::savePath, real);
}

// Whether `host`, a path as the resolver makes it, is the kept path `kept`,
// lies in it, or is an entry beside it whose name continues its name after
// a "." (a temporary or set-aside copy of a kept file); when it is renamed
// or removed (`whole`), also whether it holds `kept`.
bool touchesKept(std::string_view host, std::string_view kept, bool whole)
{
    if (inside(kept, host) || (whole && inside(host, kept)))
        return true;
    std::size_t const slash = kept.rfind('/');
    if (slash == std::string_view::npos || host.size() <= kept.size() || host.compare(0, kept.size(), kept) != 0)
        return false;
    return host[kept.size()] == '.' && host.find('/', slash + 1) == std::string_view::npos;
}

// Whether `host`, a path as the resolver makes it (existing part with links
// resolved), is or lies in the engine's own state in `folder`, the save
// folder as canonicalSaveFolder gives it (the engine key beside the sealed
// password, the driver folders with their sealed settings, the home data),
// or in what the host keeps (System::isHostName in the save folder,
// `hostPaths` anywhere). An entry that is renamed or removed (`whole`) must
// not hold any of it either.
bool engineState(std::string_view host, bool whole, std::optional<std::string> const& folder,
                 std::vector<std::string> const& hostPaths)
{
    for (std::string const& path : hostPaths)
        if (touchesKept(host, canonical(path).value_or(path), whole))
            return true;
    if (!folder)
        return false;
    if (whole && inside(host, *folder))
        return true;
    if (host.size() <= folder->size() || !inside(*folder, host))
        return false;
    std::string_view rest = host;
    rest.remove_prefix(*folder == "/" ? 1 : folder->size() + 1);
    std::string_view const entry = rest.substr(0, rest.find('/'));
    return System::isOwnStateName(entry) || System::isHostName(entry);
}

// Enters `value` under `key` as a plain key (names of files may begin with
// ":", which the indexing operator takes for a key path).
void putPlain(PNewValue& map, std::string const& key, PNewValue const& value)
{
    PNewValue(&map.SMap()[key]) = value;
}

// The status of what a resolved path leads to: the one the resolver read,
// else read now (links followed).
bool statusOf(Storage::Resolved const& where, struct stat& status)
{
    if (where.status) {
        status = *where.status;
        return true;
    }
    return ::stat(where.hostPath.c_str(), &status) == 0;
}

bool isDirectory(std::string const& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isLink(std::string const& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Writes all of `bytes`; false on a failed open or a short write.
bool writeAll(std::string const& path, std::string_view bytes, bool append, bool& opened)
{
    std::FILE* file = std::fopen(path.c_str(), append ? "ab" : "wb");
    opened = file != nullptr;
    if (!file)
        return false;
    bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return (std::fclose(file) == 0) && whole;
}

std::string csvLine(PNewValue& map, bool keys)
{
    std::string line;
    Register& own = map.Indirect(true);
    bool first = true;
    for (auto& [key, entry] : *own.data.map) {
        if (!first)
            line += ',';
        first = false;
        line += keys ? std::string(key) : static_cast<std::string>(PNewValue(&entry));
    }
    line += '\n';
    return line;
}

} // namespace

std::string storagePermissionText(int access)
{
    if (access < 0)
        return "-";
    std::string text = access > 7 ? "d" : "-";
    int rights = access & 7;
    text += (rights & 1) ? 'r' : '-';
    text += (rights & 2) ? 'w' : '-';
    text += (rights & 4) ? 'x' : '-';
    return text;
}

std::shared_ptr<Storage> Storage::selfStorage()
{
    return std::dynamic_pointer_cast<Storage>(self());
}

void Storage::init(IOCon* config)
{
    if (initDone)
        return;
    Driver::init(config);
    if (!config) {
        member("cfg")["mounts"] = PNewValue(V_MAP);
        member("cfg")["mounts"]["qv"] = System::savePath;
    }
    std::shared_ptr<Storage> shared = selfStorage();
    using F = ObjFunction2<Storage>;
    F::Create(&Storage::registerMount, shared, "mount,path,save", "registerMount");
    F::Create(&Storage::removeMount, shared, "mount,save", "removeMount");
    F::Create(&Storage::dir, shared, "path,recursive", "readDir");
    F::Create(&Storage::mkDir, shared, "path", "createDir");
    F::Create(&Storage::rmDir, shared, "path", "remove");
    F::Create(&Storage::exists, shared, "path", "exists");
    F::Create(&Storage::write, shared, "path,*data,append", "write");
    F::Create(&Storage::read, shared, "path,offset,size,*eof", "read");
    F::Create(&Storage::writeCSV, shared, "path,map,append", "writeCSV");
    F::Create(&Storage::writeValue, shared, "path,value", "writeValue");
    F::Create(&Storage::readValue, shared, "path", "readValue");
    F::Create(&Storage::chDir, shared, "path", "changeDir");
    F::Create(&Storage::rename, shared, "oldName,newName", "rename");
    F::Create(&Storage::fileSize, shared, "path", "fileSize");
}

int Storage::check_directory_access(std::string const& path)
{
    struct stat status {};
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &status) != 0) {
        debugLine("Cannot access " + path);
        return -1;
    }
    int access = 0;
    if (status.st_mode & S_IRUSR)
        access += 1;
    if (status.st_mode & S_IWUSR)
        access += 2;
    if (status.st_mode & S_IXUSR)
        access += 4;
    if (S_ISDIR(status.st_mode))
        access += 8;
    return access;
}

bool Storage::validMountName(std::string_view name)
{
    return !name.empty() && name.find_first_of(std::string_view("./\0", 3)) == std::string_view::npos &&
           name[0] != ':';
}

void Storage::allowMountRoot(std::string const& folder)
{
    extraRoots.push_back(folder);
}

void Storage::removeMountRoot(std::string const& folder)
{
    auto const found = std::find(extraRoots.begin(), extraRoots.end(), folder);
    if (found != extraRoots.end())
        extraRoots.erase(found);
}

void Storage::clearMountRoots()
{
    extraRoots.clear();
}

void Storage::reserveHostPath(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!path.empty() && path[0] == '/' && std::find(hostPaths.begin(), hostPaths.end(), path) == hostPaths.end())
        hostPaths.push_back(std::move(path));
}

void Storage::clearHostPaths()
{
    hostPaths.clear();
}

namespace {

// Whether `real`, a folder with links resolved, lies under an allowed root;
// `saveFolder` is the save folder's canonical form.
bool realUnderAllowedRoot(std::string_view real, std::vector<std::string> const& extraRoots,
                          std::optional<std::string> const& saveFolder)
{
    if (saveFolder && inside(*saveFolder, real))
        return true;
    return std::any_of(extraRoots.begin(), extraRoots.end(), [&real](std::string const& root) {
        std::optional<std::string> realRoot = canonical(root);
        return realRoot && inside(*realRoot, real);
    });
}

} // namespace

bool Storage::underAllowedRoot(std::string const& folder)
{
    std::optional<std::string> real = canonical(folder);
    return real && realUnderAllowedRoot(*real, extraRoots, canonicalSaveFolder());
}

bool Storage::mountAllowed(std::string const& folder)
{
    std::optional<std::string> real = canonical(folder);
    std::optional<std::string> saveFolder = canonicalSaveFolder();
    return real && realUnderAllowedRoot(*real, extraRoots, saveFolder) &&
           !engineState(*real, false, saveFolder, hostPaths);
}

PNewValue Storage::enable()
{
    Driver::enable();
    PNewValue configured = member("cfg")["mounts"];
    if (configured.Type() == V_MAP) {
        Register& mounts = configured.Indirect(true);
        for (auto& [key, entry] : *mounts.data.map) {
            std::string name(key);
            std::string folder = static_cast<std::string>(PNewValue(&entry));
            if (!validMountName(name)) {
                std::cerr << "Storage: mount name " << name << " refused\n";
                continue;
            }
            if (check_directory_access(folder) <= 0) {
                debugLine("Directory " + folder + " does not exist or is not accessible.");
                continue;
            }
            if (!mountAllowed(folder)) {
                std::cerr << "Storage: mount " << name << " lies outside the allowed folders\n";
                continue;
            }
            member("var")["mounts"][name] = folder;
        }
    }
    if (member("var")["mounts"].Type() != V_MAP)
        member("var")["mounts"] = PNewValue(V_MAP);
    member("var")["currentDir"] = "/";
    return Error::OK;
}

PNewValue Storage::disable()
{
    openFiles.closeAll();
    return Driver::disable();
}

std::string Storage::currentDir()
{
    PNewValue var = member("var");
    if (!var.contains("currentDir"))
        return "";
    return static_cast<std::string>(var["currentDir"]);
}

bool Storage::activeMountRoot(std::string_view name, std::optional<std::string_view> below, MountWalk& walk)
{
    if (!validMountName(name))
        return false;
    // The active mounts are read where they stand: "var" is a map the
    // driver holds, its "mounts" a map, the entry a text.
    PNewValue var = member("var");
    Register* mountsEntry = findInMap(var.Indirect(true), "mounts");
    if (!mountsEntry)
        return false;
    Register& mounts = resolveRegister(*mountsEntry, false);
    if (mounts.kind() != K_MAP && mounts.kind() != K_CMAP)
        return false;
    Register* folderEntry = findInMap(mounts, name);
    if (!folderEntry)
        return false;
    Register const& folder = resolveRegister(*folderEntry, false);
    if (folder.kind() != K_TEXT)
        return false;
    // var is open to scripts: a folder written there directly is held to
    // the same roots as a registered one.
    std::string_view const folderText = *folder.data.text;
    std::string_view real;
    if (below) {
        // The walk to the entry confirms the folder as its own canonical
        // form: a leading part of a link-free canonical path is one too.
        // The path so walked is the resolver's answer as it stands.
        bool const rootOnly = folderText == "/" && !below->empty();
        walk.host.reserve((rootOnly ? 0 : folderText.size()) + below->size());
        walk.host.assign(rootOnly ? std::string_view() : folderText).append(*below);
        walk.status = linkFreeStatus(walk.host);
        if (walk.status)
            real = folderText;
    }
    if (walk.status && !System::savePath.empty() && !real.empty() && leadingPart(System::savePath, real)) {
        // The confirmed folder is written in canonical form, so the save
        // folder, a leading part of it, is its own canonical form too.
        walk.saveFolder = System::savePath;
    } else if (!walk.status) {
        walk.host.clear();
        std::optional<std::string> resolved = canonical(std::string(folderText));
        if (!resolved)
            return false;
        walk.real = std::move(*resolved);
        real = walk.real;
        walk.saveFolder = canonicalSaveFolderBeside(walk.real);
    } else {
        walk.saveFolder = canonicalSaveFolderBeside(std::string(real));
    }
    if (!realUnderAllowedRoot(real, extraRoots, walk.saveFolder) ||
        engineState(real, false, walk.saveFolder, hostPaths)) {
        walk.status.reset();
        return false;
    }
    walk.realLength = real.size();
    return true;
}

Storage::Resolved Storage::resolve(std::string_view path, Leaf leaf)
{
    Resolved out;
    // Only a relative path reads the current folder.
    std::string joined;
    std::string_view p = path;
    if (p.empty() || p[0] != '/') {
        joined = joinScriptPath(currentDir(), path);
        p = joined;
    }
    if (p.size() <= 1 || p[0] != '/' || p.find('\0') != std::string_view::npos) {
        out.error = errorValue("Invalid path");
        return out;
    }
    if (p.back() == '/')
        p.remove_suffix(1);
    std::size_t slash = p.find('/', 1);
    out.mount.assign(p.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1));
    std::string_view const rest = slash == std::string_view::npos ? std::string_view() : p.substr(slash);
    // The segments below the mount as one text, each led by "/": as written
    // when they are plain already, else with "." and empty segments dropped
    // and ".." applied; nothing when a ".." climbs above the mount.
    std::optional<std::string_view> below;
    std::string applied;
    if (plainBelow(rest)) {
        below = rest;
    } else if (std::optional<std::vector<std::string>> segments = mountSegments(rest)) {
        for (std::string const& segment : *segments)
            applied.append("/").append(segment);
        below = applied;
    }
    // The save folder and the mount's folder are resolved once per path.
    MountWalk walk;
    if (!activeMountRoot(out.mount, below, walk)) {
        out.mountMissing = true;
        out.error = errorValue("Mount not found.");
        return out;
    }
    if (!below) {
        out.error = errorValue("Invalid path");
        return out;
    }
    out.scriptPath.reserve(1 + out.mount.size() + below->size());
    out.scriptPath.assign("/").append(out.mount).append(*below);

    if (walk.status) {
        // A path the mount's folder leads to without any link is the walk's
        // answer as it stands. Where the folder is longer than the save
        // folder and the host keeps no paths of its own, the path's entry of
        // the save folder is the folder's, just found to be neither the
        // engine's nor the host's (or neither of them lies in the save
        // folder): the path's check would give the same answer.
        out.status = walk.status;
        std::string_view const real = std::string_view(walk.host).substr(0, walk.realLength);
        bool const decided = hostPaths.empty() && walk.saveFolder && real.size() > walk.saveFolder->size();
        if (!decided && engineState(walk.host, leaf == Leaf::Entry, walk.saveFolder, hostPaths)) {
            out.error = errorValue(ReservedText);
            out.status.reset();
            return out;
        }
        out.hostPath = std::move(walk.host);
        return out;
    }

    // Walk the existing part with links resolved; what does not exist yet
    // cannot be a link and is appended as it stands.
    std::string const& root = walk.real;
    std::string host = root;
    bool existing = true;
    std::size_t start = 0;
    while (start < below->size()) {
        std::size_t end = below->find('/', start + 1);
        if (end == std::string_view::npos)
            end = below->size();
        std::string_view const segment = below->substr(start + 1, end - start - 1);
        bool const last = end == below->size();
        start = end;
        std::string next = host == "/" ? std::string() : host;
        next.append("/").append(segment);
        if (!existing) {
            host = std::move(next);
            continue;
        }
        struct stat status {};
        if (::lstat(next.c_str(), &status) != 0) {
            existing = false;
            host = std::move(next);
            continue;
        }
        if (last && leaf == Leaf::Entry) {
            host = std::move(next);
            break;
        }
        if (S_ISLNK(status.st_mode)) {
            std::optional<std::string> target = canonical(next);
            if (!target || !inside(root, *target)) {
                out.error = errorValue("Invalid path");
                return out;
            }
            host = std::move(*target);
        } else {
            host = std::move(next);
        }
    }
    // Whatever mount leads there, the engine's own files stay the engine's.
    if (engineState(host, leaf == Leaf::Entry, walk.saveFolder, hostPaths)) {
        out.error = errorValue(ReservedText);
        return out;
    }
    out.hostPath = std::move(host);
    return out;
}

PNewValue Storage::registerMount(PNewValue& params)
{
    std::string name = textArg(params, "mount");
    std::string path = textArg(params, "path");
    if (!name.empty() && name[0] == '/')
        name.erase(0, 1);
    if (name.empty())
        return errorValue("No mount name given");
    if (!validMountName(name))
        return errorValue("Invalid mount name");
    int access = check_directory_access(path);
    if (access <= 0) {
        debugLine("Directory " + path + " does not exist or is not accessible.");
        return errorValue("Directory does not exist or is not accessible.");
    }
    if (!mountAllowed(path))
        return storageError("Directory is outside the allowed folders.");
    debugLine("Directory " + path + " is accessible with access level: " + std::to_string(access));
    if (static_cast<bool>(params["save"])) {
        PNewValue cfg = member("cfg");
        if (cfg["mounts"].Type() != V_MAP)
            cfg["mounts"] = PNewValue(V_MAP);
        cfg["mounts"][name] = path;
        PNewValue none;
        saveConfig(none);
    }
    PNewValue var = member("var");
    if (var["mounts"].Type() != V_MAP)
        var["mounts"] = PNewValue(V_MAP);
    var["mounts"][name] = path;
    if (debugLog.load(std::memory_order_relaxed)) {
        std::ostringstream printed;
        printed << var["mounts"];
        debugLine("Mounts are now:" + printed.str());
    }
    return Error::OK;
}

PNewValue Storage::removeMount(PNewValue& params)
{
    std::string name = textArg(params, "mount");
    if (!name.empty() && name[0] == '/')
        name.erase(0, 1);
    if (name.empty())
        return errorValue("No mount name given");
    PNewValue mounts = member("cfg")["mounts"];
    if (!validMountName(name) || mounts.Type() != V_MAP || !mounts.contains(name))
        return errorValue("Mount not found.");
    mounts.erase(name);
    openFiles.closeAll();
    if (static_cast<bool>(params["save"])) {
        PNewValue none;
        saveConfig(none);
    }
    return Error::OK;
}

PNewValue Storage::listRoot(bool recursive, std::set<std::pair<dev_t, ino_t>>& open)
{
    PNewValue result(V_MAP);
    PNewValue mounts = member("var")["mounts"];
    if (mounts.Type() != V_MAP)
        return result;
    std::vector<std::pair<std::string, std::string>> entries;
    for (auto& [key, entry] : *mounts.Indirect(true).data.map)
        entries.emplace_back(std::string(key), static_cast<std::string>(PNewValue(&entry)));
    for (auto const& [name, folder] : entries) {
        int access = check_directory_access(folder);
        if (access > 7 && recursive)
            putPlain(result, name, listFolder("/" + name, true, open));
        else
            putPlain(result, name, storagePermissionText(access));
    }
    return result;
}

PNewValue Storage::listFolder(std::string const& scriptPath, bool recursive, std::set<std::pair<dev_t, ino_t>>& open)
{
    if (scriptPath.empty() || scriptPath == "/")
        return listRoot(recursive, open);
    Resolved where = resolve(scriptPath);
    if (!where.ok())
        return where.error;
    struct stat status {};
    DIR* folder = ::stat(where.hostPath.c_str(), &status) == 0 ? ::opendir(where.hostPath.c_str()) : nullptr;
    if (!folder)
        return storageError("Error opening directory for reading");
    std::pair<dev_t, ino_t> id{status.st_dev, status.st_ino};
    open.insert(id);
    std::vector<std::string> names;
    std::optional<std::string> const saveFolder = canonicalSaveFolder();
    while (dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string host = where.hostPath + "/" + entry->d_name;
        if (!engineState(canonical(host).value_or(host), false, saveFolder, hostPaths))
            names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    PNewValue result(V_MAP);
    for (std::string const& name : names) {
        std::string host = where.hostPath + "/" + name;
        int access = check_directory_access(host);
        struct stat entryStatus {};
        bool descend = access > 7 && recursive && ::stat(host.c_str(), &entryStatus) == 0 &&
                       !open.contains({entryStatus.st_dev, entryStatus.st_ino});
        if (descend)
            putPlain(result, name, listFolder(where.scriptPath + "/" + name, true, open));
        else
            putPlain(result, name, storagePermissionText(access));
    }
    open.erase(id);
    return result;
}

PNewValue Storage::dir(PNewValue& params)
{
    bool recursive = static_cast<bool>(params["recursive"]);
    std::string path = textArg(params, "path");
    std::string current = currentDir();
    std::string target = path.empty() ? current : joinScriptPath(current, path);
    std::set<std::pair<dev_t, ino_t>> open;
    return listFolder(target, recursive, open);
}

PNewValue Storage::mkDir(PNewValue& params)
{
    Resolved where = resolve(textArg(params, "path"));
    if (!where.ok())
        return where.error;
    debugLine("Creating directory: " + where.hostPath);
    if (::mkdir(where.hostPath.c_str(), 0777) != 0)
        return storageError("Error creating directory");
    return Error::OK;
}

PNewValue Storage::rmDir(PNewValue& params)
{
    Resolved where = resolve(textArg(params, "path"), Leaf::Entry);
    if (!where.ok())
        return where.error;
    openFiles.closeAll();
    // A link is removed itself, never the folder it leads to.
    if (!isLink(where.hostPath) && check_directory_access(where.hostPath) > 7) {
        debugLine("Removing directory: " + where.hostPath);
        if (::rmdir(where.hostPath.c_str()) != 0)
            return storageError("Error removing directory");
        return Error::OK;
    }
    if (::unlink(where.hostPath.c_str()) != 0)
        return storageError("Error deleting file");
    return Error::OK;
}

PNewValue Storage::exists(PNewValue& params)
{
    Resolved where = resolve(textArg(params, "path"));
    if (!where.ok())
        return PNewValue(false);
    struct stat status {};
    return PNewValue(::stat(where.hostPath.c_str(), &status) == 0);
}

PNewValue Storage::write(PNewValue& params)
{
    bool append = static_cast<bool>(params["append"]);
    PNewValue data = params["data"];
    if (data.Type() != V_STRING)
        return errorValue("Data is not a string");
    std::string spare;
    Resolved where = resolve(textArgView(params, "path", spare));
    if (!where.ok())
        return where.error;
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("Writing to file: " + where.hostPath);
    if (where.status ? S_ISDIR(where.status->st_mode) : isDirectory(where.hostPath))
        return storageError("Error opening file for writing");
    // The chunk is written from where the value holds it, not copied.
    Register const& held = data.Indirect(true);
    std::string copied;
    if (held.kind() != K_TEXT)
        copied = static_cast<std::string>(data);
    std::string_view const bytes = held.kind() == K_TEXT ? std::string_view(*held.data.text) : std::string_view(copied);
    switch (openFiles.write(where.hostPath, bytes, !append, where.status ? &*where.status : nullptr)) {
    case StorageOpenFiles::Outcome::OpenFailed:
        return storageError("Error opening file for writing");
    case StorageOpenFiles::Outcome::IOFailed:
        return storageError("Error writing to file");
    case StorageOpenFiles::Outcome::Done:
        break;
    }
    // The caller's data goes, so that a message carrying it goes back
    // without it.
    data = std::string();
    return Error::OK;
}

unsigned long long Storage::maxReadSize()
{
    PNewValue cfg = member("cfg");
    if (cfg.contains("maxReadSize")) {
        PNewValue limit = cfg["maxReadSize"];
        if (limit.isNumeric() && static_cast<double>(limit) >= 1)
            return static_cast<unsigned long long>(limit);
    }
    return DefaultMaxReadSize;
}

PNewValue Storage::read(PNewValue& params)
{
    std::string spare;
    Resolved where = resolve(textArgView(params, "path", spare));
    if (!where.ok())
        return where.error;
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("Reading from file: " + where.hostPath);
    PNewValue sizeArg = params["size"];
    if (static_cast<double>(sizeArg) < 0)
        return storageError("Invalid size");
    struct stat status {};
    if (!statusOf(where, status) || S_ISDIR(status.st_mode))
        return storageError("Error opening file for reading");
    int offset = static_cast<int>(params["offset"]);
    unsigned long long size = static_cast<unsigned long long>(sizeArg);
    unsigned long long cap = maxReadSize();
    if (S_ISREG(status.st_mode)) {
        // A regular file is read in place at the offset, through the file
        // the chunks before kept open.
        if (offset < 0)
            return storageError("Error seeking in file");
        unsigned long long fileSize = static_cast<unsigned long long>(status.st_size);
        unsigned long long available = static_cast<unsigned long long>(offset) < fileSize ? fileSize - offset : 0;
        unsigned long long want = std::min({size == 0 ? available : size, available, cap});
        std::string result;
        if (openFiles.read(where.hostPath, status, static_cast<unsigned long long>(offset), want, result) !=
            StorageOpenFiles::Outcome::Done)
            return storageError("Error opening file for reading");
        // The end counts as reached when the read asked for more than there
        // was (or for everything) and nothing is left behind what it got, or
        // when the file ended before what it said it held.
        bool atEnd = result.size() < want ||
                     (offset + result.size() >= fileSize && (size == 0 || size > result.size()));
        if (atEnd)
            openFiles.doneReading();
        params["eof"] = atEnd ? 1 : 0;
        return plainText(std::move(result));
    }

    std::ifstream in(where.hostPath, std::ios::binary);
    if (!in.is_open())
        return storageError("Error opening file for reading");
    if (offset < 0 || !in.seekg(offset, std::ios::beg))
        return storageError("Error seeking in file");
    unsigned long long want = std::min(size == 0 ? cap : size, cap);
    std::string result;
    result.reserve(want);
    char buffer[1024];
    while (result.size() < want) {
        std::size_t chunk = static_cast<std::size_t>(std::min<unsigned long long>(sizeof buffer, want - result.size()));
        in.read(buffer, static_cast<std::streamsize>(chunk));
        std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        result.append(buffer, static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < chunk)
            break;
    }
    params["eof"] = in.eof() ? 1 : 0;
    return plainText(std::move(result));
}

PNewValue Storage::writeCSV(PNewValue& params)
{
    std::string path = textArg(params, "path");
    bool append = static_cast<bool>(params["append"]);
    PNewValue map = params["map"];
    if (map.Type() != V_MAP || map.Size() == 0)
        return storageError("Map is empty or not a map");
    Resolved where = resolve(path);
    if (!where.ok())
        return where.error;
    debugLine("Writing to file: " + where.hostPath);
    struct stat status {};
    bool header = !append || ::stat(where.hostPath.c_str(), &status) != 0;
    if (isDirectory(where.hostPath))
        return storageError("Error opening file for writing");
    std::string lines = (header ? csvLine(map, true) : std::string()) + csvLine(map, false);
    bool opened = false;
    if (!writeAll(where.hostPath, lines, append, opened))
        return storageError(opened ? "Error writing to file" : "Error opening file for writing");
    return Error::OK;
}

PNewValue Storage::deleteFile(PNewValue& params)
{
    Resolved where = resolve(textArg(params, "path"), Leaf::Entry);
    if (!where.ok())
        return where.error;
    openFiles.closeAll();
    debugLine("Deleting file: " + where.hostPath);
    if (::unlink(where.hostPath.c_str()) != 0)
        return storageError("Error deleting file");
    return Error::OK;
}

PNewValue Storage::writeValue(PNewValue& params)
{
    Resolved where = resolve(textArg(params, "path"));
    if (!where.ok())
        return where.error;
    debugLine("Writing value to file: " + where.hostPath);
    if (isDirectory(where.hostPath))
        return storageError("Error opening file for writing");
    std::ofstream out(where.hostPath, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return storageError("Error opening file for writing");
    IOCon connection(out);
    params["value"].toIOCon(connection);
    out.flush();
    if (connection.writeFailed() || !out.good())
        return storageError("Error writing to file");
    return Error::OK;
}

PNewValue Storage::readValue(PNewValue& params)
{
    Resolved where = resolve(textArg(params, "path"));
    if (where.mountMissing)
        return errorValue("Mount " + where.mount + " not found.");
    if (!where.ok())
        return where.error;
    debugLine("Reading value from file: " + where.hostPath);
    if (isDirectory(where.hostPath))
        return storageError("Error opening file for reading");
    std::ifstream in(where.hostPath, std::ios::binary);
    if (!in.is_open())
        return storageError("Error opening file for reading");
    IOCon connection(in);
    PNewValue value;
    value.fromIOCon(connection, false);
    if (connection.readAborted)
        return storageError("Error reading value from file");
    return value;
}

PNewValue Storage::chDir(PNewValue& params)
{
    std::string path = textArg(params, "path");
    if (path == "..") {
        std::string current = currentDir();
        if (current.size() > 1) {
            std::size_t last = current.rfind('/');
            member("var")["currentDir"] = current.substr(0, last == std::string::npos ? 0 : last);
        }
        return Error::OK;
    }
    Resolved where = resolve(path);
    if (!where.ok())
        return where.error;
    debugLine("Changing directory to: " + where.hostPath);
    if (check_directory_access(where.hostPath) < 8)
        return storageError("Error changing directory");
    member("var")["currentDir"] = where.scriptPath;
    return Error::OK;
}

PNewValue Storage::rename(PNewValue& params)
{
    std::string newName = textArg(params, "newName");
    if (newName.empty())
        return errorValue("New name is empty");
    if (newName.find('/') != std::string::npos)
        return errorValue("New name cannot contain '/'");
    if (newName == "." || newName == "..")
        return errorValue("Invalid path");
    Resolved from = resolve(textArg(params, "oldName"), Leaf::Entry);
    if (!from.ok())
        return from.error;
    // The new name goes through the resolver too: a name of the engine's own
    // state is refused there.
    std::string parent = from.scriptPath.substr(0, from.scriptPath.rfind('/'));
    Resolved to = resolve(parent + "/" + newName, Leaf::Entry);
    if (!to.ok())
        return to.error;
    if (to.scriptPath.substr(0, to.scriptPath.rfind('/')) != parent || to.scriptPath == parent)
        return errorValue("Invalid path");
    debugLine("Renaming file: " + from.hostPath + " to " + to.hostPath);
    openFiles.closeAll();
    if (std::rename(from.hostPath.c_str(), to.hostPath.c_str()) != 0)
        return storageError("Error renaming file");
    return Error::OK;
}

PNewValue Storage::fileSize(PNewValue& params)
{
    std::string spare;
    Resolved where = resolve(textArgView(params, "path", spare));
    if (!where.ok())
        return where.error;
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("Getting file size: " + where.hostPath);
    struct stat status {};
    if (!statusOf(where, status) || S_ISDIR(status.st_mode))
        return storageError("Error opening file for reading");
    if (S_ISREG(status.st_mode)) {
        // Opened for reading as before (an unreadable file has no size to
        // give); a download's next read finds the file open.
        std::string none;
        if (openFiles.read(where.hostPath, status, 0, 0, none) != StorageOpenFiles::Outcome::Done)
            return storageError("Error opening file for reading");
        return PNewValue(static_cast<long long>(status.st_size));
    }
    std::ifstream in(where.hostPath, std::ios::binary | std::ios::ate);
    if (!in.is_open())
        return storageError("Error opening file for reading");
    return PNewValue(static_cast<long long>(in.tellg()));
}

} // namespace qv2core
