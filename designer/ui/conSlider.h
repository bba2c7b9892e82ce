#pragma once

#include "ravik/ui/DesktopContainer.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopSlider.h"

// A slider item of the tool pane: a slider from 0 to 100 with a caption line
// under it, 150 by 45 pixels, reporting while its thumb is dragged.
class conSlider : public ravik::DesktopContainer {
public:
    conSlider();

    std::shared_ptr<ravik::DesktopLabel> const& SliderText() const { return sliderText_; }
    std::shared_ptr<ravik::DesktopSlider> const& SliderTool() const { return sliderTool_; }

private:
    std::shared_ptr<ravik::DesktopLabel> sliderText_;
    std::shared_ptr<ravik::DesktopSlider> sliderTool_;
};
