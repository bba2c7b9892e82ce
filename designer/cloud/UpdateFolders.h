#pragma once

#include "ravik/core/FolderItem.h"

#include <QString>

#include <memory>

namespace UpdateFolders {

// The user's own folder below the temporary folder, where OS packages are
// downloaded and unpacked: made with mode 0700 when missing; an item of that
// name that is a link, not a folder or someone else's is refused with
// IOException.
std::shared_ptr<ravik::FolderItem> PrivateTemporary();

// "Downloads" in the user's home folder, where a designer installer goes.
std::shared_ptr<ravik::FolderItem> Downloads();

// Whether the text can stand as one file name: not empty, no "/", "\" or
// NUL, not "." or "..".
bool IsPlainName(QString const& name);

// The SHA-256 of the file's bytes in hex digits; empty when it cannot be
// read.
QByteArray FileSha256(QString const& path);

} // namespace UpdateFolders
