#include "designer/ui/ToolPaneLabel.h"

#include "ravik/ui/DesktopLabel.h"

using namespace ravik;

void setUpCaptionLabel(DesktopLabel& label)
{
    label.LockLeft(true);
    label.LockTop(true);
    label.LockRight(true);
    label.Text(QStringLiteral("Untitled"));
    label.TextAlignment(DesktopLabel::TextAlignments::Center);
    label.FontName(QStringLiteral("System"));
    label.FontSize(10);
    label.TextColor(Color::RGB(0, 0, 0));
    label.Multiline(false);
    label.Selectable(false);
}
