#pragma once

#include "ravik/ui/DesktopUIControl.h"

namespace ravik {

// The framework's separator: a line along the middle of its box, vertical
// when the box is taller than wide.
class DesktopSeparator : public DesktopUIControl {
public:
    DesktopSeparator();
};

} // namespace ravik
