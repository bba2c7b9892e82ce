#pragma once

#include <QString>

#include <cstdint>

// Zip files of the update packages, on libarchive.
namespace ZipArchive {

// What an unpacked archive may hold at most.
struct Limits {
    std::int64_t entryBytes = std::int64_t(1) << 30;
    std::int64_t totalBytes = std::int64_t(4) << 30;
    int entries = 50'000;
};

// Unpacks the archive entry by entry into the folder, which must exist.
// Only files and folders are taken: an absolute name, a ".." step, a link,
// a device or an entry beyond the limits is an IOException naming it, as is
// an archive that cannot be read. Files are made for the owner only.
void Unzip(QString const& archive, QString const& folder, Limits const& limits = {});

// Zips the folder with everything in it (links left out) into a new file,
// written beside its name and renamed into place when complete; the folder's
// own name is the top entry.
void ZipFolder(QString const& folder, QString const& archive);

} // namespace ZipArchive
