#pragma once

#include "ravik/core/Exceptions.h"
#include "ravik/core/Object.h"

#include <QString>

#include <memory>
#include <vector>

namespace ravik {

// The framework's reference to a file or folder, which need not exist. It
// never resolves symbolic links on its own: a link is an entry of its own,
// removed as such, with its target left alone.
class FolderItem : public Object {
    RAVIK_OBJECT
public:
    explicit FolderItem(QString nativePath);

    QString const& NativePath() const { return path_; }
    // The path as a shell would need it typed (see Shell::Escaped); for
    // showing only.
    QString ShellPath() const;
    QString Name() const;
    // nullptr at the root.
    std::shared_ptr<FolderItem> Parent() const;
    // The entry of that name inside this folder. Only a plain name is
    // accepted: nullptr for an empty name, ".", "..", or a name holding "/"
    // or NUL, so that no name reaches outside the folder.
    std::shared_ptr<FolderItem> Child(QString const& name) const;

    // The entry exists, a symbolic link counting as an entry even when its
    // target is missing.
    bool Exists() const;
    // A folder, or a symbolic link to one.
    bool IsFolder() const;
    // A symbolic link.
    bool IsAlias() const;
    qint64 Length() const;

    // A locked file or folder cannot be written: the owner's write
    // permission is cleared. Links are never locked and cannot be locked.
    bool Locked() const;
    void Locked(bool locked) const;

    // Creates the folder; nothing happens when it exists already. Throws
    // IOException with the system's error number.
    void CreateFolder() const;
    // Removes a file, an empty folder or a link (not its target). Throws
    // IOException with the system's error number.
    void Remove() const;
    // The direct entries of a folder, by name, without following links.
    // Throws IOException when the folder cannot be listed.
    std::vector<std::shared_ptr<FolderItem>> Children() const;

    // The name of the registered file type that matches the file's extension
    // (see FileType), or the empty text.
    QString Type() const;

    // Whether this entry, with every link on its path resolved, lies inside
    // the folder (also resolved). False when either does not exist.
    bool IsInside(FolderItem const& folder) const;

private:
    QString path_;
};

// The special folders of the user, mapped to the XDG folders.
namespace SpecialFolder {

// Where applications keep their data: $XDG_DATA_HOME, else ~/.local/share.
std::shared_ptr<FolderItem> ApplicationData();
// The user's documents: $XDG_DOCUMENTS_DIR, else the documents folder of the
// XDG user folders (~/Documents by default).
std::shared_ptr<FolderItem> Documents();

} // namespace SpecialFolder

} // namespace ravik
