#pragma once

#include "ravik/core/Color.h"
#include "ravik/ui/DesktopUIControl.h"

namespace ravik {

// The framework's colour picker: a control without a face of its own that
// opens the system colour panel (a modal interaction, see Dialogs) and
// reports the colour chosen.
class DesktopColorPicker : public DesktopUIControl {
public:
    DesktopColorPicker();

    // Opens the panel on that colour; ColorSelected fires unless the user
    // cancels.
    void Show(Color initial, QString const& title = {});
    // The same, the panel placed in that frame.
    void Show(Color initial, QString const& title, int left, int top, int width, int height);

    Event<void(DesktopColorPicker&, Color)> ColorSelected;
};

} // namespace ravik
