#pragma once

#include "ravik/core/FolderItem.h"

#include <memory>

// The application's global state. Each global is filled by the start-up step
// that owns it and read directly elsewhere.
namespace Globals {

// Device file-system backups, under the program folder in Documents.
inline std::shared_ptr<ravik::FolderItem> folderBackUps;

} // namespace Globals
