#pragma once

#include <fstream>
#include <string>

namespace qv2core {

// Writes a file so that it is either wholly replaced or left as it was: the
// bytes go to a private temporary file beside the target, and commit()
// flushes it to disk and renames it over the target. A failed write is
// reported by commit(); a file never committed is removed.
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

private:
    std::ofstream stream_;
    std::string target_;
    std::string temporary_;
};

} // namespace qv2core
