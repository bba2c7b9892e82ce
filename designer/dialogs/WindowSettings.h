#pragma once

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/DesktopWindow.h"

// The settings a dialog window is built with; no window of the dialogs has
// a full-screen button.
struct WindowSettings {
    QString title;
    ravik::DesktopWindow::Types type;
    int width;
    int height;
    int minimumWidth;
    int minimumHeight;
    bool resizeable;
    bool minimizeAndMaximize;
    ravik::DesktopWindow::Locations location;

    void applyTo(ravik::DesktopWindow& window) const
    {
        window.Title(title);
        window.Type(type);
        window.Width(width);
        window.Height(height);
        window.MinimumWidth(minimumWidth);
        window.MinimumHeight(minimumHeight);
        window.MaximumWidth(32000);
        window.MaximumHeight(32000);
        window.Resizeable(resizeable);
        window.HasCloseButton(true);
        window.HasMinimizeButton(minimizeAndMaximize);
        window.HasMaximizeButton(minimizeAndMaximize);
        window.HasFullScreenButton(false);
        window.DefaultLocation(location);
    }
};

// Locks every edge of the control, so that it fills its window as the
// window is resized.
inline void lockAllEdges(ravik::DesktopUIControl& control)
{
    control.LockLeft(true);
    control.LockTop(true);
    control.LockRight(true);
    control.LockBottom(true);
}
