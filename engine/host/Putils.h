#pragma once

#include "engine/value/PNewValue.h"
#include "ravik/rvk/Object.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv2core {

namespace RI20 {
class Value;
}

// Helpers between the engine and its host.
namespace putils {

// The classes ravik.createObject makes (names without the framework's
// "Ravik." prefix); scripts may not make any other framework object.
inline constexpr std::array<std::string_view, 3> creatableClasses{"Timer", "Dictionary", "JSONItem"};

// A modal message box through the host; nothing without a host. Code that
// arrived in a message gets no modal box: the text goes to the log.
void MBox(std::string const& text);
// Waits `milliseconds` by spinning on the monotonic clock; it does not
// yield the thread.
void delay(std::uint64_t milliseconds);
// The engine log collected since the last call, emptying it.
std::string getLog();
// A new framework object of the named class; null for an unknown class.
std::shared_ptr<rvk::Object> createInstance(std::string_view className);
// A new host object sharing the engine object, of the class that stands for
// its class UID as a container hands it out (messages, macros, events,
// wrappers, the system, drivers); null for no object.
std::shared_ptr<RI20::Value> sharedToObject(std::shared_ptr<PNewValue> const& object);
// A new host object with a fresh engine object of the class for the UID, as
// Clone makes it (messages, macros, events, else plain values).
std::shared_ptr<RI20::Value> uidToObject(unsigned int uid);

// Whether the code now running arrived in a message; then `what` is logged
// as refused.
bool refusedInMessageCode(std::string const& what);
// What a refused call gives a script.
PNewValue refusalValue();

// The script functions ravik.createObject ("name,params...") and
// ravik.msgBox ("text").
PNewValue createObject(PNewValue& params);
PNewValue messageBox(PNewValue& params);
// Enters the two under "ravik" in the script library map `lib`.
void installScriptFunctions(PNewValue& lib);

} // namespace putils

} // namespace qv2core
