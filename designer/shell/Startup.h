#pragma once

#include <memory>

namespace qv2core::RI20 {
class Value;
}

// The start-up sequence of the application (the module Globals), with the
// steps that reach the windows and the host.
namespace Globals {

// The start-up sequence; true when every step succeeded.
bool Init_Application();
// Publishes lib.ravik.RavikTest and the type-information hook.
void RavikTest_Init();
std::shared_ptr<qv2core::RI20::Value> RavikTest(std::shared_ptr<qv2core::RI20::Value> const& value);
// Adds the Developer menu when Globals_lib.isDev is set.
void Init_Menus();

} // namespace Globals
