#pragma once

#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopWindow.h"

// The help window, for now naming the page it is asked to show.
class winHTML : public ravik::DesktopWindow {
public:
    winHTML();

    void Init(QString const& title, QString const& address);
    QString const& Address() const { return address_; }

private:
    QString address_;
    std::shared_ptr<ravik::DesktopLabel> lblAddress_;
};
