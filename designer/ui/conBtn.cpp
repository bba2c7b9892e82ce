/*
 * Creates a bevel button and its caption label inside a fixed-size container.
 */
#include "designer/ui/conBtn.h"

#include "designer/ui/ToolPaneLabel.h"

using namespace ravik;

conBtn::conBtn()
    : DesktopContainer(40, 45)
{
    LockLeft(true);
    LockTop(true);

    btnTool_ = NewControl<DesktopBevelButton>(QStringLiteral("BtnTool"), 8, 3, 24, 24);
    btnTool_->LockLeft(true);
    btnTool_->LockTop(true);
    btnTool_->Visible(false);
    btnTool_->CaptionPosition(DesktopBevelButton::CaptionPositions::Right);
    btnTool_->TextColor(Color::RGB(0, 0, 0));

    // Starts at 27, where the button ends (3 + 24); its 18 pixels reach the container's bottom at
    // 45.
    btnText_ = NewControl<DesktopLabel>(QStringLiteral("BtnText"), 0, 27, 40, 18);
    setUpCaptionLabel(*btnText_);
}
