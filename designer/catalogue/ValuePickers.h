#pragma once

#include <QString>

#include <memory>

namespace qv2core::RI20 {
class Value;
}
namespace ravik {
class DesktopComboBox;
class DesktopMenuItem;
class Dictionary;
} // namespace ravik

// Choices made from the engine's value tree. Each call reads the tree it is
// given afresh (the application passes its global tree) and hands back new
// objects that belong to the caller; a nil tree raises NilObjectException.
//
// Device keys and driver names from the caller become single children of
// the walk (never a path of their own), and keys that a device reports are
// offered only when they are identifiers, so a name from a device can
// neither lead a look-up elsewhere nor smuggle a separator or script text
// into a menu.
namespace Globals {

using ValueTree = std::shared_ptr<qv2core::RI20::Value>;

// Pop-up menus: a root item without text or tag holding one item per key of
// the map read ("dev", "dev.<device>.drv", "dev.<device>.drv.<driver>.var"),
// in the map's order, then "-" and "Custom". An empty entry at the path
// raises NilObjectException for the first two; Menu_DriverValues gives
// nullptr then. These always read the device mirror, also for the local
// device's key.
std::shared_ptr<ravik::DesktopMenuItem> Menu_Devices(ValueTree const& tree);
std::shared_ptr<ravik::DesktopMenuItem> Menu_Drivers(ValueTree const& tree, QString const& device);
std::shared_ptr<ravik::DesktopMenuItem> Menu_DriverValues(ValueTree const& tree, QString const& device,
                                                          QString const& driver);

// Refill the box with the mirrored devices, or with the drivers of one
// device whose driverID text occurs in the type filter (a substring test;
// the empty filter lets every driver through). The rows are removed first;
// an empty entry then raises NilObjectException.
void Combo_Devices(ravik::DesktopComboBox& box, ValueTree const& tree);
void Combo_Drivers(ravik::DesktopComboBox& box, ValueTree const& tree, QString const& device,
                   QString const& typeFilter);

// A copy of one driver's node ("drv.<driver>" for the local device,
// "dev.<device>.drv.<driver>" otherwise); nullptr for an empty entry.
std::shared_ptr<ravik::Dictionary> GetDict_Drivers(ValueTree const& tree, QString const& deviceDefault,
                                                   QString const& device, QString const& driver);

// "user", "project" and "device" of the device's "sys" driver
// configuration, as the engine prints them ("NIL" for a missing entry).
std::shared_ptr<ravik::Dictionary> GetDict_DeviceReceiver(ValueTree const& tree, QString const& deviceDefault,
                                                          QString const& device);

// Adds one item per key of the tree under the parent, each tagged with the
// item it hangs under: a nested Dictionary becomes a submenu, any other
// value that is not nil is appended to the key's text.
void DictionaryToContextual(std::shared_ptr<ravik::DesktopMenuItem> const& parent,
                            std::shared_ptr<ravik::Dictionary> const& tree);

} // namespace Globals
