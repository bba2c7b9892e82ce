#pragma once

#include "ravik/core/Variant.h"
#include "ravik/ui/DesktopColorPicker.h"

// A colour picker that carries a value of the caller's choosing while its
// panel is open, such as the number of the LED the colour is for.
class DesktopColorPickerTag : public ravik::DesktopColorPicker {
public:
    ravik::Variant tag;
};
