/*
 * Builds zip files with libarchive from a plain list of entries, and supplies the list for a
 * complete OS package. A test takes that list, adds or replaces entries, and hands the result to
 * the writer, which stores them in the given order. Names and link targets are written as they
 * stand, so a package may hold parent steps, absolute names or links.
 */
#pragma once

// Zip files written entry by entry, so a test can make the packages that an
// installer must refuse as well as the good one.

#include "tests/support/qt/QtTest.h"

#include <QByteArray>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <vector>

namespace cloudtest {

// An aggregate, so a plain file needs just a name and its content. The mode applies to files
// alone; folders and links get fixed permissions in writeZip.
struct ZipEntry {
    enum class Kind { File, Folder, Link };
    QString name;
    QByteArray content; // a link's target
    Kind kind = Kind::File;
    unsigned mode = 0644;
};

// Returns void because the ASSERT macros need it. A failed one leaves this function only, and the
// calling test runs on with an unfinished file.
inline void writeZip(QString const& path, std::vector<ZipEntry> const& entries)
{
    // The smart pointers free the archive and each entry on the early returns of a failed ASSERT
    // too.
    std::unique_ptr<archive, int (*)(archive*)> zip(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(zip.get());
    QByteArray const native = path.toUtf8();
    ASSERT_EQ(archive_write_open_filename(zip.get(), native.constData()), ARCHIVE_OK);
    for (ZipEntry const& e : entries) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
        QByteArray const name = e.name.toUtf8();
        archive_entry_set_pathname(entry.get(), name.constData());
        switch (e.kind) {
        case ZipEntry::Kind::Folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            archive_entry_set_perm(entry.get(), 0755);
            break;
        case ZipEntry::Kind::Link:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.content.constData());
            archive_entry_set_perm(entry.get(), 0777);
            break;
        case ZipEntry::Kind::File:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), e.mode);
            // The size must be known before the header is written, since the data follows it.
            archive_entry_set_size(entry.get(), e.content.size());
            break;
        }
        ASSERT_EQ(archive_write_header(zip.get(), entry.get()), ARCHIVE_OK) << e.name.toStdString();
        // A folder has no data, and a link's target is already in its entry.
        if (e.kind == ZipEntry::Kind::File)
            archive_write_data(zip.get(), e.content.constData(), size_t(e.content.size()));
    }
    // Closing writes the zip's directory at the end of the file. Done by hand because the deleter
    // would ignore an error.
    ASSERT_EQ(archive_write_close(zip.get()), ARCHIVE_OK);
}

// The entries of a good OS package below `top` ("" or "name/"): devices,
// the esptool stand-in, and documents of every kind.
inline std::vector<ZipEntry> goodPackage(QString const& top, QByteArray const& tool)
{
    // The std image needs its length of 20, as the null byte after 1.0.3 would otherwise end it: 5
    // for image, 6 for the marker, 5 for the version, 1 for the null and 3 for end. The tool has
    // no execute bit, which leaves setting it to the installer.
    return {
        {top + "Devices/std/firmware.bin", QByteArray("imageXy*_&;1.0.3\0end", 20)},
        {top + "Devices/c3/firmware.bin", "c3 image"},
        {top + "esptool-linux-amd64/esptool", tool, ZipEntry::Kind::File, 0600},
        {top + "Documents/BackUps/set1/new.txt", "new"},
        {top + "Documents/BackUps/set1/same.txt", "packaged"},
        {top + "Documents/BackUps/set1/.hidden", "packaged hidden"},
        {top + "Documents/BackUps/set1/.DS_Store", "finder"},
        {top + "Documents/BackUps/set1/sub/inner.txt", "packaged inner"},
        {top + "Documents/BackUps/loose.txt", "loose"},
        {top + "Documents/Designs/QVDesigns/design.json", "{}"},
        {top + "Documents/Images/QVImages/logo.png", "png"},
        {top + "Documents/Sounds/QVSounds/tune.mid", "mid"},
        {top + "Documents/Extras/extra.txt", "extra"},
        {top + "Documents/Read Me", "read me"},
        {top + "Other/dropped.txt", "dropped"},
    };
}

} // namespace cloudtest
