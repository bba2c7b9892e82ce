#pragma once

#include <QString>

#include <memory>

namespace qv2core::RI20 {
class Value;
}
namespace ravik {
class DesktopMenuItem;
}

namespace Globals {

// Appends to `menu` one item per function and macro of the driver's node
// ("drv.<driver>" when the device is the local one, letter case ignored;
// "dev.<device>.drv.<driver>" otherwise), in the node's key order, each
// without tag and reading the member's name followed by its parameter list
// from the first "(" of its printed form. An empty driver name gives the
// single item "Please select a driver". A node that is missing or no map
// adds nothing. Returns `menu`.
//
// The item text is what the command sender calls on the driver, so a member
// whose name is not an identifier, or whose parameter list is not a plain
// list of names, is left out. Yields to the event loop after each member.
std::shared_ptr<ravik::DesktopMenuItem> Menu_CommandsAvailable(std::shared_ptr<ravik::DesktopMenuItem> const& menu,
                                                               std::shared_ptr<qv2core::RI20::Value> const& tree,
                                                               QString const& deviceDefault, QString const& device,
                                                               QString const& driver);

} // namespace Globals
