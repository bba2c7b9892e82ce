#pragma once

#include "ravik/ui/DesktopWindow.h"

// The window that secondary windows open beside (the main window). They
// find it among the open windows by this class and need nothing else of it.
class AccompaniedWindow : public ravik::DesktopWindow {
public:
    // How far the window's device list reaches from its left edge: no
    // window that accompanies this one opens over it.
    virtual int DeviceListWidth() const = 0;
};
