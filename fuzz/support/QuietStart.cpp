// Linked into every fuzz target: the engine's debug lines stay off from the
// start, so that a run spends its time on the inputs and its log shows only
// findings.
#include "engine/value/DebugLog.h"

namespace {

[[maybe_unused]] bool const quiet = (qv2core::debugLog.store(false), true);

} // namespace
