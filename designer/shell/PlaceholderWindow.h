#pragma once

#include "designer/ui/SecondaryWindow.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopLabel.h"

namespace ravik {
class DesktopMenuBar;
}

// A stand-in for a window whose subsystem does not exist yet: a plain,
// non-modal window that names the window and what it was asked to show, with
// a Close button and the menu bar of the window it stands for (its own bar,
// or the application's). It opens beside the main window, at the place it
// was left under its place key.
class PlaceholderWindow : public SecondaryWindow {
public:
    // bar: the stood-for window's own bar; nullptr for the application's.
    PlaceholderWindow(QString const& placeKey, std::shared_ptr<ravik::DesktopMenuBar> bar);

    void Init(QString const& title, QString const& detail);
    QString Detail() const;

    std::shared_ptr<ravik::DesktopButton> const& btnClose() const { return btnClose_; }

private:
    std::shared_ptr<ravik::DesktopLabel> lblDetail_;
    std::shared_ptr<ravik::DesktopButton> btnClose_;
};
