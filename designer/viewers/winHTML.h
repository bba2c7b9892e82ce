#pragma once

#include "designer/mainwindow/SecondaryWindow.h"
#include "ravik/ui/DesktopLabel.h"

// The help window, for now naming the page it is asked to show. It shows
// the application's menu bar and opens beside the main window at the place
// it was last left.
class winHTML : public SecondaryWindow {
public:
    winHTML();

    // The text shown while the preferences hold no help site address.
    static inline QString const NoHelpSite =
        QStringLiteral("No help site is set. Enter its address under Preferences, System, \"Help site\".");

    void Init(QString const& title, QString const& address);
    QString const& Address() const { return address_; }
    QString Text() const { return lblAddress_->Text(); }

private:
    QString address_;
    std::shared_ptr<ravik::DesktopLabel> lblAddress_;
};
