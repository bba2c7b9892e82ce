#pragma once

#include "ravik/ui/DesktopContainer.h"
#include "ravik/ui/DesktopSeparator.h"

// A separator item of the tool pane: a vertical line, 20 by 30 pixels,
// hidden until the pane shows it.
class conSep : public ravik::DesktopContainer {
public:
    conSep();

    std::shared_ptr<ravik::DesktopSeparator> const& BtnSep() const { return btnSep_; }

private:
    std::shared_ptr<ravik::DesktopSeparator> btnSep_;
};
