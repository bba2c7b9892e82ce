#pragma once

#include <QString>

namespace ravik {
class DesktopLabel;
}

// The caption line under a tool pane item: "Untitled" until the pane sets
// it, centred, 10 pixels, black, one line, anchored left, top and right.
void setUpCaptionLabel(ravik::DesktopLabel& label);

// Sets the caption's text at the largest font size, 10 pixels at most, at
// which it fits the label's width, so that no caption is cut off.
void setCaptionText(ravik::DesktopLabel& label, QString const& text);
