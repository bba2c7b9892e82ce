#pragma once

#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopContainer.h"
#include "ravik/ui/DesktopLabel.h"

// A button item of the tool pane: a 24-pixel icon button with a caption line
// under it, 40 by 45 pixels. Its button is hidden until the pane shows it.
class conBtn : public ravik::DesktopContainer {
public:
    conBtn();

    std::shared_ptr<ravik::DesktopBevelButton> const& BtnTool() const { return btnTool_; }
    std::shared_ptr<ravik::DesktopLabel> const& BtnText() const { return btnText_; }

private:
    std::shared_ptr<ravik::DesktopBevelButton> btnTool_;
    std::shared_ptr<ravik::DesktopLabel> btnText_;
};
