#pragma once

#include "engine/script/ScriptHost.h"

namespace qv2core {

// The script host of the engine: code runs are marked on the running
// system (System::sys), and values are told apart by the system's classes.
ScriptHost& systemScriptHost();

} // namespace qv2core
