#pragma once

#include <cstdint>
#include <memory>

class CtrlControl;

namespace Globals {

// A new device pane for the driver type id, not embedded anywhere: one of
// the pane class that the catalogue row names, or a generic pane
// (Ctrl_Master) for an id without a row and for a class whose pane the
// application does not have. Never nullptr; NilObjectException before the
// catalogue is built.
std::shared_ptr<CtrlControl> Driver_GetControl(std::int64_t id);

} // namespace Globals
