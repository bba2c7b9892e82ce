#pragma once

#include <fstream>
#include <string>

namespace qv2core {

// Writes a file so that it is either wholly replaced or left as it was: the
// bytes go to a private temporary file beside the target (the target's name
// followed by ".tmp" and six letters or digits), and commit() flushes it to
// disk and renames it over the target. A failed write is reported by
// commit(); a file never committed is removed. A process killed while it
// writes leaves its temporary file behind; removeLeftovers clears such files
// when their folder is next opened.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(AtomicFile const&) = delete;
    AtomicFile& operator=(AtomicFile const&) = delete;

    // Creates the temporary file (mode 0600) for `path`; an earlier one not
    // committed is discarded first.
    bool open(std::string const& path, bool binary);
    bool isOpen() const { return stream_.is_open(); }
    std::ofstream& stream() { return stream_; }

    // True only when every byte reached the disk and the target now holds it.
    bool commit();
    void discard();

    // commit() in its steps, for several files of one folder that change
    // together, so that the folder is synced once for all of them:
    // flushToDisk() puts every byte of the temporary file on the disk (false
    // when one did not get there, the file then discarded), place() renames
    // it over the target, and syncFolder() makes the renames durable.
    bool flushToDisk();
    bool place();
    static void syncFolder(std::string const& folder);

    // Removes from `folder` the temporary files of writes that never ended:
    // regular files named like a temporary file whose writer is gone (a
    // writer holds a lock on its file while it writes). Nothing else is
    // touched, and symbolic links are not followed.
    static void removeLeftovers(std::string const& folder);

private:
    void closeLock();

    std::ofstream stream_;
    // The temporary file as created, locked while this object writes it.
    int lockFd_ = -1;
    std::string target_;
    std::string temporary_;
};

} // namespace qv2core
