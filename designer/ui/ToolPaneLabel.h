#pragma once

namespace ravik {
class DesktopLabel;
}

// The caption line under a tool pane item: "Untitled" until the pane sets
// it, centred, 10 pixels, black, one line, anchored left, top and right.
void setUpCaptionLabel(ravik::DesktopLabel& label);
