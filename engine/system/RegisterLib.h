#pragma once

namespace qv2core {

// Registers the engine's classes, and the placeholders of the host's classes,
// under their class UIDs. Runs when the library is loaded, before any engine
// thread starts; a repeated call changes nothing.
void registerLib();

} // namespace qv2core
