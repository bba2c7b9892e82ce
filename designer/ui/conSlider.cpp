/*
 * Creates a caption label and the slider above it.
 */
#include "designer/ui/conSlider.h"

#include "designer/ui/ToolPaneLabel.h"

using namespace ravik;

conSlider::conSlider()
    : DesktopContainer(150, 45)
{
    LockLeft(true);
    LockTop(true);

    sliderText_ = NewControl<DesktopLabel>(QStringLiteral("SliderText"), 0, 27, 150, 18);
    setUpCaptionLabel(*sliderText_);

    // Leaves 8 pixels free on each side, as 8 + 134 + 8 is the container's 150, and ends at 27,
    // where the caption begins.
    sliderTool_ = NewControl<DesktopSlider>(QStringLiteral("SliderTool"), 8, 3, 134, 24);
    sliderTool_->LockLeft(true);
    sliderTool_->LockTop(true);
    sliderTool_->MinimumValue(0);
    sliderTool_->MaximumValue(100);
    sliderTool_->Value(0);
    sliderTool_->LineStep(1);
    sliderTool_->PageStep(20);
    sliderTool_->AllowLiveScrolling(true);
    sliderTool_->TickMarkStyle(DesktopSlider::TickMarkStyles::None);
}
