#pragma once

#include <QString>

// The value-tree paths the message composer opens and stores at.
namespace MessagePaths {

// The last "."-separated field of a path: the whole path without ".", the
// empty text for a path that ends with ".".
QString LastField(QString const& path);

// The path rule of system data: the first ten characters are ":home.smsg"
// (letter case ignored); a shorter text never passes.
bool IsSystemDataPath(QString const& path);
// A path that passes the rule, with those ten characters as the home data
// spells them: the value tree compares names exactly, and an entry typed
// ":HOME.SMSG.x" would otherwise land outside the home data.
QString SystemDataPath(QString const& path);
// Whether the path names the map of stored system messages itself
// (":home.smsg", with or without a closing "."), which holds the standard
// messages and is never replaced by one message.
bool IsWholeSystemData(QString const& path);

// Whether the path leads into the mirror of a device: its first five
// characters are ":dev." (letter case ignored).
bool IsDevicePath(QString const& path);

// Where a driver event goes, or why it cannot go there. The driver's
// saveConfig keeps only the driver's configuration "cfg", so a stored
// message must lie below it: ":drv.<driver>.cfg.<name>" on the local
// engine, ":dev.<device key>.drv.<driver>.cfg.<name>" on a device.
struct EventPlace {
    // Empty when the path is accepted; otherwise the message for the user.
    QString refusal;
    // Accepted: the local path as given, or for a device the path as the
    // device addresses the entry in its own tree ("drv.<driver>.cfg...").
    QString path;
};
// A local path for the window's driver.
EventPlace LocalEvent(QString const& path, QString const& driver);
// A device path for the window's driver: every part must be a plain name
// (it becomes script text on the device) and the driver the window's.
// `device` only names the device in the refusal.
EventPlace DeviceEvent(QString const& path, QString const& device, QString const& driver);

// The carrier's onReceive: stores the carried message at the device path
// and makes the device's driver save its configuration.
QString CarrierScript(QString const& devicePath, QString const& driver);

} // namespace MessagePaths
