#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/core/PrefsStore.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/FolderItem.h"

#include <memory>

class CAccountStore;
class ROZirira;
namespace qv2core::RI20 {
class Value;
}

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

// The engine root and the engine's global value tree; set by the engine
// bootstrap, replaced by a user switch.
inline std::shared_ptr<ROZirira> qvSys;
inline std::shared_ptr<RI20::Value> qvGlobals;

// The accounts known on this computer; loaded at start-up.
inline std::shared_ptr<CAccountStore> accountStore;

// Mail settings for crash reports: absent until the error report's send
// reads them (CrashMailSettings), and absent again when they are not set.
inline std::shared_ptr<ravik::Dictionary> dictErrorSetting;

// The data folders (Init_Folders) and the per-user designer folder, the
// engine's data location and the home of the preferences file.
inline std::shared_ptr<ravik::FolderItem> folderAppFiles;
inline std::shared_ptr<ravik::FolderItem> folderDesigner;
inline std::shared_ptr<ravik::FolderItem> folderDocumentsQV;
inline std::shared_ptr<ravik::FolderItem> folderDesigns;
inline std::shared_ptr<ravik::FolderItem> folderImages;
inline std::shared_ptr<ravik::FolderItem> folderLogsAPI;
inline std::shared_ptr<ravik::FolderItem> folderLogsApp;
inline std::shared_ptr<ravik::FolderItem> folderLogsSerial;
inline std::shared_ptr<ravik::FolderItem> folderMidi;
inline std::shared_ptr<ravik::FolderItem> folderRecordings;
inline std::shared_ptr<ravik::FolderItem> folderSounds;

} // namespace Globals
