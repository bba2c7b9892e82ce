/*
 * Finds the version text inside a firmware image by searching for a fixed tag and taking the bytes
 * after it. Check_OSVersion loads the whole standard image and hands it to the byte array form of
 * ImageVersionTag; the device form reads in steps and passes that same function just the tagged
 * piece, so both cut the text alike.
 */
#include "designer/app/FirmwareVersion.h"

#include "designer/core/Globals.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Dialogs.h"

#include <QFile>

#include <algorithm>

namespace Globals {

QString Check_OSVersion()
{
    if (!folderOS)
        throw ravik::NilObjectException(QStringLiteral("Globals.folderOS"));
    std::shared_ptr<ravik::FolderItem> const devices = folderOS->Child(QStringLiteral("Devices"));
    std::shared_ptr<ravik::FolderItem> const standard = devices ? devices->Child(QStringLiteral("std")) : nullptr;
    if (!standard || !standard->Exists())
        return {};
    std::shared_ptr<ravik::FolderItem> const image = standard->Child(QStringLiteral("firmware.bin"));
    if (!image || !image->Exists())
        return {};

    QFile file(image->NativePath());
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // A read that fails midway leaves an error on the file, so a partial image is not searched.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        ravik::MessageBox(QStringLiteral("Oops - failed to create the output file."));
        return {};
    }

    return ImageVersionTag(bytes).value_or(QString());
}

namespace {

QByteArray const VersionTag = QByteArrayLiteral("Xy*_&;");
// The tag and the version after it take at most this many bytes.
constexpr qsizetype TaggedBytes = 30;

} // namespace

std::optional<QString> ImageVersionTag(QByteArray const& bytes)
{
    qsizetype const at = bytes.indexOf(VersionTag);
    if (at < 0)
        return std::nullopt;
    // The tag has 6 bytes, which leaves 24 for the version; mid returns fewer when the image ends
    // sooner.
    QByteArray version = bytes.mid(at + VersionTag.size(), TaggedBytes - VersionTag.size());
    if (qsizetype const end = version.indexOf('\0'); end >= 0)
        version.truncate(end);
    return QString::fromUtf8(version);
}

std::optional<QString> ImageVersionTag(QIODevice& image)
{
    constexpr qint64 Step = 64 << 10;
    QByteArray bytes;
    qsizetype searchedTo = 0;
    for (;;) {
        QByteArray const more = image.read(Step);
        bytes.append(more);
        // A read shorter than Step is taken as the end of the image.
        bool const ended = more.size() < Step;
        // A tag may begin in the bytes searched before and end in these.
        qsizetype const at = bytes.indexOf(VersionTag, std::max<qsizetype>(0, searchedTo - VersionTag.size() + 1));
        // After a first step of 65536 bytes the next search starts at 65531, so a tag with up to 5
        // bytes in the old part is still found.
        searchedTo = bytes.size();
        // After that first step, a tag at 65520 needs 65550 bytes, so 14 more are read.
        if (at >= 0) {
            // The version's bytes after the tag may lie in the next read.
            if (!ended && bytes.size() < at + TaggedBytes)
                bytes.append(image.read(at + TaggedBytes - bytes.size()));
            return ImageVersionTag(bytes.mid(at, TaggedBytes));
        }
        if (ended)
            return std::nullopt;
    }
}

} // namespace Globals
