#pragma once

#include "ravik/core/Dictionary.h"

#include <QString>

#include <memory>

namespace Globals {

// Asks the designer service for the newest designer ("designer") or device
// OS ("os") and, when it is newer than the installed one (or `force`), adds
// one download entry per file of the reply to `files`: the reply's file
// object with "dlType", "newVersion", "oldVersion", "url" and "destFile"
// added. A file object needs a plain "file_name", a "file_path" and a
// "sha256" of 64 hex digits; one with a name that is no plain file name or
// without a checksum is left out. Never raises: with no service address
// set, when asking fails twice, or for a reply it cannot use, nothing is
// added.
void Download_FilesPrepare(std::shared_ptr<ravik::Dictionary> const& files, QString const& kind, bool force);

// Whether `offered` is newer than `installed`: the first three
// "."-separated fields compared as numbers (leading digits; none: 0).
bool VersionIsNewer(QString const& offered, QString const& installed);

// The address of a file below "/admin/" of the file host: each path step
// percent-encoded; empty for a path with a "." or ".." step or a "\".
QString DownloadAddress(QString const& fileHost, QString const& filePath);

} // namespace Globals
