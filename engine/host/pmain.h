#pragma once

#include "engine/host/RI20Classes.h"
#include "ravik/rvk/Host.h"
#include "ravik/rvk/Module.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace rvk {
class Host;
}

extern "C" {
// The plug-in's front door: routes the engine's log and error streams into
// the engine log buffer, registers the engine's classes by UID and the
// module RI20 with the current host. Runs once.
void PluginEntry();
// What the framework calls after loading the library: makes `host` the
// current host and runs PluginEntry.
void RVKPluginMain(rvk::Host* host);
}

namespace qv2core {

// The module RI20 as it is registered with the host.
rvk::ModuleDefinition ri20Module();

// The module's own methods and property.
namespace RI20 {

std::string getLog();
// Records that engine class UID `uid` is a driver written in the
// application as the framework class `className`; false for a UID below
// 4102 or one already recorded.
bool RegisterDriver(std::string const& className, std::int64_t uid);
std::shared_ptr<Value> RestoreSmsg();
// The view of the engine's global tree; every read gives the same object.
std::shared_ptr<Value> GlobalData();

// The drivers written in the application, by class UID.
std::map<std::uint64_t, std::string> const& hostDriverClasses();

} // namespace RI20

} // namespace qv2core
