#pragma once

#include "engine/value/PNewValue.h"

#include <QHash>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

// The storage pane's copy of a device's folder tree. A folder holds its
// entries in the order the listing gave them, under names compared
// exactly: a device may hold "A.txt" and "a.txt" side by side. An entry is
// a folder (it has a StorageFolder) or a file (it has none).
class StorageFolder {
public:
    struct Entry {
        QString name;
        std::shared_ptr<StorageFolder> folder; // nullptr: a file
    };

    std::vector<Entry> const& entries() const { return entries_; }
    // The entry of that name; nullptr when there is none.
    Entry const* find(QString const& name) const;
    // Enters the entry, replacing one of the same name in its place.
    void put(QString const& name, std::shared_ptr<StorageFolder> folder);
    void clear();

private:
    std::vector<Entry> entries_;
    QHash<QString, std::size_t> index_;
};

// Paths of the tree: "/" the root, "/" and a name a top-level entry (a
// mount of the desktop engine), a folder's path, "/" and a name below it.
namespace StorageTree {

// Deepest nesting taken from a listing; deeper folders come in empty.
inline constexpr int MaxDepth = 64;

// The folder of the path, made on the way where missing. Double quotes are
// dropped first; an empty component (a leading, doubled or trailing "/")
// goes back to the root; a file's name leaves the walk where it is.
StorageFolder& Resolve(StorageFolder& root, QString path);
// Replaces the content of the path's folder by the listing (nothing
// happens without one). Top-level names lose one leading "/".
void Merge(StorageFolder& root, QString const& path, StorageFolder const* listing);
// A listing as a device's readDir gives it: a folder per map, a file per
// other value; nullptr for anything but a map.
std::shared_ptr<StorageFolder> FromValue(qv2core::PNewValue const& listing);
// The parent path and the last name, double quotes dropped: "/a/b/c.txt"
// gives "/a/b" and "c.txt", "/a" the empty text and "a".
std::pair<QString, QString> PathParent(QString path);
// The path of the entry of a folder: "/" and the name below the root.
QString ChildPath(QString const& folder, QString const& name);

} // namespace StorageTree
