#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <mutex>
#include <string>
#include <string_view>

namespace qv2core {

// The files a transfer reads or appends to in pieces, kept open between the
// pieces: one file read (until a read reaches its end) and one written (until
// another is, or files are renamed or removed) at a time. Every use is checked: the
// path must still lead to the file held open (same device and inode, looked
// up again by the caller or here), else the path is opened anew, so a file
// replaced, renamed or removed in between is never read or written through
// an old descriptor. Only regular files are held; anything else is opened
// and closed for each use. Writes go straight to the file (no buffer), so
// what one piece wrote is what any reader of the file sees next.
class StorageOpenFiles {
public:
    StorageOpenFiles() = default;
    StorageOpenFiles(StorageOpenFiles const&) = delete;
    StorageOpenFiles& operator=(StorageOpenFiles const&) = delete;
    ~StorageOpenFiles();

    enum class Outcome { Done, OpenFailed, IOFailed };

    // Reads up to `size` bytes at `offset` of the regular file `hostPath`,
    // whose status the caller has just read, into `out` (replaced). Fewer
    // bytes at the end of the file.
    Outcome read(std::string const& hostPath, struct stat const& status, unsigned long long offset,
                 unsigned long long size, std::string& out);
    // Writes all of `bytes` at the end of `hostPath`, creating the file;
    // with `truncate` the file is emptied first (always by a new open).
    // `status`, when given, is the file's status the caller has just read.
    Outcome write(std::string const& hostPath, std::string_view bytes, bool truncate,
                  struct stat const* status = nullptr);
    // Closes the file read, once its last piece is read.
    void doneReading();
    // Closes what is held, before files are renamed or removed.
    void closeAll();

private:
    struct Held {
        std::string path;
        int fd = -1;
        dev_t device{};
        ino_t inode{};
        bool holds(std::string const& hostPath, struct stat const& status) const;
        void close();
    };

    std::mutex lock_;
    Held reading_;
    Held writing_;
};

} // namespace qv2core
