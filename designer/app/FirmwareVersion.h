#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

namespace Globals {

// The version text of the device operating system image kept for the
// standard board ("firmware.bin" in "Devices"/"std" of the OS folder): the
// bytes after the tag "Xy*_&;" up to the first NUL byte, at most 24. The
// empty text when the folder, the file or the tag is missing. The image is
// read anew on every call.
QString Check_OSVersion();

// The version text that the bytes of an image carry after their tag, as
// above; none when they have no tag.
std::optional<QString> ImageVersionTag(QByteArray const& bytes);
// The same for an image read from its start only as far as its first tag
// (an image carries it near its start): the read stops once the tag and
// the version's bytes after it are in.
std::optional<QString> ImageVersionTag(QIODevice& image);

} // namespace Globals
