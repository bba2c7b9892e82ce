#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qv2core {

class DirHelper;
class IOObject;

// A driver item (macro, stored message) lives in two files of its driver
// folder that belong together: the compiled form and the source form. These
// helpers change such a pair as one: either both changes take effect or the
// pair is put back as it was.
namespace ItemFiles {

// One file of the pair: its new bytes, or nothing to remove it.
struct Change {
    std::string name;
    std::optional<std::string> content;
};

// The stream form of `object`, as it is written into an item file; false
// when the object is beyond what a reader takes.
bool streamBytes(IOObject const& object, std::string& bytes);

// Applies every change (each file replaced atomically, mode 0600); on a
// failure the files already changed get their former content back. Every
// new file is on the disk before the first takes its place, and the folder
// is synced once when all have.
bool replaceTogether(DirHelper const& folder, std::vector<Change> const& changes);

// Replaces `to` (atomically, mode 0600) with the content of the regular
// file `from`; false when `from` cannot be read or `to` cannot be written.
bool copyFile(DirHelper const& folder, std::string const& from, std::string const& to);

// Renames `companionFrom` to `companionTo` when it exists, then `mainFrom`
// to `mainTo`; neither rename replaces an existing file. When the main file
// cannot be renamed, the companion is renamed back and the result is false.
// `companionMoved` tells whether a companion was there to move.
bool renamePair(DirHelper const& folder, std::string const& companionFrom, std::string const& companionTo,
                std::string const& mainFrom, std::string const& mainTo, bool& companionMoved);

// Renames the file or folder `name` of `folder` out of the way, to `name`
// + ".corrupt" (then ".corrupt1", ...), never over anything; the new name,
// or empty when no rename worked; either is reported. Used for what cannot be loaded: it is
// kept for whoever repairs it, and never read as an item again.
std::string setAside(DirHelper const& folder, std::string const& name);

// Lists the files (or, with `folders`, the sub-folders) of `folder` whose
// names end with `filter`, waiting out other listings for up to 5 s: a
// listing that stays refused is a failure, never an empty folder.
bool listPatiently(DirHelper const& folder, std::set<std::string>& names, std::string const& filter, bool folders);

} // namespace ItemFiles
} // namespace qv2core
