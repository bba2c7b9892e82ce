#pragma once

#include <QString>

#include <memory>

namespace qv2core::RI20 {
class Value;
}

// The start-up steps and the operations on the application's global state
// (the module Globals); the state itself is in designer/core/Globals.h.
namespace Globals {

// The start-up sequence; true when every step succeeded.
bool Init_Application();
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
// Publishes lib.ravik.RavikTest and the type-information hook.
void RavikTest_Init();
std::shared_ptr<qv2core::RI20::Value> RavikTest(std::shared_ptr<qv2core::RI20::Value> const& value);
// Adds the Developer menu when Globals_lib.isDev is set.
void Init_Menus();

// The key of the local device: the engine's project, "_", its device.
QString deviceDefault();

// Switches the user of a device: for the local device the whole
// application moves to the account's folder and a new engine; a remote
// device is sent the user-data script `text`.
void Switch_User(QString const& device, QString const& text);

} // namespace Globals
