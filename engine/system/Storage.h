#pragma once

#include "engine/system/Driver.h"
#include "engine/system/StorageOpenFiles.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qv2core {

// The file-storage driver: scripts name files by script paths
// "/<mount>/<rest>", and a mount maps its name to a folder of this machine.
// All state lives in the driver's map: "cfg.mounts" (configured mounts,
// saved with the configuration), "var.mounts" (active mounts) and
// "var.currentDir" (the folder relative script paths start from).
//
// Every method reaches the file system through one resolver: the script path
// is joined to the current folder, its mount looked up by plain key, its ".."
// segments may never climb above the mount, and the result, with symbolic
// links resolved, must lie inside the mount's folder.
//
// Mount folders come from scripts, and scripts reach an engine in messages,
// so a mount is only taken (registered or activated) when its folder lies
// under an allowed root: the save folder, and whatever the host adds.
//
// The engine's own state in the save folder (System::isOwnStateName: the
// engine key, the driver folders, the home data), and what the host keeps
// (System::isHostName in the save folder, reserveHostPath elsewhere), are out
// of reach under every mount: the resolver refuses a path that is or lies in
// them ("Path is reserved for the engine"), and to rename or remove a folder
// that holds them; listings leave them out.
class Storage : public Driver {
public:
    std::string Idf() const override { return "storage"; }
    void init(IOCon* config) override;
    PNewValue enable() override;
    PNewValue disable() override;

    virtual PNewValue registerMount(PNewValue& params);
    virtual PNewValue removeMount(PNewValue& params);
    virtual PNewValue dir(PNewValue& params);
    virtual PNewValue mkDir(PNewValue& params);
    virtual PNewValue rmDir(PNewValue& params);
    virtual PNewValue exists(PNewValue& params);
    virtual PNewValue write(PNewValue& params);
    virtual PNewValue read(PNewValue& params);
    virtual PNewValue writeCSV(PNewValue& params);
    virtual PNewValue deleteFile(PNewValue& params);
    virtual PNewValue writeValue(PNewValue& params);
    virtual PNewValue readValue(PNewValue& params);
    virtual PNewValue chDir(PNewValue& params);
    virtual PNewValue rename(PNewValue& params);
    virtual PNewValue fileSize(PNewValue& params);

    // -1 when the path cannot be examined; otherwise 1 owner read, 2 owner
    // write, 4 owner execute, plus 8 for a folder. Follows symbolic links.
    static int check_directory_access(std::string const& path);

    // Whether a mount may have this name: not empty, no "." (the key path
    // separator), no "/" (the script path separator), no leading ":" and no
    // NUL, so that it is one plain key of the mount maps.
    static bool validMountName(std::string_view name);

    // Folders under which mounts may lie besides the save folder. Set by
    // the host, never by scripts.
    static void allowMountRoot(std::string const& folder);
    // Takes back one allowance of the folder.
    static void removeMountRoot(std::string const& folder);
    static void clearMountRoots();
    // Files and folders the host keeps outside the save folder (its logs,
    // its backups, the fallback file of its credential store), by absolute
    // path: a folder with everything in it, a file with every entry beside
    // it whose name continues its name after a ".". Set by the host, never
    // by scripts.
    static void reserveHostPath(std::string path);
    static void clearHostPaths();
    // Whether `folder` (as a mount stores it) lies under an allowed root.
    static bool underAllowedRoot(std::string const& folder);
    // Whether `folder` may be a mount: under an allowed root and outside
    // the engine's own state.
    static bool mountAllowed(std::string const& folder);

    // The refusal of a path into the engine's own state.
    static constexpr char const* ReservedText = "Path is reserved for the engine";

    // Largest piece one read returns when the configuration sets no
    // "maxReadSize".
    static constexpr unsigned long long DefaultMaxReadSize = 16ULL << 20;

    // How the last segment of a path is taken: followed when it is a link
    // (the operation reads or writes through it), or as the entry itself
    // (deleting and renaming act on a link, never on its target).
    enum class Leaf { Follow, Entry };

    // A resolved script path, or the error value that refuses it.
    struct Resolved {
        std::string hostPath;
        std::string scriptPath; // the joined script path, ".." applied
        std::string mount;
        PNewValue error;
        bool mountMissing = false; // the error is "Mount not found."
        // The status of what hostPath leads to, when the resolver read it.
        std::optional<struct stat> status;
        bool ok() const { return error.Type() == V_NONE; }
    };
    // The safe resolver for `path` against the current folder.
    Resolved resolve(std::string_view path, Leaf leaf = Leaf::Follow);

private:
    std::shared_ptr<Storage> selfStorage();
    std::string currentDir();
    // What the resolver learns of a mount's folder. When the folder leads
    // with the segments below it to an existing entry without any link on
    // the way, `host` is that path, `status` the entry's and the folder is
    // its first `realLength` characters; otherwise `real` is the folder with
    // links resolved. `saveFolder` is the save folder's canonical form,
    // resolved after the mount's folder (a save folder the mount lies in is
    // then known without a walk of its own).
    struct MountWalk {
        std::string host;
        std::optional<struct stat> status;
        std::size_t realLength = 0;
        std::string real;
        std::optional<std::string> saveFolder;
    };
    // Whether `name` is an active mount whose folder may be a mount; `below`
    // (segments below the folder, each led by "/") is walked as above.
    bool activeMountRoot(std::string_view name, std::optional<std::string_view> below, MountWalk& walk);
    // Lists the folder of `scriptPath` (root when "/" or empty); `open` holds
    // the folders being listed, so a link cycle ends the descent.
    PNewValue listFolder(std::string const& scriptPath, bool recursive, std::set<std::pair<dev_t, ino_t>>& open);
    PNewValue listRoot(bool recursive, std::set<std::pair<dev_t, ino_t>>& open);
    unsigned long long maxReadSize();

    static std::vector<std::string> extraRoots;
    static std::vector<std::string> hostPaths;
    // The file a chunked download reads and the one an upload appends to.
    StorageOpenFiles openFiles;
};

// The permission text of a listing entry for an access value.
std::string storagePermissionText(int access);

} // namespace qv2core
