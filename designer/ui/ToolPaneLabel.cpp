/*
 * Gives the caption labels of tool pane items their fixed look and later fits each new text into
 * them by shrinking the font.
 */
#include "designer/ui/ToolPaneLabel.h"

#include "ravik/ui/DesktopLabel.h"

#include <QFontMetrics>
#include <QWidget>

using namespace ravik;

namespace {

constexpr int CaptionFontSize = 10;
// Below this a caption is no longer legible; a longer one is cut off.
constexpr int SmallestCaptionFontSize = 6;

} // namespace

void setUpCaptionLabel(DesktopLabel& label)
{
    label.LockLeft(true);
    label.LockTop(true);
    label.LockRight(true);
    label.Text(QStringLiteral("Untitled"));
    label.TextAlignment(DesktopLabel::TextAlignments::Center);
    label.FontName(QStringLiteral("System"));
    label.FontSize(CaptionFontSize);
    label.TextColor(Color::RGB(0, 0, 0));
    label.Multiline(false);
    label.Selectable(false);
}

void setCaptionText(DesktopLabel& label, QString const& text)
{
    label.Text(text);
    int const width = label.widget()->width();
    // Each size is set before measuring, because the metrics come from the widget's current font.
    // Starting again at 10 lets a short caption grow back after a long one.
    for (int size = CaptionFontSize;; --size) {
        label.FontSize(size);
        if (size <= SmallestCaptionFontSize || label.widget()->fontMetrics().horizontalAdvance(text) <= width)
            break;
    }
}
