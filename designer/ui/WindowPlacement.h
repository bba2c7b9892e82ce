#pragma once

#include <QRect>
#include <QSize>

#include <vector>

// Where a window that accompanies the main window (the log window, the
// command recorder) opens when the user kept no place for it. Geometry only:
// the screen's available area, the main window's frame and the windows
// already placed come in, a frame goes out.
namespace WindowPlacement {

struct Placed {
    // The window's frame; narrower than asked where it was narrowed to fit
    // beside the main window.
    QRect frame;
    // True for the place beside the main window at the window's own width,
    // the place a user expects it at; false for one the screen forced,
    // which is not kept as if the user had chosen it.
    bool beside = false;
    // No place on the screen leaves the main window uncovered without
    // covering its device list: the window belongs behind the main window.
    bool behindMain = false;
};

// The gap between the main window and a window beside it.
inline constexpr int Gap = 10;

// In order of preference: beside the main window's right edge, `below`
// pixels under its top, at the window's own size; the same narrowed to the
// room there when that leaves at least three fifths of its width; else the
// place on the screen that covers the least of the main window and of the
// windows in `others`, never one over the main window's device list (its
// leftmost `deviceListWidth` pixels); else right of the device list, behind
// the main window.
Placed Place(QRect const& area, QRect const& main, int deviceListWidth, QSize size, int below,
             std::vector<QRect> const& others = {});

// The left edge of a log or recorder window after the main window moved
// or resized: beside the main window's right edge when it fits in the
// available width of the main screen, else where it was.
int DockedLeft(int availableWidth, int mainLeft, int mainWidth, int followerLeft, int followerWidth);

} // namespace WindowPlacement
