#pragma once

#include <QString>

// The start-up steps of the services and the operations on the
// application's global state (the module Globals); the state itself is in
// designer/core/Globals.h, the start-up sequence in designer/shell/Startup.h.
namespace Globals {

// Platform preparation; nothing to do here.
bool Init_Target();
// The data folder trees under the application data and the documents
// folder. A program folder that cannot be made raises IOException; other
// folders that cannot be made are passed over.
bool Init_Folders();
// The account store of the program folder and the per-user designer folder
// of its current account (the folder is made when the engine starts).
void Init_Accounts();
// The application's engine on the per-user designer folder; false after
// telling the user.
bool Init_System();
// The current user's preferences; false after telling the user. Read
// before the engine starts, which needs the mount folders kept there.
bool Init_Prefs();
// The key of the local device: the engine's project, "_", its device.
QString deviceDefault();

// Switches the user of a device: for the local device the whole
// application moves to the account's folder and a new engine; a remote
// device is sent the user-data script `text`.
void Switch_User(QString const& device, QString const& text);

} // namespace Globals
