#pragma once

#include <QByteArray>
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

} // namespace Globals
