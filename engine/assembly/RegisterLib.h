#pragma once

namespace qv2core {

// Wires the whole engine together: installs the upper layers' side of the
// interfaces that lower ones declare (ProgramSupport, ScriptHost), registers
// every element class under its type byte, and the engine's classes, with
// the placeholders of the host's classes, under their class UIDs. Runs when
// the library is loaded, before any engine thread starts; a repeated call
// changes nothing.
void registerLib();

} // namespace qv2core
