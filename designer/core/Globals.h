#pragma once

#include "designer/core/PrefsStore.h"
#include "ravik/core/FolderItem.h"

#include <memory>

// The application's global state. Each global is filled by the start-up step
// that owns it and read directly elsewhere.
namespace Globals {

// The preferences of the current user; nullptr until the preferences step
// of the start-up has made the store.
inline std::shared_ptr<PrefsStore> Prefs;

// Device operating system images and the flashing tool, under the program
// folder in the application data.
inline std::shared_ptr<ravik::FolderItem> folderOS;
// Device file-system backups, under the program folder in Documents.
inline std::shared_ptr<ravik::FolderItem> folderBackUps;

} // namespace Globals
