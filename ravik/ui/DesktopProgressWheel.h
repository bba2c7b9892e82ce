#pragma once

#include "ravik/ui/DesktopUIControl.h"

namespace ravik {

class ProgressWheelWidget;

// The framework's progress wheel: a turning ring of spokes that says work
// goes on, without saying how far it is. It turns only while it is shown.
class DesktopProgressWheel : public DesktopUIControl {
public:
    DesktopProgressWheel();

    // The spoke drawn brightest, 0 to Spokes - 1; it moves on each turn step.
    static constexpr int Spokes = 12;
    int Step() const;

private:
    ProgressWheelWidget* wheel() const;
};

} // namespace ravik
